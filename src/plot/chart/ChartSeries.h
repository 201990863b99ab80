#pragma once
// The series of the chart layer: a base with what every series has (title,
// colour, active flag, vertical axis, chart membership) and the line
// series with its value lists, line pen, point symbol and marks.

#include <functional>
#include <string>

#include "core/base/Types.h"
#include "core/base/ValueArray.h"
#include "plot/chart/ChartAxis.h"
#include "plot/chart/ChartCanvas.h"
#include "plot/chart/ChartTypes.h"

namespace kelvix {

class TChart;

class TChartSeries {
public:
    TChartSeries() = default;
    // Leaves its chart.
    virtual ~TChartSeries();
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    std::string Title;
    TColor Color = clRed;
    bool ShowInLegend = true;
    int Tag = 0;
    TChartCursor Cursor = crDefault;
    // A click on a value of the series, with its index (see TChart::ClickAt).
    std::function<void(TChartSeries& Sender, int ValueIndex)> OnClick;

    bool Active() const { return FActive; }
    virtual void SetActive(bool Value) { FActive = Value; }
    TVertAxis VertAxis() const { return FVertAxis; }
    void SetVertAxis(TVertAxis Value) { FVertAxis = Value; }

    // Chart membership: setting a chart leaves the previous one and joins
    // the end of the new one's series list. The chart never owns a series.
    TChart* ParentChart() const { return FParentChart; }
    void SetParentChart(TChart* AChart);
    // For a chart that is being destroyed: drops the link without calling it.
    void ForgetParentChart() { FParentChart = nullptr; }

    // The chart's bottom axis and the axis of VertAxis; null without chart.
    TChartAxis* GetHorizAxis() const;
    TChartAxis* GetVertAxis() const;
    // Asks the chart to draw again (nothing without chart).
    void Repaint() const;

    // Called by the chart once its axes are settled, before DrawValues.
    virtual void PrepareForDraw() {}
    virtual void DrawValues(TChartCanvas& Canvas) = 0;
    // Extent of the values for the chart's automatic axis ranges; false
    // when the series has nothing to contribute.
    virtual bool GetExtent(double& MinX, double& MaxX, double& MinY, double& MaxY) const = 0;
    // The value under the pixel (X, Y), -1 when none.
    virtual int Clicked(int /*X*/, int /*Y*/) { return -1; }

private:
    bool FActive = true;
    TVertAxis FVertAxis = TVertAxis::aLeftAxis;
    TChart* FParentChart = nullptr;
};

struct TSeriesMarks {
    bool Visible = false;
    int ArrowLength = 8;  // pixels between the point and its text
    int Angle = 0;        // degrees
    friend bool operator==(const TSeriesMarks&, const TSeriesMarks&) = default;
};

class TChartLineSeries : public TChartSeries {
public:
    TChartLineSeries() = default;

    // The line is drawn with the series colour and the pen's width and style.
    TChartPen LinePen;
    TSeriesPointer Pointer;
    TSeriesMarks Marks;
    // When set, added values are kept sorted by X; else in the order added.
    bool XValuesOrdered = true;

    int Count() const { return FCount; }
    double XValue(int ValueIndex) const;
    double YValue(int ValueIndex) const;
    int AddXY(double X, double Y);
    virtual void Clear();

    // Per-point hooks asked while drawing.
    virtual TSeriesPointerStyle GetPointerStyle(int ValueIndex);
    virtual std::string GetMarkText(int ValueIndex);
    virtual void BeforeDrawValues() {}
    virtual void AfterDrawValues() {}

    // Pixel position of a value through the series' axes.
    int CalcXPos(int ValueIndex) const;
    int CalcYPos(int ValueIndex) const;

    // One polyline through all values, then a symbol and a mark per value.
    void DrawValues(TChartCanvas& Canvas) override;
    bool GetExtent(double& MinX, double& MaxX, double& MinY, double& MaxY) const override;

protected:
    // Sizes the value buffers for Count values (they only ever grow) and
    // sets the count; the caller fills them.
    void SetValueCount(int Count);
    double* XBuffer() { return FXValues.data(); }
    double* YBuffer() { return FYValues.data(); }
    // Grows the buffers to hold at least Capacity values, keeping the
    // first Count ones.
    void ReserveValues(std::size_t Capacity);
    std::size_t ValueCapacity() const { return FXValues.size(); }

private:
    TDoubleVector FXValues;
    TDoubleVector FYValues;
    int FCount = 0;
};

}  // namespace kelvix
