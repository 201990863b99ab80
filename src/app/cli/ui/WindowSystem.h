#pragma once
// The window system for the commands that draw pictures, and only for them.

#include <memory>

class QApplication;

namespace kelvix::cli {

// Starts the widget application while it lives, unless one runs already.
// It needs no screen: the offscreen platform draws as any other, unless
// QT_QPA_PLATFORM names one (a display that cannot be reached would end
// the program). Ending it lets the libraries below release what they hold.
class TScopedWindowSystem {
public:
    TScopedWindowSystem();
    ~TScopedWindowSystem();
    TScopedWindowSystem(const TScopedWindowSystem&) = delete;
    TScopedWindowSystem& operator=(const TScopedWindowSystem&) = delete;

private:
    std::unique_ptr<QApplication> FApplication;
};

}  // namespace kelvix::cli
