#pragma once
// Running kelvix-cli as a user does: a real process in a folder of its own,
// its status, standard output and standard error.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvix::testing {

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class TCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = std::filesystem::temp_directory_path() /
               ("kelvix-cli-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // `args` is a shell command tail: quote what needs it.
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

    std::filesystem::path FDir;
};

}  // namespace kelvix::testing
