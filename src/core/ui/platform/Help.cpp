#include "core/ui/platform/Help.h"

#include <utility>

namespace kelvix::ui {

namespace {
std::function<void(int)>& Handler()
{
    static std::function<void(int)> handler;
    return handler;
}
}  // namespace

void ShowHelp(int context)
{
    // A copy: the handler may replace itself while it runs.
    const auto handler = Handler();
    if (handler) handler(context);
}

std::function<void(int context)> SetHelpHandler(std::function<void(int context)> handler)
{
    return std::exchange(Handler(), std::move(handler));
}

}  // namespace kelvix::ui

#include "core/ui/platform/ShellRequests.h"

namespace kelvix::ui {

TShellRequests& ShellRequests()
{
    static TShellRequests requests;
    return requests;
}

}  // namespace kelvix::ui
