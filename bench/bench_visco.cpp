// The viscoelastic model in the fit's inner loop and in a whole fit.
//
//   bench_visco [--benchmark_repetitions=3]
//
// BM_ViscoChiSqr: chi-square evaluations per second of two Voigt layers under
// water, measured relative to water, at five overtones with F and D (ten
// measured values per evaluation), the layer 1 viscosity changing on every
// call as a simplex changes it.
// BM_ViscoIncrementalFit: a row-by-row fit of layer 1 viscosity, shear
// modulus and thickness over 100,000 generated rows, the first row searching
// the start-value grid; items are rows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/thread/ParamFitThread.h"
#include "model/visco/ViscoModel.h"

using namespace kelvix;

namespace {

constexpr double kSigmaF = 0.1;
constexpr double kSigmaD = 1e-8;

// A generated measurement of a layer that changes slowly from row to row,
// with the model bound to it.
struct TViscoBench {
    TGridData Grid;
    TViscoModelForm Model;

    TViscoBench(std::int32_t Rows, bool TwoLayers)
    {
        TDataColumns& cols = Grid.DataColumns();
        cols.SetRowCount(Rows);
        std::vector<std::string> names{"Time"};
        for (std::int32_t n = 3; n <= 11; n += 2) {
            names.push_back("F" + std::to_string(n));
            names.push_back("D" + std::to_string(n));
        }
        for (const char* out : {"L1 visc fit", "L1 shear fit", "L1 thick fit"}) names.push_back(out);
        for (const std::string& name : names) {
            cols.AddColumn();
            cols.GetColumnByIndex(cols.ColCount())->SetName(name);
        }

        // The data come from a second model with the true values.
        TViscoModelForm truth;
        truth.Create();
        truth.SetIncludeLayer2(TwoLayers);
        truth.Param(vpL2Visc).InValue = 5e-3;
        truth.Param(vpL2Shear).InValue = 5e4;
        truth.Param(vpL2Thick).InValue = 1e-7;
        truth.InitializeForFit();
        std::mt19937 random(2024);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (std::int32_t r = 1; r <= Rows; ++r) {
            const double t = static_cast<double>(r - 1) / std::max(Rows - 1, 1);
            truth.Param(vpL1Visc).InValue = 2e-3 * (1 + 0.5 * t);
            truth.Param(vpL1Shear).InValue = 2e5 * (1 + t);
            truth.Param(vpL1Thick).InValue = 8e-8 * (1 + 0.5 * t);
            cols.GetColumnByIndex(1)->SetValueAsUnscaledDouble(r, r);
            for (std::int32_t n = 3; n <= 11; n += 2) {
                double df = 0;
                double dd = 0;
                truth.CalculateShifts(n, df, dd);
                // Columns: Time, F3, D3, F5, D5, ...
                cols.GetColumnByIndex(n - 1)->SetValueAsUnscaledDouble(r, df + kSigmaF * noise(random));
                cols.GetColumnByIndex(n)->SetValueAsUnscaledDouble(r, dd + kSigmaD * noise(random));
            }
        }

        Model.Create();
        Model.SetIncludeLayer2(TwoLayers);
        Model.Initialize(&Grid);
        for (std::int32_t n = 3; n <= 11; n += 2) {
            Model.FVar(n).SetStdDev(kSigmaF);
            Model.DVar(n).SetStdDev(kSigmaD);
        }
        // Layer 2, when there, is known.
        for (std::int32_t i : {vpL2Visc, vpL2Shear, vpL2Thick}) {
            Model.Param(i).Fit = false;
            Model.Param(i).SetVctr(false);
        }
        Model.Param(vpL2Visc).InValue = 5e-3;
        Model.Param(vpL2Shear).InValue = 5e4;
        Model.Param(vpL2Thick).InValue = 1e-7;
        Model.InitializeForFit();
    }
};

void BM_ViscoChiSqr(benchmark::State& State)
{
    constexpr std::int32_t kRows = 1000;
    TViscoBench b(kRows, true);
    if (b.Model.InclRes().size() != 5 || b.Model.Vars().Count() != 10) State.SkipWithError("not five overtones");
    TModelParam& visc = b.Model.Param(vpL1Visc);
    double sum = 0.0;
    std::int64_t i = 0;
    std::int32_t row = 1;
    for (auto _ : State) {
        if ((i & 63) == 0) row = 1 + static_cast<std::int32_t>((i >> 6) % kRows);
        visc.InValue = 2e-3 + 1e-6 * static_cast<double>(i & 63);
        sum += b.Model.GetChiSqr(row);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ViscoChiSqr);

void BM_ViscoIncrementalFit(benchmark::State& State)
{
    const auto rows = static_cast<std::int32_t>(State.range(0));
    TViscoBench b(rows, false);
    TParamFitRows fitRows;
    for (std::int32_t r = 1; r <= rows; ++r) fitRows.push_back({r, r == 1});
    std::uint64_t evaluations = 0;
    double worst = 0;
    for (auto _ : State) {
        b.Model.Param(vpL1Visc).InValue = 1e-4;
        b.Model.Param(vpL1Shear).InValue = 1e7;
        b.Model.Param(vpL1Thick).InValue = 1e-8;
        b.Model.InitializeForFit();
        TParamFitThread fit(b.Model, fitRows);
        fit.SetUseRangeAsFitConstraints(true);
        fit.Execute();
        if (!fit.Finished()) State.SkipWithError(fit.ErrorMessage().c_str());
        evaluations += fit.ChiSqrCount();
        // The last row's thickness against the value it was generated with.
        const double thick = b.Grid.DataColumns().GetColumnByIndex(14)->GetValueAsUnscaledDouble(rows);
        worst = std::max(worst, std::fabs(thick / (8e-8 * 1.5) - 1));
    }
    State.SetItemsProcessed(State.iterations() * rows);
    State.counters["evaluations/row"] = benchmark::Counter(static_cast<double>(evaluations) / rows, benchmark::Counter::kAvgIterations);
    State.counters["last row thick error"] = worst;
}
BENCHMARK(BM_ViscoIncrementalFit)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
