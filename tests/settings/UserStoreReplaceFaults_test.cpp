#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/Errors.h"
#include "core/document/SafeFileWriter.h"
#include "core/settings/IniStore.h"
#include "core/settings/UserStore.h"
#include "settings/TestControls.h"
#include "support/Expect.h"
#include "support/WriteFaults.h"

namespace kelvix {
namespace {

using testing::TTempDir;

constexpr const char* kKey = "Software\\Kardal\\Kelvix";
constexpr const char* kWindowKey = "Software\\Kardal\\Kelvix\\frmData\\Settings";

const std::vector<TReplaceStep> kSteps = {TReplaceStep::Write, TReplaceStep::Sync, TReplaceStep::Rename};

std::string StepName(TReplaceStep Step)
{
    switch (Step) {
        case TReplaceStep::Write:
            return "write";
        case TReplaceStep::Sync:
            return "sync";
        case TReplaceStep::Rename:
            return "rename";
    }
    return "?";
}

// One change of several values; a reader must see all of it or none.
void WriteGeneration(TFileUserStore& Store, std::int32_t Generation)
{
    Store.BeginUpdate();
    Store.WriteInteger(kKey, "Generation", Generation);
    Store.WriteString(kKey, "Formula1", "C3=C1*" + std::to_string(Generation));
    Store.WriteFloat(kWindowKey, "Ratio", Generation + 0.5);
    Store.EndUpdate();
}

// The generation a fresh store reads from the file; -1 when its values do
// not belong to one generation.
std::int32_t GenerationOnDisk(const std::string& File)
{
    const TFileUserStore store(File);
    const std::int32_t generation = store.ReadInteger(kKey, "Generation", -2);
    if (store.ReadString(kKey, "Formula1", "") != "C3=C1*" + std::to_string(generation)) return -1;
    if (store.ReadFloat(kWindowKey, "Ratio", 0) != generation + 0.5) return -1;
    return generation;
}

std::set<std::string> FilesIn(const std::string& Dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(UserStoreReplaceFaults, AFailedStepKeepsThePreviousSettingsAndTheChangeIsWrittenLater)
{
    for (const TReplaceStep failing : kSteps) {
        SCOPED_TRACE(StepName(failing));
        TTempDir dir;
        const std::string file = dir / "Kelvix.conf";
        TFileUserStore store(file);
        WriteGeneration(store, 1);
        ASSERT_FALSE(store.Failed());
        const std::string before = testing::ReadWholeFile(file);
        const std::set<std::string> files = FilesIn(dir.Path());
        {
            const TScopedReplaceStepHook hook([failing](TReplaceStep step) {
                if (step == failing) throw std::runtime_error("disk full");
            });
            WriteGeneration(store, 2);
        }
        EXPECT_TRUE(store.Failed());
        EXPECT_EQ(store.ReadInteger(kKey, "Generation", 0), 2);  // this process goes on with its change
        EXPECT_EQ(testing::ReadWholeFile(file), before);
        EXPECT_EQ(GenerationOnDisk(file), 1);
        EXPECT_EQ(FilesIn(dir.Path()), files);  // no temporary file stays

        // The next write takes the change that failed along.
        store.WriteBool(kKey, "Flag", true);
        EXPECT_FALSE(store.Failed());
        EXPECT_EQ(GenerationOnDisk(file), 2);
        EXPECT_EQ(FilesIn(dir.Path()), files);
    }
}

// A program that dies in the middle of any step leaves settings that the
// next start reads whole: the old ones, or the new ones once renamed.
TEST(UserStoreReplaceFaults, AProgramKilledAtAnyStepLeavesReadableSettings)
{
    for (const TReplaceStep dying : kSteps) {
        SCOPED_TRACE(StepName(dying));
        TTempDir dir;
        const std::string file = dir / "Kelvix.conf";
        {
            TFileUserStore store(file);
            WriteGeneration(store, 1);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TFileUserStore store(file);
            const TScopedReplaceStepHook hook([dying](TReplaceStep step) {
                if (step == dying) ::_exit(0);
            });
            WriteGeneration(store, 2);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(GenerationOnDisk(file), 1);

        TFileUserStore next(file);
        WriteGeneration(next, 3);
        EXPECT_FALSE(next.Failed());
        EXPECT_EQ(GenerationOnDisk(file), 3);
    }
}

// The per-window ini files go through the safe writer: a failure at the
// write, the sync or the rename keeps the old file and says so.
TEST(UserStoreReplaceFaults, AFailedIniFileUpdateKeepsThePreviousFile)
{
    TTempDir dir;
    const std::string file = dir / "Window.ini";
    TIniFileStore store(file);
    store.WriteString("Placement", "Left", "10");
    store.UpdateFile();
    const std::string before = testing::ReadWholeFile(file);
    const std::set<std::string> files = FilesIn(dir.Path());
    store.WriteString("Placement", "Left", "20");
    store.WriteString("Placement", "Top", "30");

    const auto check = [&] {
        EXPECT_THROW_TEXT(store.UpdateFile(), Exception, "Unable to write to " + file);
        EXPECT_EQ(testing::ReadWholeFile(file), before);
        EXPECT_EQ(FilesIn(dir.Path()), files);
    };
    testing::ForEachWriteFault(1, static_cast<std::int64_t>(before.size()), check);
    store.UpdateFile();
    EXPECT_EQ(TIniFileStore(file).ReadString("Placement", "Top", ""), "30");
}

}  // namespace
}  // namespace kelvix
