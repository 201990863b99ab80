// Chi-square evaluations per second of the test model: through the fit
// thread's row objective (trial vector into the parameters, stop check,
// evaluation counter) against the model's own chi-square called in a loop;
// and a whole row-by-row fit for the engine and grid overhead on top.
//
//   bench_fitthread [--benchmark_repetitions=5]
//
// After the table the objective's overhead over the direct loop is printed
// (CPU time, fastest repetition of each).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/testmodel/ExpDecayModel.h"
#include "model/thread/ParamFitThread.h"

using namespace kelvix;

namespace {

constexpr std::int32_t kRows = 1000;

// A generated decay document with the model bound to it: amplitude and
// offset fitted per row, the decay time fixed.
struct TDecayBench {
    TGridData Grid;
    TExpDecayModel Model;

    explicit TDecayBench(std::int32_t Rows)
    {
        TDataColumns& cols = Grid.DataColumns();
        cols.SetRowCount(Rows);
        for (const char* name : {"x", "Signal", "Slope", "Amplitude fit", "Offset fit", "Signal fit"}) {
            cols.AddColumn();
            cols.GetColumnByIndex(cols.ColCount())->SetName(name);
        }
        for (std::int32_t r = 1; r <= Rows; ++r) {
            const double x = 0.01 * r, a = 2.0 + 0.001 * r, b = 0.3 + 0.0005 * r;
            cols.GetColumnByIndex(1)->SetValueAsUnscaledDouble(r, x);
            cols.GetColumnByIndex(2)->SetValueAsUnscaledDouble(r, TExpDecayModel::SignalAt(a, 2.0, b, x));
            cols.GetColumnByIndex(3)->SetValueAsUnscaledDouble(r, TExpDecayModel::SlopeAt(a, 2.0, x));
        }
        Model.Create();
        Model.SetIncludeSlope(true);
        Model.Initialize(&Grid);
        auto vector = [](TModelParam& p, std::int32_t Steps, double Start, double Stop, bool Log) {
            p.Fit = true;
            p.SetVctr(true);
            p.Steps = Steps;
            p.Start = Start;
            p.Stop = Stop;
            p.Log = Log;
        };
        vector(Model.Amplitude(), 5, 0.5, 8, true);
        vector(Model.Offset(), 3, -1, 1, false);
        Model.Tau().InValue = 2.0;
    }

    TParamFitRows Rows(std::int32_t Count) const
    {
        TParamFitRows rows;
        for (std::int32_t r = 1; r <= Count; ++r) rows.push_back({r, r == 1});
        return rows;
    }
};

// Trial values that vary like a simplex's do, so nothing is hoisted; a row
// gets 64 evaluations, about what one simplex run spends on it.
double Trial(std::int64_t i) { return 2.0 + 1e-3 * static_cast<double>(i & 63); }
std::int32_t RowIndex(std::int64_t i) { return static_cast<std::int32_t>((i >> 6) % kRows); }

void BM_ModelChiSqrDirect(benchmark::State& State)
{
    TDecayBench b(kRows);
    // Through the model interface, as every caller of a model does (the
    // compiler would otherwise call this one model's function directly).
    TCustomModelForm* model = &b.Model;
    benchmark::DoNotOptimize(model);
    double sum = 0.0;
    std::int64_t i = 0;
    std::int32_t row = 1;
    for (auto _ : State) {
        if ((i & 63) == 0) row = 1 + RowIndex(i);
        b.Model.Amplitude().InValue = Trial(i);
        b.Model.Tau().InValue = 2.0;
        b.Model.Offset().InValue = 0.3;
        sum += model->GetChiSqr(row);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ModelChiSqrDirect);

void BM_ThreadRowObjective(benchmark::State& State)
{
    TDecayBench b(kRows);
    TParamFitThread fit(b.Model, b.Rows(kRows));
    fit.Prepare();
    TDoubleArray params{2.0, 2.0, 0.3};  // Amplitude, Tau, Offset
    bool stop = false;
    double sum = 0.0;
    std::int64_t i = 0;
    for (auto _ : State) {
        params[0] = Trial(i);
        if ((i & 63) == 0) fit.SetCurrentRow(RowIndex(i));
        sum += fit.RowObjective(params, stop);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    if (fit.ChiSqrCount() != static_cast<std::uint64_t>(State.iterations())) State.SkipWithError("evaluations not counted");
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ThreadRowObjective);

// A whole fit of 200 rows on the calling thread; items are evaluations.
void BM_RowByRowFit(benchmark::State& State)
{
    TDecayBench b(200);
    std::uint64_t evaluations = 0;
    for (auto _ : State) {
        TParamFitThread fit(b.Model, b.Rows(200));
        fit.Execute();
        if (!fit.Finished()) State.SkipWithError(fit.ErrorMessage().c_str());
        evaluations += fit.ChiSqrCount();
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(evaluations));
    State.counters["evaluations/fit"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RowByRowFit)->Unit(benchmark::kMillisecond);

// Remembers the fastest CPU time per evaluation of each benchmark (the
// machine is shared: wall time mostly measures the neighbours).
class TOverheadReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Reports) override
    {
        for (const Run& r : Reports) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
            const double ns = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            const std::string& name = r.run_name.function_name;
            if (!NsPerEvaluation.contains(name) || ns < NsPerEvaluation[name]) NsPerEvaluation[name] = ns;
        }
        ConsoleReporter::ReportRuns(Reports);
    }
    std::map<std::string, double> NsPerEvaluation;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TOverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& ns = reporter.NsPerEvaluation;
    if (ns.contains("BM_ModelChiSqrDirect") && ns.contains("BM_ThreadRowObjective")) {
        const double direct = ns.at("BM_ModelChiSqrDirect");
        const double objective = ns.at("BM_ThreadRowObjective");
        std::printf("\nchi-square direct:      %8.1f ns/evaluation (%.2f M/s)\n", direct, 1e3 / direct);
        std::printf("through the objective:  %8.1f ns/evaluation (%.2f M/s)\n", objective, 1e3 / objective);
        std::printf("objective overhead:     %+8.1f %%\n", (objective / direct - 1.0) * 100.0);
    }
    return 0;
}
