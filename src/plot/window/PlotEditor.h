#pragma once
// What the plot editors know without their widgets: the texts and choice
// lists of the axis and curve grids, the reading of a typed axis limit
// (numbers, "a" for automatic, [h:]mm:ss on a time axis), the edits of a
// curve's line, width, symbol and symbol spacing, the question about
// changed default appearances, and a snapshot of a plot's look that the
// advanced editor restores on Cancel.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/appearance/KSeriesSettingsEx.h"
#include "plot/chart/ChartAxis.h"
#include "plot/files/ChartAppearance.h"

namespace kelvix {

class IPromptService;
class TChartLineSeries;
class TKCustomLineSeries;
class TPlotEx;
class TPlotExModel;

inline constexpr const char* kPlotEditorCaption = "Plot editor";
inline constexpr int kPlotEditorHelpContext = 10746;
inline constexpr const char* kAdvancedPlotEditorCaption = "Advanced Plot Editor ";

// ---- axis grid ----------------------------------------------------------------------------
// Rows X, Y1, Y2 are the bottom, left and right axes.
inline constexpr int kAxisRowCount = 3;
TAxisKind AxisOfRow(int Row);
const char* AxisRowName(int Row);

struct TGridColumnText {
    const char* Header;
    const char* Hint;
};
enum TChartPropsColumn : int { cpcAxis, cpcTitle, cpcFont, cpcMin, cpcMax, cpcGrid, cpcCount };
const std::array<TGridColumnText, cpcCount>& ChartPropsColumns();

// The text of a limit cell: "Auto" when that end is automatic (unless the
// cell is being edited), else the value: [h:]mm:ss on a time axis, else
// general format with 5 significant digits.
std::string AxisLimitText(const TChartAxis& Axis, bool Maximum, bool TimeForm, bool Editing);

struct TAxisLimitInput {
    bool Valid = false;
    bool Automatic = false;
    double Value = 0.0;
};
// A text with "a" or "A" anywhere means automatic; on a time axis the text
// must hold ":" and read as [hours:]minutes:seconds; else a number.
TAxisLimitInput ReadAxisLimitInput(const std::string& Text, bool TimeForm);
// Applies the typed limit to one end of the axis. A minimum above the
// maximum first moves the maximum to it (and a maximum below the minimum
// the minimum); the end then stops being automatic. False, with the axis
// unchanged, when the text does not read.
bool ApplyAxisLimitInput(TChartAxis& Axis, bool Maximum, const std::string& Text, bool TimeForm);

// ---- curve grid ------------------------------------------------------------------------------
enum TSeriesColumn : int { scTitle, scColor, scType, scWidth, scSymbol, scSymbolCount, scCount };
const std::array<const char*, scCount>& SeriesColumns();

// "Solid" .. "Nothing": solid, dash, dot, dash-dot, dash-dot-dot, clear.
const std::vector<std::string>& LineTypeNames();
TPenStyle LineTypeStyle(int Index);
// The entry of a pen style; styles without an entry give 0.
int LineTypeIndex(TPenStyle Style);
// "Nothing" clears the pen style and leaves the line's visibility as it
// is; every other choice also makes the line visible.
void SetLineType(TChartLineSeries& Series, int Index);

// "1" .. "10".
const std::vector<std::string>& WidthNames();
// A width of 1..10 opens the list at its entry, any other at "1".
int WidthIndex(int Width);
void SetLineWidth(TChartLineSeries& Series, int Index);

// The pointer styles by their numbers 0..11.
const std::vector<std::string>& SymbolNames();
// -1 for a style without an entry.
int SymbolIndex(TSeriesPointerStyle Style);
void SetSymbol(TChartLineSeries& Series, int Index);

// "None" (-1), "5", "10", "20", "All" (0).
const std::vector<std::string>& SymbolCountNames();
std::int32_t SymbolCountValue(int Index);
// -1 for a count without an entry.
int SymbolCountIndex(std::int32_t Value);
std::string SymbolCountText(std::int32_t Value);
void SetSymbolCountChoice(TKCustomLineSeries& Series, int Index);

// ---- template mode -------------------------------------------------------------------------------
inline constexpr int kTemplateTabCount = 5;
// "F series", "F fit series", "D series", "D fit series", "Other series".
const char* TemplateTabName(int Tab);
TAppearanceGroup TemplateTabGroup(int Tab);

inline constexpr const char* kShowTemplateSeriesCaption = "Show template series...";
inline constexpr const char* kShowTemplateSeriesHint = "Show the series that are used as templates when adding new series to the plot";
inline constexpr const char* kShowCurrentSeriesCaption = "Show current series...";
inline constexpr const char* kShowCurrentSeriesHint = "Show the series that are currently used in the plot";

// After the editor changed default appearances: a plot in a container asks
// "Do you want to save template changes?" and saves through the template
// dialog; another plot asks about its template file and writes it over.
// A plot without template file falls back to the dialog, as there is no
// file to write to. True when a template was written.
bool AskToSaveTemplateChanges(TPlotExModel& Plot, IPromptService& Dialogs);

// ---- the advanced editor's Cancel ----------------------------------------------------------------
struct TPlotLook {
    TChartAppearance Appearance;
    std::array<bool, kAxisRowCount> AutoTitles{};
    bool Modified = false;
};
TPlotLook TakePlotLook(TPlotEx& Plot);
void RestorePlotLook(TPlotEx& Plot, const TPlotLook& Look);

}  // namespace kelvix
