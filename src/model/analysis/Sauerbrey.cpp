/*
 * Converts a column of frequency shifts into Sauerbrey areal-mass and thickness columns of a grid
 * document. TSauerbrey keeps the dialog's inputs as texts and indices, and each setter revalidates
 * them through CheckInput. A passing check copies the parsed density, fundamental frequency in Hz
 * and overtone into the fields that Calculate uses. FillInputList builds the input choices,
 * optionally only frequency columns. Choosing a frequency column also takes its harmonic and
 * fundamental frequency from the column's scale and offset. Calculate asks about every overwrite
 * first, then creates or reuses the output columns and fills them row by row.
 */
#include "model/analysis/Sauerbrey.h"

#include <cmath>

#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/columns/ColumnNames.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/settings/Settings.h"

namespace kelvix {

namespace {

// A positive, finite number.
bool ReadPositive(const std::string& Text, double& Value)
{
    // Parse failure, infinity, NaN, zero and negative values all fail.
    return TryLenientStrToFloat(Text, Value) && std::isfinite(Value) && Value > 0;
}

}  // namespace

bool IsFrequencyColumn(const TDataColumn& Column)
{
    const std::string& name = Column.Name();
    // rfind at position 0 is a prefix test: "F:3" matches, but "xF:" does not.
    return Column.Units() == "Hz" || name.rfind("F:", 0) == 0 || name.find("Hz") != std::string::npos;
}

std::int32_t ColumnHarmonicIndex(const TDataColumn& Column)
{
    // The scale is read as 2n+1: scale 5 gives (5-1)/2 = 2, harmonic 5, and scale 1 gives 0. A
    // non-finite or huge result gives -1.
    const double index = std::round((Column.Scale() - 1) / 2);
    if (!std::isfinite(index) || std::fabs(index) > 1e6) return -1;
    return static_cast<std::int32_t>(index);
}

double ColumnFundFreqMHz(const TDataColumn& Column)
{
    // |offset/scale| is in Hz and is rounded to 0.01 MHz: 4951234 Hz gives 495.1234, rounds to
    // 495, then /100 gives 4.95. An offset of zero gives 0, which SetInputIndex ignores.
    return std::round(std::fabs(Column.Offset() / Column.Scale()) * 1e-4) / 100;
}

double SauerbreyArealMass(double DeltaF, double Sensitivity, double FundFreq, double Overtone)
{
    // A drop in frequency gives a positive mass. DeltaF -10 with quartz sensitivity, 4.95 MHz and
    // overtone 1 gives 43846995/2.45025e13 ≈ 1.79e-6 kg/m2, about 179 ng/cm2.
    return -DeltaF * Sensitivity / (FundFreq * FundFreq) / Overtone;
}

// ---------------------------------------------------------------------------

TSauerbrey::TSauerbrey() : FSettings(std::make_unique<TSettings>("Settings"))
{
    TSettings& s = *FSettings;
    // Each field is tied to a named entry with a default, which ReadAllFromReg and WriteAllToReg
    // then move.
    s.Add(FInclArealMass, "InclArealMass", TVariant(false), "Settings");
    s.Add(FInclThickness, "InclThickness", TVariant(false), "Settings");
    s.Add(FNewThicknessColName, "DefaultThicknessColName", TVariant("Sauerbrey thick."), "Settings");
    s.Add(FNewArealMassColName, "DefaultArealMassColName", TVariant("Sauerbrey mass"), "Settings");
    s.Add(FDensityText, "Density", TVariant("1000"), "Settings");
    s.Add(FListOnlyFreqCols, "InclOnlyFreqColsAsInput", TVariant(true), "Settings");
}

TSauerbrey::~TSauerbrey() = default;

void TSauerbrey::ReadSettings()
{
    FSettings->ReadAllFromReg(kSauerbreyRegKey);
    // FInclAllColumns is derived from the stored flag, so it must be set again after every read.
    FInclAllColumns = !FListOnlyFreqCols;
    if (FInitialized) {
        FillInputList(true);
        CheckInput();
    }
}

void TSauerbrey::WriteSettings() const { FSettings->WriteAllToReg(kSauerbreyRegKey); }

void TSauerbrey::Initialize(TGridData* AGridData)
{
    FGridData = AGridData;
    FInitialized = AGridData != nullptr;
    FInclAllColumns = !FListOnlyFreqCols;
    FOvertoneIndex = 0;
    // The default frequency text is set before the list is filled, so the frequency from a chosen
    // frequency column overrides it.
    FFundFreqText = kDefaultFundFreqText;
    FillInputList(false);
    // The output edits start with the last names used, which Calculate remembers.
    FArealMassColText = FNewArealMassColName;
    FThicknessColText = FNewThicknessColName;
    CheckInput();
}

void TSauerbrey::FillInputList(bool KeepSelection)
{
    // The selection is captured before the list is cleared, which would lose it.
    TDataColumn* previous = KeepSelection ? InputColumn() : nullptr;
    FInputColumns.clear();
    FInputIndex = -1;
    if (FGridData == nullptr) return;
    const TDataColumns& cols = FGridData->DataColumns();
    for (std::int32_t i = 1; i <= cols.ColCount(); ++i) {
        TDataColumn* c = cols.GetColumnByIndex(i);
        if (FInclAllColumns || IsFrequencyColumn(*c)) FInputColumns.push_back(c);
    }
    const auto count = static_cast<std::int32_t>(FInputColumns.size());
    // When the same column is still listed, only the index is restored, so edited harmonic and
    // frequency texts are kept. Callers run CheckInput themselves.
    for (std::int32_t i = 0; previous != nullptr && i < count; ++i)
        if (FInputColumns[static_cast<std::size_t>(i)] == previous) {
            FInputIndex = i;
            return;
        }
    // Otherwise the first frequency column is chosen through SetInputIndex, which also takes its
    // harmonic and fundamental frequency.
    for (std::int32_t i = 0; i < count; ++i)
        if (IsFrequencyColumn(*FInputColumns[static_cast<std::size_t>(i)])) {
            SetInputIndex(i);
            return;
        }
    // Without a frequency column the second entry, past a time column.
    if (count > 1) SetInputIndex(1);
}

std::vector<std::string> TSauerbrey::InputColumnNames() const
{
    std::vector<std::string> names;
    for (const TDataColumn* c : FInputColumns) names.push_back(c->Name());
    return names;
}

TDataColumn* TSauerbrey::InputColumn() const
{
    if (FInputIndex < 0 || FInputIndex >= static_cast<std::int32_t>(FInputColumns.size())) return nullptr;
    return FInputColumns[static_cast<std::size_t>(FInputIndex)];
}

void TSauerbrey::SetInputIndex(std::int32_t Index)
{
    // An out-of-range index becomes -1, which CheckInput reports as "Invalid input".
    FInputIndex = Index >= 0 && Index < static_cast<std::int32_t>(FInputColumns.size()) ? Index : -1;
    const TDataColumn* c = InputColumn();
    if (c != nullptr && IsFrequencyColumn(*c)) {
        const std::int32_t harmonic = ColumnHarmonicIndex(*c);
        // A harmonic outside 0..15 leaves the current overtone choice unchanged.
        if (harmonic >= 0 && harmonic < kSauerbreyHarmonicCount) FOvertoneIndex = harmonic;
        // A column without an offset tells no frequency; the edit keeps its own.
        const double f0 = ColumnFundFreqMHz(*c);
        if (std::isfinite(f0) && f0 > 0) FFundFreqText = FloatToStr(f0);
    }
    CheckInput();
}

void TSauerbrey::SetListOnlyFreqCols(bool Value)
{
    FListOnlyFreqCols = Value;
    FInclAllColumns = !Value;
    FillInputList(true);
    CheckInput();
}

std::string TSauerbrey::HarmonicText(std::int32_t Index)
{
    if (Index < 0 || Index >= kSauerbreyHarmonicCount) return {};
    // Index n gives harmonic 2n+1: index 3 gives "7".
    return std::to_string(2 * Index + 1);
}

void TSauerbrey::SetOvertoneIndex(std::int32_t Index)
{
    // An index of -1 makes HarmonicText empty, which fails the number check.
    FOvertoneIndex = Index >= 0 && Index < kSauerbreyHarmonicCount ? Index : -1;
    CheckInput();
}

void TSauerbrey::SetFundFreqText(const std::string& Text)
{
    FFundFreqText = Text;
    CheckInput();
}

void TSauerbrey::SetSensorTypeIndex(std::int32_t Index)
{
    // Every index other than 1 means quartz. No CheckInput is needed because sensitivity is not
    // validated.
    FSensorTypeIndex = Index == 1 ? 1 : 0;
    FSensitivity = FSensorTypeIndex == 1 ? kGalliumPhosphateMassSensitivity : kQuartzMassSensitivity;
}

void TSauerbrey::SetDensityText(const std::string& Text)
{
    FDensityText = Text;
    CheckInput();
}

void TSauerbrey::SetInclArealMass(bool Value)
{
    FInclArealMass = Value;
    CheckInput();
}

void TSauerbrey::SetInclThickness(bool Value)
{
    FInclThickness = Value;
    CheckInput();
}

std::vector<std::string> TSauerbrey::OutputColumnNames() const
{
    std::vector<std::string> names;
    if (FGridData != nullptr) FGridData->DataColumns().GetColumnNames(names);
    return names;
}

void TSauerbrey::SetArealMassColText(const std::string& Text)
{
    FArealMassColText = Text;
    CheckInput();
}

void TSauerbrey::SetThicknessColText(const std::string& Text)
{
    FThicknessColText = Text;
    CheckInput();
}

bool TSauerbrey::CheckInput()
{
    FInputErrorStr.clear();
    double density = 0;
    double freqMHz = 0;
    double overtone = 0;
    // Zero or negative values would put infinities into the document.
    const bool numbers = (!FInclThickness || ReadPositive(FDensityText, density)) && ReadPositive(FFundFreqText, freqMHz) &&
                         ReadPositive(HarmonicText(FOvertoneIndex), overtone);
    const std::string mass = TrimText(FArealMassColText);
    const std::string thickness = TrimText(FThicknessColText);
    if (!numbers || InputColumn() == nullptr)
        FInputErrorStr = "Invalid input";
    else if (FInclArealMass && mass.empty())
        FInputErrorStr = "Error: No areal mass output column";
    else if (FInclThickness && thickness.empty())
        FInputErrorStr = "Error: No thickness output column";
    else if (FInclArealMass && FInclThickness && SameColumnName(mass, thickness))
        FInputErrorStr = "Error: Thickness and areal mass columns cannot be the same";
    else if (!FInclArealMass && !FInclThickness)
        FInputErrorStr = "Nothing to calculate";
    if (!FInputErrorStr.empty()) return false;
    // Without thickness, FDensity keeps the value from an earlier check. The frequency text is in
    // MHz: "4.95" becomes 4.95e6 Hz.
    if (FInclThickness) FDensity = density;
    FFundFreq = freqMHz * 1000000;
    FOvertone = overtone;
    return true;
}

bool TSauerbrey::Calculate(IPromptService& Prompts)
{
    // The check runs again so that the copied numbers match the current texts.
    if (!FInitialized || !CheckInput()) return false;
    TDataColumns& cols = FGridData->DataColumns();
    const std::string massName = TrimText(FArealMassColText);
    const std::string thicknessName = TrimText(FThicknessColText);

    // Every question first: a Cancel leaves the document as it was.
    auto confirm = [&](bool Wanted, const std::string& Name) {
        // Index 0 means no column has that name yet, so nothing is overwritten. The second
        // question is skipped after a Cancel on the first.
        if (!Wanted || cols.GetColumnIndex(Name) == 0) return true;
        return Prompts.ShowMessage(TMessageKind::Warning,
                                   "All data in column \"" + Name + "\" will be overwritten. This operation cannot be undone!",
                                   TMessageButtons::OkCancel) == TModalResult::Ok;
    };
    if (!confirm(FInclArealMass, massName) || !confirm(FInclThickness, thicknessName)) return false;

    auto target = [&](bool Wanted, const std::string& Name) -> TDataColumn* {
        if (!Wanted) return nullptr;
        if (const std::int32_t index = cols.GetColumnIndex(Name); index > 0) return cols.GetColumnByIndex(index);
        // The new column is taken as the last one, whichever way it was appended, and is then
        // named.
        if (AppendColumns)
            AppendColumns(1);
        else
            FGridData->AddColumns(1);
        TDataColumn* c = cols.GetColumnByIndex(cols.ColCount());
        c->SetName(Name);
        return c;
    };
    TDataColumn* input = InputColumn();
    TDataColumn* massCol = target(FInclArealMass, massName);
    TDataColumn* thicknessCol = target(FInclThickness, thicknessName);
    if (massCol != nullptr) massCol->SetUnits("ng/cm2");
    if (thicknessCol != nullptr) {
        // Only the thickness column's scale is reset; the mass column keeps whatever scale it had.
        thicknessCol->SetScale(1);
        thicknessCol->SetUnits("nm");
    }

    for (std::int32_t row = 1; row <= cols.RowCount(); ++row) {
        // Read before writing: an output may be the input column itself.
        const bool hasValue = input->GetHasValue(row);
        // The input's unscaled value is used as DeltaF. A row without a value leaves both outputs
        // empty.
        const double m = hasValue ? SauerbreyArealMass(input->GetValueAsUnscaledDouble(row), FSensitivity, FFundFreq, FOvertone) : 0;
        if (massCol != nullptr) {
            if (hasValue)
                massCol->SetValueAsUnscaledDouble(row, ArealMassToNgPerCm2(m));
            else
                massCol->SetNoValue(row);
        }
        if (thicknessCol != nullptr) {
            if (hasValue)
                thicknessCol->SetValueAsUnscaledDouble(row, ArealMassToThicknessNm(m, FDensity));
            else
                thicknessCol->SetNoValue(row);
        }
    }
    // Remembered names become the next default output texts and are stored by WriteSettings.
    if (FInclArealMass) FNewArealMassColName = massName;
    if (FInclThickness) FNewThicknessColName = thicknessName;
    FGridData->Update();
    // The list is rebuilt with the same input kept, so newly added columns appear when all columns
    // are listed.
    FillInputList(true);
    return true;
}

}  // namespace kelvix
