/*
 * Checks the delimited-text reader from the outside: each test hands text to ReadDelimitedText, or
 * writes it to a temporary file for ReadDelimitedFile. It then compares the returned TForeignTable
 * with its expectations: detected delimiter, decimal mark, header line, column names, kinds,
 * values and text-cell counts. TTempDir gives a test a per-process scratch directory that it
 * deletes on destruction. ExpectValues compares one column, with NaN standing for an empty or
 * unreadable cell. The table-driven cases go through both the in-memory and the file path, so the
 * two must agree; further tests cover date order, option overrides, row limits, block boundaries,
 * error messages, extensions and cancellation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "import/foreign/ForeignTable.h"
#include "support/Expect.h"
#include "support/Fakes.h"

namespace kelvix {
namespace {

// NaN marks an expected empty or non-numeric cell; ExpectValues tests it with std::isnan, because
// NaN never compares equal to anything.
constexpr double N = std::numeric_limits<double>::quiet_NaN();
using K = TForeignCellKind;
using Delim = TForeignDelimiter;
using Dec = TForeignDecimal;

// Scratch directory named after the process id, so test processes running side by side do not
// share files; it and everything in it are removed when the object goes out of scope.
class TTempDir {
public:
    TTempDir() : FPath(std::filesystem::temp_directory_path() / ("kelvix-csv-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(FPath);
    }
    ~TTempDir() { std::filesystem::remove_all(FPath); }
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string file = (FPath / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a reader; binary mode keeps CR, CR LF and byte order marks
        // as given.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path FPath;
};

// The size is checked with ASSERT first so the loop never indexes past the column's values; a
// failed assertion returns only from this helper, not from the calling test.
void ExpectValues(const TForeignColumn& column, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(column.Values.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // An expected NaN needs its own check because NaN != NaN; other values are compared within
        // a few ULPs by EXPECT_DOUBLE_EQ.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(column.Values[i])) << what << " row " << i;
        else
            EXPECT_DOUBLE_EQ(column.Values[i], expected[i]) << what << " row " << i;
    }
}

// One export and what reading it must yield. HeaderLine is the 1-based line of the captions and 0
// when none is taken; the preamble case expects 4. Names, Kinds, Values and TextCells are indexed
// by column, and the expected row count is Values[0].size().
struct TExport {
    const char* Name;
    std::string Text;
    Delim Delimiter;
    Dec Decimal;
    std::int32_t HeaderLine;
    std::vector<std::string> Names;
    std::vector<K> Kinds;
    std::vector<std::vector<double>> Values;  // by column
    // Left empty, every column is expected to report 0 text cells.
    std::vector<std::size_t> TextCells = {};  // by column, when some are expected
};

// Little-endian UTF-16 with a byte order mark, as spreadsheet programs save
// "Unicode text" (the test texts are UTF-8 with characters below U+0800).
std::string Utf16Le(const std::string& utf8)
{
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned c = static_cast<unsigned char>(utf8[i]);
        // Folds a two-byte UTF-8 sequence into one code unit: for the degree sign, bytes C2 B0
        // give (0x02 << 6) | 0x30 = 0xB0. Bytes below 0xC0 pass through unchanged, which covers
        // ASCII.
        if (c >= 0xC0) c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        // Low byte first, as little-endian order requires.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

constexpr double kMarch1 = 1709251200.0;  // 2024-03-01 00:00

TEST(ForeignDelimited, ReadsTheLayoutsInstrumentsWrite)
{
    // Among the cases, short rows and empty fields become NaN, and a field beyond the header gets
    // a nameless extra column. A word in a number column counts in TextCells, while a column
    // holding only notes becomes Text. Trailing delimiters add no column. CR-only line ends, a
    // UTF-8 byte order mark, UTF-16 and an 8-bit degree sign must all yield the same captions and
    // numbers.
    const std::vector<TExport> exports = {
        {"comma, point",
         "Time [s],F3 [Hz],D3\n0,-1.5,2e-6\n1,-2.25,3e-6\n",
         Delim::Comma,
         Dec::Point,
         1,
         {"Time [s]", "F3 [Hz]", "D3"},
         {K::Number, K::Number, K::Number},
         {{0, 1}, {-1.5, -2.25}, {2e-6, 3e-6}}},
        {"semicolon, decimal comma",
         "Time;F3;D3\n0;-1,5;2,0\n1;-2,25;+3,5\n",
         Delim::Semicolon,
         Dec::Comma,
         1,
         {"Time", "F3", "D3"},
         {K::Number, K::Number, K::Number},
         {{0, 1}, {-1.5, -2.25}, {2, 3.5}}},
        {"tab, decimal comma",
         "t\tf\n0,5\t10\n1,5\t11\n",
         Delim::Tab,
         Dec::Comma,
         1,
         {"t", "f"},
         {K::Number, K::Number},
         {{0.5, 1.5}, {10, 11}}},
        {"blanks",
         "  Time   F3   D3\n  0   -1.5   2\n  1  -2.5 3  \n",
         Delim::Space,
         Dec::Point,
         1,
         {"Time", "F3", "D3"},
         {K::Number, K::Number, K::Number},
         {{0, 1}, {-1.5, -2.5}, {2, 3}}},
        {"preamble, blank line, header",
         "Instrument: Q-4\nDate: 2024-03-01\n\nTime,F1\n0,5\n1,6\n",
         Delim::Comma,
         Dec::Point,
         4,
         {"Time", "F1"},
         {K::Number, K::Number},
         {{0, 1}, {5, 6}}},
        {"preamble without header",
         "Serial,A-17\n0;1,5\n1;2,5\n",
         Delim::Semicolon,
         Dec::Comma,
         0,
         {"", ""},
         {K::Number, K::Number},
         {{0, 1}, {1.5, 2.5}}},
        {"quoted header and cells",
         "\"Time, s\",\"F \"\"3\"\"\"\n\"0.5\",1\n2,\"3;4\"\n",
         Delim::Comma,
         Dec::Point,
         1,
         {"Time, s", "F \"3\""},
         {K::Number, K::Number},
         {{0.5, 2}, {1, N}},
         {0, 1}},
        {"missing cells",
         "a,b,c\n1,2,3\n4,,6\n7,8\n",
         Delim::Comma,
         Dec::Point,
         1,
         {"a", "b", "c"},
         {K::Number, K::Number, K::Number},
         {{1, 4, 7}, {2, N, 8}, {3, 6, N}}},
        {"a note in a number column and a note column",
         "Time,F,Note\n0,1,\n1,2,added protein\n2,rinse,\n3,4,\n",
         Delim::Comma,
         Dec::Point,
         1,
         {"Time", "F", "Note"},
         {K::Number, K::Number, K::Text},
         {{0, 1, 2, 3}, {1, 2, N, 4}, {N, N, N, N}},
         {0, 1, 0}},
        {"notes beside one column of numbers",
         "Time,Event\n0,start\n1,\n2,stop\n",
         Delim::Comma,
         Dec::Point,
         1,
         {"Time", "Event"},
         {K::Number, K::Text},
         {{0, 1, 2}, {N, N, N}}},
        {"key and value preamble, spreadsheet's trailing commas",
         "Instrument,Q-4,,\nTime,F1,D1,\n0,1,2,\n1,3,4,\n",
         Delim::Comma,
         Dec::Point,
         2,
         {"Time", "F1", "D1"},
         {K::Number, K::Number, K::Number},
         {{0, 1}, {1, 3}, {2, 4}}},
        {"trailing delimiter", "a;b;\n1;2;\n3;4;\n", Delim::Semicolon, Dec::Point, 1, {"a", "b"}, {K::Number, K::Number}, {{1, 3}, {2, 4}}},
        {"more fields than the header",
         "a,b\n1,2,9\n3,4\n",
         Delim::Comma,
         Dec::Point,
         1,
         {"a", "b", ""},
         {K::Number, K::Number, K::Number},
         {{1, 3}, {2, 4}, {9, N}}},
        {"no header", "1,2\n3,4\n", Delim::Comma, Dec::Point, 0, {"", ""}, {K::Number, K::Number}, {{1, 3}, {2, 4}}},
        {"date and time of day",
         "Date;Time;F\n01.03.2024;12:00:00;1\n01.03.2024;12:00:01,5;2\n02.03.2024;12:01;3\n",
         Delim::Semicolon,
         Dec::Point,
         1,
         {"Date", "Time", "F"},
         {K::Date, K::TimeOfDay, K::Number},
         {{kMarch1, kMarch1, kMarch1 + 86400}, {43200, 43201.5, 43260}, {1, 2, 3}}},
        {"date and time in one cell",
         "Timestamp,F\n2024-03-01T12:00:00,1\n2024-03-01 12:00:01.25,2\n",
         Delim::Comma,
         Dec::Point,
         1,
         {"Timestamp", "F"},
         {K::DateTime, K::Number},
         {{kMarch1 + 43200, kMarch1 + 43201.25}, {1, 2}}},
        {"CR line ends", "a,b\r1,2\r\r3,4\r", Delim::Comma, Dec::Point, 1, {"a", "b"}, {K::Number, K::Number}, {{1, 3}, {2, 4}}},
        {"byte order mark and CR LF",
         "\xEF\xBB\xBF"
         "a\tb\r\n1\t2\r\n",
         Delim::Tab,
         Dec::Point,
         1,
         {"a", "b"},
         {K::Number, K::Number},
         {{1}, {2}}},
        {"UTF-16 with its byte order mark",
         Utf16Le("Zeit\tTemp [\u00B0C]\r\n0\t24,5\r\n"),
         Delim::Tab,
         Dec::Comma,
         1,
         {"Zeit", "Temp [\u00B0C]"},
         {K::Number, K::Number},
         {{0}, {24.5}}},
        {"8-bit caption",
         "Time;Temp [\xB0"
         "C]\n0;24,5\n",
         Delim::Semicolon,
         Dec::Comma,
         1,
         {"Time", "Temp [\u00B0C]"},
         {K::Number, K::Number},
         {{0}, {24.5}}},
        {"one column", "F\n1.5\n2.5\n", Delim::Comma, Dec::Point, 1, {"F"}, {K::Number}, {{1.5, 2.5}}},
        {"exponents of many digits", "F\n1.5e00000000002\n-2E-0000000000001\n", Delim::Comma, Dec::Point, 1, {"F"}, {K::Number},
         {{150, -0.2}}},
    };
    const TTempDir dir;
    for (const TExport& e : exports) {
        // From memory and from a file: the same table.
        for (const TForeignTable& t :
             {ReadDelimitedText(e.Text, {}, 0, nullptr), ReadDelimitedFile(dir.Write("export.csv", e.Text), {}, 0, nullptr)}) {
            SCOPED_TRACE(e.Name);
            EXPECT_EQ(t.Delimiter, e.Delimiter);
            EXPECT_EQ(t.Decimal, e.Decimal);
            EXPECT_EQ(t.HeaderLine, e.HeaderLine);
            ASSERT_EQ(t.Columns.size(), e.Names.size());
            // The expected row count is taken from the first column's list of values.
            EXPECT_EQ(t.RowCount, e.Values[0].size());
            for (std::size_t c = 0; c < e.Names.size(); ++c) {
                EXPECT_EQ(t.Columns[c].Name, e.Names[c]) << c;
                EXPECT_EQ(t.Columns[c].Kind, e.Kinds[c]) << c;
                ExpectValues(t.Columns[c], e.Values[c], "column " + std::to_string(c));
                // Text columns and columns without stray words are expected to report 0 here.
                EXPECT_EQ(t.Columns[c].TextCells, e.TextCells.empty() ? 0 : e.TextCells[c]) << c;
            }
        }
    }
}

TEST(ForeignDelimited, DateOrderFollowsTheCells)
{
    struct TCase {
        const char* First;
        const char* Second;
        double Expected;  // the first cell
    };
    // Day and month order is settled from the cells, not fixed. Slash dates read month first
    // unless a value above 12 shows the other order, and dash dates read day first. The last case
    // mixes a four-digit and a two-digit year in one column and still expects a date column with
    // no text cells.
    const std::vector<TCase> cases = {
        {"2024-03-01", "2024-03-02", kMarch1},   {"2024/03/01", "2024/03/02", kMarch1},
        {"01.03.2024", "02.03.2024", kMarch1},   {"3/1/2024", "3/2/2024", kMarch1},  // slashes: month first
        {"3/1/2024", "3/13/2024", kMarch1},                                          // a day above 12 in second place
        {"1/3/2024", "13/3/2024", kMarch1},                                          // ... or in first place
        {"01-03-2024", "02-03-2024", kMarch1},                                       // dashes: day first
        {"29.02.2000", "31.12.99", 951782400.0},
    };
    for (const TCase& c : cases) {
        const TForeignTable t = ReadDelimitedText(std::string("Date;F\n") + c.First + ";1\n" + c.Second + ";2\n", {}, 0, nullptr);
        ASSERT_EQ(t.Columns.size(), 2U) << c.First;
        EXPECT_EQ(t.Columns[0].Kind, K::Date) << c.First;
        // Compared without tolerance: a whole-day date is expected to land on exactly the listed
        // second.
        EXPECT_EQ(t.Columns[0].Values[0], c.Expected) << c.First << " " << c.Second;
        EXPECT_EQ(t.Columns[0].TextCells, 0U) << c.First << " " << c.Second;
    }
}

TEST(ForeignDelimited, OptionsOverrideDetection)
{
    // A preamble line, a captions line and two rows with decimal commas.
    const std::string text = "Instrument X\nt;f\n0;1,5\n1;2,5\n";
    TForeignReadOptions o;
    o.HeaderLine = 0;  // the would-be header is data: text cells
    TForeignTable t = ReadDelimitedText(text, o, 0, nullptr);
    EXPECT_EQ(t.HeaderLine, 0);
    // With the header forced off, only three lines count as rows, and the "f" caption becomes one
    // text cell in column 1.
    EXPECT_EQ(t.RowCount, 3U);
    EXPECT_EQ(t.Columns[1].TextCells, 1U);

    o.HeaderLine = 2;
    o.Decimal = Dec::Point;  // "1,5" is no number then
    t = ReadDelimitedText(text, o, 0, nullptr);
    EXPECT_EQ(t.HeaderLine, 2);
    EXPECT_EQ(t.Columns[0].Name, "t");
    EXPECT_EQ(t.Decimal, Dec::Point);
    EXPECT_EQ(t.Columns[1].Kind, K::Text);

    // Resets every option to detection before forcing only the delimiter.
    o = {};
    o.Delimiter = Delim::Comma;
    // With the comma forced, "b;c" becomes the second caption and "2;3" its only cell, so that
    // column cannot be numeric.
    t = ReadDelimitedText("a,b;c,d\n1,2;3,4\n", o, 0, nullptr);
    EXPECT_EQ(t.Columns[0].Name, "a");
    EXPECT_EQ(t.Columns[1].Kind, K::Text);
}

TEST(ForeignDelimited, PreviewAndRowLimit)
{
    std::string text = "\"Time\",\"F\"\n";
    // The second column's cells are quoted, so the preview must show them without their quotes.
    for (int i = 0; i < 50; ++i) text += std::to_string(i) + ",\"" + std::to_string(i * 10) + "\"\n";
    // A limit of 30 stops reading after 30 of the 50 data rows.
    const TForeignTable t = ReadDelimitedText(text, {}, 30, nullptr);
    EXPECT_EQ(t.RowCount, 30U);
    // The preview keeps the raw cell text of its first kForeignPreviewRows rows; row 3 holds "3"
    // and "30".
    ASSERT_EQ(t.PreviewRows.size(), kForeignPreviewRows);
    EXPECT_EQ(t.PreviewRows[3], (std::vector<std::string>{"3", "30"}));
    // The last row kept, i = 29, reads 290 from its quoted cell.
    EXPECT_EQ(t.Columns[1].Values[29], 290.0);
}

// Rows that straddle the reader's blocks: quoted cells, CR LF, varied
// lengths, a text note now and then; every value must arrive.
TEST(ForeignDelimited, LargeFileReadAcrossBlocks)
{
    const TTempDir dir;
    // The caption "F;3" is quoted because it contains the delimiter.
    std::string text = "Time;\"F;3\";Note\r\n";
    const int rows = 400000;
    for (int i = 0; i < rows; ++i) {
        // Each F cell is quoted and uses a decimal comma; for example, i = 1000 writes "23,25",
        // since 1000 % 977 = 23.
        text += std::to_string(i) + ";\"" + std::to_string(i % 977) + ",25\";";
        // Every 1013th row carries a note with doubled quotes, and all other Note cells are empty.
        if (i % 1013 == 0) text += "\"note \"\"" + std::to_string(i) + "\"\"\"";
        text += "\r\n";
    }
    const std::string file = dir.Write("big.csv", text);
    // The file and the in-memory text must both yield all 400000 rows.
    for (const TForeignTable& t : {ReadDelimitedFile(file, {}, 0, nullptr), ReadDelimitedText(text, {}, 0, nullptr)}) {
        ASSERT_EQ(t.RowCount, static_cast<std::size_t>(rows));
        ASSERT_EQ(t.Columns.size(), 3U);
        EXPECT_EQ(t.Decimal, Dec::Comma);
        // Mismatches are counted rather than reported row by row, so a broken read does not flood
        // the output with 400000 failures.
        std::size_t wrong = 0;
        for (int i = 0; i < rows; ++i) {
            // Exact equality holds because adding 0.25 to these small integers is exact in double.
            if (t.Columns[0].Values[i] != i || t.Columns[1].Values[i] != i % 977 + 0.25) ++wrong;
        }
        EXPECT_EQ(wrong, 0U);
        EXPECT_EQ(t.Columns[1].Name, "F;3");
        EXPECT_EQ(t.Columns[2].Kind, K::Text);
    }
}

TEST(ForeignDelimited, BadInputNamesTheFile)
{
    const TTempDir dir;
    struct TCase {
        const char* Name;
        std::string Content;
        const char* Complaint;
    };
    // Each complaint follows the quoted file path. blank.csv holds only a byte order mark, a space
    // and line ends, which count as empty. The binary content is built with an explicit length of
    // 8 so its embedded NUL bytes are kept. wide.csv gives one row 20001 fields, and long.csv has
    // a single line of 20 MiB of digits.
    const std::vector<TCase> cases = {
        {"empty.csv", "", "is empty"},
        {"blank.csv", "\xEF\xBB\xBF \r\n\r\n", "is empty"},
        {"header.csv", "Time [s],F3 [Hz]\n", "has no data rows"},
        {"preamble.csv", "Instrument: Q-4\nTime;F3\n\n", "has no data rows"},
        {"words.csv", "a,b\nc,d\ne,f\n", "has no columns with numbers"},
        {"binary.csv", std::string("PK\x03\x04\x14\0\x06\0", 8) + std::string(200, '\x01'), "is not a text file"},
        {"wide.csv", "a,b\n1,2\n3" + std::string(20000, ',') + "4\n", "has more than 16384 columns"},
        {"long.csv", "a,b\n1,2\n" + std::string(20 * 1024 * 1024, '7') + "\n3,4\n", "has a line longer than 16 MB"},
    };
    for (const TCase& c : cases) {
        const std::string file = dir.Write(c.Name, c.Content);
        EXPECT_THROW_TEXT(ReadDelimitedFile(file, {}, 0, nullptr), Exception, "The file \"" + file + "\" " + c.Complaint);
    }
    // The directory does not exist, so opening fails before any content is looked at.
    const std::string missing = (std::filesystem::temp_directory_path() / "kelvix-no-such-dir" / "m.csv").string();
    EXPECT_THROW_TEXT(ReadDelimitedFile(missing, {}, 0, nullptr), Exception, "Cannot open file \"" + missing + "\"");
    // In-memory text has no file name, so its message speaks of the text instead.
    EXPECT_THROW_TEXT(ReadDelimitedText("", {}, 0, nullptr), Exception, "The text is empty");
}

TEST(ForeignDelimited, FileKindByExtension)
{
    // Extensions match regardless of case, and only the final extension of the last path component
    // counts: a dot in a directory name or an extension after .csv does not.
    for (const char* name : {"a.csv", "b.TSV", "dir.x/c.Txt"}) EXPECT_TRUE(IsDelimitedTextFile(name)) << name;
    for (const char* name : {"a.xlsx", "csv", "dir.csv/data", "a.csv.ktd"}) EXPECT_FALSE(IsDelimitedTextFile(name)) << name;
    EXPECT_TRUE(IsWorkbookFile("Run 3.XLSX"));
    // The .xlsx check ignores case; a.xls is not accepted as a workbook.
    EXPECT_FALSE(IsWorkbookFile("a.xls"));

    const TTempDir dir;
    // ReadForeignTable picks the reader by extension, so RUN.CSV is parsed as delimited text with
    // a detected semicolon and decimal comma.
    EXPECT_EQ(ReadForeignTable(dir.Write("RUN.CSV", "t;f\n0;1,5\n"), {}, 0, nullptr).Columns[1].Values[0], 1.5);
    const std::string other = dir.Write("run.dat", "t;f\n0;1,5\n");
    // The .dat file is rejected by its name, even though its content is the same delimited text.
    EXPECT_THROW_TEXT(ReadForeignTable(other, {}, 0, nullptr), Exception,
                      "The file \"" + other + "\" is neither delimited text nor a workbook");
}

TEST(ForeignDelimited, CancelStopsTheRead)
{
    const TTempDir dir;
    // The text grows past 6 MiB so the read reports progress in more than one step, and
    // cancellation can land before the end.
    std::string text = "a,b\n";
    while (text.size() < 6 * 1024 * 1024) text += "1.25,2.5\n";
    const std::string file = dir.Write("c.csv", text);
    // The fake service records each progress run in Runs, which the checks below inspect.
    testing::TFakeProgressService service;
    service.CancelAfterSteps = 1;  // the start passes; the first block's end cancels
    {
        // The inner scope ends the progress run before its record is inspected.
        const auto progress = ProgressService().Begin("Import");
        EXPECT_THROW(ReadDelimitedFile(file, {}, 0, progress.get()), EOperationCancelled);
    }
    ASSERT_EQ(service.Runs.size(), 1U);
    EXPECT_TRUE(service.Runs[0].Cancelled);
    // Fewer bytes done than the file holds shows that the read stopped partway.
    EXPECT_LT(service.Runs[0].LastDone, text.size());
}

}  // namespace
}  // namespace kelvix
