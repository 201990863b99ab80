#pragma once
// The complex shear modulus table as texts: rows of storage and loss moduli
// of both layers against the overtones of a 5 MHz sensor, each modulus
// shown with one power-of-ten exponent for all its overtones. The window
// only presents it.

#include <array>
#include <cstdint>
#include <string>

namespace kelvix {

inline constexpr std::int32_t kShearModulusFreqCount = 7;   // 5, 15, ..., 65 MHz
inline constexpr std::int32_t kShearModulusValueCount = 4;  // G1', G1'', G2', G2''
// Rows G1', G1'', G2', G2''; columns the overtones 1, 3, ..., 13.
using TShearModulusValues = std::array<std::array<double, kShearModulusFreqCount>, kShearModulusValueCount>;
inline constexpr std::array<const char*, kShearModulusValueCount + 1> kShearModulusHeaders{
    "Freq (MHz)", "G1' (Pa)", "G1\" (Pa)", "G2' (Pa)", "G2\" (Pa)"};

// The exponent shared by one modulus over its overtones: 3 × round(log10(mean)
// / 3 - 1), ties to even. Previous is kept when the first value is empty, and
// when the mean has no logarithm (empty values among them, 0 or negative).
std::int32_t ShearModulusExponent(const std::array<double, kShearModulusFreqCount>& Values, std::int32_t Previous);
// A value divided by 10^Exponent to three significant digits, followed by
// "e" and the exponent when that is not 0; 0 shows "0e" and the exponent; an
// empty value an empty text.
std::string ShearModulusCellText(double Value, std::int32_t Exponent);

class TShearModulusTable {
public:
    static constexpr std::int32_t kColCount = kShearModulusValueCount + 1;
    static constexpr std::int32_t kRowCount = kShearModulusFreqCount + 1;

    explicit TShearModulusTable(const TShearModulusValues& Values);

    // Row 0 the headers, column 0 the frequencies in MHz.
    const std::string& Cell(std::int32_t Col, std::int32_t Row) const { return FCells[Col][Row]; }
    std::int32_t Exponent(std::int32_t ValueIndex) const { return FExponents[ValueIndex]; }
    // The moduli for the clipboard, tab-separated lines: both G1 columns
    // alone while the first G2' cell is empty, else all four; the header row
    // and the frequency column only on request.
    std::string CopyText(bool IncludeHeaders) const;

private:
    std::array<std::array<std::string, kRowCount>, kColCount> FCells;
    std::array<std::int32_t, kShearModulusValueCount> FExponents{};
};

}  // namespace kelvix
