/*
 * Exercises a single data column: its empty start, property setters and change counting, lenient
 * text parsing and locale-aware formatting, row insertion and deletion, rescaling, raw buffer
 * copies, sectioned and array loading, undo snapshots and the semicolon-separated format string.
 * Every test runs under the ColumnTest fixture, so the clock is fixed and column defaults are
 * reset before and after each test. The decimal separator is a point unless a test installs a
 * comma with TScopedUserLocale for its own scope. Values are compared through Bits, so the empty
 * value, NaN payloads and negative zero are checked by their exact bit patterns rather than by
 * floating-point equality.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ColumnTestSupport.h"
#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"

namespace kelvix::testing {
namespace {

using VF = TValueFormat;

// Compares values bit for bit (the empty value included) and row 0 aside.
void ExpectRows(const TDataColumn& c, const std::vector<double>& expected)
{
    // Both sizes are asserted before the loop, so a mismatch stops the helper instead of reading
    // past the rows.
    ASSERT_EQ(c.RowCount(), static_cast<std::int32_t>(expected.size()));
    // The value array has an element 0 ahead of the data rows, so a 3-row column exposes 4
    // doubles.
    ASSERT_EQ(c.ValuesAsDouble().size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Rows are 1-based, hence i + 1. Comparing bit patterns lets the empty value match itself
        // whatever its bits are, and it keeps NaN payloads and the sign of zero distinct.
        EXPECT_EQ(Bits(c.GetValueAsDouble(static_cast<std::int32_t>(i) + 1)), Bits(expected[i])) << "row " << i + 1;
    }
}

// A short alias keeps the expected-row lists readable.
const double E = kEmptyValue;

TEST_F(ColumnTest, NewColumnHasEmptyRowsDefaultsAndFreshIdentity)
{
    // Defaults are read when a column is constructed, so they are set before the columns below;
    // the fixture puts the first-run values back afterwards.
    SetColumnDefaults({VF::vfExponent, 6, 80});
    TDataColumn a("A", nullptr, 3);
    TDataColumn b("B", nullptr, 0);

    ExpectRows(a, {E, E, E});
    // Element 0 is filled with the empty value too, not left as zero.
    EXPECT_EQ(Bits(a.ValuesAsDouble()[0]), kEmptyValueBits);
    for (std::int32_t r = 1; r <= 3; ++r) EXPECT_EQ(a.GetValueAsString(r), "");
    // GetHasValue answers false for row 0 and for rows outside 1..RowCount instead of raising,
    // unlike GetValueAsDouble.
    EXPECT_FALSE(a.GetHasValue(0));
    EXPECT_FALSE(a.GetHasValue(4));
    EXPECT_FALSE(a.GetHasValue(-1));
    EXPECT_EQ(b.RowCount(), 0);
    // A zero-row column still has its element 0.
    EXPECT_EQ(b.ValuesAsDouble().size(), 1U);

    const TDataColumnProperties& p = a.Properties();
    EXPECT_EQ(p.Name, "A");
    EXPECT_EQ(p.ValueFormat, VF::vfExponent);
    EXPECT_EQ(p.Digits, 6);
    EXPECT_EQ(p.Width, 80);
    EXPECT_EQ(p.ModelingID, "");
    EXPECT_EQ(p.ModelType, 0);
    EXPECT_EQ(p.Scale, 1.0);
    EXPECT_EQ(p.Offset, 0.0);
    EXPECT_EQ(p.Units, "");
    EXPECT_EQ(p.StdDev, -1.0);
    EXPECT_EQ(p.Xtal, 0);
    EXPECT_FALSE(a.IsChanged());
    EXPECT_EQ(a.ChangeCount(), 0);

    // The ID time comes from the fixed clock, so it equals kTestNow exactly.
    EXPECT_EQ(a.ID().Time, kTestNow);
    EXPECT_GE(a.ID().Index, 1);
    // b, built right after a, gets the next index. The absolute index depends on how many columns
    // earlier tests made, so only a lower bound is checked for a.
    EXPECT_EQ(b.ID().Index, a.ID().Index + 1);
    // The creation ID and the current ID stay equal until undo data replaces the current one.
    EXPECT_EQ(a.CreationID(), a.ID());
    EXPECT_TRUE(a.IsIdentical(a.ID()));
    EXPECT_FALSE(a.IsIdentical(b.ID()));
}

TEST_F(ColumnTest, FirstRunDefaultsAreGeneralNineDigitsWidth110)
{
    // A default-constructed TColumnDefaults holds the first-run values that the fixture installs
    // through SetColumnDefaults({}).
    const TColumnDefaults d;
    EXPECT_EQ(d.ValueFormat, VF::vfGeneral);
    EXPECT_EQ(d.Digits, 9);
    EXPECT_EQ(d.Width, 110);
}

TEST_F(ColumnTest, SettersCountOnlyRealChanges)
{
    TDataColumn c("C", nullptr, 2);
    // Each setter writes a value that differs from the fresh column's, so the first call must
    // count as a change and the repeat must not.
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"Name", [&] { c.SetName("D"); }},          {"Units", [&] { c.SetUnits("Hz"); }},
        {"ModelingID", [&] { c.SetModelingID("F3"); }}, {"ModelType", [&] { c.SetModelType(1); }},
        {"Scale", [&] { c.SetScale(3.0); }},         {"Offset", [&] { c.SetOffset(-2.0); }},
        {"StdDev", [&] { c.SetStdDev(0.1); }},       {"ValueFormat", [&] { c.SetValueFormat(VF::vfString); }},
        {"Digits", [&] { c.SetDigits(3); }},         {"Width", [&] { c.SetWidth(44); }},
        {"Xtal", [&] { c.SetXtal(2); }},
    };
    for (const auto& [name, set] : setters) {
        // SetNotChanged clears only the flag, not the change count, so the count is captured here
        // as a baseline for this setter.
        c.SetNotChanged();
        const std::int32_t before = c.ChangeCount();
        set();
        EXPECT_TRUE(c.IsChanged()) << name;
        EXPECT_EQ(c.ChangeCount(), before + 1) << name;
        c.SetNotChanged();
        set();  // the same value again
        EXPECT_FALSE(c.IsChanged()) << name;
        // An unchanged repeat leaves both the flag and the counter alone.
        EXPECT_EQ(c.ChangeCount(), before + 1) << name;
    }

    c.SetNotChanged();
    // Setting the format by its text name raises the flag even though the format is already
    // vfString, unlike the typed setter.
    c.SetValueFormatAsString("String");  // unchanged, still counts
    EXPECT_TRUE(c.IsChanged());
    EXPECT_EQ(c.ValueFormatAsString(), "String");
    c.SetValueFormatAsString("Fixed");
    EXPECT_EQ(c.ValueFormat(), VF::vfFixed);
    // Names are matched with their exact letter case, so "fixed" is rejected with an exception
    // carrying "Undefined value format".
    EXPECT_THROW_TEXT(c.SetValueFormatAsString("fixed"), Exception, "Undefined value format");

    c.SetNotChanged();
    // A row count equal to the current one is not a change.
    c.SetRowCount(2);
    EXPECT_FALSE(c.IsChanged());
    c.SetValueAsDouble(1, 4.0);
    c.SetNotChanged();
    // ClearAllRows empties every row, including the one just set to 4, without raising the changed
    // flag.
    c.ClearAllRows();
    EXPECT_FALSE(c.IsChanged());
    ExpectRows(c, {E, E});
}

TEST_F(ColumnTest, ValueTextIsReadLenientlyAndNeverFails)
{
    TDataColumn c("C", nullptr, 1);
    const struct {
        const char* Text;
        double Value;
    } cases[] = {
        {"  ", E}, {"", E}, {"abc", E}, {"1,5", 1.5}, {"1.5", 1.5}, {" -2.5E3 ", -2500.0}, {"NAN", E}, {"1e999", E}, {"1 000", 1000.0},
    };
    // Each case first writes 7, so a text that does not convert is seen to empty the cell rather
    // than keep the old value.
    for (const auto& k : cases) {
        c.SetValueAsDouble(1, 7.0);
        c.SetNotChanged();
        // Unconvertible text (blanks, letters, NAN, the overflowing 1e999) gives the empty value
        // instead of raising. A comma is read as the decimal separator even under the point
        // locale, and an inner space is ignored, so "1 000" gives 1000.
        c.SetValueAsString(1, k.Text);
        EXPECT_EQ(Bits(c.GetValueAsDouble(1)), Bits(k.Value)) << '"' << k.Text << '"';
        // Every string write counts as a change, whether or not it converted.
        EXPECT_TRUE(c.IsChanged());
    }
}

TEST_F(ColumnTest, ValueTextUsesTheDecimalComma)
{
    // The scoped locale installs a comma separator for this test only; a point is still accepted
    // on input, as "2.25" shows.
    TScopedUserLocale comma(',');
    TDataColumn c("C", nullptr, 2);
    c.SetValueAsString(1, "1,5");
    c.SetValueAsString(2, "2.25");
    EXPECT_EQ(c.GetValueAsDouble(1), 1.5);
    EXPECT_EQ(c.GetValueAsDouble(2), 2.25);
    // Output follows the locale, so 1.5 is written back with a comma.
    EXPECT_EQ(c.GetValueAsString(1), "1,5");
    c.SetValueFormat(VF::vfFixed);
    c.SetDigits(3);
    // Fixed format with 3 digits pads 2.25 to three decimals, giving 2,250.
    EXPECT_EQ(c.GetValueAsFormatedString(2), "2,250");
}

TEST_F(ColumnTest, ValueTextIsShortestGeneralForm)
{
    TDataColumn c("C", nullptr, 3);
    c.SetValueAsDouble(1, 1.0 / 3.0);
    c.SetValueAsDouble(2, 1e-7);
    c.SetValueAsDouble(3, -1234.5);
    // Plain text uses the shortest general form with at most 15 significant digits, so 1/3 shows
    // fifteen 3s.
    EXPECT_EQ(c.GetValueAsString(1), "0.333333333333333");
    // Small magnitudes switch to exponent form with no padding and no plus sign.
    EXPECT_EQ(c.GetValueAsString(2), "1E-7");
    EXPECT_EQ(c.GetValueAsString(3), "-1234.5");
    c.SetValueFormat(VF::vfExponent);
    c.SetDigits(3);
    // Exponent format with 3 digits rounds -1234.5 to three significant digits, -1.23, and writes
    // the exponent with its sign, E+3.
    EXPECT_EQ(c.GetValueAsFormatedString(3), "-1.23E+3");
}

TEST_F(ColumnTest, UnscaledValuesGoThroughTheScale)
{
    TDataColumn c("C", nullptr, 1);
    c.SetScale(4.0);
    c.SetOffset(100.0);  // not part of the unscaled value
    c.SetNotChanged();
    // The unscaled value is divided by the scale before it is stored, 10 / 4 = 2.5, and reading it
    // back multiplies by the scale again.
    c.SetValueAsUnscaledDouble(1, 10.0);
    EXPECT_TRUE(c.IsChanged());
    EXPECT_EQ(c.GetValueAsDouble(1), 2.5);
    EXPECT_EQ(c.GetValueAsUnscaledDouble(1), 10.0);
}

TEST_F(ColumnTest, RowsOutsideTheArrayRaiseRangeErrors)
{
    TDataColumn c("C", nullptr, 2);
    c.SetValueAsDouble(0, 9.0);  // element 0 exists
    EXPECT_EQ(c.GetValueAsDouble(0), 9.0);
    // Only indices below 0 or above RowCount raise ERangeError; a bad count is an assertion
    // failure instead, as the last call shows.
    EXPECT_THROW(c.GetValueAsDouble(-1), ERangeError);
    EXPECT_THROW(c.GetValueAsDouble(3), ERangeError);
    EXPECT_THROW(c.SetValueAsDouble(3, 1.0), ERangeError);
    EXPECT_THROW(c.SetValueAsString(3, "1"), ERangeError);
    EXPECT_THROW(c.SetNoValue(-1), ERangeError);
    EXPECT_THROW(c.GetValueAsFormatedString(3), ERangeError);
    EXPECT_THROW(c.SetRowCount(-1), EAssertionFailed);
}

TEST_F(ColumnTest, InsertAndDeleteRowsMoveTheValues)
{
    TDataColumn c("C", nullptr, 3);
    // Loading from row 1 gives the starting layout 1, 2, 3.
    c.ReadValuesFromDoubleArray(1, std::vector<double>{1, 2, 3});
    c.SetNotChanged();
    // InsertRows(2, 2) opens two empty rows before row 2, pushing 2 and 3 down to rows 4 and 5.
    c.InsertRows(2, 2);
    EXPECT_TRUE(c.IsChanged());
    ExpectRows(c, {1, E, E, 2, 3});
    c.InsertRows(6, 1);  // at RowCount + 1: appends
    ExpectRows(c, {1, E, E, 2, 3, E});
    // InsertRow(1) puts one empty row at the top.
    c.InsertRow(1);
    ExpectRows(c, {E, 1, E, E, 2, 3, E});
    // AddRows appends empty rows after the last one.
    c.AddRows(2);
    ExpectRows(c, {E, 1, E, E, 2, 3, E, E, E});
    // DeleteRows(3, 2) removes rows 3 and 4, which are the two empty ones, so 2 and 3 move up.
    c.DeleteRows(3, 2);
    ExpectRows(c, {E, 1, 2, 3, E, E, E});
    c.DeleteRow(1);
    ExpectRows(c, {1, 2, 3, E, E, E});
    // Deleting rows 4..6 is allowed because the range ends exactly at RowCount.
    c.DeleteRows(4, 3);
    ExpectRows(c, {1, 2, 3});
    // A zero count at RowCount + 1 is accepted and changes nothing.
    c.DeleteRows(4, 0);
    // Growing fills the new rows with the empty value; shrinking drops rows from the end.
    c.SetRowCount(5);
    ExpectRows(c, {1, 2, 3, E, E});
    c.SetRowCount(1);
    ExpectRows(c, {1});

    // With one row the only valid insert positions are 1 and 2, so 0 and 3 fail. Negative counts
    // fail, and deletions must stay inside 1..RowCount.
    EXPECT_THROW(c.InsertRows(0, 1), EAssertionFailed);
    EXPECT_THROW(c.InsertRows(3, 1), EAssertionFailed);
    EXPECT_THROW(c.InsertRows(1, -1), EAssertionFailed);
    EXPECT_THROW(c.DeleteRows(0, 1), EAssertionFailed);
    EXPECT_THROW(c.DeleteRows(1, 2), EAssertionFailed);
    EXPECT_THROW(c.DeleteRows(1, -1), EAssertionFailed);
    // A count that would overflow the row count is refused as well, and none of the failed calls
    // alters the rows.
    EXPECT_THROW(c.AddRows(std::numeric_limits<std::int32_t>::max()), EAssertionFailed);
    ExpectRows(c, {1});
}

TEST_F(ColumnTest, NewOffsetAndScaleKeepTheUnderlyingQuantity)
{
    TDataColumn c("C", nullptr, 2);
    c.SetValueAsDouble(1, 20.0);
    c.SetNotChanged();
    // The stored value v is recomputed so that v * scale + offset keeps the old quantity: 20 * 1 +
    // 0 = 20 becomes (20 - 10) / 2 = 5. The empty row stays empty.
    c.SetNewOffsetAndScale(10, 2);
    ExpectRows(c, {5, E});
    EXPECT_EQ(c.Scale(), 2.0);
    EXPECT_EQ(c.Offset(), 10.0);
    EXPECT_TRUE(c.IsChanged());

    c.SetNotChanged();
    const std::int32_t count = c.ChangeCount();
    // Passing the current offset and scale again is not a change and does not advance the count.
    c.SetNewOffsetAndScale(10, 2);
    EXPECT_FALSE(c.IsChanged());
    EXPECT_EQ(c.ChangeCount(), count);

    // q = v * 2 + 10 = 20; with scale 0.5 and offset 4: v = (20 - 4) / 0.5
    c.SetNewOffsetAndScale(4, 0.5);
    EXPECT_DOUBLE_EQ(c.GetValueAsDouble(1), 32.0);
    // The zero scale fails the assertion before any value is touched, so row 1 still holds 32.
    EXPECT_THROW_TEXT(c.SetNewOffsetAndScale(4, 0), EAssertionFailed, "Scale cannot be zero (NewScale != 0.0)");
    EXPECT_DOUBLE_EQ(c.GetValueAsDouble(1), 32.0);

    // Days since 1899 moved to seconds since the start: the start itself is 0,
    // not the rounding residue of two products near 4E9.
    TDataColumn time("Time", nullptr, 2);
    const double t0 = 46095.4166666667;
    time.SetValueAsDouble(1, t0);
    time.SetValueAsDouble(2, t0 + 0.5);
    // The new offset is t0 itself, so row 1 becomes (t0 - t0) / scale.
    time.SetNewOffsetAndScale(t0, 1.0 / 86400.0);
    // Row 1 must be exactly 0, not merely near it.
    EXPECT_EQ(time.GetValueAsDouble(1), 0.0);
    // Half a day at scale 1/86400 is 43200 in the new unit, checked with a tolerance.
    EXPECT_NEAR(time.GetValueAsDouble(2), 43200.0, 1e-6);
}

TEST_F(ColumnTest, AxisCaptionShowsUnitsAndScale)
{
    const struct {
        const char* Units;
        double Scale;
        const char* Caption;
    } cases[] = {
        {"Hz", 1, "F3/3 [Hz]"},       {"Hz", 1000, "F3/3 [1000 * Hz]"}, {"", 1000, "F3/3 / 1000"},
        {"--N/A--", 0.5, "F3/3 / 0.5"}, {"--N/A--", 1, "F3/3"},          {"  ", 1, "F3/3"},
    };
    // A fresh column for each case keeps one case's units and scale out of the next.
    for (const auto& k : cases) {
        TDataColumn c("F3/3", nullptr, 0);
        c.SetUnits(k.Units);
        c.SetScale(k.Scale);
        // Units go in brackets, with the scale as a factor in front when it is not 1. Without
        // usable units (blank or the --N/A-- text), a scale other than 1 is shown as a divisor,
        // and scale 1 adds nothing.
        EXPECT_EQ(c.GetAxisCaption(), k.Caption);
    }
    TScopedUserLocale comma(',');
    TDataColumn c("D", nullptr, 0);
    c.SetUnits("1E-6");
    c.SetScale(0.25);
    // The scale is written with the locale's separator, 0,25, while the units text is copied as
    // given.
    EXPECT_EQ(c.GetAxisCaption(), "D [0,25 * 1E-6]");
}

TEST_F(ColumnTest, BufferCopiesKeepEveryBit)
{
    TDataColumn a("A", nullptr, 2);
    TDataColumn b("B", nullptr, 2);
    // Both the payload bits of this NaN and the sign of -0.0 must survive the copy, which the Bits
    // comparisons below check.
    const double payloadNaN = std::bit_cast<double>(0x7FF8000000000123ULL);
    a.SetValueAsDouble(1, payloadNaN);
    a.SetValueAsDouble(2, -0.0);
    // Three leading guard bytes of 0xAA show that a write at offset 3 leaves the bytes before it
    // alone.
    std::vector<std::uint8_t> buffer(3 + 16, 0xAA);
    EXPECT_EQ(a.SizeOfValue(1), 8);
    // Each value takes SizeOfValue bytes, 8 for a double, and both write and read return that
    // count.
    EXPECT_EQ(a.WriteValueToBuffer(buffer, 3, 1), 8);
    EXPECT_EQ(a.WriteValueToBuffer(buffer, 11, 2), 8);
    EXPECT_EQ(buffer[2], 0xAA);
    b.SetNotChanged();
    // Reading stores into the row it is given, so the values land swapped: offset 3 goes into row
    // 2 and offset 11 into row 1.
    EXPECT_EQ(b.ReadValueFromBuffer(buffer, 3, 2), 8);
    EXPECT_EQ(b.ReadValueFromBuffer(buffer, 11, 1), 8);
    EXPECT_TRUE(b.IsChanged());
    EXPECT_EQ(Bits(b.GetValueAsDouble(2)), Bits(payloadNaN));
    EXPECT_EQ(Bits(b.GetValueAsDouble(1)), Bits(-0.0));

    // Offset 12 plus 8 bytes runs past the 19-byte buffer, and row 3 is outside the 2-row column;
    // both cases raise ERangeError.
    EXPECT_THROW(a.WriteValueToBuffer(buffer, 12, 1), ERangeError);
    EXPECT_THROW(b.ReadValueFromBuffer(buffer, 100, 1), ERangeError);
    EXPECT_THROW(a.WriteValueToBuffer(buffer, 0, 3), ERangeError);
}

TEST_F(ColumnTest, SectionedValuesFillTheSectionsInOrder)
{
    // Sections are (start, count) pairs with a 0-based start. Here they give rows 1..3, nothing,
    // rows 6..7, nothing for the negative count, and then rows 9 onward.
    const std::vector<TAcqSection> sections = {{0, 3}, {5, 0}, {5, 2}, {7, -1}, {8, 5}};
    const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, 9};

    TDataColumn c("C", nullptr, 10);
    // Values are consumed in order across the sections. The last section asks for 5 rows, but only
    // rows 9 and 10 exist, so the values 8 and 9 are never placed.
    c.ReadKavel4SectionedValues(sections, values, false);
    ExpectRows(c, {1, 2, 3, E, E, 4, 5, E, 6, 7});  // rows ran out in the last section
    EXPECT_TRUE(c.IsChanged());

    // Append keeps rows that have a value but still consumes the value.
    TDataColumn d("D", nullptr, 10);
    d.SetValueAsDouble(2, -2);
    d.SetValueAsDouble(6, -6);
    // With append set, rows 2 and 6 keep -2 and -6, yet the values 2 and 4 are still used up for
    // them, so rows 3 and 7 get 3 and 5 as before.
    d.ReadKavel4SectionedValues(sections, values, true);
    ExpectRows(d, {1, -2, 3, E, E, -6, 5, E, 6, 7});

    // Values run out.
    TDataColumn e("E", nullptr, 10);
    // Four values fill rows 1..3 and row 6, and the remaining section rows stay empty.
    e.ReadKavel4SectionedValues(sections, std::vector<double>{1, 2, 3, 4}, false);
    ExpectRows(e, {1, 2, 3, E, E, 4, E, E, E, E});

    // A negative section start raises ERangeError.
    EXPECT_THROW(e.ReadKavel4SectionedValues(std::vector<TAcqSection>{{-5, 2}}, values, false), ERangeError);
}

TEST_F(ColumnTest, DoubleArrayIsCopiedFromTheStartRow)
{
    TDataColumn c("C", nullptr, 4);
    // The array's first element goes to the start row, and the rows before it stay empty.
    c.ReadValuesFromDoubleArray(3, std::vector<double>{7, 8});
    ExpectRows(c, {E, E, 7, 8});
    EXPECT_TRUE(c.IsChanged());
    // Two values from row 4 would need a row 5, and start -1 lies before element 0. Both raise
    // ERangeError and leave the rows as they were.
    EXPECT_THROW(c.ReadValuesFromDoubleArray(4, std::vector<double>{1, 2}), ERangeError);
    EXPECT_THROW(c.ReadValuesFromDoubleArray(-1, std::vector<double>{1}), ERangeError);
    ExpectRows(c, {E, E, 7, 8});
}

TEST_F(ColumnTest, UndoSnapshotRestoresValuesAndTheWholeRecord)
{
    TDataColumn c("C", nullptr, 4);
    c.ReadValuesFromDoubleArray(1, std::vector<double>{1, 2, 3, 4});
    c.SetUnits("Hz");
    c.SetNotChanged();
    const TDataColumnProperties before = c.Properties();

    TDataColumnUndoData undo;
    // Rows may be listed in any order, and the snapshot keeps the values in list order, hence {4,
    // 2}.
    const std::vector<std::int32_t> rows = {4, 2};
    // The snapshot also holds the whole property record, which SetUndoData restores below.
    c.GetUndoData(rows, undo);
    EXPECT_EQ(undo.FValues, (std::vector<double>{4, 2}));

    c.SetValueAsDouble(2, 20);
    c.SetValueAsDouble(4, 40);
    c.SetValueAsDouble(3, 30);
    c.SetName("Renamed");
    c.SetXtal(3);
    const std::int32_t count = c.ChangeCount();
    // The same row list must be passed back because values are matched to rows by position. Row 3
    // was not listed, so it keeps 30.
    c.SetUndoData(undo, rows);
    ExpectRows(c, {1, 2, 30, 4});
    // Name, Xtal, units and the cleared changed flag all come back from the recorded properties.
    EXPECT_TRUE(c.Properties() == before);
    EXPECT_FALSE(c.IsChanged());
    // The change count is not part of the restore and still grows, while the flag comes from the
    // snapshot.
    EXPECT_GT(c.ChangeCount(), count);

    // A row list whose length differs from the snapshot fails the assertion, and a row beyond
    // RowCount raises ERangeError.
    EXPECT_THROW(c.SetUndoData(undo, std::vector<std::int32_t>{1}), EAssertionFailed);
    EXPECT_THROW(c.GetUndoData(std::vector<std::int32_t>{5}, undo), ERangeError);
}

TEST_F(ColumnTest, FormatStringIsWrittenInFieldOrder)
{
    TDataColumn c("C", nullptr, 0);
    // Fields are width, digits, the value format code, model type and modeling ID, then a field
    // written as 1 in both strings here, then scale, offset, units and StdDev. The general default
    // is written as code 13 and fixed as 11.
    EXPECT_EQ(c.ColFormatString(), "110;9;13;0;;1;1;0;;-1");
    c.SetWidth(12);
    c.SetDigits(4);
    c.SetValueFormat(VF::vfFixed);
    c.SetModelType(1);
    c.SetModelingID("F3");
    c.SetScale(1000);
    c.SetOffset(0.25);
    c.SetUnits("Hz");
    c.SetStdDev(0.5);
    EXPECT_EQ(c.ColFormatString(), "12;4;11;1;F3;1;1000;0.25;Hz;0.5");
    TScopedUserLocale comma(',');
    // Scale, offset and StdDev use the locale's decimal separator, while the field separator stays
    // ';'.
    EXPECT_EQ(c.ColFormatString(), "12;4;11;1;F3;1;1000;0,25;Hz;0,5");
}

TEST_F(ColumnTest, FormatStringReadingAppliesTheFieldsThatConvert)
{
    TDataColumn c("C", nullptr, 0);
    c.SetStdDev(0.5);
    // This string has no semicolon and is split at its commas, with the blanks around fields
    // trimmed. In the string read further down, which has semicolons, the comma inside 2,5 stays
    // part of the scale.
    c.SetColFormatString("12, 4, 11, 1, F3, 1, 1, 0, Hz, -1");
    EXPECT_EQ(c.Width(), 12);
    EXPECT_EQ(c.Digits(), 4);
    EXPECT_EQ(c.ValueFormat(), VF::vfFixed);
    EXPECT_EQ(c.ModelType(), 1);
    EXPECT_EQ(c.ModelingID(), "F3");
    EXPECT_EQ(c.Scale(), 1.0);
    EXPECT_EQ(c.Offset(), 0.0);
    EXPECT_EQ(c.Units(), "Hz");
    // The trailing -1 overrides the 0.5 set above, so the last field is applied too.
    EXPECT_EQ(c.StdDev(), -1.0);

    const TDataColumnProperties before = c.Properties();
    // Fields that do not convert are skipped and keep their value, and missing fields leave the
    // rest untouched, so only Digits and the changed flag differ.
    c.SetColFormatString("abc;3");
    TDataColumnProperties expected = before;
    expected.Digits = 3;
    expected.Changed = true;
    EXPECT_TRUE(c.Properties() == expected);

    c.SetColFormatString(" 20 ; x ; 12 ; ; D5 ; 9 ; 2,5 ; y ;  ;  ");  // blank last field is absent
    // Code 12 reads as the exponent format. The blank units field clears Units, while x, the blank
    // model type and y keep Digits 3, ModelType 1 and Offset 0.
    EXPECT_EQ(c.Width(), 20);
    EXPECT_EQ(c.Digits(), 3);
    EXPECT_EQ(c.ValueFormat(), VF::vfExponent);
    EXPECT_EQ(c.ModelType(), 1);
    EXPECT_EQ(c.ModelingID(), "D5");
    EXPECT_EQ(c.Scale(), 2.5);
    EXPECT_EQ(c.Offset(), 0.0);
    EXPECT_EQ(c.Units(), "");
    EXPECT_EQ(c.StdDev(), -1.0);

    c.SetNotChanged();
    // An empty string, and one that repeats the current width and digits, change no value, so the
    // flag stays clear.
    c.SetColFormatString("");
    c.SetColFormatString("20;3");  // same values
    EXPECT_FALSE(c.IsChanged());

    // An unknown format code raises the same error as an unknown format name.
    EXPECT_THROW_TEXT(c.SetColFormatString("12;4;99"), Exception, "Undefined value format");
}

TEST_F(ColumnTest, FormatStringRoundTripsWithADecimalComma)
{
    TScopedUserLocale comma(',');
    TDataColumn a("A", nullptr, 0);
    // Writing and reading must agree under the comma locale, so the string written by one column,
    // read by a second, reproduces both the string and the values.
    a.SetColFormatString("30;6;12;2;Time;1;0,001;-3,5;min;1E-9");
    TDataColumn b("B", nullptr, 0);
    b.SetColFormatString(a.ColFormatString());
    EXPECT_EQ(b.ColFormatString(), a.ColFormatString());
    EXPECT_EQ(b.Scale(), 0.001);
    EXPECT_EQ(b.Offset(), -3.5);
    EXPECT_EQ(b.StdDev(), 1E-9);
    EXPECT_EQ(b.Units(), "min");
    EXPECT_EQ(b.ValueFormat(), VF::vfExponent);
}

}  // namespace
}  // namespace kelvix::testing
