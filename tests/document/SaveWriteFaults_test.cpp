#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "support/WriteFaults.h"

namespace kelvix::testing {
namespace {

class SaveWriteFaultsTest : public DocumentTest {
protected:
    SaveWriteFaultsTest()
    {
        DocumentHooks().AddRecentDataFile = [this](const std::string& f) { Recent.push_back(f); };
    }
    std::vector<std::string> Recent;
};

// Every write of a save, binary and text, failing in turn: the save reports
// the file, the old file is untouched, no temporary file stays and the
// document is still to be saved.
TEST_F(SaveWriteFaultsTest, AFailureAtAnyWriteKeepsThePreviousDataFile)
{
    for (const std::int32_t version : {2, 1}) {
        SCOPED_TRACE("version " + std::to_string(version));
        TGridData doc;
        Fill(doc, 3, 40);
        doc.Notes().SetStrings({"A note"});
        const std::string file = Path("base.ktd");
        doc.SetFileName(file);
        ASSERT_TRUE(doc.SaveData(nullptr, 2));
        doc.SetNotChanged();
        const std::string before = ReadFile(file);
        doc.DataColumns().SetValueAsDouble(1, 1, -1);
        doc.DataColumns().SetRowCount(300);
        doc.SetFileFormat({TKFileType::kftKelvixData, version});

        std::int64_t writes = 0;
        std::int64_t bytes = 0;
        {
            const TWriteFaults counting;
            ASSERT_TRUE(doc.SaveData(nullptr, version));
            writes = counting.Writes();
            bytes = counting.Bytes();
        }
        ASSERT_GT(bytes, 1000);
        WriteFile(file, before);                       // the old file again, for the failures below
        doc.DataColumns().SetValueAsDouble(1, 1, -2);  // changed again

        ForEachWriteFault(writes, bytes, [&] {
            Prompts.Messages.clear();
            Recent.clear();
            EXPECT_FALSE(doc.Save(Prompts));
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not save file \"" + file + "\""});
            EXPECT_EQ(ReadFile(file), before);
            EXPECT_EQ(FilesInDir(), std::vector<std::string>{"base.ktd"});
            EXPECT_TRUE(doc.IsChanged());
            EXPECT_TRUE(Recent.empty());
        });
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace kelvix::testing
