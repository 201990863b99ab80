#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "app/settings/CrashReport.h"

namespace kelvix {
namespace {

namespace fs = std::filesystem;

[[gnu::noinline]] void CrashProbeForReport()
{
    std::raise(SIGSEGV);
    asm volatile("");
}

[[gnu::noinline]] void Throws() { throw std::runtime_error("probe failure"); }
void (*volatile GThrow)() = Throws;

[[gnu::noinline]] void ThrowProbeForReport() noexcept { GThrow(); }

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kelvix-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FDir = pattern + "/";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }
    TCrashReportSetup Setup() const
    {
        TCrashReportSetup setup;
        setup.Folder = FDir;
        setup.ProgramVersion = "Kelvix 9.8.7";
        setup.OpenDocuments = [] { return std::vector<std::string>{"Sample A", "Run 2 (S3)"}; };
        return setup;
    }
    static std::string Read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The report an earlier (crashed) process left, checked for what every
    // report holds.
    std::string PendingReport() const
    {
        const std::string file = TakePendingCrashReport(FDir);
        EXPECT_FALSE(file.empty());
        EXPECT_TRUE(TakePendingCrashReport(FDir).empty());  // told once
        EXPECT_TRUE(std::regex_match(fs::path(file).filename().string(),
                                     std::regex(R"(KelvixCrash_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_\d+\.txt)")))
            << file;
        const std::string text = Read(file);
        EXPECT_EQ(text.rfind("Kelvix crash report\n\nProgram: Kelvix 9.8.7\nTime: ", 0), 0U) << text;
        EXPECT_NE(text.find("  Sample A\n  Run 2 (S3)\n"), std::string::npos) << text;
        EXPECT_NE(text.find("nothing is sent"), std::string::npos);
        return text;
    }

    std::string FDir;
};

TEST_F(CrashReportTest, AFatalSignalLeavesAReportWithFunctionNames)
{
    EXPECT_EXIT(
        {
            InstallCrashReporter(Setup());
            CrashProbeForReport();
        },
        ::testing::KilledBySignal(SIGSEGV), "A crash report was written to .*KelvixCrash_");
    const std::string text = PendingReport();
    EXPECT_NE(text.find("Reason: Segmentation fault (signal 11)\n"), std::string::npos) << text;
    // The plain names come first, then the readable ones.
    EXPECT_NE(text.find("CrashProbeForReport"), std::string::npos) << text;
    EXPECT_NE(text.find("kelvix::(anonymous namespace)::CrashProbeForReport()"), std::string::npos) << text;
}

TEST_F(CrashReportTest, AnUncaughtExceptionLeavesAReport)
{
    EXPECT_EXIT(
        {
            TCrashReportSetup setup = Setup();
            setup.Notify = [](const std::string& file) { std::fprintf(stderr, "told about %s\n", file.c_str()); };
            InstallCrashReporter(std::move(setup));
            ThrowProbeForReport();
        },
        ::testing::KilledBySignal(SIGABRT), "told about .*KelvixCrash_");
    const std::string text = PendingReport();
    EXPECT_NE(text.find("Reason: Uncaught exception std::runtime_error: probe failure\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ThrowProbeForReport()"), std::string::npos) << text;
    EXPECT_EQ(text.find("Stack with readable names"), std::string::npos);
}

TEST_F(CrashReportTest, AReportOnRequestCarriesTheLocalTime)
{
    InstallCrashReporter(Setup());
    const std::string file = WriteCrashReport("Checked by a test");
    UninstallCrashReporter();
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(TakePendingCrashReport(FDir).empty());
    const std::string text = Read(file);
    EXPECT_NE(text.find("Reason: Checked by a test\n"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Time: (\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\n)")));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::tm stamped = local;
    stamped.tm_year = std::stoi(m[1]) - 1900;
    stamped.tm_mon = std::stoi(m[2]) - 1;
    stamped.tm_mday = std::stoi(m[3]);
    stamped.tm_hour = std::stoi(m[4]);
    stamped.tm_min = std::stoi(m[5]);
    stamped.tm_sec = std::stoi(m[6]);
    EXPECT_LE(std::abs(std::difftime(std::mktime(&stamped), std::mktime(&local))), 5.0) << m[0];
    EXPECT_NE(CrashReportNotice(file).find(file), std::string::npos);
}

}  // namespace
}  // namespace kelvix
