#pragma once
// The program's QApplication: an error that escapes a window's event handler
// is shown as a message instead of ending the program with the user's
// unsaved work.

#include <QApplication>
#include <exception>

#include "core/base/PromptService.h"

namespace kelvix::ui {

// Delivers one event through `Deliver`; an exception it raises is shown with
// the prompt service and the event counts as not handled.
template <class TDeliver>
bool DeliverCatchingErrors(TDeliver&& Deliver)
{
    try {
        return Deliver();
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    } catch (...) {
        Prompts().ShowError("An unexpected error occurred");
    }
    return false;
}

class TKelvixApplication : public QApplication {
public:
    TKelvixApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* Receiver, QEvent* Event) override
    {
        return DeliverCatchingErrors([&] { return QApplication::notify(Receiver, Event); });
    }
};

}  // namespace kelvix::ui
