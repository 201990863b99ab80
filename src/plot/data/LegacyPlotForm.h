#pragma once
// What the plot documents of the older kind need from their window (the
// legacy plot window): it is created by the window host, and the window
// layer hands out this interface for it through LegacyPlotHooks().

#include <functional>
#include <string>

#include "core/base/WindowHost.h"
#include "core/stream/Stream.h"

namespace kelvix {

class TDataConnection;
class TPlotData;

class ILegacyPlotForm {
public:
    virtual ~ILegacyPlotForm() = default;
    // Binds the window to the plot and its bundle's document and draws it;
    // false when it cannot be shown.
    virtual bool Initialize(TPlotData& PlotData, TDataConnection& DataConnection) = 0;
    virtual void Update() = 0;
    virtual void UpdateName() = 0;
    // The chart's appearance, as a companion file or into a stream; false
    // when it could not be written.
    virtual bool SaveChartToFile(const std::string& FileName) = 0;
    virtual bool SaveChartToStream(TStream& Stream) = 0;
};

struct TLegacyPlotHooks {
    // The window's interface for a legacy plot window the host created.
    std::function<ILegacyPlotForm*(IWindowHost& Host, TWindowId Form)> FormOf;
    // The folder of the user's default chart templates, ending in "/";
    // without it the windows use the built-in defaults and write no file.
    std::function<std::string()> TemplateFolder;
    // Where legacy plot windows open, and where the last one closed.
    std::function<TWindowRect()> GetWindowPlacement;
    std::function<void(const TWindowRect&)> SetWindowPlacement;
};

TLegacyPlotHooks& LegacyPlotHooks();

}  // namespace kelvix
