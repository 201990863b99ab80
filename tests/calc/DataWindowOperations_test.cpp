/*
 * Tests the undoable operations of the data window on a CalcTest document whose cells hold
 * CellValue(col, row). Each operation is passed to TUndo::AddOperation, which returns true only
 * when something was changed and recorded. The test then undoes and redoes it and checks that the
 * document returns exactly to its states before and after. Fakes act as the row offset dialog, the
 * series window, and a clipboard whose text cannot be read. Operation names are checked through
 * the Undo and Redo captions. Refused or empty operations must leave the stack empty and, where
 * expected, show one warning or error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CalcTestSupport.h"
#include "core/base/Errors.h"

namespace kelvix::testing {
namespace {

// Counts how often it is shown and returns the preset offsets; an unset Offsets acts as a
// cancelled dialog.
class TFakeRowOffsetDialog : public IRowOffsetDialog {
public:
    std::optional<std::vector<double>> Execute(TGridData&) override
    {
        ++Shown;
        return Offsets;
    }
    std::optional<std::vector<double>> Offsets;
    int Shown = 0;
};

// Reports a fixed column and row range, with a generator that returns the position i unchanged.
class TFakeSeriesWindow : public ISeriesWindow {
public:
    std::int32_t ColIndex() const override { return Col; }
    std::int32_t FirstRowIndex() const override { return First; }
    std::int32_t LastRowIndex() const override { return Last; }
    bool SkipMaskedRows() const override { return Skip; }
    TSeriesGenerator SeriesGenerator() const override
    {
        return [](std::int32_t i) { return static_cast<double>(i); };
    }
    std::int32_t Col = 1, First = 1, Last = 1;
    bool Skip = false;
};

// A clipboard whose text cannot be read.
class TBrokenTextClipboard : public TMemoryClipboard {
public:
    // Reading the text throws, which drives the failure path of pasting into an open cell editor.
    std::string GetText() const override { throw Exception("clipboard busy"); }
};

using DataWindowOperationTest = CalcTest;

// ---- cells ------------------------------------------------------------------

TEST_F(DataWindowOperationTest, EditDataCellRestoresTheOldValue)
{
    MakeDocument(3, 5);
    Select(2, 3, 2, 3);
    // The constructor takes the row before the column, while the name shows column:row. The
    // operation is added before 7.5 is written, so undo brings back the value from before the edit
    // and redo brings back 7.5.
    auto op = std::make_unique<TEditDataCell>(Grid, 3, 2);
    EXPECT_EQ(op->GetOperationName(), "Edit Data Cell 2:3");
    ASSERT_TRUE(Undo.AddOperation(std::move(op)));
    Grid.SetDataGridAsFullString(2, 3, "7.5");

    EXPECT_EQ(Undo.UndoCaption(), "Undo Edit Data Cell 2:3");
    EXPECT_TRUE(Undo.UndoLastOperation());
    EXPECT_EQ(Value(2, 3), CellValue(2, 3));
    EXPECT_TRUE(Undo.RedoLastOperation());
    EXPECT_EQ(Value(2, 3), 7.5);
}

TEST_F(DataWindowOperationTest, AFailingExchangeReturnsFalseAndStillMoves)
{
    MakeDocument(2, 5);
    Select(1, 5, 1, 5);
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TEditDataCell>(Grid, 5, 1)));
    Grid.SetDataRowCount(3);  // behind the stack's back: row 5 is gone
    // The exchange fails because row 5 no longer exists, yet the operation still moves to the redo
    // side under the same name.
    EXPECT_FALSE(Undo.UndoLastOperation());
    EXPECT_EQ(Grid.DataRowCount(), 3);
    EXPECT_EQ(Undo.RedoCaption(), "Redo Edit Data Cell 1:5");
}

TEST_F(DataWindowOperationTest, CutNamesFollowTheSelection)
{
    MakeDocument(3, 5);
    // A single cell gives the singular name, and any larger selection gives the plural, whether it
    // spans rows or columns.
    struct {
        TGridRect Selection;
        const char* Cut;
        const char* Clear;
    } const cases[] = {
        {{2, 2, 2, 2}, "Cut Data Cell", "Clear Data Cell"},
        {{2, 1, 2, 4}, "Cut Data Cells", "Clear Data Cells"},
        {{1, 3, 3, 3}, "Cut Data Cells", "Clear Data Cells"},
    };
    for (const auto& c : cases) {
        Grid.SetGridSelection(c.Selection);
        ASSERT_TRUE(Undo.AddOperation(std::make_unique<TCut>(Grid)));
        EXPECT_EQ(Undo.UndoCaption(), std::string("Undo ") + c.Cut);
        // Undone at once so that every case starts from the same document.
        Undo.UndoLastOperation();
        ASSERT_TRUE(Undo.AddOperation(std::make_unique<TClear>(Grid)));
        EXPECT_EQ(Undo.UndoCaption(), std::string("Undo ") + c.Clear);
        Undo.UndoLastOperation();
    }
}

TEST_F(DataWindowOperationTest, CutCopiesClearsAndUndoes)
{
    MakeDocument(3, 5);
    Select(2, 2, 3, 3);
    // Cut puts the selection on the clipboard in the grid format and empties only the selected
    // cells; column 1 lies outside the selection and keeps its value.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TCut>(Grid)));
    EXPECT_TRUE(Clip.HasFormat(kGridClipboardFormat));
    EXPECT_TRUE(IsEmptyValue(Value(2, 2)));
    EXPECT_TRUE(IsEmptyValue(Value(3, 3)));
    EXPECT_EQ(Value(1, 2), CellValue(1, 2));

    Undo.UndoLastOperation();
    EXPECT_EQ(Value(2, 2), CellValue(2, 2));
    EXPECT_EQ(Value(3, 3), CellValue(3, 3));
    Undo.RedoLastOperation();
    // Redo empties the cells again, and (3,2) is one of them.
    EXPECT_TRUE(IsEmptyValue(Value(3, 2)));
}

TEST_F(DataWindowOperationTest, EditorCutAndClearActOnTheEditorText)
{
    MakeDocument(2, 2);
    Select(1, 1, 1, 1);
    TGridViewState& view = Grid.View();
    // With the editor open, Cut and Clear work on the editor's selected text instead of the grid,
    // and AddOperation returns false because nothing undoable happened. Start 1 and length 2
    // select "23" in "12345", and it is cut to the clipboard as plain text.
    view.EditorOpen = true;
    view.EditorText = "12345";
    view.EditorSelStart = 1;
    view.EditorSelLength = 2;

    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TCut>(Grid)));
    EXPECT_EQ(view.EditorText, "145");
    EXPECT_EQ(Clip.GetText(), "23");
    EXPECT_FALSE(Clip.HasFormat(kGridClipboardFormat));

    // Clear removes the "1" without touching the clipboard, which still holds "23" from the cut.
    view.EditorSelStart = 0;
    view.EditorSelLength = 1;
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TClear>(Grid)));
    EXPECT_EQ(view.EditorText, "45");
    EXPECT_EQ(Clip.GetText(), "23");
    EXPECT_EQ(Value(1, 1), CellValue(1, 1));
    EXPECT_EQ(Undo.UndoCount(), 0);
}

// ---- paste --------------------------------------------------------------------

TEST_F(DataWindowOperationTest, PasteBeyondTheLastColumnEnlargesAndUndoRestores)
{
    MakeDocument(5, 4);
    const std::string name5 = Grid.GetColName(5);
    // A block of 3 columns by 2 rows pasted at column 5 of a 5-column document needs columns 5 to
    // 7, so two columns are added. Values are stored column by column, so 1 and 2 land in column
    // 5, 3 and 4 in column 6, and 5 and 6 in column 7. That gives (5,2) = 1, (6,2) = 3 and (7,3) =
    // 6, and the selection then covers the pasted block.
    Clip.SetContents({{kGridClipboardFormat, GridBlock(3, 2, {1, 2, 3, 4, 5, 6}, {0, 0})}}, "");
    Select(5, 2, 5, 2);

    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TPaste>(Grid)));
    EXPECT_EQ(Undo.UndoCaption(), "Undo Paste");
    ASSERT_EQ(Grid.ColCount(), 7);
    EXPECT_EQ(Value(5, 2), 1);
    EXPECT_EQ(Value(7, 3), 6);
    EXPECT_EQ(Grid.GridSelection(), (TGridRect{5, 2, 7, 3}));
    const std::string name7 = Grid.GetColName(7);

    // Undo removes the added columns and restores the overwritten cells and the name of column 5.
    Undo.UndoLastOperation();
    EXPECT_EQ(Grid.ColCount(), 5);
    EXPECT_EQ(Grid.DataRowCount(), 4);
    EXPECT_EQ(Value(5, 2), CellValue(5, 2));
    EXPECT_EQ(Value(5, 3), CellValue(5, 3));
    EXPECT_EQ(Grid.GetColName(5), name5);

    // Redo brings back the whole block, the added columns included.
    Undo.RedoLastOperation();
    ASSERT_EQ(Grid.ColCount(), 7);
    EXPECT_EQ(Value(6, 2), 3);
    EXPECT_EQ(Value(7, 3), 6);
    EXPECT_EQ(Grid.GetColName(7), name7);
}

TEST_F(DataWindowOperationTest, PasteBelowTheLastRowAddsRows)
{
    MakeDocument(2, 3);
    // Without the grid format, tab-separated text with CRLF line ends is used. Two rows pasted at
    // row 3 of 3 need a fourth row, which is added and removed again on undo.
    Clip.SetText("1\t2\r\n3\t4\r\n");
    Select(1, 3, 1, 3);
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TPaste>(Grid)));
    EXPECT_EQ(Grid.DataRowCount(), 4);
    EXPECT_EQ(Value(2, 4), 4);
    Undo.UndoLastOperation();
    EXPECT_EQ(Grid.DataRowCount(), 3);
    EXPECT_EQ(Value(1, 3), CellValue(1, 3));
    Undo.RedoLastOperation();
    EXPECT_EQ(Grid.DataRowCount(), 4);
    EXPECT_EQ(Value(1, 4), 3);
}

TEST_F(DataWindowOperationTest, PasteWithoutGridDataWarns)
{
    MakeDocument(2, 2);
    Select(1, 1, 1, 1);
    // The clipboard holds neither a grid block nor text, so there is one warning and nothing is
    // recorded.
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TPaste>(Grid)));
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Cannot paste data. Invalid format on clipboard."}));
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Warning);
    EXPECT_EQ(Undo.UndoCount(), 0);
}

TEST_F(DataWindowOperationTest, PasteWithoutCurrentCellDoesNothing)
{
    MakeDocument(2, 2);
    Clip.SetText("1\r\n");
    // With no selection and current cell 0,0 there is nowhere to paste, so the paste returns false
    // without any message.
    Grid.View().Selection = {};
    Grid.View().Col = 0;
    Grid.View().Row = 0;
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TPaste>(Grid)));
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(DataWindowOperationTest, SingleValueGoesIntoAnOpenEditor)
{
    MakeDocument(2, 2);
    Select(1, 1, 1, 1);
    // A one-value block pasted while the editor is open replaces the editor's selection with the
    // value's text. "23" in "1234" becomes "9.5", and the caret is placed after the inserted text,
    // at 1 + 3 = 4. The grid itself is unchanged.
    Clip.SetContents({{kGridClipboardFormat, GridBlock(1, 1, {9.5}, {0})}}, "9.5\r\n");
    TGridViewState& view = Grid.View();
    view.EditorOpen = true;
    view.EditorText = "1234";
    view.EditorSelStart = 1;
    view.EditorSelLength = 2;

    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TPaste>(Grid)));
    EXPECT_EQ(view.EditorText, "19.54");
    EXPECT_EQ(view.EditorSelStart, 4);
    EXPECT_TRUE(view.EditorOpen);
    EXPECT_EQ(Value(1, 1), CellValue(1, 1));
    EXPECT_EQ(Undo.UndoCount(), 0);
}

TEST_F(DataWindowOperationTest, AFailedEditorPasteWarns)
{
    MakeDocument(2, 2);
    Select(1, 1, 1, 1);
    TBrokenTextClipboard broken;
    broken.SetContents({{kGridClipboardFormat, GridBlock(1, 1, {9.5}, {0})}}, "9.5\r\n");
    // Replaces Clip for this test only; the fixture's destructor resets the clipboard to none.
    SetClipboard(&broken);
    Grid.View().EditorOpen = true;
    Grid.View().EditorText = "1";

    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TPaste>(Grid)));
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Could not paste clipboard."}));
    EXPECT_EQ(Grid.View().EditorText, "1");
}

TEST_F(DataWindowOperationTest, ARefusedPasteLeavesTheDocumentAsItWas)
{
    MakeDocument(2, 3);
    // Only masked rows are shown, and the block has 2 rows. The paste is refused with the message,
    // and the 4-column block adds no columns and changes no values.
    SetTag(2, TRowTag::rtMasked);
    SetTag(3, TRowTag::rtMasked);
    Grid.SetRowVisibility({TRowTag::rtMasked});
    Clip.SetContents({{kGridClipboardFormat, GridBlock(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0})}}, "");
    Select(1, 2, 1, 2);

    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TPaste>(Grid)));
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Cannot paste data with more than one row when only masked rows are shown."}));
    EXPECT_EQ(Grid.ColCount(), 2);
    EXPECT_EQ(Grid.DataRowCount(), 3);
    EXPECT_EQ(Value(1, 3), CellValue(1, 3));
}

// ---- column properties -------------------------------------------------------------

TEST_F(DataWindowOperationTest, ColumnPropertiesAreNamedSetAndUndone)
{
    MakeDocument(3, 2);
    struct {
        std::int32_t Type;
        const char* Value;
        const char* Name;
    } const cases[] = {
        {0, "Freq", "Edit Column Name"},
        {1, "Hz", "Edit Column Unit"},
        {2, "4", "Edit Column Digits"},
        {3, "Fixed", "Edit Column Format"},
    };
    // Types 0 to 3 change the name, unit, digits and value format, each under its own operation
    // name. Every change must alter the properties, and undo and redo must restore the exact
    // properties from before and after.
    for (const auto& c : cases) {
        const TDataColumnProperties before = Grid.DataColumns().GetColumnByIndex(2)->Properties();
        ASSERT_TRUE(Undo.AddOperation(std::make_unique<TColsFormat>(Grid, c.Type, c.Value, 2))) << c.Name;
        EXPECT_EQ(Undo.UndoCaption(), std::string("Undo ") + c.Name);
        const TDataColumnProperties after = Grid.DataColumns().GetColumnByIndex(2)->Properties();
        EXPECT_NE(after, before);
        Undo.UndoLastOperation();
        EXPECT_EQ(Grid.DataColumns().GetColumnByIndex(2)->Properties(), before) << c.Name;
        Undo.RedoLastOperation();
        EXPECT_EQ(Grid.DataColumns().GetColumnByIndex(2)->Properties(), after) << c.Name;
    }
    EXPECT_EQ(Grid.GetColName(2), "Freq");
    EXPECT_EQ(Grid.GetColUnit(2), "Hz");
    EXPECT_EQ(Grid.GetColDigits(2), 4);
    EXPECT_EQ(Grid.GetColValueFormat(2), TValueFormat::vfFixed);
    // Changing column properties leaves the stored values untouched.
    EXPECT_EQ(Value(2, 1), CellValue(2, 1));
}

TEST_F(DataWindowOperationTest, ColumnPropertyFailures)
{
    MakeDocument(2, 2);
    // A type outside 0 to 3 throws this text both when the name is asked for and when AddOperation
    // runs the operation. A digit count that is not a number, such as "four", throws too.
    TColsFormat bad(Grid, 4, "x", 1);
    EXPECT_THROW_TEXT(bad.GetOperationName(), Exception, "Unvalid property type in undo operation");
    EXPECT_THROW_TEXT(Undo.AddOperation(std::make_unique<TColsFormat>(Grid, -1, "x", 1)), Exception,
                      "Unvalid property type in undo operation");
    EXPECT_THROW(Undo.AddOperation(std::make_unique<TColsFormat>(Grid, 2, "four", 1)), Exception);

    // A name that another column has is refused by the document: nothing to record.
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TColsFormat>(Grid, 0, Grid.GetColName(2), 1)));
    EXPECT_EQ(Undo.UndoCount(), 0);
}

// ---- offset and scale, row offset ----------------------------------------------------

TEST_F(DataWindowOperationTest, OffsetAndScaleRecalculateKeepsTheQuantity)
{
    MakeDocument(2, 3);
    // 0.1 has no exact binary form, so any arithmetic on the way back would show in the bit
    // comparison after undo.
    Grid.DataColumns().SetValueAsDouble(2, 3, 0.1);
    // Recalculate mode (true) sets scale 3 and offset 0.7 and converts the stored values so that
    // value * 3 + 0.7 keeps the old quantity. Row 1's 201.25, for example, becomes (201.25 - 0.7)
    // / 3. The [2] in the name is the column index.
    auto op = std::make_unique<TOffsetAndScale>(Grid, true, 3.0, 0.7, 2);
    EXPECT_EQ(op->GetOperationName(), "Offset and Scale Column [2]");
    ASSERT_TRUE(Undo.AddOperation(std::move(op)));
    EXPECT_EQ(Grid.GetColScale(2), 3.0);
    EXPECT_EQ(Grid.GetColOffset(2), 0.7);
    EXPECT_NEAR(Value(2, 1) * 3.0 + 0.7, CellValue(2, 1), 1e-12);

    Undo.UndoLastOperation();
    EXPECT_EQ(Grid.GetColScale(2), 1.0);
    EXPECT_EQ(Grid.GetColOffset(2), 0.0);
    EXPECT_EQ(Bits(Value(2, 3)), Bits(0.1));  // exactly, not converted back
    EXPECT_EQ(Bits(Value(2, 1)), Bits(CellValue(2, 1)));
    Undo.RedoLastOperation();
    EXPECT_EQ(Grid.GetColScale(2), 3.0);
}

TEST_F(DataWindowOperationTest, OffsetAndScaleSetKeepsTheValues)
{
    MakeDocument(2, 3);
    // Set mode (false) changes only scale and offset; the stored values stay as they were.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TOffsetAndScale>(Grid, false, 2.0, 5.0, 1)));
    EXPECT_EQ(Grid.GetColScale(1), 2.0);
    EXPECT_EQ(Grid.GetColOffset(1), 5.0);
    EXPECT_EQ(Value(1, 2), CellValue(1, 2));
    Undo.UndoLastOperation();
    EXPECT_EQ(Grid.GetColScale(1), 1.0);
    EXPECT_EQ(Grid.GetColOffset(1), 0.0);
}

TEST_F(DataWindowOperationTest, RowOffsetSubtractsFromShownValues)
{
    MakeDocument(3, 3);
    Grid.DataColumns().SetValueAsDouble(2, 2, 0.1);
    Grid.DataColumns().GetColumnByIndex(2)->SetScale(2.0);
    TFakeRowOffsetDialog dialog;
    // The dialog asks for offset 0.5 on column 2 only, and column 2 has scale 2. Columns with
    // offset 0 keep their values.
    dialog.Offsets = std::vector<double>{0, 0.5, 0};
    auto op = std::make_unique<TRowOffset>(Grid, dialog);
    EXPECT_EQ(op->GetOperationName(), "Row Offset");
    ASSERT_TRUE(Undo.AddOperation(std::move(op)));

    // 0.5 is taken off every stored value of the column. The column offset grows by 0.5 * 2 = 1,
    // so each cell's quantity stays the same.
    EXPECT_EQ(Value(2, 1), CellValue(2, 1) - 0.5);
    EXPECT_NEAR(Value(2, 2), 0.1 - 0.5, 1e-15);
    EXPECT_EQ(Grid.GetColOffset(2), 1.0);  // q = v * 2 + 1 is unchanged
    EXPECT_EQ(Grid.GetColScale(2), 2.0);
    EXPECT_EQ(Value(1, 1), CellValue(1, 1));

    Undo.UndoLastOperation();
    EXPECT_EQ(Bits(Value(2, 2)), Bits(0.1));
    EXPECT_EQ(Value(2, 1), CellValue(2, 1));
    EXPECT_EQ(Grid.GetColOffset(2), 0.0);
    Undo.RedoLastOperation();
    EXPECT_EQ(Value(2, 3), CellValue(2, 3) - 0.5);
}

TEST_F(DataWindowOperationTest, RowOffsetWithNothingToDo)
{
    MakeDocument(2, 2);
    TFakeRowOffsetDialog dialog;  // cancelled
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TRowOffset>(Grid, dialog)));
    // All-zero offsets count as nothing to do: the dialog was shown, but there is neither an
    // operation nor a message.
    dialog.Offsets = std::vector<double>{0, 0};
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TRowOffset>(Grid, dialog)));
    EXPECT_EQ(dialog.Shown, 2);
    EXPECT_TRUE(Prompts.Messages.empty());

    SetTag(1, TRowTag::rtMasked);
    SetTag(2, TRowTag::rtMasked);
    // Every row is masked while only untagged rows are shown. The operation stops with an error
    // before the dialog is shown, so Shown stays at 2.
    Grid.SetRowVisibility({TRowTag::rtNone});
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TRowOffset>(Grid, dialog)));
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"There are no visible rows!"}));
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(dialog.Shown, 2);
    EXPECT_EQ(Undo.UndoCount(), 0);
}

// ---- columns -------------------------------------------------------------------------

TEST_F(DataWindowOperationTest, DeletedColumnsComeBackWithValuesNamesAndTags)
{
    MakeDocument(5, 4);
    // The tags on rows 2 and 3 let undo be checked for restoring tags along with values, names and
    // column properties.
    SetTag(2, TRowTag::rtMasked);
    SetTag(3, TRowTag::rtMarked);
    Grid.SetColName(3, "Third");
    const TDataColumnProperties props2 = Grid.DataColumns().GetColumnByIndex(2)->Properties();
    const std::string name4 = Grid.GetColName(4);
    // Two selected columns give the plural name, and the old column 4 moves to index 2.
    Select(2, 1, 3, 4);

    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TDeleteCols>(Grid)));
    EXPECT_EQ(Undo.UndoCaption(), "Undo Delete Columns");
    EXPECT_EQ(Grid.ColCount(), 3);
    EXPECT_EQ(Grid.GetColName(2), name4);

    Undo.UndoLastOperation();
    ASSERT_EQ(Grid.ColCount(), 5);
    EXPECT_EQ(Grid.DataColumns().GetColumnByIndex(2)->Properties(), props2);
    EXPECT_EQ(Grid.GetColName(3), "Third");
    EXPECT_EQ(Grid.GetColName(4), name4);
    for (std::int32_t r = 1; r <= 4; ++r) {
        EXPECT_EQ(Value(2, r), CellValue(2, r));
        EXPECT_EQ(Value(3, r), CellValue(3, r));
    }
    EXPECT_EQ(Tag(2), TRowTag::rtMasked);
    EXPECT_EQ(Tag(3), TRowTag::rtMarked);

    // One selected column gives the singular name.
    Select(4, 1, 4, 1);
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TDeleteCols>(Grid)));
    EXPECT_EQ(Undo.UndoCaption(), "Undo Delete Data Column");
}

TEST_F(DataWindowOperationTest, AddColumnNames)
{
    MakeDocument(3, 2);
    struct {
        std::int32_t Count, Index;
        const char* Name;
    } const cases[] = {
        {1, 4, "Add Data Column"},
        {2, 4, "Add Data Columns"},
        {1, 1, "Insert Column"},
        {3, 2, "Insert Columns"},
    };
    // The count decides between singular and plural. An index of 4, one past the last of 3
    // columns, means adding at the end; a lower index means inserting.
    for (const auto& c : cases) EXPECT_EQ(TAddCols(Grid, c.Count, c.Index).GetOperationName(), c.Name);
    try {
        // Index 5 lies beyond ColCount + 1 and fails KX_ASSERT at construction; only the start of
        // the message is compared.
        TAddCols(Grid, 1, 5);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid column index when adding rows (", 0), 0U) << e.what();
    }
}

TEST_F(DataWindowOperationTest, AddedColumnsGoAndComeBackTheSame)
{
    MakeDocument(3, 2);
    Select(1, 1, 1, 1);
    // Two columns inserted at index 2 push the old column 2 to index 4.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TAddCols>(Grid, 2, 2)));
    ASSERT_EQ(Grid.ColCount(), 5);
    EXPECT_EQ(Value(4, 1), CellValue(2, 1));
    Grid.DataColumns().SetValueAsDouble(2, 1, 42);  // as a later, undone edit would leave it
    const TDataColumnProperties added = Grid.DataColumns().GetColumnByIndex(3)->Properties();

    // Undo takes the inserted columns out, which removes the 42 with them. Redo brings back the
    // same columns, with the same ID and name and the content they had when undone.
    Undo.UndoLastOperation();
    EXPECT_EQ(Grid.ColCount(), 3);
    EXPECT_EQ(Value(2, 1), CellValue(2, 1));
    Undo.RedoLastOperation();
    ASSERT_EQ(Grid.ColCount(), 5);
    EXPECT_EQ(Grid.DataColumns().GetColumnByIndex(3)->Properties().ID, added.ID);
    EXPECT_EQ(Grid.GetColName(3), added.Name);
    EXPECT_EQ(Value(2, 1), 42);
}

// ---- rows ------------------------------------------------------------------------------

TEST_F(DataWindowOperationTest, RowNames)
{
    MakeDocument(2, 4);
    // The first argument is the count and the second the row. TAddRows says Add for an index past
    // the last of 4 data rows and Insert otherwise. TChangeRowTag takes the last row before the
    // first.
    EXPECT_EQ(TDeleteRows(Grid, 1, 2).GetOperationName(), "Delete Data Row");
    EXPECT_EQ(TDeleteRows(Grid, 2, 2).GetOperationName(), "Delete Data Rows");
    EXPECT_EQ(TAddRows(Grid, 1, 5).GetOperationName(), "Add Data Row");
    EXPECT_EQ(TAddRows(Grid, 3, 5).GetOperationName(), "Add Data Rows");
    EXPECT_EQ(TAddRows(Grid, 1, 2).GetOperationName(), "Insert Data Row");
    EXPECT_EQ(TAddRows(Grid, 2, 1).GetOperationName(), "Insert Data Rows");
    EXPECT_EQ(TChangeRowTag(Grid, TRowTag::rtMasked, 3, 3).GetOperationName(), "Change Tag of Row 3");
    EXPECT_EQ(TChangeRowTag(Grid, TRowTag::rtMasked, 4, 2).GetOperationName(), "Change Tag of Rows 2 to 4");
    EXPECT_EQ(TViewRowsWithTag(Grid, {TRowTag::rtNone}).GetOperationName(), "Change Visibility of Rows");
}

TEST_F(DataWindowOperationTest, DeletedRowsBetweenHiddenRowsComeBack)
{
    MakeDocument(2, 6);
    SetTag(3, TRowTag::rtMasked);
    SetTag(4, TRowTag::rtMarked);
    // Row 3 is masked and hidden, while the marked row 4 stays visible, so grid row 3 is data row
    // 4. Deleting grid rows 2 and 3 therefore removes data rows 2 and 4. The hidden row 3 stays
    // and moves up to data row 2.
    Grid.SetRowVisibility({TRowTag::rtNone, TRowTag::rtMarked});
    ASSERT_EQ(Grid.GridRowToDataRow(3), 4);
    Select(1, 2, 2, 3);

    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TDeleteRows>(Grid, 2, 2)));
    EXPECT_EQ(Grid.DataRowCount(), 4);
    EXPECT_EQ(Value(1, 2), CellValue(1, 3));  // the hidden row stays
    EXPECT_EQ(Tag(2), TRowTag::rtMasked);

    Undo.UndoLastOperation();
    ASSERT_EQ(Grid.DataRowCount(), 6);
    for (std::int32_t r = 1; r <= 6; ++r) EXPECT_EQ(Value(2, r), CellValue(2, r)) << r;
    EXPECT_EQ(Tag(3), TRowTag::rtMasked);
    EXPECT_EQ(Tag(4), TRowTag::rtMarked);
    EXPECT_EQ(Grid.GridRowCount(), 5);
    Undo.RedoLastOperation();
    EXPECT_EQ(Grid.DataRowCount(), 4);
}

TEST_F(DataWindowOperationTest, UndoOfDeletedRowsWhileOnlyMaskedRowsAreShown)
{
    MakeDocument(1, 3);
    SetTag(2, TRowTag::rtMasked);
    Grid.SetRowVisibility({TRowTag::rtMasked});
    // Only the masked row 2 is shown, so grid row 1 is data row 2. Undo must put it back in place
    // with its tag and value.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TDeleteRows>(Grid, 1, 1)));
    EXPECT_EQ(Grid.DataRowCount(), 2);
    EXPECT_TRUE(Undo.UndoLastOperation());
    EXPECT_EQ(Grid.DataRowCount(), 3);
    EXPECT_EQ(Tag(2), TRowTag::rtMasked);
    EXPECT_EQ(Value(1, 2), CellValue(1, 2));
}

TEST_F(DataWindowOperationTest, AddedRowsGoAwayOnUndo)
{
    MakeDocument(2, 3);
    Select(1, 2, 1, 2);
    // Two rows inserted at row 2 push the old row 2 down to row 4. Undo removes them and restores
    // the selection.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TAddRows>(Grid, 2, 2)));
    EXPECT_EQ(Grid.DataRowCount(), 5);
    EXPECT_EQ(Value(1, 4), CellValue(1, 2));
    Undo.UndoLastOperation();
    EXPECT_EQ(Grid.DataRowCount(), 3);
    EXPECT_EQ(Value(1, 2), CellValue(1, 2));
    EXPECT_EQ(Grid.GridSelection(), (TGridRect{1, 2, 1, 2}));

    SetTag(1, TRowTag::rtMasked);
    Grid.SetRowVisibility({TRowTag::rtMasked});
    // Adding rows is refused while only masked rows are shown, and nothing is recorded.
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TAddRows>(Grid, 1, 2)));
}

TEST_F(DataWindowOperationTest, TaggingRowsThatHideKeepsToTheChosenRows)
{
    MakeDocument(1, 6);
    Grid.SetRowVisibility({TRowTag::rtNone, TRowTag::rtMarked});
    Select(1, 2, 1, 4);
    // Masking rows 2 to 4 hides them under the current visibility, yet exactly those data rows are
    // tagged and 3 grid rows remain. Undo shows them again and restores the selection.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TChangeRowTag>(Grid, TRowTag::rtMasked, 4, 2)));
    EXPECT_EQ(Undo.UndoCaption(), "Undo Change Tag of Rows 2 to 4");
    for (std::int32_t r = 1; r <= 6; ++r) EXPECT_EQ(Tag(r), r >= 2 && r <= 4 ? TRowTag::rtMasked : TRowTag::rtNone) << r;
    EXPECT_EQ(Grid.GridRowCount(), 3);

    Undo.UndoLastOperation();
    for (std::int32_t r = 1; r <= 6; ++r) EXPECT_EQ(Tag(r), TRowTag::rtNone) << r;
    EXPECT_EQ(Grid.GridRowCount(), 6);
    EXPECT_EQ(Grid.GridSelection(), (TGridRect{1, 2, 1, 4}));
}

TEST_F(DataWindowOperationTest, TaggingRowsWithTheirOwnTagRecordsNothing)
{
    MakeDocument(1, 4);
    SetTag(2, TRowTag::rtMarked);
    SetTag(3, TRowTag::rtMarked);
    // Rows 2 and 3 already carry the tag. The range (last 1, first 2) ends before it starts, and
    // (last 1, first 0) starts at row 0. None of the three records anything.
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TChangeRowTag>(Grid, TRowTag::rtMarked, 3, 2)));
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TChangeRowTag>(Grid, TRowTag::rtMarked, 1, 2)));
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TChangeRowTag>(Grid, TRowTag::rtMarked, 1, 0)));
    EXPECT_EQ(Undo.UndoCount(), 0);
}

TEST_F(DataWindowOperationTest, RowVisibilityChangesAndComesBack)
{
    MakeDocument(1, 4);
    SetTag(2, TRowTag::rtMasked);
    Select(1, 3, 1, 3);
    // Asking for the visibility already in force records nothing.
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TViewRowsWithTag>(Grid, TRowTags::All())));
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TViewRowsWithTag>(Grid, TRowTags{TRowTag::rtNone})));
    EXPECT_EQ(Grid.GridRowCount(), 3);
    Undo.UndoLastOperation();
    EXPECT_EQ(Grid.RowVisibility(), TRowTags::All());
    EXPECT_EQ(Grid.GridRowCount(), 4);
    EXPECT_EQ(Grid.GridSelection(), (TGridRect{1, 3, 1, 3}));
    Undo.RedoLastOperation();
    EXPECT_EQ(Grid.RowVisibility(), TRowTags{TRowTag::rtNone});
}

// ---- series ----------------------------------------------------------------------------

TEST_F(DataWindowOperationTest, SeriesSkipsMaskedRowsKeepingPositions)
{
    MakeDocument(2, 8);
    SetTag(6, TRowTag::rtMasked);
    TFakeSeriesWindow window;
    window.Col = 2;
    window.First = 5;
    window.Last = 7;
    window.Skip = true;
    // Rows 5, 6 and 7 are positions 1, 2 and 3 of the range. With Skip, the masked row 6 keeps its
    // value, while row 7 still gets 3.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TCalculateSeries>(Grid, window)));
    EXPECT_EQ(Undo.UndoCaption(), "Undo Create Series");
    EXPECT_EQ(Value(2, 5), 1);
    EXPECT_EQ(Value(2, 6), CellValue(2, 6));
    EXPECT_EQ(Value(2, 7), 3);
    Undo.UndoLastOperation();
    EXPECT_EQ(Value(2, 5), CellValue(2, 5));
    EXPECT_EQ(Value(2, 7), CellValue(2, 7));

    window.Skip = false;
    // Without Skip, the masked row is written like the others.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TCalculateSeries>(Grid, window)));
    EXPECT_EQ(Value(2, 6), 2);
}

}  // namespace
}  // namespace kelvix::testing
