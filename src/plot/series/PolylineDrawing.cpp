/*
 * Draws dashed lines and places symbols along pixel polylines, measured in straight-line pixel
 * distance. DashPatternFor turns a pen style and width into alternating drawn and skipped lengths.
 * DrawDashedPolyline walks the points, carrying the pattern across vertices, and
 * SymbolPositionsAlongPolyline spaces symbols by the distance walked. Callers pass their own
 * vectors for the pieces and positions, which are cleared and refilled.
 */
#include "plot/series/PolylineDrawing.h"

#include <algorithm>
#include <cmath>

namespace kelvix {

namespace {

double SegmentLength(const TChartPoint& a, const TChartPoint& b)
{
    return std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
}

TChartPoint PointOnSegment(const TChartPoint& a, const TChartPoint& b, double t)
{
    return {static_cast<int>(std::lround(a.X + (b.X - a.X) * t)), static_cast<int>(std::lround(a.Y + (b.Y - a.Y) * t))};
}

}  // namespace

bool DashPatternFor(TPenStyle Style, int Width, TDashPattern& Pattern)
{
    // Lengths grow with the pen width: width 1 gives dash 11, gap 6, dot 3, and width 2 gives dash
    // 12, gap 7, dot 1. Other styles return false and leave Pattern as it was.
    const double dash = Width + 10;
    const double gap = Width + 5;
    const double dot = Width == 1 ? 3 : 1;
    switch (Style) {
    case TPenStyle::psDash:
        Pattern = {{dash, gap}, 2};
        return true;
    case TPenStyle::psDot:
        Pattern = {{dot, gap}, 2};
        return true;
    case TPenStyle::psDashDot:
        Pattern = {{dash, gap, dot, gap}, 4};
        return true;
    case TPenStyle::psDashDotDot:
        Pattern = {{dash, gap, dot, gap, dot, gap}, 6};
        return true;
    default:
        return false;
    }
}

double PolylineLength(std::span<const TChartPoint> Points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < Points.size(); ++i) length += SegmentLength(Points[i - 1], Points[i]);
    return length;
}

void DrawDashedPolyline(TChartCanvas& Canvas, std::span<const TChartPoint> Points, const TDashPattern& Pattern,
                        std::vector<TChartPoint>& Piece)
{
    if (Points.size() < 2 || Pattern.Count == 0) return;
    int step = 0;
    double remaining = Pattern.Steps[0];
    Piece.clear();
    Piece.push_back(Points[0]);
    for (std::size_t i = 1; i < Points.size(); ++i) {
        const TChartPoint& a = Points[i - 1];
        const TChartPoint& b = Points[i];
        const double length = SegmentLength(a, b);
        if (length == 0.0) continue;
        double at = 0.0;  // distance along this segment already walked
        // Even steps are drawn and odd ones skipped, and the unused part of a step carries into
        // the next segment so corners don't restart the pattern. E.g. dash 11, gap 6 over a
        // 20-pixel segment: dash to 11, gap to 17, and the next dash carries 8 pixels into the
        // next segment.
        while (length - at >= remaining) {
            at += remaining;
            const TChartPoint end = PointOnSegment(a, b, at / length);
            const bool drawn = step % 2 == 0;
            if (drawn) {
                Piece.push_back(end);
                Canvas.Polyline(Piece);
            }
            Piece.clear();
            step = (step + 1) % Pattern.Count;
            remaining = Pattern.Steps[static_cast<std::size_t>(step)];
            // A finished gap starts the next dash's piece at its end point.
            if (!drawn) Piece.push_back(end);
        }
        remaining -= length - at;
        if (step % 2 == 0 && (Piece.empty() || !(Piece.back() == b))) Piece.push_back(b);
    }
    // A dash still open at the last point is drawn as far as it got.
    if (step % 2 == 0 && Piece.size() >= 2) Canvas.Polyline(Piece);
}

void SymbolPositionsAlongPolyline(std::span<const TChartPoint> Points, int SymbolCount, int AxisPixelSpan,
                                  std::vector<TChartPoint>& Positions)
{
    Positions.clear();
    if (SymbolCount <= 0 || Points.empty()) return;
    const double length = PolylineLength(Points);
    // Spacing is never shorter than the axis span would give, so a curve covering part of the axis
    // gets fewer symbols. E.g. length 300, 5 symbols, span 600: spacing 120, two symbols at 60 and
    // 180.
    const double spacing = std::max(length / SymbolCount, static_cast<double>(AxisPixelSpan) / SymbolCount);
    if (!(spacing > 0.0)) return;
    int count = static_cast<int>(length / spacing);
    // A curve shorter than one spacing but longer than half of it still gets one symbol.
    if (length < spacing && length > spacing / 2) count = 1;
    double next = spacing / 2;  // distance of the next symbol from the start
    double walked = 0.0;        // distance at the start of the current segment
    std::size_t seg = 1;
    for (int k = 0; k < count; ++k, next += spacing) {
        while (seg < Points.size()) {
            const double l = SegmentLength(Points[seg - 1], Points[seg]);
            // Zero-length segments are passed over, and the walk for the next symbol resumes from
            // the current segment.
            if (walked + l >= next && l > 0.0) {
                Positions.push_back(PointOnSegment(Points[seg - 1], Points[seg], (next - walked) / l));
                break;
            }
            walked += l;
            ++seg;
        }
        if (seg >= Points.size()) break;
    }
}

}  // namespace kelvix
