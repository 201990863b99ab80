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
#include "core/stream/Stream.h"

namespace fs = std::filesystem;
using namespace kelvix;

namespace {

constexpr std::int32_t kRows = 1000000;
constexpr std::int32_t kCols = 15;

fs::path BenchDir()
{
    const char* env = std::getenv("KELVIX_BENCH_DIR");
    fs::path dir = env != nullptr ? env : "/tmp/kelvix-bench";
    fs::create_directories(dir);
    return dir;
}

// Time, then frequency and dissipation shifts of seven overtones: values
// with the digits of real recordings, a few cells empty.
const TGridData& BigDocument()
{
    static const std::unique_ptr<TGridData> doc = [] {
        SetColumnDefaults({});
        auto d = std::make_unique<TGridData>();
        d->DataColumns().SetColCount(kCols);
        d->DataColumns().SetRowCount(kRows);
        for (std::int32_t c = 1; c <= kCols; ++c) {
            TDataColumn& column = *d->DataColumns().GetColumnByIndex(c);
            column.SetName(c == 1 ? "Time_1" : (c % 2 == 0 ? "F_1:" : "D_1:") + std::to_string(c / 2 * 2 - 1));
            const auto values = column.ValuesAsDouble();
            for (std::int32_t r = 1; r <= kRows; ++r) {
                const double t = r * 0.0731;
                double v = 0;
                if (c == 1)
                    v = t;
                else if (c % 2 == 0)
                    v = -12.5 * c * (1 - std::exp(-t / 3000)) + 0.01 * std::sin(r * 0.37);
                else
                    v = 1.7e-6 * c * (1 - std::exp(-t / 2500)) + 1e-9 * std::cos(r * 0.41);
                values[static_cast<std::size_t>(r)] = (r % 997 == 0 && c > 1) ? kEmptyValue : v;
            }
            column.MarkChanged();
        }
        d->Update();
        return d;
    }();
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

void SetRates(benchmark::State& state, std::int64_t bytesPerRun, std::int64_t rows)
{
    state.SetBytesProcessed(bytesPerRun * static_cast<std::int64_t>(state.iterations()));
    state.counters["MB"] = static_cast<double>(bytesPerRun) / 1e6;
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TextToMemory(benchmark::State& state)
{
    const TGridData& doc = BigDocument();
    const TExportRange range = GetExportRange(doc, {});
    std::int64_t bytes = 0;
    for (auto _ : state) {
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
BENCHMARK(BM_XlsxFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_XlsFileAtRowLimit(benchmark::State& state)
{
    const TGridData& doc = BigDocument();
    TExportRange range = GetExportRange(doc, {});
    range.RowIndexes.resize(kXlsMaxRows);
    const std::string file = (BenchDir() / "export-15x65534.xls").string();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        SaveXlsFile(file, doc, range, true);
        bytes = static_cast<std::int64_t>(fs::file_size(file));
    }
    fs::remove(file);
    SetRates(state, bytes, kXlsMaxRows);
}
BENCHMARK(BM_XlsFileAtRowLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
