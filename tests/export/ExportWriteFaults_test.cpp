#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ExportTestSupport.h"
#include "calc/export/DataExport.h"
#include "calc/export/XlsxExport.h"
#include "support/Expect.h"
#include "support/WriteFaults.h"

namespace kelvix::testing {
namespace {

class ExportWriteFaultsTest : public ExportTest {
protected:
    std::vector<std::string> FilesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
        return names;
    }

    // An export over an older file of that name, failing at every write,
    // across its bytes and at the sync and the rename: the failure reaches
    // the caller and the older file stays alone and unchanged.
    void EveryFailureKeepsTheOldFile(const std::string& Name, const std::function<void(const std::string&)>& Export)
    {
        const std::string file = Path(Name);
        const std::string old = "the export of yesterday";
        WriteFile(file, old);
        std::int64_t writes = 0;
        std::int64_t bytes = 0;
        {
            const TWriteFaults counting;
            Export(Path("counted"));
            writes = counting.Writes();
            bytes = counting.Bytes();
        }
        std::filesystem::remove(Path("counted"));
        ForEachWriteFault(writes, bytes, [&] {
            EXPECT_THROW_TEXT(Export(file), EWriteError, kInjectedWriteError);
            EXPECT_EQ(ReadFile(file), old);
            EXPECT_EQ(FilesInDir(), std::vector<std::string>{Name});
        });
        std::filesystem::remove(file);
    }
};

TEST_F(ExportWriteFaultsTest, AFailedExportKeepsTheOldFileInEveryFormat)
{
    MakeFilledDocument(3, 2000);
    const TExportRange range = GetExportRange(Doc, {});
    {
        SCOPED_TRACE("text");
        EveryFailureKeepsTheOldFile("out.txt", [&](const std::string& file) { SaveTextFile(file, Doc, range, "\t", true); });
    }
    {
        SCOPED_TRACE("xls");
        EveryFailureKeepsTheOldFile("out.xls", [&](const std::string& file) { SaveXlsFile(file, Doc, range, true); });
    }
    {
        SCOPED_TRACE("xlsx");  // written by the sheet library by name: only the sync and the rename can be made to fail
        EveryFailureKeepsTheOldFile("out.xlsx", [&](const std::string& file) { SaveXlsxFile(file, Doc, range, true); });
    }
}

}  // namespace
}  // namespace kelvix::testing
