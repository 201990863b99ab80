// Exports report the rows written and stop when the user cancels, leaving a
// file that was there as it was.

#include <functional>

#include "ExportTestSupport.h"
#include "calc/export/DataExport.h"
#include "calc/export/XlsxExport.h"
#include "core/base/Progress.h"

namespace kelvix::testing {
namespace {

// Fixture that runs the same progress and cancel checks once for each of the three export formats,
// all writing from the shared Doc.
class ExportProgressTest : public ExportTest {
protected:
    using TSave = std::function<void(const std::string& file, const TExportRange& range, IProgress* progress)>;
    // One format under test: What labels the SCOPED_TRACE, File is a path inside this test's own
    // folder, and Save exports Doc over a given range to a given path while reporting to the given
    // progress.
    struct TCase {
        std::string What;
        std::string File;
        TSave Save;
    };

    // The lambdas capture this and read Doc only when they are called, so the document filled in
    // the test body is the one exported.
    std::vector<TCase> Cases() const
    {
        return {
            {"text", Path("out.txt"),
             [this](const std::string& f, const TExportRange& r, IProgress* p) { SaveTextFile(f, Doc, r, "\t", true, p); }},
            {"xls", Path("out.xls"), [this](const std::string& f, const TExportRange& r, IProgress* p) { SaveXlsFile(f, Doc, r, true, p); }},
            {"xlsx", Path("out.xlsx"),
             [this](const std::string& f, const TExportRange& r, IProgress* p) { SaveXlsxFile(f, Doc, r, true, p); }},
        };
    }
};

TEST_F(ExportProgressTest, RowsWrittenAreReportedAndACancelKeepsTheOldFile)
{
    // 20000 rows is large enough that the export passes many kExportProgressRows boundaries, which
    // the step count check below relies on.
    constexpr std::int32_t kRows = 20000;
    MakeFilledDocument(2, kRows);
    const TExportRange range = GetExportRange(Doc, {});
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.What);
        WriteFile(c.File, "old contents");
        {
            TFakeProgressService service;
            // With the fake set to cancel after one step, the save is expected to stop part-way
            // with EOperationCancelled instead of finishing.
            service.CancelAfterSteps = 1;
            const std::unique_ptr<IProgress> progress = service.Begin("Exporting");
            EXPECT_THROW(c.Save(c.File, range, progress.get()), EOperationCancelled);
            EXPECT_TRUE(service.Runs[0].Cancelled);
        }
        // After the cancel, the file that was there must still hold its old bytes.
        EXPECT_EQ(ReadFile(c.File), "old contents");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1)
            << "a temporary file was left";

        // A fresh service for the run that is not cancelled. The progress lives in its own scope,
        // so it is destroyed before Runs[0] is read.
        TFakeProgressService service;
        {
            const std::unique_ptr<IProgress> progress = service.Begin("Exporting");
            c.Save(c.File, range, progress.get());
        }
        const TFakeProgressService::TRun& run = service.Runs[0];
        // At least one step per kExportProgressRows rows, and the last report must be 20000 done
        // out of 20000.
        EXPECT_GE(run.Steps, static_cast<std::uint64_t>(kRows / kExportProgressRows));
        EXPECT_EQ(run.LastDone, static_cast<std::uint64_t>(kRows));
        EXPECT_EQ(run.LastTotal, static_cast<std::uint64_t>(kRows));
        EXPECT_NE(ReadFile(c.File), "old contents");
        // Removing the file keeps the directory count check of the next case at exactly one entry.
        std::filesystem::remove(c.File);
    }
}

}  // namespace
}  // namespace kelvix::testing
