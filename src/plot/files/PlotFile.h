#pragma once
// The plot window's content as its files keep it: curves bound to columns
// of data documents, the chart's appearance, the default curve
// appearances and the window's settings. A plot file (".ktp") holds the
// appearance and copies of exactly the columns the curves draw, so that it
// opens without the documents it was made from; a template (".kpt") holds
// the appearance alone.
//
//   file header; appearance block 5325 v0 { window 5327 v0: int32 left, top,
//   width, height; chart 5323 v1: byte arrows visible, chart appearance
//   record; default appearances 2322 }; plot data 3211 v3 { int32 D, D
//   column sets (block 50); byte crop, 6 doubles crop box; byte fit and
//   normal curves enabled, int32 drawing style; v1+ byte time format,
//   v2+ byte auto sort, v3+ int32 copy format; int32 N, N times { curve
//   stream (drawing style, block 31234), curve columns 3212 v0: double and
//   int32 of the X column ID, then of the Y column ID } }

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/stream/Stream.h"
#include "plot/PlotTypes.h"
#include "plot/appearance/KSeriesSettingsEx.h"
#include "plot/chart/Chart.h"
#include "plot/files/ChartAppearance.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/series/MarkedRowsSeries.h"

namespace kelvix {

class IPromptService;
class TDataColumn;
class TGridData;

namespace PlotFileBlock {
inline constexpr std::uint16_t Appearance = 5325;
inline constexpr std::uint16_t Window = 5327;
inline constexpr std::uint16_t Chart = 5323;
inline constexpr std::uint16_t PlotData = 3211;
inline constexpr std::uint16_t CurveColumns = 3212;
inline constexpr std::uint16_t AppearanceVersion = 0;
inline constexpr std::uint16_t WindowVersion = 0;
inline constexpr std::uint16_t ChartVersion = 1;
inline constexpr std::uint16_t PlotDataVersion = 3;
inline constexpr std::uint16_t CurveColumnsVersion = 0;
}  // namespace PlotFileBlock

inline constexpr const char* kPlotAndTemplateFilter = "Kelvix plot|*.ktp|Kelvix plot template|*.kpt";
inline constexpr const char* kPlotTemplateFilter = "Kelvix plot template|*.kpt";
inline constexpr const char* kSavePlotTitle = "Save plot";
inline constexpr const char* kSavePlotTemplateTitle = "Save plot template";
inline constexpr const char* kSaveTemplateChangesQuestion = "Do you want to save template changes?";
// "Do you want to save template changes to \"" + name + "\"?"
std::string SaveTemplateChangesToQuestion(const std::string& TemplateFileName);

struct TPlotFileHooks {
    // Records a plot file among the recent files; empty until the settings exist.
    std::function<void(const std::string& FileName)> AddRecentPlotFile;
};
TPlotFileHooks& PlotFileHooks();

struct TPlotWindowRect {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TPlotWindowRect&, const TPlotWindowRect&) = default;
};

// Copy formats of the plot: bitmap, JPEG, metafile, enhanced metafile,
// export dialog.
inline constexpr std::int32_t kDefaultCopyPlotStyle = 0;
inline constexpr std::int32_t kMaxCopyPlotStyle = 4;

// What the plot's Save As dialog wrote.
enum class TSavedAs { Nothing, Plot, Template };

class TPlotExModel {
public:
    // The chart must outlive the model; curves are drawn on it.
    explicit TPlotExModel(TChart& Chart);
    virtual ~TPlotExModel();
    TPlotExModel(const TPlotExModel&) = delete;
    TPlotExModel& operator=(const TPlotExModel&) = delete;

    TChart& Chart() const { return FChart; }

    // ---- curves ----------------------------------------------------------
    // The curve of the pair (by column identity), reused when plotted, else
    // appended: bound to both columns, titled ATitle or the Y column's name,
    // on the axis, with the window's drawing style, on the chart. Columns
    // of two documents fail an assertion.
    TKColFastLineSeries& AddCurve(TDataColumn& XCol, TDataColumn& YCol, TVertAxis VertAxis, const std::string& ATitle = {});
    // -1 when the pair is not plotted.
    int GetColSeriesItemIndexFromCols(const TDataColumn& XCol, const TDataColumn& YCol) const;
    void DeleteCurve(int Index);
    void ClearCurves();
    // The distinct documents of the curves, in order of first appearance.
    void UpdateGridDataList();
    // Data rows a curve of the document may draw: all rows of a loaded plot
    // file, else the rows of a data-window selection that spans all
    // columns, else all rows.
    std::int32_t GetFirstRowToPlot(const TGridData& GridData) const;
    std::int32_t GetLastRowToPlot(const TGridData& GridData) const;
    bool CanPlotRow(const TKColFastLineSeries& Curve, std::int32_t Row) const;
    virtual void RecalculateColSeries(TKColFastLineSeries& Curve);
    void RecalculateAllColSeries();
    // The curve's qualifying rows from its document, whatever its kind.
    void FillRowsToPlot(TKColFastLineSeries& Curve) const;
    // Drops the curves whose columns left their document, refills the rest.
    virtual void UpdateForm(bool ForceModified);

    // ---- files -------------------------------------------------------------
    // Forgets the curves, applies the template when the file exists, and
    // leaves the window modified.
    void InitForm(bool AskForFileNameWhenSavingPlotTemplate, const std::string& APlotTemplate);
    void SaveToFile(const std::string& AFileName);
    void LoadFromFile(const std::string& AFileName);
    void SavePlotTemplateEx(const std::string& AFileName);
    void LoadPlotTemplateEx(const std::string& AFileName);
    // The save dialogs; true when something was saved.
    bool AskToSaveAs(IPromptService& Dialogs) { return SaveAsWithDialog(Dialogs) != TSavedAs::Nothing; }
    // The plot-or-template dialog of AskToSaveAs, telling which was written:
    // only a plot save names the plot and clears its modified mark.
    TSavedAs SaveAsWithDialog(IPromptService& Dialogs);
    bool AskToSavePlotTemplate(IPromptService& Dialogs);

    void WriteAllPropertiesToStream(TStream& AStream);
    void ReadAllPropertiesFromStream(TStream& AStream);
    void WriteFormPropertiesToStream(TStream& AStream) const;
    void ReadFormPropertiesFromStream(TStream& AStream);
    void WriteChartPropertiesToStream(TStream& AStream);
    void ReadChartPropertiesFromStream(TStream& AStream);
    void WriteSeriesPropertiesToStream(TStream& AStream) const;
    void ReadSeriesPropertiesFromStream(TStream& AStream);
    void WritePlotDataToStream(TStream& AStream);
    // The model must hold no document yet. Marks the window modified.
    virtual void ReadPlotDataFromStream(TStream& AStream);

    // The window's position and size; a window keeps them in step.
    virtual TPlotWindowRect WindowRect() const { return FWindowRect; }
    virtual void SetWindowRect(const TPlotWindowRect& Rect) { FWindowRect = Rect; }

    // ---- state ---------------------------------------------------------------
    TKColFastLineSeriesList FColSeriesList;
    std::vector<TGridData*> FGridDataList;
    std::int32_t FSeriesAddCounter = 0;
    bool FNormalSeriesEnabled = true;
    bool FFitSeriesEnabled = true;
    bool FUseCrop = false;
    double FCropXMax = 0.0, FCropXMin = 0.0, FCropY1Max = 0.0, FCropY1Min = 0.0, FCropY2Max = 0.0, FCropY2Min = 0.0;
    TSameXPixDrawingStyle FSameXPixDrawingStyle = TSameXPixDrawingStyle::sxpdAverage;
    bool FUseTimeFormatForXAxis = false;
    bool FAutoSortSeriesOrder = true;
    std::int32_t FCopyPlotStyle = kDefaultCopyPlotStyle;
    TChartAppearance FChartAppearance;
    TMarkedRowsSeries FMarkedRowsSeries;
    bool FHideMarkedRows = false;  // "Hide Marked Rows" checked
    TKSeriesSettingsEx FColSeriesSettings;
    bool FModified = false;
    bool FInitialized = false;
    bool FSavedPlot = false;
    std::string FPlotTemplate;
    std::string FFileName;
    bool FAskForFileNameWhenSavingPlotTemplate = false;

    // Documents read from a plot file: they belong to this plot alone.
    const std::vector<std::unique_ptr<TGridData>>& StoredGridData() const { return FStoredGridData; }

private:
    TChart& FChart;
    TPlotWindowRect FWindowRect;
    std::vector<std::unique_ptr<TGridData>> FStoredGridData;
};

}  // namespace kelvix
