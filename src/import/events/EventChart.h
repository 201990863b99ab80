#pragma once
// What an event series needs of a chart: a point series it owns and fills,
// and a chart that draws it and tells the left axis range. The plot layer
// implements IEventChart; the events themselves never see a real chart.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Types.h"

namespace kelvix {

// Marker shapes in the order their ordinals are stored in files.
enum class TSeriesPointerStyle : std::uint8_t {
    psRectangle = 0,
    psCircle = 1,
    psTriangle = 2,
    psDownTriangle = 3,
    psCross = 4,
    psDiagCross = 5,
    psStar = 6,
    psDiamond = 7,
    psSmallDot = 8,
    psNothing = 9,
    psLeftTriangle = 10,
    psRightTriangle = 11,
    psHexagon = 12,
};

// The stored word of a marker shape: its ordinal, 99 for anything unknown.
std::uint16_t PointerStyleToOrdinal(TSeriesPointerStyle style);
// A stored word back to a shape; an unknown ordinal gives psNothing, so
// such a marker is simply not drawn (and is written back as 9).
TSeriesPointerStyle PointerStyleFromOrdinal(std::uint16_t ordinal);

enum class TVertAxis : std::uint8_t { aLeftAxis, aRightAxis };

struct TEventPoint {
    double X = 0.0;
    double Y = 0.0;
    TColor Color = clBlack;
};

// How the point texts (marks) are laid out.
struct TEventMarks {
    bool Visible = false;
    int ArrowLength = 0;
    bool ArrowVisible = true;
    int Angle = 0;  // degrees
    bool Transparent = false;
    bool TextAlignLeft = false;
};

class TEventPointSeries;

// Hooks a chart calls while it draws a point series.
class IPointSeriesEvents {
public:
    virtual ~IPointSeriesEvents() = default;
    virtual TSeriesPointerStyle PointSeriesGetPointerStyle(TEventPointSeries& Sender, int ValueIndex) = 0;
    virtual std::string PointSeriesGetMarkText(TEventPointSeries& Sender, int ValueIndex) = 0;
    virtual void PointSeriesBeforeDrawValues(TEventPointSeries& Sender) = 0;
    virtual void PointSeriesAfterDrawValues(TEventPointSeries& Sender) = 0;
};

class IEventChart {
public:
    virtual ~IEventChart() = default;
    virtual double LeftAxisMinimum() const = 0;
    virtual double LeftAxisMaximum() const = 0;
    virtual void Repaint() = 0;
    // Takes a series into (out of) the chart's drawing list. The series stays
    // owned by its event series; a chart that goes away first calls
    // ForgetParentChart on every series it still holds.
    virtual void AddSeries(TEventPointSeries& Series) = 0;
    virtual void RemoveSeries(TEventPointSeries& Series) = 0;
};

// A line series reduced to what the events use: points with their own
// colours, per-point marker shapes and texts asked from the owner, and the
// appearance settings the chart applies when it draws.
//
// A chart draws one pass as: DoBeforeDrawValues(); for every point
// GetPointerStyle(i) and GetMarkText(i); DoAfterDrawValues().
class TEventPointSeries {
public:
    TEventPointSeries() = default;
    ~TEventPointSeries();
    TEventPointSeries(const TEventPointSeries&) = delete;
    TEventPointSeries& operator=(const TEventPointSeries&) = delete;

    // Appearance, applied by the chart.
    std::string Title;
    bool LinePenVisible = true;
    bool XValuesOrdered = true;
    bool PointerVisible = false;
    TSeriesPointerStyle DefaultPointerStyle = TSeriesPointerStyle::psRectangle;
    bool ColorEachPoint = false;
    TVertAxis VertAxis = TVertAxis::aLeftAxis;
    bool ShowInLegend = true;
    TEventMarks Marks;
    int Tag = 0;

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }

    // Points.
    int AddXY(double X, double Y, TColor Color);
    int Count() const { return static_cast<int>(FPoints.size()); }
    const TEventPoint& Point(int Index) const;
    void SetXValue(int Index, double X);
    void SetYValue(int Index, double Y);
    void ClearPoints() { FPoints.clear(); }

    // Chart membership: setting a chart leaves the previous one.
    IEventChart* ParentChart() const { return FParentChart; }
    void SetParentChart(IEventChart* AParentChart);
    // For a chart that is being destroyed: drops the link without calling it.
    void ForgetParentChart() { FParentChart = nullptr; }

    void SetEvents(IPointSeriesEvents* Events) { FEvents = Events; }

    // Drawing pass, called by the chart.
    void DoBeforeDrawValues();
    TSeriesPointerStyle GetPointerStyle(int ValueIndex);
    std::string GetMarkText(int ValueIndex);
    void DoAfterDrawValues();

private:
    std::vector<TEventPoint> FPoints;
    IEventChart* FParentChart = nullptr;
    IPointSeriesEvents* FEvents = nullptr;
    bool FActive = true;
};

}  // namespace kelvix
