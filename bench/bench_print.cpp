// Printing the data grid of 100,000 rows x 15 columns to a PDF file on Qt's
// offscreen platform: the time until the first page is finished (the
// printer is asked for the second page) and the time for the whole job,
// with the number of page layouts the job made.
//
//   bench_print [--benchmark_filter=...]
// The file goes to $KELVIX_BENCH_DIR (default /tmp/kelvix-bench) and is removed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QPrinter>

#include "calc/ui/dialogs/CalcDialogs.h"
#include "calc/ui/dialogs/GridPrinter.h"
#include "core/base/Types.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/GridData.h"

namespace fs = std::filesystem;
using namespace kelvix;
using namespace kelvix::ui;
using TClock = std::chrono::steady_clock;

namespace {

constexpr std::int32_t kRows = 100000;
constexpr std::int32_t kCols = 15;

fs::path BenchDir()
{
    const char* env = std::getenv("KELVIX_BENCH_DIR");
    fs::path dir = env != nullptr ? env : "/tmp/kelvix-bench";
    fs::create_directories(dir);
    return dir;
}

// Time, then frequency and dissipation shifts of seven overtones.
TGridData& BigDocument()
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
                values[static_cast<std::size_t>(r)] = v;
            }
            column.MarkChanged();
        }
        d->Update();
        return d;
    }();
    return *doc;
}

// Notes when the first page is done: the job then asks for the second.
class TTimedPrinter : public QPrinter {
public:
    TTimedPrinter() : QPrinter(QPrinter::HighResolution) {}
    bool newPage() override
    {
        if (Pages++ == 0) FirstPage = TClock::now();
        return QPrinter::newPage();
    }
    int Pages = 0;
    TClock::time_point FirstPage;
};

void BM_PrintWholeGrid(benchmark::State& state)
{
    TGridData& doc = BigDocument();
    TGridPrintSettings settings;
    SetDefaultGridPrintSettings(settings, doc);
    const std::string file = (BenchDir() / "print-15x100k.pdf").string();
    double firstPage = 0;
    double pages = 0;
    double layouts = 0;
    for (auto _ : state) {
        TGridPrinter grid(doc, settings);
        TTimedPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        const auto start = TClock::now();
        if (!grid.PrintPages(printer, std::nullopt)) state.SkipWithError("the printer did not start");
        firstPage = std::chrono::duration<double>(printer.FirstPage - start).count();
        pages = printer.Pages + 1;
        layouts = grid.LayoutPasses();
    }
    state.counters["first_page_s"] = firstPage;
    state.counters["pages"] = pages;
    state.counters["layouts"] = layouts;
    fs::remove(file);
}
BENCHMARK(BM_PrintWholeGrid)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
