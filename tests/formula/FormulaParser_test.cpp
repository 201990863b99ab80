// Preparing and evaluating column formulas.

#include "calc/formula/FormulaParser.h"

#include <cmath>
#include <limits>

#include "formula/FormulaTestSupport.h"

namespace kelvix::testing {
namespace {

class FormulaParserTest : public DocumentTest {
protected:
    FormulaParserTest() { MakeDocument({{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}); }

    // Returns the result column that ParseFormula writes into its third argument; -1 shows it was
    // not set.
    std::int32_t Parse(const std::string& Formula)
    {
        std::int32_t result = -1;
        Parser.ParseFormula(Grid.DataColumns(), Formula, result);
        return result;
    }

    TFormulaParser Parser;
};

TEST_F(FormulaParserTest, BlanksAndLetterCaseDoNotMatter)
{
    // Lower case and blanks are allowed; inputs are listed in order of appearance, and row 2 gives
    // 3 * 4 = 12.
    EXPECT_EQ(Parse("c3 = c1 * c2"), 3);
    ASSERT_EQ(Parser.InColumns().size(), 2U);
    EXPECT_EQ(Parser.InColumns()[0].Name, "C1");
    EXPECT_EQ(Parser.InColumns()[1].Name, "C2");
    EXPECT_EQ(Parser.InColumns()[0].DataColumn, Grid.DataColumns().GetColumnByIndex(1));
    EXPECT_EQ(Parser.GetRowResult(2), 12.0);
}

TEST_F(FormulaParserTest, FunctionNamesAreNoColumnReferences)
{
    // The C in COS and ArcCos is not read as a column; C1 appears twice and gets an entry each
    // time.
    EXPECT_EQ(Parse("C3=COS(C1)+ArcCos(C1/10)"), 3);
    ASSERT_EQ(Parser.InColumns().size(), 2U);
    for (const TInColumn& in : Parser.InColumns()) EXPECT_EQ(in.Name, "C1");
    // One name, one cell.
    EXPECT_EQ(Parser.InColumns()[0].ValuePointer, Parser.InColumns()[1].ValuePointer);
    EXPECT_DOUBLE_EQ(Parser.GetRowResult(1), std::cos(1.0) + std::acos(0.1));
}

TEST_F(FormulaParserTest, ReferencesAreNamedAsWritten)
{
    // C01 resolves to column 1 but keeps its spelling and gets its own cell; row 3 gives 5 + 5 *
    // 10 = 55.
    Parse("C3=C1+C01*10");
    ASSERT_EQ(Parser.InColumns().size(), 2U);
    EXPECT_EQ(Parser.InColumns()[1].Name, "C01");
    EXPECT_EQ(Parser.InColumns()[1].DataColumn, Grid.DataColumns().GetColumnByIndex(1));
    EXPECT_NE(Parser.InColumns()[0].ValuePointer, Parser.InColumns()[1].ValuePointer);
    EXPECT_EQ(Parser.GetRowResult(3), 55.0);
}

TEST_F(FormulaParserTest, RefusedFormulasTellWhy)
{
    const struct {
        const char* Formula;
        const char* Message;
    } cases[] = {
        {"C3C1*C2", "Equal sign is missing."},
        {"C9=C1", "C9 is not a valid result column. Columns are added with Data, Add Columns."},
        {"c09=c1", "C09 is not a valid result column. Columns are added with Data, Add Columns."},
        {"X3=C1", "CX3 is not a valid result column."},
        {"=C1", "C is not a valid result column."},
        {"C0=C1", "C0 is not a valid result column."},
        {"C-1=C1", "C-1 is not a valid result column."},
        {"CX=C1", "'X' is not a valid integer value"},
        {"C=C1", "'' is not a valid integer value"},
        {"AC3=C1", "'C3' is not a valid integer value"},
        {"C3=C7*2", "C7 is not a valid column."},
        {"C3=C0", "C0 is not a valid column."},
        {"C3=", "Error parsing expression:\r"},
        {"C3=SIN(C1", "Missing brackets in expression (\")\")"},
        {"C3=C1*-C2", "Error parsing expression:\rC1\r-C2"},
    };
    // Result-column messages add the Data, Add Columns hint only for a number past the existing
    // columns, as C9 and C09 show against C0 and C-1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula);
        KX_EXPECT_THROW_TEXT(Parse(c.Formula), Exception, c.Message);
    }
    // The parser's syntax errors keep their class.
    EXPECT_THROW(Parse("C3=C1*-C2"), ESyntaxError);
    EXPECT_THROW(Parse("C3"), ESyntaxError);
}

TEST_F(FormulaParserTest, RowsWithoutValuesAndMaskedRowsAreNotComputed)
{
    Parse("C3=C1*C2");
    Grid.DataColumns().SetNoValue(2, 2);
    SetTag(3, TRowTag::rtMasked);
    // Rows are skipped when an input column lacks a value or the row is masked.
    EXPECT_TRUE(Parser.RowHaveValues(1));
    EXPECT_FALSE(Parser.RowHaveValues(2));
    EXPECT_FALSE(Parser.RowHaveValues(3));
    // The result column's own cells do not matter.
    Grid.DataColumns().SetNoValue(3, 1);
    EXPECT_TRUE(Parser.RowHaveValues(1));
    SetTag(1, TRowTag::rtMarked);
    // A marked row, unlike a masked one, is still computed.
    EXPECT_TRUE(Parser.RowHaveValues(1));
}

TEST_F(FormulaParserTest, ValuesAreTheStoredOnesWithoutScaleAndOffset)
{
    Grid.DataColumns().GetColumnByIndex(1)->SetScale(1000);
    Grid.DataColumns().GetColumnByIndex(1)->SetOffset(7);
    Parse("C3=C1");
    // Row 2 reads the stored 3; the scale and offset set above are ignored.
    EXPECT_EQ(Parser.GetRowResult(2), 3.0);
}

TEST_F(FormulaParserTest, ArithmeticFaultsAreDetected)
{
    // Row 1 is (-1, 0) and row 2 is (1000, 1e308); each formula faults first on the listed row.
    MakeDocument({{-1, 0, 0}, {1000, 1e308, 0}});
    const struct {
        const char* Formula;
        std::int32_t Row;
        const char* Message;
    } cases[] = {
        {"C3=C1/C2", 1, "Floating point division by zero"},
        {"C3=Ln(C1)", 1, "Invalid floating point operation"},
        {"C3=Sqrt(C1)", 1, "Invalid floating point operation"},
        {"C3=Ln(C2)", 1, "Floating point division by zero"},
        {"C3=Exp(C1)", 2, "Floating point overflow"},
        {"C3=C2*10", 2, "Floating point overflow"},
        // The quotient is infinite, the result finite: only the flag tells.
        {"C3=1/(1/C2)", 1, "Floating point division by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Formula);
        Parse(c.Formula);
        KX_EXPECT_THROW_TEXT(Parser.GetRowResult(c.Row), EFormulaArithmeticError, c.Message);
        double v = 0;
        // TryGetRowResult reports the same faults by returning false instead of throwing.
        EXPECT_FALSE(Parser.TryGetRowResult(c.Row, v));
    }
    Parse("C3=Exp(-C1)");
    double v = 0;
    // Exp(-1000) underflows to 0 and is accepted.
    EXPECT_TRUE(Parser.TryGetRowResult(2, v)) << "an underflow is no fault";
    EXPECT_EQ(v, 0.0);
}

TEST_F(FormulaParserTest, ComputeRowsStopsAtTheFaultingRowAcrossBlocks)
{
    constexpr std::int32_t kRows = 700;
    // The fault rows cover the first rows, the last row and rows either side of 256 and 512.
    for (const std::int32_t faultRow : {1, 2, 255, 256, 257, 511, 512, 513, 700}) {
        SCOPED_TRACE(faultRow);
        std::vector<std::vector<double>> rows;
        // C2 is 0 only on the fault row, where 1/(1/0) gives a finite 0 with the division flag
        // raised; other rows give 1/(1/2) * r = 2r.
        for (std::int32_t r = 1; r <= kRows; ++r) rows.push_back({double(r), r == faultRow ? 0.0 : 2.0, -1.0});
        MakeDocument(rows);
        // A masked row and a row without a value just before the fault are
        // skipped without counting.
        if (faultRow > 3) {
            SetTag(faultRow - 1, TRowTag::rtMasked);
            Grid.DataColumns().SetNoValue(1, faultRow - 2);
        }
        const std::int32_t changes = Grid.DataColumns().GetColumnByIndex(3)->ChangeCount();
        Parse("C3=1/(1/C2)*C1");
        const TFormulaRowsResult run = Parser.ComputeRows(3, 1, kRows);
        EXPECT_TRUE(run.Faulted);
        EXPECT_EQ(run.StopRow, faultRow);
        // Rows before the fault less the two skipped ones: a fault at 255 gives 252 computed rows,
        // a fault at 2 gives 1.
        EXPECT_EQ(run.ComputedRows, faultRow > 3 ? faultRow - 3 : faultRow - 1);
        for (std::int32_t r = 1; r <= kRows; ++r) {
            const bool computed = r < faultRow && !(faultRow > 3 && r >= faultRow - 2);
            ASSERT_EQ(Value(3, r), computed ? 2.0 * r : -1.0) << "row " << r;
        }
        // The column's change count moves only when a row was written, which does not happen for a
        // fault on row 1.
        EXPECT_EQ(Grid.DataColumns().GetColumnByIndex(3)->ChangeCount() != changes, run.ComputedRows > 0);
    }
}

TEST_F(FormulaParserTest, ComputeRowsOverPartOfTheDocument)
{
    std::vector<std::vector<double>> rows;
    for (int r = 1; r <= 1000; ++r) rows.push_back({double(r), 0.5, kNoValue});
    MakeDocument(rows);
    Parse("C3=C1*C2");
    // Rows 300 to 800 inclusive are 501 rows; StopRow is one past the range when nothing faults.
    const TFormulaRowsResult run = Parser.ComputeRows(3, 300, 800);
    EXPECT_FALSE(run.Faulted);
    EXPECT_EQ(run.ComputedRows, 501);
    EXPECT_EQ(run.StopRow, 801);
    EXPECT_TRUE(IsEmptyValue(Value(3, 299)));
    // Row 300: 300 * 0.5 = 150.
    EXPECT_EQ(Value(3, 300), 150.0);
    EXPECT_EQ(Value(3, 800), 400.0);
    EXPECT_TRUE(IsEmptyValue(Value(3, 801)));
    // An empty range computes nothing.
    EXPECT_EQ(Parser.ComputeRows(3, 5, 4).ComputedRows, 0);
}

TEST_F(FormulaParserTest, TheResultColumnMayBeReferenced)
{
    Parse("C1=C1*2+C2");
    // Each row reads its own old C1 before the write: row 1 gives 1 * 2 + 2 = 4, row 3 gives 5 * 2
    // + 6 = 16.
    const TFormulaRowsResult run = Parser.ComputeRows(1, 1, 3);
    EXPECT_EQ(run.ComputedRows, 3);
    EXPECT_EQ(Value(1, 1), 4.0);
    EXPECT_EQ(Value(1, 2), 10.0);
    EXPECT_EQ(Value(1, 3), 16.0);
}

TEST_F(FormulaParserTest, AnInfiniteInputIsAFault)
{
    Grid.DataColumns().SetValueAsDouble(1, 2, std::numeric_limits<double>::infinity());
    Parse("C3=C1+C2");
    // C1 is infinite on row 2, so the run stops there after writing row 1's 1 + 2 = 3; row 2 keeps
    // its 0, and FaultReason names the input column, with empty text for a row without a fault.
    const TFormulaRowsResult run = Parser.ComputeRows(3, 1, 3);
    EXPECT_TRUE(run.Faulted);
    EXPECT_EQ(run.StopRow, 2);
    EXPECT_EQ(Value(3, 1), 3.0);
    EXPECT_EQ(Value(3, 2), 0.0);
    EXPECT_EQ(Parser.FaultReason(2), "an infinite value in C1");
    EXPECT_EQ(Parser.FaultReason(1), "");
}

}  // namespace
}  // namespace kelvix::testing
