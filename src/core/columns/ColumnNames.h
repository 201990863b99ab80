#pragma once
// Name handling shared by the column set and the model tagging.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvix {

// Case-insensitive comparison of UTF-8 names, folding the letters of the
// Windows-1252 repertoire (names are stored in that code page).
bool SameColumnName(std::string_view a, std::string_view b);

// A decimal integer that may have leading blanks and a sign but nothing
// after its digits ("3 " is not read, " 3" is).
bool ReadPlainInteger(std::string_view text, std::int32_t& value);

// "F_n:oo" / "D_n:oo": F or D, "_", a sensor digit 1..4, ":", then an
// overtone 1..99 in the two characters that follow.
bool ParseSensorColumnName(std::string_view name, std::int32_t& sensor, std::int32_t& overtone);

}  // namespace kelvix
