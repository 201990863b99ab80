/*
 * Builds byte fixtures in little-endian order. Every method appends to one byte vector and returns
 * the builder, so a whole fixture is one chained expression. The wider writers all go through U8
 * one byte at a time, least significant first, and the tagged writers (Ansi, Wide, Doubles) emit a
 * tag, an I32 count and then the items.
 */
#include "support/StreamBytes.h"

#include <bit>
#include <cstring>

namespace kelvix::testing {

TBytes& TBytes::U8(std::uint8_t v)
{
    FData.push_back(v);
    return *this;
}

// Low byte first: 0x1234 becomes 34 12.
TBytes& TBytes::U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v & 0xFF)).U8(static_cast<std::uint8_t>(v >> 8)); }

TBytes& TBytes::I32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

TBytes& TBytes::I64(std::int64_t v)
{
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

TBytes& TBytes::F64(double v)
{
    // Going through the bit pattern keeps NaN payloads and the sign of zero.
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

TBytes& TBytes::Raw(const std::string& bytes)
{
    FData.insert(FData.end(), bytes.begin(), bytes.end());
    return *this;
}

TBytes& TBytes::Raw(std::initializer_list<std::uint8_t> bytes)
{
    FData.insert(FData.end(), bytes.begin(), bytes.end());
    return *this;
}

TBytes& TBytes::Ansi(const std::string& bytes) { return U16(10).I32(static_cast<std::int32_t>(bytes.size())).Raw(bytes); }

TBytes& TBytes::Wide(const std::string& ascii)
{
    U16(110).I32(static_cast<std::int32_t>(ascii.size()));
    // Each character becomes two bytes, the character then 0; the cast through unsigned char keeps
    // bytes above 0x7F from being sign-extended.
    for (char c : ascii) U16(static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
    return *this;
}

TBytes& TBytes::Doubles(const std::vector<double>& values)
{
    U16(11).I32(static_cast<std::int32_t>(values.size()));
    for (double v : values) F64(v);
    return *this;
}

}  // namespace kelvix::testing
