// kelvix-cli as a user runs it: real processes, real files.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = fs::temp_directory_path() / ("kelvix-cli-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    TRun Run(const std::string& args) const
    {
        const std::string err = Path("stderr.txt");
        const std::string cmd = std::string(KELVIX_CLI) + " " + args + " 2>" + err;
        TRun r;
        std::FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
        const int status = pclose(p);
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream e(err);
        std::stringstream ss;
        ss << e.rdbuf();
        r.Err = ss.str();
        return r;
    }

    fs::path FDir;
};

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

}  // namespace
