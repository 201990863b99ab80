#pragma once
// What series draw on. The widget layer implements it on its painter;
// headless tests record the calls.

#include <span>
#include <string>

#include "plot/chart/ChartTypes.h"

namespace kelvix {

class TChartCanvas {
public:
    virtual ~TChartCanvas() = default;

    // Drawing state; lines use the pen, filled shapes the brush (and the
    // pen for their outline), texts the font.
    virtual void SetPen(const TChartPen& Pen) = 0;
    virtual void SetBrush(const TChartBrush& Brush) = 0;
    virtual void SetFont(const TChartFont& Font) = 0;

    virtual void MoveTo(int X, int Y) = 0;
    virtual void LineTo(int X, int Y) = 0;
    virtual void Polyline(std::span<const TChartPoint> Points) = 0;
    virtual void Rectangle(const TChartRect& R) = 0;
    virtual void Ellipse(const TChartRect& R) = 0;
    virtual void Polygon(std::span<const TChartPoint> Points) = 0;
    // Text whose baseline starts at (X, Y), turned counter-clockwise.
    virtual void RotatedText(int X, int Y, double AngleDegrees, const std::string& Text) = 0;
    // Fills a rectangle with the colour and pattern, without outline,
    // blended with what lies below: TransparencyPercent 0 covers it, 100
    // leaves it unchanged.
    virtual void FillBlended(const TChartRect& R, TColor Color, TBrushStyle Style, int TransparencyPercent) = 0;
};

// Draws one point symbol centred at (X, Y) with half-sizes HorizSize and
// VertSize: the pen outlines, the brush fills. Crosses are drawn with a
// black pen; small dots, hexagons and "nothing" are not drawn.
void DrawPointerShape(TChartCanvas& Canvas, TSeriesPointerStyle Style, int X, int Y, int HorizSize, int VertSize,
                      const TChartPen& Pen, const TChartBrush& Brush);

}  // namespace kelvix
