#pragma once
// Shaded X ranges behind the curves, with optional rotated captions.

#include <string>
#include <vector>

#include "plot/chart/ChartTypes.h"

namespace kelvix {

class TChart;
class TChartCanvas;

struct TChartPanel {
    double XMin = 0.0;
    double XMax = 0.0;
    std::string Caption;
    TColor Color = clGray;
    TBrushStyle BrushStyle = TBrushStyle::bsSolid;
    bool AllowExtendToChartXMax = false;
};

class TChartPanelSeries {
public:
    TChartPanelSeries();

    // Back to 100 empty entries and no panels.
    void Clear();
    int AddPanel(const TChartPanel& APanel);
    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    const TChartPanel& Panel(int Index) const;

    // Fills each panel's X range over the full plotting height, blended
    // 50 % with what lies below; the last may extend to the right edge.
    void DrawPanelsOnChart(const TChart& AChart, TChartCanvas& Canvas, bool ShowPanelCaptions) const;
    // The caption of the first panel with XMin <= X <= XMax, empty when none.
    std::string GetPanelCaptionAtX(double X) const;

private:
    static constexpr int kGrowth = 100;
    std::vector<TChartPanel> FPanels;
    int FCapacity = 0;
    int FCount = 0;
};

}  // namespace kelvix
