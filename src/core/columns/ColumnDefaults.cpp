#include "core/columns/ColumnDefaults.h"

#include <mutex>

namespace kelvix {

namespace {

// A fit thread may create output columns while the main thread holds the
// preferences dialog; the copy under a lock keeps both sides consistent.
std::mutex gDefaultsMutex;
TColumnDefaults gDefaults;

}  // namespace

TColumnDefaults ColumnDefaults()
{
    std::lock_guard lock(gDefaultsMutex);
    return gDefaults;
}

void SetColumnDefaults(const TColumnDefaults& Defaults)
{
    std::lock_guard lock(gDefaultsMutex);
    gDefaults = Defaults;
}

}  // namespace kelvix
