/*
 * Converts doubles to and from the text of data fields. FormatValueGeneral15 rounds the shortest
 * round-trip digits from std::to_chars to 15 significant digits. It then lays them out
 * positionally or with an E exponent, in a buffer of kValueTextCapacity bytes, with no terminator.
 * ParseValueField strips a sign, accepts INF/NAN, and hands the rest to std::from_chars, in place
 * when the separator is '.' and through a rebuilt buffer otherwise, with strtod only for
 * out-of-range results.
 */
#include "core/document/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace kelvix {

namespace {

// Significant digits kept; past this decimal exponent the output switches to E notation.
constexpr int kPrecision = 15;

// Copies the text without its NUL and returns the end of what was written, so callers get the
// length by subtracting Out.
char* CopyText(char* out, const char* text)
{
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// Only a is upper-cased, so b must already be upper case: "inf" and "Inf" match "INF".
bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

std::size_t FormatValueGeneral15(double Value, char DecimalSeparator, char* Out)
{
    char* o = Out;
    if (std::isnan(Value)) return static_cast<std::size_t>(CopyText(o, "NAN") - Out);
    if (std::isinf(Value)) return static_cast<std::size_t>(CopyText(o, Value < 0 ? "-INF" : "INF") - Out);
    if (Value == 0.0) {
        *o = '0';
        return 1;
    }

    // Digits d1d2...dn and exponent E with |Value| ~ 0.d1d2...dn x 10^E,
    // rounded to 15 significant digits. The shortest round-trip digits lie
    // on the same side of every 15-digit rounding midpoint as the value
    // itself (a midpoint between them would be a shorter or closer
    // round-trip form), so rounding those digits gives the same result;
    // only a tail of exactly "5" needs the exact value.
    char sci[64];
    const double a = std::fabs(Value);
    char digits[24];
    int nd = 0;
    int exp10 = 0;
    // Reads scientific output such as "1.2345e+03" into digits "12345" (nd 5) and exp10 3; a '+'
    // after 'e' is skipped, a '-' is left for from_chars.
    auto split = [&](const char* end) {
        nd = 0;
        const char* q = sci;
        for (; q < end && *q != 'e'; ++q) {
            if (*q != '.') digits[nd++] = *q;
        }
        std::from_chars(q + (q[1] == '+' ? 2 : 1), end, exp10);
    };
    auto res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific);
    split(res.ptr);
    // Exactly 16 digits ending in 5 sit on a 15-digit midpoint, so to_chars rounds the exact value
    // instead; precision 14 means 14 digits after the point.
    if (a < std::numeric_limits<double>::min() || (nd == kPrecision + 1 && digits[kPrecision] == '5')) {
        // Subnormal values have too few bits for the argument above.
        res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, kPrecision - 1);
        split(res.ptr);
    } else if (nd > kPrecision) {
        const bool up = digits[kPrecision] >= '5';
        nd = kPrecision;
        // Carry: 16 nines become all zeros, then digits[0] turns into 1 and the exponent grows, so
        // 0.9999999999999999 prints as "1".
        if (up) {
            int i = nd - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++exp10;
            }
        }
    }
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    // exponent counts the digits before the point: 1234.5 gives exp10 3, exponent 4 and "1234.5";
    // 0.00001 gives exponent -4 and "1E-5"; 1E15 gives exponent 16 and "1E15", while 1E14 still
    // prints as 15 digits.
    const int exponent = exp10 + 1;

    if (Value < 0) *o++ = '-';
    if (exponent > kPrecision || exponent < -3) {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = DecimalSeparator;
            std::memcpy(o, digits + 1, static_cast<std::size_t>(nd - 1));
            o += nd - 1;
        }
        *o++ = 'E';
        // The exponent written is that of the first digit, exponent - 1, with to_chars supplying
        // the '-' for negatives.
        const auto r = std::to_chars(o, Out + kValueTextCapacity, exponent - 1);
        o = r.ptr;
    } else if (exponent <= 0) {
        *o++ = '0';
        *o++ = DecimalSeparator;
        for (int i = 0; i < -exponent; ++i) *o++ = '0';
        std::memcpy(o, digits, static_cast<std::size_t>(nd));
        o += nd;
    } else if (nd <= exponent) {
        std::memcpy(o, digits, static_cast<std::size_t>(nd));
        o += nd;
        // Whole numbers whose digits stop before the point are padded with zeros: 1E14 gives
        // 100000000000000.
        for (int i = nd; i < exponent; ++i) *o++ = '0';
    } else {
        std::memcpy(o, digits, static_cast<std::size_t>(exponent));
        o += exponent;
        *o++ = DecimalSeparator;
        std::memcpy(o, digits + exponent, static_cast<std::size_t>(nd - exponent));
        o += nd - exponent;
    }
    return static_cast<std::size_t>(o - Out);
}

bool ParseValueField(std::string_view Field, char DecimalSeparator, double& Value)
{
    const char* b = Field.data();
    const char* e = b + Field.size();
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) {
        negative = *b == '-';
        ++b;
    }
    if (b == e) return false;
    const std::string_view body(b, static_cast<std::size_t>(e - b));
    if (SameTextAscii(body, "INF")) {
        Value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (SameTextAscii(body, "NAN")) {
        Value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    double v = 0.0;
    // With a point, from_chars reads the field in place: a first digit or
    // point keeps out "infinity", "nan(...)" and a second sign, and it
    // must consume the whole field.
    if (DecimalSeparator == '.' && ((body[0] >= '0' && body[0] <= '9') || body[0] == '.')) {
        const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
        if (res.ec == std::errc() && res.ptr == body.data() + body.size()) {
            Value = negative ? -v : v;
            return true;
        }
        // Underflow and overflow go on to the manual path, where strtod tells them apart; any
        // other failure or a partial read rejects the field.
        if (res.ec != std::errc::result_out_of_range) return false;
    }
    // Only digits, one separator and an exponent reach from_chars.
    char buf[128];
    // Each body character adds at most one buffer character, so a body under 128 bytes leaves room
    // for the NUL written before strtod.
    if (body.size() >= sizeof buf) return false;
    std::size_t n = 0;
    std::size_t mantDigits = 0;
    bool seenSep = false;
    std::size_t i = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (c >= '0' && c <= '9') {
            ++mantDigits;
            buf[n++] = c;
        } else if (c == DecimalSeparator && !seenSep) {
            seenSep = true;
            buf[n++] = '.';
        } else {
            break;
        }
    }
    if (mantDigits == 0) return false;
    if (i < body.size()) {
        if (body[i] != 'e' && body[i] != 'E') return false;
        buf[n++] = 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) buf[n++] = body[i++];
        std::size_t expDigits = 0;
        for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
            buf[n++] = body[i];
            ++expDigits;
        }
        if (expDigits == 0 || i != body.size()) return false;
    }
    const auto res = std::from_chars(buf, buf + n, v, std::chars_format::general);
    // from_chars reports both underflow and overflow as out of range; strtod returns a small or
    // zero value for the first and infinity for the second, which fails.
    if (res.ec == std::errc::result_out_of_range) {
        buf[n] = '\0';
        v = std::strtod(buf, nullptr);
        if (std::isinf(v)) return false;
    } else if (res.ec != std::errc() || res.ptr != buf + n) {
        return false;
    }
    Value = negative ? -v : v;
    return true;
}

}  // namespace kelvix
