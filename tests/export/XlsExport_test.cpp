// The ".xls" record form of an export.

#include <bit>
#include <cstring>

#include "ExportTestSupport.h"
#include "calc/export/DataExport.h"
#include "core/base/Errors.h"
#include "core/stream/Stream.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

// Fixture helper that writes an export into an in-memory stream and returns its bytes, so each
// test compares or parses a whole file without touching the disk.
class XlsExportTest : public ExportTest {
protected:
    // Names adds a first sheet row of column names; every data row then moves down one sheet row,
    // as the two expectations in TinyFileByteForByte show.
    std::vector<std::uint8_t> Xls(const TExportRange& Range, bool Names) const
    {
        TMemoryStream stream;
        WriteXls(Doc, Range, Names, stream);
        return stream.Bytes();
    }
};

TEST_F(XlsExportTest, TinyFileByteForByte)
{
    // Two columns, the second named with a two-byte UTF-8 sequence, and three rows whose middle
    // one is all empty, so the range keeps only data rows 1 and 3.
    MakeDocument({"A", "\xC2\xB5m"}, {{1.5, E}, {E, E}, {E, -2}});
    const TExportRange all = GetExportRange(Doc, {});  // rows 1 and 3
    TBytes expected;
    // Each record is a little-endian 16-bit id, a 16-bit payload length and then the payload; the
    // expected file is built in that order.
    expected.U16(0x0809).U16(8).U16(0x0000).U16(0x0010).U16(0x0000).U16(0x0000);  // beginning of file
    // With names the row end is 3 (the name row plus two data rows) and the column end is 2;
    // without names (second block) the row end drops to 2.
    expected.U16(0x0200).U16(10).U16(0).U16(3).U16(0).U16(2).U16(0);              // dimensions
    // Label payload: row, column, three zero bytes, a one-byte text length, then the text, so the
    // length field is 8 plus the text bytes, here 8 + 1 = 9.
    expected.U16(0x0004).U16(9).U16(0).U16(0).Raw({0, 0, 0}).U8(1).Raw("A");      // names
    // The UTF-8 name "\xC2\xB5m" is written as the two bytes "\xB5m", giving a length of 8 + 2 =
    // 10.
    expected.U16(0x0004).U16(10).U16(0).U16(1).Raw({0, 0, 0}).U8(2).Raw("\xB5m");
    // Number payload: row, column, three zero bytes and an 8-byte double, 15 bytes in all; data
    // row 1 goes to sheet row 1 because row 0 holds the names.
    expected.U16(0x0003).U16(15).U16(1).U16(0).Raw({0, 0, 0}).F64(1.5);  // numbers
    // Data row 3 lands in sheet row 2: the empty row left out of the range leaves no gap.
    expected.U16(0x0003).U16(15).U16(2).U16(1).Raw({0, 0, 0}).F64(-2);
    expected.U16(0x000A).U16(0);  // end of file
    EXPECT_EQ(Xls(all, true), expected.Data());

    // Without names no label records are written and the same two numbers move up to sheet rows 0
    // and 1.
    TBytes plain;
    plain.U16(0x0809).U16(8).U16(0x0000).U16(0x0010).U16(0x0000).U16(0x0000);
    plain.U16(0x0200).U16(10).U16(0).U16(2).U16(0).U16(2).U16(0);
    plain.U16(0x0003).U16(15).U16(0).U16(0).Raw({0, 0, 0}).F64(1.5);
    plain.U16(0x0003).U16(15).U16(1).U16(1).Raw({0, 0, 0}).F64(-2);
    plain.U16(0x000A).U16(0);
    EXPECT_EQ(Xls(all, false), plain.Data());
}

TEST_F(XlsExportTest, LongNameCutTo255Bytes)
{
    // A 300-byte name, longer than a one-byte length field can state.
    MakeDocument({std::string(300, 'n')}, {{1}});
    const std::vector<std::uint8_t> bytes = Xls(GetExportRange(Doc, {}), true);
    // After beginning of file (12 bytes) and dimensions (14 bytes).
    ASSERT_GT(bytes.size(), 26U + 12U + 255U);
    // Offset 26 is the id of the first record after the 12-byte beginning-of-file and the 14-byte
    // dimensions records, here the name label.
    EXPECT_EQ(bytes[26], 0x04);
    // The length field holds the 8 fixed payload bytes plus the 255 text bytes that are kept.
    EXPECT_EQ(bytes[28] | (bytes[29] << 8), 8 + 255);
    // Offset 11 skips the 4-byte header and the row, column and three zero bytes, landing on the
    // text length, which is cut to 255.
    EXPECT_EQ(bytes[26 + 11], 255);
    // The next record starts straight after the 255 kept bytes, so none of the other 45 name bytes
    // are written.
    EXPECT_EQ(bytes[26 + 12 + 255], 0x03);  // the number record follows
}

// One parsed record: its id and its payload without the 4-byte header.
struct TRecord {
    std::uint16_t Id;
    std::vector<std::uint8_t> Data;
    // Little-endian 16-bit word at a payload offset; at() throws when the payload is too short,
    // which fails the test instead of reading past the end.
    std::uint16_t Word(std::size_t at) const { return static_cast<std::uint16_t>(Data.at(at) | (Data.at(at + 1) << 8)); }
};

// Splits a byte stream into records by their length fields, keeping the order in the file.
std::vector<TRecord> Records(const std::vector<std::uint8_t>& bytes)
{
    std::vector<TRecord> out;
    std::size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        TRecord r;
        r.Id = static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        const std::size_t n = static_cast<std::size_t>(bytes[pos + 2] | (bytes[pos + 3] << 8));
        pos += 4;
        // A length that runs past the end stops the loop with pos short of the size, so the
        // trailing-bytes check below fails.
        if (pos + n > bytes.size()) break;
        r.Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        out.push_back(std::move(r));
    }
    EXPECT_EQ(pos, bytes.size()) << "trailing bytes";
    return out;
}

TEST_F(XlsExportTest, LargerFileStructure)
{
    // 12 columns, 3000 rows, every seventh cell empty, every fifth row masked.
    const std::int32_t cols = 12, rows = 3000;
    MakeFilledDocument(cols, rows);
    for (std::int32_t r = 1; r <= rows; ++r) {
        if (r % 5 == 0) Doc.DataColumns().SetRowTag(r, TRowTag::rtMasked);
        for (std::int32_t c = 1; c <= cols; ++c) {
            // Empties the cells where (r * 12 + c) is a multiple of 7, for example row 1 column 2
            // (14), writing straight into the column's value array.
            if ((r * cols + c) % 7 == 0) Doc.DataColumns().GetColumnByIndex(c)->ValuesAsDouble()[static_cast<std::size_t>(r)] = E;
        }
    }
    // Update runs after the direct writes and the row tags, before the selection and the range are
    // taken from the document.
    Doc.Update();
    // Document columns 3 to 10 over every grid row: 8 exported columns.
    Doc.SetGridSelection({3, 1, 10, Doc.GridRowCount()});
    const TExportRange range = GetExportRange(Doc, {.OnlySelection = true});
    // 3000 rows less the 600 masked ones leaves 2400.
    ASSERT_EQ(range.RowCount(), rows - rows / 5);

    const std::vector<TRecord> records = Records(Xls(range, true));
    ASSERT_GE(records.size(), 3U);
    EXPECT_EQ(records.front().Id, XlsRecord::Bof);
    EXPECT_EQ(records.back().Id, XlsRecord::Eof);
    EXPECT_TRUE(records.back().Data.empty());
    ASSERT_EQ(records[1].Id, XlsRecord::Dimensions);
    // The row end counts the name row (2401 here), and the column end is the 8 selected columns.
    EXPECT_EQ(records[1].Word(2), range.RowCount() + 1);
    EXPECT_EQ(records[1].Word(6), 8);

    std::size_t i = 2;
    // The label records come first, one per selected column, numbered from 0 in the sheet, and the
    // test expects document column c to carry the name "C" followed by c.
    for (std::uint16_t c = 0; c < 8; ++c, ++i) {
        ASSERT_EQ(records[i].Id, XlsRecord::Label);
        EXPECT_EQ(records[i].Word(2), c);
        // The text starts at payload offset 8, after row, column, three zero bytes and the length
        // byte.
        const std::string name(records[i].Data.begin() + 8, records[i].Data.end());
        EXPECT_EQ(name, "C" + std::to_string(c + 3));
    }
    std::int32_t numbers = 0;
    std::uint32_t lastKey = 0;
    // i + 1 stops before the last record, the end of file.
    for (; i + 1 < records.size(); ++i) {
        const TRecord& rec = records[i];
        ASSERT_EQ(rec.Id, XlsRecord::Number);
        ASSERT_EQ(rec.Data.size(), 15U);
        const std::uint16_t row = rec.Word(0), col = rec.Word(2);
        // Row in the high half and column in the low half: (row 1, col 7) gives 0x10007, below
        // (row 2, col 0) at 0x20000, so a strictly rising key means row-major order with no
        // repeated cell.
        const std::uint32_t key = (std::uint32_t{row} << 16) | col;
        EXPECT_GT(key, lastKey);  // rows in order, columns left to right
        lastKey = key;
        double v = 0;
        // The double starts at payload offset 7, after row, column and the three zero bytes.
        std::memcpy(&v, rec.Data.data() + 7, 8);
        // Sheet row 1 is the first exported data row, because row 0 holds the names, so row - 1
        // indexes RowIndexes.
        const std::int32_t dataRow = range.RowIndexes.at(static_cast<std::size_t>(row - 1));
        // Sheet column 0 is document column 3.
        EXPECT_EQ(v, Doc.DataColumns().GetValueAsDouble(col + 3, dataRow));
        ++numbers;
    }
    // Columns 3..10 of the unmasked rows, less the empty cells among them.
    std::int32_t expectedInRange = 0;
    for (const std::int32_t r : range.RowIndexes) {
        for (std::int32_t c = 3; c <= 10; ++c) expectedInRange += Doc.DataColumns().GetColumnByIndex(c)->GetHasValue(r) ? 1 : 0;
    }
    // Empty cells get no record at all, so the number records match exactly the cells that hold a
    // value.
    EXPECT_EQ(numbers, expectedInRange);
}

TEST_F(XlsExportTest, RowAndColumnLimits)
{
    // One column with one row more than the .xls form can hold.
    MakeFilledDocument(1, kXlsMaxRows + 1);
    // Exactly kXlsMaxRows rows, the largest range that is still accepted.
    Doc.SetGridSelection({1, 1, 1, kXlsMaxRows});
    const TExportRange fits = GetExportRange(Doc, {.OnlySelection = true});
    const std::vector<std::uint8_t> bytes = Xls(fits, true);
    // Bytes 18 and 19 are the dimensions row end (12-byte beginning of file, 4-byte header, 2-byte
    // row start): 65534 data rows plus the name row.
    EXPECT_EQ(bytes[18] | (bytes[19] << 8), 65535);  // row end with the name row
    // The last number sits in row 65534.
    EXPECT_EQ(bytes[bytes.size() - 4 - 19 + 4] | (bytes[bytes.size() - 4 - 19 + 5] << 8), 65534);

    // A file with known content, so the checks below can show that a refused export leaves it as
    // it was.
    const std::string file = Path("big.xls");
    WriteFile(file, "old");
    // All kXlsMaxRows + 1 rows: one past the limit.
    const TExportRange tooMany = GetExportRange(Doc, {});
    EXPECT_THROW_TEXT(SaveXlsFile(file, Doc, tooMany, true), EAssertionFailed, "Cannot export more than 65534 rows to Excel format.");
    TMemoryStream stream;
    EXPECT_THROW_TEXT(WriteXls(Doc, tooMany, false, stream), EAssertionFailed, "Cannot export more than 65534 rows to Excel format.");
    // The limit is checked before anything is written, so the stream stays empty.
    EXPECT_EQ(stream.Size(), 0);
    // A one-row range reaching one column past the .xls column limit.
    const TExportRange wide{{1}, 1, kXlsMaxCols + 1};
    EXPECT_THROW_TEXT(SaveXlsFile(file, Doc, wide, true), EAssertionFailed, "Cannot export more than 65534 columns to Excel format.");
    // None of the refused saves changed the existing file.
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_FALSE(std::filesystem::exists(Path("new.xls")));
    EXPECT_THROW(SaveXlsFile(Path("new.xls"), Doc, tooMany, true), EAssertionFailed);
    // A refused save to a new path creates no file.
    EXPECT_FALSE(std::filesystem::exists(Path("new.xls")));
}

}  // namespace
}  // namespace kelvix::testing
