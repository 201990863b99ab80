#include "app/cli/CliRender.h"

#include "core/base/Errors.h"

namespace kelvix::cli {

void RenderPlotToFile(TPlotContainer&, int, int, const std::string&)
{
    throw Exception("Pictures of plots are not available yet");
}

}  // namespace kelvix::cli
