// kelvix-cli plot and info on plot files, as a user runs them: real
// processes, real files.

#include <gtest/gtest.h>

#include "CliTestSupport.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using kelvix::testing::TRun;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

class CliPlotTest : public kelvix::testing::TCliTest {
protected:
    void SetUp() override
    {
        TCliTest::SetUp();
        ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 2 --overtones 1,3 --rows 300").Status, 0);
        ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("s1.ktd") + " --document 1").Status, 0);
    }

    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(FDir)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(CliPlotTest, APlotFileWrittenFromADataFileReopensWithItsCurves)
{
    // Names match exactly, else ignoring letter case.
    const TRun plot = Run("plot " + Path("m.ksd") + " --document 2 --x time_2 --y F_2:3,f_2:1 --y2 D_2:3 -o " + Path("p.ktp"));
    ASSERT_EQ(plot.Status, 0) << plot.Err;
    const std::string bytes = ReadBytes(Path("p.ktp"));
    ASSERT_GE(bytes.size(), 23U);
    EXPECT_EQ(bytes.substr(0, 19), "Created by Kelvix\r\n");
    std::int32_t id = 0;
    std::memcpy(&id, bytes.data() + 19, 4);
    EXPECT_EQ(id, 302000101);

    const TRun info = Run("info " + Path("p.ktp"));
    ASSERT_EQ(info.Status, 0) << info.Err;
    EXPECT_NE(info.Out.find("\"plot\": \"p\""), std::string::npos);
    EXPECT_NE(info.Out.find("\"type\": \"kelvix_plot\""), std::string::npos);
    EXPECT_EQ(Count(info.Out, "\"title\""), 3U);
    EXPECT_EQ(Count(info.Out, "\"x_column\": \"Time_2\""), 3U);
    // The curves sorted (D before F, overtones in order), the F curves on
    // the left, D on the right, each with its overtone's default
    // appearance, all rows drawn.
    const std::size_t f3 = info.Out.find("\"y_column\": \"F_2:3\"");
    const std::size_t f1 = info.Out.find("\"y_column\": \"F_2:1\"");
    const std::size_t d3 = info.Out.find("\"y_column\": \"D_2:3\"");
    ASSERT_NE(f3, std::string::npos);
    EXPECT_LT(d3, f1);
    EXPECT_LT(f1, f3);
    EXPECT_EQ(Count(info.Out, "\"axis\": \"left\""), 2U);
    EXPECT_EQ(Count(info.Out, "\"axis\": \"right\""), 1U);
    EXPECT_NE(info.Out.find("\"appearance\": 2001", f3), std::string::npos);
    EXPECT_NE(info.Out.find("\"appearance\": 4001", d3), std::string::npos);
    EXPECT_EQ(Count(info.Out, "\"points\": 300"), 3U);
    // The plot keeps copies of exactly the columns it draws.
    EXPECT_NE(info.Out.find("\"name\": \"F_2:3\""), std::string::npos);
    EXPECT_EQ(info.Out.find("\"name\": \"F_1:3\""), std::string::npos);
    EXPECT_EQ(info.Out.find("\"name\": \"D_2:1\""), std::string::npos);

    // Columns by number; a saved plot written again as a plot file.
    ASSERT_EQ(Run("plot " + Path("s1.ktd") + " --x 1 --y 4 -o " + Path("n.ktp")).Status, 0);
    EXPECT_NE(Run("info " + Path("n.ktp")).Out.find("\"y_column\": \"F_1:3\""), std::string::npos);
    ASSERT_EQ(Run("plot " + Path("p.ktp") + " -o " + Path("copy.ktp")).Status, 0);
    EXPECT_EQ(Count(Run("info " + Path("copy.ktp")).Out, "\"title\""), 3U);
}

TEST_F(CliPlotTest, ADataCommandOnAPlotFileSaysWhatItIs)
{
    ASSERT_EQ(Run("plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 -o " + Path("p.ktp")).Status, 0);
    const TRun convert = Run("convert " + Path("p.ktp") + " " + Path("out.ktd"));
    EXPECT_EQ(convert.Status, 1);
    EXPECT_NE(convert.Err.find("is a plot file"), std::string::npos) << convert.Err;
    EXPECT_FALSE(fs::exists(Path("out.ktd")));
}

TEST_F(CliPlotTest, AnUnknownColumnListsTheDocumentsColumnsAndWritesNothing)
{
    const std::set<std::string> before = Files();
    for (const char* out : {"x.ktp", "x.png"}) {
        for (const std::string& columns : {std::string("--x Tim --y F_1:3"), std::string("--x Time_1 --y F_1:3,F_1:5"),
                                           std::string("--x Time_1 --y F_1:3 --y2 nothing")}) {
            const TRun r = Run("plot " + Path("s1.ktd") + " " + columns + " -o " + Path(out));
            EXPECT_EQ(r.Status, 1) << columns;
            EXPECT_NE(r.Err.find("there is no column"), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find("\"Time_1\""), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find("\"D_1:3\""), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find("\"TSET\""), std::string::npos) << r.Err;
        }
    }
    EXPECT_EQ(Files(), before);
}

TEST_F(CliPlotTest, BadSizesAndOtherRefusalsWriteNothing)
{
    const std::set<std::string> before = Files();
    const std::string plot = "plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 ";
    for (const char* size : {"0x800", "1200", "x800", "1200x", "axb", "-5x10", "12.5x10", "1200x800x3", "99999x10"}) {
        const TRun r = Run(plot + "--size " + size + " -o " + Path("x.png"));
        EXPECT_EQ(r.Status, 1) << size;
        EXPECT_NE(r.Err.find("--size"), std::string::npos) << r.Err;
    }
    struct TCase {
        std::string Args;
        int Status;
    };
    const std::vector<TCase> cases = {
        {plot + "-o " + Path("x.gif"), 2},                                        // no such picture form
        {plot, 2},                                                                // no output
        {"plot " + Path("s1.ktd") + " --y F_1:3 -o " + Path("x.ktp"), 2},         // no X
        {"plot " + Path("s1.ktd") + " --x Time_1 -o " + Path("x.ktp"), 2},        // no Y
        {"plot " + Path("m.ksd") + " --x Time_1 --y F_1:3 -o " + Path("x.ktp"), 2},  // two sensors, none chosen
        {plot + "--template " + Path("none.kpt") + " -o " + Path("x.ktp"), 1},
        {"plot " + Path("s1.ktd") + " --x Time_1 --y Time_1 -o " + Path("x.ktp"), 1},
        {"plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 --y2 f_1:3 -o " + Path("x.ktp"), 1},
        {"plot " + Path("missing.ktd") + " --x Time_1 --y F_1:3 -o " + Path("x.ktp"), 1},
    };
    for (const TCase& c : cases) {
        const TRun r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args << "\n" << r.Err;
        EXPECT_FALSE(r.Err.empty()) << c.Args;
    }
    EXPECT_EQ(Files(), before);
}

}  // namespace
