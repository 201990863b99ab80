/*
 * Converts between UTF-8, Windows-1252 bytes and UTF-16 code units. DecodeUtf8 and AppendUtf8 are
 * the primitives the converters build on, and the 32-entry table covers the only Windows-1252
 * range that is not identical to its code point. Bad UTF-8 is never dropped: conversion to
 * Windows-1252 copies the offending byte unchanged, and conversion to UTF-16 reads it as a
 * Windows-1252 character.
 */
#include "core/base/CodePage.h"

#include <array>

namespace kelvix {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes keep their own value
// as a C1 control so that they survive a round trip.
constexpr std::array<unsigned short, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

unsigned long Cp1252ToUnicode(unsigned char byte)
{
    // Only 0x80..0x9F need the table; every other byte equals its code point, e.g. 0xE9 gives
    // U+00E9.
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(unsigned long codePoint)
{
    // ASCII and 0xA0..0xFF map to themselves; anything else is found by a linear search of the 32
    // entries, giving 0x80 plus the matching index.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == codePoint) return static_cast<int>(0x80 + i);
    }
    return -1;
}

void AppendUtf8(std::string& out, unsigned long cp)
{
    // Encodes in one to four bytes chosen by range; e.g. U+00E9 is below 0x800, so it gives 0xC0|3
    // = 0xC3 and 0x80|0x29 = 0xA9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Precondition: pos < s.size(), since s[pos] is read without a check.
long DecodeUtf8(std::string_view s, std::size_t& pos)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = 0;
    unsigned long cp = 0;
    unsigned long minimum = 0;
    // The lead byte fixes the sequence length and keeps its payload bits; minimum is the smallest
    // code point that length may carry, used below to reject overlong forms.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte (0x80..0xBF) or 0xF8..0xFF cannot start a sequence.
        ++pos;
        return -1;
    }
    // The last continuation byte must lie inside the text; a sequence cut off by the end is
    // invalid.
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        ++pos;
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (0xC0 0x80 decodes to 0, below 0x80), values past U+10FFFF and UTF-16
    // surrogates; every failure advances one byte so the caller resynchronises on the next.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return static_cast<long>(cp);
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const long cp = DecodeUtf8(utf8, pos);
        if (cp < 0) {
            // Copies the raw byte that failed to decode; DecodeUtf8 has already moved pos past it.
            out.push_back(utf8[start]);
            continue;
        }
        const int b = UnicodeToCp1252(static_cast<unsigned long>(cp));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned long cu = text[i];
        // A high surrogate followed by a low one combines; e.g. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (cu >= 0xD800 && cu <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            const unsigned long lo = text[i + 1];
            AppendUtf8(out, 0x10000 + ((cu - 0xD800) << 10) + (lo - 0xDC00));
            ++i;
        } else if (cu >= 0xD800 && cu <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, cu);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        long cp = DecodeUtf8(utf8, pos);
        if (cp < 0) cp = static_cast<long>(Cp1252ToUnicode(static_cast<unsigned char>(utf8[start])));
        // Code points above U+FFFF split into a surrogate pair, the reverse of the combination in
        // Utf16ToUtf8.
        if (cp >= 0x10000) {
            const unsigned long v = static_cast<unsigned long>(cp) - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace kelvix
