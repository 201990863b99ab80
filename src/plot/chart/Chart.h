#pragma once
// A chart: three axes, a plotting rectangle of a chosen pixel size, the
// series it draws in order, and the liquid-handler point series it hosts.
// The widget layer derives from it (repainting, its own painter as the
// canvas); headless tests use it with a recording canvas.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/events/EventChart.h"
#include "plot/chart/ChartAxis.h"
#include "plot/chart/ChartCanvas.h"
#include "plot/chart/ChartTypes.h"

namespace kelvix {

class TChartSeries;

class TChart : public IEventChart {
public:
    TChart();
    // Series still in the chart stay alive and simply lose their chart.
    ~TChart() override;
    TChart(const TChart&) = delete;
    TChart& operator=(const TChart&) = delete;

    TChartAxis& BottomAxis() { return FBottomAxis; }
    TChartAxis& LeftAxis() { return FLeftAxis; }
    TChartAxis& RightAxis() { return FRightAxis; }
    const TChartAxis& BottomAxis() const { return FBottomAxis; }
    const TChartAxis& LeftAxis() const { return FLeftAxis; }
    const TChartAxis& RightAxis() const { return FRightAxis; }
    TChartAxis& Axis(TAxisKind Kind);

    std::string Title;

    // Size of the whole chart and its plotting rectangle, in pixels.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int AWidth, int AHeight);
    const TChartRect& ChartRect() const { return FChartRect; }
    void SetChartRect(const TChartRect& Rect);
    // Width of the screen the chart is shown on (the widget layer knows it).
    virtual int ScreenWidth() const { return FWidth; }

    // Series in drawing order; membership is set through the series.
    int SeriesCount() const { return static_cast<int>(FSeries.size()); }
    TChartSeries& Series(int Index) const;
    int IndexOfSeries(const TChartSeries* Series) const;
    // Moves a series to a position of the drawing order.
    void SetSeriesIndex(TChartSeries& Series, int NewIndex);

    // IEventChart: the liquid-handler point series are drawn after the
    // chart's own series.
    double LeftAxisMinimum() const override { return FLeftAxis.Minimum(); }
    double LeftAxisMaximum() const override { return FLeftAxis.Maximum(); }
    // Asks the widget showing the chart to draw it again.
    void Repaint() override { Invalidate(); }
    void Invalidate()
    {
        if (OnInvalidate) OnInvalidate();
    }
    std::function<void()> OnInvalidate;
    void AddSeries(TEventPointSeries& Series) override;
    void RemoveSeries(TEventPointSeries& Series) override;
    int EventSeriesCount() const { return static_cast<int>(FEventSeries.size()); }
    TEventPointSeries& EventSeries(int Index) const;

    // Lets the owner set an axis' range before drawing: called for the
    // bottom, left and right axes with the axis' current range. Without
    // it, automatic ends follow the extents of the active series.
    std::function<void(TChartAxis& Axis, double& Minimum, double& Maximum)> OnGetAxisMinMax;

    // Called after the axes are laid out and before any series is drawn
    // (the owner's shades and the like go under the curves).
    std::function<void(TChartCanvas& Canvas)> OnBeforeDrawSeries;

    // The topmost active series with a value under (X, Y), and that value;
    // null when none.
    TChartSeries* SeriesAt(int X, int Y, int& ValueIndex) const;
    // Hands a click to the OnClick of the series under (X, Y); false when
    // no series took it.
    bool ClickAt(int X, int Y);

    // Drawing, in this order: ranges, pixel layout, series preparation.
    void CalcAxisRanges();
    void LayoutAxes();
    void PrepareDraw();
    void DrawSeries(TChartSeries& Series, TChartCanvas& Canvas);
    void DrawEventSeries(TEventPointSeries& Series, TChartCanvas& Canvas);
    // PrepareDraw, then every active series and every hosted point series.
    void Draw(TChartCanvas& Canvas);

private:
    friend class TChartSeries;
    void Attach(TChartSeries& Series);
    void Detach(TChartSeries& Series);

    TChartAxis FBottomAxis{TAxisKind::akBottom};
    TChartAxis FLeftAxis{TAxisKind::akLeft};
    TChartAxis FRightAxis{TAxisKind::akRight};
    int FWidth = 0;
    int FHeight = 0;
    TChartRect FChartRect;
    std::vector<TChartSeries*> FSeries;
    std::vector<TEventPointSeries*> FEventSeries;
};

}  // namespace kelvix
