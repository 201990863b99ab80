#pragma once
// The generator of the default chart templates of plots of the older kind
// (line, scatter, double Y and 3D): charts of pre-styled series whose tag
// codes name the curve slot each stands for. It runs without a window when
// a template cannot be read, and at first start.

#include <cstdint>
#include <string>

#include "plot/files/LegacyChartFile.h"

namespace kelvix {

inline constexpr const char* kCouldNotCreateOrLoadPlotTemplates = "Could not create or load plot templates for old plot files";
inline constexpr int kLegacyTemplateSeriesCount = 20;

// "KelvixLineTemplate.kps", "KelvixScatterTemplate.kps",
// "KelvixDoubleYTemplate.kps", "Kelvix3DTemplate.kps"; empty for other kinds.
std::string LegacyTemplateFileName(std::int32_t PlotType);

class TFormPlotDefaults {
public:
    // Create mode: the four charts are built at once.
    TFormPlotDefaults();

    // The chart of a kind as the generator makes it.
    static TLegacyChartDescription BuildChart(std::int32_t PlotType);
    const TLegacyChartDescription& Chart(std::int32_t PlotType) const;

    // Writes the charts into the folder in the order line, scatter, double
    // Y, 3D; stops at the first file it cannot write (the write error).
    void Save(const std::string& Folder) const;

private:
    TLegacyChartDescription FCharts[4];
};

// The template of a kind from the folder; when it cannot be read the
// generator writes fresh ones and the read is tried again. Raises
// "Could not create or load plot templates for old plot files" when
// that fails too. An empty folder gives the built-in chart.
TLegacyChartDescription LoadLegacyTemplate(const std::string& Folder, std::int32_t PlotType);

// At start: writes the templates that are missing or unreadable in the
// folder; false when one could not be written.
bool EnsureLegacyTemplates(const std::string& Folder);

}  // namespace kelvix
