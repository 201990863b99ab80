#include "app/cli/CliRender.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "app/cli/ui/WindowSystem.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/document/SafeFileWriter.h"
#include "plot/data/PlotContainer.h"
#include "plot/ui/chart/ChartView.h"

namespace kelvix::cli {

namespace {

// Removes the picture drawn beside the output file on every way out.
class TScratchFile {
public:
    explicit TScratchFile(std::string Name) : FName(std::move(Name)) {}
    ~TScratchFile()
    {
        std::error_code ec;
        std::filesystem::remove(FName, ec);
    }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

}  // namespace

void RenderPlotToFile(TPlotContainer& Plot, int Width, int Height, const std::string& FileName)
{
    RenderChartToPictureFile(Plot.Chart(), Width, Height, FileName);
}

void RenderChartToPictureFile(TChart& Chart, int Width, int Height, const std::string& FileName)
{
    // Only this command pays for the window system, for the drawing alone.
    const TScopedWindowSystem windowSystem;
    // The picture is drawn beside the target, then written over it by the
    // safe writer: a failure on the way keeps the older file.
    const std::filesystem::path target(FileName);
    const std::string ext = ExtractFileExt(FileName);
    TScratchFile scratch((target.parent_path() / ("." + target.stem().string() + ".drawing-" + std::to_string(::getpid()) + ext)).string());
    // Missing folders are made, as for the program's other files.
    std::error_code ec;
    if (!target.parent_path().empty()) std::filesystem::create_directories(target.parent_path(), ec);
    try {
        ui::RenderChartToFile(Chart, Width, Height, scratch.Name());
    } catch (const std::exception& e) {
        // Name the file being saved, not the drawing beside it.
        std::string text = e.what();
        for (std::size_t at = text.find(scratch.Name()); at != std::string::npos; at = text.find(scratch.Name(), at + FileName.size())) {
            text.replace(at, scratch.Name().size(), FileName);
        }
        throw Exception(text);
    }
    std::ifstream in(scratch.Name(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw Exception("Could not read the drawing of \"" + FileName + "\"");
    if (bytes.empty()) throw Exception("Could not draw the plot into \"" + FileName + "\"");
    TSafeFileWriter file(FileName);
    file.Stream().Write(bytes.data(), bytes.size());
    file.Commit();
}

}  // namespace kelvix::cli
