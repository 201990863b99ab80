// A column formula over a million rows: C3=C1*C2+Sin(C1) computed by the
// formula operation's row loop and by the whole operation (undo snapshot
// included), against muparser's bulk evaluation on one thread and a
// hand-written loop. The literal row-by-row form (RowHaveValues, then
// GetRowResult with its fault check) is measured for comparison.
//
//   bench_formula [--benchmark_filter=...]
// Nanoseconds per row and the ratios are printed after the table.
//
// Debian's muparser is built with OpenMP; its bulk mode is held to one thread
// by calling omp_set_num_threads(1) at the start of main (looked up at run
// time in the OpenMP runtime that muparser brings in).

#include <benchmark/benchmark.h>

#include "RowBenchSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <muParser.h>
#include <random>
#include <string>
#include <vector>

#include "calc/formula/CalcFormula.h"
#include "calc/formula/FormulaParser.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/GridData.h"
#include "core/undo/Undo.h"

using namespace kelvix;

namespace {

constexpr std::int32_t kRows = 1000000;
const char* const kFormula = "C3=C1*C2+Sin(C1)";

struct TColumns {
    std::vector<double> C1, C2;
    TColumns() : C1(kRows), C2(kRows)
    {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> d1(0.0, 10.0), d2(-5.0, 5.0);
        for (std::size_t i = 0; i < C1.size(); ++i) {
            C1[i] = d1(random);
            C2[i] = d2(random);
        }
    }
};

const TColumns& Columns()
{
    static const TColumns columns;
    return columns;
}

// A document of three columns: the two inputs and an empty result column.
std::unique_ptr<TGridData> MakeDocument()
{
    SetColumnDefaults({});
    auto doc = std::make_unique<TGridData>();
    doc->SetColCount(3);
    doc->SetDataRowCount(kRows);
    const TColumns& c = Columns();
    TDataColumns& columns = doc->DataColumns();
    for (std::int32_t r = 1; r <= kRows; ++r) {
        const auto i = static_cast<std::size_t>(r - 1);
        columns.SetValueAsDouble(1, r, c.C1[i]);
        columns.SetValueAsDouble(2, r, c.C2[i]);
    }
    doc->RebuildRowMapping();
    return doc;
}

void SetRowCounter(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}

void CheckResults(const double* out, const char* who)
{
    const TColumns& c = Columns();
    for (std::size_t i = 0; i < c.C1.size(); i += 997) {
        const double expected = c.C1[i] * c.C2[i] + std::sin(c.C1[i]);
        if (std::fabs(out[i] - expected) > 1e-12 * std::max(1.0, std::fabs(expected))) {
            std::fprintf(stderr, "%s: row %zu gives %.17g, expected %.17g\n", who, i + 1, out[i], expected);
            std::abort();
        }
    }
}

void CheckDocument(const TGridData& doc, const char* who)
{
    CheckResults(doc.DataColumns().GetColumnByIndex(3)->ValuesAsDouble().data() + 1, who);
}

// The operation's row loop: blocks of rows, one fault check per block.
void BM_FormulaComputeRows(benchmark::State& state)
{
    auto doc = MakeDocument();
    TFormulaParser parser;
    std::int32_t result = 0;
    parser.ParseFormula(doc->DataColumns(), kFormula, result);
    for (auto _ : state) {
        const TFormulaRowsResult run = parser.ComputeRows(result, 1, kRows);
        if (run.Faulted || run.ComputedRows != kRows) std::abort();
        benchmark::ClobberMemory();
    }
    CheckDocument(*doc, "ComputeRows");
    SetRowCounter(state);
}
BENCHMARK(BM_FormulaComputeRows)->Unit(benchmark::kMillisecond);

class TBenchFormulaWindow : public IFormulaWindow {
public:
    std::string FormulaText() const override { return kFormula; }
    void FormulaSucceeded() override { ++Succeeded; }
    void FormulaFailed() override { std::abort(); }
    bool AutomaticallyUpdatePlots() const override { return false; }
    int Succeeded = 0;
};

// The whole operation through the undo stack: parsing, the undo snapshot of
// the result column, the row loop. The stack is emptied outside the timing.
void BM_CalcFormulaOperation(benchmark::State& state)
{
    auto doc = MakeDocument();
    TBenchFormulaWindow window;
    TUndo undo;
    for (auto _ : state) {
        if (!undo.AddOperation(std::make_unique<TCalcFormula>(*doc, window))) std::abort();
        state.PauseTiming();
        undo.ClearUndoBuffer();
        state.ResumeTiming();
    }
    CheckDocument(*doc, "TCalcFormula");
    SetRowCounter(state);
}
BENCHMARK(BM_CalcFormulaOperation)->Unit(benchmark::kMillisecond);

// Row by row through the public row interface, a fault check per row.
void BM_FormulaRowByRow(benchmark::State& state)
{
    auto doc = MakeDocument();
    TFormulaParser parser;
    std::int32_t result = 0;
    parser.ParseFormula(doc->DataColumns(), kFormula, result);
    TDataColumns& columns = doc->DataColumns();
    for (auto _ : state) {
        for (std::int32_t r = 1; r <= kRows; ++r) {
            if (!parser.RowHaveValues(r)) continue;
            double v = 0;
            if (!parser.TryGetRowResult(r, v)) std::abort();
            columns.SetValueAsDouble(result, r, v);
        }
        benchmark::ClobberMemory();
    }
    CheckDocument(*doc, "row by row");
    SetRowCounter(state);
}
BENCHMARK(BM_FormulaRowByRow)->Unit(benchmark::kMillisecond);

void BM_MuparserBulkOneThread(benchmark::State& state)
{
    const TColumns& c = Columns();
    std::vector<double> out(c.C1.size());
    std::vector<double> c1 = c.C1, c2 = c.C2;  // muparser wants non-const arrays
    mu::Parser parser;
    parser.DefineVar("C1", c1.data());
    parser.DefineVar("C2", c2.data());
    parser.SetExpr("C1*C2+sin(C1)");
    for (auto _ : state) {
        parser.Eval(out.data(), kRows);
        benchmark::ClobberMemory();
    }
    CheckResults(out.data(), "muparser");
    SetRowCounter(state);
}
BENCHMARK(BM_MuparserBulkOneThread)->Unit(benchmark::kMillisecond);

void BM_HandWritten(benchmark::State& state)
{
    const TColumns& c = Columns();
    std::vector<double> out(c.C1.size());
    for (auto _ : state) {
        const double* a = c.C1.data();
        const double* b = c.C2.data();
        double* o = out.data();
        for (std::size_t i = 0; i < out.size(); ++i) o[i] = a[i] * b[i] + std::sin(a[i]);
        benchmark::ClobberMemory();
    }
    CheckResults(out.data(), "hand-written");
    SetRowCounter(state);
}
BENCHMARK(BM_HandWritten)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    kelvix::bench::LimitOpenMpToOneThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kelvix::bench::TRatioReporter reporter(static_cast<double>(kRows));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& t = reporter.NsPerRow;
    const auto at = [&](const char* name) {
        const auto it = t.find(name);
        return it == t.end() ? std::nan("") : it->second;
    };
    const double loop = at("BM_FormulaComputeRows");
    const double operation = at("BM_CalcFormulaOperation");
    const double rowByRow = at("BM_FormulaRowByRow");
    const double mu = at("BM_MuparserBulkOneThread");
    const double hand = at("BM_HandWritten");
    std::printf(
        "\nns/row: formula row loop %.2f, whole operation %.2f, row by row %.2f, muparser bulk (1 thread) %.2f, "
        "hand-written %.2f\n",
        loop, operation, rowByRow, mu, hand);
    std::printf("row loop / muparser bulk:  %.2f (goal <= 1)\n", loop / mu);
    std::printf("row loop / hand-written:   %.2f (goal <= 3)\n", loop / hand);
    std::printf("operation / muparser bulk: %.2f\n", operation / mu);
    std::printf("operation / hand-written:  %.2f\n", operation / hand);
    return 0;
}
