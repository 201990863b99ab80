/*
 * Tests the number text routines. LenientStrToFloat must accept either decimal sign under both
 * user locales, drop blanks, and throw EStrToFloatError whose message names the blank-free text.
 * TryStrToInt and TryStrToIntHex report failure through their result instead of throwing. The
 * FloatToStr routines write a number in general, exponent or fixed form with a separator the
 * caller passes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"

namespace kelvix {
namespace {

TEST(LenientStrToFloat, AcceptsBothSeparatorsBlanksAndNan)
{
    // Each check runs once under a '.' and once under a ',' user locale, so the results must not
    // depend on the user's separator.
    for (char sep : {'.', ','}) {
        TScopedUserLocale locale(sep);
        EXPECT_EQ(LenientStrToFloat("1,5"), 1.5) << sep;
        EXPECT_EQ(LenientStrToFloat("1.5"), 1.5) << sep;
        // Leading, trailing and inner blanks are dropped before parsing, so the inner ones work as
        // digit group separators.
        EXPECT_EQ(LenientStrToFloat(" 1 000 000 "), 1000000.0) << sep;
        EXPECT_EQ(LenientStrToFloat("-2.5E-3"), -0.0025) << sep;
        // Upper-case NAN reads as NaN with or without a sign; lower-case nan is rejected in the
        // next test.
        EXPECT_TRUE(std::isnan(LenientStrToFloat("NAN")));
        EXPECT_TRUE(std::isnan(LenientStrToFloat("-NAN")));
    }
}

TEST(LenientStrToFloat, RejectsWithTheBlankFreeText)
{
    // Each message uses the text without its blanks, so "1 2a" is reported as 12a. Two separators
    // in one number are refused even when they could be a group mark and a decimal sign. An
    // exponent out of range fails instead of giving infinity.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"abc", "abc is not a valid float."},
        {"1 2a", "12a is not a valid float."},
        {"nan", "nan is not a valid float."},
        {"", " is not a valid float."},
        {"1.5.2", "1.5.2 is not a valid float."},
        {"1e999", "1e999 is not a valid float."},
        {"1,000.5", "1,000.5 is not a valid float."},
    };
    for (const auto& c : cases) {
        try {
            LenientStrToFloat(c.text);
            // Reached only when no exception was thrown, which makes that case fail.
            ADD_FAILURE() << c.text;
        } catch (const EStrToFloatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(TryStrToInt, DecimalRangeAndHex)
{
    std::int32_t v = 0;
    // Blanks around the digits are allowed, and the full int32 range is accepted: -2147483648
    // fits, while 2147483648 is one past INT32_MAX.
    EXPECT_TRUE(TryStrToInt(" -2147483648 ", v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_FALSE(TryStrToInt("2147483648", v));
    EXPECT_FALSE(TryStrToInt("12x", v));
    EXPECT_FALSE(TryStrToInt("", v));
    // Hex text is accepted with either a 0x or a $ prefix.
    EXPECT_TRUE(TryStrToIntHex("0x1F", v));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(TryStrToIntHex("$FF", v));
    EXPECT_EQ(v, 255);
}

TEST(FloatText, GeneralForm)
{
    // General form switches to exponent form, with a capital E and no plus sign, once the plain
    // digits exceed the precision. 1e14 has 15 digits and stays plain, while 1e15 has 16 and
    // becomes 1E15. At precision 4, 1234 fits and 123456 rounds to 1.235E5. Small values use
    // exponent form from 1E-5 down, while 0.0001 stays plain, and negative zero prints as 0.
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {0.0, 15, "0"},
        {1.5, 15, "1.5"},
        {-1.5, 15, "-1.5"},
        {0.1, 15, "0.1"},
        {1.0 / 3.0, 15, "0.333333333333333"},
        {0.0001, 15, "0.0001"},
        {0.00001, 15, "1E-5"},
        {1.23e-5, 15, "1.23E-5"},
        {1e14, 15, "100000000000000"},
        {1e15, 15, "1E15"},
        {123456.0, 4, "1.235E5"},
        {1234.0, 4, "1234"},
        {4950000.0, 15, "4950000"},
        {-0.0, 15, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStrGeneral(c.value, c.precision, '.'), c.text) << c.value;
    // The separator argument alone decides the decimal sign. NaN and infinity print in upper case,
    // infinity with its sign.
    EXPECT_EQ(FloatToStrGeneral(2.5, 15, ','), "2,5");
    EXPECT_EQ(FloatToStrGeneral(std::nan(""), 15, '.'), "NAN");
    EXPECT_EQ(FloatToStrGeneral(-INFINITY, 15, '.'), "-INF");
}

TEST(FloatText, ExponentForm)
{
    // The second argument counts significant digits and the third is the least number of exponent
    // digits. So 1230 at 5 digits gives 1.2300, and 5 at 1 digit with 3 exponent digits gives
    // 5E+000.
    EXPECT_EQ(FloatToStrExponent(1230.0, 5, 0, '.'), "1.2300E+3");
    EXPECT_EQ(FloatToStrExponent(-0.00123, 3, 0, ','), "-1,23E-3");
    EXPECT_EQ(FloatToStrExponent(0.0, 3, 0, '.'), "0.00E+0");
    EXPECT_EQ(FloatToStrExponent(5.0, 1, 3, '.'), "5E+000");
}

TEST(FloatText, FixedForm)
{
    // A value that rounds to zero loses its sign: -0.001 with 2 decimals prints 0.00, while -1.005
    // with 0 decimals keeps it as -1.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.5, 2, "1.50"},
        {-1.005, 0, "-1"},
        {0.006, 2, "0.01"},
        {-0.001, 2, "0.00"},
        {123456.789, 1, "123456.8"},
        {0.1, 20, "0.10000000000000000600"},  // 18 significant digits, no more
        {1e20, 2, "1E20"},
        {0.0, 3, "0.000"},
    };
    // Every case allows 18 significant digits. Decimals past them come from the binary value of
    // 0.1, and 1e20 falls back to the general form.
    for (const auto& c : cases) EXPECT_EQ(FloatToStrFixed(c.value, 18, c.decimals, '.'), c.text) << c.value;
    EXPECT_EQ(FloatToStrFixed(2.25, 18, 1, ','), "2,2");  // binary 2.25 is exact: rounds half to even in printf
}

}  // namespace
}  // namespace kelvix
