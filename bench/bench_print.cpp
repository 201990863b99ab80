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
#include "BenchDocuments.h"

namespace fs = std::filesystem;
using namespace kelvix;
using namespace kelvix::ui;
using TClock = std::chrono::steady_clock;

namespace {

constexpr std::int32_t kRows = 100000;
constexpr std::int32_t kCols = 15;

using bench::BenchDir;

// Time, then frequency and dissipation shifts of seven overtones.
TGridData& BigDocument()
{
    static const std::unique_ptr<TGridData> doc = bench::MakeShiftDocument(kRows, kCols);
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
