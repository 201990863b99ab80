// kelvix-cli as a user runs it: real processes, real files.

#include <gtest/gtest.h>

#include "CliTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using kelvix::testing::TRun;
using CliTest = kelvix::testing::TCliTest;

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

TEST_F(CliTest, InfoSplitsSensorsAndDescribesColumns)
{
    ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 2 --overtones 1,3 --rows 40").Status, 0);
    const TRun split = Run("info " + Path("m.ksd"));
    ASSERT_EQ(split.Status, 0) << split.Err;
    EXPECT_EQ(Count(split.Out, "\"name\": \"m (S1)\""), 1U);
    EXPECT_EQ(Count(split.Out, "\"name\": \"m (S2)\""), 1U);
    EXPECT_NE(split.Out.find("\"name\": \"F_2:3\""), std::string::npos);
    EXPECT_NE(split.Out.find("\"modeling_id\": \"D3\""), std::string::npos);
    EXPECT_NE(split.Out.find("\"type\": \"kavel_data\""), std::string::npos);
    EXPECT_NE(split.Out.find("\"rows\": 40"), std::string::npos);

    const TRun whole = Run("info --no-split " + Path("m.ksd"));
    ASSERT_EQ(whole.Status, 0);
    EXPECT_EQ(Count(whole.Out, "\"file_format\""), 1U);
    // Time, F and D for two overtones per sensor, and the temperature columns.
    EXPECT_GE(Count(whole.Out, "\"model_type\""), 10U);
}

TEST_F(CliTest, ConvertWritesBinaryAndTextDataFiles)
{
    ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 2 --overtones 3 --rows 25").Status, 0);
    const TRun ambiguous = Run("convert " + Path("m.ksd") + " " + Path("out.ktd"));
    EXPECT_EQ(ambiguous.Status, 2);
    EXPECT_NE(ambiguous.Err.find("--document"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("out.ktd")));

    ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("s2.ktd") + " --document 2").Status, 0);
    ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("all.ktd") + " --no-split --text").Status, 0);
    const TRun s2 = Run("info " + Path("s2.ktd"));
    ASSERT_EQ(s2.Status, 0) << s2.Err;
    EXPECT_NE(s2.Out.find("\"type\": \"kelvix_data\""), std::string::npos);
    EXPECT_NE(s2.Out.find("\"version\": 2"), std::string::npos);
    EXPECT_NE(s2.Out.find("\"name\": \"F_2:3\""), std::string::npos);
    EXPECT_EQ(s2.Out.find("\"name\": \"F_1:3\""), std::string::npos);
    const TRun all = Run("info " + Path("all.ktd"));
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_NE(all.Out.find("\"version\": 1"), std::string::npos);
    EXPECT_NE(all.Out.find("\"name\": \"F_1:3\""), std::string::npos);
    EXPECT_NE(all.Out.find("\"name\": \"F_2:3\""), std::string::npos);
}

TEST_F(CliTest, MultiSensorFileGivesADocumentPerRunAndSensor)
{
    ASSERT_EQ(Run("synth " + Path("x.ksod") + " --runs 3 --prime-runs 2 --sensors 2 --overtones 1,3 --rows 30").Status, 0);
    const TRun split = Run("info " + Path("x.ksod"));
    ASSERT_EQ(split.Status, 0) << split.Err;
    const std::size_t s1 = split.Out.find("\"name\": \"x Run 1 (S1)\"");
    const std::size_t s2 = split.Out.find("\"name\": \"x Run 1 (S2)\"");
    const std::size_t s3 = split.Out.find("\"name\": \"x Run 3 (S1)\"");
    ASSERT_NE(s1, std::string::npos);
    EXPECT_LT(s1, s2);
    EXPECT_LT(s2, s3);
    EXPECT_NE(split.Out.find("\"name\": \"x Run 3 (S2)\""), std::string::npos);
    EXPECT_EQ(Count(split.Out, "\"file_format\""), 4U);  // the prime run is left out
    EXPECT_EQ(split.Out.find("Prime"), std::string::npos);
    EXPECT_NE(split.Out.find("\"name\": \"Meas. Temp. Time\""), std::string::npos);

    const TRun whole = Run("info --no-split " + Path("x.ksod"));
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    EXPECT_EQ(Count(whole.Out, "\"file_format\""), 2U);
    EXPECT_NE(whole.Out.find("\"name\": \"x Run 3\""), std::string::npos);

    EXPECT_EQ(Run("convert " + Path("x.ksod") + " " + Path("out.ktd")).Status, 2);
    ASSERT_EQ(Run("convert " + Path("x.ksod") + " " + Path("r3s2.ktd") + " --document 4").Status, 0);
    const TRun r3s2 = Run("info " + Path("r3s2.ktd"));
    ASSERT_EQ(r3s2.Status, 0) << r3s2.Err;
    EXPECT_NE(r3s2.Out.find("\"name\": \"F_2:3\""), std::string::npos);
    EXPECT_EQ(r3s2.Out.find("\"name\": \"F_1:3\""), std::string::npos);

    ASSERT_EQ(Run("synth " + Path("p.ksod") + " --runs 2 --prime-runs 1,2").Status, 0);
    const TRun prime = Run("info " + Path("p.ksod"));
    EXPECT_EQ(prime.Status, 1);
    EXPECT_NE(prime.Err.find("only prime data"), std::string::npos);
}

TEST_F(CliTest, UnreadableInputFailsCleanlyAndWritesNothing)
{
    {
        std::ofstream bad(Path("bad.ksd"), std::ios::binary);
        bad << "Created by Kavel\r\n" << "garbage that is no file information";
    }
    {
        std::ofstream bad(Path("bad.ktd"), std::ios::binary);
        bad << "Created by Kelvix\r\n";
        bad.write("\xE5\x27\x00\x12\x3C\x00\x09\x00", 8);  // the right header, a too-new document block
    }
    ASSERT_EQ(Run("synth " + Path("good.ksd") + " --rows 50").Status, 0);
    {
        // A recording cut short in the middle of its sensor data.
        std::ifstream good(Path("good.ksd"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
        std::ofstream cut(Path("cut.ksd"), std::ios::binary);
        cut.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    for (const char* input : {"bad.ksd", "bad.ktd", "missing.ktd", "cut.ksd"}) {
        const TRun r = Run(std::string("convert ") + Path(input) + " " + Path("out.ktd"));
        EXPECT_EQ(r.Status, 1) << input;
        EXPECT_FALSE(r.Err.empty()) << input;
        EXPECT_FALSE(fs::exists(Path("out.ktd"))) << input;
        EXPECT_EQ(Run(std::string("info ") + Path(input)).Status, 1) << input;
    }
}

// A cut-off recording failed with the reader's bare error: it neither said
// that the file is damaged nor what of it could be read.
TEST_F(CliTest, InfoOnADamagedRecordingSaysWhatCouldBeRead)
{
    ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 2 --overtones 1,3 --rows 2000").Status, 0);
    std::string bytes;
    {
        std::ifstream in(Path("m.ksd"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct TCase {
        const char* File;
        double Kept;  // the part of the file left
        std::string Said;
    };
    const TCase cases[] = {
        {"late.ksd", 0.75,
         "The file is damaged: only sensor 1 with 2000 rows could be read; sensor 2, the temperatures, the notes, the instrument "
         "information and the liquid-handler events could not."},
        {"early.ksd", 0.1, "The file is damaged; none of its data could be read."},
    };
    for (const TCase& c : cases) {
        {
            std::ofstream cut(Path(c.File), std::ios::binary);
            cut.write(bytes.data(), static_cast<std::streamsize>(static_cast<double>(bytes.size()) * c.Kept));
        }
        for (const char* command : {"info ", "info --no-split "}) {
            const TRun r = Run(command + Path(c.File));
            EXPECT_EQ(r.Status, 1) << command << c.File;
            EXPECT_TRUE(r.Out.empty()) << r.Out;
            EXPECT_NE(r.Err.find("Could not open file \"" + Path(c.File) + "\"."), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
        }
    }
}

// With several files given, "File format does not match ..." did not say
// which file it was about.
TEST_F(CliTest, AnUnreadableFileIsNamedInTheError)
{
    ASSERT_EQ(Run("synth " + Path("good.ksd") + " --rows 20").Status, 0);
    {
        std::ofstream bad(Path("bad.ktd"), std::ios::binary);
        bad << "Created by Kelvix\r\nxx";
    }
    const TRun r = Run("info " + Path("good.ksd") + " " + Path("bad.ktd"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("File format does not match file extension or the file has been corrupted\nFile: " + Path("bad.ktd")),
              std::string::npos)
        << r.Err;
}

TEST_F(CliTest, ConvertExportsTextAndSpreadsheetFiles)
{
    ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 1 --overtones 3 --rows 30").Status, 0);
    auto read = [this](const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("m.txt")).Status, 0);
    const std::string txt = read("m.txt");
    EXPECT_EQ(Count(txt, "\r\n"), 30U);  // the names line and 30 rows, no line break at the end
    EXPECT_NE(txt.substr(0, txt.find("\r\n")).find("\tF_1:3\t"), std::string::npos);
    EXPECT_NE(txt.back(), '\n');

    ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("m.csv") + " --no-names").Status, 0);
    const std::string csv = read("m.csv");
    EXPECT_EQ(Count(csv, "\r\n"), 29U);
    EXPECT_EQ(csv.find('\t'), std::string::npos);
    EXPECT_NE(csv.find(','), std::string::npos);
    EXPECT_EQ(csv.find("F_1"), std::string::npos);

    ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("s.txt") + " --delimiter ' | '").Status, 0);
    EXPECT_NE(read("s.txt").find(" | F_1:3 | "), std::string::npos);

    ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("m.xls")).Status, 0);
    const std::string xls = read("m.xls");
    ASSERT_GT(xls.size(), 30U);
    EXPECT_EQ(xls.substr(0, 4), std::string("\x09\x08\x08\x00", 4));
    EXPECT_EQ(xls.substr(xls.size() - 4), std::string("\x0A\x00\x00\x00", 4));
    EXPECT_EQ(static_cast<unsigned char>(xls[18]) | (static_cast<unsigned char>(xls[19]) << 8), 31);  // names + 30 rows

    ASSERT_EQ(Run("convert " + Path("m.ksd") + " " + Path("m.xlsx") + " --include-masked").Status, 0);
    const std::string xlsx = read("m.xlsx");
    EXPECT_EQ(xlsx.substr(0, 2), "PK");
    EXPECT_NE(xlsx.find("[Content_Types].xml"), std::string::npos);

    const std::pair<const char*, const char*> wrongUsage[] = {
        {"w.xls", " --delimiter comma"}, {"w.txt", " --text"}, {"w.ktd", " --no-names"}, {"m.ods", ""}};
    for (const auto& [out, options] : wrongUsage) {
        const TRun r = Run("convert " + Path("m.ksd") + " " + Path(out) + options);
        EXPECT_EQ(r.Status, 2) << out << options;
        EXPECT_FALSE(r.Err.empty()) << out << options;
        EXPECT_FALSE(fs::exists(Path(out))) << out;
    }
    EXPECT_NE(Run("convert --help").Out.find("--delimiter"), std::string::npos);
}

TEST_F(CliTest, FormulaComputesAColumnOrFailsWithoutWriting)
{
    ASSERT_EQ(Run("synth " + Path("m.ksd") + " --sensors 1 --overtones 3 --rows 30").Status, 0);
    const TRun ok = Run("formula " + Path("m.ksd") + " \"c4 = c2 * c3 + 1\" -o " + Path("out.ktd") + " --text");
    ASSERT_EQ(ok.Status, 0) << ok.Err;
    std::ifstream file(Path("out.ktd"), std::ios::binary);
    std::string line;
    while (std::getline(file, line) && line.rfind("--Data--", 0) != 0) {
    }
    std::getline(file, line);  // column names
    std::size_t checked = 0;
    while (std::getline(file, line)) {
        std::vector<double> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t')) fields.push_back(std::stod(field));
        ASSERT_GE(fields.size(), 4U) << line;
        const double expected = fields[1] * fields[2] + 1;
        EXPECT_NEAR(fields[3], expected, 1e-12 * (1 + (expected < 0 ? -expected : expected))) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 30U);

    const std::pair<std::string, std::string> failures[] = {
        {"\"C4=C1/0\" --rows 4:6", "Formula failed on row 4: a division by zero."},
        {"\"C99=C1\"", "C99 is not a valid result column."},
        {"\"C4=C1*(C2\"", "Missing brackets in expression (\")\")"},
    };
    for (const auto& [arguments, message] : failures) {
        const TRun r = Run("formula " + Path("m.ksd") + " " + arguments + " -o " + Path("bad.ktd"));
        EXPECT_EQ(r.Status, 1) << arguments;
        EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(Path("bad.ktd"))) << arguments;
    }
    EXPECT_EQ(Run("formula " + Path("m.ksd") + " C4=C1").Status, 2);  // no output
}

}  // namespace
