// kelvix-cli sauerbrey as a user runs it: real processes, real files.

#include <gtest/gtest.h>

#include "CliTestSupport.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using kelvix::testing::TRun;

// Every test starts from m.ksd, synthesized with overtones 1 and 3 and 30 rows.
class CliSauerbrey : public kelvix::testing::TCliTest {
protected:
    void SetUp() override
    {
        TCliTest::SetUp();
        ASSERT_EQ(Run("synth " + Path("m.ksd") + " --overtones 1,3 --rows 30").Status, 0);
    }

    // A comma-separated export: the names line, then the rows.
    static std::vector<std::vector<std::string>> ReadCsv(const std::string& file)
    {
        // Each line loses a trailing '\r' and is split on commas. No quoting is handled.
        std::ifstream in(file);
        std::vector<std::vector<std::string>> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> cells;
            std::stringstream ss(line);
            std::string cell;
            while (std::getline(ss, cell, ',')) cells.push_back(cell);
            // getline drops a final empty field, so one is added back: "a,b," gives three cells,
            // a, b and "".
            if (!line.empty() && line.back() == ',') cells.emplace_back();
            lines.push_back(cells);
        }
        return lines;
    }
    // A missing name records a failure but returns 0, so the test goes on and reports every bad
    // column rather than stopping.
    static std::size_t Index(const std::vector<std::string>& names, const std::string& name)
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }

};

TEST_F(CliSauerbrey, AddsMassAndThicknessFromTheColumnsHarmonicAndFrequency)
{
    const TRun r = Run("sauerbrey " + Path("m.ksd") + " --column F_1:3 -o " + Path("out.csv"));
    ASSERT_EQ(r.Status, 0) << r.Err;
    // With only --column, the harmonic 3 comes from the name F_1:3, and f0 and density take their
    // defaults.
    EXPECT_NE(r.Out.find("harmonic 3, f0 4.95 MHz, density 1000 kg/m3"), std::string::npos) << r.Out;

    const auto csv = ReadCsv(Path("out.csv"));
    ASSERT_GE(csv.size(), 31U);
    const std::size_t f = Index(csv[0], "F_1:3");
    const std::size_t mass = Index(csv[0], "Sauerbrey mass");
    const std::size_t thick = Index(csv[0], "Sauerbrey thick.");
    // The two new columns are appended last, mass before thickness.
    EXPECT_EQ(mass, csv[0].size() - 2);
    EXPECT_EQ(thick, csv[0].size() - 1);
    int nonZero = 0;
    for (std::size_t row = 1; row < csv.size(); ++row) {
        // The column holds the shift divided by 3: -3 x stored x S / f0^2 / 3.
        const double stored = std::stod(csv[row][f]);
        // A worked example: stored -10 gives 10 × 4384699.52516 / 2.45025e13 / 1e-8 ≈ 178.9 for
        // the mass. The thickness is that divided by 100, about 1.79, at the default density.
        const double expected = -stored * 4384699.52516 / (4.95e6 * 4.95e6) / 1e-8;
        // The tolerance is relative, with 1 added so that values near zero are not held to an
        // impossible bound.
        EXPECT_NEAR(std::stod(csv[row][mass]), expected, 1e-6 * (1 + std::fabs(expected))) << "row " << row;
        EXPECT_NEAR(std::stod(csv[row][thick]), expected / 100, 1e-6 * (1 + std::fabs(expected))) << "row " << row;
        // This counts rows with a sizeable value, so a column of zeros cannot pass the checks
        // above.
        nonZero += std::fabs(expected) > 1 ? 1 : 0;
    }
    EXPECT_GT(nonZero, 0);
}

TEST_F(CliSauerbrey, OptionsOverrideAndADataFileCarriesTheUnits)
{
    // f_1:1 matches F_1:1 ignoring case. --harmonic 3 replaces the harmonic the name implies, and
    // --f0 is given in MHz.
    const TRun r = Run("sauerbrey " + Path("m.ksd") + " --column f_1:1 --harmonic 3 --f0 5 --density 2000 -o " + Path("out.ktd"));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("from \"F_1:1\": harmonic 3, f0 5 MHz, density 2000 kg/m3"), std::string::npos) << r.Out;
    const TRun info = Run("info " + Path("out.ktd"));
    ASSERT_EQ(info.Status, 0) << info.Err;
    const std::size_t mass = info.Out.find("\"name\": \"Sauerbrey mass\"");
    const std::size_t thick = info.Out.find("\"name\": \"Sauerbrey thick.\"");
    ASSERT_NE(mass, std::string::npos);
    ASSERT_NE(thick, std::string::npos);
    // The first "units" key after the column's name must be the expected one, which ties the units
    // to that column.
    EXPECT_EQ(info.Out.find("\"units\": \"ng/cm2\"", mass), info.Out.find("\"units\"", mass));
    EXPECT_EQ(info.Out.find("\"units\": \"nm\"", thick), info.Out.find("\"units\"", thick));

    // Running again on the result overwrites the columns, with the warning.
    const TRun again = Run("sauerbrey " + Path("out.ktd") + " --column F_1:3 -o " + Path("again.ktd"));
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_NE(again.Err.find("All data in column \"Sauerbrey mass\" will be overwritten. This operation cannot be undone!"),
              std::string::npos);
    const TRun info2 = Run("info " + Path("again.ktd"));
    std::size_t count = 0;
    for (std::size_t p = info2.Out.find("Sauerbrey mass"); p != std::string::npos; p = info2.Out.find("Sauerbrey mass", p + 1)) ++count;
    EXPECT_EQ(count, 1U);
}

TEST_F(CliSauerbrey, BadInputFailsWithAMessageAndWritesNothing)
{
    const TRun unknown = Run("sauerbrey " + Path("m.ksd") + " --column F_9:9 -o " + Path("out.ktd"));
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_NE(unknown.Err.find("has no column named \"F_9:9\""), std::string::npos) << unknown.Err;
    EXPECT_NE(unknown.Err.find("F_1:3"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("out.ktd")));

    const TRun missing = Run("sauerbrey " + Path("none.ksd") + " --column F_1:3 -o " + Path("out.ktd"));
    EXPECT_EQ(missing.Status, 1);
    EXPECT_FALSE(missing.Err.empty());
    EXPECT_FALSE(fs::exists(Path("out.ktd")));

    // Each row is a usage error (status 2) whose message names the offending option: a missing
    // option, a wrong output type, an even or too large harmonic, a zero f0, a negative density,
    // or --text with this command.
    const struct {
        const char* Args;
        const char* Message;
    } usage[] = {
        {" -o out.ktd", "--column"},
        {" --column F_1:3", "-o OUT"},
        {" --column F_1:3 -o out.dat", ".ktd"},
        {" --column F_1:3 --harmonic 4 -o out.ktd", "--harmonic"},
        {" --column F_1:3 --harmonic 33 -o out.ktd", "--harmonic"},
        {" --column F_1:3 --f0 0 -o out.ktd", "--f0"},
        {" --column F_1:3 --density -1 -o out.ktd", "--density"},
        {" --column F_1:3 --text -o out.csv", "--text"},
    };
    for (const auto& u : usage) {
        const TRun r = Run("sauerbrey " + Path("m.ksd") + u.Args);
        EXPECT_EQ(r.Status, 2) << u.Args;
        EXPECT_NE(r.Err.find(u.Message), std::string::npos) << u.Args << ": " << r.Err;
    }
    EXPECT_FALSE(fs::exists(Path("out.ktd")));
    // The usage cases pass a bare out.ktd, relative to the test process's working directory, so
    // that location is checked as well.
    EXPECT_FALSE(fs::exists("out.ktd"));
    // --help prints the usage line and exits 0.
    const TRun help = Run("sauerbrey --help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: kelvix-cli sauerbrey FILE --column NAME"), std::string::npos);
}

}  // namespace
