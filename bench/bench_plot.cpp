// Rebuilding the drawn points of column-bound series, the step that runs
// before a plot is drawn whenever its range, size or columns changed:
//   - 10 curves of 1,000,000 sorted rows on a 1,000-pixel axis, full range
//     and zoomed to 1 % of it, per merging style;
//   - one curve zoomed to a fixed window of 10,000 rows inside series of
//     growing length: the walk starts by binary search, so the time follows
//     the rows in view, not the rows in the series.
//
//   bench_plot [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/chart/Chart.h"
#include "plot/series/KColFastLineSeries.h"

using namespace kelvix;

namespace {

constexpr int kAxisPixels = 1000;

// A document with a sorted time column and `curves` signal columns, each
// bound to a series on a chart whose plotting area is 1,000 pixels wide.
struct TPlotSetup {
    TPlotSetup(std::int32_t rows, int curves)
    {
        Grid.SetColCount(curves + 1);
        Grid.SetDataRowCount(rows);
        std::mt19937_64 random(11);
        std::normal_distribution<double> noise(0.0, 0.3);
        auto x = Grid.DataColumns().GetColumnByIndex(1)->ValuesAsDouble();
        for (std::int32_t r = 1; r <= rows; ++r) x[static_cast<std::size_t>(r)] = r * 0.01;
        Grid.DataColumns().GetColumnByIndex(1)->MarkChanged();
        for (int c = 0; c < curves; ++c) {
            TDataColumn& column = *Grid.DataColumns().GetColumnByIndex(c + 2);
            auto y = column.ValuesAsDouble();
            for (std::int32_t r = 1; r <= rows; ++r) y[static_cast<std::size_t>(r)] = -10.0 * c * std::exp(-r * 1e-6) + noise(random);
            column.MarkChanged();
        }
        Chart.SetSize(kAxisPixels + 60, 500);
        Chart.SetChartRect({40, 10, 40 + kAxisPixels, 480});
        Chart.LeftAxis().SetMinMax(-100, 10);
        for (int c = 0; c < curves; ++c) {
            auto s = std::make_unique<TKColFastLineSeries>();
            s->SetXYColumns(Grid.DataColumns().GetColumnByIndex(1), Grid.DataColumns().GetColumnByIndex(c + 2));
            s->ResetRowsToPlot();
            for (std::int32_t r = 1; r <= rows; ++r) s->AddRowToPlot(r);
            s->SetParentChart(&Chart);
            Series.push_back(std::move(s));
        }
    }

    double FirstX() const { return 0.01; }
    double LastX() const { return Series.front()->MaxX(); }

    TGridData Grid;
    TChart Chart;
    std::vector<std::unique_ptr<TKColFastLineSeries>> Series;
};

TPlotSetup& TenCurves()
{
    static TPlotSetup setup(1'000'000, 10);
    return setup;
}

void Rebuild(benchmark::State& State, TPlotSetup& Setup, TSameXPixDrawingStyle Style, double Lo, double Hi)
{
    Setup.Chart.BottomAxis().SetMinMax(Lo, Hi);
    for (auto& s : Setup.Series) s->SetSameXPixDrawingStyle(Style);
    long long points = 0;
    for (auto _ : State) {
        for (auto& s : Setup.Series) {
            s->ForceRebuild();
            s->BuildDrawnPoints();
            points += s->Count();
        }
    }
    const double curves = static_cast<double>(Setup.Series.size());
    State.counters["ms/curve"] = benchmark::Counter(curves * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    State.counters["points/curve"] = benchmark::Counter(static_cast<double>(points) / curves, benchmark::Counter::kAvgIterations);
}

const TSameXPixDrawingStyle kStyles[] = {TSameXPixDrawingStyle::sxpdAverage, TSameXPixDrawingStyle::sxpdMinAndMax,
                                         TSameXPixDrawingStyle::sxpdMinOrMax, TSameXPixDrawingStyle::sxpdFirstValue,
                                         TSameXPixDrawingStyle::sxpdAll};

void BM_TenCurvesFullRange(benchmark::State& State)
{
    TPlotSetup& setup = TenCurves();
    Rebuild(State, setup, kStyles[State.range(0)], setup.FirstX(), setup.LastX());
}
BENCHMARK(BM_TenCurvesFullRange)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_TenCurvesZoomedOnePercent(benchmark::State& State)
{
    TPlotSetup& setup = TenCurves();
    const double span = setup.LastX() - setup.FirstX();
    const double mid = setup.FirstX() + span / 2;
    Rebuild(State, setup, kStyles[State.range(0)], mid, mid + span / 100);
}
BENCHMARK(BM_TenCurvesZoomedOnePercent)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_OneCurveFixedWindow(benchmark::State& State)
{
    TPlotSetup setup(static_cast<std::int32_t>(State.range(0)), 1);
    const double mid = setup.LastX() / 2;
    Rebuild(State, setup, TSameXPixDrawingStyle::sxpdAverage, mid, mid + 10'000 * 0.01);
}
BENCHMARK(BM_OneCurveFixedWindow)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
