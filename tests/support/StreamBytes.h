#pragma once
// Building byte fixtures by hand, the way the files lay them out.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/stream/Stream.h"

namespace kelvix::testing {

class TBytes {
public:
    TBytes& U8(std::uint8_t v);
    TBytes& U16(std::uint16_t v);
    TBytes& I32(std::int32_t v);
    TBytes& I64(std::int64_t v);
    TBytes& F64(double v);
    TBytes& Raw(const std::string& bytes);
    TBytes& Raw(std::initializer_list<std::uint8_t> bytes);
    TBytes& Block(std::uint16_t id, std::uint16_t version) { return U16(id).U16(version); }
    // Tag-10 8-bit text (the bytes as given).
    TBytes& Ansi(const std::string& bytes);
    // Tag-110 wide text of ASCII characters.
    TBytes& Wide(const std::string& ascii);
    TBytes& Doubles(const std::vector<double>& values);

    const std::vector<std::uint8_t>& Data() const { return FData; }
    TMemoryStream Stream() const { return TMemoryStream(FData); }

private:
    std::vector<std::uint8_t> FData;
};

}  // namespace kelvix::testing
