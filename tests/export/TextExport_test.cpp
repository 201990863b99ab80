// The delimited text form of an export.

#include <bit>
#include <limits>
#include <random>

#include "ExportTestSupport.h"
#include "calc/export/DataExport.h"
#include "core/base/Errors.h"
#include "core/document/SafeFileWriter.h"
#include "core/stream/Stream.h"

namespace kelvix::testing {
namespace {

// Fixture whose Text helper runs WriteText into a memory stream and returns the bytes, so no file
// is involved.
class TextExportTest : public ExportTest {
protected:
    // Delimiter is written exactly as given, and Names adds a first line of column names.
    std::string Text(const TExportRange& Range, const std::string& Delimiter, bool Names) const
    {
        TMemoryStream stream;
        WriteText(Doc, Range, Delimiter, Names, stream);
        return std::string(stream.Bytes().begin(), stream.Bytes().end());
    }
};

TEST_F(TextExportTest, LinesJoinedByCrLfWithoutLineBreakAtTheEnd)
{
    MakeDocument({"A", "B"}, {{1.5, 2}, {-3, 0.25}});
    const TExportRange all = GetExportRange(Doc, {});
    EXPECT_EQ(Text(all, "\t", true), "A\tB\r\n1.5\t2\r\n-3\t0.25");
    EXPECT_EQ(Text(all, "\t", false), "1.5\t2\r\n-3\t0.25");

    // Names alone still lose their line break; no names and no rows is no text.
    const TExportRange none{{}, 1, 2};
    // With an empty row list, only the names line is written, so "A;B" and then nothing more.
    EXPECT_EQ(Text(none, ";", true), "A;B");
    EXPECT_EQ(Text(none, ";", false), "");

    TMemoryStream stream;
    // The range names row 3 of a two-row document, and WriteText throws EAssertionFailed instead
    // of writing.
    EXPECT_THROW(WriteText(Doc, TExportRange{{3}, 1, 2}, "\t", false, stream), EAssertionFailed);  // no row 3
}

// The special text is used only for edSpecial. An empty special joins the fields with nothing, and
// " | " is used whole.
TEST_F(TextExportTest, DelimiterChoices)
{
    MakeDocument({"A", "B", "C"}, {{1, 2, 3}});
    const TExportRange all = GetExportRange(Doc, {});
    const struct {
        TExportDelimiter Choice;
        const char* Special;
        const char* Expected;
    } cases[] = {
        {TExportDelimiter::edTab, "#", "1\t2\t3"}, {TExportDelimiter::edComma, "#", "1,2,3"},
        {TExportDelimiter::edColon, "#", "1:2:3"}, {TExportDelimiter::edSemicolon, "#", "1;2;3"},
        {TExportDelimiter::edSpace, "#", "1 2 3"}, {TExportDelimiter::edSpecial, "#", "1#2#3"},
        {TExportDelimiter::edSpecial, "", "123"},  {TExportDelimiter::edSpecial, " | ", "1 | 2 | 3"},
    };
    for (const auto& c : cases) {
        // The choice is streamed as an int so a failure shows which case it was.
        EXPECT_EQ(Text(all, ExportDelimiterText(c.Choice, c.Special), false), c.Expected) << static_cast<int>(c.Choice);
    }
}

TEST_F(TextExportTest, EmptyCellsGiveEmptyFieldsAndRowKeepsItsLine)
{
    // Row 2 has a value only in column C, which lies outside the selected columns A..B. It is
    // still exported and written as "," with two empty fields.
    MakeDocument({"A", "B", "C"}, {{1, E, 3}, {E, E, 5}, {E, 6, E}});
    Doc.SetGridSelection({1, 1, 2, 3});
    const TExportRange ab = GetExportRange(Doc, {.OnlySelection = true});
    EXPECT_EQ(Text(ab, ",", true), "A,B\r\n1,\r\n,\r\n,6");
}

TEST_F(TextExportTest, TextsInTheCodePageAndNumbersWithTheUserDecimalSeparator)
{
    MakeDocument({"\xCE\x94"
                  "f_\xC2\xB5",
                  "T"},
                 {{1.5, -2.25e-7}});
    // The scoped locale sets the decimal separator to ',', so 1.5 is written as "1,5". The UTF-8
    // delimiter is converted to the code page as well, and comes out as one byte.
    const TScopedUserLocale comma(',', ';');
    const TExportRange all = GetExportRange(Doc, {});
    // Greek capital delta has no place in Windows-1252; the micro sign has.
    EXPECT_EQ(Text(all, "\xC2\xA7", true), "?f_\xB5\xA7T\r\n1,5\xA7-2,25E-7");
}

TEST_F(TextExportTest, EveryValueAsTheDocumentShowsItsFullText)
{
    // The fixed seed 7 makes the 2000 random rows the same on every run.
    std::mt19937_64 rng(7);
    std::vector<std::vector<double>> rows;
    const double specials[] = {
        0.0, -0.0, 1e15, 1e16, 1e-5, 1.7976931348623157e308, 5e-324, 2.0 / 3.0, -123456.789, std::numeric_limits<double>::infinity()};
    for (const double v : specials) rows.push_back({v, -v});
    for (int i = 0; i < 2000; ++i) {
        double a = std::bit_cast<double>(rng());
        // Random bit patterns that are NaN are turned into empty cells.
        if (std::isnan(a)) a = E;
        // The Y column is a whole number divided by 1000, so it always holds a value and keeps its
        // row in the export.
        rows.push_back({a, static_cast<double>(static_cast<std::int64_t>(rng() >> 20)) / 1000.0});
    }
    MakeDocument({"X", "Y"}, rows);
    std::string expected;
    for (std::int32_t r = 1; r <= Doc.DataRowCount(); ++r) {
        // The expected text skips rows with no value, as the whole-document range does, and uses
        // each column's own GetValueAsString.
        if (!Doc.DataColumns().RowHasValue(r)) continue;
        if (!expected.empty()) expected += "\r\n";
        expected +=
            Doc.DataColumns().GetColumnByIndex(1)->GetValueAsString(r) + "\t" + Doc.DataColumns().GetColumnByIndex(2)->GetValueAsString(r);
    }
    EXPECT_EQ(Text(GetExportRange(Doc, {}), "\t", false), expected);
}

TEST_F(TextExportTest, LargeExportWrittenInPiecesStaysWhole)
{
    // 70000 rows of three columns pass 1 MiB, as asserted below, so SaveTextFile must write the
    // text in more than one piece.
    MakeFilledDocument(3, 70000);
    std::string expected = "C1--C2--C3";
    for (std::int32_t r = 1; r <= 70000; ++r) {
        expected += "\r\n";
        for (std::int32_t c = 1; c <= 3; ++c) {
            if (c > 1) expected += "--";
            expected += Doc.DataColumns().GetColumnByIndex(c)->GetValueAsString(r);
        }
    }
    ASSERT_GT(expected.size(), std::size_t{1} << 20);
    const std::string file = Path("big.txt");
    SaveTextFile(file, Doc, GetExportRange(Doc, {}), "--", true);
    EXPECT_EQ(ReadFile(file), expected);
}

// Passes writes through until a byte budget is spent, then fails.
class TFailingStream : public TStream {
public:
    TFailingStream(TStream& Target, std::size_t Budget) : FTarget(Target), FBudget(Budget) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(const void* Buffer, std::size_t N) override
    {
        // A write that would pass the budget is refused whole, so nothing of it reaches the
        // target.
        if (N > FBudget) throw EWriteError("disk full");
        FBudget -= N;
        FTarget.Write(Buffer, N);
    }
    std::int64_t Position() const override { return FTarget.Position(); }
    void Seek(std::int64_t Position) override { FTarget.Seek(Position); }
    std::int64_t Size() const override { return FTarget.Size(); }

private:
    TStream& FTarget;
    std::size_t FBudget;
};

TEST_F(TextExportTest, FileReplacedOnlyWhenComplete)
{
    MakeFilledDocument(2, 100000);
    const std::string file = Path("out.txt");
    WriteFile(file, "old contents");
    {
        // While this filter is in scope, every write stream of the save is wrapped with a
        // 100000-byte budget, which two columns of 100000 rows go well past.
        const TScopedWriteStreamFilter failing([](TStream& target) { return std::make_unique<TFailingStream>(target, 100000); });
        EXPECT_THROW(SaveTextFile(file, Doc, GetExportRange(Doc, {}), "\t", true), EWriteError);
    }
    EXPECT_EQ(ReadFile(file), "old contents");
    // Only the old file may be left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);

    // A later complete save must replace the old file, with no names line and a single value
    // giving "1".
    MakeDocument({"A"}, {{1}});
    SaveTextFile(file, Doc, GetExportRange(Doc, {}), "\t", false);
    EXPECT_EQ(ReadFile(file), "1");
}

}  // namespace
}  // namespace kelvix::testing
