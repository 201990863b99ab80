/*
 * Builds the unit text for an axis title. A scale that is a power of ten with an entry in the
 * prefix table becomes an SI prefix. Any other finite scale is written as a number ahead of the
 * unit, and a negative scale adds a leading minus.
 */
#include "plot/series/ScaledUnit.h"

#include <cmath>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"

namespace kelvix {

namespace {

const char* SIPrefix(int e)
{
    switch (e) {
    case 24: return "Y";
    case 21: return "Z";
    case 18: return "E";
    case 15: return "P";
    case 12: return "T";
    case 9: return "G";
    case 6: return "M";
    case 3: return "k";
    case 2: return "h";
    case 1: return "da";
    case -1: return "d";
    case -2: return "c";
    case -3: return "m";
    case -6: return "u";
    case -9: return "n";
    case -12: return "p";
    case -15: return "f";
    case -18: return "a";
    case -21: return "z";
    case -24: return "y";
    default: return "";
    }
}

}  // namespace

std::string ScaledUnit(const std::string& Unit, double Scale)
{
    if (Scale == 0.0) throw EAssertionFailed("Scale cannot be zero");
    std::string unit = Unit == "kg/ms" ? std::string("Pa\xC2\xB7s") : Unit;
    const double magnitude = std::abs(Scale);
    const double decade = std::log10(magnitude);
    const double e = std::round(decade);
    std::string prefix;
    // The 1E-7 tolerance accepts scales such as 0.001 whose log10 can miss an integer by rounding.
    // For a unit starting with kg, the k is dropped and three decades are added, so kg at scale
    // 1000 gives Mg.
    if (std::isfinite(decade) && std::abs(decade - e) <= 1E-7) {
        int exponent = static_cast<int>(e);
        if (unit.rfind("kg", 0) == 0 && exponent != 0) {
            unit.erase(0, 1);
            exponent += 3;
        }
        prefix = SIPrefix(exponent);
    } else {
        prefix = FloatToStrGeneral(magnitude, 3, UserLocale().DecimalSeparator());
    }
    return (Scale < 0 ? "-" : "") + prefix + unit;
}

}  // namespace kelvix
