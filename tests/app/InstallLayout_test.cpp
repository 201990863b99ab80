// Where the program finds its help and templates: beside itself in a build
// folder, in <prefix>/share/kelvix when it runs installed in <prefix>/bin.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/settings/AppFolders.h"

namespace kelvix {
namespace {

namespace fs = std::filesystem;

class InstallLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kelvix-layout-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    std::string Make(const std::string& Relative)
    {
        fs::create_directories(Root + "/" + Relative);
        return Root + "/" + Relative;
    }
    std::string Root;
};

TEST_F(InstallLayout, InstalledProgramUsesTheSharedFolderOfItsPrefix)
{
    const std::string bin = Make("usr/bin");
    Make("usr/share/kelvix");
    EXPECT_EQ(ProgramFolderOf(bin), Root + "/usr/share/kelvix/");
    EXPECT_EQ(ProgramFolderOf(bin + "/"), Root + "/usr/share/kelvix/");
}

TEST_F(InstallLayout, BuildFolderAndUnpackedCopiesUseTheProgramsOwnFolder)
{
    struct TCase {
        const char* Exe;
        const char* Shared;  // made too, when set
    };
    const TCase cases[] = {
        {"build/dev/src/app/ui", nullptr},
        {"opt/kelvix", "opt/share/kelvix"},  // not a bin folder: a share folder beside it is not ours
        {"home/me/bin", nullptr},            // a bin folder without share/kelvix
    };
    for (const TCase& c : cases) {
        const std::string exe = Make(c.Exe);
        if (c.Shared != nullptr) Make(c.Shared);
        EXPECT_EQ(ProgramFolderOf(exe), exe + "/") << c.Exe;
    }
}

}  // namespace
}  // namespace kelvix
