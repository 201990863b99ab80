// The row and column tools of the data window: row offset, offset and
// scale, series and the count dialog.

#include <cmath>
#include <memory>

#include "calc/tools/AddRowsOrCols.h"
#include "calc/tools/CreateSeriesForm.h"
#include "calc/tools/OffsetAndScaleForm.h"
#include "calc/tools/RowOffsetForm.h"
#include "core/base/NumberText.h"
#include "formula/FormulaTestSupport.h"

namespace kelvix::testing {
namespace {

// Every test starts from the same 12-row, 3-column document named run7 with column 2 renamed
// F_1:3; the captions and column lists checked below are built from these two names.
class ToolsTest : public DocumentTest {
protected:
    // Column 1 = row, column 2 = 100 + row, column 3 empty; 12 rows.
    ToolsTest()
    {
        std::vector<std::vector<double>> rows;
        // Column 3 stays empty so the series tests can fill it without the overwrite question.
        for (int r = 1; r <= 12; ++r) rows.push_back({double(r), 100.0 + r, kNoValue});
        MakeDocument(rows);
        Grid.SetName("run7");
        Grid.SetColName(2, "F_1:3");
    }
};

// ---- Row offset --------------------------------------------------------------------------

TEST_F(ToolsTest, RowOffsetProposesTheMeanOfTheSelectedRows)
{
    // Rows 10 and 11 of column 2 get 5 and 6 and row 12 is emptied; the proposed offset is the
    // mean of the values present, (5 + 6) / 2 = 5.5, so the empty cell is not counted as zero.
    Grid.DataColumns().SetValueAsDouble(2, 10, 5);
    Grid.DataColumns().SetValueAsDouble(2, 11, 6);
    Grid.DataColumns().SetNoValue(2, 12);
    Select(2, 10, 2, 12);
    TRowOffsetForm form;
    form.SetGridData(Grid);
    EXPECT_EQ(form.Caption(), "Offset Columns - run7");
    ASSERT_EQ(form.Items().size(), 3U);
    EXPECT_EQ(form.Items()[1].Col, 2);
    EXPECT_EQ(form.Items()[1].Name, "F_1:3");
    // Items()[1] is column 2, and it starts not included.
    EXPECT_FALSE(form.Items()[1].Include);
    // Column 1 over rows 10..12 gives (10 + 11 + 12) / 3 = 11; the empty column 3 proposes 0.
    EXPECT_EQ(form.Items()[0].Offset, "11");
    EXPECT_EQ(form.Items()[1].Offset, "5.5");
    EXPECT_EQ(form.Items()[2].Offset, "0");
}

TEST_F(ToolsTest, RowOffsetSelectionOutsideTheGrid)
{
    // Column 1 holds the row number, so each expected offset is the mean of the rows the form
    // settles on: rows 1 to 3 give (1 + 2 + 3) / 3 = 2.
    const struct {
        TGridRect Selection;
        std::int32_t Row;  // current row when the selection is empty
        const char* Offset;
    } cases[] = {
        {{0, 0, 0, 0}, 0, "1"},     // top row 0: grid row 1 only
        {{1, 0, 1, 3}, 1, "2"},     // top outside: rows 1 to 3
        {{1, 11, 1, 40}, 1, "11"},  // bottom outside: the top row only
        {{1, 13, 1, 14}, 1, "1"},   // both outside
    };
    for (const auto& c : cases) {
        // The view is set directly rather than through Select, so the selection can lie outside
        // the 12 grid rows.
        Grid.View().Selection = c.Selection;
        Grid.View().Row = c.Row;
        TRowOffsetForm form;
        form.SetGridData(Grid);
        EXPECT_EQ(form.Items()[0].Offset, c.Offset);
    }
    // Hidden rows: the grid rows show other document rows.
    SetTag(3, TRowTag::rtMasked);
    Grid.SetRowVisibility(TRowTags{TRowTag::rtMasked});
    Grid.View().Selection = {};
    TRowOffsetForm form;
    form.SetGridData(Grid);
    // Row 3 is the only row carrying the tag given to SetRowVisibility, and the proposal of 3
    // shows that grid row 1 now stands for document row 3.
    EXPECT_EQ(form.Items()[0].Offset, "3");
}

TEST_F(ToolsTest, RowOffsetConfirmation)
{
    Select(1, 1, 1, 2);
    TRowOffsetForm form;
    form.SetGridData(Grid);
    // Nothing is included yet, so the confirmation is refused with one message.
    EXPECT_FALSE(form.ConfirmOffset());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"There are no columns selected to offset."});

    Prompts.Messages.clear();
    form.IncludeAll();
    form.Items()[0].Include = false;
    // The comma is read as a decimal separator here: GetOffsets below gives 1.5.
    form.Items()[1].Offset = "1,5";
    form.Items()[2].Offset = "12a";
    EXPECT_FALSE(form.ConfirmOffset());
    // Only the bad text is reported, and its message quotes it as typed.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"\"12a\" is not a valid number!"});
    // SelectedItem moves to the failing entry, which is Items()[2] and reads as 3.
    EXPECT_EQ(form.SelectedItem(), 3);

    Prompts.Messages.clear();
    // Spaces around the number are accepted.
    form.Items()[2].Offset = " 2 ";
    EXPECT_TRUE(form.ConfirmOffset());
    EXPECT_TRUE(Prompts.Messages.empty());
    // One offset per item in item order; the excluded column 1 gives 0 rather than being left out.
    EXPECT_EQ(form.GetOffsets(), (std::vector<double>{0, 1.5, 2}));
    form.ExcludeAll();
    // Excluded items give 0 even though their offset texts are still set.
    EXPECT_EQ(form.GetOffsets(), (std::vector<double>{0, 0, 0}));
}

TEST_F(ToolsTest, RowOffsetDialogFeedsTheRowOffsetOperation)
{
    Select(1, 2, 3, 4);
    // The dialog runs this callback in place of user input; its return value decides whether the
    // operation goes ahead.
    TRowOffsetDialog dialog([](TRowOffsetForm& form) {
        form.Items()[1].Include = true;  // mean of 102..104
        return form.ConfirmOffset();
    });
    // With rows 2..4 selected, column 2's mean is 103 and is subtracted from every row of that
    // column: row 3 becomes 103 - 103 = 0 and row 12 becomes 112 - 103 = 9, while column 1, not
    // included, keeps its values.
    ASSERT_TRUE(Undo.AddOperation(std::make_unique<TRowOffset>(Grid, dialog)));
    EXPECT_DOUBLE_EQ(Value(2, 3), 0.0);
    EXPECT_DOUBLE_EQ(Value(2, 12), 9.0);
    EXPECT_EQ(Value(1, 12), 12.0);
    // Undo puts back the original values of column 2.
    ASSERT_TRUE(Undo.UndoLastOperation());
    EXPECT_EQ(Value(2, 12), 112.0);

    TRowOffsetDialog cancelled([](TRowOffsetForm&) { return false; });
    // A dialog that returns false makes AddOperation fail, so nothing is pushed.
    EXPECT_FALSE(Undo.AddOperation(std::make_unique<TRowOffset>(Grid, cancelled)));
}

// ---- Offset and scale ---------------------------------------------------------------------

TEST_F(ToolsTest, ScaleRelativeNotation)
{
    // When the scale is a power of ten, the value is written as value / scale followed by E and
    // that exponent: 5e-5 over 1e-6 gives 50E-6. The plain value is written instead for a scale of
    // 2, for exponent 0, for a value of 0, and for the ratios 500 and 1 shown here.
    const struct {
        double Value, Scale;
        const char* Text;
    } cases[] = {
        {5e-5, 1e-6, "50E-6"},
        {50, 2, "50"},
        {-2.5e-3, 1e-3, "-2.5E-3"},
        {150, 100, "1.5E2"},
        {5, 1, "5"},                            // 10^0 is not used
        {0.5, 1e-3, "0.5"},                     // ratio 500
        {1e-3, 1e-3, "0.001"},                  // ratio 1
        {5e-11, 1e-12 * (1 + 1e-12), "5E-11"},  // not quite a power of ten
        {0, 1e-6, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleRelativeText(c.Value, c.Scale), c.Text) << c.Value << " / " << c.Scale;
    // Close enough to a power of ten.
    const double scale = 1e-12 * (1 + 5e-14);
    EXPECT_EQ(ScaleRelativeText(5e-11, scale), FloatToStr(5e-11 / scale) + "E-12");
}

TEST_F(ToolsTest, OffsetAndScaleOpensWithTheColumnsSettings)
{
    // Scale 1e-6 and offset 5e-5 come back as 1E-6 and 50E-6, the offset written with
    // ScaleRelativeText against the column's scale; the delta 2e-6 passed to Initialize is written
    // the same way, as 2E-6.
    Grid.DataColumns().GetColumnByIndex(2)->SetScale(1e-6);
    Grid.DataColumns().GetColumnByIndex(2)->SetOffset(5e-5);
    TOffsetAndScaleForm form;
    form.Initialize(true, Grid, 2e-6, 2);
    EXPECT_EQ(form.Caption(), "Offset and scale - F_1:3");
    EXPECT_EQ(form.ledtScale, "1E-6");
    EXPECT_EQ(form.ledtOffset, "50E-6");
    EXPECT_EQ(form.ledtDeltaOffset, "2E-6");
    EXPECT_TRUE(form.FocusOnOffset());
}

TEST_F(ToolsTest, OffsetAndScaleConfirmation)
{
    // Any unreadable field, an empty offset or the text NAN gives Invalid number and result 0; a
    // scale of 0, typed with a point or a comma, has its own message. In the last case NewOffset
    // is the offset plus the delta: 1.5 + 0.5 = 2.
    const struct {
        const char* Scale;
        const char* Offset;
        const char* Delta;
        std::int32_t Result;
        const char* Message;
    } cases[] = {
        {"abc", "0", "0", 0, "Invalid number"},       {"1", "", "0", 0, "Invalid number"},
        {"1", "0", "x", 0, "Invalid number"},         {"NAN", "0", "0", 0, "Invalid number"},
        {"0", "1", "1", 0, "Scale cannot be zero!"},  {"0,0", "1", "1", 0, "Scale cannot be zero!"},
        {"2", "1,5", "0.5", kMrRecalculate, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale + std::string("|") + c.Offset + "|" + c.Delta);
        // Messages are cleared each round so only this case's message is compared.
        Prompts.Messages.clear();
        TOffsetAndScaleForm form;
        form.Initialize(false, Grid, 0, 1);
        form.ledtScale = c.Scale;
        form.ledtOffset = c.Offset;
        form.ledtDeltaOffset = c.Delta;
        // Confirm returns 0 when it refuses, otherwise a result code; with true that code is
        // kMrRecalculate.
        EXPECT_EQ(form.Confirm(true), c.Result);
        if (c.Message != nullptr) {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
        } else {
            EXPECT_TRUE(Prompts.Messages.empty());
            EXPECT_EQ(form.NewScale(), 2.0);
            EXPECT_EQ(form.DeltaOffset(), 0.5);
            EXPECT_EQ(form.NewOffset(), 2.0);
        }
    }
}

TEST_F(ToolsTest, SetKeepsDisplayedValuesRecalculateKeepsRealQuantities)
{
    for (const bool recalculate : {false, true}) {
        SCOPED_TRACE(recalculate);
        TOffsetAndScaleForm form;
        form.Initialize(false, Grid, 0, 2);
        form.ledtScale = "2";
        form.ledtOffset = "10";
        // Confirm(false) chooses kMrSet and Confirm(true) kMrRecalculate; CreateOperation builds
        // the operation from that choice, and AddOperation applies it.
        ASSERT_EQ(form.Confirm(recalculate), recalculate ? kMrRecalculate : kMrSet);
        ASSERT_TRUE(Undo.AddOperation(form.CreateOperation()));
        const TDataColumn& column = *Grid.DataColumns().GetColumnByIndex(2);
        EXPECT_EQ(column.Scale(), 2.0);
        EXPECT_EQ(column.Offset(), 10.0);
        // Real quantity = displayed value * scale + offset.
        if (recalculate) {
            // Recalculate rewrites stored values so the real quantity stays 104: (104 - 10) / 2 =
            // 47, and 47 * 2 + 10 = 104.
            EXPECT_EQ(Value(2, 4), (104.0 - 10.0) / 2.0);
        } else {
            // Set keeps the stored 104, so the real quantity becomes 104 * 2 + 10 = 218.
            EXPECT_EQ(Value(2, 4), 104.0);
        }
        // Undo restores scale, offset and values, so the second pass of the loop starts from the
        // same column.
        ASSERT_TRUE(Undo.UndoLastOperation());
        EXPECT_EQ(column.Scale(), 1.0);
        EXPECT_EQ(column.Offset(), 0.0);
        EXPECT_EQ(Value(2, 4), 104.0);
    }
}

// ---- Series ----------------------------------------------------------------------------------

class SeriesTest : public ToolsTest {
protected:
    // The shared form targets column 3, the empty column of ToolsTest.
    SeriesTest() : Form(Grid, Undo) { Form.SetColumnIndex(3); }
    TCreateSeriesForm Form;
};

TEST_F(SeriesTest, DialogTexts)
{
    EXPECT_EQ(Form.Caption(), "Create series - run7");
    // Column items read "[index] name" for each column in order.
    EXPECT_EQ(Form.ColumnItems(), (std::vector<std::string>{"[1] " + Grid.GetColName(1), "[2] F_1:3", "[3] " + Grid.GetColName(3)}));
    EXPECT_EQ(Form.edtA(), "0");
    EXPECT_EQ(Form.edtB(), "1");
    EXPECT_EQ(Form.edtC(), "1");
    EXPECT_EQ(Form.edtFirstRowIndex(), "1");
    EXPECT_EQ(Form.edtLastRowIndex(), "12");
    // C is disabled for the default type and enabled for the exponential one.
    EXPECT_FALSE(Form.CEnabled());
    Form.SetSeriesType(TSeriesType::stExponential);
    EXPECT_TRUE(Form.CEnabled());
    EXPECT_STREQ(kSeriesTypeCaptions[2], "R_i = A + B*Ln(i*C)");
}

TEST_F(SeriesTest, InputsAreCheckedOnEveryChange)
{
    // The valid row range 1..12 comes from the document's 12 rows, and C must be above 0 only for
    // the logarithmic type; an empty field or a lone minus sign counts as still being typed.
    const struct {
        TSeriesType Type;
        const char* C;
        const char* First;
        const char* Last;
        const char* Message;  // none: valid
    } cases[] = {
        {TSeriesType::stLogarithmic, "0", "1", "3", "C must be larger than 0 when series type is logaritmic"},
        {TSeriesType::stLogarithmic, "-1", "1", "3", "C must be larger than 0 when series type is logaritmic"},
        {TSeriesType::stLinear, "0", "1", "3", nullptr},  // C is not read
        {TSeriesType::stExponential, "0", "1", "3", nullptr},
        {TSeriesType::stLinear, "1", "0", "3", "Row index must be between 1 and 12"},
        {TSeriesType::stLinear, "1", "1", "13", "Row index must be between 1 and 12"},
        {TSeriesType::stLinear, "1", "1.5", "3", "'1.5' is not a valid integer value"},
        {TSeriesType::stLinear, "1", "1", "", nullptr},   // being typed
        {TSeriesType::stLinear, "1", "-", "3", nullptr},  // being typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.C) + "|" + c.First + "|" + c.Last);
        TCreateSeriesForm form(Grid, Undo);
        form.SetSeriesType(c.Type);
        form.SetC(c.C);
        form.SetFirstRowIndex(c.First);
        // Messages are cleared before the last setter, so an expected message about C or the first
        // index must come from the check SetLastRowIndex runs over all fields.
        Prompts.Messages.clear();
        form.SetLastRowIndex(c.Last);
        if (c.Message != nullptr) {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
            // A case that prompts also fails ReadInputs.
            EXPECT_FALSE(form.ReadInputs());
        } else {
            EXPECT_TRUE(Prompts.Messages.empty());
        }
    }
    Prompts.Messages.clear();
    // A lone minus sign prompts nothing, while abc does.
    Form.SetA("-");
    EXPECT_TRUE(Prompts.Messages.empty());
    Form.SetA("abc");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"abc is not a valid float."});
}

TEST_F(SeriesTest, PreviewsShowTheFirstAndLastValue)
{
    // Preview index i counts from 1 at the first row of the range, not from the row number: the
    // linear case over rows 5..7 shows 1 and 3, and the reversed range gives the same. Values are
    // rounded for display, so 0.5 + 1.23456 shows as 1.735, and Ln 3 at i = 3 as 1.099. An
    // exponential C of -700 keeps the first value representable while the last underflows; B =
    // 1E308 overflows at i = 2.
    const struct {
        TSeriesType Type;
        const char *A, *B, *C, *First, *Last;
        const char *FirstText, *LastText;
    } cases[] = {
        {TSeriesType::stLinear, "0", "1", "1", "5", "7", "Value = 1", "Value = 3"},
        {TSeriesType::stLinear, "0,5", "1.23456", "1", "1", "1", "Value = 1.735", "Value = 1.735"},
        {TSeriesType::stLinear, "0", "1", "1", "7", "5", "Value = 1", "Value = 3"},
        {TSeriesType::stLogarithmic, "0", "1", "1", "1", "3", "Value = 0", "Value = 1.099"},
        {TSeriesType::stExponential, "1", "2", "1000", "1", "2", "Overflow", "Overflow"},
        {TSeriesType::stExponential, "0", "1", "-1000", "1", "2", "Underflow", "Underflow"},
        {TSeriesType::stExponential, "0", "1", "-700", "1", "2", "Value = 9.86E-305", "Underflow"},
        {TSeriesType::stLinear, "0", "1E308", "1", "1", "2", "Value = 1E308", "Overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.A) + "|" + c.B + "|" + c.C);
        TCreateSeriesForm form(Grid, Undo);
        form.SetSeriesType(c.Type);
        form.SetA(c.A);
        form.SetB(c.B);
        form.SetC(c.C);
        form.SetFirstRowIndex(c.First);
        form.SetLastRowIndex(c.Last);
        EXPECT_EQ(form.lblFirstRowValue(), c.FirstText);
        EXPECT_EQ(form.lblLastRowValue(), c.LastText);
    }
}

TEST_F(SeriesTest, LogarithmicSeries)
{
    Form.SetSeriesType(TSeriesType::stLogarithmic);
    Form.SetFirstRowIndex("1");
    Form.SetLastRowIndex("3");
    ASSERT_TRUE(Form.Execute());
    // Ln(1 * 1) = 0 at row 1, and exact equality holds against std::log; row 4 lies outside the
    // range and stays empty.
    EXPECT_EQ(Value(3, 1), 0.0);
    EXPECT_EQ(Value(3, 2), std::log(2.0));
    EXPECT_EQ(Value(3, 3), std::log(3.0));
    EXPECT_TRUE(IsEmptyValue(Value(3, 4)));
    EXPECT_EQ(Undo.UndoCaption(), "Undo Create Series");
}

TEST_F(SeriesTest, LinearSeriesSkipsMaskedRowsWhenAsked)
{
    SetTag(6, TRowTag::rtMasked);
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        Form.SetSkipMaskedRows(skip);
        Form.SetFirstRowIndex("5");
        Form.SetLastRowIndex("7");
        ASSERT_TRUE(Form.Execute());
        EXPECT_EQ(Value(3, 5), 1.0);
        if (skip) {
            // Skipped masked rows are left as they were, empty here.
            EXPECT_TRUE(IsEmptyValue(Value(3, 6)));
        } else {
            EXPECT_EQ(Value(3, 6), 2.0);
        }
        // Index i follows the row position, not the count of written cells: with row 6 skipped,
        // row 7 still gets 3.
        EXPECT_EQ(Value(3, 7), 3.0);
        // Undo each pass so the second pass writes into an empty column again.
        ASSERT_TRUE(Undo.UndoLastOperation());
        EXPECT_TRUE(IsEmptyValue(Value(3, 5)));
    }
}

TEST_F(SeriesTest, AReversedRangeIsSwapped)
{
    Form.SetFirstRowIndex("7");
    Form.SetLastRowIndex("5");
    ASSERT_TRUE(Form.Execute());
    // Execute writes the swapped bounds back into the edit fields.
    EXPECT_EQ(Form.edtFirstRowIndex(), "5");
    EXPECT_EQ(Form.edtLastRowIndex(), "7");
    EXPECT_EQ(Form.FirstRowIndex(), 5);
    EXPECT_EQ(Value(3, 5), 1.0);
    EXPECT_EQ(Value(3, 7), 3.0);
}

TEST_F(SeriesTest, OverwritingValuesIsAsked)
{
    const std::string question = "Column contains values which will be overwritten. Do you want to continue?";
    Form.SetColumnIndex(2);
    Form.SetFirstRowIndex("2");
    Form.SetLastRowIndex("3");
    // The queued answer is used by the question Execute asks; No leaves the column unchanged and
    // Execute returns false.
    Prompts.QueueAnswer(TModalResult::No);
    EXPECT_FALSE(Form.Execute());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{question});
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::YesNo);
    EXPECT_EQ(Value(2, 2), 102.0);
    Prompts.QueueAnswer(TModalResult::Yes);
    EXPECT_TRUE(Form.Execute());
    EXPECT_EQ(Value(2, 2), 1.0);

    // Values only in masked rows are not asked about.
    Prompts.Messages.clear();
    // Rows 2 and 3 are emptied, then row 3 alone gets 7 and is masked; with masked rows skipped,
    // the only value in range is in a row that will not be written, so no question is asked and
    // the 7 stays.
    for (int r = 2; r <= 3; ++r) Grid.DataColumns().SetNoValue(2, r);
    Grid.DataColumns().SetValueAsDouble(2, 3, 7.0);
    SetTag(3, TRowTag::rtMasked);
    Form.SetSkipMaskedRows(true);
    EXPECT_TRUE(Form.Execute());
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_EQ(Value(2, 3), 7.0);
}

TEST_F(SeriesTest, AnOverflowingSeriesIsRefused)
{
    // C = 800 overflows within rows 1..12; Execute writes no cell and pushes no undo entry.
    // Messages are cleared after SetC so only Execute's message is compared.
    Form.SetSeriesType(TSeriesType::stExponential);
    Form.SetC("800");
    Prompts.Messages.clear();
    EXPECT_FALSE(Form.Execute());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Overflow"});
    EXPECT_TRUE(IsEmptyValue(Value(3, 1)));
    EXPECT_EQ(Undo.UndoCount(), 0);
}

// ---- Count dialog ----------------------------------------------------------------------------------

TEST_F(ToolsTest, CountDialog)
{
    // The default texts are 12 for rows and 4 for columns in this 12-row, 3-column document.
    const TCountDialogSetup rows = CountDialogSetup(TAddKind::akRows, Grid);
    EXPECT_EQ(rows.Caption, "Add rows");
    EXPECT_EQ(rows.Label, "Number of rows:");
    EXPECT_EQ(rows.DefaultText, "12");
    const TCountDialogSetup cols = CountDialogSetup(TAddKind::akColumns, Grid);
    EXPECT_EQ(cols.Caption, "Add Columns");
    EXPECT_EQ(cols.Label, "Number of columns:");
    EXPECT_EQ(cols.DefaultText, "4");

    // The count text is trimmed before checking, and the message quotes the trimmed text.
    EXPECT_FALSE(AddRowsOrCols(Grid, Undo, TAddKind::akRows, " 2x "));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"\"2x\" is not a valid integer."});
    // Zero and negative counts are refused too; together with the bad text they leave no undo
    // entry.
    EXPECT_FALSE(AddRowsOrCols(Grid, Undo, TAddKind::akRows, "0"));
    EXPECT_FALSE(AddRowsOrCols(Grid, Undo, TAddKind::akColumns, "-3"));
    EXPECT_EQ(Undo.UndoCount(), 0);

    // Three rows are appended after the existing 12, whose values stay; the new rows are empty.
    ASSERT_TRUE(AddRowsOrCols(Grid, Undo, TAddKind::akRows, " 3 "));
    EXPECT_EQ(Grid.DataRowCount(), 15);
    EXPECT_EQ(Value(1, 12), 12.0);
    EXPECT_TRUE(IsEmptyValue(Value(1, 13)));
    ASSERT_TRUE(AddRowsOrCols(Grid, Undo, TAddKind::akColumns, "2"));
    EXPECT_EQ(Grid.ColCount(), 5);
    EXPECT_EQ(Undo.UndoCaption(), "Undo Add Data Columns");
    // Each add is its own undo entry, undone in reverse order: columns first, then rows.
    ASSERT_TRUE(Undo.UndoLastOperation());
    ASSERT_TRUE(Undo.UndoLastOperation());
    EXPECT_EQ(Grid.ColCount(), 3);
    EXPECT_EQ(Grid.DataRowCount(), 12);
}

}  // namespace
}  // namespace kelvix::testing
