#pragma once
// Geometry along a drawn polyline: dash patterns that a canvas cannot draw
// for thick pens, and symbols spaced evenly along the line.

#include <array>
#include <span>
#include <vector>

#include "plot/chart/ChartCanvas.h"
#include "plot/chart/ChartTypes.h"

namespace kelvix {

// Pixel lengths alternating drawn and skipped, starting with a drawn one.
struct TDashPattern {
    std::array<double, 6> Steps{};
    int Count = 0;
};

// The pattern of a dashed or dotted pen of width Width: dash = Width + 10,
// gap = Width + 5, dot = 3 for a one-pixel pen, else 1. False for the
// styles that are not emulated (solid, clear, inside frame, user style,
// alternate).
bool DashPatternFor(TPenStyle Style, int Width, TDashPattern& Pattern);

double PolylineLength(std::span<const TChartPoint> Points);

// Draws the drawn steps of the pattern as polylines with the canvas' current
// pen. The pattern runs on over the joints; a step that ends inside a
// segment ends at that point, rounded to pixels. Piece is scratch space.
void DrawDashedPolyline(TChartCanvas& Canvas, std::span<const TChartPoint> Points, const TDashPattern& Pattern,
                        std::vector<TChartPoint>& Piece);

// Where SymbolCount symbols go along the polyline: spacing
// f = max(L / n, AxisPixelSpan / n) for a line of length L, trunc(L / f)
// symbols (one when L < f but L > f / 2), the first at f / 2 and each
// further one f on. Positions are cleared first.
void SymbolPositionsAlongPolyline(std::span<const TChartPoint> Points, int SymbolCount, int AxisPixelSpan,
                                  std::vector<TChartPoint>& Positions);

}  // namespace kelvix
