#pragma once
// The plot window without its widgets: curves bound to columns of data
// documents, their order and visibility, axis ranges and titles, the time
// axis, the crop box, the mouse actions as state, clicks on curves (marking
// rows, zeroing a sensor's shifts), the status-bar texts of a mouse
// position, shades, range plotting, the liquid-handler events and the noise
// estimate with its lower chart. The widget shows the chart, forwards the
// mouse and applies what CursorActions() describes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Types.h"
#include "plot/PlotTypes.h"
#include "plot/appearance/ResColModelInfo.h"
#include "plot/chart/Chart.h"
#include "plot/files/PlotFile.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/series/KCustomLineSeries.h"

namespace kelvix {

class TCustomLiqHndlrEventSeries;
class TDataColumn;
class TGridData;
class TPolyFit;
class TUndo;

// Where AddColSeries puts a curve. The chart has a left and a right
// vertical axis; a custom axis must be one of them.
enum class TPlotVertAxis : std::uint8_t { aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis };

// The zoom tool's choices.
enum class TZoomChoice : std::uint8_t { zcBottomAxis, zcLeftAxis, zcRightAxis, zcAll };
enum class TZoomDirection : std::uint8_t { zdHorizontal, zdVertical, zdBoth };
enum class TPlotMouseButton : std::uint8_t { mbNone, mbLeft, mbRight, mbMiddle };
// The handler that clicks on curves go to.
enum class TColSeriesClickHandler : std::uint8_t { chNone, chMarkRow, chOffsetFnD, chCustom };

// What the widget applies after each change of the mouse action.
struct TPlotCursorActions {
    bool PanningEnabled = false;  // both directions when enabled
    TPlotMouseButton PanButton = TPlotMouseButton::mbNone;
    bool ZoomEnabled = false;
    TPlotMouseButton ZoomButton = TPlotMouseButton::mbNone;
    TZoomDirection ZoomDirection = TZoomDirection::zdBoth;
    TPlotMouseButton ScrollButton = TPlotMouseButton::mbNone;
    // Status panel 4 while zooming ("Zoom only X", ...), else empty.
    std::string ZoomStatusText;
    // The chart's cursor inside the plotting area; every curve carries its
    // own in its Cursor field, the arrows in theirs.
    TChartCursor ChartCursor = crDefault;
    TColSeriesClickHandler ClickHandler = TColSeriesClickHandler::chNone;
    // Checked states of the tool bar's mouse actions.
    bool DefaultMouseChecked = true;
    bool ZoomChecked = false;
    bool ScrollChecked = false;
    bool MarkRowsChecked = false;
    bool CustomChecked = false;
    bool OffsetToZeroChecked = false;
    bool EditTextChecked = false;
    TZoomChoice ZoomChoice = TZoomChoice::zcAll;
    // "Zoom Y2" only with a curve on the right axis.
    bool ZoomY2Visible = false;
    bool UndoZoomEnabled = false;
    bool CropEnabled = false;
    bool CropChecked = false;
    // Some curve's Y column belongs to a sensor.
    bool OffsetToZeroEnabled = false;
    bool HideMarkedRowsChecked = false;
    bool HideNormalSeriesChecked = false;
    bool HideFitSeriesChecked = false;
};

// Handed to FOnPlotChartMouseMove; a value without its axis is NaN.
struct TPlotChartMouseMoveInfo {
    TShiftState ShiftState = 0;
    int X = 0;
    int Y = 0;
    double XValue = 0.0;
    double Y1Value = 0.0;
    double Y2Value = 0.0;
};

inline constexpr int kStatusPanelCount = 5;
using TStatusPanels = std::array<std::string, kStatusPanelCount>;

// The copy formats of the "Copy" choices.
enum class TCopyPlotFormat : std::uint8_t { cfBitmap, cfJPEG, cfMetafile, cfEnhancedMetafile, cfExportDialog };

inline constexpr TColor kShadeColor = RGBColor(192, 192, 192);
inline constexpr TColor kShadeLineColor = RGBColor(255, 0, 0);
// Pixels around a shade line in which the mouse grabs it.
inline constexpr int kShadeLineGrabDistance = 3;

inline constexpr const char* kTooFewPointsForStdDev = "Too few points in series to calculate StdDev";

// Process-wide defaults of new plot windows; the application sets them from
// its preferences.
struct TPlotExDefaults {
    bool UseTimeFormatForXAxis = true;
    bool UseColNameAsAxisTitle = true;
};
TPlotExDefaults& PlotExDefaults();

class TPlotEx : public TPlotExModel {
public:
    explicit TPlotEx(TChart& Chart);
    ~TPlotEx() override;

    // ---- curves ---------------------------------------------------------------
    // Reuses the pair's curve or appends a new one; see the source for the
    // steps. CustomVertAxis is used only with aCustomVertAxis.
    TKColFastLineSeries& AddColSeries(TDataColumn* XCol, TDataColumn* YCol, TChartAxis* CustomVertAxis, const std::string& ATitle,
                                      TPlotVertAxis VertAxis);
    void Delete(int Index);
    void Delete(const TDataColumn& XCol, const TDataColumn& YCol);
    void Clear();
    int GetCount() const { return FColSeriesList.Count(); }
    TKColFastLineSeries* GetLineSeriesFromCols(const TDataColumn& XCol, const TDataColumn& YCol) const;
    // The first curve that draws the column as X or as Y; null when none.
    TKColFastLineSeries* GetColSeriesFromColumn(const TDataColumn& ADataColumn) const;
    int GetSeriesIndex(const TChartSeries* ASeries) const;
    TDataColumn* GetXCol(int Index) const;
    TDataColumn* GetYCol(int Index) const;
    // Only a column of another identity replaces the curve's.
    void SetXCol(int Index, TDataColumn* DataColumn);
    void SetYCol(int Index, TDataColumn* DataColumn);
    int GridDataCount() const { return static_cast<int>(FGridDataList.size()); }
    TGridData* GetGridData(int Index) const;
    int GridDataIndex(const TGridData* GridData) const;
    TGridData* GridDataFromSeriesIndex(int SeriesIndex) const;
    // Some curve draws a point for the data row.
    bool SeriesIncludeRow(std::int32_t Row) const;
    std::int32_t GetRowFromSeriesItem(const TKColFastLineSeries& AColSeries, int XIndex, bool IsFitSeries) const;

    // ---- default appearances ----------------------------------------------------
    void SetColSeriesPropsFromColModelType(TKColFastLineSeries& ColSeries);
    int ResModelPropsCount(const TResColModelInfo& ResModelProps) const;
    void ApplyCurrentSeriesPropertiesToTemplateSeries();

    // ---- refresh ------------------------------------------------------------------
    void UpdateForm(bool ForceModified) override;
    // Refresh without marking the plot modified ("Refresh plot").
    void RefreshPlotChart() { UpdateForm(false); }
    // Refills every kind that is asked for, enabled or not.
    void RecalculateColSeries(TKColFastLineSeries& Curve) override { RecalculateColSeries(Curve, true, true); }
    void RecalculateColSeries(TKColFastLineSeries& ColSeries, bool RecalculateNormalSeries, bool RecalculateFitSeries);
    void RecalculateAllNormalColSeries();
    void RecalculateAllFitColSeries();
    // The curves of a plot file get their click event and their order.
    void ReadPlotDataFromStream(TStream& AStream) override;
    // What the chart runs before every draw (bound to it): disabled kinds
    // inactive, and a refill after a row or column deletion in a document.
    void BeforeDrawChart();
    TDateTime LastRowColUpdateTime() const { return FLastRowColUpdateTime; }
    void UpdateEnabledSeriesOrder();

    // ---- visibility -----------------------------------------------------------------
    void SetAllSeriesVisibility(bool SetNormalSeries, bool SetFitSeries, bool Visible);
    void ShowAllSeries() { SetAllSeriesVisibility(true, true, true); }
    void HideAllFitSeries() { SetAllSeriesVisibility(false, true, false); }
    void ShowAllFitSeries() { SetAllSeriesVisibility(false, true, true); }
    void HideAllNormalSeries() { SetAllSeriesVisibility(true, false, false); }
    void ShowAllNormalSeries() { SetAllSeriesVisibility(true, false, true); }
    void SetFitSeriesEnabled(bool Value);
    void SetNormalSeriesEnabled(bool Value);
    void ClearAllFitSeries(bool ClearAllYColsToo);

    // ---- settings ---------------------------------------------------------------------
    void SetSameXPixDrawingStyle(TSameXPixDrawingStyle Value);
    void SetUseTimeFormatForXAxis(bool Value);
    bool DoUseTimeFormatForXAxis() const { return FDoUseTimeFormatForXAxis; }
    void SetAutoSortSeriesOrder(bool Value);
    void SetUseCrop(bool Value);
    void SetNotModified() { FModified = false; }
    // Column names as axis titles; else the unit in brackets.
    bool FUseColNameAsAxisTitle = true;

    // ---- axis titles -----------------------------------------------------------------
    // A caption fixes the title; an empty one gives the automatic title
    // while the axis follows the curves.
    void SetAxisCaption(TAxisKind AnAxis, const std::string& Caption);
    bool AutoAxisTitle(TAxisKind AnAxis) const;
    void SetAutoAxisTitle(TAxisKind AnAxis, bool Value);
    const std::string& XTitleFromColName() const { return FXTitleFromColName; }
    std::string TitleFromColumn(const TDataColumn& Column) const;

    // ---- axis ranges -------------------------------------------------------------------
    // Bound to the chart's OnGetAxisMinMax.
    void OnCalcAxesMinMax(TChartAxis& AnAxis, double& AnAxisMin, double& AnAxisMax);
    double FGlobalMinX = 0.0, FGlobalMaxX = 0.0, FGlobalMinY1 = 0.0, FGlobalMaxY1 = 0.0, FGlobalMinY2 = 0.0, FGlobalMaxY2 = 0.0;

    // ---- time axis ----------------------------------------------------------------------
    // Bound to the bottom axes of both charts (increment and label hooks).
    double BottomAxisIncrement(TChartAxis& Axis, double ChartIncrement, bool LowerChart);
    void AxisLabel(const TChartAxis& Axis, double Value, std::string& Text);

    // ---- mouse actions --------------------------------------------------------------------
    TPlotCursorState PlotCursorState() const { return FPlotCursorState; }
    // Any change runs UpdateCursorActions; pcsZoom ("Zoom" itself) zooms
    // every axis.
    void SetPlotCursorState(TPlotCursorState Value);
    // A zoom choice also switches to zooming.
    void SetZoomChoice(TZoomChoice Value);
    TZoomChoice ZoomChoice() const { return FZoomChoice; }
    // The host shows or hides the custom action; hidden falls back to none.
    void SetCustomMouseVisible(bool Value);
    bool CustomMouseVisible() const { return FCustomMouseVisible; }
    void UpdateCursorActions();
    const TPlotCursorActions& CursorActions() const { return FCursorActions; }
    TChartCursor FCustomChartCursor = crDefault;
    TChartCursor FCustomColSeriesNormalCursor = crDefault;
    TChartCursor FCustomColSeriesFitCursor = crDefault;

    // A button went down at the pixel: the axes' ranges are remembered.
    // False when the press belongs to a double click: the chart's own
    // mouse handling (zoom, scroll) must not start.
    bool PlotChartMouseDown(int X, int Y, TShiftState Shift);
    // The widget finished a zoom or a scroll; the zoom gives the axes that
    // the choice leaves out their remembered ranges back.
    void AfterZoom();
    void AfterScroll();
    void UndoZoom();
    bool PannedOrZoomed() const { return FPannedOrZoomed; }
    // Alt holds the left axis, Shift the right one while scrolling.
    static bool AllowScroll(TAxisKind Axis, TShiftState Shift);
    double FOldMinX = 0.0, FOldMaxX = 0.0, FOldMinY1 = 0.0, FOldMaxY1 = 0.0, FOldMinY2 = 0.0, FOldMaxY2 = 0.0;
    bool FDblClckd = false;
    TShiftState FPlotMouseDownShiftState = 0;

    // ---- crop ------------------------------------------------------------------------------
    bool CropEnabled() const { return FUseCrop || FPannedOrZoomed; }
    // On: the axes' present ranges become the crop box.
    void ToggleCrop();

    // ---- clicks and marked rows ----------------------------------------------------------------
    // A click on a value of a curve (bound to every curve's OnClick).
    void ColSeriesClick(TChartSeries& Sender, int ValueIndex);
    void MarkRowClick(const TColSeriesMouseInfo& Info);
    void OffsetFnDClick(const TColSeriesMouseInfo& Info);
    // A click on an arrow while marking unmarks its row.
    void MarkedRowsSeriesClick(int ArrowIndex);
    void CheckMarkedRowSeriesVisibility();
    void ReplotMarkedRowsSeries();
    void SetHideMarkedRows(bool Value);
    // The undo stack of a document's bundle; without one an offset is
    // applied directly.
    std::function<TUndo*(TGridData& GridData)> FGetUndoForGridData;

    // ---- status bar and hit tests ------------------------------------------------------------------
    // The mouse moved to the pixel: cursor, panel texts, host events. The
    // panels keep their texts between moves (see the source for which
    // change).
    const TStatusPanels& PlotChartMouseMove(int X, int Y, TShiftState Shift);
    const TStatusPanels& StatusPanels() const { return FStatusPanels; }
    TChartCursor ChartCursor() const { return FChartCursor; }
    bool MouseOverSeries(const TChartPoint& CursorPos, int& AnSeriesIndex, bool& IsFitSeries, int& ValueIndex);
    void ClosestColSeriesToCursor(const TChartPoint& CursorPos, int& AnSeriesIndex, bool& IsFitSeries, int& XIndex);
    void ClosestColSeriesToCursor(const TChartPoint& CursorPos, int& NormalSeriesIndex, int& FitXIndex, int& NormalXIndex,
                                  int& FitSeriesIndex);

    // ---- host events ------------------------------------------------------------------------------
    std::function<void()> FOnLineChanged;
    std::function<void(bool Show)> FOnShowSeriesSelectionPanel;
    std::function<void(const TPlotChartMouseMoveInfo&)> FOnPlotChartMouseMove;
    std::function<void(const TColSeriesMouseInfo&)> FOnPlotChartMouseOverColSeries;
    std::function<void(const TColSeriesMouseInfo&)> FOnCustomMouseClickNormalColSeries;
    // Bound by UpdateCursorActions.
    std::function<void(const TColSeriesMouseInfo&)> FOnClickNormalSeries;
    // "Show series selection panel" checked or not.
    void ShowSeriesSelectionPanel(bool Show);

    // ---- range plotting ---------------------------------------------------------------------------
    void UpdatePlotRangeForColSeries();
    // The user toggled a curve in the legend (or clicked it in the chart
    // while range plotting).
    void LegendClickSeries(TKColFastLineSeries& ColSeries);
    bool FUseRangePlotting = false;
    int FColSeriesUsedForRangePlotting = 0;

    // ---- shades -----------------------------------------------------------------------------------
    void SetUseShades(bool Value);
    bool UseShades() const { return FUseShades; }
    void SetLeftShadeValue(double Value);
    void SetRightShadeValue(double Value);
    double GetLeftShadeValue() const;
    double GetRightShadeValue() const;
    void SetShadeValuesToAxisLimits();
    // The widget dragged a line (Left or right) to Value.
    void EndShadeLineDrag(bool Left, double Value);
    // Which line the pixel column grabs: -1 none, 0 left, 1 right.
    int ShadeLineAt(int X) const;
    // Bound to the chart's OnBeforeDrawSeries.
    void BeforeDrawSeries(TChartCanvas& Canvas);

    // ---- liquid-handler events ----------------------------------------------------------------------
    void SetCopyOfLiqHndlrEventSeries(const TCustomLiqHndlrEventSeries& ALiqHandlerSeries);
    void RemoveLiqHndlrEventSeries();
    bool GetLiqHndlrEventSeriesIsVisible() const;
    TCustomLiqHndlrEventSeries* LiqHndlrEventSeries() const { return FLiqHndlrEventSeries.get(); }

    // ---- copy ------------------------------------------------------------------------------------------
    // Raises "Unknown copy format" outside 0..4.
    void SetCopyPlotStyle(std::int32_t Value);
    TCopyPlotFormat CopyPlotFormat() const;

    // ---- noise estimate -----------------------------------------------------------------------------------
    TChart& StdDevChart() { return FStdDevChart; }
    TKCustomLineSeries& lsMeas() { return *FlsMeas; }
    TKCustomLineSeries& lsFit() { return *FlsFit; }
    void ShowStdDevChart();
    void HideStdDevChart();
    bool StdDevChartVisible() const { return FStdDevChartVisible; }
    bool StdDevLegendVisible() const { return FStdDevLegendVisible; }
    double DrawAndCalculateStdDev(const TColSeriesMouseInfo& ColSeriesMouseInfo, int PolyGrade, bool ValueIndexIsStartOfSegment,
                                  int PolyLength);
    // StartIndex -1 looks for the quietest window and returns its start.
    double GetStdDevFromSeries(const TChartLineSeries& Series, int& StartIndex, int PolyLength, int PolyGrade, double PlotScale);

private:
    void BindCurve(TKColFastLineSeries& Curve);
    // Asks the widget to draw again; held back while a refresh runs.
    void Redraw();
    // Drops curves and refills after a row or column deletion in one of the
    // documents since the last refill; true when it did.
    bool RefillAfterDeletions();
    bool DeletionsPending() const;
    void DeleteInvalidCurves();
    void RefillAll();
    void RefreshAutoTitles(TVertAxis VertAxis);
    void RestoreXTitleWhenTimeFormatOff();
    void DoSetAxisTitle(TChartAxis& Axis, const std::string& Title);
    TPlotVertAxis CurveAxis(TVertAxis Axis) const;
    bool HasCurveOnAxis(TVertAxis Axis) const;
    TChartAxis& VertAxisOf(TVertAxis Axis);
    void EnableKind(bool Fit, bool Value);

    TChart FStdDevChart;
    std::unique_ptr<TKCustomLineSeries> FlsMeas;
    std::unique_ptr<TKCustomLineSeries> FlsFit;
    std::unique_ptr<TPolyFit> FPolyReg;
    std::unique_ptr<TCustomLiqHndlrEventSeries> FLiqHndlrEventSeries;
    bool FStdDevChartVisible = false;
    bool FStdDevLegendVisible = false;

    bool FDoUseTimeFormatForXAxis = false;
    bool FAutoXTitle = true, FAutoY1Title = true, FAutoY2Title = true;
    bool& AutoTitleFlag(TAxisKind AnAxis);
    std::string FXTitleFromColName;
    TPlotCursorState FPlotCursorState = TPlotCursorState::pcsNone;
    TZoomChoice FZoomChoice = TZoomChoice::zcAll;
    bool FCustomMouseVisible = false;
    TPlotCursorActions FCursorActions;
    bool FPannedOrZoomed = false;
    // The axes' automatic flags before the first zoom or scroll.
    bool FAutoBeforeZoom[3] = {true, true, true};
    bool FOldAuto[3] = {true, true, true};
    TDateTime FLastRowColUpdateTime = 0.0;
    // The documents' deletion times the last refill saw.
    std::vector<std::pair<const TGridData*, TDateTime>> FSeenDeleteTimes;
    TStatusPanels FStatusPanels;
    int FRedrawHold = 0;
    bool FRedrawPending = false;
    TChartCursor FChartCursor = crDefault;

    bool FUseShades = false;
    bool FShadeLinesCreated = false;
    double FLeftLine = 0.0, FRightLine = 0.0;
    double FOldLeftLineValue = 0.0, FOldRightLineValue = 0.0;
};

// Sample standard deviation (divisor n - 1) of the residuals of a
// TermCount-term polynomial fitted to the points; Fitted receives the
// fitted values.
double PolyResidualStdDev(TPolyFit& PolyFit, const std::vector<double>& X, const std::vector<double>& Y, int TermCount,
                          std::vector<double>* Fitted = nullptr);

}  // namespace kelvix
