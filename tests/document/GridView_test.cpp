/*
 * Exercises the grid view of a data document. It covers how row visibility maps grid rows onto
 * data rows, cell texts, inserting and deleting rows and columns, selection checks, the clipboard
 * round trip with its tag rule, undo data, sensor helpers and Setup. A broken contract raises
 * EAssertionFailed, which EXPECT_ASSERTION matches by the text before " (". TRecordingView counts
 * the callbacks a document makes once SetView has attached it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DocumentTestSupport.h"
#include "core/base/Errors.h"

namespace kelvix::testing {
namespace {

// Expects `statement` to fail the contract whose text is `text`.
#define EXPECT_ASSERTION(statement, text)                                                        \
    do {                                                                                         \
        try {                                                                                    \
            statement;                                                                           \
            ADD_FAILURE() << "no assertion, expected \"" << (text) << "\"";                      \
        } catch (const EAssertionFailed& e) {                                                    \
            EXPECT_TRUE(std::string(e.what()).starts_with(std::string(text) + " (")) << e.what(); \
        }                                                                                        \
    } while (false)

// Counts each callback, so tests can require a change to be reported, or not reported at all.
class TRecordingView : public IGridDataView {
public:
    void DataChanged() override { ++Data; }
    void LayoutChanged() override { ++Layout; }
    void CloseCellEditor() override { ++Closed; }
    int Data = 0, Layout = 0, Closed = 0;
};

class GridViewTest : public DocumentTest {
protected:
    // Rows 1..6; 2 and 5 marked, 3 masked.
    void Tagged(TGridData& doc, std::int32_t cols = 2)
    {
        Fill(doc, cols, 6);
        doc.DataColumns().SetRowTag(2, TRowTag::rtMarked);
        doc.DataColumns().SetRowTag(5, TRowTag::rtMarked);
        doc.DataColumns().SetRowTag(3, TRowTag::rtMasked);
        doc.Update();
    }
    // The data row shown by each grid row in order; with only marked rows shown, this gives {2,
    // 5}.
    static std::vector<std::int32_t> Mapping(const TGridData& doc)
    {
        std::vector<std::int32_t> rows;
        for (std::int32_t g = 1; g <= doc.GridRowCount(); ++g) rows.push_back(doc.GridRowToDataRow(g));
        return rows;
    }
};

TEST_F(GridViewTest, VisibilityMapsGridRowsToDataRows)
{
    TGridData doc;
    Tagged(doc);
    // Rows 1, 4 and 6 are untagged, so showing untagged and marked rows hides only row 3.
    struct TCase {
        TRowTags Tags;
        std::vector<std::int32_t> Rows;
    } cases[] = {
        {TRowTags::All(), {1, 2, 3, 4, 5, 6}},
        {{TRowTag::rtMarked}, {2, 5}},
        {{TRowTag::rtMasked}, {3}},
        {{TRowTag::rtNone, TRowTag::rtMarked}, {1, 2, 4, 5, 6}},
    };
    for (const TCase& c : cases) {
        doc.SetRowVisibility(c.Tags);
        EXPECT_EQ(Mapping(doc), c.Rows);
        EXPECT_EQ(doc.RowVisibilityCount(c.Tags), static_cast<std::int32_t>(c.Rows.size()));
    }
    doc.SetRowVisibility({TRowTag::rtMarked});
    // Column 0 holds row numbers. With only marked rows shown, grid row 2 is data row 5, so column
    // 0 reads "5" and column 2 reads 205.
    EXPECT_EQ(doc.GetDataGridAsFormatedString(0, 2), "5");
    EXPECT_EQ(doc.GetDataGridAsFormatedString(2, 2), "205");
    EXPECT_EQ(doc.GetGridRowTag(1), TRowTag::rtMarked);
    // Only two grid rows are shown, so grid row 3 does not exist.
    EXPECT_ASSERTION(doc.GridRowToDataRow(3), "Grid row out of range");
    doc.ShowAllRows();
    EXPECT_EQ(doc.GridRowCount(), 6);

    std::vector<std::int32_t> rows;
    // From row 2 up to 99, capped at the 6 rows that exist, the untagged or masked rows are 3, 4
    // and 6.
    EXPECT_EQ(doc.GetRowIndexes(rows, 2, {TRowTag::rtNone, TRowTag::rtMasked}, 99), 3);
    EXPECT_EQ(rows, (std::vector<std::int32_t>{3, 4, 6}));
    doc.DataColumns().SetNoValue(1, 4);
    doc.DataColumns().SetNoValue(2, 4);
    // Row 4 lost its values in both columns, so among untagged rows 1 to 6 only 1 and 6 still have
    // one.
    EXPECT_EQ(doc.GetRowIndexesWithValue(rows, 1, {TRowTag::rtNone}, 6), 2);
    EXPECT_EQ(rows, (std::vector<std::int32_t>{1, 6}));
}

TEST_F(GridViewTest, GridTexts)
{
    TGridData doc;
    Fill(doc, 2, 2);
    doc.DataColumns().SetValueAsDouble(1, 1, 1.0 / 3.0);
    doc.SetColValueFormat(1, TValueFormat::vfFixed);
    doc.SetColDigits(1, 3);
    // Position (0, 0) is the empty corner, column 0 holds row numbers, row 0 holds "[index]
    // name", and a fixed format with 3 digits rounds the value, while the full string keeps 15
    // significant digits.
    EXPECT_EQ(doc.GetDataGridAsFormatedString(0, 0), "");
    EXPECT_EQ(doc.GetDataGridAsFormatedString(0, 2), "2");
    EXPECT_EQ(doc.GetDataGridAsFormatedString(2, 0), "[2]   B");
    EXPECT_EQ(doc.GetDataGridAsFormatedString(1, 1), "0.333");
    EXPECT_EQ(doc.GetDataGridAsFullString(1, 1), "0.333333333333333");

    TRecordingView view;
    doc.SetView(&view);
    doc.SetNotChanged();
    // A text equal to the value already there changes nothing and does not notify the view.
    doc.SetDataGridAsFullString(2, 2, "202");  // same text: nothing happens
    EXPECT_FALSE(doc.IsChanged());
    EXPECT_EQ(view.Data, 0);
    // "2,5" is read as 2.5 under the fixture's locale, and the view hears of the change once.
    doc.SetDataGridAsFullString(2, 2, "2,5");
    EXPECT_EQ(doc.GetDataGridAsDouble(2, 2), 2.5);
    EXPECT_TRUE(doc.IsChanged());
    EXPECT_EQ(view.Data, 1);
}

TEST_F(GridViewTest, RowsAndColumnsKeepTheViewInStep)
{
    TGridData doc;
    Tagged(doc);
    doc.SetRowVisibility({TRowTag::rtMasked});
    EXPECT_ASSERTION(doc.InsertRows(1, 1), "Row visibility cannot be Masked when inserting rows");

    // Only marked rows shown: new rows are marked and visible, inserted
    // before the data row the grid row shows.
    doc.SetRowVisibility({TRowTag::rtMarked});
    // Grid row 2 shows data row 5. Two new rows go before it as rows 5 and 6 and old row 5 becomes
    // 7, so the shown rows are 2, 5, 6 and 7 out of 8.
    doc.InsertRows(2, 2);
    EXPECT_EQ(doc.DataRowCount(), 8);
    EXPECT_EQ(Mapping(doc), (std::vector<std::int32_t>{2, 5, 6, 7}));
    EXPECT_FALSE(doc.DataColumns().RowHasValue(5));
    // A row appended while only marked rows are shown is marked too, so it adds a fifth grid row.
    doc.AddRows(1);
    EXPECT_EQ(doc.DataColumns().GetRowTag(9), TRowTag::rtMarked);
    EXPECT_EQ(doc.GridRowCount(), 5);

    // Deleting grid rows deletes the data rows they show.
    doc.DeleteRows(1, 2);  // data rows 2 and 5
    EXPECT_EQ(doc.DataRowCount(), 7);
    // With old rows 2 and 5 gone, data row 2 is old row 3, which holds 103.
    EXPECT_EQ(doc.DataColumns().GetValueAsDouble(1, 2), 103.0);
    // The time of the deletion comes from the fixed clock.
    EXPECT_DOUBLE_EQ(doc.LastRowColDeleteTime(), kDocTestNow);

    doc.ShowAllRows();
    // With all rows shown, the new row is untagged and old row 1 moves to row 2, still holding
    // 101.
    doc.InsertRows(1, 1);
    EXPECT_EQ(doc.DataColumns().GetRowTag(1), TRowTag::rtNone);
    EXPECT_EQ(doc.GetDataGridAsDouble(1, 2), 101.0);

    // Two columns inserted at 2 push B to column 4.
    doc.InsertColumns(2, 2);
    EXPECT_EQ(doc.ColCount(), 4);
    EXPECT_EQ(doc.GetColName(4), "B");
    EXPECT_TRUE(doc.SetColName(2, "New"));
    // Names are compared regardless of case, so "new" clashes with "New"; the refusal shows
    // exactly one message.
    EXPECT_FALSE(doc.SetColName(3, "new"));  // names stay unique
    EXPECT_EQ(MessageTexts().size(), 1U);
    // Removes the two inserted columns, which brings B back to column 2.
    doc.DeleteColumns(2, 3);
    EXPECT_EQ(doc.ColCount(), 2);
    EXPECT_EQ(doc.GetColName(2), "B");
    doc.SetColUnit(2, "Hz");
    doc.SetColWidth(2, 77);
    doc.SetColValueFormatAsString(2, "Exponent");
    EXPECT_EQ(doc.GetColUnit(2), "Hz");
    EXPECT_EQ(doc.GetColWidth(2), 77);
    EXPECT_EQ(doc.GetColValueFormat(2), TValueFormat::vfExponent);
    EXPECT_EQ(doc.GetColValueFormatAsString(2), "Exponent");
}

TEST_F(GridViewTest, SelectionRules)
{
    TGridData doc;
    Fill(doc, 3, 4);
    // Rectangle fields run left, top, right, bottom; each case puts a 0 into one of them.
    struct TCase {
        TGridRect Rect;
        const char* Text;
    } bad[] = {
        {{1, 0, 1, 1}, "Top selection must be larger than 0"},
        {{0, 1, 1, 1}, "Left selection must be larger than 0"},
        {{1, 1, 1, 0}, "Bottom selection must be larger than 0"},
        {{1, 1, 0, 1}, "Right selection must be larger than 0"},
    };
    for (const TCase& c : bad) EXPECT_ASSERTION(doc.SetGridSelection(c.Rect), c.Text);

    doc.View().Col = 2;
    doc.View().Row = 3;
    // With no selection set, the selection is the current cell, column 2, row 3.
    EXPECT_EQ(doc.GridSelection(), (TGridRect{2, 3, 2, 3}));  // empty: the current cell
    // Setting a selection moves the current cell to its top-left corner.
    doc.SetGridSelection({2, 2, 3, 3});
    EXPECT_EQ(doc.GridSelection(), (TGridRect{2, 2, 3, 3}));
    EXPECT_EQ(doc.View().Col, 2);
    EXPECT_EQ(doc.View().Row, 2);
    // Clears only columns 2 to 3 of rows 2 to 3; cells outside the rectangle keep their values.
    doc.ClearSelectedGridValues();
    EXPECT_FALSE(doc.DataColumns().GetHasValue(3, 3));
    EXPECT_FALSE(doc.DataColumns().GetHasValue(2, 2));
    EXPECT_TRUE(doc.DataColumns().GetHasValue(1, 2));
    EXPECT_TRUE(doc.DataColumns().GetHasValue(2, 4));
    doc.SelectAllGridData();
    EXPECT_EQ(doc.GridSelection(), (TGridRect{1, 1, 3, 4}));
}

TEST_F(GridViewTest, ClipboardRoundTripAndTagRule)
{
    // Pasting a 2-column block of a 2-column document into a 3-column one
    // pastes the values but not the tags.
    TGridData two;
    Tagged(two, 2);
    two.SetGridSelection({1, 2, 2, 3});
    two.CopySelectedGridValuesToClipboard();
    ASSERT_TRUE(Clip.HasFormat("CF_KelvixGrid"));
    const std::vector<std::uint8_t> data = Clip.GetFormat("CF_KelvixGrid");
    // The payload is 8 bytes of counts, then 2 columns × 2 rows of 8-byte doubles, then one tag
    // byte per row.
    ASSERT_EQ(data.size(), 8U + 2 * 2 * 8 + 2);
    EXPECT_EQ(data[8 + 32], kRowTagMarked);
    EXPECT_EQ(data[8 + 33], kRowTagMasked);
    double first = 0;
    // Values are stored column by column. Column 1's two values take the first 16 bytes after the
    // counts, so the next double is column 2, row 2.
    std::memcpy(&first, data.data() + 8 + 16, 8);
    EXPECT_EQ(first, 202.0);  // column 2, row 2
    EXPECT_EQ(Clip.GetText(), "102\t202\r\n103\t203\r\n");

    std::int32_t c = 0, r = 0;
    TGridData three;
    Fill(three, 3, 2);
    ASSERT_TRUE(three.GetColAndRowCountFromClipboard(c, r));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 2);
    // The block needs rows 2 to 3 of a 2-row document, so a row is added. The block is narrower
    // than the 3 columns, so the tags are dropped.
    ASSERT_TRUE(three.PasteClipboard(2, 2));
    EXPECT_EQ(three.DataRowCount(), 3);  // enlarged
    EXPECT_EQ(three.DataColumns().GetValueAsDouble(2, 2), 102.0);
    EXPECT_EQ(three.DataColumns().GetValueAsDouble(3, 3), 203.0);
    EXPECT_EQ(three.DataColumns().GetRowTag(2), TRowTag::rtNone);
    EXPECT_EQ(three.DataColumns().GetRowTag(3), TRowTag::rtNone);

    // As wide as the document after enlarging: the tags come along.
    TGridData one;
    Fill(one, 1, 1);
    // Pasting at (1, 1) widens the 1 × 1 document to 2 columns and 2 rows. The block is then as
    // wide as the document, so its tags are pasted.
    ASSERT_TRUE(one.PasteClipboard(1, 1));
    EXPECT_EQ(one.ColCount(), 2);
    EXPECT_EQ(one.DataColumns().GetRowTag(1), TRowTag::rtMarked);
    EXPECT_EQ(one.DataColumns().GetRowTag(2), TRowTag::rtMasked);

    // A selection beyond the grid cannot fill the block it announces.
    two.SetGridSelection({2, 6, 3, 7});
    // A failed copy leaves the earlier clipboard contents unchanged.
    EXPECT_ASSERTION(two.CopySelectedGridValuesToClipboard(), "Error when copying to clipboard");
    EXPECT_EQ(Clip.GetFormat("CF_KelvixGrid"), data);

    // Several rows while only masked rows are shown.
    TGridData masked;
    Tagged(masked);
    masked.SetRowVisibility({TRowTag::rtMasked});
    // A two-row block while only masked rows are shown is refused with a message, and row 3 keeps
    // 103.
    EXPECT_FALSE(masked.PasteClipboard(1, 1));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot paste data with more than one row when only masked rows are shown."});
    EXPECT_EQ(masked.DataColumns().GetValueAsDouble(1, 3), 103.0);
}

TEST_F(GridViewTest, TextAndDamagedClipboards)
{
    TGridData doc;
    Fill(doc, 2, 2);
    struct TCase {
        std::string Text;
        std::int32_t Cols, Rows;
        double At22;
    } cases[] = {
        {"1\t2\r\n3\t4\r\n", 2, 2, 4.0},
        {"1;5\r\n3;7,5\r\n9;9", 2, 2, 7.5},  // list separator; the last line is incomplete
        {"1\t2\n3\t4\n", 2, 2, 4.0},
    };
    for (const TCase& c : cases) {
        // Inside each case the decimal separator is ',' and the list separator is ';'.
        TScopedUserLocale locale(',', ';');
        TGridData d;
        Fill(d, 2, 2);
        Clip.SetText(c.Text);
        std::int32_t cols = 0, rows = 0;
        ASSERT_TRUE(d.GetColAndRowCountFromClipboard(cols, rows)) << c.Text;
        EXPECT_EQ(cols, c.Cols);
        EXPECT_EQ(rows, c.Rows);
        ASSERT_TRUE(d.PasteClipboard(1, 1));
        EXPECT_EQ(d.DataColumns().GetValueAsDouble(2, 2), c.At22) << c.Text;
        // Pasting the 2 × 2 block at (1, 1) keeps the row count at 2; the incomplete last line
        // "9;9" is not pasted.
        EXPECT_EQ(d.DataRowCount(), 2);
    }
    // Text without any line end is not taken as a grid.
    Clip.SetText("no line end");
    std::int32_t cols = 0, rows = 0;
    EXPECT_FALSE(doc.GetColAndRowCountFromClipboard(cols, rows));
    EXPECT_FALSE(doc.PasteClipboard(1, 1));

    // Counts that do not match the payload are not grid data.
    for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{1, 0, 0},
                                                 std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0},
                                                 std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3}}) {
        // Each bad payload is the clipboard's only content, with empty text, so neither counting
        // nor pasting can fall back to the text form.
        Clip.SetContents({{"CF_KelvixGrid", bad}}, "");
        EXPECT_FALSE(doc.GetColAndRowCountFromClipboard(cols, rows));
        EXPECT_FALSE(doc.PasteClipboard(1, 1));
    }
    // None of the rejected clipboards changed the document.
    EXPECT_EQ(doc.DataColumns().GetValueAsDouble(1, 1), 101.0);
}

TEST_F(GridViewTest, UndoDataRestoresCellsCountsSelectionAndCell)
{
    TGridData doc;
    Tagged(doc);
    TRecordingView view;
    doc.SetView(&view);
    doc.SetGridSelection({1, 2, 2, 3});
    doc.View().Col = 2;
    const std::vector<std::int32_t> cols{1, 2};
    const std::vector<std::int32_t> rows{2, 3};
    // Snapshot of columns 1 to 2 and rows 2 to 3; the current row is 2 because setting the
    // selection moved it to the top of the rectangle.
    auto undo = doc.GetUndoData(cols, rows);
    EXPECT_EQ(undo->FDataColumns, &doc.DataColumns());
    EXPECT_EQ(undo->FCol, 2);
    EXPECT_EQ(undo->FRow, 2);

    doc.DataColumns().SetValueAsDouble(1, 2, -1);
    doc.DataColumns().SetRowTag(3, TRowTag::rtNone);
    doc.AddRows(4);
    doc.SetGridSelection({1, 1, 1, 1});
    // Restoring reverts the values and tags, drops the 4 added rows, puts back the selection and
    // current cell, and tells the view the layout changed.
    doc.RestoreUndoData(*undo, cols, rows);
    EXPECT_EQ(doc.DataRowCount(), 6);
    EXPECT_EQ(doc.GridRowCount(), 6);
    EXPECT_EQ(doc.DataColumns().GetValueAsDouble(1, 2), 102.0);
    EXPECT_EQ(doc.DataColumns().GetRowTag(3), TRowTag::rtMasked);
    EXPECT_EQ(doc.View().Selection, (TGridRect{1, 2, 2, 3}));
    EXPECT_EQ(doc.View().Col, 2);
    EXPECT_EQ(doc.View().Row, 2);
    EXPECT_GT(view.Layout, 0);

    doc.View().EditorOpen = true;
    // Closing the editor notifies the view and clears the open flag.
    doc.CloseCellEditor();
    EXPECT_EQ(view.Closed, 1);
    EXPECT_FALSE(doc.View().EditorOpen);
}

TEST_F(GridViewTest, SensorHelpers)
{
    TGridData doc;
    Fill(doc, 6, 2);
    // Xtals 255 and 0 are not listed as sensors. FillXtalIndices keeps the entry "3" already there
    // and adds 1 and 4, so the count is 3 and valid indexes run from 1 to 3.
    const std::int32_t xtals[] = {255, 1, 3, 3, 4, 0};
    const char* ids[] = {"Time", "F3", "F3", "D5", "F3", ""};
    for (std::int32_t c = 1; c <= 6; ++c) {
        doc.DataColumns().GetColumnByIndex(c)->SetXtal(xtals[c - 1]);
        doc.DataColumns().GetColumnByIndex(c)->SetModelingID(ids[c - 1]);
    }
    std::vector<std::string> indices{"3"};
    doc.FillXtalIndices(indices);
    EXPECT_EQ(indices, (std::vector<std::string>{"3", "1", "4"}));
    EXPECT_EQ(doc.GetXtalCount(), 3);
    EXPECT_EQ(doc.GetXtalToKeep(2), 3);
    EXPECT_THROW_TEXT(doc.GetXtalToKeep(4), Exception, "Cannot keep xtal index 4. Out of bounds.");
    EXPECT_THROW_TEXT(doc.RemoveOtherXtals(0), Exception, "Cannot keep xtal index 0. Out of bounds.");

    // Offsets: sensor 3's F and D columns become 0 at row 2, keeping the
    // quantity they stand for.
    TDataColumn& f = *doc.DataColumns().GetColumnByIndex(3);
    f.SetScale(3.0);
    f.SetOffset(10.0);
    doc.DataColumns().SetNoValue(4, 2);
    // Row 2 of column 3 held 302, so it becomes 0 and row 1 becomes -1. The offset grows by 3 ×
    // 302 to 916, keeping scale × value + offset unchanged: 3 × (-1) + 916 = 3 × 301 + 10 = 913.
    doc.OffsetFDData(3, 2);
    EXPECT_EQ(f.GetValueAsDouble(2), 0.0);
    EXPECT_EQ(f.GetValueAsDouble(1), -1.0);
    EXPECT_EQ(f.Offset(), 10.0 + 3.0 * 302.0);
    EXPECT_EQ(doc.DataColumns().GetValueAsDouble(5, 2), 502.0);  // another sensor
    EXPECT_FALSE(doc.DataColumns().GetHasValue(4, 2));

    doc.SetFileName("/x/run.ktd");
    // Index 2 is xtal 3. Columns A (255) and F (0) stay along with C and D, B and E go, and the
    // name gets " (S3)" after the file's base name.
    doc.RemoveOtherXtals(2);
    EXPECT_EQ(doc.ColCount(), 4);
    EXPECT_EQ(doc.GetColName(1), "A");
    EXPECT_EQ(doc.GetColName(2), "C");
    EXPECT_EQ(doc.GetColName(4), "F");
    EXPECT_EQ(doc.GetName(), "run (S3)");
}

TEST_F(GridViewTest, SetupGivesAnEmptyDocumentASheet)
{
    TGridData doc;
    // An empty document gets a sheet of 3 columns and 100 rows without being marked changed; a
    // filled one keeps its columns and stays changed.
    EXPECT_TRUE(doc.Setup(nullptr));
    EXPECT_EQ(doc.ColCount(), 3);
    EXPECT_EQ(doc.DataRowCount(), 100);
    EXPECT_EQ(doc.GridRowCount(), 100);
    EXPECT_FALSE(doc.IsChanged());
    TGridData filled;
    Fill(filled, 1, 2);
    EXPECT_TRUE(filled.Setup(nullptr));
    EXPECT_EQ(filled.ColCount(), 1);
    EXPECT_TRUE(filled.IsChanged());
    EXPECT_TRUE(doc.New(4));
}

}  // namespace
}  // namespace kelvix::testing
