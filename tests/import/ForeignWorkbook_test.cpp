// Workbooks of other instruments' software, written here with the same
// library the program exports with.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "import/foreign/ForeignTable.h"
#include "support/Expect.h"
#include "support/Fakes.h"

namespace kelvix {
namespace {

namespace fs = std::filesystem;

using TSheetWriter = std::function<void(lxw_workbook*, lxw_worksheet*)>;

// Fixture giving each test its own scratch directory, created in SetUp and removed with its files
// in TearDown, together with builders that write workbook files into it.
class ForeignWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = fs::temp_directory_path() / ("kelvix-xlsx-" + std::to_string(::getpid()));
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // One workbook with the given sheets; constantMemory writes inline strings.
    std::string Write(const std::string& name, const std::vector<std::pair<std::string, TSheetWriter>>& sheets,
                      bool constantMemory = false)
    {
        const std::string file = Path(name);
        // Zero-initialised options leave every other setting at the library's defaults.
        lxw_workbook_options options{};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
        // Sheets are added in the order given, and each writer gets the workbook too so it can
        // create formats.
        for (const auto& [sheetName, write] : sheets) write(book, workbook_add_worksheet(book, sheetName.c_str()));
        // Closing the workbook is what writes the file, so a write failure shows up here rather
        // than later in the read.
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return file;
    }

    // A workbook packed part by part, for what the library above never writes.
    std::string Pack(const std::string& name, const std::map<std::string, std::string>& parts) const
    {
        const std::string file = Path(name);
        // Starts a new archive at the path; the EXPECT below reports a failure to open it but does
        // not stop the test.
        zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
        EXPECT_NE(zip, nullptr);
        // A std::map stores the parts in sorted name order; each is deflated at level 6 with
        // zeroed file info.
        for (const auto& [part, content] : parts) {
            zip_fileinfo info{};
            EXPECT_EQ(zipOpenNewFileInZip(zip, part.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        return file;
    }

    // Builds a minimal package: one sheet named Log, reached through rId7 at an absolute,
    // non-standard target, plus shared strings and styles at relative targets. workbookProperties
    // is spliced in before <sheets>, which is how the 1904 test adds its date setting.
    static std::map<std::string, std::string> Parts(const std::string& sheet, const std::string& workbookProperties = "")
    {
        // The relationship type prefix; with its final slash dropped, it also serves as the r
        // namespace.
        const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        // The first shared string is rich text whose runs must join to "f3 [Hz]", with the
        // phonetic run left out. Style index 1 uses custom format 170, a date format with a locale
        // tag and escaped dashes, so cells with s="1" must read as dates.
        return {
            {"xl/workbook.xml",
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
                 "\">" + workbookProperties + "<sheets><sheet name=\"Log\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId7\" Type=\"" + rel + "worksheet\" Target=\"/xl/sheets/log.xml\"/>"
             "<Relationship Id=\"rId8\" Type=\"" + rel + "sharedStrings\" Target=\"strings.xml\"/>"
             "<Relationship Id=\"rId9\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>"},
            {"xl/strings.xml",
             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><r><t>f3 </t></r><r><rPr><b/></rPr>"
             "<t>[Hz]</t></r><rPh sb=\"0\" eb=\"1\"><t>ruby</t></rPh></si><si><t>Flag</t></si></sst>"},
            {"xl/styles.xml",
             "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
             "<numFmt numFmtId=\"170\" formatCode=\"[$-409]d\\-mmm\\-yy\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
             "<xf numFmtId=\"170\"/></cellXfs></styleSheet>"},
            {"xl/sheets/log.xml", sheet},
        };
    }

    // A preamble line, the captions, and four rows of numbers, a note, a
    // blank, dates, times of day and date-times.
    static void Measurement(lxw_workbook* book, lxw_worksheet* sheet)
    {
        lxw_format* date = workbook_add_format(book);
        format_set_num_format_index(date, 14);  // built-in m/d/yyyy
        lxw_format* clock = workbook_add_format(book);
        format_set_num_format(clock, "hh:mm:ss");
        lxw_format* stamp = workbook_add_format(book);
        format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
        lxw_format* quoted = workbook_add_format(book);
        format_set_num_format(quoted, "0.00\" ms\"");  // a literal "m" and "s" inside quotes: not a date

        worksheet_write_string(sheet, 0, 0, "Measurement export", nullptr);
        const char* captions[] = {"Time [s]", "f3 [Hz]", "Note", "Date", "Clock", "Stamp", "Lag"};
        for (lxw_col_t c = 0; c < 7; ++c) worksheet_write_string(sheet, 1, c, captions[c], nullptr);
        for (lxw_row_t r = 0; r < 4; ++r) {
            const lxw_row_t row = r + 2;
            worksheet_write_number(sheet, row, 0, r, nullptr);
            // In row r = 1, f3 is left empty (read as NaN) and column 2 gets the sheet's only
            // note, which makes it a text column.
            if (r != 1) worksheet_write_number(sheet, row, 1, -1.5 - r, nullptr);
            if (r == 1) worksheet_write_string(sheet, row, 2, "bubble", nullptr);
            worksheet_write_number(sheet, row, 3, 45352 + r, date);                 // 2024-03-01 ...
            // Adding r / 86400 adds r seconds to noon, so the expected values are 43200 + r
            // seconds.
            worksheet_write_number(sheet, row, 4, 0.5 + r / 86400.0, clock);        // 12:00:00 ...
            // Adding r / 24 adds r hours to 06:00, so the expected values are kMarch1st2024 +
            // 21600 + 3600 r.
            worksheet_write_number(sheet, row, 5, 45352.25 + r / 24.0, stamp);      // 2024-03-01 06:00 ...
            worksheet_write_number(sheet, row, 6, 0.25 * r, quoted);
        }
    }

    // Per-process directory path, set in SetUp and removed in TearDown.
    fs::path FDir;
};

constexpr double kMarch1st2024 = 1709251200.0;  // seconds since 1970-01-01

// Failure messages name the column; an expected NaN means an empty or unreadable cell.
void ExpectValues(const TForeignColumn& column, const std::vector<double>& expected)
{
    ASSERT_EQ(column.Values.size(), expected.size()) << column.Name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(column.Values[i])) << column.Name << " row " << i;
        else
            EXPECT_DOUBLE_EQ(column.Values[i], expected[i]) << column.Name << " row " << i;
    }
}

// Shared strings (the default) and inline strings (constant memory) give
// the same table.
TEST_F(ForeignWorkbookTest, ReadsCaptionsNumbersNotesBlanksDatesAndTimes)
{
    const double nan = std::nan("");
    for (const bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        const std::string file =
            Write(inlineStrings ? "inline.xlsx" : "shared.xlsx", {{"Run 1", Measurement}}, inlineStrings);
        // Default options: detect the header, no row limit and no progress reporting.
        const TForeignTable t = ReadWorkbookFile(file, TForeignReadOptions{}, 0, nullptr);

        EXPECT_EQ(t.HeaderLine, 2);
        EXPECT_EQ(t.Sheet, "Run 1");
        EXPECT_EQ(t.Sheets, std::vector<std::string>{"Run 1"});
        EXPECT_EQ(t.RowCount, 4u);
        ASSERT_EQ(t.Columns.size(), 7u);
        const std::vector<std::string> names = {"Time [s]", "f3 [Hz]", "Note", "Date", "Clock", "Stamp", "Lag"};
        const std::vector<TForeignCellKind> kinds = {TForeignCellKind::Number, TForeignCellKind::Number,
                                                     TForeignCellKind::Text, TForeignCellKind::Date,
                                                     TForeignCellKind::TimeOfDay, TForeignCellKind::DateTime,
                                                     TForeignCellKind::Number};
        for (std::size_t c = 0; c < names.size(); ++c) {
            EXPECT_EQ(t.Columns[c].Name, names[c]);
            EXPECT_EQ(t.Columns[c].Kind, kinds[c]) << names[c];
            // Every column, the Note text column included, must report 0 text cells.
            EXPECT_EQ(t.Columns[c].TextCells, 0u) << names[c];
        }
        ExpectValues(t.Columns[0], {0, 1, 2, 3});
        // The f3 cell skipped in row r = 1 reads as NaN.
        ExpectValues(t.Columns[1], {-1.5, nan, -3.5, -4.5});
        ExpectValues(t.Columns[3], {kMarch1st2024, kMarch1st2024 + 86400, kMarch1st2024 + 2 * 86400, kMarch1st2024 + 3 * 86400});
        ExpectValues(t.Columns[4], {43200, 43201, 43202, 43203});
        ExpectValues(t.Columns[5], {kMarch1st2024 + 21600, kMarch1st2024 + 25200, kMarch1st2024 + 28800, kMarch1st2024 + 32400});
        // The ms format has its m and s inside quotes, so Lag stays a plain number instead of a
        // time.
        ExpectValues(t.Columns[6], {0, 0.25, 0.5, 0.75});

        ASSERT_EQ(t.PreviewRows.size(), 4u);
        // Preview cells are display text: dates and date-times in ISO form, the time as hh:mm:ss,
        // the empty f3 cell as empty text, and Lag without its " ms" suffix.
        EXPECT_EQ(t.PreviewRows[1],
                  (std::vector<std::string>{"1", "", "bubble", "2024-03-02", "12:00:01", "2024-03-01 07:00:00", "0.25"}));
    }
}

TEST_F(ForeignWorkbookTest, HeaderLineOptionOverridesDetection)
{
    const std::string file = Write("header.xlsx", {{"Run 1", Measurement}});
    struct TCase {
        std::int32_t HeaderLine;
        std::int32_t Read;  // the header line the table reports
        std::size_t Rows;
        std::string FirstName;
        std::size_t FirstTextCells;  // the preamble and the captions in the time column
    };
    for (const TCase& c : {TCase{-1, 2, 4, "Time [s]", 0}, TCase{2, 2, 4, "Time [s]", 0},
                           TCase{1, 1, 5, "Measurement export", 1}, TCase{0, 0, 6, "", 2}}) {
        SCOPED_TRACE(c.HeaderLine);
        TForeignReadOptions options;
        options.HeaderLine = c.HeaderLine;
        const TForeignTable t = ReadWorkbookFile(file, options, 0, nullptr);
        EXPECT_EQ(t.HeaderLine, c.Read);
        EXPECT_EQ(t.RowCount, c.Rows);
        EXPECT_EQ(t.Columns[0].Name, c.FirstName);
        EXPECT_EQ(t.Columns[0].Kind, TForeignCellKind::Number);
        EXPECT_EQ(t.Columns[0].TextCells, c.FirstTextCells);
    }
}

// A second sheet read by name; an absent row between rows of data stays an
// empty row, the trailing blank row does not count, and MaxRows stops early.
TEST_F(ForeignWorkbookTest, ReadsTheNamedSheetAndNamesTheSheetsWhenOneIsMissing)
{
    // Run 2 has data in rows 1 and 3 with row 2 absent, and a bold but empty cell in row 5.
    const std::string file = Write("two.xlsx", {{"Run 1", Measurement}, {"Run 2", [](lxw_workbook* b, lxw_worksheet* s) {
                                                     worksheet_write_string(s, 0, 0, "t", nullptr);
                                                     worksheet_write_string(s, 0, 1, "F", nullptr);
                                                     worksheet_write_number(s, 1, 0, 10, nullptr);
                                                     worksheet_write_number(s, 1, 1, 5, nullptr);
                                                     worksheet_write_number(s, 3, 0, 30, nullptr);
                                                     worksheet_write_number(s, 3, 1, 7, nullptr);
                                                     lxw_format* bold = workbook_add_format(b);
                                                     format_set_bold(bold);
                                                     worksheet_write_blank(s, 5, 0, bold);
                                                 }}});
    // Sheet names are listed in the order they were written.
    EXPECT_EQ(ListWorkbookSheets(file), (std::vector<std::string>{"Run 1", "Run 2"}));

    TForeignReadOptions options;
    options.Sheet = "Run 2";
    const TForeignTable t = ReadWorkbookFile(file, options, 0, nullptr);
    EXPECT_EQ(t.Sheet, "Run 2");
    EXPECT_EQ(t.Sheets, (std::vector<std::string>{"Run 1", "Run 2"}));
    EXPECT_EQ(t.HeaderLine, 1);
    ASSERT_EQ(t.Columns.size(), 2u);
    // The absent row between data rows stays a row of NaN, while the formatted blank in row 5 adds
    // no row.
    ExpectValues(t.Columns[0], {10, std::nan(""), 30});
    ExpectValues(t.Columns[1], {5, std::nan(""), 7});
    // A row limit of 2 stops after the first two data rows, the empty one included.
    EXPECT_EQ(ReadWorkbookFile(file, options, 2, nullptr).RowCount, 2u);

    options.Sheet = "Run 9";
    // The message names the missing sheet and lists every sheet the workbook has.
    EXPECT_THROW_TEXT(ReadWorkbookFile(file, options, 0, nullptr), Exception,
                      "The workbook \"" + file + "\" has no sheet \"Run 9\"; its sheets are: Run 1, Run 2");
}

// Prefixed element names, cells and rows without references, rich-text
// captions with phonetic runs, formula texts, booleans, error cells and the
// 1904 date system of older workbooks.
TEST_F(ForeignWorkbookTest, ReadsCellsOfOtherWriters)
{
    // Written by hand: prefixed x: element names, no r references on rows or cells, shared and
    // inline strings, a boolean column, an error cell, a formula cell stored as a string, and
    // date-styled numbers.
    const std::string sheet =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
        "<x:row><x:c t=\"s\"><x:v>0</x:v></x:c><x:c t=\"s\"><x:v>1</x:v></x:c><x:c t=\"inlineStr\"><x:is><x:t>Day</x:t></x:is></x:c></x:row>"
        "<x:row><x:c><x:v>-1.25</x:v></x:c><x:c t=\"b\"><x:v>1</x:v></x:c><x:c s=\"1\"><x:v>43890</x:v></x:c></x:row>"
        "<x:row><x:c t=\"e\"><x:v>#DIV/0!</x:v></x:c><x:c t=\"b\"><x:v>0</x:v></x:c><x:c s=\"1\"><x:v>43891</x:v></x:c></x:row>"
        "<x:row><x:c t=\"str\"><x:f>A2*2</x:f><x:v>-2.5</x:v></x:c><x:c/><x:c s=\"1\"><x:v>43892</x:v></x:c></x:row>"
        "<x:row><x:c><x:v>-3</x:v></x:c><x:c/><x:c><x:v>7</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    // The date1904 setting moves day serials to the 1904 base for the whole workbook.
    const std::string file = Pack("other.xlsx", Parts(sheet, "<workbookPr date1904=\"1\"/>"));
    const TForeignTable t = ReadWorkbookFile(file, TForeignReadOptions{}, 0, nullptr);
    EXPECT_EQ(t.Sheets, std::vector<std::string>{"Log"});
    EXPECT_EQ(t.HeaderLine, 1);
    ASSERT_EQ(t.Columns.size(), 3u);
    EXPECT_EQ(t.Columns[0].Name, "f3 [Hz]");
    EXPECT_EQ(t.Columns[0].Kind, TForeignCellKind::Number);
    EXPECT_EQ(t.Columns[0].TextCells, 1u);  // the error cell
    // The error cell becomes NaN, while the formula cell's cached text "-2.5" still reads as a
    // number.
    ExpectValues(t.Columns[0], {-1.25, std::nan(""), -2.5, -3});
    EXPECT_EQ(t.Columns[1].Name, "Flag");
    // Boolean cells make Flag a text column.
    EXPECT_EQ(t.Columns[1].Kind, TForeignCellKind::Text);
    EXPECT_EQ(t.Columns[2].Name, "Day");
    EXPECT_EQ(t.Columns[2].Kind, TForeignCellKind::Date);
    EXPECT_EQ(t.Columns[2].TextCells, 1u);  // a plain number among the dates
    // Day 43890 counted from 1904-01-01 is 2024-03-01.
    ExpectValues(t.Columns[2], {kMarch1st2024, kMarch1st2024 + 86400, kMarch1st2024 + 2 * 86400, std::nan("")});
    // Preview row 1 is the second data row: the error text, the false boolean shown as FALSE, and
    // the date counted from the 1904 base.
    EXPECT_EQ(t.PreviewRows[1], (std::vector<std::string>{"#DIV/0!", "FALSE", "2024-03-02"}));
}

TEST_F(ForeignWorkbookTest, UnreadableWorkbooksSayWhatIsWrong)
{
    const std::string good = Write("good.xlsx", {{"Run 1", Measurement}});
    std::ifstream in(good, std::ios::binary);
    // The whole good file is read into memory as the base for the damaged copies.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto writeBytes = [&](const std::string& name, const std::string& content) {
        const std::string file = Path(name);
        std::ofstream(file, std::ios::binary) << content;
        return file;
    };
    // Garbage over the middle of the sheet's compressed data.
    std::string overwritten = bytes;
    // Archive entry names are stored uncompressed, so the raw bytes can be searched; find returns
    // the first occurrence, which is the entry's local header before its data.
    const auto sheetAt = overwritten.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(sheetAt, std::string::npos);
    overwritten.replace(sheetAt + 80, 64, std::string(64, '\x55'));

    // A caption in column XFD, the last column the format allows, then rows 2 to 5000 with one
    // number each: 16384 × 5000 = 81,920,000 cells. That is over the 80,000,000 limit, although
    // the data itself is small.
    std::string farCaption = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>t</t></is></c>"
                             "<c r=\"XFD1\" t=\"inlineStr\"><is><t>far</t></is></c></row>";
    for (int r = 2; r <= 5000; ++r) farCaption += "<row><c><v>" + std::to_string(r) + "</v></c></row>";
    farCaption += "</sheetData></worksheet>";

    struct TCase {
        std::string What;
        std::string File;
        std::string Message;
    };
    // wide.xlsx reaches column XFD and row 9000: 16384 × 9000 = 147,456,000 cells. The renamed
    // text, the half file and the overwritten data all report a damaged archive. A valid archive
    // that lacks a part or holds broken XML names that part instead.
    const std::vector<TCase> cases = {
        {"empty file", writeBytes("empty.xlsx", ""), "The file \"" + Path("empty.xlsx") + "\" is empty"},
        {"text renamed", writeBytes("notes.xlsx", "Time,F\n1,2\n"),
         "The file \"" + Path("notes.xlsx") + "\" is not a readable workbook (damaged archive)"},
        {"cut in half", writeBytes("cut.xlsx", bytes.substr(0, bytes.size() / 2)),
         "The file \"" + Path("cut.xlsx") + "\" is not a readable workbook (damaged archive)"},
        {"overwritten", writeBytes("overwritten.xlsx", overwritten),
         "The file \"" + Path("overwritten.xlsx") + "\" is not a readable workbook (damaged archive)"},
        {"missing sheet part", Pack("nosheet.xlsx", [&] { auto p = Parts(""); p.erase("xl/sheets/log.xml"); return p; }()),
         "The workbook \"" + Path("nosheet.xlsx") + "\" lacks its part \"xl/sheets/log.xml\""},
        {"unclosed element", Pack("badxml.xlsx", Parts("<worksheet><sheetData><row><c><v>1</v></c></sheetData></worksheet>")),
         "The workbook \"" + Path("badxml.xlsx") + "\" has a damaged part \"xl/sheets/log.xml\" (line 1: mismatched tag)"},
        // A few bytes that would ask for gigabytes: a far column, then a far row.
        {"too large", Pack("wide.xlsx", Parts("<worksheet><sheetData><row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>"
                                              "<row r=\"9000\"><c r=\"A9000\"><v>1</v></c></row></sheetData></worksheet>")),
         "The sheet \"Log\" of \"" + Path("wide.xlsx") + "\" is too large to import (more than 80,000,000 cells)"},
        {"caption far right", Pack("farcaption.xlsx", Parts(farCaption)),
         "The sheet \"Log\" of \"" + Path("farcaption.xlsx") + "\" is too large to import (more than 80,000,000 cells)"},
        {"missing file", Path("absent.xlsx"), "Cannot open file \"" + Path("absent.xlsx") + "\""},
        {"empty sheet", Write("blank.xlsx", {{"Empty", [](lxw_workbook*, lxw_worksheet*) {}}}),
         "The sheet \"Empty\" of \"" + Path("blank.xlsx") + "\" is empty"},
        {"captions only", Write("captions.xlsx", {{"Run 1", [](lxw_workbook*, lxw_worksheet* s) {
                                                      worksheet_write_string(s, 0, 0, "Time", nullptr);
                                                      worksheet_write_string(s, 0, 1, "F3", nullptr);
                                                  }}}),
         "The sheet \"Run 1\" of \"" + Path("captions.xlsx") + "\" has no data rows"},
        {"text only", Write("words.xlsx", {{"Run 1", [](lxw_workbook*, lxw_worksheet* s) {
                                                worksheet_write_string(s, 0, 0, "Operator", nullptr);
                                                worksheet_write_string(s, 1, 0, "Someone", nullptr);
                                            }}}),
         "The sheet \"Run 1\" of \"" + Path("words.xlsx") + "\" has no columns with numbers"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each damaged or unsuitable file must throw Exception carrying its listed message.
        EXPECT_THROW_TEXT(ReadWorkbookFile(c.File, TForeignReadOptions{}, 0, nullptr), Exception, c.Message);
    }
}

TEST_F(ForeignWorkbookTest, CancellingStopsTheReadingOfALongSheet)
{
    // 20000 data rows, so the reader reports progress in several steps.
    const std::string file = Write("long.xlsx", {{"Run 1", [](lxw_workbook*, lxw_worksheet* s) {
                                                      worksheet_write_string(s, 0, 0, "Time [s]", nullptr);
                                                      worksheet_write_string(s, 0, 1, "F3", nullptr);
                                                      for (lxw_row_t r = 1; r <= 20000; ++r) {
                                                          worksheet_write_number(s, r, 0, r, nullptr);
                                                          worksheet_write_number(s, r, 1, -0.001 * r, nullptr);
                                                      }
                                                  }}});
    testing::TFakeProgressService service;
    // Cancels on a later progress step rather than the first, so the read is already under way
    // when it stops.
    service.CancelAfterSteps = 2;
    auto progress = ProgressService().Begin("Import");
    EXPECT_THROW(ReadWorkbookFile(file, TForeignReadOptions{}, 0, progress.get()), EOperationCancelled);
    ASSERT_EQ(service.Runs.size(), 1u);
    EXPECT_TRUE(service.Runs[0].Cancelled);
    // LastDone below LastTotal shows that the sheet was cut short.
    EXPECT_LT(service.Runs[0].LastDone, service.Runs[0].LastTotal);

    // A value of -1 turns cancelling off, and clearing Runs makes the next run the first record.
    service.CancelAfterSteps = -1;
    service.Runs.clear();
    auto again = ProgressService().Begin("Import");
    EXPECT_EQ(ReadWorkbookFile(file, TForeignReadOptions{}, 0, again.get()).RowCount, 20000u);
    // A full read takes more than two steps, which shows the cancelled read had stopped before its
    // end.
    EXPECT_GT(service.Runs[0].Steps, 2u);
}

}  // namespace
}  // namespace kelvix
