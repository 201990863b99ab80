#pragma once
// Display formats of column values: their names, their numeric codes in
// files, and the text a value shows in a given format.

#include <cstdint>
#include <string>

#include "core/base/Types.h"

namespace kelvix {

// "Fixed", "Exponent", "General", "String".
std::string ValueFormatToString(TValueFormat ValueFormat);
TValueFormat StringToValueFormat(const std::string& Text);
// 11, 12, 13, 30: the codes used in streams and column format strings.
std::int32_t ValueFormatToCode(TValueFormat ValueFormat);
TValueFormat CodeToValueFormat(std::int32_t Code);

// The text of a value in the given format with the user's decimal
// separator; the empty value gives empty text.
std::string FormatColumnValue(TValueFormat ValueFormat, std::int32_t Digits, double Value);

}  // namespace kelvix
