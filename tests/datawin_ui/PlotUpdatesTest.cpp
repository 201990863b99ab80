// Edits in the data and formula windows reach the plots of their document:
// every operation of the bundle's undo stack redraws them, and a formula
// run with "Automatically update plots" does so once the program connected
// the formula window to its document set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <set>

#include "calc/formula/CalcFormula.h"
#include "calc/ui/datawin/FormData.h"
#include "calc/ui/datawin/FormFormulaEntry.h"
#include "core/docset/DataConnections.h"
#include "core/docset/DocSetSeams.h"
#include "core/undo/Undo.h"
#include "datawin_ui/DataWinTestSupport.h"
#include "support/Fakes.h"

namespace kelvix::testing {
namespace {

// Plot container that appends its caption to a shared log on every UpdatePlots call. It reports
// showing only the connection whose address it got in InitNewPlot, so only the plots of one
// document match an edit.
class TCountingContainer : public IPlotContainer {
public:
    explicit TCountingContainer(std::vector<std::string>& Log) : FLog(Log) {}
    std::optional<TWindowId> Form() const override { return FForm; }
    void SetForm(std::optional<TWindowId> Form) override { FForm = Form; }
    std::string Caption() const override { return FCaption; }
    void SetCaption(const std::string& Caption) override { FCaption = Caption; }
    bool IsModified() const override { return false; }
    bool Save() override { return true; }
    bool SaveWithDialog() override { return true; }
    bool ShowsDataOf(const TDataConnection& DataConnection) const override { return &DataConnection == FShows; }
    void UpdatePlots() override { FLog.push_back(FCaption); }
    void InitNewPlot(TDataConnection* ActiveCnctn, const std::string&) override { FShows = ActiveCnctn; }
    void OpenFile(const std::string&) override {}

private:
    // Refers to the fixture's Redrawn vector, which must outlive every container.
    std::vector<std::string>& FLog;
    std::optional<TWindowId> FForm;
    std::string FCaption;
    const TDataConnection* FShows = nullptr;
};

// Stands in for the formula window: TCalcFormula reads the text and the auto-update flag from it,
// and the success and failure callbacks do nothing.
class TFormulaSource : public IFormulaWindow {
public:
    std::string FormulaText() const override { return Text; }
    void FormulaSucceeded() override {}
    void FormulaFailed() override {}
    bool AutomaticallyUpdatePlots() const override { return AutoUpdate; }

    // On rows with C1 = row, this makes row 3 hold 6.
    std::string Text = "C2=C1*2";
    bool AutoUpdate = true;
};

class WindowEditsReachPlotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the plots are made, so each container the set creates logs into
        // Redrawn.
        DocSetHooks().CreatePlotContainer = [this](TDataConnections&) { return std::make_unique<TCountingContainer>(Redrawn); };
        Target = &AddDocument();
        Other = &AddDocument();
        // Target's plot is made first and is the one expected as "New Plot (1)"; Other's plot must
        // never appear in the log.
        Connections.NewPlotEx(Target, "");
        Connections.NewPlotEx(Other, "");
    }
    void TearDown() override
    {
        // Disconnects the formula hook and removes the container factory so later tests get
        // neither.
        ui::ConnectFormulaPlotUpdates(nullptr);
        DocSetHooks().CreatePlotContainer = nullptr;
    }

    TDataConnection& AddDocument()
    {
        TDataConnection& connection = Connections.New();
        TGridData& data = *connection.GridData();
        data.SetDataRowCount(4);
        // Only C1 is filled; the other columns keep their defaults.
        for (std::int32_t r = 1; r <= 4; ++r) data.DataColumns().SetValueAsDouble(1, r, r);
        return connection;
    }

    // Through a stack of its own, so that only the formula can redraw.
    void RunFormula(TFormulaSource& Source)
    {
        TUndo undo;
        // AddOperation runs the formula, and it must accept even the failing run below. An ASSERT
        // here ends only this helper, not the test.
        ASSERT_TRUE(undo.AddOperation(std::make_unique<TCalcFormula>(*Target->GridData(), Source)));
    }

    TFakePrompts Prompts;
    TFakeWindowHost Host;
    TDataConnections Connections{Host};
    TDataConnection* Target = nullptr;
    TDataConnection* Other = nullptr;
    std::vector<std::string> Redrawn;
};

TEST_F(WindowEditsReachPlotsTest, AFormulaRunWithAutomaticUpdatesRedrawsThePlotsOfItsDocument)
{
    ui::ConnectFormulaPlotUpdates(&Connections);
    TFormulaSource formula;
    RunFormula(formula);
    EXPECT_EQ(Redrawn, std::vector<std::string>{"New Plot (1)"});
    // Column index 2 is the C2 the formula wrote; row 3 is 3 * 2 = 6.
    EXPECT_DOUBLE_EQ(Target->GridData()->DataColumns().GetColumnByIndex(2)->GetValueAsDouble(3), 6);

    Redrawn.clear();
    formula.AutoUpdate = false;
    RunFormula(formula);
    // Automatic updates off: the run changes data but asks for no redraw.
    EXPECT_TRUE(Redrawn.empty());

    // A failed run redraws too: rows before the fault have changed.
    formula.AutoUpdate = true;
    // C1 - 3 is zero on row 3, so rows 1 and 2 are written before the fault.
    formula.Text = "C2=C1/(C1-3)";
    RunFormula(formula);
    EXPECT_EQ(Redrawn, std::vector<std::string>{"New Plot (1)"});
    EXPECT_FALSE(Prompts.Messages.empty());
}

TEST_F(WindowEditsReachPlotsTest, DisconnectedAtTheEndTheFormulaRedrawsNothing)
{
    ui::ConnectFormulaPlotUpdates(&Connections);
    // Disconnecting right after connecting must leave no hook behind.
    ui::ConnectFormulaPlotUpdates(nullptr);
    TFormulaSource formula;
    RunFormula(formula);
    EXPECT_TRUE(Redrawn.empty());
}

TEST_F(WindowEditsReachPlotsTest, TypingIntoTheDataWindowAndUndoingRedrawTheDocumentsPlots)
{
    THooksGuard hooks;
    ui::TFormData form(*Target->GridData());
    form.SetDataConnection(Target);
    form.show();
    QTableView* grid = form.DataGrid();
    const QModelIndex index = form.DataModel()->index(1, 1);  // column 2, row 2
    grid->setCurrentIndex(index);
    // Opens the cell editor on column 2, row 2, so the edit goes through the real editor.
    grid->edit(index);
    ASSERT_NE(form.CellEditor(), nullptr);
    form.CellEditor()->setText("12.5");
    // Return commits the edit, and processEvents lets the commit reach the grid data.
    QTest::keyClick(form.CellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_DOUBLE_EQ(Target->GridData()->DataColumns().GetValueAsDouble(2, 2), 12.5);
    // The typed edit runs through Target's own undo stack, which redraws only Target's plot.
    EXPECT_EQ(Redrawn, std::vector<std::string>{"New Plot (1)"});

    Redrawn.clear();
    // Undo and redo are operations of the same stack, so each redraws once more.
    ASSERT_TRUE(Target->UndoLastOperation());
    EXPECT_EQ(Redrawn, std::vector<std::string>{"New Plot (1)"});
    Redrawn.clear();
    ASSERT_TRUE(Target->RedoLastOperation());
    EXPECT_EQ(Redrawn, std::vector<std::string>{"New Plot (1)"});
}

}  // namespace
}  // namespace kelvix::testing
