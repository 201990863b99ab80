/*
 * Adapts the chart layer's canvas calls to a QPainter supplied by the caller. Colours and pen and
 * brush styles are translated by the free functions. The painter carries the pen, brush and font
 * between calls. The canvas itself keeps the text colour, the current pen position, and a reused
 * point buffer shared by Polyline and Polygon.
 */
#include "plot/ui/chart/QtChartCanvas.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace kelvix::ui {

QColor ToQColor(TColor Color)
{
    // Bits 0–7 are red, 8–15 green and 16–23 blue, and any higher bits are dropped. For example,
    // 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF), static_cast<int>((Color >> 16) & 0xFF));
}

Qt::PenStyle ToQtPenStyle(TPenStyle Style)
{
    // Styles that have no Qt counterpart map to the nearest one: inside-frame and user styles draw
    // solid, alternate draws dotted.
    switch (Style) {
        case TPenStyle::psSolid:
        case TPenStyle::psInsideFrame:
        case TPenStyle::psUserStyle:
            return Qt::SolidLine;
        case TPenStyle::psDash:
            return Qt::DashLine;
        case TPenStyle::psDot:
        case TPenStyle::psAlternate:
            return Qt::DotLine;
        case TPenStyle::psDashDot:
            return Qt::DashDotLine;
        case TPenStyle::psDashDotDot:
            return Qt::DashDotDotLine;
        case TPenStyle::psClear:
            return Qt::NoPen;
    }
    // Reached only by a value outside the enumerators.
    return Qt::SolidLine;
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle Style)
{
    switch (Style) {
        case TBrushStyle::bsSolid:
            return Qt::SolidPattern;
        case TBrushStyle::bsClear:
            return Qt::NoBrush;
        case TBrushStyle::bsHorizontal:
            return Qt::HorPattern;
        case TBrushStyle::bsVertical:
            return Qt::VerPattern;
        case TBrushStyle::bsFDiagonal:
            return Qt::FDiagPattern;
        case TBrushStyle::bsBDiagonal:
            return Qt::BDiagPattern;
        case TBrushStyle::bsCross:
            return Qt::CrossPattern;
        case TBrushStyle::bsDiagCross:
            return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

TQtChartCanvas::TQtChartCanvas(QPainter& Painter) : FPainter(Painter) {}

void TQtChartCanvas::SetPen(const TChartPen& Pen)
{
    // A hidden pen still lets shapes be filled by the brush, only without an outline.
    if (!Pen.Visible || Pen.Style == TPenStyle::psClear) {
        FPainter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(Pen.Color));
    // A width of 0 or less becomes 1.
    pen.setWidth(std::max(Pen.Width, 1));
    pen.setStyle(ToQtPenStyle(Pen.Style));
    FPainter.setPen(pen);
}

void TQtChartCanvas::SetBrush(const TChartBrush& Brush)
{
    FPainter.setBrush(QBrush(ToQColor(Brush.Color), ToQtBrushStyle(Brush.Style)));
}

void TQtChartCanvas::SetFont(const TChartFont& Font)
{
    QFont font(QString::fromStdString(Font.Name));
    font.setPointSize(std::max(Font.Size, 1));
    font.setBold(Font.Bold);
    FPainter.setFont(font);
    // Kept apart from the painter because text is drawn with the pen; RotatedText applies this
    // colour just for its own drawing.
    FFontColor = ToQColor(Font.Color);
}

void TQtChartCanvas::MoveTo(int X, int Y)
{
    // Only stores the position; nothing is drawn until LineTo, which draws from it and then moves
    // it to the end point, so a run of LineTo calls draws one connected path.
    FPenPos = QPoint(X, Y);
}

void TQtChartCanvas::LineTo(int X, int Y)
{
    const QPoint to(X, Y);
    FPainter.drawLine(FPenPos, to);
    FPenPos = to;
}

const std::vector<QPoint>& TQtChartCanvas::ToQPoints(std::span<const TChartPoint> Points)
{
    // Resizing keeps the buffer's capacity, so a frame of many calls stops allocating. The
    // returned reference is overwritten by the next call.
    FPoints.resize(Points.size());
    for (std::size_t i = 0; i < Points.size(); ++i) FPoints[i] = QPoint(Points[i].X, Points[i].Y);
    return FPoints;
}

void TQtChartCanvas::Polyline(std::span<const TChartPoint> Points)
{
    if (Points.empty()) return;
    const auto& pts = ToQPoints(Points);
    // A single point is drawn as a dot rather than as a one-point polyline.
    if (pts.size() == 1)
        FPainter.drawPoint(pts.front());
    else
        FPainter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    // Leaves the pen position at the last point, as a chain of LineTo calls would.
    FPenPos = pts.back();
}

// The far edges are outside the shape, as the chart layer counts them.
void TQtChartCanvas::Rectangle(const TChartRect& R)
{
    // Width and height each shrink by one and never go below 0: a rectangle with Width() 5 is
    // passed to Qt with width 4.
    FPainter.drawRect(QRect(R.Left, R.Top, std::max(R.Width() - 1, 0), std::max(R.Height() - 1, 0)));
}

void TQtChartCanvas::Ellipse(const TChartRect& R)
{
    // Uses the same shrunk bounds as Rectangle, so an ellipse fits the rectangle drawn for the
    // same R.
    FPainter.drawEllipse(QRect(R.Left, R.Top, std::max(R.Width() - 1, 0), std::max(R.Height() - 1, 0)));
}

void TQtChartCanvas::Polygon(std::span<const TChartPoint> Points)
{
    if (Points.empty()) return;
    const auto& pts = ToQPoints(Points);
    // Unlike Polyline, this leaves the pen position where it was.
    FPainter.drawPolygon(pts.data(), static_cast<int>(pts.size()));
}

void TQtChartCanvas::RotatedText(int X, int Y, double AngleDegrees, const std::string& Text)
{
    // save and restore keep the pen change and the transform local to this text, so the pen set by
    // SetPen is back afterwards.
    FPainter.save();
    FPainter.setPen(FFontColor);
    FPainter.translate(X, Y);
    // Screen Y grows downwards: counter-clockwise is a negative rotation.
    FPainter.rotate(-AngleDegrees);
    FPainter.drawText(QPoint(0, 0), QString::fromStdString(Text));
    FPainter.restore();
}

void TQtChartCanvas::FillBlended(const TChartRect& R, TColor Color, TBrushStyle Style, int TransparencyPercent)
{
    // Out-of-range percentages are clamped. For example, transparency 25 gives opacity 75 and
    // alpha 75*255/100 = 191; transparency 100 or more draws nothing, and a negative value draws
    // opaque.
    const int opacity = 100 - std::clamp(TransparencyPercent, 0, 100);
    if (opacity == 0 || Style == TBrushStyle::bsClear) return;
    QColor color = ToQColor(Color);
    color.setAlpha(opacity * 255 / 100);
    // Fills the full width and height, unlike Rectangle, which shrinks both by one.
    FPainter.fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), QBrush(color, ToQtBrushStyle(Style)));
}

}  // namespace kelvix::ui
