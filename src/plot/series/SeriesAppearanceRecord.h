#pragma once
// The appearance record of a line series inside its stream block: named,
// typed properties. Integer, enumeration and boolean properties that equal
// their declared default are not stored, and every one of them is reset to
// its default before a record is read, so absent ones take their defaults.
// Texts, doubles and colours are always stored.
//
// Record: int32 n, then n times: 8-bit text (tag 10) property name, byte
// kind (0 int32, 1 double, 2 boolean, 3 wide text), the value. Properties a
// reader does not know are skipped.

#include <cstdint>

#include "core/stream/Stream.h"

namespace kelvix {

class TKCustomLineSeries;

namespace AppearanceKind {
inline constexpr std::uint8_t Integer = 0;
inline constexpr std::uint8_t Double = 1;
inline constexpr std::uint8_t Boolean = 2;
inline constexpr std::uint8_t Text = 3;
}  // namespace AppearanceKind

void WriteSeriesAppearance(const TKCustomLineSeries& Series, TStream& Stream);
void ReadSeriesAppearance(TKCustomLineSeries& Series, TStream& Stream);
// Sets every property with a declared default to it.
void ResetSeriesAppearanceDefaults(TKCustomLineSeries& Series);

}  // namespace kelvix
