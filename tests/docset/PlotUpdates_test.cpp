// Edits of a document reach the plots that show it: every operation its
// bundle's undo stack runs, undoes or redoes redraws them once.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "DocSetTestSupport.h"
#include "core/columns/DataColumns.h"

namespace kelvix::testing {
namespace {

// Sets a cell of the document; Fail throws after the change, Change false
// leaves the document alone.
class TSetCell : public TOperation {
public:
    TSetCell(TGridData& Doc, double Value) : FDoc(Doc), FValue(Value) {}
    std::string GetOperationName() const override { return "Set Cell"; }
    bool Execute() override
    {
        if (!Change) return false;
        FOld = FDoc.DataColumns().GetColumnByIndex(1)->GetValueAsDouble(1);
        FDoc.DataColumns().SetValueAsDouble(1, 1, FValue);
        if (Fail) throw std::runtime_error("failed part way");
        return true;
    }
    bool Undo() override
    {
        FDoc.DataColumns().SetValueAsDouble(1, 1, FOld);
        return true;
    }
    bool Redo() override
    {
        FDoc.DataColumns().SetValueAsDouble(1, 1, FValue);
        return true;
    }

    bool Change = true;
    bool Fail = false;

private:
    TGridData& FDoc;
    double FValue;
    double FOld = 0.0;
};

class PlotUpdatesTest : public DocSetTest {
protected:
    PlotUpdatesTest()
    {
        InstallWindowFakes();
        Edited = &Set->New();
        Other = &Set->New();
        Set->NewPlotEx(Edited, "");
        Set->NewPlotEx(Other, "");
        EXPECT_TRUE(Edited->NewPlot(1));
        Log.clear();
    }

    // What the last step redrew, then forgotten.
    std::vector<std::string> Redrawn()
    {
        std::vector<std::string> out = Log;
        Log.clear();
        return out;
    }

    TDataConnection* Edited = nullptr;
    TDataConnection* Other = nullptr;
};

const std::vector<std::string> kEditedPlots = {"plot 1 update", "container New Plot (1) update"};

TEST_F(PlotUpdatesTest, OperationsUndoAndRedoRedrawThePlotsOfTheirDocumentOnce)
{
    ASSERT_TRUE(Edited->Undo().AddOperation(std::make_unique<TSetCell>(*Edited->GridData(), 7.0)));
    EXPECT_EQ(Redrawn(), kEditedPlots);
    ASSERT_TRUE(Edited->UndoLastOperation());
    EXPECT_EQ(Redrawn(), kEditedPlots);
    ASSERT_TRUE(Edited->RedoLastOperation());
    EXPECT_EQ(Redrawn(), kEditedPlots);

    // The other document's plots only redraw for its own edits.
    ASSERT_TRUE(Other->Undo().AddOperation(std::make_unique<TSetCell>(*Other->GridData(), 3.0)));
    EXPECT_EQ(Redrawn(), std::vector<std::string>{"container New Plot (2) update"});

    // Nothing to undo or redo, or an operation that changed nothing: no redraw.
    EXPECT_FALSE(Other->RedoLastOperation());
    auto idle = std::make_unique<TSetCell>(*Edited->GridData(), 1.0);
    idle->Change = false;
    EXPECT_FALSE(Edited->Undo().AddOperation(std::move(idle)));
    EXPECT_TRUE(Redrawn().empty());
}

TEST_F(PlotUpdatesTest, AnOperationThatFailsPartWayStillRedrawsWhatItChanged)
{
    auto failing = std::make_unique<TSetCell>(*Edited->GridData(), 9.0);
    failing->Fail = true;
    EXPECT_THROW(Edited->Undo().AddOperation(std::move(failing)), std::runtime_error);
    EXPECT_EQ(Redrawn(), kEditedPlots);
    EXPECT_EQ(Edited->Undo().UndoCount(), 0);
}

TEST_F(PlotUpdatesTest, BundlesOfAFileOpenedLaterRedrawToo)
{
    // Bundles the readers create are made by the set as well.
    DocumentPreferences().SplitKavel401Files = true;
    DocumentPreferences().AskBeforeSplitKavel401File = false;
    ASSERT_TRUE(Set->LoadFile(WriteKsd("two.ksd", 2), "", false));
    TDataConnection* sensor = Set->GetConnectionFromGridData(Bundle(1).GridData());
    ASSERT_NE(sensor, nullptr);
    Set->NewPlotEx(sensor, "");
    Log.clear();
    ASSERT_TRUE(sensor->Undo().AddOperation(std::make_unique<TSetCell>(*sensor->GridData(), 5.0)));
    EXPECT_EQ(Redrawn(), std::vector<std::string>{"container New Plot (3) update"});
}

}  // namespace
}  // namespace kelvix::testing
