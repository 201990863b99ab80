// kelvix-cli import and info of other instruments' exports, as a user runs them.

#include <gtest/gtest.h>

#include "CliTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using kelvix::testing::TRun;
using CliImportTest = kelvix::testing::TCliTest;

// A semicolon export with decimal commas, as a European instrument writes it.
const char* const kExport =
    "Time [s];F1 [Hz];F3 [Hz];D1 [ppm];D3 [ppm];Temperature [C]\n"
    "0,0;4950000,0;14850000,0;1,50;2,50;25,0\n"
    "1,0;4949999,5;14849998,0;1,52;2,55;25,0\n"
    "2,0;4949999,0;14849996,5;1,54;2,60;25,1\n"
    "3,0;4949998,5;14849995,0;1,56;2,65;25,1\n"
    "4,0;4949998,0;14849993,5;1,58;2,70;25,2\n";

// Substring test used on the CLI's stdout and stderr.
bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class CliImport : public CliImportTest {
protected:
    // Writes content into the test directory under name and returns its full path; by default the
    // semicolon export above.
    std::string Export(const std::string& name, const std::string& content = kExport) const
    {
        const std::string path = Path(name);
        // Binary mode keeps "\n" as LF; the temporary stream flushes and closes at the end of the
        // statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST_F(CliImport, MapOverridesOneColumnAndTheDocumentIsWritten)
{
    const std::string csv = Export("run.csv");
    const std::string out = Path("run.ktd");
    // The map names the caption in lower case, "temperature [c]", so caption matching ignores
    // letter case; role Other overrides the detected Temperature role.
    const TRun run = Run("import " + csv + " --map 'temperature [c]=Other' -o " + out);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(out));
    // The import summary on stdout reports the detected delimiter and decimal mark and each
    // column's role.
    EXPECT_TRUE(Has(run.Out, "\"delimiter\": \"semicolon\"")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\"decimal\": \"comma\"")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\"role\": \"F3\"")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\"role\": \"Other\"")) << run.Out;

    // What was written opens as a data document: F and D of both overtones,
    // the temperature kept under its caption instead of as a temperature.
    const TRun info = Run("info " + out);
    ASSERT_EQ(info.Status, 0) << info.Err;
    // F3 of the single sensor becomes F_1:3, D1 becomes D_1:1, and the remapped temperature keeps
    // its caption as its name.
    for (const char* name : {"\"name\": \"Time_1\"", "\"name\": \"F_1:3\"", "\"name\": \"D_1:1\"", "\"name\": \"Temperature [C]\""}) {
        EXPECT_TRUE(Has(info.Out, name)) << name << "\n" << info.Out;
    }
    EXPECT_TRUE(Has(info.Out, "\"rows\": 5")) << info.Out;
}

TEST_F(CliImport, InfoDescribesTheExportWithoutWritingAnything)
{
    const std::string csv = Export("run.csv");
    // info reads the export as import does, reporting detection, columns and roles.
    const TRun info = Run("info " + csv);
    ASSERT_EQ(info.Status, 0) << info.Err;
    for (const char* part : {"\"delimiter\": \"semicolon\"", "\"decimal\": \"comma\"", "\"header_line\": 1", "\"rows\": 5",
                             "\"name\": \"F3 [Hz]\"", "\"kind\": \"number\"", "\"role\": \"Time\"", "\"role\": \"D3\"",
                             "\"role\": \"Temperature\""}) {
        EXPECT_TRUE(Has(info.Out, part)) << part << "\n" << info.Out;
    }
    std::size_t files = 0;
    // Counts entries in FDir; only the export and the error capture may be there.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(FDir)) ++files;
    EXPECT_EQ(files, 2U);  // the export and the captured error output
}

TEST_F(CliImport, UnreadableOrContradictoryInputFailsWithAMessageAndWritesNothing)
{
    // An 11-byte head with NULs and bytes above 0x7F, kept whole by the length-taking constructor,
    // then 300 bytes of (i * 37) & 0xff.
    std::string binary("\x50\x4b\x03\x04\x00\x00\xff\xfe\x00\x01\x02", 11);
    for (int i = 0; i < 300; ++i) binary += static_cast<char>((i * 37) & 0xff);
    struct TCase {
        const char* Name;
        std::string Args;
    };
    const std::string csv = Export("run.csv");
    // Two columns mapped to one role, a map naming no caption, a missing file, a binary file with
    // a .csv name and an empty file.
    const TCase cases[] = {
        {"two columns for F3", csv + " --map 'F1 [Hz]=F3'"},
        {"a map naming no column", csv + " --map 'Pressure=Other'"},
        {"missing file", Path("nowhere.csv")},
        {"binary renamed .csv", Export("binary.csv", binary)},
        {"empty file", Export("empty.csv", "")},
    };
    // Each must exit 1 with a message after the "kelvix-cli import: " prefix and leave no out.ktd.
    for (const TCase& c : cases) {
        const TRun run = Run("import " + c.Args + " -o " + Path("out.ktd"));
        EXPECT_EQ(run.Status, 1) << c.Name << ": " << run.Err;
        EXPECT_TRUE(Has(run.Err, "kelvix-cli import: ")) << c.Name << ": " << run.Err;
        // Longer than the bare prefix and newline, so the message says something.
        EXPECT_GT(run.Err.size(), std::string("kelvix-cli import: \n").size()) << c.Name;
        EXPECT_FALSE(fs::exists(Path("out.ktd"))) << c.Name;
    }
    // The conflicting-role error names F3, and the missing-file error names the path.
    EXPECT_TRUE(Has(Run("import " + csv + " --map 'F1 [Hz]=F3' -o " + Path("out.ktd")).Err, "F3"));
    EXPECT_TRUE(Has(Run("import " + Path("nowhere.csv") + " -o " + Path("out.ktd")).Err, "nowhere.csv"));
    EXPECT_EQ(Run("info " + Path("binary.csv")).Status, 1);

    // info still tells what it found when the roles cannot work.
    const TRun untimed = Run("info " + Export("untimed.csv", "F3 [Hz];D3 [ppm]\n14850000;2,5\n14849999;2,6\n"));
    // With no time column info exits 1, yet still prints the roles and a "problem" entry on stdout
    // and names the file on stderr.
    EXPECT_EQ(untimed.Status, 1);
    EXPECT_TRUE(Has(untimed.Out, "\"role\": \"F3\"")) << untimed.Out;
    EXPECT_TRUE(Has(untimed.Out, "\"problem\": ")) << untimed.Out;
    EXPECT_TRUE(Has(untimed.Err, "untimed.csv")) << untimed.Err;
}

TEST_F(CliImport, CommandLineMistakesAreUsageErrors)
{
    const std::string csv = Export("run.csv");
    const std::string out = " -o " + Path("out.ktd");
    // No -o, an unknown delimiter, "dot" where "point" is accepted, a non-numeric header line, a
    // map without "=", a .png output and a .ksd input.
    for (const std::string& args : {csv, csv + " --delimiter pipe" + out, csv + " --decimal dot" + out, csv + " --header x" + out,
                                    csv + " --map F3" + out, csv + " -o " + Path("out.png"), Path("run.ksd") + out}) {
        const TRun run = Run("import " + args);
        EXPECT_EQ(run.Status, 2) << args << ": " << run.Err;
        EXPECT_FALSE(fs::exists(Path("out.ktd"))) << args;
    }
}

TEST_F(CliImport, TwoSensorsStayInOneDocumentUnlessSplit)
{
    const std::string csv = Export("two.csv",
                                   "Ch1 Time [s];Ch1 F3 [Hz];Ch1 D3 [ppm];Ch2 Time [s];Ch2 F3 [Hz];Ch2 D3 [ppm]\n"
                                   "0,0;14850000,0;2,50;0,0;14880000,0;2,40\n"
                                   "1,0;14849998,0;2,55;1,0;14879997,0;2,46\n");
    // Columns prefixed Ch2 go to sensor 2: role S2:F3, document column F_2:3.
    const TRun together = Run("import " + csv + " -o " + Path("two.ktd"));
    ASSERT_EQ(together.Status, 0) << together.Err;
    EXPECT_TRUE(Has(together.Out, "\"role\": \"S2:F3\"")) << together.Out;
    EXPECT_TRUE(Has(together.Out, "\"name\": \"F_2:3\"")) << together.Out;
    EXPECT_TRUE(fs::exists(Path("two.ktd")));

    // --split writes one document per sensor, naming each after -o with _S1 or _S2, and not the -o
    // path itself.
    const TRun split = Run("import " + csv + " --split -o " + Path("part.ktd"));
    ASSERT_EQ(split.Status, 0) << split.Err;
    EXPECT_TRUE(fs::exists(Path("part_S1.ktd")));
    EXPECT_TRUE(fs::exists(Path("part_S2.ktd")));
    EXPECT_FALSE(fs::exists(Path("part.ktd")));
    const TRun second = Run("info " + Path("part_S2.ktd"));
    // The split file keeps its sensor number: part_S2.ktd holds F_2:3 and no F_1:3.
    EXPECT_TRUE(Has(second.Out, "\"name\": \"F_2:3\"")) << second.Out;
    EXPECT_FALSE(Has(second.Out, "\"name\": \"F_1:3\"")) << second.Out;
}

TEST_F(CliImport, ExplicitReadOptionsOverrideDetection)
{
    // A comma export whose header sits under a title line, read as told.
    const std::string csv = Export("titled.csv",
                                   "Instrument export\n"
                                   "t [min],f3,d3\n"
                                   "0.5,14850000.0,2.50\n"
                                   "1.0,14849998.0,2.55\n"
                                   "1.5,14849996.5,2.60\n");
    const TRun run = Run("import " + csv + " --delimiter comma --decimal point --header 2 -o " + Path("t.ktd"));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Has(run.Out, "\"header_line\": 2")) << run.Out;
    // The caption "t [min]" takes the role "Time [min]".
    EXPECT_TRUE(Has(run.Out, "\"role\": \"Time [min]\"")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\"rows\": 3")) << run.Out;
}

}  // namespace
