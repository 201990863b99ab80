#include "core/columns/ValueFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"

namespace kelvix {

namespace {

[[noreturn]] void ThrowUndefined() { throw Exception("Undefined value format"); }

// Halfway cases are rounded away from zero, as a reader of the digits
// expects (2.5 -> 3, 0.125 -> 0.13, 1.005 -> 1.01); the number formatting
// below rounds the binary value, which sends 2.5 to 2 and 1.005 to 1.00.
// A halfway case is a value whose decimal form, one digit longer than
// shown, ends in 5 and reads back as the same double. Only forms of up to
// 15 significant digits are trusted to be the number as typed.
constexpr int kTrustedDigits = 15;

bool IsShortestHalfway(const char* text, double magnitude, std::size_t lastDigitPos)
{
    return text[lastDigitPos] == '5' && std::strtod(text, nullptr) == magnitude;
}

double AwayFromZero(double v) { return std::nextafter(v, v < 0 ? -HUGE_VAL : HUGE_VAL); }

// Value for a form rounded to `digits` significant digits.
double TieAdjustedSignificant(double v, int digits)
{
    digits = std::clamp(digits, 1, 18);
    if (v == 0.0 || !std::isfinite(v) || digits + 1 > kTrustedDigits) return v;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits, std::fabs(v));
    const char* e = std::strchr(buf, 'e');
    if (e == nullptr || e == buf) return v;
    return IsShortestHalfway(buf, std::fabs(v), static_cast<std::size_t>(e - buf - 1)) ? AwayFromZero(v) : v;
}

// Value for a fixed form with `decimals` decimals and at most 18
// significant digits.
double TieAdjustedFixed(double v, int decimals)
{
    decimals = std::clamp(decimals, 0, 255);
    if (v == 0.0 || !std::isfinite(v)) return v;
    char probe[64];
    std::snprintf(probe, sizeof probe, "%.17e", std::fabs(v));
    const char* e = std::strchr(probe, 'e');
    if (e == nullptr) return v;
    const int exponent10 = std::atoi(e + 1);
    const int checkedDigits = exponent10 + 1 + decimals + 1;
    if (checkedDigits < 1 || checkedDigits > kTrustedDigits) return v;
    char buf[320];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals + 1, std::fabs(v));
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) return v;
    return IsShortestHalfway(buf, std::fabs(v), static_cast<std::size_t>(n - 1)) ? AwayFromZero(v) : v;
}

}  // namespace

std::string ValueFormatToString(TValueFormat ValueFormat)
{
    switch (ValueFormat) {
        case TValueFormat::vfFixed: return "Fixed";
        case TValueFormat::vfExponent: return "Exponent";
        case TValueFormat::vfGeneral: return "General";
        case TValueFormat::vfString: return "String";
    }
    ThrowUndefined();
}

TValueFormat StringToValueFormat(const std::string& Text)
{
    if (Text == "Fixed") return TValueFormat::vfFixed;
    if (Text == "Exponent") return TValueFormat::vfExponent;
    if (Text == "General") return TValueFormat::vfGeneral;
    if (Text == "String") return TValueFormat::vfString;
    ThrowUndefined();
}

std::int32_t ValueFormatToCode(TValueFormat ValueFormat)
{
    switch (ValueFormat) {
        case TValueFormat::vfFixed: return 11;
        case TValueFormat::vfExponent: return 12;
        case TValueFormat::vfGeneral: return 13;
        case TValueFormat::vfString: return 30;
    }
    ThrowUndefined();
}

TValueFormat CodeToValueFormat(std::int32_t Code)
{
    switch (Code) {
        case 11: return TValueFormat::vfFixed;
        case 12: return TValueFormat::vfExponent;
        case 13: return TValueFormat::vfGeneral;
        case 30: return TValueFormat::vfString;
        default: ThrowUndefined();
    }
}

std::string FormatColumnValue(TValueFormat ValueFormat, std::int32_t Digits, double Value)
{
    if (IsEmptyValue(Value)) return {};
    const char sep = UserLocale().DecimalSeparator();
    switch (ValueFormat) {
        case TValueFormat::vfFixed: return FloatToStrFixed(TieAdjustedFixed(Value, Digits), 18, Digits, sep);
        case TValueFormat::vfExponent: return FloatToStrExponent(TieAdjustedSignificant(Value, Digits), Digits, 0, sep);
        case TValueFormat::vfGeneral: return FloatToStrGeneral(TieAdjustedSignificant(Value, Digits), Digits, sep);
        case TValueFormat::vfString: return FloatToStrGeneral(Value, 15, sep);
    }
    ThrowUndefined();
}

}  // namespace kelvix
