#pragma once
// A series of arrows, each from a start point to an end point with a head
// at the end.

#include <vector>

#include "plot/chart/ChartSeries.h"

namespace kelvix {

struct TChartArrow {
    double StartX = 0.0;
    double StartY = 0.0;
    double EndX = 0.0;
    double EndY = 0.0;
};

class TArrowSeries : public TChartSeries {
public:
    TArrowSeries() = default;

    int ArrowHeight = 4;  // pixels from the tip to the base of the head
    int ArrowWidth = 4;   // half-width of the head's base, pixels
    bool XValuesDateTime = false;
    bool YValuesDateTime = false;
    bool MarksVisible = false;

    int Count() const { return static_cast<int>(FArrows.size()); }
    int AddArrow(double StartX, double StartY, double EndX, double EndY);
    const TChartArrow& Arrow(int ValueIndex) const;
    void SetArrow(int ValueIndex, const TChartArrow& Value);
    void Clear() { FArrows.clear(); }

    // The arrow whose shaft passes within 3 pixels of (X, Y), -1 when none.
    int Clicked(int X, int Y) override;

    void DrawValues(TChartCanvas& Canvas) override;
    // Arrows follow the axes; they never widen the automatic ranges.
    bool GetExtent(double&, double&, double&, double&) const override { return false; }

private:
    std::vector<TChartArrow> FArrows;
};

}  // namespace kelvix
