/*
 * Exercises the formula entry window against a set of data connections and an in-memory formula
 * store. The fixture seeds two formula slots, turns automatic plot updates on, and points the
 * global plot-update hook at a counter, so each test can see how often a run asked for a redraw.
 * Tests add documents first and then open the window. They type into its box and run the formula
 * through the button, the Return key or Execute. Then they check grid values, undo captions,
 * stored slots and prompted messages.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "calc/formula/StoredFormulas.h"
#include "calc/ui/datawin/FormData.h"
#include "calc/ui/datawin/FormFormulaEntry.h"
#include "core/docset/DataConnections.h"
#include "core/undo/Undo.h"
#include "datawin_ui/DataWinTestSupport.h"
#include "support/Fakes.h"

namespace kelvix::testing {
namespace {

using ui::TDataGridModel;
using ui::TFormFormulaEntry;

class FormFormulaEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Slot 1 is what the window loads on creation, and automatic updates on means each
        // successful run calls the hook once.
        Stored.SetFormulaAutoUpdatesPlots(true);
        Stored.UpdateFormula(1, "C3=C1+C2");
        Stored.UpdateFormula(2, "C2=C1*2");
        // The hook is a global function object and this lambda captures the fixture, so TearDown
        // must reset it before the fixture is gone.
        ui::FormulaPlotUpdate() = [this](TGridData&) { ++PlotUpdates; };
    }
    void TearDown() override
    {
        // The window is freed before the hook is cleared, so nothing is left calling into a
        // half-torn fixture.
        Window.reset();
        ui::FormulaPlotUpdate() = nullptr;
    }

    // A document of 3 columns and 6 rows with C1 = row and C2 = 1.
    TDataConnection& AddDocument()
    {
        // Column 3 starts at -1 so any cell a formula skipped stays recognisable; row 5, for
        // example, holds C1 = 5, C2 = 1, C3 = -1.
        TDataConnection& connection = Connections.New();
        TGridData& data = *connection.GridData();
        data.SetDataRowCount(6);
        for (std::int32_t r = 1; r <= 6; ++r) {
            data.DataColumns().SetValueAsDouble(1, r, r);
            data.DataColumns().SetValueAsDouble(2, r, 1);
            data.DataColumns().SetValueAsDouble(3, r, -1);
        }
        return connection;
    }
    // The window takes its document at construction (its title names the front document), so
    // documents must be added and brought to front before Open.
    void Open() { Window = std::make_unique<TFormFormulaEntry>(Connections, Stored); }
    // Replaces the whole text and puts the caret at the end, so later menu insertions append after
    // what was typed.
    void Type(const QString& Text)
    {
        Window->FormulaBox()->setPlainText(Text);
        Window->FormulaBox()->moveCursor(QTextCursor::End);
    }
    std::string Text() const { return Window->FormulaBox()->toPlainText().toStdString(); }

    TFakePrompts Prompts;
    TClipboardGuard Clipboard;
    TFakeWindowHost Host;
    // Members initialise in declaration order, so Host must be declared before the connections
    // that are built from it.
    TDataConnections Connections{Host};
    TMemoryStoredFormulas Stored;
    // Declared after Connections and Stored, so even without TearDown it is destroyed before them.
    std::unique_ptr<TFormFormulaEntry> Window;
    int PlotUpdates = 0;
};

TEST_F(FormFormulaEntryTest, CreationLoadsSlotOneAndWithoutDocumentNothingRuns)
{
    Open();
    EXPECT_EQ(Window->windowTitle(), "Formula Entry");
    EXPECT_EQ(Text(), "C3=C1+C2");
    EXPECT_TRUE(Window->SlotButton(1)->isChecked());
    EXPECT_EQ(Window->SlotButton(2)->toolTip(), "C2=C1*2");
    EXPECT_TRUE(Window->AutoUpdateBox()->isChecked());
    EXPECT_FALSE(Window->ExecuteButton()->isEnabled());
    EXPECT_FALSE(Window->ColumnsMenu()->isEnabled());
    // With no document, Execute refuses and returns false.
    EXPECT_FALSE(Window->Execute());
    // Ten lies outside the slot range, so no button is returned.
    EXPECT_EQ(Window->SlotButton(10), nullptr);
}

TEST_F(FormFormulaEntryTest, ExecutesOnTheTopmostDocumentAsAnOperation)
{
    TDataConnection& first = AddDocument();
    TDataConnection& second = AddDocument();
    Host.BringToFront(*second.DataForm());
    Open();
    EXPECT_EQ(Window->windowTitle().toStdString(), "Formula Entry - " + second.GridData()->GetName());
    // Lower-case input; the run stores it upper-cased, as checked below.
    Type("c3 = c1 * c1");
    EXPECT_TRUE(Window->ExecuteButton()->isEnabled());
    QTest::mouseClick(Window->ExecuteButton(), Qt::LeftButton);
    const TDataColumns& columns = second.GridData()->DataColumns();
    // Row 5 of the front document becomes 5 * 5 = 25, while the other document keeps its -1.
    EXPECT_DOUBLE_EQ(columns.GetValueAsDouble(3, 5), 25);
    EXPECT_DOUBLE_EQ(first.GridData()->DataColumns().GetValueAsDouble(3, 5), -1);
    EXPECT_EQ(second.Undo().UndoCaption(), "Undo Compute Formula");
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_EQ(PlotUpdates, 1);
    // The slot keeps the formula as it ran, trimmed and upper-cased.
    EXPECT_EQ(Stored.GetFormula(1), "C3 = C1 * C1");
    EXPECT_EQ(Window->SlotButton(1)->toolTip(), "C3 = C1 * C1");

    second.UndoLastOperation();
    EXPECT_DOUBLE_EQ(columns.GetValueAsDouble(3, 5), -1);

    // Enter in the box executes without starting a new line.
    Window->AutoUpdateBox()->setChecked(false);
    // Unchecking the box writes straight through to the formula store.
    EXPECT_FALSE(Stored.FormulaAutoUpdatesPlots());
    Type("C3=C1+C2");
    QTest::keyClick(Window->FormulaBox(), Qt::Key_Return);
    EXPECT_EQ(Text(), "C3=C1+C2");
    // Row 5 becomes 5 + 1 = 6, and PlotUpdates stays at 1 because automatic updates are now off.
    EXPECT_DOUBLE_EQ(columns.GetValueAsDouble(3, 5), 6);
    EXPECT_EQ(PlotUpdates, 1);
}

TEST_F(FormFormulaEntryTest, AFailingRowIsReportedAndTheRowsBeforeItCanBeUndone)
{
    TDataConnection& connection = AddDocument();
    TGridData& data = *connection.GridData();
    // Row 4 gets C2 = 0, so C1/C2 fails there after rows 1 to 3 have been written.
    data.DataColumns().SetValueAsDouble(2, 4, 0);
    Open();
    Type("C3=C1/C2");
    // Execute still returns true: the partial run is recorded as an operation.
    EXPECT_TRUE(Window->Execute());
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Formula failed on row 4: a division by zero.");
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
    // Row 3 holds 3 / 1 = 3, and row 4 keeps -1 because the fault stopped the run before writing
    // it.
    EXPECT_DOUBLE_EQ(data.DataColumns().GetValueAsDouble(3, 3), 3);
    EXPECT_DOUBLE_EQ(data.DataColumns().GetValueAsDouble(3, 4), -1);
    EXPECT_EQ(Stored.GetFormula(1), "C3=C1+C2");  // a failed formula is not kept
    connection.UndoLastOperation();
    EXPECT_DOUBLE_EQ(data.DataColumns().GetValueAsDouble(3, 3), -1);

    // Errors of the formula text record nothing.
    struct TCase {
        const char* Formula;
        const char* Message;
    };
    const TCase cases[] = {
        {"C3C1*C2", "Equal sign is missing."},
        {"C9=C1", "C9 is not a valid result column. Columns are added with Data, Add Columns."},
    };
    for (const TCase& c : cases) {
        Prompts.Messages.clear();
        Type(c.Formula);
        EXPECT_FALSE(Window->Execute());
        ASSERT_EQ(Prompts.Messages.size(), 1u);
        EXPECT_EQ(Prompts.Messages[0].Text, c.Message);
    }
    // The partial run was undone and both rejected texts recorded nothing, so the stack is empty.
    EXPECT_EQ(connection.Undo().UndoCount(), 0);
}

TEST_F(FormFormulaEntryTest, TheFormulaWindowRefreshesAnOpenDataWindow)
{
    TDataConnection& connection = AddDocument();
    // A data window on the same connection, whose model must show the new values after a run.
    ui::TFormData form(*connection.GridData());
    form.SetDataConnection(&connection);
    Open();
    Type("C3=C1+10");
    Window->Execute();
    // Model index (1, 2) is zero-based, so it is row 2, column 3, holding 2 + 10 = 12.
    EXPECT_EQ(form.DataModel()->index(1, 2).data().toString().toStdString(), connection.GridData()->GetDataGridAsFormatedString(3, 2));
    EXPECT_EQ(connection.GridData()->DataColumns().GetValueAsDouble(3, 2), 12);

    // Whole rows selected in the grid limit the formula to them; a
    // selection inside one column does not.
    const TDataColumns& columns = connection.GridData()->DataColumns();
    TDataGridModel* model = form.DataModel();
    // Zero-based rows 2 to 3 across all three columns are whole rows, so only grid rows 3 and 4
    // get C1 * 100.
    form.DataGrid()->selectionModel()->select(QItemSelection(model->index(2, 0), model->index(3, 2)), QItemSelectionModel::ClearAndSelect);
    Type("C3=C1*100");
    Window->Execute();
    EXPECT_EQ(columns.GetValueAsDouble(3, 2), 12);
    EXPECT_EQ(columns.GetValueAsDouble(3, 3), 300);
    EXPECT_EQ(columns.GetValueAsDouble(3, 4), 400);
    EXPECT_EQ(columns.GetValueAsDouble(3, 5), 15);
    // Cells only in column 2, so the selection is ignored and every row is computed, giving 6 *
    // 1000 on row 6.
    form.DataGrid()->selectionModel()->select(QItemSelection(model->index(2, 1), model->index(3, 1)), QItemSelectionModel::ClearAndSelect);
    Type("C3=C1*1000");
    Window->Execute();
    EXPECT_EQ(columns.GetValueAsDouble(3, 6), 6000);
}

TEST_F(FormFormulaEntryTest, MenusInsertAtTheCaretWithBlanks)
{
    TDataConnection& connection = AddDocument();
    connection.GridData()->SetColName(2, "Mass");
    Open();
    Type("");
    QMenu* columns = Window->ColumnsMenu();
    // Showing the formula menu fills the columns menu. Item 1 carries column 2's name, and item 2
    // (C3) is visible while item 3 is hidden because no fourth column exists.
    emit Window->FormulaMenu()->aboutToShow();
    const QList<QAction*> items = columns->actions();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[1]->text(), "&2. Mass");
    EXPECT_TRUE(items[2]->isVisible());
    EXPECT_FALSE(items[3]->isVisible());

    // Each insertion pads itself with blanks, so the three steps give "C3 ^ Sqr()".
    items[2]->trigger();                 // C3
    Window->InsertOperator(4);           // ^
    Window->InsertFunction(7);           // Sqr()
    EXPECT_EQ(Text(), "C3 ^ Sqr()");
    // Inside the call's brackets, next to non-blanks.
    QTextCursor cursor = Window->FormulaBox()->textCursor();
    // Places the caret just before the closing bracket.
    cursor.setPosition(static_cast<int>(Text().size()) - 1);
    Window->FormulaBox()->setTextCursor(cursor);
    // With non-blanks on both sides, C1 gets a blank before and after it.
    Window->InsertColumn(1);
    EXPECT_EQ(Text(), "C3 ^ Sqr( C1 )");
    // The caret ends behind the blank added after the insertion.
    EXPECT_EQ(Window->FormulaBox()->textCursor().position(), static_cast<int>(Text().size()) - 1);
}

TEST_F(FormFormulaEntryTest, SwitchingSlotsKeepsTheText)
{
    Open();
    // The trailing blank and lower case are dropped when the text is kept on switching.
    Type("c1 = c2 ");
    Window->SlotButton(2)->click();
    EXPECT_EQ(Text(), "C2=C1*2");
    EXPECT_EQ(Stored.GetFormula(1), "C1 = C2");
    EXPECT_TRUE(Window->SlotButton(2)->isChecked());
    // Pressing slot 1 brings back the text that was saved when slot 2 was clicked.
    Window->PressSlot(1);
    EXPECT_EQ(Text(), "C1 = C2");
}

TEST_F(FormFormulaEntryTest, Screenshot)
{
    TDataConnection& connection = AddDocument();
    (void)connection;
    Open();
    Type("C3 = Sqrt(C1) * C2 + 0.5");
    Window->resize(1280, 800);
    Window->show();
    // Lets the shown window lay out and paint before it is grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(Window->grab().save(ScreenshotDir() + "/formulawindow.png"));
}

}  // namespace
}  // namespace kelvix::testing
