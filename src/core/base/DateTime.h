#pragma once
// TDateTime arithmetic: days since 30 December 1899, fraction = time of day.

#include <cstdint>
#include <string>

#include "core/base/Types.h"

namespace kelvix {

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

TDateTime EncodeDateTime(const TDateTimeParts& parts);
TDateTimeParts DecodeDateTime(TDateTime value);

// Delphi-style format codes: yyyy yy mm m dd d hh h nn n ss s zzz, and text
// in double or single quotes copied as it stands.
std::string FormatDateTime(const std::string& format, TDateTime value);

}  // namespace kelvix
