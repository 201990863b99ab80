// Drawing plots on screen, on Qt's offscreen platform at 1280 x 800 (the
// views render into their pixmap buffers):
//   - a full replot of 10 curves of 1,000,000 rows: our chart view, whose
//     column-bound series reduce themselves to a few points per pixel, and
//     QCustomPlot's own QCPGraph with adaptive sampling on the same values
//     (copied into it once, outside the timing; both without antialiasing);
//   - a zoomed replot (each iteration moves the zoom window a little, so the
//     points are rebuilt): the same ten curves, and one curve inside series
//     of growing length, whose time should not follow the row count;
//   - a replot without any change (chart drawn again from the points kept
//     by the series), and a repaint of the widget from its buffer.
//
//   bench_plotchart [--benchmark_filter=...] [--shot plot.png]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/chart/Chart.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/ui/chart/ChartView.h"

using namespace kelvix;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr double kStep = 0.01;

const TColor kColors[] = {RGBColor(255, 0, 0),   RGBColor(0, 0, 255),   RGBColor(0, 128, 0),   RGBColor(255, 128, 0),
                          RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(128, 128, 0), RGBColor(0, 0, 0),
                          RGBColor(255, 0, 255), RGBColor(96, 96, 96)};

// One document with a sorted time column and `Curves` signal columns, drawn
// by our view and, on request, by QCustomPlot's graphs.
struct TPlotBench {
    TPlotBench(std::int32_t Rows, int Curves, bool WithGraphs)
    {
        Grid.SetColCount(Curves + 1);
        Grid.SetDataRowCount(Rows);
        std::mt19937_64 random(11);
        std::normal_distribution<double> noise(0.0, 0.3);
        TDataColumn& x = *Grid.DataColumns().GetColumnByIndex(1);
        for (std::int32_t r = 1; r <= Rows; ++r) x.ValuesAsDouble()[static_cast<std::size_t>(r)] = r * kStep;
        x.MarkChanged();
        for (int c = 0; c < Curves; ++c) {
            TDataColumn& column = *Grid.DataColumns().GetColumnByIndex(c + 2);
            auto y = column.ValuesAsDouble();
            for (std::int32_t r = 1; r <= Rows; ++r) {
                y[static_cast<std::size_t>(r)] = -10.0 * c * std::exp(-r * 1e-6) + 5.0 * std::sin(r * 2e-5 * (c + 1)) + noise(random);
            }
            column.MarkChanged();
            auto s = std::make_unique<TKColFastLineSeries>();
            s->SetXYColumns(&x, &column);
            s->ResetRowsToPlot();
            for (std::int32_t r = 1; r <= Rows; ++r) s->AddRowToPlot(r);
            s->Color = kColors[c % 10];
            s->Title = "Curve " + std::to_string(c + 1);
            s->SetParentChart(&Chart);
            Series.push_back(std::move(s));
        }
        View = std::make_unique<ui::TChartView>(Chart);
        View->resize(kWidth, kHeight);
        View->show();
        View->replot();

        if (!WithGraphs) return;
        Plot = std::make_unique<QCustomPlot>();
        Plot->resize(kWidth, kHeight);
        Plot->show();
        QVector<double> keys(Rows);
        for (std::int32_t r = 0; r < Rows; ++r) keys[r] = (r + 1) * kStep;
        for (int c = 0; c < Curves; ++c) {
            const double* y = Grid.DataColumns().GetColumnByIndex(c + 2)->ValuesAsDouble().data();
            QVector<double> values(y + 1, y + 1 + Rows);
            QCPGraph* graph = Plot->addGraph();
            graph->setData(keys, values, true);
            graph->setAdaptiveSampling(true);
            graph->setAntialiased(false);
            const TColor color = kColors[c % 10];
            graph->setPen(QPen(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), 1));
            graph->setName(QString::fromStdString(Series[static_cast<std::size_t>(c)]->Title));
        }
        Plot->legend->setVisible(true);
        Plot->rescaleAxes();
        Plot->replot();
    }

    double FirstX() const { return kStep; }
    double LastX() const { return Series.front()->MaxX(); }

    void ZoomBoth(double Lo, double Hi)
    {
        TChartAxis& bottom = Chart.BottomAxis();
        bottom.SetMinMax(Lo, Hi);
        bottom.Automatic = bottom.AutomaticMinimum = bottom.AutomaticMaximum = false;
        if (Plot) Plot->xAxis->setRange(Lo, Hi);
    }

    TGridData Grid;
    TChart Chart;
    std::vector<std::unique_ptr<TKColFastLineSeries>> Series;
    std::unique_ptr<ui::TChartView> View;
    std::unique_ptr<QCustomPlot> Plot;
};

TPlotBench& TenCurves()
{
    static TPlotBench bench(1'000'000, 10, true);
    return bench;
}

void FullRange(TPlotBench& Bench)
{
    Bench.ZoomBoth(Bench.FirstX(), Bench.LastX());
    TChartAxis& bottom = Bench.Chart.BottomAxis();
    bottom.Automatic = true;
    if (Bench.Plot) Bench.Plot->xAxis->setRange(Bench.FirstX(), Bench.LastX());
}

void BM_FullReplot_ChartView(benchmark::State& State)
{
    TPlotBench& bench = TenCurves();
    FullRange(bench);
    for (auto _ : State) {
        // As after a change of the columns: every curve rebuilds its points.
        for (auto& s : bench.Series) s->ForceRebuild();
        bench.View->replot();
    }
}
BENCHMARK(BM_FullReplot_ChartView)->Unit(benchmark::kMillisecond);

void BM_FullReplot_QCPGraph(benchmark::State& State)
{
    TPlotBench& bench = TenCurves();
    FullRange(bench);
    for (auto _ : State) bench.Plot->replot();
}
BENCHMARK(BM_FullReplot_QCPGraph)->Unit(benchmark::kMillisecond);

// 1 % of the range, moved by a few rows each time so the points are rebuilt.
void BM_ZoomedReplot_ChartView(benchmark::State& State)
{
    TPlotBench& bench = TenCurves();
    const double span = bench.LastX() - bench.FirstX();
    const double lo = bench.FirstX() + span / 2;
    int shift = 0;
    for (auto _ : State) {
        const double d = (shift++ % 2) * kStep * 3;
        bench.ZoomBoth(lo + d, lo + span / 100 + d);
        bench.View->replot();
    }
}
BENCHMARK(BM_ZoomedReplot_ChartView)->Unit(benchmark::kMillisecond);

void BM_ZoomedReplot_QCPGraph(benchmark::State& State)
{
    TPlotBench& bench = TenCurves();
    const double span = bench.LastX() - bench.FirstX();
    const double lo = bench.FirstX() + span / 2;
    int shift = 0;
    for (auto _ : State) {
        const double d = (shift++ % 2) * kStep * 3;
        bench.Plot->xAxis->setRange(lo + d, lo + span / 100 + d);
        bench.Plot->replot();
    }
}
BENCHMARK(BM_ZoomedReplot_QCPGraph)->Unit(benchmark::kMillisecond);

// One curve, a window of 10,000 rows, series of growing length.
void BM_ZoomedReplot_OneCurve(benchmark::State& State)
{
    TPlotBench bench(static_cast<std::int32_t>(State.range(0)), 1, false);
    const double lo = bench.LastX() / 2;
    int shift = 0;
    for (auto _ : State) {
        const double d = (shift++ % 2) * kStep * 3;
        bench.ZoomBoth(lo + d, lo + 10'000 * kStep + d);
        bench.View->replot();
    }
}
BENCHMARK(BM_ZoomedReplot_OneCurve)->Arg(100'000)->Arg(1'000'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond);

void BM_ReplotUnchanged_ChartView(benchmark::State& State)
{
    TPlotBench& bench = TenCurves();
    FullRange(bench);
    bench.View->replot();
    for (auto _ : State) bench.View->replot();
}
BENCHMARK(BM_ReplotUnchanged_ChartView)->Unit(benchmark::kMillisecond);

// What an expose or an overlapping window costs: the widget paints its
// buffer, the chart is not drawn again.
void BM_WidgetRepaint_ChartView(benchmark::State& State)
{
    TPlotBench& bench = TenCurves();
    FullRange(bench);
    bench.View->replot();
    QImage target(bench.View->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) bench.View->render(&target);
}
BENCHMARK(BM_WidgetRepaint_ChartView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string shot;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--shot") == 0) {
            shot = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (!shot.empty()) {
        TPlotBench& bench = TenCurves();
        FullRange(bench);
        bench.View->replot();
        bench.View->grab().toImage().save(QString::fromStdString(shot));
        bench.Plot->grab().toImage().save(QString::fromStdString(shot).replace(".png", "-qcpgraph.png"));
    }
    benchmark::Shutdown();
    return 0;
}
