/*
 * Maps marker shapes to and from their stored ordinals and implements the point series that event
 * series fill and charts draw. A point series holds coloured points in a vector and keeps its
 * chart link in step with the chart's drawing list. The drawing-pass hooks are passed on to an
 * optional events object; with none, a point gets the default marker and an empty text.
 */
#include "import/events/EventChart.h"

#include "core/base/Errors.h"

namespace kelvix {

namespace {

constexpr std::uint16_t kLastPointerStyle = static_cast<std::uint16_t>(TSeriesPointerStyle::psHexagon);
constexpr std::uint16_t kUnknownPointerStyle = 99;

}  // namespace

std::uint16_t PointerStyleToOrdinal(TSeriesPointerStyle style)
{
    const auto ordinal = static_cast<std::uint16_t>(style);
    // Ordinals 0 to 12 pass through unchanged; any larger value, for example 200 cast into the
    // enum, is stored as 99.
    return ordinal <= kLastPointerStyle ? ordinal : kUnknownPointerStyle;
}

TSeriesPointerStyle PointerStyleFromOrdinal(std::uint16_t ordinal)
{
    if (ordinal > kLastPointerStyle) return TSeriesPointerStyle::psNothing;
    return static_cast<TSeriesPointerStyle>(ordinal);
}

TEventPointSeries::~TEventPointSeries()
{
    // Taking itself out of the chart's list keeps the chart from holding a reference to a
    // destroyed series. A chart destroyed first clears the link through ForgetParentChart, so this
    // call is then skipped.
    if (FParentChart != nullptr) FParentChart->RemoveSeries(*this);
}

int TEventPointSeries::AddXY(double X, double Y, TColor Color)
{
    FPoints.push_back({X, Y, Color});
    // The new point is always appended, so its index is the new count minus one: the first point
    // gets 0.
    return Count() - 1;
}

const TEventPoint& TEventPointSeries::Point(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Point index out of range");
    return FPoints[static_cast<std::size_t>(Index)];
}

void TEventPointSeries::SetXValue(int Index, double X)
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Point index out of range");
    FPoints[static_cast<std::size_t>(Index)].X = X;
}

void TEventPointSeries::SetYValue(int Index, double Y)
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Point index out of range");
    FPoints[static_cast<std::size_t>(Index)].Y = Y;
}

void TEventPointSeries::SetParentChart(IEventChart* AParentChart)
{
    if (AParentChart == FParentChart) return;
    IEventChart* previous = FParentChart;
    // The link is cleared before RemoveSeries runs. If the chart re-enters
    // SetParentChart(nullptr), the early return stops it, so the removal is not repeated.
    FParentChart = nullptr;
    if (previous != nullptr) previous->RemoveSeries(*this);
    FParentChart = AParentChart;
    if (FParentChart != nullptr) FParentChart->AddSeries(*this);
}

void TEventPointSeries::DoBeforeDrawValues()
{
    if (FEvents != nullptr) FEvents->PointSeriesBeforeDrawValues(*this);
}

TSeriesPointerStyle TEventPointSeries::GetPointerStyle(int ValueIndex)
{
    if (FEvents != nullptr) return FEvents->PointSeriesGetPointerStyle(*this, ValueIndex);
    return DefaultPointerStyle;
}

std::string TEventPointSeries::GetMarkText(int ValueIndex)
{
    if (FEvents != nullptr) return FEvents->PointSeriesGetMarkText(*this, ValueIndex);
    return {};
}

void TEventPointSeries::DoAfterDrawValues()
{
    if (FEvents != nullptr) FEvents->PointSeriesAfterDrawValues(*this);
}

}  // namespace kelvix
