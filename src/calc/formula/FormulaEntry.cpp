/*
 * Keeps the formula window's state apart from its widgets: the box's text and selection, the
 * current stored-formula slot, and the target document with its undo stack. Every menu choice goes
 * through InsertText, which pads the inserted text with blanks. Execute hands the target's undo
 * stack a TCalcFormula that refers back to this object. That operation reads FormulaText and
 * AutomaticallyUpdatePlots. Once the formula has parsed, it calls FormulaSucceeded, which stores
 * the text in the current slot, or FormulaFailed.
 */
#include "calc/formula/FormulaEntry.h"

#include <algorithm>
#include <memory>

#include "core/base/NumberText.h"

namespace kelvix {

// Tags run 1..18 with none repeated. Max and Min insert a comma for their two arguments.
const std::array<TFormulaFunctionItem, 18> kFormulaFunctions{{
    {1, "Abs", "Abs()"},
    {2, "Cos", "Cos()"},
    {3, "Exp", "Exp()"},
    {4, "Ln", "Ln()"},
    {5, "Log10", "Log10()"},
    {6, "Sin", "Sin()"},
    {7, "Sqr", "Sqr()"},
    {8, "Sqrt", "Sqrt()"},
    {9, "Tan", "Tan()"},
    {10, "ArcSin", "ArcSin()"},
    {11, "ArcCos", "ArcCos()"},
    {12, "Sinh", "Sinh()"},
    {13, "Cosh", "Cosh()"},
    {14, "Trunc", "Trunc()"},
    {15, "Rnd", "Rnd()"},
    {16, "Max", "Max(,)"},
    {17, "Min", "Min(,)"},
    {18, "ArcTan", "ArcTan()"},
}};

const std::array<const char*, 5> kFormulaOperators{" + ", " - ", " *", " / ", "^"};

namespace {

// Upper-cases ASCII letters only; every other byte passes through unchanged, whatever the locale.
std::string UpperCase(std::string Text)
{
    for (char& c : Text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return Text;
}

}  // namespace

// FCurrentSlot already holds 1 from its initializer when the body runs, so slot 1's formula is
// loaded with the caret at its end.
TFormulaEntry::TFormulaEntry(IStoredFormulas& Settings) : FSettings(Settings), FAutoUpdatePlots(Settings.FormulaAutoUpdatesPlots())
{
    SetText(FSettings.GetFormula(FCurrentSlot));
}

void TFormulaEntry::SetTarget(TGridData* GridData, TUndo* Undo)
{
    FTarget = GridData;
    // The undo stack is dropped together with the document, so Execute never has a stack without a
    // target.
    FUndo = GridData != nullptr ? Undo : nullptr;
}

std::string TFormulaEntry::Caption() const
{
    if (FTarget == nullptr) return "Formula Entry";
    return "Formula Entry - " + FTarget->GetName();
}

void TFormulaEntry::SetText(const std::string& Text)
{
    FText = Text;
    FSelStart = FText.size();
    FSelLength = 0;
}

void TFormulaEntry::SetSelection(std::size_t Start, std::size_t Length)
{
    // Both values are clamped so that the selection never passes the end: on "C1=C2" (5
    // characters), (3, 10) becomes start 3, length 2.
    FSelStart = std::min(Start, FText.size());
    FSelLength = std::min(Length, FText.size() - FSelStart);
}

void TFormulaEntry::InsertText(const std::string& Text)
{
    const std::size_t start = FSelStart;
    const std::size_t end = FSelStart + FSelLength;
    std::string inserted = Text;
    // Relies on the selection lying inside the text, which SetText and SetSelection keep. Example:
    // "C1=C2" with the caret at 3 and Text "Abs()". '=' precedes it, so a blank goes in front. 'C'
    // follows it, so a blank goes behind. The result is "C1= Abs() C2" with the caret at 10.
    if (start > 0 && FText[start - 1] != ' ') inserted.insert(inserted.begin(), ' ');
    if (end < FText.size() && FText[end] != ' ') inserted.push_back(' ');
    FText.replace(start, FSelLength, inserted);
    FSelStart = start + inserted.size();
    FSelLength = 0;
}

bool TFormulaEntry::KeyPressed(std::int32_t Key)
{
    // Either key counts as taken whether or not Execute runs.
    if (Key != 13 && Key != 43) return false;
    if (ExecuteEnabled()) Execute();
    return true;
}

bool TFormulaEntry::ExecuteEnabled() const
{
    // A text of blanks only counts as empty.
    return FTarget != nullptr && !TrimText(FText).empty();
}

bool TFormulaEntry::Execute()
{
    // A target without an undo stack runs nothing here, even though ExecuteEnabled reports true.
    if (!ExecuteEnabled() || FUndo == nullptr) return false;
    return FUndo->AddOperation(std::make_unique<TCalcFormula>(*FTarget, *this));
}

void TFormulaEntry::PressSlot(std::int32_t Slot)
{
    // Out-of-range slots and the current slot are ignored. Otherwise the box's text, even if never
    // executed, is saved to the old slot before the new slot's text replaces it.
    if (Slot < 1 || Slot > kFormulaSlotButtons || Slot == FCurrentSlot) return;
    SaveCurrentSlot();
    if (FUndo != nullptr) FUndo->ResetEditUndo();
    FCurrentSlot = Slot;
    SetText(FSettings.GetFormula(Slot));
}

std::array<std::string, kFormulaSlotButtons> TFormulaEntry::ButtonHints() const
{
    std::array<std::string, kFormulaSlotButtons> hints;
    // Hint i (0-based) shows slot i+1, so slot 10 never gets a hint.
    for (std::int32_t i = 0; i < kFormulaSlotButtons; ++i) hints[static_cast<std::size_t>(i)] = FSettings.GetFormula(i + 1);
    return hints;
}

void TFormulaEntry::SetAutomaticallyUpdatePlots(bool Value)
{
    FAutoUpdatePlots = Value;
    // Stored at once, so the next TFormulaEntry built reads the new flag in its constructor.
    FSettings.SetFormulaAutoUpdatesPlots(Value);
}

std::array<TColumnMenuItem, 10> TFormulaEntry::ColumnMenuItems() const
{
    std::array<TColumnMenuItem, 10> items;
    // Only the first ten columns are offered; with no target, every item stays hidden.
    const std::int32_t cols = FTarget != nullptr ? FTarget->ColCount() : 0;
    for (std::int32_t n = 1; n <= 10; ++n) {
        TColumnMenuItem& item = items[static_cast<std::size_t>(n - 1)];
        item.Visible = n <= cols;
        if (item.Visible) item.Caption = "&" + std::to_string(n) + ". " + FTarget->GetColName(n);
    }
    return items;
}

void TFormulaEntry::InsertColumn(std::int32_t Col)
{
    // Col is not checked here; a reference beyond the document's columns is refused when the
    // formula is parsed.
    InsertText("C" + std::to_string(Col));
}

void TFormulaEntry::InsertOperator(std::size_t Index)
{
    // An out-of-range index inserts nothing. The caption is trimmed because InsertText supplies
    // the blanks itself.
    if (Index < kFormulaOperators.size()) InsertText(TrimText(kFormulaOperators[Index]));
}

void TFormulaEntry::InsertFunction(std::int32_t Tag)
{
    for (const TFormulaFunctionItem& f : kFormulaFunctions) {
        // Every item with the tag is inserted; with unique tags that is at most one.
        if (f.Tag == Tag) InsertText(f.Text);
    }
}

void TFormulaEntry::FormulaSucceeded()
{
    SaveCurrentSlot();
}

void TFormulaEntry::FormulaFailed()
{
    // With no handler set, a failure leaves the box as it was.
    if (OnFocusFormula) OnFocusFormula();
}

void TFormulaEntry::SaveCurrentSlot()
{
    // A slot keeps the text trimmed and upper-cased, whatever case was typed; blanks inside are
    // kept.
    FSettings.UpdateFormula(FCurrentSlot, UpperCase(TrimText(FText)));
}

}  // namespace kelvix
