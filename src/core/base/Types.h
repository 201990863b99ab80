#pragma once
// Small value types shared by every subsystem.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace kelvix {

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// The empty value of a cell: the quiet NaN with bit pattern FFF8000000000000.
inline constexpr std::uint64_t kEmptyValueBits = 0xFFF8000000000000ULL;
inline const double kEmptyValue = std::bit_cast<double>(kEmptyValueBits);

inline bool IsEmptyValue(double v) { return v != v; }

enum class TValueFormat : std::uint8_t { vfFixed = 0, vfExponent = 1, vfGeneral = 2, vfString = 3 };

// Identity of a column that survives saving; 12 bytes when stored.
struct TColumnID {
    TDateTime Time = 0.0;
    std::int32_t Index = 0;

    bool IsIdentical(const TColumnID& other) const { return Time == other.Time && Index == other.Index; }
    friend bool operator==(const TColumnID& a, const TColumnID& b) { return a.IsIdentical(b); }
};

enum class TRowTag : std::uint8_t { rtNone = 0, rtMarked = 1, rtMasked = 2 };

// A set of row tags.
class TRowTags {
public:
    constexpr TRowTags() = default;
    constexpr TRowTags(std::initializer_list<TRowTag> tags)
    {
        for (TRowTag t : tags) Include(t);
    }
    static constexpr TRowTags All() { return {TRowTag::rtNone, TRowTag::rtMarked, TRowTag::rtMasked}; }

    constexpr bool Contains(TRowTag t) const { return (FBits & Bit(t)) != 0; }
    constexpr void Include(TRowTag t) { FBits = static_cast<std::uint8_t>(FBits | Bit(t)); }
    constexpr void Exclude(TRowTag t) { FBits = static_cast<std::uint8_t>(FBits & ~Bit(t)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint8_t Bits() const { return FBits; }
    friend constexpr bool operator==(TRowTags a, TRowTags b) { return a.FBits == b.FBits; }

private:
    static constexpr std::uint8_t Bit(TRowTag t) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(t)); }
    std::uint8_t FBits = 0;
};

// A run of consecutive rows of acquisition data that arrived in sections.
struct TAcqSection {
    std::int32_t Start = 0;
    std::int32_t Length = 0;
};

enum class TKFileType : std::uint8_t {
    kftKelvixData = 0,
    kftKelvixTempData = 1,
    kftKelvixPlot = 2,
    kftKelvixModelSettings = 3,
    kftKelvixModelData = 4,
    kftKavelData = 5,
    kftUnknown = 6,
    // An export of another instrument's software (delimited text: version 1,
    // workbook: version 2), read by the import library.
    kftForeignTable = 7,
};

// Kind and version of a file; Version 1 = text, 2 = binary, -1 = unknown.
struct TKFileFormat {
    TKFileType FileType = TKFileType::kftKelvixData;
    std::int32_t Version = 2;
};

// Platform colour: red in the low byte.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clAqua = 0xFFFF00;

}  // namespace kelvix
