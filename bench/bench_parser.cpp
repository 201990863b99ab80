// Evaluating a compiled formula per data row: C1*C2+Sin(C1) over a million
// rows with the expression parser (a column formula's inner loop), against
// muparser's bulk evaluation on one thread and a hand-written loop.
//
//   bench_parser [--benchmark_filter=...]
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
#include <muParser.h>
#include <random>
#include <string>
#include <vector>

#include "calc/parser/KParser.h"

using namespace kelvix;

namespace {

// Times one formula, C1*C2+Sin(C1), computed five ways over the same rows: the parser per row with
// GetValue, with TryGetValue, and with a finite check per row plus a fault-flag check per block,
// then muparser's bulk Eval and a hand-written loop. The parser benchmarks bind C1 and C2 by
// address to local doubles, so each row is fed in by writing those locals before the call. After
// timing, every result except the hand-written one is spot-checked against the formula. main then
// prints the per-row times the reporter gathered, with two ratios.
constexpr std::size_t kRows = 1000000;

// Seeded with 42, so every run and every benchmark sees the same rows: C1 in [0, 10), C2 in [-5,
// 5).
struct TColumns {
    std::vector<double> C1, C2;
    TColumns() : C1(kRows), C2(kRows)
    {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> d1(0.0, 10.0), d2(-5.0, 5.0);
        for (std::size_t i = 0; i < kRows; ++i) {
            C1[i] = d1(random);
            C2[i] = d2(random);
        }
    }
};

// The function-local static is built on the first call and then shared. Each benchmark calls this
// before its timed loop, so building the columns is never timed.
const TColumns& Columns()
{
    static const TColumns columns;
    return columns;
}

void SetRowCounter(benchmark::State& state)
{
    // Items are rows, so items/s reads as rows per second; for example, 5 iterations give
    // 5,000,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}

void CheckAgainstHandWritten(const std::vector<double>& out, const char* who)
{
    const TColumns& c = Columns();
    // A step of 997 checks 1004 rows (0 through 999,991). The tolerance is relative with a floor
    // of 1, so it becomes absolute 1e-12 when |expected| < 1. A mismatch aborts, so a wrong result
    // never reports a time.
    for (std::size_t i = 0; i < kRows; i += 997) {
        const double expected = c.C1[i] * c.C2[i] + std::sin(c.C1[i]);
        if (std::fabs(out[i] - expected) > 1e-12 * std::max(1.0, std::fabs(expected))) {
            std::fprintf(stderr, "%s: row %zu gives %.17g, expected %.17g\n", who, i, out[i], expected);
            std::abort();
        }
    }
}

void BM_KParserGetValue(benchmark::State& state)
{
    const TColumns& c = Columns();
    std::vector<double> out(kRows);
    double c1 = 0, c2 = 0;
    TKParser parser;
    // The parser reads c1 and c2 through these pointers at each GetValue. They are declared before
    // the parser, so they outlive it, and each must hold the row's value before the call.
    parser.AddVarPointer("C1", &c1);
    parser.AddVarPointer("C2", &c2);
    parser.ParseExpression("C1*C2+Sin(C1)");
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRows; ++i) {
            c1 = c.C1[i];
            c2 = c.C2[i];
            out[i] = parser.GetValue();
        }
        // Keeps the compiler from treating the writes to out as dead and dropping them.
        benchmark::ClobberMemory();
    }
    CheckAgainstHandWritten(out, "GetValue");
    SetRowCounter(state);
}
BENCHMARK(BM_KParserGetValue)->Unit(benchmark::kMillisecond);

// The same with the fault check a column formula needs per row.
void BM_KParserTryGetValue(benchmark::State& state)
{
    const TColumns& c = Columns();
    std::vector<double> out(kRows);
    double c1 = 0, c2 = 0;
    TKParser parser;
    parser.AddVarPointer("C1", &c1);
    parser.AddVarPointer("C2", &c2);
    parser.ParseExpression("C1*C2+Sin(C1)");
    std::size_t faults = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRows; ++i) {
            c1 = c.C1[i];
            c2 = c.C2[i];
            // The result goes into out[i] either way. Faults are only counted here and checked
            // after timing, so the check never leaves the timed loop.
            if (!parser.TryGetValue(out[i])) ++faults;
        }
        benchmark::ClobberMemory();
    }
    if (faults != 0) std::abort();
    CheckAgainstHandWritten(out, "TryGetValue");
    SetRowCounter(state);
}
BENCHMARK(BM_KParserTryGetValue)->Unit(benchmark::kMillisecond);

// A block-checked loop: non-finite results per row, the flags once per
// block of 1024 rows.
void BM_KParserBlockChecked(benchmark::State& state)
{
    const TColumns& c = Columns();
    std::vector<double> out(kRows);
    double c1 = 0, c2 = 0;
    TKParser parser;
    parser.AddVarPointer("C1", &c1);
    parser.AddVarPointer("C2", &c2);
    parser.ParseExpression("C1*C2+Sin(C1)");
    std::size_t faults = 0;
    for (auto _ : state) {
        // Cleared at the start of each pass, so a flag left from an earlier pass or benchmark is
        // not counted.
        TCustomKParser::ClearFaultFlags();
        for (std::size_t block = 0; block < kRows; block += 1024) {
            // Caps the last block: 1,000,000 rows are 976 full blocks of 1024 plus one block of
            // 576.
            const std::size_t end = std::min(kRows, block + 1024);
            for (std::size_t i = block; i < end; ++i) {
                c1 = c.C1[i];
                c2 = c.C2[i];
                out[i] = parser.GetValue();
                if (!std::isfinite(out[i])) ++faults;
            }
            if (TCustomKParser::FaultFlagsRaised()) ++faults;
        }
        benchmark::ClobberMemory();
    }
    if (faults != 0) std::abort();
    CheckAgainstHandWritten(out, "block-checked");
    SetRowCounter(state);
}
BENCHMARK(BM_KParserBlockChecked)->Unit(benchmark::kMillisecond);

void BM_MuparserBulkOneThread(benchmark::State& state)
{
    const TColumns& c = Columns();
    std::vector<double> out(kRows);
    // These copies are made once, outside the timing, because DefineVar takes non-const pointers.
    std::vector<double> c1 = c.C1, c2 = c.C2;  // muparser wants non-const arrays
    mu::Parser parser;
    parser.DefineVar("C1", c1.data());
    parser.DefineVar("C2", c2.data());
    parser.SetExpr("C1*C2+sin(C1)");
    for (auto _ : state) {
        // One call computes all kRows rows, reading C1[i] and C2[i] from the bound arrays into
        // out[i].
        parser.Eval(out.data(), static_cast<int>(kRows));
        benchmark::ClobberMemory();
    }
    CheckAgainstHandWritten(out, "muparser");
    SetRowCounter(state);
}
BENCHMARK(BM_MuparserBulkOneThread)->Unit(benchmark::kMillisecond);

void BM_HandWritten(benchmark::State& state)
{
    const TColumns& c = Columns();
    std::vector<double> out(kRows);
    for (auto _ : state) {
        const double* a = c.C1.data();
        const double* b = c.C2.data();
        double* o = out.data();
        for (std::size_t i = 0; i < kRows; ++i) o[i] = a[i] * b[i] + std::sin(a[i]);
        benchmark::ClobberMemory();
    }
    SetRowCounter(state);
}
BENCHMARK(BM_HandWritten)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    kelvix::bench::LimitOpenMpToOneThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The row count is passed in so the reporter can turn each benchmark's time into nanoseconds
    // per row.
    kelvix::bench::TRatioReporter reporter(static_cast<double>(kRows));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& t = reporter.NsPerRow;
    // Returns NaN when a benchmark did not run, for example one excluded by --benchmark_filter, so
    // the printed ratios show nan rather than failing.
    const auto at = [&](const char* name) {
        const auto it = t.find(name);
        return it == t.end() ? std::nan("") : it->second;
    };
    const double ours = at("BM_KParserGetValue");
    const double checked = at("BM_KParserTryGetValue");
    const double block = at("BM_KParserBlockChecked");
    const double mu = at("BM_MuparserBulkOneThread");
    const double hand = at("BM_HandWritten");
    std::printf(
        "\nns/row: parser %.2f, with TryGetValue %.2f, block-checked %.2f, muparser bulk (1 thread) %.2f, "
        "hand-written %.2f\n",
        ours, checked, block, mu, hand);
    // A ratio below 1 means the parser needs fewer nanoseconds per row than the other way.
    std::printf("parser / muparser bulk: %.2f (goal <= 1)\n", ours / mu);
    std::printf("parser / hand-written:  %.2f (goal <= 3)\n", ours / hand);
    return 0;
}
