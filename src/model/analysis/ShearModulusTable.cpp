/*
 * Turns four moduli over seven overtones into grid texts. Each modulus gets one power-of-ten
 * exponent, taken from the mean of its values or carried over from the modulus before. Each value
 * is printed to three significant digits in that exponent. The table stores texts column by
 * column, with headers in row 0 and frequencies in column 0, and CopyText joins them into
 * tab-separated lines.
 */
#include "model/analysis/ShearModulusTable.h"

#include <cmath>
#include <cstdio>

namespace kelvix {

std::int32_t ShearModulusExponent(const std::array<double, kShearModulusFreqCount>& Values, std::int32_t Previous)
{
    if (std::isnan(Values[0])) return Previous;
    double sum = 0;
    for (double v : Values) sum += v;
    // For a mean of 2.5e6, log10 is 6.4; divided by 3 and minus 1 that gives 1.13, which rounds to
    // 1, so the exponent is 3.
    const double mean = sum / kShearModulusFreqCount;
    // An empty overtone or moduli of 0 have no logarithm: the exponent
    // would be undefined, so the previous one stays.
    if (!std::isfinite(mean) || mean <= 0) return Previous;
    // nearbyint rounds ties to even in the default rounding mode.
    return 3 * static_cast<std::int32_t>(std::nearbyint(std::log10(mean) / 3 - 1));
}

namespace {

// Plain decimal form without trailing zeros.
std::string PlainNumber(double Value, std::int32_t Decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", Decimals < 0 ? 0 : Decimals, Value);
    std::string text = buffer;
    // Zeros are stripped only after a decimal point, so "2350" keeps its zeros; a negative decimal
    // count prints no decimals.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

std::string ShearModulusCellText(double Value, std::int32_t Exponent)
{
    if (std::isnan(Value)) return "";
    const std::string suffix = Exponent != 0 ? "e" + std::to_string(Exponent) : "";
    // Zero shows its exponent even when that is 0, unlike other values.
    if (Value == 0) return "0e" + std::to_string(Exponent);
    const double magnitude = std::fabs(Value);
    // k is the integer part of the decimal logarithm and p decimals of the mantissa are kept: for
    // 2345678 with exponent 3, k is 6, the mantissa 2.345678 rounds to 2.35, and shown is 2350
    // with -1 decimals, printed as "2350e3".
    const auto k = static_cast<std::int32_t>(std::trunc(std::log10(magnitude)));
    const std::int32_t p = magnitude > 1 ? 2 : 3;
    const double shown = std::round(magnitude / std::pow(10.0, k) * std::pow(10.0, p)) / std::pow(10.0, p) *
                         std::pow(10.0, k - Exponent);
    // The digits kept are the p decimals of the mantissa, moved by k - e.
    const std::int32_t decimals = p - (k - Exponent);
    return PlainNumber(Value < 0 ? -shown : shown, decimals > 15 ? 15 : decimals) + suffix;
}

TShearModulusTable::TShearModulusTable(const TShearModulusValues& Values)
{
    for (std::int32_t c = 0; c < kColCount; ++c) FCells[c][0] = kShearModulusHeaders[c];
    for (std::int32_t r = 1; r < kRowCount; ++r) FCells[0][r] = std::to_string(5 * (2 * r - 1));
    // The exponent starts at 3 and is passed along, so a modulus without usable values takes the
    // previous modulus's exponent.
    std::int32_t exponent = 3;
    for (std::int32_t v = 0; v < kShearModulusValueCount; ++v) {
        exponent = ShearModulusExponent(Values[v], exponent);
        FExponents[v] = exponent;
        for (std::int32_t r = 1; r < kRowCount; ++r) FCells[v + 1][r] = ShearModulusCellText(Values[v][r - 1], exponent);
    }
}

std::string TShearModulusTable::CopyText(bool IncludeHeaders) const
{
    // An empty first G2' cell drops both G2 columns; every line, the last included, ends with
    // CRLF.
    const std::int32_t lastCol = FCells[3][1].empty() ? 2 : 4;
    const std::int32_t firstCol = IncludeHeaders ? 0 : 1;
    std::string text;
    for (std::int32_t r = IncludeHeaders ? 0 : 1; r < kRowCount; ++r) {
        for (std::int32_t c = firstCol; c <= lastCol; ++c) {
            if (c > firstCol) text += '\t';
            text += FCells[c][r];
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace kelvix
