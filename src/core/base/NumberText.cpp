/*
 * Parses numbers from text and formats doubles with a chosen decimal separator. Formatting goes
 * through ToDecimal, which rounds a value to a significant-digit string and an exponent; the
 * general, exponent and fixed formatters lay those digits out. Parsing copies the accepted
 * characters into a buffer with '.' as separator and hands it to std::from_chars; the lenient
 * variants drop spaces and also try the other separator.
 */
#include "core/base/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/base/Errors.h"
#include "core/base/Locale.h"

namespace kelvix {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Sign, digit string without leading zeros (trailing zeros stripped) and
// decimal exponent such that value = 0.d1d2d3... x 10^Exponent, rounded to
// `precision` significant digits.
struct TDecimal {
    bool Negative = false;
    std::string Digits;  // empty for zero
    int Exponent = 0;
};

TDecimal ToDecimal(double value, int precision)
{
    TDecimal d;
    d.Negative = std::signbit(value);
    if (value == 0.0) {
        d.Negative = false;
        return d;
    }
    // %.*e prints precision-1 digits after the point, so the mantissa has exactly precision
    // significant digits; e.g. 1234.5 at precision 3 prints 1.23e+03.
    precision = std::clamp(precision, 1, 18);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    // buf: d.ddddde[+-]xx
    std::string s(buf);
    const std::size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    mant.erase(std::remove(mant.begin(), mant.end(), '.'), mant.end());
    int exp10 = std::atoi(s.c_str() + e + 1);
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    d.Digits = mant;
    d.Exponent = exp10 + 1;
    if (d.Digits.empty()) d.Negative = false;
    return d;
}

std::string ExponentText(int exp, int minDigits, bool alwaysSign)
{
    std::string out;
    if (exp < 0) out.push_back('-');
    else if (alwaysSign) out.push_back('+');
    std::string digits = std::to_string(std::abs(exp));
    // Pads with zeros to minDigits after the sign; e.g. -5 with three digits gives "-005".
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    return out + digits;
}

std::string SpecialText(double value)
{
    // Every caller passes a non-finite value, so anything not NaN is an infinity.
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string TrimText(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    if (b == e) return false;
    char buf[128];
    std::size_t n = 0;
    std::size_t i = b;
    bool negative = false;
    // One optional sign, then digits with at most one separator; a second separator ends the
    // mantissa and then fails the i != e check.
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t mantDigits = 0;
    bool seenSep = false;
    for (; i < e; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++mantDigits;
        } else if (c == decimalSeparator && !seenSep) {
            seenSep = true;
        } else {
            break;
        }
        if (n + 1 >= sizeof buf) return false;
        // The separator is stored as '.', so "3,5" read with ',' becomes "3.5" for from_chars.
        buf[n++] = (c == decimalSeparator) ? '.' : c;
    }
    if (mantDigits == 0) return false;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        buf[n++] = 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) buf[n++] = text[i++];
        std::size_t expDigits = 0;
        while (i < e && text[i] >= '0' && text[i] <= '9') {
            if (n + 1 >= sizeof buf) return false;
            buf[n++] = text[i++];
            ++expDigits;
        }
        // An exponent marker needs at least one digit: "1e" and "1e+" fail.
        if (expDigits == 0) return false;
    }
    if (i != e) return false;
    double v = 0.0;
    const auto res = std::from_chars(buf, buf + n, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, overflow is an error.
        std::string tmp(buf, n);
        // strtod tells the out-of-range cases apart: infinity means overflow, while an underflow
        // gives a tiny or zero value that is kept.
        const double approx = std::strtod(tmp.c_str(), nullptr);
        if (std::isinf(approx)) return false;
        v = approx;
    } else if (res.ec != std::errc() || res.ptr != buf + n) {
        return false;
    }
    // The sign is applied after parsing; the buffer never holds one before the mantissa.
    value = negative ? -v : v;
    return true;
}

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    const std::string t = TrimText(text);
    if (t.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        i = 1;
    }
    if (i >= t.size()) return false;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Stops once past 2147483648, the magnitude of the int32 minimum, so the int64 cannot
        // overflow however many digits follow; the check below still rejects +2147483648.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool TryStrToIntHex(std::string_view text, std::int32_t& value)
{
    const std::string t = TrimText(text);
    std::size_t start = 0;
    // Hex needs a 0x or $ prefix and at least one more character; anything else is read as
    // decimal.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) start = 2;
    else if (t.size() > 1 && t[0] == '$') start = 1;
    if (start == 0) return TryStrToInt(t, value);
    std::uint32_t v = 0;
    const auto res = std::from_chars(t.data() + start, t.data() + t.size(), v, 16);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
    // The 32-bit pattern becomes signed, e.g. $FFFFFFFF gives -1.
    value = static_cast<std::int32_t>(v);
    return true;
}

bool TryLenientStrToFloat(std::string_view text, double& value)
{
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c != ' ') s.push_back(c);
    }
    // Tries the locale's separator first, then ',' or, when the locale already uses ',', '.', so
    // "1,5" and "1.5" both read as 1.5.
    const char sep = UserLocale().DecimalSeparator();
    if (TryStrToFloat(s, value, sep)) return true;
    if (TryStrToFloat(s, value, sep == ',' ? '.' : ',')) return true;
    // NAN is matched exactly and case-sensitively; infinities are not accepted.
    if (s == "NAN" || s == "-NAN") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

double LenientStrToFloat(std::string_view text)
{
    double v = 0.0;
    if (TryLenientStrToFloat(text, v)) return v;
    std::string s;
    for (char c : text) {
        if (c != ' ') s.push_back(c);
    }
    throw EStrToFloatError(s + " is not a valid float.");
}

std::string FloatToStrGeneral(double value, int precision, char decimalSeparator)
{
    if (!std::isfinite(value)) return SpecialText(value);
    precision = std::clamp(precision, 1, 18);
    const TDecimal d = ToDecimal(value, precision);
    // Zero, including -0.0, prints as "0" since ToDecimal gives it no digits.
    if (d.Digits.empty()) return "0";
    std::string out = d.Negative ? "-" : "";
    const int nd = static_cast<int>(d.Digits.size());
    // Scientific form when the integer part needs more than precision digits or the value is below
    // 0.0001; e.g. 12345 at precision 3 is Digits "123", Exponent 5, printed 1.23E4.
    if (d.Exponent > precision || d.Exponent < -3) {
        out.push_back(d.Digits[0]);
        if (nd > 1) {
            out.push_back(decimalSeparator);
            out.append(d.Digits, 1, std::string::npos);
        }
        out += 'E';
        out += ExponentText(d.Exponent - 1, 0, false);
        return out;
    }
    // An exponent of zero or below means zeros after the point; e.g. 0.0012 is Digits "12",
    // Exponent -2, printed 0.0012.
    if (d.Exponent <= 0) {
        out += '0';
        out.push_back(decimalSeparator);
        out.append(static_cast<std::size_t>(-d.Exponent), '0');
        out += d.Digits;
    } else if (nd <= d.Exponent) {
        out += d.Digits;
        out.append(static_cast<std::size_t>(d.Exponent - nd), '0');
    } else {
        out.append(d.Digits, 0, static_cast<std::size_t>(d.Exponent));
        out.push_back(decimalSeparator);
        out.append(d.Digits, static_cast<std::size_t>(d.Exponent), std::string::npos);
    }
    return out;
}

std::string FloatToStrExponent(double value, int precision, int exponentDigits, char decimalSeparator)
{
    if (!std::isfinite(value)) return SpecialText(value);
    precision = std::clamp(precision, 1, 18);
    const TDecimal d = ToDecimal(value, precision);
    std::string digits = d.Digits;
    // Pads the digits to exactly precision, so zero prints as 0.00E+00 at precision 3 with two
    // exponent digits.
    digits.resize(static_cast<std::size_t>(precision), '0');
    std::string out = d.Negative ? "-" : "";
    out.push_back(digits[0]);
    if (precision > 1) {
        out.push_back(decimalSeparator);
        out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, std::clamp(exponentDigits, 0, 4), true);
    return out;
}

std::string FloatToStrFixed(double value, int precision, int decimals, char decimalSeparator)
{
    if (!std::isfinite(value)) return SpecialText(value);
    precision = std::clamp(precision, 1, 18);
    decimals = std::clamp(decimals, 0, 255);
    const TDecimal whole = ToDecimal(value, precision);
    // An integer part wider than precision falls back to the general, scientific form.
    if (whole.Exponent > precision) return FloatToStrGeneral(value, precision, decimalSeparator);
    // Round to the decimals asked for, but to no more than `precision`
    // significant digits.
    std::string digits;
    int exponent = 0;
    bool negative = std::signbit(value);
    const int wanted = whole.Digits.empty() ? 0 : whole.Exponent + decimals;
    // wanted counts the significant digits the requested decimals need; when it reaches precision,
    // the digits already rounded to precision are used and later places print as zeros.
    if (wanted >= precision) {
        digits = whole.Digits;
        exponent = whole.Exponent;
    } else {
        char buf[400];
        // Otherwise printf rounds at the requested place; e.g. 3.14159 with 2 decimals prints
        // 3.14, giving digits "314" and exponent 1.
        std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
        std::string s(buf);
        const std::size_t dot = s.find('.');
        const int intLen = static_cast<int>(dot == std::string::npos ? s.size() : dot);
        s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
        std::size_t lead = 0;
        while (lead < s.size() && s[lead] == '0') ++lead;
        digits = s.substr(lead);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        // Leading zeros shift the exponent; e.g. 0.0123 with 3 decimals prints 0.012, s "0012",
        // lead 2, digits "12", exponent 1 - 2 = -1.
        exponent = intLen - static_cast<int>(lead);
    }
    // A value that rounds to zero loses its sign, so -0.001 with 2 decimals prints 0.00.
    if (digits.empty()) negative = false;
    std::string out = negative ? "-" : "";
    // integer part
    if (digits.empty() || exponent <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < exponent; ++i) out.push_back(i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0');
    }
    if (decimals > 0) {
        out.push_back(decimalSeparator);
        for (int k = 0; k < decimals; ++k) {
            // Decimal place k takes the digit at index exponent + k; negative indices are zeros
            // before the first significant digit.
            const int idx = exponent + k;  // digit index in `digits`
            out.push_back(!digits.empty() && idx >= 0 && idx < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(idx)] : '0');
        }
    }
    return out;
}

// Fifteen significant digits with the locale's separator; e.g. 0.1 gives Digits "1", Exponent 0,
// printed 0.1.
std::string FloatToStr(double value) { return FloatToStrGeneral(value, 15, UserLocale().DecimalSeparator()); }

}  // namespace kelvix
