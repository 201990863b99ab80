#pragma once
// Display defaults of new columns, taken from the user's preferences. The
// settings layer installs them at start and whenever the preferences change.

#include <cstdint>

#include "core/base/Types.h"

namespace kelvix {

struct TColumnDefaults {
    // The preference defaults of a first run.
    TValueFormat ValueFormat = TValueFormat::vfGeneral;
    std::int32_t Digits = 9;
    std::int32_t Width = 110;
};

TColumnDefaults ColumnDefaults();
void SetColumnDefaults(const TColumnDefaults& Defaults);

}  // namespace kelvix
