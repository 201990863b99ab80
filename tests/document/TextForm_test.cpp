/*
 * Tests reading and writing the tab-separated text form of a grid document. LoadDataFile reads the
 * header lines, an optional column format line and the data block. Any failure becomes one prompt
 * message naming the file, and the rows read so far are kept. The writer's exact bytes and a round
 * trip under both decimal separators check the other direction. Separate cases compare the fast
 * 15-digit value formatter with the general one and fix which field texts parse as numbers.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include "DocumentTestSupport.h"
#include "core/base/NumberText.h"
#include "core/document/ValueText.h"

namespace kelvix::testing {
namespace {

// Eight header lines: a creation line, a time line, five lines holding one space and a changed-by
// line. How many of them are kept depends on the markers in each body.
const std::string kHead = "Created by Kelvix\r\nTime : 2020-01-01 10:00:00\r\n \r\n \r\n \r\n \r\n \r\nChanged by Kelvix at x\r\n";

class TextFormTest : public DocumentTest {
protected:
    // Reads `body` (lines after the header, CR LF already in place).
    void Load(TGridData& doc, const std::string& body, const std::string& name = "t.ktd")
    {
        // Load gives no result back, so the tests look in Prompts for errors after it.
        WriteFile(Path(name), kHead + body);
        doc.LoadDataFile(Path(name), "", false);
    }
    // Columns and rows are 1-based everywhere in these tests.
    static double V(const TGridData& doc, std::int32_t col, std::int32_t row) { return doc.DataColumns().GetValueAsDouble(col, row); }
};

TEST_F(TextFormTest, RowsGrowInStepsOf200AndTheFormatLineApplies)
{
    // In the first entry, 80 is the width, 5 the digits, 11 the fixed format, F3 the modelling ID,
    // 1 the model type, 3 the scale, 4950000 the offset and Hz the units. The second entry's 12
    // gives the exponent format. Each entry ends with a tab.
    std::string body = "--Column Format--\r\n80;5;11;1;F3;1;3;4950000;Hz;-1\t70;4;12;0;;1;1;0;;-1\t\r\n--Data--\r\nF\tD\r\n";
    // 150 rows fall short of one 200-row step, so the document is sized to 200 and rows 151 to 200
    // hold no value.
    for (int r = 1; r <= 150; ++r) body += std::to_string(r) + ".5\t" + std::to_string(-r) + "\r\n";
    TGridData doc;
    Load(doc, body);
    ASSERT_EQ(doc.ColCount(), 2);
    EXPECT_EQ(doc.DataRowCount(), 200);
    EXPECT_EQ(doc.GridRowCount(), 200);
    EXPECT_EQ(V(doc, 1, 150), 150.5);
    EXPECT_EQ(V(doc, 2, 150), -150.0);
    for (int r = 151; r <= 200; ++r) EXPECT_FALSE(doc.DataColumns().RowHasValue(r)) << r;
    const TDataColumn& f = *doc.DataColumns().GetColumnByIndex(1);
    EXPECT_EQ(f.Name(), "F");
    EXPECT_EQ(f.Width(), 80);
    EXPECT_EQ(f.Digits(), 5);
    EXPECT_EQ(f.ValueFormat(), TValueFormat::vfFixed);
    EXPECT_EQ(f.ModelingID(), "F3");
    EXPECT_EQ(f.ModelType(), 1);
    EXPECT_EQ(f.Scale(), 3.0);
    EXPECT_EQ(f.Offset(), 4950000.0);
    EXPECT_EQ(f.Units(), "Hz");
    EXPECT_EQ(doc.DataColumns().GetColumnByIndex(2)->ValueFormat(), TValueFormat::vfExponent);
    // A freshly read file counts as version 1 and as not changed.
    EXPECT_EQ(doc.FileFormat().Version, 1);
    EXPECT_FALSE(doc.IsChanged());
    // The markers remove the line before them from the kept header.
    EXPECT_EQ(doc.FileHeader().size(), 6U);
    EXPECT_EQ(doc.FileHeader()[0], "Created by Kelvix");
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(TextFormTest, LinesFieldsAndTags)
{
    const std::string body =
        "--Data--\r\n"
        "\r\n"
        "A\t\xB5m\tC\t\r\n"     // 8-bit name, blank after the last tab
        "#1.5\t\t3\r\n"          // masked, empty middle field
        "\xA4 2\t 000 \t-4E2\r\n"  // marked, trimmed fields
        "   \r\n"                // blank: no row
        "\t7\n"                  // line feed alone; leading empty field
        "8\t9\t10\t11";          // extra field, no line break at the end
    TGridData doc;
    Load(doc, body);
    // The names line ends with a tab followed by a blank, yet only three columns appear. The 8-bit
    // name is stored converted to UTF-8.
    ASSERT_EQ(doc.ColCount(), 3);
    EXPECT_EQ(doc.DataColumns().GetName(2), "\xC2\xB5m");
    const TDataColumns& c = doc.DataColumns();
    // A leading '#' tags row 1 masked and a leading 0xA4 byte tags row 2 marked. The tag is
    // removed before the first field is read.
    EXPECT_EQ(c.GetRowTag(1), TRowTag::rtMasked);
    EXPECT_EQ(V(doc, 1, 1), 1.5);
    EXPECT_FALSE(c.GetHasValue(2, 1));
    EXPECT_EQ(V(doc, 3, 1), 3.0);
    EXPECT_EQ(c.GetRowTag(2), TRowTag::rtMarked);
    EXPECT_EQ(V(doc, 1, 2), 2.0);
    EXPECT_EQ(V(doc, 2, 2), 0.0);  // "000" is a number outside acquisition files
    EXPECT_EQ(V(doc, 3, 2), -400.0);
    // The line of spaces adds no row, so the line-feed-only line becomes row 3 with an empty first
    // field.
    EXPECT_EQ(c.GetRowTag(3), TRowTag::rtNone);
    EXPECT_FALSE(c.GetHasValue(1, 3));
    EXPECT_EQ(V(doc, 2, 3), 7.0);
    // The fourth field on the last line has no column and is dropped. The line is read even though
    // no line break follows it, and nothing creates a fifth row.
    EXPECT_EQ(V(doc, 3, 4), 10.0);
    EXPECT_FALSE(c.RowHasValue(5));
}

TEST_F(TextFormTest, AcquisitionModeDropsEmptyFieldsAndReadsZerosAsEmpty)
{
    // Empty fields are skipped in acquisition mode, so the names line gives three columns. Row 1
    // then reads 0.5, -12.25 and 000, and row 2 reads 1.5, -13 and 0.75.
    WriteFile(Path("a.ksd"), "Kavel data file 1.0\r\nStart time: x\r\n--Data--\r\n\tAcqTime:1 (s)\t\tF:1 (Hz)\tD:1 (1E-6)\r\n"
                             "0.5\t\t-12.25\t000\r\n\t1.5\t-13\t0.75\r\n");
    TGridData doc;
    doc.LoadDataFile(Path("a.ksd"), "", false);
    // Type and version come from the file itself, since the caller passes none.
    EXPECT_EQ(doc.FileFormat().FileType, TKFileType::kftKavelData);
    EXPECT_EQ(doc.FileFormat().Version, 1);
    ASSERT_EQ(doc.ColCount(), 3);
    EXPECT_EQ(doc.DataColumns().GetName(1), "AcqTime:1 (s)");
    EXPECT_EQ(V(doc, 2, 1), -12.25);
    // Row 1's third field is 000, which this mode stores as no value.
    EXPECT_FALSE(doc.DataColumns().GetHasValue(3, 1));
    EXPECT_EQ(V(doc, 1, 2), 1.5);
    EXPECT_EQ(V(doc, 3, 2), 0.75);
    // Tagged for modelling from the acquisition names.
    EXPECT_FALSE(doc.DataColumns().GetColumnByIndex(2)->ModelingID().empty());
    EXPECT_FALSE(doc.IsChanged());
    EXPECT_EQ(doc.GetFileName(), Path("a.ksd"));
}

TEST_F(TextFormTest, OtherDecimalSeparatorSwitchesForTheRestOfTheFile)
{
    struct TCase {
        char Locale;
        std::string Rows;
        double Expected[3];
    } cases[] = {
        {'.', "1.5\r\n2,5\r\n3,25\r\n", {1.5, 2.5, 3.25}},
        {',', "1,5\r\n2.5\r\n3.25\r\n", {1.5, 2.5, 3.25}},
        {'.', "7\r\n1,5E3\r\n-2,\r\n", {7.0, 1500.0, -2.0}},
    };
    // Each case starts with the user locale's separator. A field that fails with it is retried
    // with the other separator, which stays in use. In the first case, 2,5 fails under '.', reads
    // as 2.5 under ',', and 3,25 then reads directly. None of this shows a message.
    for (const TCase& c : cases) {
        TScopedUserLocale locale(c.Locale);
        TGridData doc;
        Load(doc, "--Data--\r\nX\r\n" + c.Rows);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(V(doc, 1, r + 1), c.Expected[r]) << c.Rows;
        EXPECT_TRUE(Prompts.Messages.empty());
    }
    // Each failure switches again.
    TGridData doc;
    // The two rows need different separators, so whichever one the default locale gives, the
    // reader has to switch at least once and read both without a message.
    Load(doc, "--Data--\r\nX\r\n2,5\r\n1.5\r\n");
    EXPECT_EQ(V(doc, 1, 1), 2.5);
    EXPECT_EQ(V(doc, 1, 2), 1.5);
    EXPECT_TRUE(Prompts.Messages.empty());
}

// Each new block of rows sizes every column: a damaged names line with
// thousands of fields over short lines asked for memory the file could never
// fill (rows of a sound file take at least a byte per column).
TEST_F(TextFormTest, ShortRowsUnderAWideNamesLineAreRefusedBeforeEveryColumnGrows)
{
    constexpr int kColumns = 2000;
    std::string names;
    for (int c = 1; c <= kColumns; ++c) names += (c > 1 ? "\t" : "") + std::string("C") + std::to_string(c);
    TGridData doc;
    // Row 1 holds one byte for 2000 columns, so loading stops with the quoted message. The 2000
    // columns exist but no rows were added.
    Load(doc, "--Data--\r\n" + names + "\r\n1\r\n2\r\n3\r\n", "wide.ktd");
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Text,
              "Could not open file \"" + Path("wide.ktd") + "\". Stream read error: data row 1 is too short for 2000 columns");
    EXPECT_EQ(doc.ColCount(), kColumns);
    EXPECT_EQ(doc.DataRowCount(), 0);

    // Rows that hold their columns still grow the document in blocks.
    Prompts.Messages.clear();
    TGridData sound;
    // Rows with all their tabs in place pass the check even with empty fields, and the load fills
    // one 200-row block.
    Load(sound, "--Data--\r\nA\tB\tC\r\n1\t\t\r\n\t\t\r\n", "sparse.ktd");
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_EQ(sound.DataRowCount(), 200);
    EXPECT_EQ(V(sound, 1, 1), 1.0);
}

TEST_F(TextFormTest, ReadErrorsAreShownAndKeepWhatWasRead)
{
    TGridData doc;
    // abc fails under both separators, so loading stops in row 2. Row 1 and the fields of row 2
    // before the bad one are kept, row 3 is never read, and the first 200-row block remains.
    Load(doc, "--Data--\r\nX\tY\r\n1\t2\r\n3\tabc\r\n5\t6\r\n", "bad.ktd");
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Text, "Could not open file \"" + Path("bad.ktd") + "\". abc is not a valid float.");
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(doc.DataRowCount(), 200);
    EXPECT_EQ(V(doc, 2, 1), 2.0);
    EXPECT_EQ(V(doc, 1, 2), 3.0);
    EXPECT_FALSE(doc.DataColumns().RowHasValue(3));

    TGridData other;
    // ReadTextFile called directly returns false and shows the handler's own message, without the
    // "Could not open file" prefix that LoadDataFile adds.
    EXPECT_FALSE(other.ReadTextFile(Path("missing.ktd"), false));
    ASSERT_EQ(Prompts.Messages.size(), 2U);
    EXPECT_EQ(Prompts.Messages[1].Text, "Couldn't open file " + Path("missing.ktd"));
}

TEST_F(TextFormTest, WriterLayout)
{
    TGridData doc;
    Fill(doc, 2, 3);
    doc.DataColumns().GetColumnByIndex(2)->SetName("\xC2\xB5");
    doc.DataColumns().SetValueAsDouble(1, 2, 1.0 / 3.0);
    doc.DataColumns().SetNoValue(2, 2);
    doc.DataColumns().SetValueAsDouble(2, 3, 1e-7);
    doc.DataColumns().SetRowTag(1, TRowTag::rtMasked);
    doc.DataColumns().SetRowTag(2, TRowTag::rtMarked);
    TMemoryStream s;
    doc.WriteTextFile(s);
    // Default format entries are 110;9;13;0;;1;1;0;;-1, each followed by a tab. The masked row
    // starts with '#' and the marked row with the 0xA4 byte. An empty cell is nothing after its
    // tab, 1/3 gets 15 significant digits and 1e-7 is written as 1E-7.
    const std::string expected =
        "Created by Kelvix\r\nTime : 2023-03-15 06:00:00\r\n \r\n \r\n \r\n \r\n \r\n"
        "Changed by Kelvix at 2023-03-15 06:00:00\r\n--Column Format--\r\n"
        "110;9;13;0;;1;1;0;;-1\t110;9;13;0;;1;1;0;;-1\t\r\n--Data--\r\n"
        "A\t\xB5\r\n"
        "#101\t201\r\n"
        "\xA4" "0.333333333333333\t\r\n"
        "103\t1E-7\r\n";
    EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), expected);
    // The same lines as the column set gives them.
    for (std::int32_t r = 1; r <= 3; ++r) EXPECT_NE(expected.find(UserLocale().StringToAnsi(doc.DataColumns().GetFileLine(r)) + "\r\n"), std::string::npos);

    // Kept header lines replace the first two.
    doc.FileHeader() = {"Kavel data file 1.0", "Start", "third"};
    TMemoryStream kept;
    doc.WriteTextFile(kept);
    // The first 30 bytes are the 21 of the first kept line, the 7 of the second, then a space and
    // CR from the default third line. So "third" is not written there.
    EXPECT_EQ(std::string(kept.Bytes().begin(), kept.Bytes().begin() + 30), "Kavel data file 1.0\r\nStart\r\n \r");
}

TEST_F(TextFormTest, RoundTripUnderBothSeparators)
{
    // Each file is written under one separator and read under both. Values compare as text, which
    // checks that formatting survives, including 1e300 and 2.5e-12.
    for (const char sep : {'.', ','}) {
        TScopedUserLocale locale(sep);
        TGridData doc;
        Fill(doc, 3, 4);
        const double values[] = {-1234.5678, 1e300, 2.5e-12, 0.1};
        for (std::int32_t r = 1; r <= 4; ++r) doc.DataColumns().SetValueAsDouble(2, r, values[r - 1]);
        doc.DataColumns().SetNoValue(3, 2);
        doc.DataColumns().SetRowTag(3, TRowTag::rtMarked);
        doc.DataColumns().GetColumnByIndex(1)->SetOffset(0.5);
        doc.SetFileName(Path("rt.ktd"));
        ASSERT_TRUE(doc.SaveData(nullptr, 1));

        for (const char readSep : {'.', ','}) {
            TScopedUserLocale readLocale(readSep);
            TGridData copy;
            copy.LoadDataFile(Path("rt.ktd"), "", false);
            ASSERT_EQ(copy.ColCount(), 3);
            // Four rows read back fill one 200-row block.
            EXPECT_EQ(copy.DataRowCount(), 200);
            for (std::int32_t c = 1; c <= 3; ++c) {
                EXPECT_EQ(copy.DataColumns().GetName(c), doc.DataColumns().GetName(c));
                for (std::int32_t r = 1; r <= 4; ++r) {
                    EXPECT_EQ(copy.DataColumns().GetValueAsString(c, r), doc.DataColumns().GetValueAsString(c, r)) << sep << readSep;
                }
            }
            EXPECT_EQ(copy.DataColumns().GetRowTag(3), TRowTag::rtMarked);
            EXPECT_EQ(copy.DataColumns().GetColumnByIndex(1)->Offset(), 0.5);
        }
    }
    EXPECT_TRUE(Prompts.Messages.empty());
}

// FormatValueGeneral15 must match FloatToStrGeneral with 15 digits under both separators. It is
// checked on the fixed edge values plus 100000 random ones drawn five ways.
TEST(ValueTextTest, FastGeneralFormMatchesFloatToStrGeneral)
{
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    // Signed zeros, values around 15 and 16 digits, the smallest subnormal, the largest double,
    // both infinities and values near rounding ties.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1e15, 1e16, 999999999999999.0, 9999999999999999.0, 1e-4, 1e-5,
                                  0.00012345, 123456789012345678.0, 5e-324, 1.7976931348623157e308, 0.5, 4950000.0 - 30.0,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 2.0 / 3.0,
                                  1234567890123455.0, 1234567890123445.0, 9.999999999999999, 0.1234567890123455, 99999999999999.95};
    for (int i = 0; i < 100000; ++i) {
        switch (i % 5) {
            case 4: {
                // 16 digits ending in 5: the values nearest to a rounding midpoint.
                const std::string text = std::to_string(100000000000000 + static_cast<std::int64_t>(rng() % 900000000000000)) + "5e" +
                                         std::to_string(exponent(rng) - 15);
                values.push_back(std::strtod(text.c_str(), nullptr));
                break;
            }
            // Random bit patterns reach every exponent. The NaNs they produce are skipped below.
            case 0: values.push_back(std::bit_cast<double>(rng())); break;
            case 1: values.push_back(unit(rng) * std::pow(10.0, exponent(rng))); break;
            case 2: values.push_back(std::round(unit(rng) * 1e6) / 1000.0); break;
            // Integers of up to 54 bits, since the shift leaves 54 of the 64 random bits.
            default: values.push_back(static_cast<double>(static_cast<std::int64_t>(rng() >> 10))); break;
        }
    }
    // FormatValueGeneral15 fills buf and returns the length it used.
    char buf[kValueTextCapacity];
    int mismatches = 0;
    for (const double v : values) {
        if (std::isnan(v)) continue;
        for (const char sep : {'.', ','}) {
            const std::string fast(buf, FormatValueGeneral15(v, sep, buf));
            const std::string slow = FloatToStrGeneral(v, 15, sep);
            // Every mismatch is counted, but only the first nine are printed, as raw bits so the
            // exact value can be rebuilt.
            if (fast != slow && ++mismatches < 10) ADD_FAILURE() << std::bit_cast<std::uint64_t>(v) << ": " << fast << " vs " << slow;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Only the given separator is accepted. A missing digit before or after it, signs, exponents, INF
// and NAN pass. A lone exponent letter, two signs, overflow, inner spaces, hex and a second
// separator fail. Underflow such as 1e-999 reads as 0.
TEST(ValueTextTest, FieldReading)
{
    struct TCase {
        const char* Text;
        char Sep;
        bool Ok;
        double Value;
    } cases[] = {
        {"1.5", '.', true, 1.5},    {"1,5", '.', false, 0},     {"1,5", ',', true, 1.5},      {"1.5", ',', false, 0},
        {"-2.", '.', true, -2.0},   {".25", '.', true, 0.25},   {"+3E-2", '.', true, 0.03},   {"1e", '.', false, 0},
        {"--1", '.', false, 0},     {"1e999", '.', false, 0},   {"1e-999", '.', true, 0.0},   {"INF", '.', true, INFINITY},
        {"-inf", ',', true, -INFINITY}, {"infinity", '.', false, 0}, {"1 2", '.', false, 0}, {".", '.', false, 0},
        {"0x10", '.', false, 0},    {"1.2.3", '.', false, 0},
    };
    for (const TCase& c : cases) {
        double v = -99;
        EXPECT_EQ(ParseValueField(c.Text, c.Sep, v), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
    double nan = 0;
    EXPECT_TRUE(ParseValueField("NAN", '.', nan));
    EXPECT_TRUE(std::isnan(nan));
}

}  // namespace
}  // namespace kelvix::testing
