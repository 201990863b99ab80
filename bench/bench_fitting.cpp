// The fitting engines in the shapes the program uses them:
//   - one simplex run per data row of a model fit, its objective a
//     chi-square over a few overtones (the objective here is cheap, so the
//     figure is the engine's own cost per evaluation);
//   - the noise estimate of a 2000-point signal (plot window, modeling center);
//   - a Langmuir isotherm fit with Levenberg-Marquardt (affinity analysis).
//
//   bench_fitting [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "model/fitting/LMFit.h"
#include "model/fitting/PolyFit.h"
#include "model/fitting/Simplex.h"

using namespace kelvix;

namespace {

void BM_SimplexRowFit(benchmark::State& State)
{
    // Four fitted parameters of seven, six measured values per row.
    const TDoubleArray Measured{-55.0, 1.2, -163.0, 3.1, -270.0, 4.9};
    TSimplex Simplex;
    Simplex.SetUseConstraints(true);
    Simplex.SetConstraints(TSimpConstraints(7, {true, -1e3, 1e3}));
    const TSimpFuncOfObject ChiSqr = [&](const TDoubleArray& p, bool&) {
        double Sum = 0.0;
        for (int n = 0; n < 3; ++n) {
            const double Overtone = 2 * n + 1;
            const double F = -p[0] * Overtone * (1.0 + p[2] * Overtone * Overtone) + p[1];
            const double D = p[3] * Overtone * 0.1 + p[4];
            Sum += (F - Measured[2 * n]) * (F - Measured[2 * n]) + (D - Measured[2 * n + 1]) * (D - Measured[2 * n + 1]);
        }
        return Sum;
    };
    const TIntegerArray ToFit{0, 2, 3, 4};
    long long Calls = 0;
    for (auto _ : State) {
        TDoubleArray Params{40.0, 0.0, 0.01, 8.0, 0.5, 1.0, 1.0};
        Simplex.Fit(Params, ToFit, ChiSqr);
        Calls += Simplex.FuncCallCount();
        benchmark::DoNotOptimize(Params.data());
    }
    State.counters["evaluations/run"] = benchmark::Counter(static_cast<double>(Calls), benchmark::Counter::kAvgIterations);
    State.counters["ns/evaluation"] =
        benchmark::Counter(static_cast<double>(Calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimplexRowFit)->Unit(benchmark::kMicrosecond);

void BM_NoiseEstimate(benchmark::State& State)
{
    std::mt19937_64 Random(7);
    std::normal_distribution<double> Noise(0.0, 0.05);
    TDoubleArray x, y;
    for (int i = 0; i < 2000; ++i) {
        x.push_back(i * 0.5);
        y.push_back(-20.0 * (1.0 - std::exp(-i / 500.0)) + Noise(Random));
    }
    for (auto _ : State) benchmark::DoNotOptimize(EstimateNoise(x, y, static_cast<int>(State.range(0)), 2));
}
BENCHMARK(BM_NoiseEstimate)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_LangmuirFit(benchmark::State& State)
{
    const TDoubleArray c{0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0};
    TDoubleArray r;
    for (double x : c) r.push_back(30.0 * 0.8 * x / (1.0 + 0.8 * x) * (1.0 + 0.01 * std::sin(x)));
    TLMFit Fit;
    Fit.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    for (auto _ : State) {
        TDoubleArray p{10.0, 0.1};
        benchmark::DoNotOptimize(Fit.Execute(c, r, {0, 1}, p));
    }
}
BENCHMARK(BM_LangmuirFit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
