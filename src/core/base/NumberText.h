#pragma once
// Numbers as text: the lenient reading used for every number the user types
// or the program keeps as text, and the display forms of values.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvix {

// Strict conversion with the given decimal separator: optional blanks
// around, sign, digits with at most one separator, optional exponent. No
// thousands separators, no NAN/INF. Fails on overflow.
bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator);
// Decimal integer with optional sign and blanks around; fails outside int32.
bool TryStrToInt(std::string_view text, std::int32_t& value);
// As TryStrToInt, also accepting a "0x" or "$" hexadecimal prefix.
bool TryStrToIntHex(std::string_view text, std::int32_t& value);

// Blanks removed; the user's decimal separator, then the other one; "NAN"
// and "-NAN" give NaN. Raises EStrToFloatError "<text> is not a valid float.".
double LenientStrToFloat(std::string_view text);
bool TryLenientStrToFloat(std::string_view text, double& value);

// Shortest general form with up to `precision` significant digits: fixed
// notation unless the number needs more than `precision` integer digits or
// is below 1E-5, then d.dddE-x. NaN gives "NAN", infinities "INF"/"-INF".
std::string FloatToStrGeneral(double value, int precision, char decimalSeparator);
// Scientific form with `precision` significant digits and an exponent of at
// least `exponentDigits` digits, sign always written (1.2300E+3).
std::string FloatToStrExponent(double value, int precision, int exponentDigits, char decimalSeparator);
// Fixed form with `decimals` decimals; at most `precision` significant digits,
// larger numbers fall back to the general form.
std::string FloatToStrFixed(double value, int precision, int decimals, char decimalSeparator);

// The same with the user's decimal separator; general form with 15 digits.
std::string FloatToStr(double value);

std::string TrimText(std::string_view text);

}  // namespace kelvix
