/*
 * Implements the widget-free side of the plot editors. The choice lists are function-local statics
 * handed out by reference, and each index-taking function asserts through CheckIndex before it
 * touches a series. Typed axis limits are read by ReadAxisLimitInput, which ApplyAxisLimitInput
 * uses to move one end of an axis. TakePlotLook and RestorePlotLook work as a pair, so that the
 * advanced editor's Cancel can put back the appearance, the automatic-title flags and the modified
 * flag it saw on opening.
 */
#include "plot/window/PlotEditor.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "plot/chart/ChartSeries.h"
#include "plot/files/PlotFile.h"
#include "plot/series/KCustomLineSeries.h"
#include "plot/window/PlotEx.h"
#include "plot/window/TimeAxis.h"

namespace kelvix {

namespace {

void CheckIndex(int Index, std::size_t Count)
{
    // An index out of range is a programming error here: it asserts rather than clamping to a
    // valid entry.
    KX_ASSERT(Index >= 0 && static_cast<std::size_t>(Index) < Count, "Plot editor choice out of range");
}

// A finite number, read leniently; false for anything else.
bool ReadNumber(const std::string& Text, double& Value)
{
    double v = 0.0;
    // Infinities and NaN are refused as well as unreadable text; on failure Value keeps what it
    // held.
    if (!TryLenientStrToFloat(Text, v) || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

std::string Trimmed(const std::string& Text)
{
    std::size_t b = 0;
    // Trims white space at both ends; a text of spaces only gives an empty string.
    std::size_t e = Text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(Text[b])) != 0) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(Text[e - 1])) != 0) --e;
    return Text.substr(b, e - b);
}

// [hours:]minutes:seconds, seconds with decimals; a leading "-" for the whole.
bool ReadTime(const std::string& Text, double& Value)
{
    std::string t = Trimmed(Text);
    bool negative = false;
    // The sign belongs to the whole time, not to one part: the parts themselves may not start with
    // "-".
    if (!t.empty() && t.front() == '-') {
        negative = true;
        t = t.substr(1);
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at every colon and keeps empty pieces, so "1::2" yields an empty middle part that
    // fails below.
    for (;;) {
        const std::size_t colon = t.find(':', start);
        parts.push_back(Trimmed(t.substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // Two parts read as minutes:seconds, three as hours:minutes:seconds; one part or four are
    // refused.
    if (parts.size() < 2 || parts.size() > 3) return false;
    double seconds = 0.0;
    for (const std::string& part : parts) {
        double v = 0.0;
        if (part.empty() || part.front() == '-' || !ReadNumber(part, v)) return false;
        // Each part multiplies what came before by 60: "1:02:03.5" gives (1*60+2)*60+3.5 = 3723.5
        // seconds, and "-2:30" gives -150.
        seconds = seconds * 60.0 + v;
    }
    Value = negative ? -seconds : seconds;
    return true;
}

}  // namespace

// ---- axis grid ----------------------------------------------------------------------------

TAxisKind AxisOfRow(int Row)
{
    CheckIndex(Row, kAxisRowCount);
    // The row order X, Y1, Y2 maps to the bottom, left and right axes.
    static constexpr TAxisKind kinds[kAxisRowCount] = {TAxisKind::akBottom, TAxisKind::akLeft, TAxisKind::akRight};
    return kinds[Row];
}

const char* AxisRowName(int Row)
{
    CheckIndex(Row, kAxisRowCount);
    static constexpr const char* names[kAxisRowCount] = {"X", "Y1", "Y2"};
    return names[Row];
}

const std::array<TGridColumnText, cpcCount>& ChartPropsColumns()
{
    static const std::array<TGridColumnText, cpcCount> columns = {{
        {"Axis", "X = Bottom axis, Y1 = Left axis, Y2 = Right axis"},
        {"Axis title", "Axis title"},
        {"Font", "Click to change font of axis title"},
        {"Min value", "Type in desired minimum axis value or \"a\" for automatic minimum axis scaling"},
        {"Max value", "Type in desired maximum axis value or \"a\" for automatic maximum axis scaling"},
        {"Grid", "Click to show/hide axis grid lines"},
    }};
    return columns;
}

std::string AxisLimitText(const TChartAxis& Axis, bool Maximum, bool TimeForm, bool Editing)
{
    const bool automatic = Maximum ? Axis.MaximumIsAutomatic() : Axis.MinimumIsAutomatic();
    // While the cell is being edited an automatic end shows its current value, so the user edits a
    // number rather than the word.
    if (automatic && !Editing) return "Auto";
    const double value = Maximum ? Axis.Maximum() : Axis.Minimum();
    if (TimeForm) return TimeAxisLabel(value);
    // Five significant digits, with the user's decimal separator.
    return FloatToStrGeneral(value, 5, UserLocale().DecimalSeparator());
}

TAxisLimitInput ReadAxisLimitInput(const std::string& Text, bool TimeForm)
{
    TAxisLimitInput input;
    // An "a" or "A" anywhere wins, even inside number-like text, so "1a" reads as automatic.
    if (Text.find_first_of("aA") != std::string::npos) {
        input.Valid = true;
        input.Automatic = true;
        return input;
    }
    if (TimeForm) {
        // On a time axis a plain number without a colon is refused rather than read as seconds.
        if (Text.find(':') == std::string::npos) return input;
        input.Valid = ReadTime(Text, input.Value);
        return input;
    }
    input.Valid = ReadNumber(Trimmed(Text), input.Value);
    return input;
}

bool ApplyAxisLimitInput(TChartAxis& Axis, bool Maximum, const std::string& Text, bool TimeForm)
{
    const TAxisLimitInput input = ReadAxisLimitInput(Text, TimeForm);
    if (!input.Valid) return false;
    // The per-end flags count only once the axis as a whole is not
    // automatic; the other end keeps following the curves.
    if (Axis.Automatic) {
        Axis.Automatic = false;
        Axis.AutomaticMinimum = true;
        Axis.AutomaticMaximum = true;
    }
    if (input.Automatic) {
        (Maximum ? Axis.AutomaticMaximum : Axis.AutomaticMinimum) = true;
        return true;
    }
    const double v = input.Value;
    if (Maximum) {
        // Setting the maximum below the current minimum first pulls the minimum down, so SetMinMax
        // never gets a minimum above the maximum: min 5, max 8, typed max 3 gives 3..3.
        if (v < Axis.Minimum()) Axis.SetMinMax(v, Axis.Maximum());
        Axis.SetMinMax(Axis.Minimum(), v);
        Axis.AutomaticMaximum = false;
    } else {
        // The mirror case: min 2, max 4, typed min 6 first raises the maximum to 6 and gives 6..6.
        if (v > Axis.Maximum()) Axis.SetMinMax(Axis.Minimum(), v);
        Axis.SetMinMax(v, Axis.Maximum());
        Axis.AutomaticMinimum = false;
    }
    return true;
}

// ---- curve grid ------------------------------------------------------------------------------

const std::array<const char*, scCount>& SeriesColumns()
{
    static const std::array<const char*, scCount> columns = {"Title", "Color", "Type", "Width", "Symbol", "Symb. cnt"};
    return columns;
}

const std::vector<std::string>& LineTypeNames()
{
    static const std::vector<std::string> names = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Nothing"};
    return names;
}

TPenStyle LineTypeStyle(int Index)
{
    CheckIndex(Index, LineTypeNames().size());
    // The list order follows the pen style numbering, so the index is cast directly.
    return static_cast<TPenStyle>(Index);
}

int LineTypeIndex(TPenStyle Style)
{
    const int code = static_cast<int>(Style);
    // Styles past the end of the list show as "Solid" rather than as no entry.
    return code < static_cast<int>(LineTypeNames().size()) ? code : 0;
}

void SetLineType(TChartLineSeries& Series, int Index)
{
    const TPenStyle style = LineTypeStyle(Index);
    Series.LinePen.Style = style;
    // "Nothing" clears the style but leaves Visible as it was, so a hidden line stays hidden.
    if (style != TPenStyle::psClear) Series.LinePen.Visible = true;
}

const std::vector<std::string>& WidthNames()
{
    static const std::vector<std::string> names = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    return names;
}

// Width 3 gives index 2; widths outside 1..10 open at index 0.
int WidthIndex(int Width) { return Width >= 1 && Width <= 10 ? Width - 1 : 0; }

void SetLineWidth(TChartLineSeries& Series, int Index)
{
    CheckIndex(Index, WidthNames().size());
    // Index 0 is width 1, index 9 width 10.
    Series.LinePen.Width = Index + 1;
}

const std::vector<std::string>& SymbolNames()
{
    static const std::vector<std::string> names = {"Square", "Circle",    "Triangle",    "Down Triangle", "Cross",         "Diagonal Cross",
                                                   "Star",   "Diamond",   "Small Dot",   "Nothing",       "Left Triangle", "Right Triangle"};
    return names;
}

int SymbolIndex(TSeriesPointerStyle Style)
{
    const int code = static_cast<int>(Style);
    // The list order follows the pointer style numbering, so the style's number is its index.
    return code < static_cast<int>(SymbolNames().size()) ? code : -1;
}

void SetSymbol(TChartLineSeries& Series, int Index)
{
    CheckIndex(Index, SymbolNames().size());
    Series.Pointer.Style = static_cast<TSeriesPointerStyle>(Index);
}

const std::vector<std::string>& SymbolCountNames()
{
    static const std::vector<std::string> names = {"None", "5", "10", "20", "All"};
    return names;
}

namespace {
// The count behind each entry of SymbolCountNames, index for index: -1 for none and 0 for all.
constexpr std::int32_t kSymbolCounts[] = {-1, 5, 10, 20, 0};
}

std::int32_t SymbolCountValue(int Index)
{
    CheckIndex(Index, std::size(kSymbolCounts));
    return kSymbolCounts[Index];
}

int SymbolCountIndex(std::int32_t Value)
{
    for (std::size_t i = 0; i < std::size(kSymbolCounts); ++i) {
        if (kSymbolCounts[i] == Value) return static_cast<int>(i);
    }
    // Counts not in the table, such as 7, have no entry.
    return -1;
}

std::string SymbolCountText(std::int32_t Value)
{
    if (Value == -1) return "None";
    if (Value == 0) return "All";
    // Any other count shows as its number, even one without an entry in the list.
    return std::to_string(Value);
}

void SetSymbolCountChoice(TKCustomLineSeries& Series, int Index) { Series.SetSymbolCount(SymbolCountValue(Index)); }

// ---- template mode -------------------------------------------------------------------------------

const char* TemplateTabName(int Tab)
{
    CheckIndex(Tab, kTemplateTabCount);
    static constexpr const char* names[kTemplateTabCount] = {"F series", "F fit series", "D series", "D fit series", "Other series"};
    return names[Tab];
}

TAppearanceGroup TemplateTabGroup(int Tab)
{
    CheckIndex(Tab, kTemplateTabCount);
    // Tab order matches TemplateTabName.
    static constexpr TAppearanceGroup groups[kTemplateTabCount] = {TAppearanceGroup::agFreqs, TAppearanceGroup::agFreqFits,
                                                                   TAppearanceGroup::agDs, TAppearanceGroup::agDFits,
                                                                   TAppearanceGroup::agNormals};
    return groups[Tab];
}

bool AskToSaveTemplateChanges(TPlotExModel& Plot, IPromptService& Dialogs)
{
    // A plot that must ask for a file name, or has no template file, goes through the save dialog
    // after the yes.
    if (Plot.FAskForFileNameWhenSavingPlotTemplate || Plot.FPlotTemplate.empty()) {
        if (Dialogs.AskYesNo(kSaveTemplateChangesQuestion) != TModalResult::Yes) return false;
        return Plot.AskToSavePlotTemplate(Dialogs);
    }
    if (Dialogs.AskYesNo(SaveTemplateChangesToQuestion(Plot.FPlotTemplate)) != TModalResult::Yes) return false;
    // Otherwise the template file is written over in place after the yes.
    Plot.SavePlotTemplateEx(Plot.FPlotTemplate);
    return true;
}

// ---- the advanced editor's Cancel ----------------------------------------------------------------

TPlotLook TakePlotLook(TPlotEx& Plot)
{
    TPlotLook look;
    look.Appearance = Plot.FChartAppearance;
    // The stored appearance is refreshed from the chart's current state before being kept.
    TakeChartAppearance(Plot.Chart(), look.Appearance);
    for (int row = 0; row < kAxisRowCount; ++row) look.AutoTitles[static_cast<std::size_t>(row)] = Plot.AutoAxisTitle(AxisOfRow(row));
    look.Modified = Plot.FModified;
    return look;
}

void RestorePlotLook(TPlotEx& Plot, const TPlotLook& Look)
{
    for (int row = 0; row < kAxisRowCount; ++row) {
        // The flag alone: the titles come back with the appearance.
        const TAxisKind axis = AxisOfRow(row);
        // Only flags that differ are set, since switching a flag on also recomputes that axis's
        // caption.
        if (Plot.AutoAxisTitle(axis) != Look.AutoTitles[static_cast<std::size_t>(row)]) {
            Plot.SetAutoAxisTitle(axis, Look.AutoTitles[static_cast<std::size_t>(row)]);
        }
    }
    // The appearance is applied after the flags, so its titles override any caption the flags
    // recomputed.
    Plot.FChartAppearance = Look.Appearance;
    ApplyChartAppearance(Look.Appearance, Plot.Chart());
    Plot.FModified = Look.Modified;
    Plot.Chart().Invalidate();
}

}  // namespace kelvix
