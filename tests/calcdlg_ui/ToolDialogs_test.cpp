// The row and column dialogs driven as a user would: scripted input,
// the logic's messages, and Cancel leaving the document alone.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "../calc/CalcTestSupport.h"
#include "support_ui/DialogTestSupport.h"
#include "calc/tools/CreateSeriesForm.h"
#include "calc/tools/OffsetAndScaleForm.h"
#include "calc/tools/RowOffsetForm.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "core/base/SectionedStore.h"
#include "core/ui/platform/Help.h"

namespace kelvix::testing {
namespace {

using ui::ExecAddRowsOrColsDialog;
using ui::ExecCreateSeriesDialog;
using ui::ExecOffsetAndScaleDialog;
using ui::ExecRowOffsetDialog;

// Each test starts from a three-column, twelve-row grid named Run7, so dialog titles end with that
// name.
class ToolDialogsTest : public CalcTest {
protected:
    ToolDialogsTest()
    {
        MakeDocument(3, 12);
        Grid.SetName("Run7");
    }

    // Reads rows 1 to DataRowCount of one column, so comparing before and after shows whether a
    // tool changed it.
    std::vector<double> Column(std::int32_t Col) const
    {
        std::vector<double> values;
        for (std::int32_t r = 1; r <= Grid.DataRowCount(); ++r) values.push_back(Value(Col, r));
        return values;
    }

    // Runs the row offset operation through the dialog.
    bool RunRowOffset()
    {
        // The dialog runs the form modally through the callback. The operation goes through the
        // undo stack, so a cancelled dialog makes AddOperation return false and nothing is
        // recorded.
        TRowOffsetDialog dialog([](TRowOffsetForm& form) { return ExecRowOffsetDialog(form, nullptr); });
        return Undo.AddOperation(std::make_unique<TRowOffset>(Grid, dialog));
    }
};

TEST_F(ToolDialogsTest, RowOffsetGridChecksAndOffsets)
{
    // Emptying row 12 of column 2 leaves only rows 10 and 11 of the selection, rows 10 to 12, for
    // that column's mean.
    Grid.DataColumns().SetNoValue(2, 12);
    Select(1, 10, 3, 12);
    const std::vector<double> col1 = Column(1), col3 = Column(3);
    OnModal([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Offset Columns - Run7"));
        auto& grid = Child<QTableWidget>(dialog, "agrOffset");
        ASSERT_EQ(grid.rowCount(), 3);
        EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("2"));
        EXPECT_EQ(grid.item(1, 3)->text(), QStringLiteral("210.75"));  // mean of 210.25 and 211.25, row 12 empty
        // The table's third column holds the include check boxes, and all start unchecked.
        for (int r = 0; r < 3; ++r) EXPECT_EQ(grid.item(r, 2)->checkState(), Qt::Unchecked);

        Click(dialog, "btnOffset");  // nothing included
        EXPECT_EQ(Prompts.Messages.back().Text, "There are no columns selected to offset.");
        Click(dialog, "btnIncludeAll");
        for (int r = 0; r < 3; ++r) EXPECT_EQ(grid.item(r, 2)->checkState(), Qt::Checked);
        Click(dialog, "btnExcludeAll");
        grid.item(1, 2)->setCheckState(Qt::Checked);
        // "1,5x" is rejected with a message. The current row moves to the bad entry and the dialog
        // stays open.
        grid.item(1, 3)->setText(QStringLiteral("1,5x"));
        Click(dialog, "btnOffset");
        EXPECT_EQ(Prompts.Messages.back().Text, "\"1,5x\" is not a valid number!");
        EXPECT_EQ(grid.currentRow(), 1);
        EXPECT_TRUE(dialog.isVisible());
        grid.item(1, 3)->setText(QStringLiteral("10.25"));
        // A valid offset for column 2 alone closes the dialog. Only column 2 changes: row 1 ends
        // up at its fixture value minus 10.25.
        Click(dialog, "btnOffset");
    });
    ASSERT_TRUE(RunRowOffset());
    EXPECT_EQ(Column(1), col1);
    EXPECT_EQ(Column(3), col3);
    EXPECT_EQ(Value(2, 1), CellValue(2, 1) - 10.25);
    // The two messages are the empty-selection warning and the bad-number warning.
    EXPECT_EQ(Prompts.Messages.size(), 2u);
}

TEST_F(ToolDialogsTest, RowOffsetCancelIsTheDefaultAndChangesNothing)
{
    Select(1, 2, 3, 4);
    const std::vector<double> before = Column(2);
    OnModal([&](QWidget& dialog) {
        // Cancel is the default button, so pressing Enter applies nothing.
        EXPECT_TRUE(Child<QPushButton>(dialog, "btnCancel").isDefault());
        Click(dialog, "btnIncludeAll");
        Click(dialog, "btnCancel");
    });
    EXPECT_FALSE(RunRowOffset());
    EXPECT_EQ(Column(2), before);
    EXPECT_EQ(Undo.UndoCount(), 0);
}

TEST_F(ToolDialogsTest, OffsetAndScaleRefusesBadInputThenConfirms)
{
    // With scale 1e-6 and offset 5e-5, the offset box is expected to show "50E-6".
    Grid.DataColumns().GetColumnByIndex(2)->SetScale(1e-6);
    Grid.DataColumns().GetColumnByIndex(2)->SetOffset(5e-5);
    struct TCase {
        const char* Button;
        std::int32_t Result;
    };
    // Set and Recalculate pass through the same checks and differ only in the modal result.
    for (const TCase c : {TCase{"btnSet", kMrSet}, TCase{"btnRecalculate", kMrRecalculate}}) {
        SCOPED_TRACE(c.Button);
        TOffsetAndScaleForm form;
        form.Initialize(true, Grid, 0, 2);
        OnModal([&](QWidget& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("Offset and scale - " + Grid.GetColName(2)));
            EXPECT_EQ(Child<QLineEdit>(dialog, "ledtOffset").text(), QStringLiteral("50E-6"));
            EXPECT_EQ(Child<QPushButton>(dialog, "btnSet").toolTip(), QStringLiteral("Set new offset and scale without recaluclate data values"));
            // Focus starts in the delta-offset box.
            EXPECT_EQ(dialog.focusProxy(), &Child<QLineEdit>(dialog, "ledtDeltaOffset"));
            Type(dialog, "ledtScale", QStringLiteral("0"));
            Click(dialog, c.Button);
            EXPECT_EQ(Prompts.Messages.back().Text, "Scale cannot be zero!");
            Type(dialog, "ledtScale", QStringLiteral("two"));
            Click(dialog, c.Button);
            EXPECT_EQ(Prompts.Messages.back().Text, "Invalid number");
            EXPECT_TRUE(dialog.isVisible());
            Type(dialog, "ledtScale", QStringLiteral("2"));
            Type(dialog, "ledtDeltaOffset", QStringLiteral("1"));
            // Scale 2 and delta offset 1 give a new offset of 5e-5 + 1, the old offset plus the
            // delta.
            Click(dialog, c.Button);
        });
        ASSERT_TRUE(ExecOffsetAndScaleDialog(form, nullptr));
        EXPECT_EQ(form.ModalResult(), c.Result);
        EXPECT_EQ(form.NewScale(), 2);
        EXPECT_DOUBLE_EQ(form.NewOffset(), 5e-5 + 1);
    }
}

TEST_F(ToolDialogsTest, OffsetAndScaleCancel)
{
    TOffsetAndScaleForm form;
    form.Initialize(false, Grid, 0, 1);
    OnModal([&](QWidget& dialog) {
        Type(dialog, "ledtScale", QStringLiteral("3"));
        Click(dialog, "btnCancel");
    });
    EXPECT_FALSE(ExecOffsetAndScaleDialog(form, nullptr));
    // Cancel leaves modal result 0 and shows no message, even after a scale was typed.
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(ToolDialogsTest, SeriesRunsAsOftenAsAskedAndSwapsTheRange)
{
    TCreateSeriesForm form(Grid, Undo);
    form.SetColumnIndex(2);
    OnModal([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create series - Run7"));
        EXPECT_EQ(Child<QComboBox>(dialog, "cbColumns").currentText(), QString::fromStdString("[2] " + Grid.GetColName(2)));
        EXPECT_FALSE(Child<QLineEdit>(dialog, "edtC").isEnabled());
        Child<QRadioButton>(dialog, "rbSeriesType2").click();  // logarithmic
        EXPECT_TRUE(Child<QLineEdit>(dialog, "edtC").isEnabled());
        // Input is checked as it is typed: C = 0 is rejected at once for a logarithmic series, and
        // row 13 falls outside rows 1 to 12.
        Type(dialog, "edtC", QStringLiteral("0"));
        EXPECT_EQ(Prompts.Messages.back().Text, "C must be larger than 0 when series type is logaritmic");
        Type(dialog, "edtC", QStringLiteral("1"));
        Type(dialog, "edtLastRowIndex", QStringLiteral("13"));
        EXPECT_EQ(Prompts.Messages.back().Text, "Row index must be between 1 and 12");
        Child<QRadioButton>(dialog, "rbSeriesType0").click();  // linear
        // First row 7 and last row 5 are accepted in reverse. The labels show the series values 1
        // and 3 for the two ends.
        Type(dialog, "edtFirstRowIndex", QStringLiteral("7"));
        Type(dialog, "edtLastRowIndex", QStringLiteral("5"));
        EXPECT_EQ(Child<QLabel>(dialog, "lblFirstRowValue").text(), QStringLiteral("Value = 1"));
        EXPECT_EQ(Child<QLabel>(dialog, "lblLastRowValue").text(), QStringLiteral("Value = 3"));
        const std::size_t messages = Prompts.Messages.size();
        // Answering No to the overwrite question writes nothing, so row 5 keeps its value.
        Prompts.QueueAnswer(TModalResult::No);
        Click(dialog, "btnExecute");
        EXPECT_EQ(Prompts.Messages.size(), messages + 1);
        EXPECT_EQ(Prompts.Messages.back().Text, "Column contains values which will be overwritten. Do you want to continue?");
        EXPECT_EQ(Value(2, 5), CellValue(2, 5));
        Prompts.QueueAnswer(TModalResult::Yes);
        Click(dialog, "btnExecute");
        // Execute swaps the range to 5 to 7, and the series 1, 2, 3 runs from row 5 upward.
        EXPECT_EQ(Child<QLineEdit>(dialog, "edtFirstRowIndex").text(), QStringLiteral("5"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "edtLastRowIndex").text(), QStringLiteral("7"));
        EXPECT_TRUE(dialog.isVisible());  // stays open for the next series
        Click(dialog, "btnClose");
    });
    // The dialog returns true because a series was executed, even though Close ended it.
    EXPECT_TRUE(ExecCreateSeriesDialog(form, nullptr));
    EXPECT_EQ(Value(2, 5), 1);
    EXPECT_EQ(Value(2, 6), 2);
    EXPECT_EQ(Value(2, 7), 3);
    EXPECT_EQ(Value(2, 8), CellValue(2, 8));
}

TEST_F(ToolDialogsTest, SeriesClosedWithoutExecuteChangesNothing)
{
    TCreateSeriesForm form(Grid, Undo);
    form.SetColumnIndex(1);
    const std::vector<double> before = Column(1);
    OnModal([&](QWidget& dialog) {
        Type(dialog, "edtA", QStringLiteral("100"));
        Click(dialog, "btnClose");
    });
    // Closing without Execute returns false and records nothing on the undo stack.
    EXPECT_FALSE(ExecCreateSeriesDialog(form, nullptr));
    EXPECT_EQ(Column(1), before);
    EXPECT_EQ(Undo.UndoCount(), 0);
}

TEST_F(ToolDialogsTest, CountDialogAddsRowsAndColumns)
{
    OnModal([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add rows"));
        EXPECT_EQ(Child<QLabel>(dialog, "lblCount").text(), QStringLiteral("Number of rows:"));
        // The count box starts at 12 for rows and 4 for columns. The spaces around " 3 " are
        // accepted, giving 12 + 3 = 15 rows, and 3 + 4 = 7 columns later.
        EXPECT_EQ(Child<QLineEdit>(dialog, "edtCount").text(), QStringLiteral("12"));
        Type(dialog, "edtCount", QStringLiteral(" 3 "));
        Click(dialog, "btnOK");
    });
    EXPECT_TRUE(ExecAddRowsOrColsDialog(Grid, Undo, TAddKind::akRows, nullptr));
    EXPECT_EQ(Grid.DataRowCount(), 15);

    OnModal([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Columns"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "edtCount").text(), QStringLiteral("4"));
        Click(dialog, "btnOK");
    });
    EXPECT_TRUE(ExecAddRowsOrColsDialog(Grid, Undo, TAddKind::akColumns, nullptr));
    EXPECT_EQ(Grid.ColCount(), 7);
}

TEST_F(ToolDialogsTest, CountDialogBadCountOrCancelAddsNothing)
{
    OnModal([&](QWidget& dialog) {
        // " 2x " is rejected, and the message quotes it without the spaces.
        Type(dialog, "edtCount", QStringLiteral(" 2x "));
        Click(dialog, "btnOK");
    });
    EXPECT_FALSE(ExecAddRowsOrColsDialog(Grid, Undo, TAddKind::akColumns, nullptr));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "\"2x\" is not a valid integer.");

    OnModal([&](QWidget& dialog) {
        Type(dialog, "edtCount", QStringLiteral("5"));
        Click(dialog, "btnCancel");
    });
    EXPECT_FALSE(ExecAddRowsOrColsDialog(Grid, Undo, TAddKind::akRows, nullptr));
    EXPECT_EQ(Grid.DataRowCount(), 12);
    EXPECT_EQ(Grid.ColCount(), 3);
}

}  // namespace
}  // namespace kelvix::testing

namespace kelvix::testing {
namespace {

TEST_F(ToolDialogsTest, HelpButtonsOpenTheirTopics)
{
    std::vector<int> asked;
    // SetHelpHandler returns the handler it replaced, which is put back at the end.
    const auto previous = ui::SetHelpHandler([&](int context) { asked.push_back(context); });
    struct TCase {
        const char* Dialog;
        int Context;
        std::function<void()> Run;
    };
    TOffsetAndScaleForm offsetForm;
    offsetForm.Initialize(false, Grid, 0, 1);
    TCreateSeriesForm seriesForm(Grid, Undo);
    seriesForm.SetColumnIndex(1);
    TMemoryUserStore store;
    // Each case opens one dialog; its Help button must send exactly this context to the handler.
    const TCase cases[] = {
        {"row offset", 205000, [&] { RunRowOffset(); }},
        {"offset and scale", ui::HelpContext::ColumnOffset, [&] { ExecOffsetAndScaleDialog(offsetForm, nullptr); }},
        {"series", ui::HelpContext::CreateSeries, [&] { ExecCreateSeriesDialog(seriesForm, nullptr); }},
        {"export", 1000010, [&] { ui::ExecExportDialog(Grid, "x.ktd", store, nullptr); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Dialog);
        asked.clear();
        OnModal([](QWidget& dialog) {
            Click(dialog, "btnHelp");
            // reject is called by name through Qt's meta-object system, so the dialog closes as
            // cancelled.
            QMetaObject::invokeMethod(&dialog, "reject");
        });
        c.Run();
        EXPECT_EQ(asked, std::vector<int>{c.Context});
    }
    ui::SetHelpHandler(previous);
}

}  // namespace
}  // namespace kelvix::testing
