/*
 * Keeps arrows in data units and converts them through the series' axes to pixels on every hit
 * test and draw, so arrows follow axis changes. Each arrow is drawn as a shaft line and a filled
 * triangular head at its end.
 */
#include "plot/chart/ArrowSeries.h"

#include <cmath>

#include "core/base/Errors.h"
#include "plot/chart/Chart.h"

namespace kelvix {

namespace {

// t is the projection of P onto AB as a fraction of its length, clamped to 0..1 so points beyond
// an end measure to that end; a zero-length segment measures to A.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 == 0.0 ? 0.0 : ((px - ax) * dx + (py - ay) * dy) / len2;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

int TArrowSeries::AddArrow(double StartX, double StartY, double EndX, double EndY)
{
    FArrows.push_back({StartX, StartY, EndX, EndY});
    return Count() - 1;
}

const TChartArrow& TArrowSeries::Arrow(int ValueIndex) const
{
    KX_ASSERT(ValueIndex >= 0 && ValueIndex < Count(), "Value index out of range");
    return FArrows[static_cast<std::size_t>(ValueIndex)];
}

void TArrowSeries::SetArrow(int ValueIndex, const TChartArrow& Value)
{
    KX_ASSERT(ValueIndex >= 0 && ValueIndex < Count(), "Value index out of range");
    FArrows[static_cast<std::size_t>(ValueIndex)] = Value;
}

int TArrowSeries::Clicked(int X, int Y)
{
    const TChartAxis* h = GetHorizAxis();
    const TChartAxis* v = GetVertAxis();
    // An inactive series or one missing an axis reports no hit; otherwise the first arrow in
    // stored order within 3 pixels wins.
    if (h == nullptr || v == nullptr || !Active()) return -1;
    for (int i = 0; i < Count(); ++i) {
        const TChartArrow& a = FArrows[static_cast<std::size_t>(i)];
        const double d = DistanceToSegment(X, Y, h->CalcPosValue(a.StartX), v->CalcPosValue(a.StartY), h->CalcPosValue(a.EndX),
                                           v->CalcPosValue(a.EndY));
        if (d <= 3.0) return i;
    }
    return -1;
}

void TArrowSeries::DrawValues(TChartCanvas& Canvas)
{
    const TChartAxis* h = GetHorizAxis();
    const TChartAxis* v = GetVertAxis();
    if (h == nullptr || v == nullptr) return;
    Canvas.SetPen({Color, 1, TPenStyle::psSolid, true});
    Canvas.SetBrush({Color, TBrushStyle::bsSolid});
    for (const TChartArrow& a : FArrows) {
        const int x0 = h->CalcPosValue(a.StartX);
        const int y0 = v->CalcPosValue(a.StartY);
        const int x1 = h->CalcPosValue(a.EndX);
        const int y1 = v->CalcPosValue(a.EndY);
        Canvas.MoveTo(x0, y0);
        Canvas.LineTo(x1, y1);
        const double len = std::hypot(x1 - x0, y1 - y0);
        // A shaft that rounds to zero pixels has no direction, so its head is skipped.
        if (len == 0.0) continue;
        // Unit vector along the shaft and its normal.
        const double ux = (x1 - x0) / len;
        const double uy = (y1 - y0) / len;
        // The head's base centre lies ArrowHeight pixels back from the tip, its corners ArrowWidth
        // pixels either side along the normal (-uy, ux). A rightward shaft ending at (100, 50)
        // with sizes 4 gives base (96, 50) and corners (96, 54) and (96, 46).
        const double bx = x1 - ux * ArrowHeight;
        const double by = y1 - uy * ArrowHeight;
        const TChartPoint head[3] = {{x1, y1},
                                     {static_cast<int>(std::lround(bx - uy * ArrowWidth)), static_cast<int>(std::lround(by + ux * ArrowWidth))},
                                     {static_cast<int>(std::lround(bx + uy * ArrowWidth)), static_cast<int>(std::lround(by - ux * ArrowWidth))}};
        Canvas.Polygon(head);
    }
}

}  // namespace kelvix
