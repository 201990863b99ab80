// Running a column formula as an undoable operation.

#include "calc/formula/CalcFormula.h"

#include <memory>

#include "formula/FormulaTestSupport.h"

namespace kelvix::testing {
namespace {

// Supplies the formula text and the plot flag, and counts the success and failure callbacks so
// tests can tell which one a run ended with.
class TFakeFormulaWindow : public IFormulaWindow {
public:
    std::string FormulaText() const override { return Text; }
    void FormulaSucceeded() override { ++Succeeded; }
    void FormulaFailed() override { ++Failed; }
    bool AutomaticallyUpdatePlots() const override { return AutoUpdate; }

    std::string Text;
    bool AutoUpdate = false;
    int Succeeded = 0;
    int Failed = 0;
};

class CalcFormulaTest : public DocumentTest {
protected:
    // Column 1 = row, column 2 = 10 * row, column 3 = -row, rows 1..8.
    CalcFormulaTest()
    {
        std::vector<std::vector<double>> rows;
        for (int r = 1; r <= 8; ++r) rows.push_back({double(r), 10.0 * r, -double(r)});
        MakeDocument(rows);
    }
    // FormulaHooks() outlives the fixture; clearing the hook stops a lambda that captured one
    // test's locals from being called after that test ends.
    ~CalcFormulaTest() override { FormulaHooks().UpdatePlots = nullptr; }

    // True when the undo list kept the operation; refused formulas give false and leave no undo
    // entry.
    bool Run(const std::string& Formula)
    {
        Window.Text = Formula;
        return Undo.AddOperation(std::make_unique<TCalcFormula>(Grid, Window));
    }
    std::vector<double> Column(std::int32_t Col) const
    {
        std::vector<double> values;
        for (std::int32_t r = 1; r <= Grid.DataRowCount(); ++r) values.push_back(Value(Col, r));
        return values;
    }

    TFakeFormulaWindow Window;
};

TEST_F(CalcFormulaTest, ComputesTheWholeColumnAndUndoes)
{
    // Blanks around the text and lower case are accepted; each row gets r * 10r = 10r^2.
    ASSERT_TRUE(Run("  c3 = c1 * c2  "));
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(Value(3, r), 10.0 * r * r);
    EXPECT_EQ(Window.Succeeded, 1);
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_EQ(Undo.UndoCaption(), "Undo Compute Formula");
    ASSERT_TRUE(Undo.UndoLastOperation());
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(Value(3, r), -double(r));
    ASSERT_TRUE(Undo.RedoLastOperation());
    // Row 8: 8 * 80 = 640.
    EXPECT_EQ(Value(3, 8), 640.0);
}

TEST_F(CalcFormulaTest, AFaultKeepsTheRowsBeforeItAndUndoRestoresThem)
{
    Grid.DataColumns().SetValueAsDouble(2, 4, 0.0);
    const std::vector<double> before = Column(3);
    ASSERT_TRUE(Run("C3=C1/C2")) << "kept so that the rows done can be undone";
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Formula failed on row 4: a division by zero."});
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Window.Failed, 1);
    EXPECT_EQ(Window.Succeeded, 0);
    // Rows 1 to 3 got r / (10r) = 0.1 before row 4 divided by zero; later rows keep -r.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Value(3, r), 0.1);
    for (int r = 4; r <= 8; ++r) EXPECT_EQ(Value(3, r), -double(r)) << r;
    ASSERT_TRUE(Undo.UndoLastOperation());
    // Compared bit for bit, so undo must restore the exact stored values.
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(Bits(Value(3, r)), Bits(before[static_cast<std::size_t>(r - 1)])) << r;
}

TEST_F(CalcFormulaTest, AFailedRowIsReportedWithWhatFailed)
{
    // Every formula first faults on row 3, where C2 is 0.
    Grid.DataColumns().SetValueAsDouble(2, 3, 0.0);
    // Row 3 has C1 = 3 and C2 = 0: C2-5*C1 gives 5, 10, -15 on rows 1 to 3, EXP(C1*300) stays
    // finite until e^900, and 10^(C1*103) until 1e309, past the largest double.
    const struct {
        const char* Formula;
        const char* Reason;
    } cases[] = {
        {"C3=LN(C2)", "a logarithm of zero"},
        {"C3=LOG10(C2-5*C1)", "a logarithm of a negative number"},
        {"C3=LOGN(2,C2)", "a logarithm of zero"},
        {"C3=C1/C2", "a division by zero"},
        {"C3=C2/C2", "a division by zero"},
        {"C3=C1/(C1-3)+1", "a division by zero"},
        {"C3=SQRT(C2-5*C1)", "a root of a negative number"},
        {"C3=(C2-5*C1)^0.5", "a root of a negative number (a negative number to a fractional power)"},
        {"C3=EXP(C1*300)", "an overflow (a result too large for a number)"},
        {"C3=10^(C1*103)", "an overflow (a result too large for a number)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula);
        // Messages are cleared per case so each expects only its own report, and the undo after
        // each run returns C3 to its start for the next formula.
        Prompts.Messages.clear();
        const std::vector<double> before = Column(3);
        ASSERT_TRUE(Run(c.Formula));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string("Formula failed on row 3: ") + c.Reason + "."});
        ASSERT_TRUE(Undo.UndoLastOperation());
        EXPECT_EQ(Column(3), before);
    }
}

TEST_F(CalcFormulaTest, WholeRowSelectionLimitsTheRows)
{
    // Select takes column, row, column, row: columns 1 to 3 span every column, so rows 5 to 7
    // alone are computed.
    Select(1, 5, 3, 7);
    ASSERT_TRUE(Run("C3=C1*C2"));
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(Value(3, r), r >= 5 && r <= 7 ? 10.0 * r * r : -double(r)) << r;
    ASSERT_TRUE(Undo.UndoLastOperation());
    EXPECT_EQ(Value(3, 6), -6.0);

    // A selection inside one column means the whole column.
    Select(2, 5, 2, 7);
    ASSERT_TRUE(Run("C3=C1*C2"));
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(Value(3, r), 10.0 * r * r) << r;
}

TEST_F(CalcFormulaTest, WholeRowSelectionWithHiddenRowsComputesTheShownRows)
{
    SetTag(2, TRowTag::rtMarked);
    SetTag(4, TRowTag::rtMarked);
    SetTag(6, TRowTag::rtMarked);
    // With only marked rows shown the grid has three rows, and grid rows 1 and 2 map to document
    // rows 2 and 4; row 6, shown but not selected, is untouched.
    Grid.SetRowVisibility(TRowTags{TRowTag::rtMarked});
    ASSERT_EQ(Grid.GridRowCount(), 3);
    Select(1, 1, 3, 2);  // shows document rows 2 and 4
    ASSERT_TRUE(Run("C3=C1"));
    EXPECT_EQ(Column(3), (std::vector<double>{-1, 2, -3, 4, -5, -6, -7, -8}));
    ASSERT_TRUE(Undo.UndoLastOperation());
    EXPECT_EQ(Column(3), (std::vector<double>{-1, -2, -3, -4, -5, -6, -7, -8}));
}

TEST_F(CalcFormulaTest, RowsWithoutValuesAndMaskedRowsKeepTheirCells)
{
    Grid.DataColumns().SetNoValue(1, 2);
    SetTag(5, TRowTag::rtMasked);
    // Row 2 lacks C1 and row 5 is masked, so both keep -2 and -5; skipping them is not a failure.
    ASSERT_TRUE(Run("C3=C1+C2"));
    EXPECT_EQ(Window.Succeeded, 1);
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_EQ(Column(3), (std::vector<double>{11, -2, 33, 44, -5, 66, 77, 88}));
}

TEST_F(CalcFormulaTest, NoRowComputedNamesTheRowAfterTheRange)
{
    for (int r = 1; r <= 8; ++r) Grid.DataColumns().SetNoValue(1, r);
    ASSERT_TRUE(Run("C3=C1"));
    // With nothing computed the report names the row after the range: 9 for rows 1 to 8 here, 4
    // for the selection of rows 2 to 3 below.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Formula failed on row 9: no row could be computed, as every row is masked or lacks a value in a column the formula uses."});
    Prompts.Messages.clear();
    Select(1, 2, 3, 3);
    ASSERT_TRUE(Run("C3=C1"));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Formula failed on row 4: no row could be computed, as every row is masked or lacks a value in a column the formula uses."});
}

TEST_F(CalcFormulaTest, RefusedFormulasChangeNothingAndAreNotKept)
{
    const struct {
        const char* Formula;
        const char* Message;
    } cases[] = {
        {"C3C1*C2", "Equal sign is missing."},
        {"C9=C1", "C9 is not a valid result column. Columns are added with Data, Add Columns."},
        {"C3=C1*(C2", "Missing brackets in expression (\")\")"},
    };
    for (const auto& c : cases) {
        Prompts.Messages.clear();
        // Each refusal shows its message once and leaves no undo entry; FormulaFailed is not
        // called for any of them.
        EXPECT_FALSE(Run(c.Formula));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
    }
    EXPECT_EQ(Undo.UndoCount(), 0);
    EXPECT_EQ(Value(3, 1), -1.0);
    EXPECT_EQ(Window.Failed, 0);

    // An empty text does nothing and says nothing.
    Prompts.Messages.clear();
    EXPECT_FALSE(Run("   "));
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(CalcFormulaTest, PlotsAreUpdatedInEveryCaseWhenAsked)
{
    int updates = 0;
    FormulaHooks().UpdatePlots = [&](TGridData& doc) {
        EXPECT_EQ(&doc, &Grid);
        ++updates;
    };
    Run("C3=C1");
    Run("");
    EXPECT_EQ(updates, 0);
    Window.AutoUpdate = true;
    Run("C3=C1");
    Run("");
    Run("C3=");
    Grid.DataColumns().SetValueAsDouble(2, 1, 0.0);
    Run("C3=1/C2");
    // With the flag on, updates ran for the success, the empty text, the parse error and the row
    // fault: four, each on this document.
    EXPECT_EQ(updates, 4);
}

TEST_F(CalcFormulaTest, AnOpenCellEditorIsClosedBeforeTheSnapshot)
{
    Grid.View().Col = 3;
    Grid.View().Row = 2;
    Grid.View().EditorOpen = true;
    Grid.View().EditorText = "99";
    // The open editor's 99 is committed before the run, so row 2 of C3 becomes 100 and undo
    // returns it to 99 rather than -2.
    ASSERT_TRUE(Run("C3=C3+1"));
    EXPECT_FALSE(Grid.View().EditorOpen);
    EXPECT_EQ(Value(3, 2), 100.0);
    ASSERT_TRUE(Undo.UndoLastOperation());
    EXPECT_EQ(Value(3, 2), 99.0);
}

}  // namespace
}  // namespace kelvix::testing
