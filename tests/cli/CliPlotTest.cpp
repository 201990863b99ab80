// kelvix-cli plot and info on plot files, as a user runs them: real
// processes, real files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace {

namespace fs = std::filesystem;

using kelvix::testing::TRun;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so the
// size and prefix checks fail instead of the test crashing.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each search restarts one character past the last hit, so overlapping matches all count: "aa"
// occurs 3 times in "aaaa".
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// Every test starts from the same two files. m.ksd is synthesized with two sensors, overtones 1
// and 3, and 300 rows. s1.ktd holds only its document 1.
class CliPlotTest : public kelvix::testing::TCliTest {
protected:
    void SetUp() override
    {
        TCliTest::SetUp();
        // An ASSERT in SetUp stops the test before its body runs, so no test runs against missing
        // input files.
        ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 2 --overtones 1,3 --rows 300").Status, 0);
        ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("s1.ktd") + " --document 1").Status, 0);
    }

    // Only file names directly in the test folder are listed. They go into a set, so comparisons
    // ignore order. The tests use this to show that a command left no stray or temporary files.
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
    // Status 0 is success. Across these tests, 1 marks a failed command and 2 marks wrong usage.
    ASSERT_EQ(plot.Status, 0) << plot.Err;
    const std::string bytes = ReadBytes(Path("p.ktp"));
    // 23 bytes are the 19-byte text line plus the 4-byte identifier read below.
    ASSERT_GE(bytes.size(), 23U);
    EXPECT_EQ(bytes.substr(0, 19), "Created by Kelvix\r\n");
    std::int32_t id = 0;
    // memcpy reads the four bytes at offset 19 into an int32 without an unaligned access. They are
    // compared in the machine's own byte order.
    std::memcpy(&id, bytes.data() + 19, 4);
    EXPECT_EQ(id, 302000101);

    const TRun info = Run("info " + Path("p.ktp"));
    ASSERT_EQ(info.Status, 0) << info.Err;
    EXPECT_NE(info.Out.find("\"plot\": \"p\""), std::string::npos);
    EXPECT_NE(info.Out.find("\"type\": \"kelvix_plot\""), std::string::npos);
    EXPECT_EQ(Count(info.Out, "\"title\""), 3U);
    // Three matches mean each curve carries its X column. It is written as the document spells it,
    // Time_2, though the command asked for time_2.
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
    // Returns the text from this curve's y_column key up to the next '}', so the axis and
    // appearance checks see only that curve's fields. A missing curve yields an empty string, so
    // every find on it fails.
    const auto curve = [&info](const std::string& y) {
        const std::size_t at = info.Out.find("\"y_column\": \"" + y + "\"");
        return at == std::string::npos ? std::string() : info.Out.substr(at, info.Out.find('}', at) - at);
    };
    EXPECT_NE(curve("F_2:3").find("\"axis\": \"left\""), std::string::npos) << info.Out;
    EXPECT_NE(curve("F_2:3").find("\"appearance\": 2001"), std::string::npos) << info.Out;
    EXPECT_NE(curve("F_2:1").find("\"axis\": \"left\""), std::string::npos);
    EXPECT_NE(curve("F_2:1").find("\"appearance\": 2000"), std::string::npos);
    EXPECT_NE(curve("D_2:3").find("\"axis\": \"right\""), std::string::npos);
    EXPECT_NE(curve("D_2:3").find("\"appearance\": 4001"), std::string::npos);
    // 300 is the row count the fixture synthesized; each of the three curves draws every row.
    EXPECT_EQ(Count(info.Out, "\"points\": 300"), 3U);
    // The plot keeps copies of exactly the columns it draws.
    EXPECT_NE(info.Out.find("\"name\": \"F_2:3\""), std::string::npos);
    // F_1:3 and D_2:1 exist in m.ksd but were not plotted, so the plot must not keep copies of
    // them.
    EXPECT_EQ(info.Out.find("\"name\": \"F_1:3\""), std::string::npos);
    EXPECT_EQ(info.Out.find("\"name\": \"D_2:1\""), std::string::npos);

    // Columns by number; a saved plot written again as a plot file.
    ASSERT_EQ(Run("plot " + Path("s1.ktd") + " --x 1 --y 4 -o " + Path("n.ktp")).Status, 0);
    EXPECT_NE(Run("info " + Path("n.ktp")).Out.find("\"y_column\": \"F_1:3\""), std::string::npos);
    // A saved plot given no --x or --y keeps its own three curves when written out again.
    ASSERT_EQ(Run("plot " + Path("p.ktp") + " -o " + Path("copy.ktp")).Status, 0);
    EXPECT_EQ(Count(Run("info " + Path("copy.ktp")).Out, "\"title\""), 3U);
}

// Builds the value most significant byte first: bytes 00 00 04 B0 give 1200. at() throws if the
// file is shorter than at + 4 bytes.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

// A PNG's width and height from its header chunk.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes)
{
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // In a PNG the first chunk's 4-byte length sits at offset 8 and its type at 12. The IHDR data
    // then starts with width at 16 and height at 20, both big-endian.
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    return {BigEndian(bytes, 16), BigEndian(bytes, 20)};
}

TEST_F(CliPlotTest, PicturesOfADataFileAndOfASavedPlot)
{
    // The shared prefix ends with a space so that each call can append its own options.
    const std::string plot = "plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3,F_1:1 --y2 D_1:3 ";
    const TRun png = Run(plot + "-o " + Path("p.png"));
    ASSERT_EQ(png.Status, 0) << png.Err;
    // With no --size the picture is 1200 by 800.
    EXPECT_EQ(PngSize(ReadBytes(Path("p.png"))), (std::pair<std::uint32_t, std::uint32_t>{1200, 800}));

    ASSERT_EQ(Run(plot + "--size 640x480 -o " + Path("small.png")).Status, 0);
    EXPECT_EQ(PngSize(ReadBytes(Path("small.png"))), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));

    const TRun svg = Run(plot + "-o " + Path("p.svg"));
    ASSERT_EQ(svg.Status, 0) << svg.Err;
    const std::string svgText = ReadBytes(Path("p.svg"));
    EXPECT_NE(svgText.find("<svg"), std::string::npos);
    // The SVG's viewBox carries the same default 1200 by 800 size as the PNG.
    EXPECT_NE(svgText.find("viewBox=\"0 0 1200 800\""), std::string::npos);
    EXPECT_NE(svgText.find("</svg>"), std::string::npos);
    // The axis titles: a time axis for the seconds, the column for the left axis.
    EXPECT_NE(svgText.find("Time (Min:Sec)"), std::string::npos);
    EXPECT_NE(svgText.find("F_1:1"), std::string::npos);

    const TRun pdf = Run(plot + "-o " + Path("p.pdf"));
    ASSERT_EQ(pdf.Status, 0) << pdf.Err;
    const std::string pdfBytes = ReadBytes(Path("p.pdf"));
    // A PDF starts with "%PDF-" and ends with an "%%EOF" marker; the check only needs to find the
    // marker somewhere.
    EXPECT_EQ(pdfBytes.substr(0, 5), "%PDF-");
    EXPECT_NE(pdfBytes.find("%%EOF"), std::string::npos);

    // A saved plot draws the same curves at the size asked for.
    ASSERT_EQ(Run(plot + "-o " + Path("p.ktp")).Status, 0);
    const TRun saved = Run("plot " + Path("p.ktp") + " --size 800x600 -o " + Path("saved.png"));
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    EXPECT_EQ(PngSize(ReadBytes(Path("saved.png"))), (std::pair<std::uint32_t, std::uint32_t>{800, 600}));
    const TRun savedSvg = Run("plot " + Path("p.ktp") + " -o " + Path("saved.svg"));
    ASSERT_EQ(savedSvg.Status, 0) << savedSvg.Err;
    EXPECT_NE(ReadBytes(Path("saved.svg")).find("D_1:3"), std::string::npos);
    // A saved plot brings its own columns, so choosing --x for it is a usage error (status 2).
    EXPECT_EQ(Run("plot " + Path("p.ktp") + " --x Time_1 -o " + Path("x.png")).Status, 2);

    // Only the files asked for: nothing drawn beside them is left behind.
    std::set<std::string> expected = {"m.ksd", "s1.ktd", "p.png", "small.png", "p.svg", "p.pdf", "p.ktp", "saved.png", "saved.svg"};
    std::set<std::string> present = Files();
    // stderr.txt is the file Run redirects standard error into, not a command's output.
    present.erase("stderr.txt");
    EXPECT_EQ(present, expected);
}

TEST_F(CliPlotTest, AFailedDrawingKeepsTheOlderFile)
{
    {
        std::ofstream old(Path("keep.png"), std::ios::binary);
        old << "older picture";
    }
    // No column is named "nothing", so the command fails (status 1) and the existing keep.png must
    // come through byte for byte.
    const TRun r = Run("plot " + Path("s1.ktd") + " --x Time_1 --y nothing -o " + Path("keep.png"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(ReadBytes(Path("keep.png")), "older picture");
    // A folder that cannot be made: the message names the file asked for.
    {
        // A plain file named blocker makes it impossible to create blocker/ as a folder for x.png.
        std::ofstream blocker(Path("blocker"));
    }
    const TRun blocked = Run("plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 -o " + Path("blocker/x.png"));
    EXPECT_EQ(blocked.Status, 1) << blocked.Err;
    EXPECT_NE(blocked.Err.find(Path("blocker/x.png")), std::string::npos) << blocked.Err;
    // The error names the requested path and must not present itself as a drawing failure.
    EXPECT_EQ(blocked.Err.find("drawing"), std::string::npos) << blocked.Err;
}

// A plot file of the older kind: the data file (with the older plot's
// identifier), the plot settings as text lines and a chart part.
void WriteOlderPlotFile(const std::string& dataFile, const std::string& plotFile,
                        const std::string& settings = "PlotType=2\r\nXColumnDeltaIndex=1\r\nYColumnDeltaIndexes1=4\r\n")
{
    // The data file keeps its bytes except the identifier at offset 19, which is overwritten with
    // the older plot's value.
    std::string data = ReadBytes(dataFile);
    const std::int32_t id = 40000;
    std::memcpy(data.data() + 19, &id, 4);
    const std::string chart(9, 'C');
    std::ofstream out(plotFile, std::ios::binary);
    // The header is three 4-byte lengths in machine byte order, for the data, settings and chart
    // blocks in that order.
    for (const std::size_t n : {data.size(), settings.size(), chart.size()}) {
        const auto length = static_cast<std::int32_t>(n);
        out.write(reinterpret_cast<const char*>(&length), 4);
    }
    // write() with an explicit length is needed because the separator holds NUL bytes that a
    // C-string insertion would cut off.
    out.write("\r\n\0\0", 4);
    // The three blocks follow the header in the same order as their lengths. std::string insertion
    // writes every byte, NULs included.
    out << data << settings << chart;
}

TEST_F(CliPlotTest, AnOlderPlotFileOpensAsTheDocumentItKeeps)
{
    WriteOlderPlotFile(Path("s1.ktd"), Path("old.ktp"));
    const TRun info = Run("info " + Path("old.ktp"));
    ASSERT_EQ(info.Status, 0) << info.Err;
    // The document's name starts with the plot file's stem followed by a space.
    EXPECT_NE(info.Out.find("\"name\": \"old "), std::string::npos);
    EXPECT_NE(info.Out.find("\"name\": \"F_1:3\""), std::string::npos);
    EXPECT_NE(info.Out.find("\"rows\": 300"), std::string::npos);
    // The older plot file serves as a data source here, and its columns are plotted into a
    // new-style plot file.
    ASSERT_EQ(Run("plot " + Path("old.ktp") + " --x Time_1 --y F_1:3 -o " + Path("new.ktp")).Status, 0);
    EXPECT_NE(Run("info " + Path("new.ktp")).Out.find("\"y_column\": \"F_1:3\""), std::string::npos);
    // Its temporary parts do not outlive the command.
    std::set<std::string> present = Files();
    present.erase("stderr.txt");
    EXPECT_EQ(present, (std::set<std::string>{"m.ksd", "s1.ktd", "old.ktp", "new.ktp"}));
}

TEST_F(CliPlotTest, AnOlderPlotFileIsDrawnAsItsPlotWindowDrawsIt)
{
    // A double-Y plot of F_1:3 on the left and D_1:3 on the right.
    WriteOlderPlotFile(Path("s1.ktd"), Path("old.ktp"),
                       "PlotType=2\r\nXColumnDeltaIndex=1\r\nYColumnDeltaIndexes1=4\r\nY2ColumnDeltaIndexes1=5\r\n");
    const TRun info = Run("info " + Path("old.ktp"));
    ASSERT_EQ(info.Status, 0) << info.Err;
    // The added Y2 setting gives a second curve on the right axis, which is what makes this a
    // double-Y plot.
    EXPECT_NE(info.Out.find("\"kind\": \"Double Y plot\""), std::string::npos) << info.Out;
    // Two curves of 300 rows each are expected: the left one and the right one from the settings.
    EXPECT_EQ(Count(info.Out, "\"points\": 300"), 2u) << info.Out;
    EXPECT_NE(info.Out.find("\"axis\": \"right\""), std::string::npos);

    const TRun png = Run("plot " + Path("old.ktp") + " --size 900x600 -o " + Path("old.png"));
    ASSERT_EQ(png.Status, 0) << png.Err;
    EXPECT_EQ(PngSize(ReadBytes(Path("old.png"))), (std::pair<std::uint32_t, std::uint32_t>{900, 600}));
    const TRun svg = Run("plot " + Path("old.ktp") + " -o " + Path("old.svg"));
    ASSERT_EQ(svg.Status, 0) << svg.Err;
    const std::string text = ReadBytes(Path("old.svg"));
    EXPECT_NE(text.find("<svg"), std::string::npos);
    const TRun pdf = Run("plot " + Path("old.ktp") + " -o " + Path("old.pdf"));
    ASSERT_EQ(pdf.Status, 0) << pdf.Err;
    EXPECT_EQ(ReadBytes(Path("old.pdf")).substr(0, 5), "%PDF-");
    // Into a picture only; and as a data file it still plots any columns.
    EXPECT_EQ(Run("plot " + Path("old.ktp") + " -o " + Path("x.ktp")).Status, 2);
    EXPECT_EQ(Run("plot " + Path("old.ktp") + " --document 1 -o " + Path("x.png")).Status, 2);
    std::set<std::string> present = Files();
    present.erase("stderr.txt");
    EXPECT_EQ(present, (std::set<std::string>{"m.ksd", "s1.ktd", "old.ktp", "old.png", "old.svg", "old.pdf"}));
}

TEST_F(CliPlotTest, ATemplateGivesTheAppearanceAndABrokenOneWritesNothing)
{
    ASSERT_EQ(Run("plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 -o " + Path("p.ktp")).Status, 0);
    // A template is a plot file without its plot data block (id 3211, version 3).
    const std::string plot = ReadBytes(Path("p.ktp"));
    // Everything before the first occurrence of these four bytes is taken as the template. Without
    // them the test cannot build one, hence the ASSERT.
    const std::size_t data = plot.find(std::string("\x8B\x0C\x03\x00", 4));
    ASSERT_NE(data, std::string::npos);
    // The temporary stream is closed at the end of this statement, so t.kpt is complete before the
    // next command reads it.
    std::ofstream(Path("t.kpt"), std::ios::binary) << plot.substr(0, data);
    // The template is applied to a different Y column than the plot it came from.
    const TRun templated = Run("plot " + Path("s1.ktd") + " --x Time_1 --y D_1:3 --template " + Path("t.kpt") + " -o " + Path("t.png"));
    ASSERT_EQ(templated.Status, 0) << templated.Err;
    EXPECT_TRUE(fs::exists(Path("t.png")));

    // Half of the template's bytes makes a truncated file. The command must fail with status 1,
    // print a message and create no b.png.
    std::ofstream(Path("bad.kpt"), std::ios::binary) << plot.substr(0, data / 2);
    const TRun broken = Run("plot " + Path("s1.ktd") + " --x Time_1 --y D_1:3 --template " + Path("bad.kpt") + " -o " + Path("b.png"));
    EXPECT_EQ(broken.Status, 1);
    EXPECT_FALSE(broken.Err.empty());
    EXPECT_FALSE(fs::exists(Path("b.png")));
}

// Only drawing a picture starts the window system: with a platform that
// does not exist every other command still runs, plot files included.
TEST_F(CliPlotTest, OnlyPicturesStartTheWindowSystem)
{
    ::setenv("QT_QPA_PLATFORM", "no-such-platform", 1);
    const TRun info = Run("info " + Path("s1.ktd"));
    const TRun plotFile = Run("plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 -o " + Path("p.ktp"));
    const TRun readBack = Run("info " + Path("p.ktp"));
    ::unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(info.Status, 0) << info.Err;
    EXPECT_EQ(plotFile.Status, 0) << plotFile.Err;
    EXPECT_EQ(readBack.Status, 0) << readBack.Err;
    // Reading a file must not even mention the platform, as it would if the window system had been
    // started.
    EXPECT_EQ(info.Err.find("platform"), std::string::npos) << info.Err;
}

TEST_F(CliPlotTest, ADataCommandOnAPlotFileSaysWhatItIs)
{
    ASSERT_EQ(Run("plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 -o " + Path("p.ktp")).Status, 0);
    const TRun convert = Run("convert " + Path("p.ktp") + " " + Path("out.ktd"));
    // The convert command refuses a plot file as its input, says why and creates no output.
    EXPECT_EQ(convert.Status, 1);
    EXPECT_NE(convert.Err.find("is a plot file"), std::string::npos) << convert.Err;
    EXPECT_FALSE(fs::exists(Path("out.ktd")));
}

TEST_F(CliPlotTest, AnUnknownColumnListsTheDocumentsColumnsAndWritesNothing)
{
    // The snapshot already includes stderr.txt from SetUp's runs, so later Run calls leave the set
    // unchanged.
    const std::set<std::string> before = Files();
    // Each of the three bad column choices is tried for both a plot file and a picture, six runs
    // in all. "Tim" is only a prefix, F_1:5 is an overtone that was not synthesized, and "nothing"
    // does not exist.
    for (const char* out : {"x.ktp", "x.png"}) {
        for (const std::string& columns : {std::string("--x Tim --y F_1:3"), std::string("--x Time_1 --y F_1:3,F_1:5"),
                                           std::string("--x Time_1 --y F_1:3 --y2 nothing")}) {
            const TRun r = Run("plot " + Path("s1.ktd") + " " + columns + " -o " + Path(out));
            EXPECT_EQ(r.Status, 1) << columns;
            EXPECT_NE(r.Err.find("there is no column"), std::string::npos) << r.Err;
            // The message lists the document's column names, each in quotes.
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
    // These cover a zero side, a missing side or separator, non-numbers, a negative, a fraction,
    // three parts and a very large width. Each must fail with status 1 and name --size.
    for (const char* size : {"0x800", "1200", "x800", "1200x", "axb", "-5x10", "12.5x10", "1200x800x3", "99999x10"}) {
        const TRun r = Run(plot + "--size " + size + " -o " + Path("x.png"));
        EXPECT_EQ(r.Status, 1) << size;
        EXPECT_NE(r.Err.find("--size"), std::string::npos) << r.Err;
    }
    // Each case pairs a full command with the status it must end with: 2 for wrong usage, 1 for a
    // command that cannot be carried out.
    struct TCase {
        std::string Args;
        int Status;
    };
    const std::vector<TCase> cases = {
        {plot + "-o " + Path("x.gif"), 2},                                           // no such picture form
        {plot, 2},                                                                   // no output
        {"plot " + Path("s1.ktd") + " --y F_1:3 -o " + Path("x.ktp"), 2},            // no X
        {"plot " + Path("s1.ktd") + " --x Time_1 -o " + Path("x.ktp"), 2},           // no Y
        {"plot " + Path("m.ksd") + " --x Time_1 --y F_1:3 -o " + Path("x.ktp"), 2},  // two sensors, none chosen
        {plot + "--template " + Path("none.kpt") + " -o " + Path("x.ktp"), 1},
        {"plot " + Path("s1.ktd") + " --x Time_1 --y Time_1 -o " + Path("x.ktp"), 1},
        {"plot " + Path("s1.ktd") + " --x Time_1 --y F_1:3 --y2 f_1:3 -o " + Path("x.ktp"), 1},
        {"plot " + Path("missing.ktd") + " --x Time_1 --y F_1:3 -o " + Path("x.ktp"), 1},
    };
    // Every refusal must explain itself on standard error.
    for (const TCase& c : cases) {
        const TRun r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args << "\n" << r.Err;
        EXPECT_FALSE(r.Err.empty()) << c.Args;
    }
    // After all the refusals the folder must be exactly as it was before them.
    EXPECT_EQ(Files(), before);
}

}  // namespace
