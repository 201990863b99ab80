/*
 * Checks how shear modulus values are turned into table text. ShearModulusExponent picks one
 * exponent per row from that row's mean, and the result is a multiple of 3. ShearModulusCellText
 * prints a value to three significant digits in that exponent. TShearModulusTable combines the two
 * into header, frequency and value cells, and into tab-separated copy text. A row with an empty
 * first value, or whose mean has no logarithm, takes the exponent of the row before it.
 */
#include "model/analysis/ShearModulusTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvix::testing {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fills every frequency with the same value, so the row's mean is that value.
std::array<double, kShearModulusFreqCount> Row(double Value)
{
    std::array<double, kShearModulusFreqCount> row{};
    row.fill(Value);
    return row;
}

TEST(ShearModulusCells, ThreeSignificantDigitsInTheRowsExponent)
{
    struct TCase {
        double Value;
        std::int32_t Exponent;
        const char* Text;
    };
    // With exponent 3, 12345 scales to 12.345 and rounds to 12.3. With exponent 0 no suffix is
    // written, except for zero, which keeps "e0". 999.6 in e3 is 0.9996, which rounds to 1.00, and
    // the trailing zeros drop to give "1e3".
    const TCase cases[] = {
        {12345, 3, "12.3e3"},   {12345, 0, "12300"}, {-12345, 3, "-12.3e3"}, {1e7, 6, "10e6"},
        {999.6, 3, "1e3"},      {0.5, 0, "0.5"},      {0.012345, 0, "0.0123"}, {123, 0, "123"},
        {4.56e-5, -6, "45.6e-6"}, {0, 3, "0e3"},     {0, 0, "0e0"},          {kNaN, 3, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(ShearModulusCellText(c.Value, c.Exponent), c.Text) << c.Value << " e=" << c.Exponent;
}

TEST(ShearModulusCells, ExponentFromTheMeanOfTheRow)
{
    // The exponent is 3 * round(log10(mean) / 3 - 1). For 1e7 that is 7 / 3 - 1 = 1.33, which
    // rounds to 1 and gives 3; for 5e3 it is 0.23, which rounds to 0.
    EXPECT_EQ(ShearModulusExponent(Row(1e7), 0), 3);
    EXPECT_EQ(ShearModulusExponent(Row(1e9), 0), 6);
    EXPECT_EQ(ShearModulusExponent(Row(5e3), 0), 0);
    // log10(mean)/3 - 1 = 0.5 exactly: ties go to the even integer.
    EXPECT_EQ(ShearModulusExponent(Row(std::pow(10.0, 4.5)), 9), 0);
    // An empty first value keeps the previous exponent.
    auto firstEmpty = Row(1e9);
    firstEmpty[0] = kNaN;
    EXPECT_EQ(ShearModulusExponent(firstEmpty, 3), 3);
}

TEST(ShearModulusCells, MeanWithoutLogarithmKeepsThePreviousExponent)
{
    // A purely elastic Voigt layer has a loss modulus of 0 at every
    // overtone; an empty later overtone leaves the mean empty.
    EXPECT_EQ(ShearModulusExponent(Row(0), 6), 6);
    // The first value is fine, but one NaN later in the row makes the mean NaN, so the passed
    // exponent 3 is returned.
    auto laterEmpty = Row(1e9);
    laterEmpty[3] = kNaN;
    EXPECT_EQ(ShearModulusExponent(laterEmpty, 3), 3);
    // Row 1 (1e9) gets exponent 6. Row 2 is all zero and keeps that 6, so its first cell reads
    // "0e6".
    const TShearModulusTable table({Row(1e9), Row(0), Row(kNaN), Row(kNaN)});
    EXPECT_EQ(table.Cell(2, 1), "0e6");
}

class ShearModulusTableTest : public ::testing::Test {
protected:
    // G1' is 1e7 times the frequency index, G1'' is a constant 12345, and the two layer-2 rows are
    // constants or all empty.
    static TShearModulusValues Values(bool WithLayer2)
    {
        TShearModulusValues v{};
        for (std::int32_t i = 0; i < kShearModulusFreqCount; ++i) {
            v[0][i] = 1e7 * (i + 1);
            v[1][i] = 12345;
            v[2][i] = WithLayer2 ? 2e5 : kNaN;
            v[3][i] = WithLayer2 ? 3e3 : kNaN;
        }
        return v;
    }
};

TEST_F(ShearModulusTableTest, HeadersFrequenciesAndEmptyLayer)
{
    const TShearModulusTable table(Values(false));
    EXPECT_EQ(table.Cell(0, 0), "Freq (MHz)");
    EXPECT_EQ(table.Cell(2, 0), "G1\" (Pa)");
    EXPECT_EQ(table.Cell(0, 1), "5");
    EXPECT_EQ(table.Cell(0, 7), "65");
    // The G1' mean lies between 1e7 and 1e8, so the exponent is 6 and 1e7 prints as "10e6".
    EXPECT_EQ(table.Cell(1, 1), "10e6");
    // Both empty rows keep G1'' 's exponent; their cells stay empty.
    EXPECT_EQ(table.Exponent(1), 0);
    EXPECT_EQ(table.Exponent(2), 0);
    EXPECT_EQ(table.Cell(3, 1), "");
}

TEST_F(ShearModulusTableTest, CopyTakesG1AloneWhileLayer2IsEmpty)
{
    const TShearModulusTable g1(Values(false));
    const std::string plain = g1.CopyText(false);
    // Without headers only the value columns of G1' and G1'' are copied, with each row ended by
    // CRLF.
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")), "10e6\t12300");
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 7);
    const std::string headed = g1.CopyText(true);
    EXPECT_EQ(headed.substr(0, headed.find("\r\n")), "Freq (MHz)\tG1' (Pa)\tG1\" (Pa)");
    EXPECT_NE(headed.find("\r\n65\t70e6\t12300\r\n"), std::string::npos);

    const std::string all = TShearModulusTable(Values(true)).CopyText(false);
    // With layer 2 filled, 2e5 gets exponent 3 (log10 is 5.3, and 5.3 / 3 - 1 = 0.77 rounds to 1),
    // and 3e3 gets 0, which prints as "3000".
    EXPECT_EQ(all.substr(0, all.find("\r\n")), "10e6\t12300\t200e3\t3000");
}

}  // namespace
}  // namespace kelvix::testing
