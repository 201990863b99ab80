/*
 * Checks the crash reporter three ways: a fatal signal and an uncaught exception, each in a
 * death-test child process, and a report written on request. The children write into a fresh
 * folder for each test. The parent then takes the pending report from that folder and checks its
 * header, the open documents from the setup callback and the notice that nothing is sent.
 */
#include "app/settings/CrashReport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelvix {
namespace {

namespace fs = std::filesystem;

[[gnu::noinline]] void CrashProbeForReport()
{
    // The empty asm after raise keeps the call from being a tail call, so this frame and its name
    // stay on the stack.
    std::raise(SIGSEGV);
    asm volatile("");
}

[[gnu::noinline]] void Throws()
{
    throw std::runtime_error("probe failure");
}
// Calling through a volatile pointer hides from the compiler that the call throws.
void (*volatile GThrow)() = Throws;

[[gnu::noinline]] void ThrowProbeForReport() noexcept
{
    // The exception leaving a noexcept function ends in std::terminate, and the test expects the
    // process to die of SIGABRT.
    GThrow();
}

// "KelvixCrash_YYYY-MM-DD_hh-mm-ss_<pid>.txt"
bool IsDatedName(const std::string& name)
{
    const std::string shape = "KelvixCrash_0000-00-00_00-00-00_";
    // The name needs at least five characters beyond the shape: one digit of the process id and
    // ".txt".
    if (name.size() < shape.size() + 5 || name.substr(name.size() - 4) != ".txt") return false;
    for (std::size_t i = 0; i < name.size() - 4; ++i) {
        const char expected = i < shape.size() ? shape[i] : '0';
        // A '0' in the shape stands for any digit, and every character after the shape, up to
        // ".txt", must be a digit too.
        if (expected == '0' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != expected) return false;
    }
    return true;
}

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
        EXPECT_TRUE(IsDatedName(fs::path(file).filename().string())) << file;
        const std::string text = Read(file);
        // rfind from position 0 tests that the text starts with this header.
        EXPECT_EQ(text.rfind("Kelvix crash report\n\nProgram: Kelvix 9.8.7\nTime: ", 0), 0U) << text;
        EXPECT_NE(text.find("  Sample A\n  Run 2 (S3)\n"), std::string::npos) << text;
        EXPECT_NE(text.find("nothing is sent"), std::string::npos);
        return text;
    }

    std::string FDir;
};

TEST_F(CrashReportTest, AFatalSignalLeavesAReportWithFunctionNames)
{
    // The block runs in a child process, which must still die of SIGSEGV after it has reported the
    // file on stderr.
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
    // The readable name keeps the anonymous namespace of this test.
    EXPECT_NE(text.find("kelvix::(anonymous namespace)::CrashProbeForReport()"), std::string::npos) << text;
}

TEST_F(CrashReportTest, AnUncaughtExceptionLeavesAReport)
{
    // The Notify callback gets the report's path, and its message is what the regex below matches.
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
    // Unlike the signal report, this one has no section of readable names.
    EXPECT_EQ(text.find("Stack with readable names"), std::string::npos);
}

TEST_F(CrashReportTest, AReportOnRequestCarriesTheLocalTime)
{
    InstallCrashReporter(Setup());
    const std::string file = WriteCrashReport("Checked by a test");
    UninstallCrashReporter();
    ASSERT_FALSE(file.empty());
    // A report written on request leaves nothing pending.
    EXPECT_TRUE(TakePendingCrashReport(FDir).empty());
    const std::string text = Read(file);
    EXPECT_NE(text.find("Reason: Checked by a test\n"), std::string::npos);
    const std::size_t at = text.find("Time: ");
    ASSERT_NE(at, std::string::npos);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // Copying local first gives the fields sscanf does not set, such as tm_isdst, the same values,
    // so both mktime calls agree.
    std::tm stamped = local;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "Time: %4d-%2d-%2d %2d:%2d:%2d\n", &stamped.tm_year, &stamped.tm_mon, &stamped.tm_mday,
                          &stamped.tm_hour, &stamped.tm_min, &stamped.tm_sec),
              6);
    // The report holds the calendar year and months 1 to 12, while struct tm counts years from
    // 1900 and months from 0.
    stamped.tm_year -= 1900;
    stamped.tm_mon -= 1;
    // Up to five seconds may pass between writing the report and checking it.
    EXPECT_LE(std::abs(std::difftime(std::mktime(&stamped), std::mktime(&local))), 5.0) << text.substr(at, 26);
    EXPECT_NE(CrashReportNotice(file).find(file), std::string::npos);
}

}  // namespace
}  // namespace kelvix
