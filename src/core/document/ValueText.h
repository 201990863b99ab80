#pragma once
// Fast number text for the data files: the shortest general form of a value
// and the strict reading of a field, without allocations per value.

#include <cstddef>
#include <string_view>

namespace kelvix {

// Room for the longest general form ("-1.23456789012345E-308").
inline constexpr std::size_t kValueTextCapacity = 32;

// Writes FloatToStrGeneral(Value, 15, DecimalSeparator) into Out and
// returns its length.
std::size_t FormatValueGeneral15(double Value, char DecimalSeparator, char* Out);

// Reads a trimmed, non-empty field: optional sign, digits with at most one
// DecimalSeparator (the other separator is refused), optional exponent;
// also "INF"/"NAN" in any letter case as the writer produces them. Values
// below the smallest double read as zero; overflow fails.
bool ParseValueField(std::string_view Field, char DecimalSeparator, double& Value);

}  // namespace kelvix
