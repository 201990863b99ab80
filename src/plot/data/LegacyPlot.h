#pragma once
// The legacy plot window without its widgets: the chart of a plot of the
// older kind built from its default chart template and its companion, the
// 20 curve slots, the filling from the plot rows, the marked-row arrows,
// the mouse actions as a state the widget applies, and the clicks that mark
// and unmark rows. The command-line program draws the same chart.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream/Stream.h"
#include "plot/chart/ArrowSeries.h"
#include "plot/chart/Chart.h"
#include "plot/files/LegacyChartFile.h"
#include "plot/series/KLineSeries.h"

namespace kelvix {

class TPlotData;

inline constexpr int kLegacySlotCount = 20;
inline constexpr const char* kMarkedXValuesTitle = "Marked x-values";

enum class TLegacyMouseAction : std::uint8_t { lmaNone, lmaMarkRow, lmaUnmarkRow, lmaZoom, lmaScroll };
// "", "Add", "Remove", "Zoom", "Scroll".
std::string LegacyMouseActionText(TLegacyMouseAction Action);

// The chart layer has no surface series: a 3D plot is drawn as a scatter of
// X against the Y2 column whose symbols take their colour from the Y column.
class TLegacyColorScatterSeries : public TKLineSeries {
public:
    int AddXYZ(std::int32_t Row, double X, double Y, double Z);
    double ZValue(int ValueIndex) const { return FZValues.at(static_cast<std::size_t>(ValueIndex)); }
    // Blue for the smallest Z, red for the largest.
    TColor ColorOfZ(double Z) const;
    void Clear() override;
    void DrawValues(TChartCanvas& Canvas) override;

private:
    std::vector<double> FZValues;
    double FZMin = 0.0;
    double FZMax = 0.0;
};

class TLegacyPlot {
public:
    explicit TLegacyPlot(TPlotData& Plot);
    ~TLegacyPlot();
    TLegacyPlot(const TLegacyPlot&) = delete;
    TLegacyPlot& operator=(const TLegacyPlot&) = delete;

    TPlotData& PlotData() const { return FPlot; }
    TChart& Chart() { return FChart; }
    std::uint8_t PlotType() const { return FPlotType; }
    bool Is3D() const;
    bool IsDoubleY() const;
    // "Plot - " + the plot's name.
    std::string Caption() const;

    // Reads the default chart template (TemplateFolder empty: the built-in
    // one) and the companion, then builds and fills the curves. A template
    // that cannot be made or read shows its message; the plain slots are
    // used then.
    void InitForm(const std::string& TemplateFolder);
    // "Refresh": the curves are built and filled again from the plot rows.
    void UpdateForm();
    // Number of times the curves were filled (the widget repaints after).
    int Fills() const { return FFills; }

    TKLineSeries& Slot(int Index) const { return *FSlots.at(static_cast<std::size_t>(Index)); }
    TLegacyColorScatterSeries& Surface() const { return *FSurface; }
    // The curves in the chart, in drawing order (the 3D kind: the surface).
    const std::vector<TKLineSeries*>& Curves() const { return FCurves; }
    TArrowSeries& Arrows() const { return *FArrows; }

    // Depth axis title (3D) and footer, which the chart layer has not.
    const std::string& DepthTitle() const { return FDescription.Axes[3].Title; }
    const std::string& Footer() const { return FDescription.Footer; }
    const TLegacyChartDescription& Description() const { return FDescription; }

    // ---- marked rows --------------------------------------------------------
    bool MarkedVisible() const { return FArrows->Active(); }
    void ShowMarked();
    // Also turns the mark and unmark actions back to none.
    void HideMarked();
    // The data row each arrow stands for.
    std::int32_t ArrowRow(int ArrowIndex) const;

    // ---- mouse --------------------------------------------------------------
    TLegacyMouseAction MouseAction() const { return FMouseAction; }
    void SetMouseAction(TLegacyMouseAction Action);
    // Zoom, panning: what the widget lets the left button do.
    bool ZoomAllowed() const { return FMouseAction == TLegacyMouseAction::lmaZoom; }
    bool PanAllowed() const { return FMouseAction == TLegacyMouseAction::lmaScroll; }
    // The left button with no modifier key clicked (X, Y): marks the row of
    // the point there, or unmarks the row of the arrow there. True when a
    // row changed.
    bool ClickAt(int X, int Y, bool LeftButtonWithoutModifier);
    // The same in two steps, for a widget whose chart hands clicks to the
    // series itself: armed at the press, the change taken at the release.
    void ArmClick(bool LeftButtonWithoutModifier);
    bool TakeChange();
    // The status texts "X = ...", "Y1 = ...", "Y2 = ..." for the mouse at a
    // chart pixel; empty outside the plotting rectangle or for 3D plots.
    std::vector<std::string> ReadOut(int X, int Y) const;

    // ---- chart files ----------------------------------------------------------
    TLegacyChartDescription Describe() const;
    bool SaveChartToFile(const std::string& FileName) const;
    bool SaveChartToStream(TStream& Stream) const;

    // A label near zero on an axis whose range crosses it reads 0.
    static void ZeroLabel(const TChartAxis& Axis, double Value, std::string& Text);

private:
    void ClearChart();
    void ApplyTemplate(const TLegacyChartDescription& Template);
    void ApplyCompanion(const TLegacyChartDescription& Companion);
    void BuildCurves();
    void FillCurves();
    void ReplotArrows();
    void OnPointClick(TChartSeries& Series, int ValueIndex);
    void OnArrowClick(int ArrowIndex);
    bool MarkDataRow(std::int32_t Row, bool Marked);

    TPlotData& FPlot;
    std::uint8_t FPlotType = 0;
    TChart FChart;
    std::array<std::unique_ptr<TKLineSeries>, kLegacySlotCount> FSlots;
    std::unique_ptr<TLegacyColorScatterSeries> FSurface;
    std::unique_ptr<TArrowSeries> FArrows;
    std::vector<TKLineSeries*> FCurves;
    std::vector<std::int32_t> FArrowRows;
    TLegacyChartDescription FDescription;
    TLegacyMouseAction FMouseAction = TLegacyMouseAction::lmaNone;
    bool FClickAllowed = false;
    bool FChanged = false;
    int FFills = 0;
};

}  // namespace kelvix
