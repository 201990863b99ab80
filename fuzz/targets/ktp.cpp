// A ".ktp" plot file (first byte 0) or a ".kpt" plot template (else).
#include "FuzzSupport.h"
#include "plot/chart/Chart.h"
#include "plot/files/PlotFile.h"

// The first byte picks the extension, .ktp for 0 and .kpt otherwise; the rest is written to that
// file and loaded into a plot model over a fresh chart.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    if (size == 0) return 0;
    const bool plot = data[0] == 0;
    const std::string file = fuzz::InputFile(data + 1, size - 1, plot ? ".ktp" : ".kpt");
    fuzz::Expect([&] {
        TChart chart;
        TPlotExModel model(chart);
        if (plot)
            model.LoadFromFile(file);
        else
            model.LoadPlotTemplateEx(file);
    });
    return 0;
}
