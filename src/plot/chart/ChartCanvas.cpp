/*
 * Draws a series pointer marker of a given style centred on a point, with half-sizes HorizSize and
 * VertSize. Line markers use a black copy of the pen; filled shapes use the given pen and brush.
 */
#include "plot/chart/ChartCanvas.h"

#include <array>

namespace kelvix {

namespace {

void DrawCross(TChartCanvas& Canvas, int X, int Y, int H, int V)
{
    Canvas.MoveTo(X - H, Y);
    Canvas.LineTo(X + H + 1, Y);
    Canvas.MoveTo(X, Y - V);
    Canvas.LineTo(X, Y + V + 1);
}

void DrawDiagCross(TChartCanvas& Canvas, int X, int Y, int H, int V)
{
    Canvas.MoveTo(X - H, Y - V);
    Canvas.LineTo(X + H + 1, Y + V + 1);
    Canvas.MoveTo(X + H, Y - V);
    Canvas.LineTo(X - H - 1, Y + V + 1);
}

}  // namespace

void DrawPointerShape(TChartCanvas& Canvas, TSeriesPointerStyle Style, int X, int Y, int HorizSize, int VertSize,
                      const TChartPen& Pen, const TChartBrush& Brush)
{
    const int h = HorizSize;
    const int v = VertSize;
    // The helper takes four point slots and draws only the first n, so triangles pass three points
    // and leave the fourth empty.
    auto polygon = [&](std::array<TChartPoint, 4> pts, std::size_t n) {
        Canvas.Polygon(std::span<const TChartPoint>(pts.data(), n));
    };
    switch (Style) {
    case TSeriesPointerStyle::psCross:
    case TSeriesPointerStyle::psDiagCross:
    case TSeriesPointerStyle::psStar: {
        TChartPen black = Pen;
        black.Color = clBlack;
        Canvas.SetPen(black);
        // psStar draws both crosses, psCross only the upright one and psDiagCross only the
        // diagonal one; all three return before the fill pen and brush are set.
        if (Style != TSeriesPointerStyle::psDiagCross) DrawCross(Canvas, X, Y, h, v);
        if (Style != TSeriesPointerStyle::psCross) DrawDiagCross(Canvas, X, Y, h, v);
        return;
    }
    case TSeriesPointerStyle::psSmallDot:
    case TSeriesPointerStyle::psNothing:
    case TSeriesPointerStyle::psHexagon:
        return;
    default:
        break;
    }
    Canvas.SetPen(Pen);
    Canvas.SetBrush(Brush);
    switch (Style) {
    case TSeriesPointerStyle::psRectangle:
        // Rectangle and circle share the box from (X - H, Y - V) to (X + H, Y + V).
        Canvas.Rectangle({X - h, Y - v, X + h, Y + v});
        break;
    case TSeriesPointerStyle::psCircle:
        Canvas.Ellipse({X - h, Y - v, X + h, Y + v});
        break;
    case TSeriesPointerStyle::psTriangle:
        // psTriangle's apex at Y - V sits above its base, since rows grow downward; psDownTriangle
        // mirrors it.
        polygon({{{X - h, Y + v}, {X + h, Y + v}, {X, Y - v}, {}}}, 3);
        break;
    case TSeriesPointerStyle::psDownTriangle:
        polygon({{{X - h, Y - v}, {X + h, Y - v}, {X, Y + v}, {}}}, 3);
        break;
    case TSeriesPointerStyle::psLeftTriangle:
        polygon({{{X - h, Y}, {X + h, Y - v}, {X + h, Y + v}, {}}}, 3);
        break;
    case TSeriesPointerStyle::psRightTriangle:
        polygon({{{X + h, Y}, {X - h, Y - v}, {X - h, Y + v}, {}}}, 3);
        break;
    case TSeriesPointerStyle::psDiamond:
        polygon({{{X, Y - v}, {X + h, Y}, {X, Y + v}, {X - h, Y}}}, 4);
        break;
    default:
        break;
    }
}

}  // namespace kelvix
