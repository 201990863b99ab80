/*
 * Keeps a process-wide clock in a mutex-guarded slot that starts as the system clock. SetClock
 * swaps it, and TScopedClock saves the current clock, installs another and puts the saved one back
 * when it goes out of scope.
 */
#include "core/base/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "core/base/DateTime.h"

namespace kelvix {

namespace {

std::mutex gClockMutex;

std::shared_ptr<const IClock>& Slot()
{
    static std::shared_ptr<const IClock> current = std::make_shared<TSystemClock>();
    return current;
}

}  // namespace

TDateTime TSystemClock::Now() const
{
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Whole seconds for localtime_r; the millisecond remainder is added back separately below.
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    TDateTimeParts p;
    p.Year = local.tm_year + 1900;
    p.Month = local.tm_mon + 1;
    p.Day = local.tm_mday;
    p.Hour = local.tm_hour;
    p.Minute = local.tm_min;
    p.Second = local.tm_sec;
    p.Millisecond = static_cast<int>(ms % 1000);
    return EncodeDateTime(p);
}

const IClock& Clock()
{
    std::lock_guard lock(gClockMutex);
    return *Slot();
}

void SetClock(std::shared_ptr<const IClock> clock)
{
    std::lock_guard lock(gClockMutex);
    // A null clock resets the slot to the system clock, so the slot is never empty.
    Slot() = clock ? std::move(clock) : std::make_shared<TSystemClock>();
}

TScopedClock::TScopedClock(std::shared_ptr<const IClock> clock)
{
    {
        std::lock_guard lock(gClockMutex);
        // Read under the lock, which is released before SetClock takes the same non-recursive
        // mutex itself.
        FPrevious = Slot();
    }
    SetClock(std::move(clock));
}

TScopedClock::~TScopedClock() { SetClock(FPrevious); }

}  // namespace kelvix
