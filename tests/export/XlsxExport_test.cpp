// The ".xlsx" form of an export: the same cells as the ".xls" form, read
// back from the zip container (and by LibreOffice when it is installed).

#include "calc/export/XlsxExport.h"

#include <cstring>
#include <map>
#include <utility>
#include <zlib.h>

#include "ExportTestSupport.h"
#include "calc/export/DataExport.h"
#include "core/base/Errors.h"
#include "core/stream/Stream.h"

namespace kelvix::testing {
namespace {

using TCell = std::pair<int, int>;  // 0-based row, column
// Numbers as their value, texts as "'" + text.
using TCells = std::map<TCell, std::string>;

// Reads n bytes from offset at as a little-endian number, from the highest byte down; for example
// the bytes 0x50 0x4B give 0x4B50, and at() throws on short input.
std::uint32_t Le(const std::string& b, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return v;
}

// One member of a zip file, found through the central directory.
std::string ZipMember(const std::string& zip, const std::string& name)
{
    // The last end-of-central-directory signature in the archive; its entry count is at offset 10
    // and the directory's start offset at 16.
    const std::size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos) throw std::runtime_error("no end of central directory");
    const std::uint32_t count = Le(zip, eocd + 10, 2);
    std::size_t pos = Le(zip, eocd + 16, 4);
    // Each central directory entry has a 46-byte fixed part followed by its name, extra and
    // comment fields, whose lengths give the step to the next entry.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Le(zip, pos, 4) != 0x02014b50) throw std::runtime_error("bad central directory");
        // Fixed-part offsets: method at 10, compressed and uncompressed sizes at 20 and 24, name,
        // extra and comment lengths at 28, 30 and 32, and the local header offset at 42.
        const std::uint32_t method = Le(zip, pos + 10, 2);
        const std::uint32_t csize = Le(zip, pos + 20, 4), usize = Le(zip, pos + 24, 4);
        const std::uint32_t nlen = Le(zip, pos + 28, 2), xlen = Le(zip, pos + 30, 2), clen = Le(zip, pos + 32, 2);
        const std::uint32_t local = Le(zip, pos + 42, 4);
        // Only an exact match of the nlen name bytes selects this member.
        if (zip.compare(pos + 46, nlen, name) == 0) {
            // The data begins after the 30-byte local header and the local name and extra fields,
            // whose lengths are read from the local header itself rather than from the directory
            // entry.
            const std::size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
            // Method 0 is stored, so the bytes are returned uncompressed.
            if (method == 0) return zip.substr(data, csize);
            std::string out(usize, '\0');
            z_stream z{};
            // Negative window bits make zlib read raw deflate data without a zlib header, which is
            // how zip members are stored.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflate");
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));  // NOLINT
            z.avail_in = csize;
            z.next_out = reinterpret_cast<Bytef*>(out.data());  // NOLINT
            z.avail_out = usize;
            // One Z_FINISH call with all the input and an output buffer of exactly the stated
            // size; anything other than Z_STREAM_END, such as truncated data or a wrong size,
            // throws.
            const int rc = inflate(&z, Z_FINISH);
            // The zlib state is freed before the result is checked, so it is also freed when
            // inflation fails.
            inflateEnd(&z);
            if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed");
            return out;
        }
        pos += 46 + nlen + xlen + clen;
    }
    throw std::runtime_error("no member " + name);
}

// Turns a reference into a 0-based (row, column) pair, reading the letters as base-26 digits with
// A = 1: "B12" gives (11, 1) and "AA1" gives (0, 26).
TCell CellRef(const std::string& ref)
{
    int col = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) col = col * 26 + (ref[i] - 'A' + 1);
    // std::stoi throws when no digits follow the letters.
    return {std::stoi(ref.substr(i)) - 1, col - 1};
}

// Returns the text between the first open at or after from and the next close; it is empty when
// open is missing or starts past limit, which keeps a search from running into the next cell.
std::string Between(const std::string& s, std::size_t from, const std::string& open, const std::string& close, std::size_t limit)
{
    const std::size_t a = s.find(open, from);
    if (a == std::string::npos || a > limit) return {};
    const std::size_t b = s.find(close, a + open.size());
    return s.substr(a + open.size(), b - a - open.size());
}

// Reads sheet1 from the zip and maps every cell element to its value; inline-string cells get a
// leading "'", so the map compares directly with XlsCells.
TCells XlsxCells(const std::string& fileName)
{
    const std::string sheet = ZipMember(ReadWholeFile(fileName), "xl/worksheets/sheet1.xml");
    TCells cells;
    // Searching again from pos + 1 moves on to the next cell element.
    for (std::size_t pos = sheet.find("<c r=\""); pos != std::string::npos; pos = sheet.find("<c r=\"", pos + 1)) {
        const std::size_t end = sheet.find("</c>", pos);
        const std::string ref = Between(sheet, pos, "r=\"", "\"", end);
        // The inline-string type is looked for only inside this cell's element.
        const bool text = sheet.substr(pos, end - pos).find("t=\"inlineStr\"") != std::string::npos;
        cells[CellRef(ref)] = text ? "'" + Between(sheet, pos, "<t>", "</t>", end) : Between(sheet, pos, "<v>", "</v>", end);
    }
    return cells;
}

// Builds the same map from .xls bytes: label records become "'" plus their text, number records
// their double printed with %.16G, and every other record is skipped.
TCells XlsCells(const std::vector<std::uint8_t>& bytes)
{
    TCells cells;
    std::size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        const int id = bytes[pos] | (bytes[pos + 1] << 8);
        const std::size_t n = static_cast<std::size_t>(bytes[pos + 2] | (bytes[pos + 3] << 8));
        const std::uint8_t* d = bytes.data() + pos + 4;
        const bool isCell = id == XlsRecord::Label || id == XlsRecord::Number;
        // Row and column are the first two words of both kinds of cell payload.
        const TCell cell = isCell ? TCell{d[0] | (d[1] << 8), d[2] | (d[3] << 8)} : TCell{};
        if (id == XlsRecord::Label) cells[cell] = "'" + std::string(d + 8, d + n);
        if (id == XlsRecord::Number) {
            double v = 0;
            std::memcpy(&v, d + 7, 8);
            char text[32];
            // %.16G prints up to 16 significant digits, so this map equals XlsxCells only if the
            // .xlsx form writes the same digits.
            std::snprintf(text, sizeof text, "%.16G", v);
            cells[cell] = text;
        }
        // Moves on by the header plus the stated length, whatever the record is.
        pos += 4 + n;
    }
    return cells;
}

bool IsZipWithContentTypes(const std::string& fileName)
{
    const std::string bytes = ReadWholeFile(fileName);
    // A local file header signature at the start and the content-types member name anywhere in the
    // bytes.
    return bytes.compare(0, 4, "PK\x03\x04") == 0 && bytes.find("[Content_Types].xml") != std::string::npos;
}

class XlsxExportTest : public ExportTest {
protected:
    // Four columns and five rows with a selection of columns 1 to 3: row 3 has a value only in
    // Temp, outside the selection, and row 4 is masked.
    void MakeMixedDocument()
    {
        MakeDocument({"Time", "F_1:3", "D_1:3", "Temp"}, {
                                                             {0.5, -12.25, 1.5e-6, 25},
                                                             {1, E, 2e-6, 25},
                                                             {E, E, E, 24.5},  // values outside the export only
                                                             {2, -13, E, 24},  // masked
                                                             {3, -14.5, 3.25e-6, E},
                                                         });
        // Masked row 4 is left out of the export.
        SetTag(4, TRowTag::rtMasked);
        Doc.SetGridSelection({1, 1, 3, 5});
    }
};

TEST_F(XlsxExportTest, SameCellsAsTheXlsForm)
{
    MakeMixedDocument();
    for (const bool names : {true, false}) {
        const TExportRange range = GetExportRange(Doc, {.OnlySelection = true});
        const std::string file = Path(names ? "named.xlsx" : "plain.xlsx");
        ASSERT_NO_THROW(SaveXlsxFile(file, Doc, range, names));
        ASSERT_TRUE(IsZipWithContentTypes(file));
        TMemoryStream xls;
        // The .xls bytes of the same range serve as the reference cells.
        WriteXls(Doc, range, names, xls);
        const TCells expected = XlsCells(xls.Bytes());
        EXPECT_EQ(XlsxCells(file), expected) << names;
        // Data row 3 is exported but has no values in the selection, so its sheet row (3 with
        // names, 2 without) stays empty, and data row 5 lands one row below it.
        EXPECT_EQ(expected.count({names ? 3 : 2, 0}), 0U);  // the row without exported values keeps its place
        EXPECT_EQ(expected.count({names ? 4 : 3, 0}), 1U);
    }
}

TEST_F(XlsxExportTest, HoldsMoreRowsThanTheXlsForm)
{
    // Two columns and 100 rows more than the .xls limit.
    MakeFilledDocument(2, kXlsMaxRows + 100);
    const TExportRange range = GetExportRange(Doc, {});
    const std::string file = Path("big.xlsx");
    ASSERT_NO_THROW(SaveXlsxFile(file, Doc, range, true));
    const TCells cells = XlsxCells(file);
    // Two cells in each of the kXlsMaxRows + 100 data rows and in the name row.
    EXPECT_EQ(cells.size(), 2U * (kXlsMaxRows + 101));
    EXPECT_EQ(cells.at({kXlsMaxRows + 100, 1}), "18408.5");  // 2 * 1000 + 65634 / 4
    // The name row holds the column names as text cells.
    EXPECT_EQ(cells.at({0, 1}), "'C2");

    // kXlsxMaxRows + 1 entries that all point at row 1: only the count matters to the check.
    const TExportRange tooMany{std::vector<std::int32_t>(kXlsxMaxRows + 1, 1), 1, 1};
    EXPECT_THROW_TEXT(SaveXlsxFile(file, Doc, tooMany, true), EAssertionFailed, "Cannot export more than 1048575 rows to Excel format.");
    const TExportRange wide{{1}, 1, kXlsxMaxCols + 1};
    EXPECT_THROW_TEXT(WriteXlsx(Path("wide.xlsx"), Doc, wide, true), EAssertionFailed,
                      "Cannot export more than 16384 columns to Excel format.");
    // The refused export creates no file.
    EXPECT_FALSE(std::filesystem::exists(Path("wide.xlsx")));
    // The earlier workbook still reads back with the same number of cells.
    EXPECT_EQ(XlsxCells(file).size(), cells.size());  // the refused export left the file alone
}

TEST_F(XlsxExportTest, TextsThatXmlCannotCarryAreMadeSafe)
{
    // Names with XML special characters, a control byte and a lone byte that is not valid UTF-8,
    // plus an infinite value.
    MakeDocument({"a<b & \"c\"", "\xC2\xB5m\x01", "bad\xB5"}, {{1, std::numeric_limits<double>::infinity(), -2}});
    const std::string file = Path("texts.xlsx");
    ASSERT_NO_THROW(SaveXlsxFile(file, Doc, GetExportRange(Doc, {}), true));
    const TCells cells = XlsxCells(file);
    // < and & are escaped; the double quotes stay as they are in element text.
    EXPECT_EQ(cells.at({0, 0}), "'a&lt;b &amp; \"c\"");
    // The control byte is replaced by '?'.
    EXPECT_EQ(cells.at({0, 1}), "'\xC2\xB5m?");
    EXPECT_EQ(cells.at({0, 2}), "'bad\xC2\xB5");  // a stray byte read as Windows-1252
    // The infinite value is written as the text INF, not as a number.
    EXPECT_EQ(cells.at({1, 1}), "'INF");
    EXPECT_EQ(cells.at({1, 2}), "-2");
}

TEST_F(XlsxExportTest, TemporaryWorkbookForTheSpreadsheetProgram)
{
    MakeMixedDocument();
    Doc.SetName("run 7");
    // The file is named after the document and placed in its own folder.
    const std::string file = WriteTemporaryXlsx(Doc, GetExportRange(Doc, {}), true);
    const std::filesystem::path path(file);
    EXPECT_EQ(path.filename(), "run 7.xlsx");
    EXPECT_TRUE(IsZipWithContentTypes(file));
    EXPECT_EQ(XlsxCells(file).at({0, 3}), "'Temp");
    // Removes the whole folder that holds the workbook.
    std::filesystem::remove_all(path.parent_path());
}

// LibreOffice reads both files to the same table. Skipped where it is not
// installed.
TEST_F(XlsxExportTest, LibreOfficeReadsBothForms)
{
    if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed";
    MakeMixedDocument();
    const TExportRange range = GetExportRange(Doc, {.OnlySelection = true});
    SaveXlsxFile(Path("book.xlsx"), Doc, range, true);
    SaveXlsFile(Path("sheet.xls"), Doc, range, true);
    // A profile folder inside the test folder, so LibreOffice does not use or change the user's
    // own profile.
    const std::string profile = "file://" + Path("lo-profile");
    const std::string command = "cd '" + Dir.string() + "' && soffice -env:UserInstallation=" + profile +
                                " --headless --convert-to csv --outdir '" + Dir.string() + "' book.xlsx sheet.xls >/dev/null 2>&1";
    // A zero exit status is required; LibreOffice's output is thrown away.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The number texts are LibreOffice's own; their values must be ours.
    const std::vector<std::vector<double>> expected = {{0.5, -12.25, 1.5e-6}, {1, E, 2e-6}, {E, E, E}, {3, -14.5, 3.25e-6}};
    for (const char* csv : {"book.csv", "sheet.csv"}) {
        std::vector<std::vector<std::string>> table;
        std::string text = ReadFile(Path(csv));
        // Drops carriage returns so that lines split on '\n' alone.
        std::erase(text, '\r');
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
            std::vector<std::string> fields;
            const std::string line = text.substr(start, end - start);
            std::size_t a = 0;
            // Splits on every comma and keeps empty fields, which stand for empty cells.
            for (std::size_t b = line.find(',');; a = b + 1, b = line.find(',', a)) {
                fields.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
                if (b == std::string::npos) break;
            }
            table.push_back(fields);
        }
        // The name row plus four data rows: masked row 4 is missing, while empty row 3 stays as a
        // line of empty fields.
        ASSERT_EQ(table.size(), 5U) << csv << ": " << text;
        EXPECT_EQ(table[0], (std::vector<std::string>{"Time", "F_1:3", "D_1:3"})) << csv;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(table[r + 1].size(), 3U) << csv << " row " << r;
            for (std::size_t c = 0; c < 3; ++c) {
                const std::string& field = table[r + 1][c];
                // E is NaN here and stands for an empty cell.
                if (std::isnan(expected[r][c]))
                    EXPECT_EQ(field, "") << csv << " row " << r;
                else
                    EXPECT_EQ(std::strtod(field.c_str(), nullptr), expected[r][c]) << csv << " row " << r << ": " << field;
            }
        }
    }
}

}  // namespace
}  // namespace kelvix::testing
