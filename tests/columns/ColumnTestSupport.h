#pragma once
// Shared set-up of the column store suites: a fixed clock, scripted
// prompts, a point as decimal separator and the first-run column defaults.

#include "support/Expect.h"
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumns.h"
#include "support/Fakes.h"

namespace kelvix::testing {

inline constexpr TDateTime kTestNow = 45000.25;  // 14 March 2023, 06:00

class ColumnTest : public ::testing::Test {
protected:
    ColumnTest() : FClock(std::make_shared<TFixedClock>(kTestNow)), FLocale('.', ',') { SetColumnDefaults({}); }
    ~ColumnTest() override { SetColumnDefaults({}); }

    TFakePrompts Prompts;

private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
};

inline std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }


}  // namespace kelvix::testing
