#pragma once
// What a child window may ask of the main window without knowing it. The
// main window installs the handlers; until it does the requests do nothing.

#include <functional>

namespace kelvix::ui {

struct TShellRequests {
    // Opens the formula window (made once), shown and in front.
    std::function<void()> ShowFormulaWindow;
    // The command states of the main window are to be computed again (after
    // an edit changed what undo or save may do).
    std::function<void()> UpdateCommandStates;
};

TShellRequests& ShellRequests();

inline void RequestFormulaWindow()
{
    if (ShellRequests().ShowFormulaWindow) ShellRequests().ShowFormulaWindow();
}

inline void RequestCommandStateUpdate()
{
    if (ShellRequests().UpdateCommandStates) ShellRequests().UpdateCommandStates();
}

}  // namespace kelvix::ui
