/*
 * Keeps shaded X-range panels in a vector that grows kGrowth entries at a time, with the first
 * FCount entries in use, and either draws them on a chart or finds a caption by X. Each panel's
 * range is mapped to pixels through the bottom axis and clipped to the plotting rectangle.
 */
#include "plot/series/ChartPanelSeries.h"

#include <algorithm>

#include "core/base/Errors.h"
#include "plot/chart/Chart.h"
#include "plot/chart/ChartCanvas.h"

namespace kelvix {

TChartPanelSeries::TChartPanelSeries() { Clear(); }

void TChartPanelSeries::Clear()
{
    // Every entry is replaced by a default panel, so the capacity drops back to kGrowth even after
    // earlier growth.
    FPanels.assign(kGrowth, TChartPanel{});
    FCapacity = kGrowth;
    FCount = 0;
}

int TChartPanelSeries::AddPanel(const TChartPanel& APanel)
{
    // Example: adding the 101st panel resizes the vector to 200 entries; the returned index is the
    // panel's position, 0 for the first.
    if (FCount == FCapacity) {
        FCapacity += kGrowth;
        FPanels.resize(static_cast<std::size_t>(FCapacity));
    }
    FPanels[static_cast<std::size_t>(FCount)] = APanel;
    return FCount++;
}

const TChartPanel& TChartPanelSeries::Panel(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < FCount, "Panel index out of range");
    return FPanels[static_cast<std::size_t>(Index)];
}

void TChartPanelSeries::DrawPanelsOnChart(const TChart& AChart, TChartCanvas& Canvas, bool ShowPanelCaptions) const
{
    const TChartRect& r = AChart.ChartRect();
    const TChartAxis& axis = AChart.BottomAxis();
    for (int i = 0; i < FCount; ++i) {
        const TChartPanel& panel = FPanels[static_cast<std::size_t>(i)];
        int left = axis.CalcPosValue(panel.XMin);
        int right = axis.CalcPosValue(panel.XMax);
        // With an inverted axis, XMin maps to the larger pixel, so the ends are ordered before
        // clipping.
        if (left > right) std::swap(left, right);
        if (i == FCount - 1 && panel.AllowExtendToChartXMax) right = std::max(right, r.Right);
        // A range that lies wholly outside the plotting rectangle draws nothing.
        if (right < r.Left || left > r.Right) continue;
        left = std::max(left, r.Left);
        right = std::min(right, r.Right);
        Canvas.FillBlended({left, r.Top, right, r.Bottom}, panel.Color, panel.BrushStyle, 50);
        // Captions only go on panels wider than 15 pixels, rotated 90 degrees and starting 10
        // pixels above the bottom.
        if (ShowPanelCaptions && right - left > 15) {
            Canvas.SetFont({"Arial", 10, true, RGBColor(128, 128, 128)});
            Canvas.RotatedText(left + 1, r.Bottom - 10, 90.0, panel.Caption);
        }
    }
}

std::string TChartPanelSeries::GetPanelCaptionAtX(double X) const
{
    for (int i = 0; i < FCount; ++i) {
        const TChartPanel& panel = FPanels[static_cast<std::size_t>(i)];
        // Both bounds are inclusive, and where panels overlap the one added first wins.
        if (panel.XMin <= X && X <= panel.XMax) return panel.Caption;
    }
    return {};
}

}  // namespace kelvix
