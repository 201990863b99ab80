// An edit of a document through its bundle's undo stack redraws the plot
// windows that show it; a curve is rebuilt only when its columns changed.

#include <gtest/gtest.h>

#include "PlotDataTestSupport.h"
#include "calc/formula/CalcFormula.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "plot/data/PlotContainer.h"

namespace kelvix::testing {
namespace {

class TFormulaText : public IFormulaWindow {
public:
    explicit TFormulaText(std::string Text) : FText(std::move(Text)) {}
    std::string FormulaText() const override { return FText; }
    void FormulaSucceeded() override {}
    void FormulaFailed() override {}
    bool AutomaticallyUpdatePlots() const override { return false; }

private:
    std::string FText;
};

class ColumnChangesReachPlotsTest : public PlotDataTest {
protected:
    ColumnChangesReachPlotsTest()
    {
        RegisterPlotContainers();
        Bundle = &Connections.New();
        Fill(Doc(), {{"Time"}, {"A"}, {"B"}}, 20);
        Plot = &dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Bundle, ""));
        Plot->AddYSeries(Col(Doc(), "A"), TVertAxis::aLeftAxis);
        Plot->AddYSeries(Col(Doc(), "B"), TVertAxis::aRightAxis);
        TChart& chart = Plot->Chart();
        chart.SetSize(400, 300);
        chart.SetChartRect({0, 0, 400, 300});
        // Fixed ranges: only the columns decide what is rebuilt.
        for (TChartAxis* axis : {&chart.BottomAxis(), &chart.LeftAxis(), &chart.RightAxis()}) {
            axis->Automatic = axis->AutomaticMinimum = axis->AutomaticMaximum = false;
            axis->SetMinMax(0, 1000);
        }
        chart.OnInvalidate = [this] { ++Invalidated; };
        chart.PrepareDraw();
    }

    TGridData& Doc() const { return *Bundle->GridData(); }
    TKColFastLineSeries& Curve(const std::string& YName) const
    {
        return *Plot->GetSeriesFromXYCol(Col(Doc(), "Time"), Col(Doc(), YName));
    }
    // The first drawn point's Y after the chart drew again.
    double FirstY(const std::string& YName) const
    {
        Plot->Chart().PrepareDraw();
        return Curve(YName).YValue(0);
    }
    // Changes a stored value behind the plot's back (no change count): a
    // curve that is rebuilt shows it, a curve that keeps its points does not.
    void TouchWithoutTelling(const std::string& Name, double Value) { Col(Doc(), Name).ValuesAsDouble()[1] = Value; }

    TFakeWindowHost Host;
    TDataConnections Connections{Host};
    TDataConnection* Bundle = nullptr;
    TPlotContainer* Plot = nullptr;
    int Invalidated = 0;
};

TEST_F(ColumnChangesReachPlotsTest, AFormulaUndoAndRedoRedrawOnlyTheCurveOfTheChangedColumn)
{
    ASSERT_DOUBLE_EQ(FirstY("A"), 201);
    ASSERT_DOUBLE_EQ(FirstY("B"), 301);
    TouchWithoutTelling("A", -5);

    TFormulaText formula("C3=C3*2");
    ASSERT_TRUE(Bundle->Undo().AddOperation(std::make_unique<TCalcFormula>(Doc(), formula)));
    EXPECT_EQ(Invalidated, 1);
    EXPECT_EQ(Curve("B").IncludedRowsCount(), 20);
    EXPECT_DOUBLE_EQ(FirstY("B"), 602);
    EXPECT_DOUBLE_EQ(FirstY("A"), 201);

    ASSERT_TRUE(Bundle->UndoLastOperation());
    EXPECT_EQ(Invalidated, 2);
    EXPECT_DOUBLE_EQ(FirstY("B"), 301);
    EXPECT_DOUBLE_EQ(FirstY("A"), 201);

    ASSERT_TRUE(Bundle->RedoLastOperation());
    EXPECT_EQ(Invalidated, 3);
    EXPECT_DOUBLE_EQ(FirstY("B"), 602);
    EXPECT_DOUBLE_EQ(FirstY("A"), 201);
}

TEST_F(ColumnChangesReachPlotsTest, ACurveRefilledWithOtherRowsIsRebuilt)
{
    TKColFastLineSeries& a = Curve("A");
    const auto refill = [&a](std::int32_t First, std::int32_t Last) {
        a.ResetRowsToPlot();
        for (std::int32_t r = First; r <= Last; ++r) a.AddRowToPlot(r);
    };
    ASSERT_DOUBLE_EQ(FirstY("A"), 201);
    TouchWithoutTelling("A", -5);
    refill(1, 10);  // fewer rows
    EXPECT_DOUBLE_EQ(FirstY("A"), -5);
    refill(11, 20);  // as many rows, other ones
    EXPECT_DOUBLE_EQ(FirstY("A"), 211);
    Col(Doc(), "A").ValuesAsDouble()[11] = -7;
    refill(11, 20);  // the same rows again
    EXPECT_DOUBLE_EQ(FirstY("A"), 211);
}

TEST_F(ColumnChangesReachPlotsTest, RefreshingWithoutAnyChangeKeepsEveryCurve)
{
    ASSERT_DOUBLE_EQ(FirstY("A"), 201);
    ASSERT_DOUBLE_EQ(FirstY("B"), 301);
    TouchWithoutTelling("A", -5);
    TouchWithoutTelling("B", -6);
    Connections.UpdateAllPlotsExWithDataConnection(Bundle);
    EXPECT_EQ(Curve("A").IncludedRowsCount(), 20);
    EXPECT_DOUBLE_EQ(FirstY("A"), 201);
    EXPECT_DOUBLE_EQ(FirstY("B"), 301);
}

}  // namespace
}  // namespace kelvix::testing
