/*
 * Checks TFitAnalysis, which Rebuild fills from a model, an ordered list of data rows, an x column
 * and a flag. It then gives formatted parameter and variable rows for the current position in that
 * list. A current index picks the data row, SelectNearestX and StepUp/StepDown move it, and the
 * values are read from the model's columns at that row. Missing values, deleted rows and deleted
 * columns show "N/A" or empty text.
 */
#include "model/center/FitAnalysis.h"

#include "kinetic/KineticTestSupport.h"
#include "model/kinetic/UserModel.h"

namespace kelvix::testing {
namespace {

// The user model after a fit of rows 4, 3, 2, 1 (descending): P1 fitted per
// row into "P1 fit", P0 fixed, Y modelled into "Fit Y data" (row 3 empty).
class FitAnalysisTest : public DocumentTest {
protected:
    FitAnalysisTest()
    {
        AddColumn("X", {0, 1, 3, 4});
        AddColumn("Y data", {3, 2, 1, 0});
        AddColumn("Fit Y data", {2.5, 2, kNoValue, 0.5});
        AddColumn("P1 fit", {10, 20, kNoValue, 40});
        AddColumn("Plot x", {100, 200, 300, 400});
        Model.Create();
        TModelParam& p1 = Model.Param(1);
        p1.Fit = true;
        p1.SetVctr(true);
        Model.Initialize(&Doc);
        p1.SetOutCol(Col("P1 fit"));
        TModelParam& p0 = Model.Param(0);
        p0.InValue = 2500;
        p0.Scale = 1000;
        p0.ValueFormat = TValueFormat::vfFixed;
        p0.Digits = 2;
        Model.Y().SetOutCol(Col("Fit Y data"));
        Model.Y().SetStdDev(0.5);
        Rebuild();
    }
    // The default list runs rows 4, 3, 2, 1, so index 0 is data row 4. Without a plot column, X
    // serves as the x column.
    void Rebuild(TDataColumn* PlotX = nullptr, TParamFitRows Rows = {{4, true}, {3, false}, {2, false}, {1, false}})
    {
        Analysis.Rebuild(Model, Rows, PlotX != nullptr ? PlotX : Col("X"), false);
    }
    std::vector<std::string> Values(const std::vector<TFitAnalysisRow>& Rows, std::size_t Index) const
    {
        // An index past the end gives an empty list, so a missing row fails the comparison instead
        // of reading out of range.
        return Index < Rows.size() ? Rows[Index].Values : std::vector<std::string>{};
    }
    std::vector<std::string> YValues() const { return Values(Analysis.VariableRows(), 1); }

    TfrmUserModel Model;
    TFitAnalysis Analysis;
};

TEST_F(FitAnalysisTest, ParametersShowFittedAndFixedValuesInTheirFormat)
{
    const std::vector<TFitAnalysisRow> rows = Analysis.ParameterRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Caption, "Parameter");
    EXPECT_EQ(rows[1].Caption, Model.Param(0).GetCaption(TModelSide::msIn));
    // 2500 / 1000 gives 2.5, shown with the fixed format's 2 digits.
    EXPECT_EQ(rows[1].Values, (std::vector<std::string>{"2.50"})) << "fixed: InValue / scale, 2 decimals";
    EXPECT_EQ(rows[2].Caption, Model.Param(1).GetCaption(TModelSide::msOut));
    EXPECT_EQ(rows[2].Values, (std::vector<std::string>{"40"})) << "fitted: the out-column at row 4";

    // Index 1 is data row 3, whose cell in "P1 fit" is empty.
    Analysis.SetCurrentIndex(1);  // row 3: no fitted value
    EXPECT_EQ(Values(Analysis.ParameterRows(), 2), (std::vector<std::string>{"N/A"}));

    // A fitted scalar shows its value; one that wants a column it lacks, N/A.
    Model.Param(1).SetVctr(false);
    Model.Param(1).InValue = 7;
    EXPECT_EQ(Values(Analysis.ParameterRows(), 2), (std::vector<std::string>{"7"}));
    Model.Param(1).SetWantOutCol(true);
    Model.Param(1).SetOutCol(nullptr);
    EXPECT_EQ(Values(Analysis.ParameterRows(), 2), (std::vector<std::string>{"N/A"}));
}

TEST_F(FitAnalysisTest, VectorChiSqrRowWhenChiSquareColumnsAreUsed)
{
    EXPECT_EQ(Analysis.ParameterRows().size(), 3u);
    Model.SetStoreVectorChiSqr(true);
    Model.CreateChiSqrCol();
    ASSERT_NE(Model.VectorChiSqrColumn(), nullptr);
    // Five significant digits turn 0.123456 into "0.12346", read at the current row 4.
    Model.VectorChiSqrColumn()->SetValueAsDouble(4, 0.123456);
    const std::vector<TFitAnalysisRow> rows = Analysis.ParameterRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].Caption, "Vector ChiSqr");
    EXPECT_EQ(rows[3].Values, (std::vector<std::string>{"0.12346"}));
}

TEST_F(FitAnalysisTest, VariableWithOutColumn)
{
    const std::vector<TFitAnalysisRow> rows = Analysis.VariableRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Caption, "Variable");
    EXPECT_EQ(rows[0].Values.size(), 4u);
    EXPECT_EQ(rows[1].Caption, Model.Y().GetCaption(TModelSide::msIn));

    struct TCase {
        std::int32_t Index;
        std::vector<std::string> Expected;  // measured, modelled, difference, normalised
    };
    // Difference is measured minus modelled, and the normalised value is the difference divided by
    // σ = 0.5. Row 4: 0 − 0.5 = −0.5, and −0.5 / 0.5 = −1. Row 1: 3 − 2.5 = 0.5, and 0.5 / 0.5 =
    // 1.
    const TCase cases[] = {
        {0, {"0", "0.5", "-0.5", "-1"}},  // row 4
        {1, {"1", "N/A", "N/A", "N/A"}},  // row 3: empty out-cell
        {2, {"2", "2", "0", "0"}},        // row 2
        {3, {"3", "2.5", "0.5", "1"}},    // row 1
    };
    for (const TCase& c : cases) {
        Analysis.SetCurrentIndex(c.Index);
        EXPECT_EQ(YValues(), c.Expected) << "row " << Analysis.CurrentDataRow();
    }

    // Five significant digits.
    Model.Y().SetStdDev(0.3);
    EXPECT_EQ(YValues().at(3), "1.6667");
    // No σ to divide by.
    Model.Y().SetStdDev(0);
    EXPECT_EQ(YValues().at(3), "N/A");
    EXPECT_EQ(YValues().at(2), "0.5");
}

TEST_F(FitAnalysisTest, VariableWithoutOutColumn)
{
    TModelVar& y = Model.Y();
    y.SetOutCol(nullptr);
    // Without an out-column only the measured value is known.
    EXPECT_EQ(YValues(), (std::vector<std::string>{"0", "N/A", "N/A", "N/A"})) << "a vector without out-column";

    // A scalar: its value against the model's value.
    y.SetVctr(false);
    y.SetInValueAndAssignment(2);
    y.SetCalcValue(1.5);
    // 2 − 1.5 = 0.5, and 0.5 / 0.5 (the σ from setup) = 1.
    EXPECT_EQ(YValues(), (std::vector<std::string>{"2", "1.5", "0.5", "1"}));
}

TEST_F(FitAnalysisTest, CurrentRowAndXValue)
{
    // Index 0 is data row 4, and the x text comes from the x column given to Rebuild.
    EXPECT_EQ(Analysis.CurrentIndex(), 0);
    EXPECT_EQ(Analysis.CurrentRowText(), "4");
    EXPECT_EQ(Analysis.CurrentXValueText(), Col("X")->GetValueAsFormatedString(4));
    Rebuild(Col("Plot x"));
    EXPECT_EQ(Analysis.CurrentXValueText(), Col("Plot x")->GetValueAsFormatedString(4));

    // Without a column the independent variable's value.
    Model.IndepVar()->SetInCol(nullptr);
    Model.IndepVar()->SetVctr(false);
    Model.IndepVar()->InValue = 12.5;
    EXPECT_EQ(Analysis.CurrentXValueText(), "12.5");
    EXPECT_FALSE(Analysis.SelectNearestX(300)) << "no column to look in";

    // An empty row list leaves no current index, and the last argument shows up as
    // LastColumnHidden.
    Analysis.Rebuild(Model, {}, nullptr, true);
    EXPECT_EQ(Analysis.CurrentIndex(), -1);
    EXPECT_EQ(Analysis.CurrentRowText(), "");
    EXPECT_TRUE(Analysis.LastColumnHidden());
}

TEST_F(FitAnalysisTest, NearestXTakesTheEarlierRowOnTies)
{
    // x: row 1 = 0, row 2 = 1, row 3 = 3, row 4 = 4.
    struct TCase {
        double X;
        std::int32_t Row;
    };
    // x = 3.6 is 0.4 from row 4 and 0.6 from row 3. x = 2 is 1 from rows 2 and 3, and the tie goes
    // to row 2. x = 0.5 ties rows 1 and 2, and row 1 wins. Values outside the range take the
    // nearest end.
    const TCase cases[] = {{3.6, 4}, {2, 2}, {2.1, 3}, {-5, 1}, {0.5, 1}, {100, 4}};
    for (const TCase& c : cases) {
        Analysis.SelectNearestX(c.X);
        EXPECT_EQ(Analysis.CurrentDataRow(), c.Row) << c.X;
    }
    EXPECT_FALSE(Analysis.SelectNearestX(4)) << "already there";

    // The data plot's x column decides.
    Rebuild(Col("Plot x"));
    // Plot x is 100–400 over rows 1–4. x = 250 is 50 from rows 2 and 3, so row 2 is selected.
    EXPECT_TRUE(Analysis.SelectNearestX(250));
    EXPECT_EQ(Analysis.CurrentDataRow(), 2);
    // Rows without an x value are passed over.
    Col("Plot x")->SetNoValue(3);
    // Row 3 has no value now. x = 310 is 90 from row 4 and 110 from row 2, so row 4 is selected.
    EXPECT_TRUE(Analysis.SelectNearestX(310));
    EXPECT_EQ(Analysis.CurrentDataRow(), 4);
}

TEST_F(FitAnalysisTest, DeletedPlotColumnAndRowsAreNotRead)
{
    Rebuild(Col("Plot x"));
    Doc.DataColumns().DeleteColumn(Doc.DataColumns().GetColumnIndex("Plot x"));
    // The independent variable's column takes over.
    EXPECT_EQ(Analysis.CurrentXValueText(), Col("X")->GetValueAsFormatedString(4));
    // x = 1.2 is nearest to row 2's x of 1.
    EXPECT_TRUE(Analysis.SelectNearestX(1.2));
    EXPECT_EQ(Analysis.CurrentDataRow(), 2);

    Analysis.SetCurrentIndex(0);
    // The current index 0 pointed at row 4, which no longer exists, so no value is read from it.
    Doc.DataColumns().DeleteRows(3, 2);  // rows 3 and 4 are gone
    EXPECT_EQ(Analysis.CurrentXValueText(), "");
    EXPECT_EQ(YValues(), (std::vector<std::string>{"N/A", "N/A", "N/A", "N/A"}));
}

TEST_F(FitAnalysisTest, UpAndDownFollowTheDataRowsInEitherOrder)
{
    // Descending: up is towards the start of the list.
    std::vector<std::int32_t> visited;
    // In the descending list StepDown moves towards lower data rows and stays on row 1 at the end.
    for (int i = 0; i < 4; ++i) {
        Analysis.StepDown();
        visited.push_back(Analysis.CurrentDataRow());
    }
    EXPECT_EQ(visited, (std::vector<std::int32_t>{3, 2, 1, 1}));
    Analysis.StepUp();
    EXPECT_EQ(Analysis.CurrentDataRow(), 2);
    Analysis.SetCurrentIndex(0);
    Analysis.StepUp();
    EXPECT_EQ(Analysis.CurrentDataRow(), 4) << "already the highest";

    // The new list is ascending and starts at row 1, so StepUp moves to rows 3 and 4 and then
    // stays on row 4.
    Rebuild(nullptr, {{1, true}, {3, false}, {4, false}});
    Analysis.StepUp();
    EXPECT_EQ(Analysis.CurrentDataRow(), 3);
    Analysis.StepUp();
    Analysis.StepUp();
    EXPECT_EQ(Analysis.CurrentDataRow(), 4);
    Analysis.StepDown();
    EXPECT_EQ(Analysis.CurrentDataRow(), 3);
}

}  // namespace
}  // namespace kelvix::testing
