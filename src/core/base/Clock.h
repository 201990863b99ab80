#pragma once
// The clock that stamps column identities; tests install a fixed one.

#include <memory>

#include "core/base/Types.h"

namespace kelvix {

class IClock {
public:
    virtual ~IClock() = default;
    // The current local date and time, millisecond resolution.
    virtual TDateTime Now() const = 0;
};

class TSystemClock : public IClock {
public:
    TDateTime Now() const override;
};

const IClock& Clock();
void SetClock(std::shared_ptr<const IClock> clock);

class TScopedClock {
public:
    explicit TScopedClock(std::shared_ptr<const IClock> clock);
    ~TScopedClock();
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;

private:
    std::shared_ptr<const IClock> FPrevious;
};

}  // namespace kelvix
