/*
 * Tests the value-format helpers. Each of the four formats must map both ways between enum, name
 * and integer code, and anything else must throw "Undefined value format". FormatColumnValue must
 * render numbers according to format and digits, round halfway values away from zero and use the
 * user's decimal separator. The formatting tables run their TFormatCase rows through CheckFormats,
 * so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ColumnTestSupport.h"
#include "core/base/Errors.h"
#include "core/columns/ValueFormat.h"

namespace kelvix::testing {
namespace {

using VF = TValueFormat;

// Each row is checked in all four directions, so a format whose name or code maps only one way
// fails here.
TEST(ValueFormat, NamesAndCodesMapBothWays)
{
    const struct {
        VF Format;
        const char* Name;
        std::int32_t Code;
    } cases[] = {{VF::vfFixed, "Fixed", 11}, {VF::vfExponent, "Exponent", 12}, {VF::vfGeneral, "General", 13}, {VF::vfString, "String", 30}};
    for (const auto& c : cases) {
        EXPECT_EQ(ValueFormatToString(c.Format), c.Name);
        EXPECT_EQ(StringToValueFormat(c.Name), c.Format);
        EXPECT_EQ(ValueFormatToCode(c.Format), c.Code);
        EXPECT_EQ(CodeToValueFormat(c.Code), c.Format);
    }
}

TEST(ValueFormat, AnythingElseIsUndefined)
{
    // The rejected codes sit next to the valid ones or negate one of them, so only exact codes are
    // accepted.
    for (const std::int32_t code : {0, 10, 14, 29, 31, -11}) {
        EXPECT_THROW_TEXT(CodeToValueFormat(code), Exception, "Undefined value format");
    }
    // Name lookup is case-sensitive: "fixed" and "GENERAL" differ from valid names only in case,
    // and the empty name is rejected as well.
    for (const char* name : {"", "fixed", "GENERAL", "Text"}) {
        EXPECT_THROW_TEXT(StringToValueFormat(name), Exception, "Undefined value format");
    }
    // Enum values cast from out-of-range integers must also throw from the reverse conversions and
    // from formatting, not only from parsing.
    EXPECT_THROW_TEXT(ValueFormatToCode(static_cast<VF>(7)), Exception, "Undefined value format");
    EXPECT_THROW_TEXT(ValueFormatToString(static_cast<VF>(4)), Exception, "Undefined value format");
    EXPECT_THROW_TEXT(FormatColumnValue(static_cast<VF>(9), 3, 1.0), Exception, "Undefined value format");
}

struct TFormatCase {
    VF Format;
    std::int32_t Digits;
    double Value;
    const char* Text;
};

// Takes a half-open range of cases; the streamed text names the format, digits and input, so a
// failing row in a long table can be found.
void CheckFormats(const TFormatCase* begin, const TFormatCase* end)
{
    for (const TFormatCase* c = begin; c != end; ++c) {
        EXPECT_EQ(FormatColumnValue(c->Format, c->Digits, c->Value), c->Text)
            << ValueFormatToString(c->Format) << " " << c->Digits << " digits of " << c->Value;
    }
}

TEST_F(ColumnTest, FormatColumnValueFollowsTheFormat)
{
    // Fixed pads to the digit count (1.5 with 4 gives "1.5000"), and -0.001 at 2 digits loses its
    // sign. Exponent writes "E+" for positive exponents, while General omits the plus. General
    // switches to an exponent for small or large values (123456 with 3 gives "1.23E5"). String
    // does not take its precision from Digits. An empty value or NaN gives empty text.
    const TFormatCase cases[] = {
        {VF::vfFixed, 4, 1.5, "1.5000"},
        {VF::vfFixed, 0, 1234.4, "1234"},
        {VF::vfFixed, 2, -0.001, "0.00"},
        {VF::vfFixed, 2, 1e20, "1E20"},  // beyond 18 digits: scientific
        {VF::vfExponent, 5, 1230, "1.2300E+3"},
        {VF::vfExponent, 3, -0.000456, "-4.56E-4"},
        {VF::vfExponent, 2, 0, "0.0E+0"},
        {VF::vfGeneral, 4, 1234.5678, "1235"},
        {VF::vfGeneral, 4, 0.5, "0.5"},
        {VF::vfGeneral, 3, 0.000012345, "1.23E-5"},
        {VF::vfGeneral, 3, 123456, "1.23E5"},
        {VF::vfString, 2, 1.0 / 3.0, "0.333333333333333"},
        {VF::vfString, 0, 1234567.125, "1234567.125"},
        {VF::vfFixed, 3, kEmptyValue, ""},
        {VF::vfExponent, 3, kEmptyValue, ""},
        {VF::vfGeneral, 3, kEmptyValue, ""},
        {VF::vfString, 3, std::numeric_limits<double>::quiet_NaN(), ""},
    };
    CheckFormats(std::begin(cases), std::end(cases));
}

// Halfway cases go away from zero in every rounded format; values next to
// them are untouched.
TEST_F(ColumnTest, FormatColumnValueRoundsHalfwayAwayFromZero)
{
    // 1.005 and 0.15 are not exact in binary, yet the expected "1.01" and "0.2" treat them as
    // halfway. 0.1249 and 0.0049 check that values just below halfway round down.
    const TFormatCase cases[] = {
        {VF::vfFixed, 0, 2.5, "3"},       {VF::vfFixed, 0, -2.5, "-3"},       {VF::vfFixed, 0, 0.5, "1"},
        {VF::vfFixed, 2, 0.125, "0.13"},  {VF::vfFixed, 2, 1.005, "1.01"},    {VF::vfFixed, 1, 0.15, "0.2"},
        {VF::vfFixed, 2, 0.1249, "0.12"}, {VF::vfFixed, 2, 0.005, "0.01"},    {VF::vfFixed, 2, 0.0049, "0.00"},
        {VF::vfGeneral, 1, 2.5, "3"},     {VF::vfGeneral, 4, 1234.5, "1235"}, {VF::vfGeneral, 4, 1234.4999, "1234"},
        {VF::vfExponent, 2, 1.25, "1.3E+0"}, {VF::vfExponent, 2, -1.25, "-1.3E+0"},
    };
    CheckFormats(std::begin(cases), std::end(cases));
}

TEST(ValueFormatLocale, UsesTheUsersDecimalSeparator)
{
    // TScopedUserLocale sets ',' for the rest of this test, and every format, String included,
    // must use it in place of the point.
    TScopedUserLocale comma(',');
    EXPECT_EQ(FormatColumnValue(VF::vfFixed, 2, -0.5), "-0,50");
    EXPECT_EQ(FormatColumnValue(VF::vfExponent, 5, 1230), "1,2300E+3");
    EXPECT_EQ(FormatColumnValue(VF::vfGeneral, 5, 0.25), "0,25");
    EXPECT_EQ(FormatColumnValue(VF::vfString, 5, 1.125), "1,125");
}

}  // namespace
}  // namespace kelvix::testing
