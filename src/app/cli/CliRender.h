#pragma once
// Drawing a plot into a picture file without a screen, for kelvix-cli plot.

#include <string>

namespace kelvix {
class TChart;
class TPlotContainer;
}  // namespace kelvix

namespace kelvix::cli {

// Writes the plot as a picture of Width x Height pixels in the form the
// extension of FileName names (.png, .svg, .pdf), with the window system
// running for the drawing only (TScopedWindowSystem). The old file stays
// when anything fails; raises Exception with the reason.
void RenderPlotToFile(TPlotContainer& Plot, int Width, int Height, const std::string& FileName);
// The same for any chart (an older plot's).
void RenderChartToPictureFile(TChart& Chart, int Width, int Height, const std::string& FileName);

}  // namespace kelvix::cli
