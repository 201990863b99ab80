// Exporting a document of 1,000,000 rows x 15 columns: the delimited text
// form (to memory and to a file), the ".xlsx" work book and, at its row
// limit, the ".xls" form. MB/s counts the bytes written.
//
//   bench_export [--benchmark_filter=...]
// Files go to $KELVIX_BENCH_DIR (default /tmp/kelvix-bench) and are removed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "calc/export/DataExport.h"
#include "calc/export/XlsxExport.h"
#include "core/base/Types.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/GridData.h"
#include "BenchDocuments.h"
#include "core/stream/Stream.h"

namespace fs = std::filesystem;
using namespace kelvix;

namespace {

// Time plus seven pairs of frequency and dissipation shift columns, as named by MakeShiftDocument.
constexpr std::int32_t kRows = 1000000;
constexpr std::int32_t kCols = 15;

using bench::BenchDir;

// Time, then frequency and dissipation shifts of seven overtones, a few cells empty.
const TGridData& BigDocument()
{
    // Built once and shared by every benchmark. With 997, rows 997, 1994 and so on are empty in
    // the shift columns; the time column is always filled.
    static const std::unique_ptr<TGridData> doc = bench::MakeShiftDocument(kRows, kCols, 997);
    return *doc;
}

// Counts the bytes and throws them away.
class TNullStream : public TStream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(const void*, std::size_t n) override { FSize += static_cast<std::int64_t>(n); }
    std::int64_t Position() const override { return FSize; }
    void Seek(std::int64_t) override {}
    std::int64_t Size() const override { return FSize; }

private:
    std::int64_t FSize = 0;
};

// Bytes per run times iterations gives the bytes/s figure. "MB" is the size of one output, and
// rows/s divides the rows of one run by the time of one iteration.
void SetRates(benchmark::State& state, std::int64_t bytesPerRun, std::int64_t rows)
{
    state.SetBytesProcessed(bytesPerRun * static_cast<std::int64_t>(state.iterations()));
    state.counters["MB"] = static_cast<double>(bytesPerRun) / 1e6;
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TextToMemory(benchmark::State& state)
{
    const TGridData& doc = BigDocument();
    // The range is computed once, outside the timed loop, unlike the file benchmarks, which
    // compute it inside.
    const TExportRange range = GetExportRange(doc, {});
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A new stream each iteration, so the count starts from zero; bytes keeps the last run's
        // total.
        TNullStream out;
        WriteText(doc, range, "\t", true, out);
        bytes = out.Size();
    }
    SetRates(state, bytes, range.RowCount());
}
BENCHMARK(BM_TextToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextFile(benchmark::State& state)
{
    const TGridData& doc = BigDocument();
    const std::string file = (BenchDir() / "export-15x1M.txt").string();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Each iteration overwrites the same file. Its size is read here because the file is
        // removed after the loop.
        SaveTextFile(file, doc, GetExportRange(doc, {}), "\t", true);
        bytes = static_cast<std::int64_t>(fs::file_size(file));
    }
    fs::remove(file);
    SetRates(state, bytes, kRows);
}
BENCHMARK(BM_TextFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XlsxFile(benchmark::State& state)
{
    const TGridData& doc = BigDocument();
    const std::string file = (BenchDir() / "export-15x1M.xlsx").string();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        SaveXlsxFile(file, doc, GetExportRange(doc, {}), true);
        bytes = static_cast<std::int64_t>(fs::file_size(file));
    }
    fs::remove(file);
    SetRates(state, bytes, kRows);
}
// Fixed at two iterations, since each writes a complete work book of a million rows.
BENCHMARK(BM_XlsxFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_XlsFileAtRowLimit(benchmark::State& state)
{
    const TGridData& doc = BigDocument();
    TExportRange range = GetExportRange(doc, {});
    // Keeps only the first kXlsMaxRows row indexes, the most the ".xls" form holds.
    range.RowIndexes.resize(kXlsMaxRows);
    const std::string file = (BenchDir() / "export-15x65534.xls").string();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        SaveXlsFile(file, doc, range, true);
        bytes = static_cast<std::int64_t>(fs::file_size(file));
    }
    fs::remove(file);
    // The rate counts the truncated row count, not kRows.
    SetRates(state, bytes, kXlsMaxRows);
}
BENCHMARK(BM_XlsFileAtRowLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Uses the library's default main and console reporter; no ratios are printed after the table.
BENCHMARK_MAIN();
