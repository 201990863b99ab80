// Opening and saving show their progress and can be cancelled: a cancelled
// open leaves nothing of itself, a cancelled save leaves the old file.

#include <fstream>
#include <iterator>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "docset/DocSetTestSupport.h"

namespace kelvix::testing {
namespace {

// Twenty thousand rows per document give opens and saves several progress steps; the tests below
// require more than two steps for an open and more than one for a save.
constexpr std::int64_t kRows = 20000;

// Reads the whole file as raw bytes, so a cancelled save can be checked to leave the file byte for
// byte as it was.
std::vector<char> FileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OpenSaveProgressTest : public DocSetTest {
protected:
    OpenSaveProgressTest()
    {
        // The split question would stop the table's second load.
        DocumentPreferences().AskBeforeSplitKavel401File = false;
    }

    // A data file of this program with three columns.
    std::string WriteKtd(const std::string& name, std::int32_t version) const
    {
        // Cell (c, r) holds c * 1000 + r * 0.25, so column 2, row 4 holds 2001.0 and no two cells
        // are equal.
        TGridData doc;
        doc.DataColumns().SetColCount(3);
        doc.DataColumns().SetRowCount(static_cast<std::int32_t>(kRows));
        for (std::int32_t c = 1; c <= 3; ++c) {
            TDataColumn& column = *doc.DataColumns().GetColumnByIndex(c);
            for (std::int32_t r = 1; r <= kRows; ++r) column.SetValueAsDouble(r, c * 1000.0 + r * 0.25);
        }
        const std::string file = Path(name);
        doc.SetFileName(file);
        // A null stream makes SaveData write to the file name set just before. The cases in Files
        // label version 2 as binary and version 1 as text. A failed write throws, so no test goes
        // on with a file that was never written.
        if (!doc.SaveData(nullptr, version)) throw std::runtime_error("cannot write " + file);
        return file;
    }

    // Writes a classic recording of `sensors` sensors and kRows rows with default options. With
    // two sensors, a normal open gives one document per sensor, as the Files table records.
    std::string WriteBigKsd(const std::string& name, int sensors) const
    {
        const std::string file = Path(name);
        synth::WriteKsdBinary(Recording(sensors, kRows), file, synth::TKsdWriteOptions{});
        return file;
    }

    std::string WriteBigKsod(const std::string& name) const
    {
        // Two runs of two sensors and half the rows each; the third Recording argument is 1 for
        // the first run and 2 for the second. A normal open of this file gives four documents.
        std::vector<synth::TKsodRun> runs(2);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            runs[i].Name = "Run " + std::to_string(i + 1);
            runs[i].Recording = Recording(2, kRows / 2, static_cast<std::uint32_t>(i + 1));
            runs[i].SensorNotes = {synth::SampleNotesLines("one"), synth::SampleNotesLines("two")};
        }
        const std::string file = Path(name);
        synth::WriteKsod(runs, file, synth::TKsodWriteOptions{});
        return file;
    }

    // One file to open, with a label for the trace and the number of documents a normal open must
    // give.
    struct TFileCase {
        std::string What;
        std::string File;
        std::int32_t Documents;  // what a normal open gives
    };
    // Writes all five files into the test folder on every call, replacing the ones a previous call
    // wrote.
    std::vector<TFileCase> Files() const
    {
        return {
            {"binary classic file", WriteBigKsd("one.ksd", 1), 1},
            {"classic file split per sensor", WriteBigKsd("two.ksd", 2), 2},
            {"binary data file", WriteKtd("binary.ktd", 2), 1},
            {"text data file", WriteKtd("text.ktd", 1), 1},
            {"multi-sensor file, split", WriteBigKsod("runs.ksod"), 4},
        };
    }
};

TEST_F(OpenSaveProgressTest, OpeningReportsItsProgressUpToTheTotal)
{
    for (const TFileCase& c : Files()) {
        SCOPED_TRACE(c.What);
        TFakeProgressService progress;
        TFakeWindowHost host;
        TDataConnections set(host);
        ASSERT_TRUE(set.LoadFile(c.File, "", false));
        EXPECT_EQ(set.DataCount(), c.Documents);
        // Exactly one progress run per open, even when a split gives several documents.
        ASSERT_EQ(progress.Runs.size(), 1U);
        const TFakeProgressService::TRun& run = progress.Runs[0];
        EXPECT_EQ(run.Caption, "Opening " + std::filesystem::path(c.File).filename().string());
        EXPECT_GT(run.Steps, 2U);
        // The total is counted in bytes of the file, and a finished open reports all of them done.
        EXPECT_EQ(run.LastTotal, std::filesystem::file_size(c.File));
        EXPECT_EQ(run.LastDone, run.LastTotal);
        EXPECT_TRUE(run.Ended);
    }
    EXPECT_TRUE(Prompts.Messages.empty());
}

// A cancelled open went on as a failed one: the half-read document stayed
// or the cancel was reported as an error.
TEST_F(OpenSaveProgressTest, CancelledOpenLeavesNoDocumentAndTheOthersUntouched)
{
    // An unsaved, changed document in the fixture's set. After every cancelled open it must still
    // be the only document, the same object, with its edit kept.
    TDataConnection& other = Set->New();
    other.GridData()->DataColumns().GetColumnByIndex(1)->SetValueAsDouble(1, 42.0);
    ASSERT_TRUE(other.GridData()->IsChanged());
    // Window count before the cancels, so each cancelled open can be checked to leave as many
    // windows as there were.
    const std::size_t windows = Host.Windows.size();

    for (const TFileCase& c : Files()) {
        // The steps of a normal open: cancel early, and at its last step,
        // when a split or the first run is already shown.
        std::uint64_t steps = 0;
        {
            // A separate host and set count the steps of a normal open, so the fixture's set is
            // not touched.
            TFakeProgressService counting;
            TFakeWindowHost host;
            TDataConnections set(host);
            ASSERT_TRUE(set.LoadFile(c.File, "", false));
            steps = counting.Runs.at(0).Steps;
        }
        // Cancels right after the first step and one step before the end. With 10 steps, for
        // example, the loads stop at steps 1 and 9.
        for (const std::uint64_t cancelAt : {std::uint64_t{1}, steps - 1}) {
            SCOPED_TRACE(c.What + ", cancelled after " + std::to_string(cancelAt) + " of " + std::to_string(steps) + " steps");
            TFakeProgressService progress;
            progress.CancelAfterSteps = static_cast<long long>(cancelAt);
            EXPECT_FALSE(Set->LoadFile(c.File, "", false));
            ASSERT_EQ(progress.Runs.size(), 1U);
            EXPECT_TRUE(progress.Runs[0].Cancelled);
            EXPECT_EQ(Set->DataCount(), 1);
            EXPECT_EQ(Set->GetConnection(1), &other);
            EXPECT_EQ(Host.Windows.size(), windows);
            EXPECT_TRUE(Prompts.Messages.empty());
        }
    }
    EXPECT_EQ(other.GridData()->GetName(), "New 1");
    EXPECT_TRUE(other.GridData()->IsChanged());
    EXPECT_EQ(other.GridData()->DataColumns().GetColumnByIndex(1)->GetValueAsDouble(1), 42.0);

    // The file opens normally afterwards.
    ASSERT_TRUE(Set->LoadFile(Path("one.ksd"), "", false));
    EXPECT_EQ(Set->DataCount(), 2);
}

// A cancelled save must keep the file that was there and leave the
// document changed, without a message.
TEST_F(OpenSaveProgressTest, CancelledSaveKeepsTheOldFileAndTheDocumentChanged)
{
    for (const std::int32_t version : {2, 1}) {
        SCOPED_TRACE(version == 2 ? "binary" : "text");
        // Each pass saves to a file of its own, so the binary pass's file is still in the folder
        // during the text pass.
        const std::string file = WriteKtd(version == 2 ? "saved-binary.ktd" : "saved-text.ktd", version);
        ASSERT_TRUE(Set->LoadFile(file, "", false));
        TDataConnection& bundle = Bundle(1);
        bundle.GridData()->DataColumns().GetColumnByIndex(2)->SetValueAsDouble(7, -1.5);
        // Snapshot of the file as saved, taken after the edit but before the cancelled save.
        const std::vector<char> before = FileBytes(file);

        {
            TFakeProgressService progress;
            // Cancels right after the first step of the save.
            progress.CancelAfterSteps = 1;
            EXPECT_FALSE(bundle.Save(&Prompts));
            ASSERT_EQ(progress.Runs.size(), 1U);
            EXPECT_EQ(progress.Runs[0].Caption, "Saving " + std::filesystem::path(file).filename().string());
            EXPECT_TRUE(progress.Runs[0].Cancelled);
        }
        EXPECT_TRUE(Prompts.Messages.empty());
        EXPECT_TRUE(bundle.GridData()->IsChanged());
        EXPECT_EQ(FileBytes(file), before);
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Dir)) files += entry.is_regular_file() ? 1 : 0;
        // The binary pass expects only its own file. The text pass expects its own file plus the
        // one the binary pass left, so 2. Any further file is a leftover of the cancelled save.
        EXPECT_EQ(files, version == 2 ? 1U : 2U) << "a temporary file was left";

        TFakeProgressService progress;
        // The same save without a cancel writes the -1.5 edit, so the file changes and the
        // document is no longer marked changed.
        EXPECT_TRUE(bundle.Save(&Prompts));
        ASSERT_EQ(progress.Runs.size(), 1U);
        EXPECT_GT(progress.Runs[0].Steps, 1U);
        EXPECT_EQ(progress.Runs[0].LastDone, progress.Runs[0].LastTotal);
        EXPECT_FALSE(bundle.GridData()->IsChanged());
        EXPECT_NE(FileBytes(file), before);
        // Closes the loaded document before the next pass loads its own file.
        ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
    }
}

}  // namespace
}  // namespace kelvix::testing
