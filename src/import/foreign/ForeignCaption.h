#pragma once
// What a column caption of an export says beyond its role: the sensor
// marker, the unit and whether the values are shifts or divided by the
// overtone. Shared by recognition and the document builder.

#include <cstdint>
#include <string>

namespace kelvix::foreign {

struct TCaption {
    std::string Base;     // lower case, without sensor marker, unit and "delta"; '_' and '-' as blanks
    std::string RawBase;  // lower case, without sensor marker and unit, '_' kept
    std::string Unit;     // lower case, trimmed; "" = none
    std::int32_t Sensor = -1;  // from a marker ("ch2", "Sensor 2", "ch0", ...); -1 = none
    bool Delta = false;       // "delta", "Δ", "d" before f/D: the values are shifts
    bool Divided = false;     // "f/n", "F3/3": the values are divided by the overtone
};

TCaption ParseCaption(const std::string& caption);

// Unit texts that mean dissipation in units of 1E-6.
bool IsMicroUnit(const std::string& unit);
// Hz per unit of a frequency column ("hz", "khz", "mhz"); 1 for anything else.
double FrequencyUnitFactor(const std::string& unit);

}  // namespace kelvix::foreign
