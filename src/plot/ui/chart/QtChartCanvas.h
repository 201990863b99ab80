#pragma once
// The chart layer's drawing interface on a QPainter: series, arrows, panels
// and shades draw through it onto the screen buffer, an image, a printer,
// SVG or PDF alike.

#include <QColor>
#include <QPoint>
#include <vector>

#include "plot/chart/ChartCanvas.h"

class QPainter;

namespace kelvix::ui {

QColor ToQColor(TColor Color);
Qt::PenStyle ToQtPenStyle(TPenStyle Style);
Qt::BrushStyle ToQtBrushStyle(TBrushStyle Style);

class TQtChartCanvas : public TChartCanvas {
public:
    // The painter stays owned by the caller and must outlive the canvas.
    explicit TQtChartCanvas(QPainter& Painter);

    void SetPen(const TChartPen& Pen) override;
    void SetBrush(const TChartBrush& Brush) override;
    void SetFont(const TChartFont& Font) override;

    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    void Polyline(std::span<const TChartPoint> Points) override;
    void Rectangle(const TChartRect& R) override;
    void Ellipse(const TChartRect& R) override;
    void Polygon(std::span<const TChartPoint> Points) override;
    void RotatedText(int X, int Y, double AngleDegrees, const std::string& Text) override;
    void FillBlended(const TChartRect& R, TColor Color, TBrushStyle Style, int TransparencyPercent) override;

private:
    const std::vector<QPoint>& ToQPoints(std::span<const TChartPoint> Points);

    QPainter& FPainter;
    QPoint FPenPos;
    QColor FFontColor = Qt::black;
    // Reused between calls: a series draws thousands of points per frame.
    std::vector<QPoint> FPoints;
};

}  // namespace kelvix::ui
