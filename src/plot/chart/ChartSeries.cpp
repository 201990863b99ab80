/*
 * Implements chart membership and axis lookup for series, and the line series, which keeps X and Y
 * in two parallel buffers with a separate count. DrawValues maps each value to pixels through the
 * chart's axes, draws one polyline, then asks the per-point hooks for symbol style and mark text.
 * Pixel positions need a parent chart.
 */
#include "plot/chart/ChartSeries.h"

#include <algorithm>
#include <vector>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "plot/chart/Chart.h"

namespace kelvix {

// ---- TChartSeries -----------------------------------------------------------

TChartSeries::~TChartSeries()
{
    // Leaving the chart here keeps its series list from holding a destroyed series.
    if (FParentChart != nullptr) FParentChart->Detach(*this);
}

void TChartSeries::SetParentChart(TChart* AChart)
{
    // Setting the same chart again changes nothing, so the series keeps its place instead of
    // moving to the end of the list.
    if (AChart == FParentChart) return;
    if (FParentChart != nullptr) FParentChart->Detach(*this);
    FParentChart = AChart;
    if (FParentChart != nullptr) FParentChart->Attach(*this);
}

TChartAxis* TChartSeries::GetHorizAxis() const
{
    return FParentChart == nullptr ? nullptr : &FParentChart->BottomAxis();
}

TChartAxis* TChartSeries::GetVertAxis() const
{
    if (FParentChart == nullptr) return nullptr;
    // Any value other than aRightAxis resolves to the left axis.
    return FVertAxis == TVertAxis::aRightAxis ? &FParentChart->RightAxis() : &FParentChart->LeftAxis();
}

void TChartSeries::Repaint() const
{
    if (FParentChart != nullptr) FParentChart->Repaint();
}

// ---- TChartLineSeries -------------------------------------------------------

double TChartLineSeries::XValue(int ValueIndex) const
{
    // Checked against FCount, not the buffer size: the buffers may be longer than the count.
    KX_ASSERT(ValueIndex >= 0 && ValueIndex < FCount, "Value index out of range");
    return FXValues[static_cast<std::size_t>(ValueIndex)];
}

double TChartLineSeries::YValue(int ValueIndex) const
{
    KX_ASSERT(ValueIndex >= 0 && ValueIndex < FCount, "Value index out of range");
    return FYValues[static_cast<std::size_t>(ValueIndex)];
}

void TChartLineSeries::ReserveValues(std::size_t Capacity)
{
    if (Capacity <= FXValues.size()) return;
    // At least doubles: size 4 asked for 5 grows to 8; an empty buffer asked for 1 grows to 1.
    const std::size_t grown = std::max(Capacity, FXValues.size() * 2);
    FXValues.resize(grown);
    FYValues.resize(grown);
}

void TChartLineSeries::SetValueCount(int Count)
{
    ReserveValues(static_cast<std::size_t>(std::max(Count, 0)));
    FCount = std::max(Count, 0);
}

int TChartLineSeries::AddXY(double X, double Y)
{
    ReserveValues(static_cast<std::size_t>(FCount) + 1);
    std::size_t at = static_cast<std::size_t>(FCount);
    if (XValuesOrdered) {
        // upper_bound puts a new X after equal ones, so ties keep their order: X values 1, 2, 2, 5
        // plus a new 2 give at = 3, and 5 moves to index 4.
        at = static_cast<std::size_t>(std::upper_bound(FXValues.begin(), FXValues.begin() + FCount, X) - FXValues.begin());
        // copy_backward because the ranges overlap and the tail moves right by one, into the slot
        // ReserveValues made.
        std::copy_backward(FXValues.begin() + static_cast<std::ptrdiff_t>(at), FXValues.begin() + FCount,
                           FXValues.begin() + FCount + 1);
        std::copy_backward(FYValues.begin() + static_cast<std::ptrdiff_t>(at), FYValues.begin() + FCount,
                           FYValues.begin() + FCount + 1);
    }
    FXValues[at] = X;
    FYValues[at] = Y;
    ++FCount;
    return static_cast<int>(at);
}

void TChartLineSeries::Clear() { FCount = 0; }

TSeriesPointerStyle TChartLineSeries::GetPointerStyle(int) { return Pointer.Style; }

std::string TChartLineSeries::GetMarkText(int ValueIndex) { return FloatToStr(YValue(ValueIndex)); }

int TChartLineSeries::CalcXPos(int ValueIndex) const
{
    const TChartAxis* axis = GetHorizAxis();
    KX_ASSERT(axis != nullptr, "Series has no chart");
    return axis->CalcPosValue(XValue(ValueIndex));
}

int TChartLineSeries::CalcYPos(int ValueIndex) const
{
    const TChartAxis* axis = GetVertAxis();
    KX_ASSERT(axis != nullptr, "Series has no chart");
    return axis->CalcPosValue(YValue(ValueIndex));
}

void TChartLineSeries::DrawValues(TChartCanvas& Canvas)
{
    if (ParentChart() == nullptr) return;
    BeforeDrawValues();
    std::vector<TChartPoint> points(static_cast<std::size_t>(FCount));
    // Pixel positions are computed once and shared by the line, the symbols and the marks.
    for (int i = 0; i < FCount; ++i) points[static_cast<std::size_t>(i)] = {CalcXPos(i), CalcYPos(i)};
    // A single value, or a hidden or clear pen, draws no line.
    if (LinePen.Visible && LinePen.Style != TPenStyle::psClear && FCount > 1) {
        TChartPen pen = LinePen;
        pen.Color = Color;
        Canvas.SetPen(pen);
        Canvas.Polyline(points);
    }
    for (int i = 0; i < FCount; ++i) {
        const TChartPoint& p = points[static_cast<std::size_t>(i)];
        const TSeriesPointerStyle style = GetPointerStyle(i);
        if (Pointer.Visible) {
            // The fill takes the series colour with the pointer brush's pattern.
            DrawPointerShape(Canvas, style, p.X, p.Y, Pointer.HorizSize, Pointer.VertSize, Pointer.Pen, {Color, Pointer.Brush.Style});
        }
        if (Marks.Visible) {
            const std::string text = GetMarkText(i);
            // The mark sits ArrowLength pixels lower in Y than the point; an empty text skips that
            // point's mark.
            if (!text.empty()) Canvas.RotatedText(p.X, p.Y - Marks.ArrowLength, Marks.Angle, text);
        }
    }
    AfterDrawValues();
}

bool TChartLineSeries::GetExtent(double& MinX, double& MaxX, double& MinY, double& MaxY) const
{
    if (FCount == 0) return false;
    const auto n = static_cast<std::ptrdiff_t>(FCount);
    // Only the first FCount values count; the X and Y extremes are found independently and may
    // come from different points.
    const auto [xlo, xhi] = std::minmax_element(FXValues.begin(), FXValues.begin() + n);
    const auto [ylo, yhi] = std::minmax_element(FYValues.begin(), FYValues.begin() + n);
    MinX = *xlo;
    MaxX = *xhi;
    MinY = *ylo;
    MaxY = *yhi;
    return true;
}

}  // namespace kelvix
