/*
 * Exercises the data window TFormData over a TGridData owned by a TDataConnection. The model reads
 * cells straight from the column store. Edits, pastes, tag and structural commands go through the
 * connection's undo stack, and mouse, keyboard and menu input update the document's selection and
 * view. FormDataTest builds three columns by 100 rows, where column c, row r reads c*100+r, with
 * fake prompts, an in-memory clipboard and saved window hooks. Tests replace hooks such as
 * ShowStatusMessage or ExecCountDialog to capture what the window would show. Standalone tests
 * build their own TGridData for large documents, row-number width and a screenshot.
 */
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "calc/tools/OffsetAndScaleForm.h"
#include "calc/ui/datawin/FormData.h"
#include "core/base/Clipboard.h"
#include "core/base/NumberText.h"
#include "core/docset/DataConnection.h"
#include "core/stream/TaggedStream.h"
#include "core/undo/Undo.h"
#include "datawin_ui/DataWinTestSupport.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "support/Fakes.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

using ui::TDataCommand;
using ui::TFormData;

class FormDataTest : public ::testing::Test {
protected:
    // Filling happens before SetNotChanged so the document starts unmodified with its numbers, and
    // before the form is built so the model's first view already shows them.
    void SetUp() override
    {
        Connection.New(1);  // 3 columns, 100 rows
        FillNumbers(Data());
        Data().DataColumns().SetNotChanged();
        Form = std::make_unique<TFormData>(Data());
        Form->SetDataConnection(&Connection);
    }
    void TearDown() override { Form.reset(); }

    TGridData& Data() { return *Connection.GridData(); }
    TUndo& Undo() { return Connection.Undo(); }
    // Takes the document's 1-based column and row; Qt model indices are 0-based, hence the minus
    // ones.
    QString Cell(int Col, int Row) const { return Form->DataModel()->index(Row - 1, Col - 1).data().toString(); }
    // The last message shown.
    std::string LastMessage() const { return Prompts.Messages.empty() ? std::string() : Prompts.Messages.back().Text; }

    // Member order matters: the guards and Host are built before Connection, which takes Host in
    // its initializer, and they are destroyed after it.
    TFakePrompts Prompts;
    TClipboardGuard Clipboard;
    THooksGuard Hooks;
    TFakeWindowHost Host;
    TDataConnection Connection{Host};
    std::unique_ptr<TFormData> Form;
};

TEST_F(FormDataTest, ShowsTheDocumentInPlaceAndFollowsTheColumnStore)
{
    EXPECT_EQ(Form->windowTitle(), "Data - New 1");
    EXPECT_EQ(Form->DataModel()->rowCount(), 100);
    EXPECT_EQ(Form->DataModel()->columnCount(), 3);
    EXPECT_EQ(Cell(2, 7), "207");
    // The column header text must equal row 0 of the formatted grid for that column.
    EXPECT_EQ(Form->DataModel()->headerData(1, Qt::Horizontal).toString().toStdString(), Data().GetDataGridAsFormatedString(2, 0));
    EXPECT_EQ(Form->DataModel()->headerData(6, Qt::Vertical).toString(), "7");
    EXPECT_EQ(Form->PropertiesModel()->rowCount(), 6);
    EXPECT_EQ(Form->PropertiesModel()->index(0, 1).data().toString().toStdString(), Data().GetColName(2));

    // A value written straight into the column store shows without any reset.
    bool reset = false;
    // The flag catches a model reset; the new value must show through data() without one.
    QObject::connect(Form->DataModel(), &QAbstractItemModel::modelReset, [&] { reset = true; });
    Data().DataColumns().SetValueAsDouble(2, 7, 42.5);
    EXPECT_EQ(Cell(2, 7).toStdString(), Data().GetDataGridAsFormatedString(2, 7));
    EXPECT_NE(Cell(2, 7), "207");
    EXPECT_FALSE(reset);
}

TEST_F(FormDataTest, TypingIntoACellIsAnUndoableOperation)
{
    Form->show();
    QTableView* grid = Form->DataGrid();
    // Index (4, 1) is row 5, column 2 in the document's 1-based numbering, so the editor opens on
    // 205.
    const QModelIndex index = Form->DataModel()->index(4, 1);  // column 2, row 5
    grid->setCurrentIndex(index);
    grid->edit(index);
    QLineEdit* editor = Form->CellEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "205");
    EXPECT_TRUE(Data().View().EditorOpen);

    // The surrounding spaces are trimmed on accept, so the stored value is 12.5.
    editor->setText(" 12.5 ");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view accepts the edit queued
    EXPECT_EQ(Form->CellEditor(), nullptr);
    EXPECT_FALSE(Data().View().EditorOpen);
    EXPECT_DOUBLE_EQ(Data().DataColumns().GetValueAsDouble(2, 5), 12.5);
    // The caption names the cell as column:row, here 2:5.
    EXPECT_EQ(Undo().UndoCaption(), "Undo Edit Data Cell 2:5");

    Connection.UndoLastOperation();
    EXPECT_DOUBLE_EQ(Data().DataColumns().GetValueAsDouble(2, 5), 205);
    EXPECT_EQ(Cell(2, 5), "205");
    Connection.RedoLastOperation();
    EXPECT_DOUBLE_EQ(Data().DataColumns().GetValueAsDouble(2, 5), 12.5);

    // The full-precision text typed again records nothing.
    const std::int32_t count = Undo().UndoCount();
    grid->edit(index);
    ASSERT_NE(Form->CellEditor(), nullptr);
    QTest::keyClick(Form->CellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Undo().UndoCount(), count);
}

TEST_F(FormDataTest, TextThatIsNotANumberKeepsTheCellsValueAndSaysWhy)
{
    std::vector<std::string> notes;
    // Capturing the status hook makes rejection reasons land in notes instead of a message prompt.
    ui::DataWindowHooks().ShowStatusMessage = [&](const std::string& Text) { notes.push_back(Text); };
    Form->show();
    QTableView* grid = Form->DataGrid();
    const QModelIndex index = Form->DataModel()->index(4, 1);  // column 2, row 5
    struct TCase {
        const char* Typed;  // empty: the editor's text erased
        bool Accepted;
        double Value;  // NaN: the cell is empty
    };
    const double empty = std::numeric_limits<double>::quiet_NaN();
    // Rejected texts carry a unit, an overflowing exponent or a doubled sign. Accepted texts show
    // a comma read as decimal separator, surrounding spaces with an exponent, and an erased
    // editor, which empties the cell.
    const TCase cases[] = {
        {"abc", false, 205},     {"12.5 Hz", false, 205}, {"1e999", false, 205}, {"--3", false, 205},
        {"12.5", true, 12.5},    {"12,5", true, 12.5},    {" -3e2 ", true, -300}, {"", true, empty},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Each case starts from 205 with no notes, no beeps and a known undo count, so every check
        // compares against that baseline.
        Data().DataColumns().SetValueAsDouble(2, 5, 205);
        notes.clear();
        Prompts.Beeps = 0;
        const std::int32_t operations = Undo().UndoCount();
        grid->setFocus();
        grid->setCurrentIndex(index);
        const QString typed = QString::fromUtf8(c.Typed);
        // For the empty case F2 opens the editor and Backspace erases its text. Otherwise the
        // first character typed on the grid opens the editor and the rest are typed into it.
        if (typed.isEmpty()) {
            QTest::keyClick(grid, Qt::Key_F2);
            ASSERT_NE(Form->CellEditor(), nullptr);
            QTest::keyClick(Form->CellEditor(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(grid, typed.left(1));
            ASSERT_NE(Form->CellEditor(), nullptr);
            QTest::keyClicks(Form->CellEditor(), typed.mid(1));
        }
        QTest::keyClick(Form->CellEditor(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(Form->CellEditor(), nullptr);
        const double value = Data().DataColumns().GetValueAsDouble(2, 5);
        if (std::isnan(c.Value)) {
            EXPECT_TRUE(IsEmptyValue(value));
        } else {
            EXPECT_DOUBLE_EQ(value, c.Value);
        }
        if (c.Accepted) {
            EXPECT_EQ(Prompts.Beeps, 0);
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(Undo().UndoCount(), operations + 1);
        } else {
            EXPECT_EQ(Prompts.Beeps, 1);
            ASSERT_EQ(notes.size(), 1u);
            // The note must quote the rejected text, compared after trimming, and say that it is
            // not a valid number.
            EXPECT_NE(notes[0].find(TrimText(c.Typed)), std::string::npos) << notes[0];
            EXPECT_NE(notes[0].find("not a valid number"), std::string::npos) << notes[0];
            EXPECT_EQ(Undo().UndoCount(), operations);
            EXPECT_EQ(Cell(2, 5), "205");
        }
    }

    // Without a status bar the reason comes as a warning.
    ui::DataWindowHooks().ShowStatusMessage = nullptr;
    Data().DataColumns().SetValueAsDouble(2, 5, 205);
    Prompts.Messages.clear();
    grid->setCurrentIndex(index);
    QTest::keyClicks(grid, "x");
    ASSERT_NE(Form->CellEditor(), nullptr);
    QTest::keyClick(Form->CellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(Data().DataColumns().GetValueAsDouble(2, 5), 205);
    EXPECT_EQ(LastMessage(), "\"x\" is not a valid number; the cell keeps its value.");
}

TEST_F(FormDataTest, AnOperationClosesTheOpenEditorThroughTheWindow)
{
    Form->show();
    const QModelIndex index = Form->DataModel()->index(0, 0);
    Form->DataGrid()->setCurrentIndex(index);
    Form->DataGrid()->edit(index);
    ASSERT_NE(Form->CellEditor(), nullptr);
    Form->CellEditor()->setText("7");
    // Closing the editor from the document side commits the typed text as an undoable edit rather
    // than dropping it.
    Data().CloseCellEditor();
    EXPECT_EQ(Form->CellEditor(), nullptr);
    EXPECT_DOUBLE_EQ(Data().DataColumns().GetValueAsDouble(1, 1), 7);
    EXPECT_EQ(Undo().UndoCaption(), "Undo Edit Data Cell 1:1");
}

TEST_F(FormDataTest, MouseSelectsRowsColumnsAndCellsIntoTheDocumentsView)
{
    Form->resize(600, 500);
    Form->show();
    QApplication::processEvents();
    QHeaderView* rows = Form->DataGrid()->verticalHeader();
    QHeaderView* cols = Form->DataGrid()->horizontalHeader();
    // Returns the middle of a header section in viewport coordinates: for the row header x is half
    // its width, for the column header y is half its height.
    const auto centre = [](QHeaderView* header, int section) {
        const int along = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        return header->orientation() == Qt::Vertical ? QPoint(header->width() / 2, along) : QPoint(along, header->height() / 2);
    };
    struct TClick {
        QHeaderView* Header;  // none: a cell
        int Section;
        Qt::KeyboardModifiers Modifiers;
        // TGridRect holds left, top, right, bottom in 1-based grid coordinates, so clicking row
        // section 4 selects row 5 across the three columns: {1,5,3,5}.
        TGridRect Expected;
    };
    // Shift-click on row section 7 extends rows 5 to 8. A column header selects its whole column
    // down to row 100. The last click, on cell (2, 1), selects column 2, row 3 alone and makes it
    // the view's current cell.
    const TClick clicks[] = {
        {rows, 4, {}, {1, 5, 3, 5}},
        {rows, 7, Qt::ShiftModifier, {1, 5, 3, 8}},
        {cols, 1, {}, {2, 1, 2, 100}},
        {cols, 2, Qt::ShiftModifier, {2, 1, 3, 100}},
        {nullptr, 0, {}, {2, 3, 2, 3}},
    };
    for (const TClick& click : clicks) {
        if (click.Header != nullptr) {
            QTest::mouseClick(click.Header->viewport(), Qt::LeftButton, click.Modifiers, centre(click.Header, click.Section));
        } else {
            const QRect cell = Form->DataGrid()->visualRect(Form->DataModel()->index(2, 1));
            QTest::mouseClick(Form->DataGrid()->viewport(), Qt::LeftButton, {}, cell.center());
        }
        EXPECT_EQ(Data().GridSelection(), click.Expected);
    }
    EXPECT_EQ(Data().View().Col, 2);
    EXPECT_EQ(Data().View().Row, 3);
}

TEST_F(FormDataTest, SelectionFollowsItsDataRowsWhenRowsAreHiddenOrShown)
{
    // Data rows 2 and 4 are masked, so once masked rows are hidden the grid shows 98 rows and grid
    // rows no longer equal data rows.
    Data().DataColumns().SetRowTag(2, TRowTag::rtMasked);
    Data().DataColumns().SetRowTag(4, TRowTag::rtMasked);
    Data().Update();
    Form->resize(600, 500);
    Form->show();
    QApplication::processEvents();
    QHeaderView* header = Form->DataGrid()->verticalHeader();
    // Takes 1-based grid rows, clicking the first header section and shift-clicking the second.
    const auto selectRows = [&](int FromGridRow, int ToGridRow) {
        const auto centre = [&](int GridRow) {
            return QPoint(header->width() / 2, header->sectionViewportPosition(GridRow - 1) + header->sectionSize(GridRow - 1) / 2);
        };
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(FromGridRow));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(ToGridRow));
    };
    // The data rows behind the selection, from the document's and from the grid's selection.
    const auto selectedDataRows = [&] {
        std::vector<std::int32_t> rows;
        const TGridRect s = Data().GridSelection();
        for (std::int32_t g = s.Top; g <= s.Bottom; ++g) rows.push_back(Data().GridRowToDataRow(g));
        return rows;
    };
    // The grid lists one index per selected cell, so rows are sorted and de-duplicated before
    // comparing with the document's list.
    const auto gridSelectedDataRows = [&] {
        std::vector<std::int32_t> rows;
        for (const QModelIndex& i : Form->DataGrid()->selectionModel()->selectedIndexes()) rows.push_back(Data().GridRowToDataRow(i.row() + 1));
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    };
    using TRows = std::vector<std::int32_t>;

    // Hiding rows: the chosen data rows stay selected, hidden ones drop out.
    selectRows(3, 9);
    ASSERT_EQ(selectedDataRows(), (TRows{3, 4, 5, 6, 7, 8, 9}));
    // Triggering ViewMaskedRows here hides masked rows, as the row count dropping to 98 shows.
    Form->Action(TDataCommand::ViewMaskedRows)->trigger();
    ASSERT_EQ(Form->DataModel()->rowCount(), 98);
    // Data row 4 drops out because it is hidden; the others keep their data rows although their
    // grid rows shift.
    EXPECT_EQ(selectedDataRows(), (TRows{3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(gridSelectedDataRows(), (TRows{3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Data().GridRowToDataRow(Data().View().Row), 9);  // the current cell kept its data row
    // MarkRows marks only the selected data rows, while 2 and 4 stay masked and 10 to 12 stay
    // plain, as the loop checks.
    Form->Action(TDataCommand::MarkRows)->trigger();
    for (std::int32_t r = 1; r <= 12; ++r) {
        const bool chosen = r == 3 || (r >= 5 && r <= 9);
        const TRowTag expected = chosen ? TRowTag::rtMarked : (r == 2 || r == 4 ? TRowTag::rtMasked : TRowTag::rtNone);
        EXPECT_EQ(Data().DataColumns().GetRowTag(r), expected) << "data row " << r;
    }

    // Showing rows again that fall between the chosen ones: they were not
    // chosen, so only the current cell stays selected.
    Form->Action(TDataCommand::ViewAllRows)->trigger();
    // With all rows shown and then marked rows hidden, marked data rows 3 and 5 to 9 are gone, so
    // grid rows 2 to 4 hold data rows 2, 4 and 10.
    Form->Action(TDataCommand::ViewMarkedRows)->trigger();
    selectRows(2, 4);
    ASSERT_EQ(selectedDataRows(), (TRows{2, 4, 10}));
    const TRows before = selectedDataRows();
    // Showing marked rows again puts unchosen rows between the chosen ones, so the selection
    // shrinks to one row that was already selected.
    Form->Action(TDataCommand::ViewMarkedRows)->trigger();
    const TRows after = selectedDataRows();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(gridSelectedDataRows(), after);
    for (std::int32_t r : after) EXPECT_NE(std::find(before.begin(), before.end(), r), before.end()) << "data row " << r;

    // Nothing of the selection left: it is cleared, the current cell on a shown row.
    Form->Action(TDataCommand::ViewAllRows)->trigger();
    selectRows(2, 2);  // masked data row 2
    // Hiding masked rows removes the only selected row, so the view's selection is cleared and the
    // selection's top lands on a row that is not masked.
    Form->Action(TDataCommand::ViewMaskedRows)->trigger();
    EXPECT_EQ(Data().View().Selection, TGridRect{});
    EXPECT_NE(Data().GetGridRowTag(Data().GridSelection().Top), TRowTag::rtMasked);
}

TEST_F(FormDataTest, DraggingARowSelectionPastTheEdgeScrollsAndExtendsIt)
{
    Form->resize(600, 400);
    Form->show();
    QApplication::processEvents();
    QHeaderView* rows = Form->DataGrid()->verticalHeader();
    QWidget* viewport = rows->viewport();
    // The press is inside section 1, grid row 2, of the row header.
    const QPoint start(5, rows->sectionViewportPosition(1) + 5);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    EXPECT_EQ(Form->SelectType(), 1);
    const QPoint below(5, viewport->height() + 10);
    // Moving with the left button held below the viewport's bottom puts the form into downward
    // scrolling. AutoScrollStep is then called directly so each step can be checked.
    QMouseEvent move(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_EQ(Form->ScrollDirection(), TFormData::TScrollDirection::sdDown);

    // The first step selects down to the row the scrolling brings in.
    Form->AutoScrollStep();
    const TGridRect first = Data().GridSelection();
    EXPECT_EQ(first.Left, 1);
    EXPECT_EQ(first.Top, 2);
    EXPECT_EQ(first.Right, 3);
    // The first step keeps the selection full width from row 2 and extends it past row 3.
    EXPECT_GT(first.Bottom, 3);
    EXPECT_GT(Form->DataGrid()->rowAt(0), 0);
    // Bottom is 1-based and the model index 0-based, hence the minus one; the new bottom row must
    // lie inside the viewport.
    const QRect shown = Form->DataGrid()->visualRect(Form->DataModel()->index(first.Bottom - 1, 0));
    EXPECT_TRUE(Form->DataGrid()->viewport()->rect().contains(shown));
    // Then one row per step.
    Form->AutoScrollStep();
    EXPECT_EQ(Data().GridSelection().Bottom, first.Bottom + 1);

    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    EXPECT_EQ(Form->ScrollDirection(), TFormData::TScrollDirection::sdNone);
}

TEST_F(FormDataTest, PasteEnlargesTheDocumentAndUndoShrinksIt)
{
    Clipboard.Clip.SetText("1\t2\t3\r\n4\t5\t6\r\n");
    // Column 3, row 100 is the bottom-right cell, so a 2-by-3 paste needs 3+3-1 = 5 columns and
    // 100+2-1 = 101 rows, and cell (5, 101) receives the last value 6.
    Data().SetGridSelection({3, 100, 3, 100});
    EXPECT_EQ(Form->DataGrid()->currentIndex(), Form->DataModel()->index(99, 2));
    Form->paste();
    EXPECT_EQ(Data().ColCount(), 5);
    EXPECT_EQ(Data().DataRowCount(), 101);
    EXPECT_EQ(Form->DataModel()->columnCount(), 5);
    EXPECT_EQ(Form->DataModel()->rowCount(), 101);
    EXPECT_EQ(Cell(5, 101), "6");
    EXPECT_EQ(Undo().UndoCaption(), "Undo Paste");
    // The paste range is selected in the grid.
    const QModelIndexList selected = Form->DataGrid()->selectionModel()->selectedIndexes();
    // Two rows by three columns give six selected indexes.
    EXPECT_EQ(selected.size(), 6);

    // A single undo removes the added columns and row and restores the old cell, so (3, 100) reads
    // 400 again.
    Connection.UndoLastOperation();
    EXPECT_EQ(Data().ColCount(), 3);
    EXPECT_EQ(Data().DataRowCount(), 100);
    EXPECT_EQ(Form->DataModel()->rowCount(), 100);
    EXPECT_EQ(Cell(3, 100), "400");
}

TEST_F(FormDataTest, CopyAndPasteThroughTheGridFormat)
{
    // Left 1, top 2, right 2, bottom 3 covers columns 1 and 2 of rows 2 and 3, copied as
    // tab-separated lines ending in CRLF.
    Data().SetGridSelection({1, 2, 2, 3});
    Form->copy();
    ASSERT_TRUE(Clipboard.Clip.HasFormat(kGridClipboardFormat));
    EXPECT_EQ(Clipboard.Clip.GetText(), "102\t202\r\n103\t203\r\n");
    Data().SetGridSelection({2, 50, 2, 50});
    // Pasting at (2, 50) writes the 2-by-2 block to columns 2 and 3, rows 50 and 51, so (3, 51)
    // gets the copied 203.
    Form->paste();
    EXPECT_EQ(Cell(2, 50), "102");
    EXPECT_EQ(Cell(3, 51), "203");

    // Cut and clear are operations too.
    Data().SetGridSelection({1, 1, 1, 3});
    Form->cut();
    // The caption says "Cells" for several cells and "Cell" for one.
    EXPECT_EQ(Undo().UndoCaption(), "Undo Cut Data Cells");
    EXPECT_EQ(Cell(1, 2), "");
    Data().SetGridSelection({2, 1, 2, 1});
    Form->clear();
    EXPECT_EQ(Undo().UndoCaption(), "Undo Clear Data Cell");
    Connection.UndoLastOperation();
    EXPECT_EQ(Cell(2, 1), "201");
}

TEST_F(FormDataTest, RowTagsColourTheRowsAndVisibilityTogglesTellWhyNot)
{
    Data().SetGridSelection({1, 1, 3, 3});
    // MarkRows acts on the selection's rows 1 to 3 as one undo entry that names the range.
    Form->ExecuteCommand(TDataCommand::MarkRows);
    EXPECT_EQ(Data().GetGridRowTag(2), TRowTag::rtMarked);
    EXPECT_EQ(Undo().UndoCaption(), "Undo Change Tag of Rows 1 to 3");
    // Marked rows are painted lime (0,255,0) and masked rows red; model row 3, document row 4, is
    // still plain here.
    EXPECT_EQ(Form->DataModel()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 255, 0));
    EXPECT_NE(Form->DataModel()->index(3, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 255, 0));
    Data().SetGridSelection({1, 4, 1, 4});
    Form->ExecuteCommand(TDataCommand::MaskRows);
    EXPECT_EQ(Form->DataModel()->index(3, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    // The same tag again records nothing.
    const std::int32_t count = Undo().UndoCount();
    Form->ExecuteCommand(TDataCommand::MaskRows);
    EXPECT_EQ(Undo().UndoCount(), count);

    struct TStep {
        TDataCommand Command;
        const char* Message;  // empty: accepted
        std::int32_t Rows;    // grid rows afterwards
    };
    // Start: 3 marked, 1 masked, 96 plain. Hiding plain leaves 4 rows and hiding masked leaves 3.
    // Hiding marked would leave no tag visible, so it is refused. Showing plain gives 99 and
    // hiding it again 3. Showing masked gives 4 and hiding marked gives 1. Hiding masked is then
    // refused for the same reason.
    const TStep steps[] = {
        {TDataCommand::ViewPlainRows, "", 4},
        {TDataCommand::ViewMaskedRows, "", 3},
        {TDataCommand::ViewMarkedRows, "At least one type of tag has to be visible", 3},
        {TDataCommand::ViewPlainRows, "", 99},
        {TDataCommand::ViewPlainRows, "", 3},
        {TDataCommand::ViewMaskedRows, "", 4},
        {TDataCommand::ViewMarkedRows, "", 1},
        {TDataCommand::ViewMaskedRows, "At least one type of tag has to be visible", 1},
    };
    for (const TStep& step : steps) {
        Prompts.Messages.clear();
        Form->ExecuteCommand(step.Command);
        EXPECT_EQ(LastMessage(), step.Message);
        EXPECT_EQ(Form->DataModel()->rowCount(), step.Rows);
    }
    // RowVisibility holds just the visible tags.
    EXPECT_EQ(Data().RowVisibility(), (TRowTags{TRowTag::rtMasked}));
    EXPECT_TRUE(Form->Action(TDataCommand::ViewMaskedRows)->isChecked());
    EXPECT_FALSE(Form->Action(TDataCommand::ViewPlainRows)->isChecked());

    // With only masked rows shown rows cannot be added or inserted.
    Prompts.Messages.clear();
    Form->ExecuteCommand(TDataCommand::AddRows);
    EXPECT_EQ(LastMessage(), "Can only add rows when all rows are shown.");
    Form->ExecuteCommand(TDataCommand::InsertRows);
    EXPECT_EQ(LastMessage(), "Can not insert rows when only masked rows are shown.");

    // Only marked rows shown: the row numbers are lime.
    Form->ExecuteCommand(TDataCommand::ViewAllRows);
    Form->ExecuteCommand(TDataCommand::ViewPlainRows);
    Form->ExecuteCommand(TDataCommand::ViewMaskedRows);
    EXPECT_EQ(Form->DataModel()->headerData(0, Qt::Vertical, Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 255, 0));

    // Hiding marked rows when no plain row is left to show.
    Form->ExecuteCommand(TDataCommand::ViewAllRows);
    // Marking rows 4 to 100 leaves no plain row. With masked rows hidden, hiding marked rows would
    // show nothing, so it is refused and all 100 rows stay.
    Data().SetGridSelection({1, 4, 1, 100});
    Form->ExecuteCommand(TDataCommand::MarkRows);
    Form->ExecuteCommand(TDataCommand::ViewMaskedRows);
    Prompts.Messages.clear();
    Form->ExecuteCommand(TDataCommand::ViewMarkedRows);
    EXPECT_EQ(LastMessage(), "There are no rows to show with the selected combination of visible tags");
    EXPECT_EQ(Form->DataModel()->rowCount(), 100);
}

TEST_F(FormDataTest, StructuralCommandsRefuseToEmptyTheDocument)
{
    struct TCase {
        TGridRect Selection;
        TDataCommand Command;
        const char* Message;
        int Beeps;
    };
    // Deleting columns with all columns selected is refused with a beep; deleting rows with all
    // rows selected is refused without one. Neither changes the counts.
    const TCase cases[] = {
        {{1, 5, 3, 5}, TDataCommand::DeleteColumns, "Cannot delete all columns. At least one column must remain.", 1},
        {{2, 1, 2, 100}, TDataCommand::DeleteRows, "Cannot delete all rows. At least one row must remain.", 0},
    };
    for (const TCase& c : cases) {
        Prompts.Messages.clear();
        Prompts.Beeps = 0;
        Data().SetGridSelection(c.Selection);
        Form->ExecuteCommand(c.Command);
        EXPECT_EQ(LastMessage(), c.Message);
        EXPECT_EQ(Prompts.Beeps, c.Beeps);
        EXPECT_EQ(Data().ColCount(), 3);
        EXPECT_EQ(Data().DataRowCount(), 100);
    }

    // Deleting columns 2 and 3 leaves one column, and inserting at column 1 makes two. Two undos
    // bring back all three columns with their values, so (3, 11) reads 311.
    Data().SetGridSelection({2, 10, 3, 11});
    Form->ExecuteCommand(TDataCommand::DeleteColumns);
    EXPECT_EQ(Form->DataModel()->columnCount(), 1);
    Data().SetGridSelection({1, 1, 1, 1});
    Form->ExecuteCommand(TDataCommand::InsertColumns);
    EXPECT_EQ(Data().ColCount(), 2);
    Connection.UndoLastOperation();
    Connection.UndoLastOperation();
    EXPECT_EQ(Form->DataModel()->columnCount(), 3);
    EXPECT_EQ(Cell(3, 11), "311");

    // Three selected rows insert three rows, 103 in all, and deleting the same selection removes
    // them, so row 10 reads 110 again.
    Data().SetGridSelection({1, 10, 1, 12});
    Form->ExecuteCommand(TDataCommand::InsertRows);
    EXPECT_EQ(Form->DataModel()->rowCount(), 103);
    Form->ExecuteCommand(TDataCommand::DeleteRows);
    EXPECT_EQ(Form->DataModel()->rowCount(), 100);
    EXPECT_EQ(Cell(1, 10), "110");
}

TEST_F(FormDataTest, MenuCommandsCarryTheirKeys)
{
    struct TKey {
        TDataCommand Command;
        QKeySequence Key;
    };
    // The Delete Rows key uses KeypadModifier, so it is a different sequence from Ctrl with the
    // main-keyboard slash.
    const TKey keys[] = {
        {TDataCommand::AddColumns, QKeySequence("Ctrl+Shift+A")},
        {TDataCommand::InsertColumns, QKeySequence("Ctrl+Shift+I")},
        {TDataCommand::DeleteColumns, QKeySequence("Ctrl+Shift+D")},
        {TDataCommand::InsertRows, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {TDataCommand::DeleteRows, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash))},
        {TDataCommand::MaskRows, QKeySequence("Ctrl+Alt+M")},
        {TDataCommand::MarkRows, QKeySequence("Ctrl+Shift+M")},
        {TDataCommand::MakeRowsPlain, QKeySequence("Ctrl+Alt+U")},
        {TDataCommand::ViewMaskedRows, QKeySequence("Ctrl+Shift+U")},
        {TDataCommand::ViewMarkedRows, QKeySequence("Ctrl+Shift+V")},
        {TDataCommand::ViewPlainRows, QKeySequence("Ctrl+Shift+R")},
        {TDataCommand::CreateSeries, QKeySequence("Ctrl+Shift+E")},
        {TDataCommand::FormulaEntry, QKeySequence("Ctrl+Shift+F")},
        {TDataCommand::KsdTranscriber, QKeySequence("Ctrl+Shift+N")},
        {TDataCommand::Affinity, QKeySequence("Ctrl+Alt+A")},
        {TDataCommand::Sauerbrey, QKeySequence("Ctrl+Alt+S")},
        {TDataCommand::ModelingCenter, QKeySequence("Ctrl+M")},
    };
    for (const TKey& key : keys) EXPECT_EQ(Form->Action(key.Command)->shortcut(), key.Key) << Form->Action(key.Command)->text().toStdString();
    // The pop-up menu adds the clipboard commands in front.
    const QList<QAction*> popup = Form->PopupMenu()->actions();
    // The pop-up's first three actions are the clipboard commands; Cut appears there but not in
    // the data menu.
    ASSERT_GE(popup.size(), 3);
    EXPECT_EQ(popup[0]->text(), "Cut");
    EXPECT_EQ(popup[2]->text(), "Paste");
    EXPECT_FALSE(Form->DataMenu()->actions().contains(Form->Action(TDataCommand::Cut)));

    // Hiding the properties grid lowers the window's minimum height.
    const int withProperties = Form->minimumHeight();
    // ShowColumnProperties toggles: the first run hides the properties grid and unchecks the
    // action, the second restores the former minimum height.
    Form->ExecuteCommand(TDataCommand::ShowColumnProperties);
    EXPECT_TRUE(Form->ColPropertiesGrid()->isHidden());
    EXPECT_FALSE(Form->Action(TDataCommand::ShowColumnProperties)->isChecked());
    EXPECT_LT(Form->minimumHeight(), withProperties);
    Form->ExecuteCommand(TDataCommand::ShowColumnProperties);
    EXPECT_EQ(Form->minimumHeight(), withProperties);

    // A key runs its command: Ctrl+Shift+M marks the selected rows.
    Form->show();
    Form->activateWindow();
    // Window-context shortcuts fire only in the active window, so activation is awaited before the
    // key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->DataGrid()->setFocus();
    Data().SetGridSelection({1, 2, 1, 2});
    QTest::keyClick(Form->DataGrid(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Data().GetGridRowTag(2), TRowTag::rtMarked);
}

TEST_F(FormDataTest, CountDialogsAppendThroughTheUndoStack)
{
    std::vector<std::string> captions;
    // The hook records each caption and default text. The first call returns "2" and later calls
    // "x", so Add Columns goes from 3 to 5 and Add Rows gets text that is not an integer.
    ui::DataWindowHooks().ExecCountDialog = [&](const TCountDialogSetup& Setup, QWidget*) -> std::optional<std::string> {
        captions.push_back(Setup.Caption + "|" + Setup.DefaultText);
        return captions.size() == 1 ? "2" : "x";
    };
    Form->ExecuteCommand(TDataCommand::AddColumns);
    EXPECT_EQ(Form->DataModel()->columnCount(), 5);
    EXPECT_EQ(Undo().UndoCaption(), "Undo Add Data Columns");
    Form->ExecuteCommand(TDataCommand::AddRows);
    EXPECT_EQ(LastMessage(), "\"x\" is not a valid integer.");
    EXPECT_EQ(captions, (std::vector<std::string>{"Add Columns|4", "Add rows|100"}));
}

TEST_F(FormDataTest, TabInTheLastCellAppendsARowThatUndoKeeps)
{
    Form->show();
    Data().SetGridSelection({3, 100, 3, 100});
    const std::int32_t count = Undo().UndoCount();
    // Tab in the last cell of the last row appends a row without adding an undo entry.
    QTest::keyClick(Form->DataGrid(), Qt::Key_Tab);
    EXPECT_EQ(Form->DataModel()->rowCount(), 101);
    EXPECT_EQ(Undo().UndoCount(), count);
    // Delete clears the selection as an operation.
    Data().SetGridSelection({1, 1, 1, 1});
    // Delete on a selected cell clears it as an undoable Clear operation.
    QTest::keyClick(Form->DataGrid(), Qt::Key_Delete);
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_EQ(Undo().UndoCaption(), "Undo Clear Data Cell");
}

TEST_F(FormDataTest, TabWithTheEditorOpenInTheLastCellAppendsARowAndKeepsTheValue)
{
    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->DataGrid()->setFocus();
    Data().SetGridSelection({3, 100, 3, 100});
    // Typing 7 on the grid opens the editor with "7", and "25" makes it "725". Tab commits it to
    // (3, 100), appends row 101 because this is the last cell, and moves to that row's first
    // column.
    QTest::keyClick(Form->DataGrid(), Qt::Key_7);
    ASSERT_NE(Form->CellEditor(), nullptr);
    QTest::keyClicks(Form->CellEditor(), "25");
    QTest::keyClick(Form->CellEditor(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(Form->DataModel()->rowCount(), 101);
    EXPECT_DOUBLE_EQ(Data().DataColumns().GetValueAsDouble(3, 100), 725);
    EXPECT_EQ(Form->DataGrid()->currentIndex(), Form->DataModel()->index(100, 0));
    // Tab elsewhere still moves on without a new row.
    Data().SetGridSelection({1, 5, 1, 5});
    QTest::keyClick(Form->DataGrid(), Qt::Key_8);
    ASSERT_NE(Form->CellEditor(), nullptr);
    QTest::keyClick(Form->CellEditor(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(Form->DataModel()->rowCount(), 101);
    EXPECT_DOUBLE_EQ(Data().DataColumns().GetValueAsDouble(1, 5), 8);
}

TEST_F(FormDataTest, DraggedColumnWidthsSurviveStructuralChangesAndUndo)
{
    Form->show();
    QHeaderView* header = Form->DataGrid()->horizontalHeader();
    header->resizeSection(1, 173);  // what dragging the divider does
    // The properties grid's column follows the data column's width.
    EXPECT_EQ(Form->ColPropertiesGrid()->columnWidth(1), 173);

    Data().SetGridSelection({1, 1, 1, 1});
    // Inserting at column 1 shifts the resized column from index 1 to 2 and its width goes along;
    // undo plus UpdateGrid puts it back at index 1.
    Form->ExecuteCommand(TDataCommand::InsertColumns);
    EXPECT_EQ(Form->DataGrid()->columnWidth(2), 173);
    Connection.UndoLastOperation();
    Connection.UpdateGrid();
    EXPECT_EQ(Form->DataGrid()->columnWidth(1), 173);
    Data().SetGridSelection({2, 1, 2, 1});
    // Deleting column 2 removes the 173-wide column and another takes index 1; undo restores the
    // width in both grids.
    Form->ExecuteCommand(TDataCommand::DeleteColumns);
    EXPECT_NE(Form->DataGrid()->columnWidth(1), 173);
    Connection.UndoLastOperation();
    Connection.UpdateGrid();
    EXPECT_EQ(Form->DataGrid()->columnWidth(1), 173);
    EXPECT_EQ(Form->ColPropertiesGrid()->columnWidth(1), 173);

    // No wider than the column set keeps.
    header->resizeSection(0, 5000);
    EXPECT_EQ(Form->DataGrid()->columnWidth(0), ui::kMaxDataColumnWidth);
    EXPECT_EQ(Data().GetColWidth(1), ui::kMaxDataColumnWidth);
}

TEST_F(FormDataTest, PlainCellsKeepTheirTextReadableOnADarkPalette)
{
    // Plain cells take their text and background from the application palette, read while the dark
    // palette is set and restored before the checks.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::HighlightedText}) dark.setColor(role, Qt::white);
    QApplication::setPalette(dark);
    // Model index (5, 1) is row 6 of column 2, untagged in this fixture.
    const QModelIndex plain = Form->DataModel()->index(5, 1);
    const QColor text = plain.data(Qt::ForegroundRole).value<QBrush>().color();
    const QColor background = plain.data(Qt::BackgroundRole).value<QBrush>().color();
    QApplication::setPalette(saved);
    EXPECT_NE(text, background);
    EXPECT_EQ(text, QColor(Qt::white));
    EXPECT_EQ(background, QColor(30, 30, 30));
}

TEST(FormDataRowNumbers, TheRowNumberColumnFitsTheWidestRowNumber)
{
    TFakePrompts prompts;
    TGridData data;
    data.DataColumns().SetColCount(2);
    data.DataColumns().SetRowCount(123456);
    data.Update();
    TFormData form(data);
    form.show();
    QHeaderView* rows = form.DataGrid()->verticalHeader();
    // The needed width is the six-digit row number's text width plus the header margin on each
    // side.
    const int needed = rows->fontMetrics().horizontalAdvance(QStringLiteral("123456")) +
                       2 * rows->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows);
    EXPECT_GE(rows->width(), needed);
    // The properties grid's row header matches the data grid's row header width.
    EXPECT_EQ(form.ColPropertiesGrid()->verticalHeader()->width(), rows->width());
    // A short document keeps the usual width.
    data.DataColumns().SetRowCount(10);
    data.Update();
    // With 10 rows the header falls back to ui::kDataGridFixedColWidth.
    EXPECT_EQ(rows->width(), ui::kDataGridFixedColWidth);
}

TEST_F(FormDataTest, PrintPreviewIsInTheDataMenuAndThePopup)
{
    int previews = 0;
    ui::DataWindowHooks().ShowPrintPreview = [&](TFormData&) { ++previews; };
    QAction* preview = Form->Action(TDataCommand::PrintPreview);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(Form->DataMenu()->actions().contains(preview));
    EXPECT_TRUE(Form->PopupMenu()->actions().contains(preview));
    // Emitting aboutToShow runs the menu's pre-show update, after which Print Preview must be
    // enabled.
    emit Form->DataMenu()->aboutToShow();
    EXPECT_TRUE(preview->isEnabled());
    preview->trigger();
    EXPECT_EQ(previews, 1);
}

TEST_F(FormDataTest, PropertyEditsAreOperations)
{
    struct TCase {
        int Row;
        const char* Text;
        const char* Caption;
    };
    // Each property set through setData returns true, reads back as set and records an undo entry
    // captioned for that property.
    const TCase cases[] = {
        {ui::TColPropertiesModel::rowName, "Mass", "Undo Edit Column Name"},
        {ui::TColPropertiesModel::rowUnit, "ng/cm2", "Undo Edit Column Unit"},
        {ui::TColPropertiesModel::rowDigits, "3", "Undo Edit Column Digits"},
        {ui::TColPropertiesModel::rowFormat, "Exponent", "Undo Edit Column Format"},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(Form->PropertiesModel()->setData(Form->PropertiesModel()->index(c.Row, 1), QString(c.Text)));
        EXPECT_EQ(Form->PropertiesModel()->index(c.Row, 1).data().toString(), c.Text);
        EXPECT_EQ(Undo().UndoCaption(), c.Caption);
    }
    EXPECT_EQ(Form->DataModel()->headerData(1, Qt::Horizontal).toString().toStdString(), Data().GetDataGridAsFormatedString(2, 0));
    // The same text again records nothing.
    const std::int32_t count = Undo().UndoCount();
    // Setting the same name again returns false and records nothing.
    EXPECT_FALSE(Form->PropertiesModel()->setData(Form->PropertiesModel()->index(0, 1), QString("Mass")));
    EXPECT_EQ(Undo().UndoCount(), count);
    // Undoing the latest entry reverts the format edit, so the format no longer reads Exponent.
    Connection.UndoLastOperation();
    EXPECT_NE(Form->PropertiesModel()->index(ui::TColPropertiesModel::rowFormat, 1).data().toString(), "Exponent");

    // Offset and scale go through their dialog.
    ui::DataWindowHooks().ExecOffsetAndScaleDialog = [](TOffsetAndScaleForm& F, QWidget*) {
        EXPECT_TRUE(F.FocusOnOffset());
        F.ledtDeltaOffset = "5";
        return F.Confirm(true) != 0;
    };
    Form->EditOffsetAndScale(1, true);
    EXPECT_DOUBLE_EQ(Data().GetColOffset(1), 5);
    EXPECT_EQ(Undo().UndoCaption(), "Undo Offset and Scale Column [1]");
}

TEST_F(FormDataTest, SettingsBlockRestoresPlacementAndSelection)
{
    // height, left, top, width, then the selection left, top, right, bottom
    TMemoryStream stream = TBytes().Block(ui::kDataWindowSettingsBlockID, 1).I32(250).I32(10).I32(20).I32(300).I32(1).I32(5).I32(2).I32(8).Stream();
    Form->ReadFormSettingsFromStream(stream);
    EXPECT_EQ(Form->pos(), QPoint(10, 20));
    // The restored size is bounded by the form's own limits, so the expectation applies the same
    // bounding.
    EXPECT_EQ(Form->size(), QSize(300, 250).boundedTo(Form->maximumSize()).expandedTo(Form->minimumSize()));
    EXPECT_EQ(Data().GridSelection(), (TGridRect{1, 5, 2, 8}));
    // Columns 1 and 2 by rows 5 to 8 give 2*4 = 8 selected indexes.
    EXPECT_EQ(Form->DataGrid()->selectionModel()->selectedIndexes().size(), 8);

    TMemoryStream newer = TBytes().Block(ui::kDataWindowSettingsBlockID, 2).Stream();
    // Version 2 is rejected with an exception.
    EXPECT_THROW(Form->ReadFormSettingsFromStream(newer), std::exception);

    // Through the document set's hook: the bundle's window, or dropped.
    EXPECT_EQ(ui::DataWindowOf(Data()), Form.get());
    TMemoryStream again = TBytes().Block(ui::kDataWindowSettingsBlockID, 1).I32(250).I32(30).I32(40).I32(300).I32(2).I32(3).I32(2).I32(4).Stream();
    ui::ReadDataWindowSettings(Connection, again);
    EXPECT_EQ(Form->pos(), QPoint(30, 40));
    EXPECT_EQ(Data().GridSelection(), (TGridRect{2, 3, 2, 4}));
    Form.reset();
    TMemoryStream dropped = TBytes().Block(ui::kDataWindowSettingsBlockID, 1).I32(250).I32(30).I32(40).I32(300).I32(2).I32(3).I32(2).I32(4).I32(77).Stream();
    ui::ReadDataWindowSettings(Connection, dropped);
    // With no form left the block is still read off: the trailing 77 is the next integer, so
    // exactly the block's eight values were skipped.
    EXPECT_EQ(ReadInteger(dropped), 77);
}

TEST_F(FormDataTest, StartRectangleFollowsTheSizeRules)
{
    struct TCase {
        TWindowRect Stored, Expected;
    };
    // Negative left and top move to 0. With the arguments 800 and 100 used here, stored heights 50
    // and 900 both come out as 400.
    const TCase cases[] = {
        {{-5, -7, 650, 299}, {0, 0, 650, 299}},
        {{10, 10, 650, 50}, {10, 10, 650, 400}},   // not above the minimum
        {{10, 10, 650, 900}, {10, 10, 650, 400}},  // not below the screen
    };
    for (const TCase& c : cases) {
        const TWindowRect r = TFormData::StartRect(c.Stored, 800, 100);
        EXPECT_EQ(r.Left, c.Expected.Left);
        EXPECT_EQ(r.Top, c.Expected.Top);
        EXPECT_EQ(r.Height, c.Expected.Height);
    }
    // The window never grows beyond its content.
    EXPECT_GE(Form->maximumHeight(), 100 * ui::kDataGridRowHeight);
    Data().SetDataRowCount(2);
    EXPECT_LT(Form->maximumHeight(), 20 * ui::kDataGridRowHeight);
}

TEST_F(FormDataTest, AChildWindowStartsWhereItWasAndGivesItsRectangleBack)
{
    std::optional<TWindowRect> written;
    // The getter supplies the main settings' rectangle, and the setter records what a closing
    // child window writes back.
    ui::DataWindowHooks().GetFormGridProperties = [] { return TWindowRect{5, 6, 300, 50}; };
    ui::DataWindowHooks().SetFormGridProperties = [&](const TWindowRect& Rect) { written = Rect; };
    // The fixture's form is dropped so the sub-windows below are the only data windows on the
    // document.
    Form.reset();
    QMdiArea area;
    area.resize(1000, 800);
    area.show();

    // A document read from a file brings its placement along.
    TStoredFormProps props;
    // With stored props the window opens at frmLeft and frmTop. Moving it updates the stored
    // props, and deleting the sub-window writes the final rectangle through SetFormGridProperties.
    props.FHasStoredFormProps = true;
    props.frmLeft = 10;
    props.frmTop = 20;
    props.frmWidth = 250;
    props.frmHeight = 240;
    Data().SetStoredFormProps(props);
    QMdiSubWindow* sub = area.addSubWindow(new TFormData(Data()));
    sub->show();
    QApplication::processEvents();
    EXPECT_EQ(sub->pos(), QPoint(10, 20));
    sub->move(30, 40);
    EXPECT_EQ(Data().StoredFormProps().frmLeft, 30);
    delete sub;
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->Left, 30);
    EXPECT_EQ(written->Top, 40);

    // Without one the main settings' rectangle is used.
    Data().SetStoredFormProps({});
    sub = area.addSubWindow(new TFormData(Data()));
    sub->show();
    QApplication::processEvents();
    EXPECT_EQ(sub->pos(), QPoint(5, 6));
    EXPECT_GT(sub->height(), 50);
    delete sub;
}

TEST_F(FormDataTest, PrintWritesPages)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.pdf");
    // The setup hook sends output to a PDF in the temporary directory and returns true to go on
    // printing; it is reset afterwards for later tests.
    ui::SetPrinterSetup([&](QPrinter& Printer, QWidget*) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(file);
        return true;
    });
    Data().SetGridSelection({1, 1, 2, 5});
    Form->Print();
    ui::SetPrinterSetup({});
    EXPECT_GT(QFile(file).size(), 0);
    // Printing leaves landscape orientation and font size 7 in the form's print settings.
    EXPECT_EQ(Form->PrintSettings().Orientation, kPrintOrientationLandscape);
    EXPECT_EQ(Form->PrintSettings().FontSize, 7);
}

TEST(FormDataLarge, AMillionRowsAreShownWithoutACopy)
{
    TFakePrompts prompts;
    TGridData data;
    data.DataColumns().SetColCount(2);
    data.DataColumns().SetRowCount(1000000);
    // Only the last row gets a value. The model reads 0-based row 999999 straight from the store,
    // and a later write shows without notifying the model.
    data.DataColumns().SetValueAsDouble(2, 1000000, 3.25);
    data.Update();
    TFormData form(data);
    EXPECT_EQ(form.DataModel()->rowCount(), 1000000);
    EXPECT_EQ(form.DataModel()->index(999999, 1).data().toString().toStdString(), data.GetDataGridAsFormatedString(2, 1000000));
    form.resize(640, 480);
    form.show();
    // Scrolling to the bottom paints the last rows before the stored value changes.
    form.DataGrid()->scrollToBottom();
    QApplication::processEvents();
    // Changing the store is seen at once: the model holds no values of its own.
    data.DataColumns().SetValueAsDouble(2, 1000000, 7.5);
    EXPECT_EQ(form.DataModel()->index(999999, 1).data().toString().toStdString(), data.GetDataGridAsFormatedString(2, 1000000));
    EXPECT_NE(data.GetDataGridAsFormatedString(2, 1000000), "3.25");
}

TEST(FormDataScreenshot, GeneratedMeasurement)
{
    TFakePrompts prompts;
    TClipboardGuard clipboard;
    QTemporaryDir dir;
    synth::TSynthOptions options;
    // A synthetic recording of 400 rows with overtones 1, 3, 5 and 7 is written as a binary file
    // and loaded through the registered readers, so the image shows an imported document.
    options.Rows = 400;
    options.Overtones = {1, 3, 5, 7};
    const std::string file = dir.filePath("film.ksd").toStdString();
    synth::WriteKsdBinary(synth::MakeRecording(options), file, {});
    RegisterAcquisitionReaders();
    TFakeWindowHost host;
    TDataConnection connection(host);
    connection.LoadDataFile(file, "", false);
    TGridData& data = *connection.GridData();
    ASSERT_GT(data.ColCount(), 4);
    // A selection, marked rows 8 and 9 and masked row 12 put tag and selection colours into the
    // image saved under ScreenshotDir.
    data.SetGridSelection({1, 20, 3, 26});
    data.SetDataGridRowTag(8, TRowTag::rtMarked);
    data.SetDataGridRowTag(9, TRowTag::rtMarked);
    data.SetDataGridRowTag(12, TRowTag::rtMasked);

    TFormData form(data);
    form.SetDataConnection(&connection);
    // Lifting the maximum size lets the window reach 1280 by 800 whatever its content limits.
    form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form.resize(1280, 800);
    form.show();
    QApplication::processEvents();
    const QString path = ScreenshotDir() + "/datawindow.png";
    ASSERT_TRUE(form.grab().save(path));
}


// The grid draws its cells itself: tag colours, the darker selection colours
// of tagged rows, and the numbers.
TEST_F(FormDataTest, CellsArePaintedWithTagAndSelectionColours)
{
    // Rows 1 and 2 are marked and rows 3 and 4 masked.
    Data().SetGridSelection({1, 1, 3, 2});
    Form->ExecuteCommand(TDataCommand::MarkRows);
    Data().SetGridSelection({1, 3, 3, 4});
    Form->ExecuteCommand(TDataCommand::MaskRows);
    Form->resize(600, 500);
    Form->show();
    QApplication::processEvents();

    QTableView* grid = Form->DataGrid();
    const auto index = [this](int Row, int Col) { return Form->DataModel()->index(Row, Col); };
    // The current index moves to row 7 without selecting, so only the two cells selected below are
    // highlighted.
    grid->selectionModel()->setCurrentIndex(index(6, 0), QItemSelectionModel::NoUpdate);
    // Row 2, column 3 is a marked row and row 4, column 3 a masked one, which gives the two darker
    // selection colours checked below.
    grid->selectionModel()->select(QItemSelection(index(1, 2), index(1, 2)), QItemSelectionModel::ClearAndSelect);
    grid->selectionModel()->select(QItemSelection(index(3, 2), index(3, 2)), QItemSelectionModel::Select);
    grid->scrollToTop();
    QApplication::processEvents();

    const QImage image = grid->viewport()->grab().toImage();
    // Samples two pixels in from a cell's top-left corner, inside the cell and away from its
    // border.
    const auto corner = [&](int Row, int Col) {
        const QRect cell = grid->visualRect(index(Row, Col));
        return image.pixelColor(cell.left() + 2, cell.top() + 2);
    };
    EXPECT_EQ(corner(0, 0), QColor(0, 255, 0));      // marked
    EXPECT_EQ(corner(2, 0), QColor(255, 0, 0));      // masked
    EXPECT_EQ(corner(1, 2), QColor(128, 128, 0));    // marked and selected
    EXPECT_EQ(corner(3, 2), QColor(128, 0, 128));    // masked and selected

    // A plain cell shows its number: some pixels differ from the background.
    const QRect plain = grid->visualRect(index(9, 1));
    const QColor background = image.pixelColor(plain.left() + 2, plain.top() + 2);
    int inked = 0;
    // Counts the pixels of row 10, column 2 that differ from its sampled background; more than 20
    // means a number was drawn.
    for (int y = plain.top(); y < plain.bottom(); ++y)
        for (int x = plain.left(); x < plain.right(); ++x) inked += image.pixelColor(x, y) != background ? 1 : 0;
    EXPECT_GT(inked, 20);
}

}  // namespace
}  // namespace kelvix::testing
