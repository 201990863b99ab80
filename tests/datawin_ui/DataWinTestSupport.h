#pragma once
// A document in its bundle with a data window on it, a scripted prompt
// service and an in-process clipboard.

#include <QDir>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>

#include "calc/ui/datawin/FormData.h"
#include "core/base/Clipboard.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "support/Fakes.h"

namespace kelvix::testing {

class TClipboardGuard {
public:
    TClipboardGuard() { SetClipboard(&Clip); }
    ~TClipboardGuard() { SetClipboard(nullptr); }
    TMemoryClipboard Clip;
};

// Keeps the hooks a test replaces and puts them back afterwards.
class THooksGuard {
public:
    THooksGuard() : FSaved(ui::DataWindowHooks()) {}
    ~THooksGuard() { ui::DataWindowHooks() = FSaved; }

private:
    ui::TDataWindowHooks FSaved;
};

inline QString ScreenshotDir()
{
    const char* dir = std::getenv("KELVIX_SCREENSHOT_DIR");
    const QString path = dir != nullptr && *dir != 0 ? QString::fromLocal8Bit(dir) : QDir::currentPath();
    QDir().mkpath(path);
    return path;
}

// Fills column c, row r with c * 100 + r.
inline void FillNumbers(TGridData& Data)
{
    for (std::int32_t c = 1; c <= Data.ColCount(); ++c) {
        for (std::int32_t r = 1; r <= Data.DataRowCount(); ++r) Data.DataColumns().SetValueAsDouble(c, r, c * 100 + r);
    }
}

}  // namespace kelvix::testing
