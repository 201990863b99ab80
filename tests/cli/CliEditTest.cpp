// The editing commands of kelvix-cli (offset, tag, formula --add-column) as
// a user runs them: real processes, real files, read back in text form.

#include <gtest/gtest.h>

#include "CliTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using kelvix::testing::TRun;

// The data part of a text data file: the column names, and per row its tag
// ('.' plain, 'k' marked, 'm' masked) and values (NaN where empty).
struct TTextData {
    // Column names from the header line after the --Data-- marker, in file order; Names[0] is
    // column 1.
    std::vector<std::string> Names;
    // One character per data row, in row order, so Tags.size() always equals Rows.size().
    std::string Tags;
    std::vector<std::vector<double>> Rows;

    // Takes 1-based row and column numbers, as --rows and --columns use them, so At(1, 1) is
    // Rows[0][0]. A 0 wraps to a huge index, so .at throws std::out_of_range, as it does past the
    // end.
    double At(std::size_t row, std::size_t col) const { return Rows.at(row - 1).at(col - 1); }
};

// std::getline drops a trailing empty field: "1\t2\t" yields only "1" and "2", so the check below
// appends the empty third field. An empty line yields no fields at all.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// Skips to the first line starting with "--Data--", takes the next line as column names, and
// parses every later non-empty line as a row. Opening in binary keeps any CR of CRLF endings,
// which is stripped by hand. Without the marker, or without the file, the result has no rows and
// its names are empty.
TTextData ReadTextData(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string line;
    // rfind(prefix, 0) == 0 is a starts-with test; the loop ends on the marker line or at end of
    // file.
    while (std::getline(file, line) && line.rfind("--Data--", 0) != 0) {
    }
    TTextData data;
    std::getline(file, line);
    // Drops the CR left by CRLF endings, or the last column name would carry it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    data.Names = SplitTabs(line);
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines, such as those the tag test allows after the last row, add no row and no
        // tag.
        if (line.empty()) continue;
        char tag = '.';
        // A masked row starts with '#', a marked row with the byte 0xA4 or the pair C2 A4; the
        // prefix is removed so the rest parses as numbers.
        if (line[0] == '#') {
            tag = 'm';
            line.erase(0, 1);
        } else if (static_cast<unsigned char>(line[0]) == 0xA4) {
            tag = 'k';
            line.erase(0, 1);
        } else if (line.rfind("\xC2\xA4", 0) == 0) {
            tag = 'k';
            line.erase(0, 2);
        }
        std::vector<double> values;
        // An empty field becomes NaN; any other goes through std::stod, which throws on text that
        // is not a number and so fails the test.
        for (const std::string& f : SplitTabs(line)) values.push_back(f.empty() ? NAN : std::stod(f));
        data.Tags += tag;
        data.Rows.push_back(values);
    }
    return data;
}

class CliEditTest : public kelvix::testing::TCliTest {
protected:
    // One sensor, overtone 3: Time_1, F_1:3, D_1:3, then time and temperatures.
    void SetUp() override
    {
        TCliTest::SetUp();
        // The text conversion of the same measurement is the baseline every test compares its
        // outputs with, read by the same ReadTextData.
        ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 1 --overtones 3 --rows 30").Status, 0);
        ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("m.ktd") + " --text").Status, 0);
        Original = ReadTextData(Path("m.ktd"));
        // These pin the layout the tests index by number: column 2 is F_1:3 and column 5 is TACT
        // (Names is 0-based, At is 1-based).
        ASSERT_EQ(Original.Rows.size(), 30U);
        ASSERT_EQ(Original.Names.at(1), "F_1:3");
        ASSERT_EQ(Original.Names.at(4), "TACT");
    }

    // Mean of column col over rows first..last inclusive, 1-based; rows 5:10 sum six values and
    // divide by 6. first must not exceed last.
    double Mean(const TTextData& data, std::size_t col, std::size_t first, std::size_t last) const
    {
        double sum = 0;
        for (std::size_t r = first; r <= last; ++r) sum += data.At(r, col);
        return sum / double(last - first + 1);
    }

    TTextData Original;
};

TEST_F(CliEditTest, OffsetZeroesTheShiftsAtTheBaselineRows)
{
    const TRun r = Run("offset " + Path("m.ksd") + " --rows 5:10 -o " + Path("out.ktd") + " --text");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TTextData out = ReadTextData(Path("out.ktd"));
    ASSERT_EQ(out.Rows.size(), 30U);
    for (std::size_t col = 1; col <= Original.Names.size(); ++col) {
        SCOPED_TRACE(Original.Names[col - 1]);
        // Only columns 2 and 3 shift; for the others a baseline of 0 makes the row loop check that
        // they are unchanged.
        const bool shift = col == 2 || col == 3;  // F and D; time and temperatures stay
        const double baseline = shift ? Mean(Original, col, 5, 10) : 0.0;
        if (shift) {
            // After the offset, the mean of the shifted column over the baseline rows must be
            // zero.
            EXPECT_NEAR(Mean(out, col, 5, 10), 0.0, 1e-9);
        }
        for (std::size_t row = 1; row <= 30; ++row) EXPECT_NEAR(out.At(row, col), Original.At(row, col) - baseline, 1e-9) << row;
    }

    // Named columns instead: by name (any letter case) and by number.
    const TRun named = Run("offset " + Path("m.ksd") + " --rows 1:1 --columns tact --columns 3 -o " + Path("named.ktd") + " --text");
    ASSERT_EQ(named.Status, 0) << named.Err;
    const TTextData n = ReadTextData(Path("named.ktd"));
    // With --rows 1:1 the baseline is row 1 itself, so TACT (column 5) is 0 there and row 7 holds
    // its difference from row 1; "tact" matched the column named TACT.
    EXPECT_NEAR(n.At(1, 5), 0.0, 1e-9);
    EXPECT_NEAR(n.At(7, 5), Original.At(7, 5) - Original.At(1, 5), 1e-9);
    EXPECT_NEAR(n.At(7, 3), Original.At(7, 3) - Original.At(1, 3), 1e-9);
    // Column 2 was not named, so its values must stay exactly equal, not just near.
    EXPECT_EQ(n.At(7, 2), Original.At(7, 2));
    EXPECT_NE(Run("offset --help").Out.find("--columns"), std::string::npos);
}

TEST_F(CliEditTest, TagMarksOrMasksRowsByRangeOrTime)
{
    // Masking rows 3..5 of 30 gives "..mmm" followed by 25 plain rows.
    const TRun masked = Run("tag " + Path("m.ksd") + " --mask --rows 3:5 -o " + Path("masked.ktd") + " --text");
    ASSERT_EQ(masked.Status, 0) << masked.Err;
    EXPECT_EQ(ReadTextData(Path("masked.ktd")).Tags, "..mmm" + std::string(25, '.'));

    // The times of rows 10 to 12, as the window shows them, with a margin
    // that takes in no other row.
    const double from = (Original.At(9, 1) + Original.At(10, 1)) / 2;
    const double to = (Original.At(12, 1) + Original.At(13, 1)) / 2;
    // The input is masked.ktd, so the mask on rows 3..5 must survive the marking.
    const TRun marked = Run("tag " + Path("masked.ktd") + " --mark --time " + std::to_string(from) + ":" + std::to_string(to) + " -o " +
                            Path("marked.ktd") + " --text");
    ASSERT_EQ(marked.Status, 0) << marked.Err;
    // A text data file reads with empty rows after its last line.
    const TTextData m = ReadTextData(Path("marked.ktd"));
    // 2 plain, 3 masked, 4 plain, 3 marked and 18 plain rows: 2+3+4+3+18 = 30.
    EXPECT_EQ(m.Tags.substr(0, 30), "..mmm" + std::string(4, '.') + "kkk" + std::string(18, '.'));
    // Any rows read past the 30th must be plain.
    EXPECT_EQ(m.Tags.find_first_not_of('.', 30), std::string::npos);
    // Tagging changes tags only, never the values.
    EXPECT_EQ(m.At(11, 2), Original.At(11, 2));

    // --plain over every row clears marks and masks alike.
    const TRun plain = Run("tag " + Path("marked.ktd") + " --plain --rows 1:30 -o " + Path("plain.ktd") + " --text");
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(ReadTextData(Path("plain.ktd")).Tags.find_first_not_of('.'), std::string::npos);
}

TEST_F(CliEditTest, BadRangesAndColumnsFailWithoutWriting)
{
    const std::string in = Path("m.ksd") + " ";
    const std::string out = " -o " + Path("bad.ktd");
    // Ranges are 1-based and inclusive, so 0:3, the reversed 9:4 and 1:31 on 30 rows are refused;
    // each message is matched as a substring of stderr.
    const std::pair<std::string, std::string> failures[] = {
        {"offset " + in + "--rows 0:3", "--rows 0:3 is not a range of rows within 1:30"},
        {"offset " + in + "--rows 9:4", "--rows 9:4 is not a range of rows within 1:30"},
        {"offset " + in + "--rows 1:31", "within 1:30"},
        {"offset " + in + "--rows five", "--rows needs FIRST:LAST"},
        {"offset " + in + "--rows 1:3 --columns 99", "there is no column 99"},
        {"offset " + in + "--rows 1:3 --columns F_9:9", "there is no column named \"F_9:9\""},
        {"tag " + in + "--mask --rows 2:40", "within 1:30"},
        {"tag " + in + "--mark --time 1e9:2e9", "no row has a time within 1e9:2e9"},
        {"tag " + in + "--mark --time 5:1", "has FROM after TO"},
        {"tag " + in + "--mark --time 0:1 --time-column Nothing", "there is no column named \"Nothing\""},
        {"formula " + in + "C2*2 --add-column TACT", "A column named \"TACT\" already exists."},
    };
    // Every case shares bad.ktd, so a file left behind by one case also fails every later case.
    for (const auto& [arguments, message] : failures) {
        const TRun r = Run(arguments + out);
        EXPECT_EQ(r.Status, 1) << arguments << "\n" << r.Err;
        EXPECT_NE(r.Err.find(message), std::string::npos) << arguments << "\n" << r.Err;
        EXPECT_FALSE(fs::exists(Path("bad.ktd"))) << arguments;
    }
    // Wrong usage is status 2, as for every command.
    EXPECT_EQ(Run("tag " + in + "--rows 1:2" + out).Status, 2);
    EXPECT_EQ(Run("tag " + in + "--mark --mask --rows 1:2" + out).Status, 2);
    EXPECT_EQ(Run("offset " + in + out).Status, 2);
}

TEST_F(CliEditTest, FormulaAddsItsResultColumn)
{
    // Column 2 (F_1:3) times 1000 is appended as a new last column, its quoted name kept with the
    // space and parentheses.
    const TRun r = Run("formula " + Path("m.ksd") + " \"C2*1000\" --add-column \"F3 (mHz)\" -o " + Path("out.ktd") + " --text");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TTextData out = ReadTextData(Path("out.ktd"));
    ASSERT_EQ(out.Names.size(), Original.Names.size() + 1);
    EXPECT_EQ(out.Names.back(), "F3 (mHz)");
    // 1-based number of the appended column, used below as C<added> in the next formula.
    const std::size_t added = out.Names.size();
    for (std::size_t row = 1; row <= 30; ++row) EXPECT_NEAR(out.At(row, added), 1000 * Original.At(row, 2), 1e-9) << row;

    // With a result named, the new column is one the formula may use.
    const TRun named = Run("formula " + Path("m.ksd") + " \"C" + std::to_string(added) + "=C3+1\" --add-column D1 --rows 2:3 -o " +
                           Path("named.ktd") + " --text");
    ASSERT_EQ(named.Status, 0) << named.Err;
    const TTextData n = ReadTextData(Path("named.ktd"));
    // The formula "C<added>=C3+1" on a fresh run writes into the new column D1 only for --rows
    // 2:3; rows 1 and 4 stay empty and read as NaN.
    EXPECT_TRUE(std::isnan(n.At(1, added)));
    EXPECT_NEAR(n.At(2, added), Original.At(2, 3) + 1, 1e-9);
    EXPECT_TRUE(std::isnan(n.At(4, added)));
}

}  // namespace
