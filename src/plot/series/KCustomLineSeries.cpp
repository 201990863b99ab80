/*
 * Implements the base line series' symbol and mark-text thinning, pixel hit testing and stream
 * form. OnBeforeDrawSeriesEx sets the X spacing from the bottom axis range, BeforeDrawValues
 * rewinds the thresholds at each draw, and GetPointerStyle and GetMarkText move them on as points
 * are drawn. Those two calls therefore depend on being made point by point, in X order, within one
 * draw. Clicked goes through ClickedDistance, which caches its answer per mouse position until a
 * draw, a pick distance change or a stream read clears it.
 */
#include "plot/series/KCustomLineSeries.h"

#include <cmath>
#include <limits>

#include "core/stream/TaggedStream.h"
#include "plot/chart/Chart.h"
#include "plot/series/SeriesAppearanceRecord.h"

namespace kelvix {

namespace {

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

TKCustomLineSeries::TKCustomLineSeries() { XValuesOrdered = false; }

void TKCustomLineSeries::AssignEx(const TKCustomLineSeries& Source)
{
    if (&Source == this) return;
    Color = Source.Color;
    LinePen = Source.LinePen;
    Pointer = Source.Pointer;
    Marks = Source.Marks;
    XValuesOrdered = Source.XValuesOrdered;
    // Goes through the setters, so a differing value also drops the hit cache or asks for a
    // repaint.
    SetPickDistance(Source.FPickDistance);
    SetSymbolCount(Source.FSymbolCount);
    FShowMarkText = Source.FShowMarkText;
    FID = Source.FID;
    FMarkText = Source.FMarkText;
}

void TKCustomLineSeries::SetSymbolCount(std::int32_t Value)
{
    if (Value == FSymbolCount) return;
    FSymbolCount = Value;
    Repaint();
}

void TKCustomLineSeries::SetPickDistance(double Value)
{
    if (Value == FPickDistance) return;
    FPickDistance = Value;
    InvalidateClickCache();
}

void TKCustomLineSeries::OnBeforeDrawSeriesEx(double XMax, double XMin)
{
    FSymbolXStart = XMin;
    // With no positive symbol count the step is 0. E.g. XMin 0, XMax 10 and 5 symbols give a step
    // of 2, with thresholds at 1, 3, 5, 7 and 9, starting half a step in.
    FSymbolXIncrement = FSymbolCount > 0 ? (XMax - XMin) / FSymbolCount : 0.0;
    FNextSymbolXValue = XMin + FSymbolXIncrement / 2;
    FNextMarkTextXValue = FNextSymbolXValue;
}

void TKCustomLineSeries::BeforeDrawValues()
{
    FDrawingValues = true;
    InvalidateClickCache();
    // A draw without a new range first still starts its thinning afresh.
    FNextSymbolXValue = FSymbolXStart + FSymbolXIncrement / 2;
    FNextMarkTextXValue = FNextSymbolXValue;
}

void TKCustomLineSeries::AfterDrawValues() { FDrawingValues = false; }

TSeriesPointerStyle TKCustomLineSeries::GetPointerStyle(int ValueIndex)
{
    if (FSymbolCount < 0) return TSeriesPointerStyle::psNothing;
    if (FSymbolCount == 0 || !ThinsAlongX()) return Pointer.Style;
    // The first point reaching the threshold gets the symbol, and the threshold then moves on by
    // one step.
    if (XValue(ValueIndex) >= FNextSymbolXValue) {
        FNextSymbolXValue += FSymbolXIncrement;
        return Pointer.Style;
    }
    return TSeriesPointerStyle::psNothing;
}

std::string TKCustomLineSeries::GetMarkText(int ValueIndex)
{
    if (!FShowMarkText) return TChartLineSeries::GetMarkText(ValueIndex);
    // Outside a draw no mark text is given. Unlike symbols, a count of 0 or below puts the text on
    // every point.
    if (!FDrawingValues) return {};
    if (FSymbolCount <= 0 || !ThinsAlongX()) return FMarkText;
    if (XValue(ValueIndex) >= FNextMarkTextXValue) {
        FNextMarkTextXValue += FSymbolXIncrement;
        return FMarkText;
    }
    return {};
}

void TKCustomLineSeries::ClickedDistance(const TChartPoint& ClickedPoint, int& ClosestValueIndex, double& Distance)
{
    // A repeated query at the same pixel reuses the last answer.
    if (FClickedValid && ClickedPoint == FLastClickedPoint) {
        ClosestValueIndex = FLastClosestClickedValueIndex;
        Distance = FLastClickedDistance;
        return;
    }
    if (ParentChart() == nullptr) {
        ClosestValueIndex = -1;
        Distance = std::numeric_limits<double>::max();
        return;
    }
    try {
        // With two or more points the curve's segments are measured, else the single point, if
        // any.
        if (Count() >= 2) MinDistanceFromPointToSeriesLines(ClickedPoint, ClosestValueIndex, Distance);
        else MinDistanceFromPointToSeriesPoints(ClickedPoint, ClosestValueIndex, Distance);
    } catch (const std::exception&) {
        // A failing measurement reports the first point at a full screen width away, and that
        // result is cached too.
        ClosestValueIndex = 0;
        Distance = ParentChart()->ScreenWidth();
    }
    FClickedValid = true;
    FLastClickedPoint = ClickedPoint;
    FLastClosestClickedValueIndex = ClosestValueIndex;
    FLastClickedDistance = Distance;
}

int TKCustomLineSeries::Clicked(int X, int Y)
{
    int index = -1;
    double distance = 0.0;
    ClickedDistance({X, Y}, index, distance);
    // The distance must be strictly below the pick distance; with no chart the maximum double
    // distance always fails.
    return distance < FPickDistance ? index : -1;
}

void TKCustomLineSeries::MinDistanceFromPointToSeriesLines(const TChartPoint& APoint, int& ValueIndex, double& Distance) const
{
    ValueIndex = -1;
    Distance = std::numeric_limits<double>::max();
    const double px = APoint.X;
    const double py = APoint.Y;
    double ax = CalcXPos(0);
    double ay = CalcYPos(0);
    for (int i = 1; i < Count(); ++i) {
        const double bx = CalcXPos(i);
        const double by = CalcYPos(i);
        const double d = DistanceToSegment(px, py, ax, ay, bx, by);
        // The first segment is always taken so Distance starts from a real value. The reported
        // index is the segment end nearer the point, and a distance of 0 ends the search.
        if (i == 1 || d < Distance) {
            Distance = d;
            ValueIndex = std::hypot(px - ax, py - ay) < std::hypot(px - bx, py - by) ? i - 1 : i;
            if (d == 0.0) return;
        }
        ax = bx;
        ay = by;
    }
}

void TKCustomLineSeries::MinDistanceFromPointToSeriesPoints(const TChartPoint& APoint, int& ValueIndex, double& Distance) const
{
    ValueIndex = -1;
    Distance = std::numeric_limits<double>::max();
    for (int i = 0; i < Count(); ++i) {
        const double d = std::hypot(static_cast<double>(APoint.X - CalcXPos(i)), static_cast<double>(APoint.Y - CalcYPos(i)));
        if (ValueIndex < 0 || d < Distance) {
            ValueIndex = i;
            Distance = d;
        }
    }
}

void TKCustomLineSeries::SaveToStream(TStream& AStream) const
{
    // ReadFromStream expects this order: header, appearance, then pen style code.
    WriteBlockHeader(kSeriesBlockID, kSeriesBlockVersion, AStream);
    WriteSeriesAppearance(*this, AStream);
    WriteInteger(PenStyleToCode(LinePen.Style), AStream);
}

void TKCustomLineSeries::ReadFromStream(TStream& AStream, bool PreserveTitle)
{
    const std::uint16_t version = ReadBlockHeader(kSeriesBlockID, kSeriesBlockVersion, AStream);
    const std::string title = Title;
    ReadSeriesAppearance(*this, AStream);
    // Version 0 blocks carry no pen style, so the current style stays.
    if (version >= 1) LinePen.Style = PenStyleFromCode(ReadInteger(AStream));
    if (PreserveTitle) Title = title;
    InvalidateClickCache();
}

}  // namespace kelvix
