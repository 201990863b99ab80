/*
 * Tests the binary stream form of TDataColumns and TDataColumn: exact round trips, the byte layout
 * the writer produces, reading older block versions, and the errors for damaged input. TBytes
 * builds the expected bytes, where Block(id, version) opens a block and the typed calls append
 * values. A column set is block 50 (version, column count, row count); it holds one block 30 per
 * column, which wraps a property block 31 and a value block 32, and ends with the row-tag block
 * 40. Reads take two flags: whether the callee reads the block id itself, and whether the stored
 * column identity replaces the column's own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "ColumnTestSupport.h"
#include "core/base/Errors.h"
#include "core/columns/DataColumns.h"
#include "core/stream/TaggedStream.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

// Value arrays in version 2 blocks start at row 0, so a column of one row stores two doubles.
const double E = kEmptyValue;
// A NaN whose bit pattern has to survive the round trip; ExpectSameValues compares raw bytes, so a
// payload loss would show up.
const double kPayloadNaN = std::bit_cast<double>(0x7FF4000000000ABCULL);

class ColumnStreamTest : public ColumnTest {
protected:
    // Every property away from its default, CreationID different from ID.
    static void Decorate(TDataColumn& c, std::int32_t n)
    {
        // The changed properties are applied through GetUndoData/SetUndoData over rows
        // 0..RowCount, with the properties in the undo data replaced.
        TDataColumnProperties p = c.Properties();
        p.CreationID = {40000.5 + n, 900 + n};
        p.Name = "Col \xC2\xB5" + std::to_string(n);  // "µ" survives the code page
        p.ValueFormat = TValueFormat::vfExponent;
        p.ModelingID = "F" + std::to_string(2 * n + 1);
        p.ModelType = n;
        p.Scale = 0.1 * n;
        p.Offset = -1.0 / 3.0;
        p.Units = "\xC2\xB5m";
        p.StdDev = 1E-300;
        p.Digits = 17;
        p.Width = 260;
        p.Xtal = 255;
        // Inclusive of row 0: 6 rows give 7 entries.
        std::vector<std::int32_t> rows(static_cast<std::size_t>(c.RowCount()) + 1);
        for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<std::int32_t>(r);
        TDataColumnUndoData undo;
        c.GetUndoData(rows, undo);
        undo.FProperties = p;
        c.SetUndoData(undo, rows);
    }

    static void ExpectSameValues(const TDataColumn& a, const TDataColumn& b)
    {
        ASSERT_EQ(a.ValuesAsDouble().size(), b.ValuesAsDouble().size());
        // Byte comparison (8 bytes per double) tells -0.0 from 0.0 and catches any change to NaN
        // bits or empty markers.
        EXPECT_EQ(std::memcmp(a.ValuesAsDouble().data(), b.ValuesAsDouble().data(), a.ValuesAsDouble().size() * 8), 0) << a.Name();
    }

    static TDataColumnProperties Unchanged(TDataColumnProperties p)
    {
        // Columns that were read come back marked changed, so the flag is cleared before
        // properties are compared.
        p.Changed = false;
        return p;
    }

    // A set of 3 columns and 6 rows with awkward values and every tag.
    void BuildSample(TDataColumns& cols)
    {
        cols.SetColCount(3);
        cols.SetRowCount(6);
        const double values[] = {123.0, kPayloadNaN, E, -0.0, std::numeric_limits<double>::infinity(), 5e-324, 1.7976931348623157e308};
        for (std::int32_t c = 1; c <= 3; ++c) {
            TDataColumn& col = *cols.GetColumnByIndex(c);
            // values[(r + c) % 7] rotates the awkward values so that each column holds them in a
            // different order; column 1 row 0 gets kPayloadNaN, and column 3 row 6 gets values[2],
            // the empty value.
            for (std::int32_t r = 0; r <= 6; ++r) col.SetValueAsDouble(r, values[(r + c) % 7]);
            Decorate(col, c);
        }
        cols.SetRowTag(1, TRowTag::rtMarked);
        cols.SetRowTag(2, TRowTag::rtMasked);
        cols.ReadRowFromBuffer(std::vector<std::uint8_t>{3}, 0, 4);
        cols.ReadRowFromBuffer(std::vector<std::uint8_t>{7}, 0, 0);
    }

    static std::vector<std::uint8_t> Written(const TDataColumns& cols)
    {
        TMemoryStream s;
        cols.WriteToStream(s);
        return s.TakeBytes();
    }
};

TEST_F(ColumnStreamTest, ColumnSetRoundTripsBitExact)
{
    TDataColumns source(nullptr);
    BuildSample(source);
    TMemoryStream stream(Written(source));

    TDataColumns copy(nullptr);
    // Both flags are true: the read takes block id 50 itself and takes the stored column
    // identities.
    copy.ReadFromStream(stream, true, true);
    // A position equal to the size shows the read consumed every byte it wrote.
    EXPECT_EQ(stream.Position(), stream.Size());
    ASSERT_EQ(copy.ColCount(), 3);
    ASSERT_EQ(copy.RowCount(), 6);
    for (std::int32_t c = 1; c <= 3; ++c) {
        const TDataColumn& a = *source.GetColumnByIndex(c);
        const TDataColumn& b = *copy.GetColumnByIndex(c);
        EXPECT_TRUE(b.IsChanged());
        EXPECT_TRUE(Unchanged(b.Properties()) == Unchanged(a.Properties())) << c;
        EXPECT_EQ(b.Name(), "Col \xC2\xB5" + std::to_string(c));
        EXPECT_EQ(b.RowCount(), 6);
        ExpectSameValues(a, b);
    }
    EXPECT_TRUE(std::equal(copy.RowAttributes().begin(), copy.RowAttributes().end(), source.RowAttributes().begin(),
                           source.RowAttributes().end()));
    EXPECT_TRUE(copy.IsChanged());

    // Without the stored identity the columns keep their own; the creation
    // identity is always the stored one.
    TMemoryStream again(Written(source));
    TDataColumns fresh(nullptr);
    fresh.SetColCount(3);
    const TColumnID own = fresh.GetColumnByIndex(2)->ID();
    // The third argument false keeps the column's own ID; the stored name and creation ID are
    // still read.
    fresh.ReadFromStream(again, true, false);
    EXPECT_EQ(fresh.GetColumnByIndex(2)->ID(), own);
    EXPECT_EQ(fresh.GetColumnByIndex(2)->CreationID(), source.GetColumnByIndex(2)->CreationID());
    EXPECT_EQ(fresh.GetColumnByIndex(2)->Name(), source.GetColumnByIndex(2)->Name());
}

TEST_F(ColumnStreamTest, WriterLaysOutTheNewestBlocks)
{
    TDataColumns cols(nullptr);
    cols.SetColCount(1);
    cols.SetRowCount(1);
    cols.SetName(1, "A");
    cols.SetValueAsDouble(1, 1, 4.5);
    cols.SetRowTag(1, TRowTag::rtMasked);
    const TColumnID id = cols.GetColumnByIndex(1)->ID();

    TBytes expected;
    // Block 50 with 1 column and 1 row, then block 30 wrapping a version 3 property block with 13
    // properties tagged 0 through 12, each tag followed by its value.
    expected.Block(50, 1).I32(1).I32(1);
    expected.Block(30, 1).Block(31, 3).U16(13);
    expected.U8(0).F64(id.Time).I32(id.Index).U8(1).Ansi("A").U8(2).I32(13).U8(3).Ansi("").U8(4).I32(0);
    expected.U8(5).F64(1.0).U8(6).F64(0.0).U8(7).Ansi("").U8(8).F64(-1.0).U8(9).I32(9).U8(10).I32(110);
    // Property 12, the creation identity, equals the ID on a column built in memory.
    expected.U8(11).I32(0).U8(12).F64(id.Time).I32(id.Index);
    expected.Block(32, 2).Doubles({E, 4.5});
    // Row tags cover rows 0 and 1, one byte each; the masked row 1 is written as 1.
    expected.Block(40, 2).U16(13).I32(2).U8(0).U8(1);
    EXPECT_EQ(Written(cols), expected.Data());
}

TEST_F(ColumnStreamTest, EmptyColumnsRoundTripAndTheReadStopsAfterTheTags)
{
    TDataColumns source(nullptr);
    source.SetColCount(3);
    source.SetName(2, "Middle");
    std::vector<std::uint8_t> bytes = Written(source);
    // end marks the close of the written set; the two bytes appended after it have to be left
    // unread.
    const auto end = static_cast<std::int64_t>(bytes.size());
    bytes.insert(bytes.end(), {0xDE, 0xAD});
    TMemoryStream stream(bytes);

    TDataColumns copy(nullptr);
    copy.SetRowCount(4);
    // The RowCount of 4 set before the read is replaced by the stored 0.
    copy.ReadFromStream(stream, true, true);
    EXPECT_EQ(stream.Position(), end);
    EXPECT_EQ(copy.ColCount(), 3);
    EXPECT_EQ(copy.RowCount(), 0);
    std::vector<std::string> names;
    copy.GetColumnNames(names);
    // A column with no stored name comes back as "No name n", where n is its index.
    EXPECT_EQ(names, (std::vector<std::string>{"No name 1", "Middle", "No name 3"}));
    EXPECT_EQ(copy.GetColumnByIndex(3)->RowCount(), 0);

    // An empty set, and a caller that has read the block id itself.
    TMemoryStream none(Written(TDataColumns(nullptr)));
    // ReadWord takes block id 50 here, so the read that follows passes false and does not expect
    // the id.
    EXPECT_EQ(ReadWord(none), 50);
    copy.ReadFromStream(none, false, true);
    EXPECT_EQ(copy.ColCount(), 0);
    EXPECT_EQ(none.Position(), none.Size());
}

TEST_F(ColumnStreamTest, SelectedColumnsAreWrittenWithEveryRow)
{
    TDataColumns source(nullptr);
    BuildSample(source);
    TMemoryStream stream;
    // Columns go out in the order given, 3 then 1, and all 6 rows still come back.
    source.WriteSelectedColumnsToStream(stream, std::vector<std::int32_t>{3, 1}, std::vector<std::int32_t>{2});
    // Column 4 does not exist, so the call raises EAssertionFailed; the read below starts at 0 and
    // takes only the first set.
    EXPECT_THROW(source.WriteSelectedColumnsToStream(stream, std::vector<std::int32_t>{4}, {}), EAssertionFailed);
    stream.Seek(0);
    TDataColumns copy(nullptr);
    copy.ReadFromStream(stream, true, true);
    ASSERT_EQ(copy.ColCount(), 2);
    EXPECT_EQ(copy.RowCount(), 6);
    EXPECT_EQ(copy.GetName(1), source.GetName(3));
    EXPECT_EQ(copy.GetName(2), source.GetName(1));
    ExpectSameValues(*source.GetColumnByIndex(3), *copy.GetColumnByIndex(1));
}

// ---- Older and hand-made blocks ---------------------------------------------------

TBytes ColumnHeader(std::uint16_t propertyVersion, std::uint16_t count)
{
    TBytes b;
    // Block 30 version 1, then a property block of the given version with the given property
    // count; callers append the properties and a value block.
    b.Block(30, 1).Block(31, propertyVersion).U16(count);
    return b;
}

TEST_F(ColumnStreamTest, PropertyBlockVersion1InAnyOrder)
{
    TBytes b = ColumnHeader(1, 6);
    b.U8(6).F64(2.5);                          // offset before the identity
    // The 8-bit byte is turned into its UTF-8 form "\xC2\xB5m", as the check below shows.
    b.U8(7).Ansi("\xB5m");                     // 8-bit "µm"
    b.U8(0).F64(38800.0 + 10000).I32(2000);    // at the edge of plausible
    b.U8(11).I32(200);                         // version 1: taken as it is
    b.U8(1).Ansi("Stored");
    b.U8(2).I32(30);
    // Version 1 values: a count, then per row from row 1 a tag byte, where 2 means a double
    // follows and 1 means empty; here row 1 gets 1.5 and row 2 is empty.
    b.Block(32, 1).I32(2).U8(2).F64(1.5).U8(1);
    TMemoryStream s = b.Stream();

    TDataColumn c("Own", nullptr, 3);
    c.SetValueAsDouble(2, 9.0);
    c.SetValueAsDouble(3, 7.0);
    c.SetNotChanged();
    const TColumnID creation = c.CreationID();
    c.ReadFromStream(s, true, true);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(c.Offset(), 2.5);
    EXPECT_EQ(c.Units(), "\xC2\xB5m");
    // The stored identity replaces the column's own, but version 1 stores no creation ID, so the
    // one taken before the read stays.
    EXPECT_EQ(c.ID(), (TColumnID{48800.0, 2000}));
    EXPECT_EQ(c.CreationID(), creation);
    EXPECT_EQ(c.Xtal(), 200);
    EXPECT_EQ(c.Name(), "Stored");
    // The value format is stored as 30 and is read back as vfString.
    EXPECT_EQ(c.ValueFormat(), TValueFormat::vfString);
    EXPECT_EQ(c.Digits(), 9);  // not stored: as before
    EXPECT_TRUE(c.IsChanged());
    EXPECT_EQ(c.GetValueAsDouble(1), 1.5);
    EXPECT_EQ(Bits(c.GetValueAsDouble(2)), kEmptyValueBits);
    EXPECT_EQ(c.GetValueAsDouble(3), 7.0);  // beyond the stored count
}

TEST_F(ColumnStreamTest, ImplausibleIdentityIsRefusedAndLaterOffsetsScaled)
{
    const struct {
        std::uint16_t Version;
        TColumnID Stored;
        bool Taken;
    } cases[] = {
        {1, {45000.0, 5000}, false}, {2, {45000.0, -1}, false},    {1, {1.0, 10}, false},
        {2, {48800.5, 10}, false},   {1, {28800.0, 0}, true},      {2, {45000.0, 1001}, true},
        {1, {E, 10}, false},         {3, {45000.0, 5000}, true},   {3, {60000.0, 10}, true},
    };
    for (const auto& k : cases) {
        TBytes b = ColumnHeader(k.Version, 3);
        // Offset 3.0 comes first, then the identity, then offset 4.0; the later offset wins and is
        // scaled by 1E-6 only when the identity is refused.
        b.U8(6).F64(3.0).U8(0).F64(k.Stored.Time).I32(k.Stored.Index).U8(6).F64(4.0);
        // An empty value block keeps the column at 0 rows.
        b.Block(32, 2).Doubles({});
        TMemoryStream s = b.Stream();
        TDataColumn c("Own", nullptr, 0);
        const TColumnID own = c.ID();
        c.ReadFromStream(s, true, true);
        if (k.Taken) {
            EXPECT_EQ(Bits(c.ID().Time), Bits(k.Stored.Time)) << k.Stored.Index;
            EXPECT_EQ(c.ID().Index, k.Stored.Index);
            EXPECT_EQ(c.Offset(), 4.0);
        } else {
            EXPECT_EQ(c.ID(), own) << k.Stored.Time << " " << k.Stored.Index;
            EXPECT_EQ(c.Offset(), 4.0 * 1E-6);
        }
    }
}

TEST_F(ColumnStreamTest, PropertyBlockVersion2RepairsTheSensor)
{
    const struct {
        // Cases with version, column name, stored sensor and expected sensor.
        std::uint16_t Version;
        const char* Name;
        std::int32_t Stored;
        std::int32_t Xtal;
    } cases[] = {
        {2, "F_3:5", 200, 3}, {2, "D_4:11", 9, 4}, {2, "Foo", 200, 0}, {2, "F_3:5", 8, 8},
        {2, "F_5:5", 12, 0},  {1, "F_3:5", 200, 200}, {3, "F_3:5", 200, 200},
    };
    for (const auto& k : cases) {
        TBytes b = ColumnHeader(k.Version, 2);
        b.U8(11).I32(k.Stored).U8(1).Ansi(k.Name);  // the name may come after the sensor
        b.Block(32, 2).Doubles({E});
        TMemoryStream s = b.Stream();
        TDataColumn c("Own", nullptr, 0);
        c.ReadFromStream(s, true, true);
        EXPECT_EQ(c.Xtal(), k.Xtal) << "version " << k.Version << " " << k.Name << " " << k.Stored;
    }
}

TEST_F(ColumnStreamTest, ValueBlockVersion2GrowsButNeverShrinks)
{
    TDataColumn c("C", nullptr, 3);
    c.ReadValuesFromDoubleArray(1, std::vector<double>{1, 2, 3});
    TBytes shorter;
    // Two doubles cover rows 0 and 1: row 1 becomes 10, and rows 2 and 3 keep 2 and 3, so RowCount
    // stays 3.
    shorter.Block(30, 1).Block(31, 3).U16(0).Block(32, 2).Doubles({E, 10});
    TMemoryStream s1 = shorter.Stream();
    c.ReadFromStream(s1, true, true);
    EXPECT_EQ(c.RowCount(), 3);
    EXPECT_EQ(c.GetValueAsDouble(1), 10.0);
    EXPECT_EQ(c.GetValueAsDouble(3), 3.0);

    TBytes longer;
    // Six doubles cover rows 0 to 5, so the column grows to 5 rows.
    longer.Block(30, 1).Block(31, 3).U16(0).Block(32, 2).Doubles({E, 1, 2, 3, 4, 5});
    TMemoryStream s2 = longer.Stream();
    c.ReadFromStream(s2, true, true);
    EXPECT_EQ(c.RowCount(), 5);
    EXPECT_EQ(c.GetValueAsDouble(5), 5.0);
}

// Shorter stored arrays leave the other rows as they are.
TEST_F(ColumnStreamTest, ShorterStoredArraysLeaveTheRestEmpty)
{
    TBytes b;
    // A set of 1 column and 3 rows whose column stores only rows 0 and 1, followed by tags for
    // rows 0 and 1.
    b.Block(50, 1).I32(1).I32(3);
    b.Block(30, 1).Block(31, 3).U16(0).Block(32, 2).Doubles({E, 1});
    // In version 2 tags, byte 2 reads as rtMarked (row 1); row 3 has no tag byte and stays rtNone.
    b.Block(40, 2).U16(13).I32(2).Raw({0, 2});
    TMemoryStream s = b.Stream();
    TDataColumns cols(nullptr);
    cols.ReadFromStream(s, true, true);
    EXPECT_EQ(cols.RowCount(), 3);
    EXPECT_EQ(cols.GetValueAsDouble(1, 1), 1.0);
    EXPECT_FALSE(cols.GetHasValue(1, 3));
    EXPECT_EQ(cols.GetRowTag(1), TRowTag::rtMarked);
    EXPECT_EQ(cols.GetRowTag(3), TRowTag::rtNone);
}

TEST_F(ColumnStreamTest, RowTagBlockVersion1)
{
    TBytes b;
    // Version 1 tags carry a count and one byte per row, starting at row 1: 16 gives rtNone, 32
    // gives rtMasked, 48 gives rtMarked.
    b.Block(50, 1).I32(0).I32(3).Block(40, 1).I32(3).U8(16).U8(32).U8(48);
    TMemoryStream s = b.Stream();
    TDataColumns cols(nullptr);
    cols.ReadFromStream(s, true, true);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(cols.RowCount(), 3);
    EXPECT_EQ(cols.GetRowTag(1), TRowTag::rtNone);
    EXPECT_EQ(cols.GetRowTag(2), TRowTag::rtMasked);
    EXPECT_EQ(cols.GetRowTag(3), TRowTag::rtMarked);
}

// ---- Errors -------------------------------------------------------------------------

void ExpectSetReadError(const TBytes& bytes, const std::string& text)
{
    // Reads a whole set, with both flags true, and expects an Exception carrying the given text.
    TMemoryStream s = bytes.Stream();
    TDataColumns cols(nullptr);
    EXPECT_THROW_TEXT(cols.ReadFromStream(s, true, true), Exception, text);
}

void ExpectColumnReadError(const TBytes& bytes, std::int32_t rows, const std::string& text)
{
    TMemoryStream s = bytes.Stream();
    // The column is sized beforehand, so stored value counts are checked against these rows.
    TDataColumn c("C", nullptr, rows);
    EXPECT_THROW_TEXT(c.ReadFromStream(s, true, true), Exception, text);
}

TEST_F(ColumnStreamTest, DamagedBlocksRaiseTheirMessages)
{
    // Property tag 13 is beyond the 0 to 12 the writer uses.
    ExpectColumnReadError(ColumnHeader(3, 1).U8(13).I32(0), 0, "Unimplemented property type in reading data column properties");
    ExpectColumnReadError(ColumnHeader(3, 1).U8(2).I32(99), 0, "Undefined value format");
    // A version 1 value tag byte other than 1 or 2 is refused.
    ExpectColumnReadError(ColumnHeader(1, 0).Block(32, 1).I32(2).U8(2).F64(1).U8(3), 2,
                          "Unvalid block id when reading FloatDataGridItem");
    ExpectColumnReadError(ColumnHeader(1, 0).Block(32, 1).I32(3).U8(1).U8(1).U8(1), 2,
                          "Stream read error: 3 values do not fit in a column of 2 rows");
    // A negative count is refused with the same message as a count that is too large.
    ExpectColumnReadError(ColumnHeader(1, 0).Block(32, 1).I32(-1), 2, "Stream read error: -1 values do not fit in a column of 2 rows");
    ExpectColumnReadError(TBytes().Block(30, 2), 0, "Unimplemented version");
    ExpectColumnReadError(ColumnHeader(4, 0), 0, "Unimplemented version");
    ExpectColumnReadError(ColumnHeader(3, 0).Block(32, 3), 0, "Unimplemented version");
    // A column has to start with block 30.
    ExpectColumnReadError(TBytes().Block(31, 1), 0, "Expected \"30\" but read \"31\" when parsing stream");

    // The version 1 tag count (2) has to equal the set's row count (3).
    ExpectSetReadError(TBytes().Block(50, 1).I32(0).I32(3).Block(40, 1).I32(2).U8(16).U8(16),
                       "Unexpected number of rows when reading row tags from stream");
    ExpectSetReadError(TBytes().Block(50, 1).I32(0).I32(2).Block(40, 1).I32(2).U8(16).U8(17), "Unimplemented row tag");
    ExpectSetReadError(TBytes().Block(50, 1).I32(0).I32(0).Block(40, 3), "Unimplemented version");
    ExpectSetReadError(TBytes().Block(50, 2), "Unimplemented version");
    ExpectSetReadError(TBytes().Block(51, 1), "Expected \"50\" but read \"51\" when parsing stream");
    ExpectSetReadError(TBytes().Block(50, 1).I32(-1).I32(0), "Stream read error: negative column count -1");
    ExpectSetReadError(TBytes().Block(50, 1).I32(0).I32(-3), "Stream read error: negative row count -3");
    // The size check comes before any allocation: 100000 columns of 100000 rows cannot fit in the
    // 0 bytes left.
    ExpectSetReadError(TBytes().Block(50, 1).I32(100000).I32(100000),
                       "Stream read error: 100000 columns of 100000 rows do not fit in the remaining 0 bytes");
    // With no columns, the row tags alone are checked against the 64 bytes left.
    ExpectSetReadError(TBytes().Block(50, 1).I32(0).I32(0x7FFFFFFF).Raw(std::string(64, '\0')),
                       "Stream read error: 0 columns of 2147483647 rows do not fit in the remaining 64 bytes");
    // Doubles for rows 0 to 3 make 3 rows, more than the set's 1.
    ExpectSetReadError(TBytes().Block(50, 1).I32(2).I32(1).Block(30, 1).Block(31, 3).U16(0).Block(32, 2).Doubles({E, 1, 2, 3}),
                       "Stream read error: column 1 holds 3 rows in a column set of 1 rows");
    // A count of 5 covers rows 0 to 4, reported as 4 row tags against 1 row.
    ExpectSetReadError(TBytes().Block(50, 1).I32(0).I32(1).Block(40, 2).U16(13).I32(5).Raw({0, 2, 0, 1, 2}),
                       "Stream read error: 4 row tags in a column set of 1 rows");
    // With both counts at the 32-bit maximum, the message still gives the values as read.
    ExpectSetReadError(TBytes().Block(50, 1).I32(0x7FFFFFFF).I32(0x7FFFFFFF),
                       "Stream read error: 2147483647 columns of 2147483647 rows do not fit in the remaining 0 bytes");
}

// A damaged stream must end in an exception with a message, never in a
// crash, a hang or a huge allocation.
TEST_F(ColumnStreamTest, TruncatedOrCorruptStreamsOnlyRaise)
{
    TDataColumns source(nullptr);
    BuildSample(source);
    // Cutting the sample to 2 rows keeps the byte loops below short.
    source.SetRowCount(2);
    const std::vector<std::uint8_t> bytes = Written(source);

    // Every proper prefix, the empty one included, has to raise Exception.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TMemoryStream s(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        TDataColumns cols(nullptr);
        EXPECT_THROW(cols.ReadFromStream(s, true, true), Exception) << "truncated at " << n;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte is inverted, set to 0x7F or set to 0x00; the read may succeed or raise, but a
        // success has to leave every column as long as the set, and an exception needs a message;
        // any other exception type fails the test.
        for (const std::uint8_t replacement : {std::uint8_t(bytes[i] ^ 0xFF), std::uint8_t(0x7F), std::uint8_t(0x00)}) {
            std::vector<std::uint8_t> damaged = bytes;
            damaged[i] = replacement;
            TMemoryStream s(damaged);
            TDataColumns cols(nullptr);
            try {
                cols.ReadFromStream(s, true, true);
                for (std::int32_t c = 1; c <= cols.ColCount(); ++c) EXPECT_EQ(cols.GetColumnByIndex(c)->RowCount(), cols.RowCount());
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()), "") << "byte " << i;
            }
        }
    }
}

}  // namespace
}  // namespace kelvix::testing
