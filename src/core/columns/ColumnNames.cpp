/*
 * Compares column names ignoring case and parses the sensor and overtone out of multi-sensor
 * names. SameColumnName walks both UTF-8 strings one code point at a time through NextFolded,
 * which folds letters with FoldCodePoint. ParseSensorColumnName reads the overtone with
 * ReadPlainInteger.
 */
#include "core/columns/ColumnNames.h"

#include <limits>

#include "core/base/CodePage.h"

namespace kelvix {

namespace {

long FoldCodePoint(long c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Latin-1 capitals 0xC0..0xDE map to their small forms 32 places higher; 0xD7, the
    // multiplication sign, has no case and is skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // The remaining Windows-1252 capitals lie outside that block, so each one is mapped on its
    // own.
    switch (c) {
        case 0x152: return 0x153;  // OE ligature
        case 0x160: return 0x161;  // S caron
        case 0x17D: return 0x17E;  // Z caron
        case 0x178: return 0xFF;   // Y diaeresis
        default: return c;
    }
}

// Next folded code point; a byte of an invalid sequence is returned as
// -(byte + 1) so that it only ever equals the same byte.
long NextFolded(std::string_view s, std::size_t& pos)
{
    const std::size_t start = pos;
    const long c = DecodeUtf8(s, pos);
    // Byte 0 gives -1 and byte 0xFF gives -256, always below zero, so an invalid byte never equals
    // a decoded code point.
    if (c < 0) return -(static_cast<long>(static_cast<unsigned char>(s[start])) + 1);
    return FoldCodePoint(c);
}

}  // namespace

bool SameColumnName(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (NextFolded(a, i) != NextFolded(b, j)) return false;
    }
    // Both names must be used up, so "Abc" against "ab" fails after the shared prefix.
    return i == a.size() && j == b.size();
}

bool ReadPlainInteger(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Allows max+1 so that "-2147483648" can be read; a positive value that large is rejected
        // once the sign is applied.
        if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool ParseSensorColumnName(std::string_view name, std::int32_t& sensor, std::int32_t& overtone)
{
    if (name.size() < 5) return false;
    if ((name[0] != 'F' && name[0] != 'D') || name[1] != '_') return false;
    if (name[2] < '1' || name[2] > '4' || name[3] != ':') return false;
    std::int32_t o = 0;
    // The overtone is read from at most the two characters after ':': "F_1:03" gives 3 and "F_1:7"
    // gives 7, while "F_1:0" and "F_1:ab" fail; anything after those two characters is not looked
    // at.
    if (!ReadPlainInteger(name.substr(4, 2), o) || o < 1 || o > 99) return false;
    sensor = name[2] - '0';
    overtone = o;
    return true;
}

}  // namespace kelvix
