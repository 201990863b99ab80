#pragma once
// A chart that only records: which point series it holds, how often it was
// repainted, and what one drawing pass of a series shows.

#include <algorithm>
#include <string>
#include <vector>

#include "import/events/EventChart.h"

namespace kelvix::testing {

class TFakeEventChart : public IEventChart {
public:
    struct TDrawnPoint {
        double X;
        double Y;
        TColor Color;
        TSeriesPointerStyle Style;
        std::string Text;
    };

    TFakeEventChart(double minimum = 0.0, double maximum = 100.0) : Minimum(minimum), Maximum(maximum) {}
    ~TFakeEventChart() override
    {
        for (TEventPointSeries* s : Series) s->ForgetParentChart();
    }

    double LeftAxisMinimum() const override { return Minimum; }
    double LeftAxisMaximum() const override { return Maximum; }
    void Repaint() override { ++Repaints; }
    void AddSeries(TEventPointSeries& s) override { Series.push_back(&s); }
    void RemoveSeries(TEventPointSeries& s) override { Series.erase(std::remove(Series.begin(), Series.end(), &s), Series.end()); }

    // One drawing pass of a series, in the order a chart runs it.
    std::vector<TDrawnPoint> Draw(TEventPointSeries& s)
    {
        std::vector<TDrawnPoint> drawn;
        s.DoBeforeDrawValues();
        for (int i = 0; i < s.Count(); ++i) {
            const TEventPoint& p = s.Point(i);
            drawn.push_back({p.X, p.Y, p.Color, s.GetPointerStyle(i), s.GetMarkText(i)});
        }
        s.DoAfterDrawValues();
        return drawn;
    }

    double Minimum;
    double Maximum;
    int Repaints = 0;
    std::vector<TEventPointSeries*> Series;
};

}  // namespace kelvix::testing
