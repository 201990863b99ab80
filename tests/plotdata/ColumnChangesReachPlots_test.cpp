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
        // A is the frequency shift of sensor 1.
        Fill(Doc(), {{"Time"}, {"A", "F3", 1}, {"B"}}, 20);
        Col(Doc(), "A").SetXtal(1);
        Plot = &NewPlot(Invalidated);
    }

    TPlotContainer& NewPlot(int& Invalidations)
    {
        auto& plot = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Bundle, ""));
        plot.AddYSeries(Col(Doc(), "A"), TVertAxis::aLeftAxis);
        plot.AddYSeries(Col(Doc(), "B"), TVertAxis::aRightAxis);
        TChart& chart = plot.Chart();
        chart.SetSize(400, 300);
        chart.SetChartRect({0, 0, 400, 300});
        // Fixed ranges: only the columns decide what is rebuilt.
        for (TChartAxis* axis : {&chart.BottomAxis(), &chart.LeftAxis(), &chart.RightAxis()}) {
            axis->Automatic = axis->AutomaticMinimum = axis->AutomaticMaximum = false;
            axis->SetMinMax(-1000, 1000);
        }
        chart.OnInvalidate = [&Invalidations] { ++Invalidations; };
        chart.PrepareDraw();
        return plot;
    }

    TGridData& Doc() const { return *Bundle->GridData(); }
    TKColFastLineSeries& Curve(const std::string& YName) const { return *Plot->GetSeriesFromXYCol(Col(Doc(), "Time"), Col(Doc(), YName)); }
    // The first drawn point's Y after the chart drew again.
    double FirstY(const std::string& YName) const
    {
        Plot->Chart().PrepareDraw();
        return Curve(YName).YValue(0);
    }
    // How often the chart was asked to draw again since the last call.
    int Redraws()
    {
        const int n = Invalidated;
        Invalidated = 0;
        return n;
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
    Redraws();
    ASSERT_TRUE(Bundle->Undo().AddOperation(std::make_unique<TCalcFormula>(Doc(), formula)));
    EXPECT_GT(Redraws(), 0);
    EXPECT_EQ(Curve("B").IncludedRowsCount(), 20);
    EXPECT_DOUBLE_EQ(FirstY("B"), 602);
    EXPECT_DOUBLE_EQ(FirstY("A"), 201);

    Redraws();
    ASSERT_TRUE(Bundle->UndoLastOperation());
    EXPECT_GT(Redraws(), 0);
    EXPECT_DOUBLE_EQ(FirstY("B"), 301);
    EXPECT_DOUBLE_EQ(FirstY("A"), 201);

    Redraws();
    ASSERT_TRUE(Bundle->RedoLastOperation());
    EXPECT_GT(Redraws(), 0);
    EXPECT_DOUBLE_EQ(FirstY("B"), 602);
    EXPECT_DOUBLE_EQ(FirstY("A"), 201);
}

TEST_F(ColumnChangesReachPlotsTest, ZeroingASensorInOnePlotRedrawsTheOtherPlotsOfTheDocument)
{
    int otherInvalidated = 0;
    TPlotContainer& other = NewPlot(otherInvalidated);
    const auto firstY = [&other, this](const std::string& YName) {
        other.Chart().PrepareDraw();
        return other.GetSeriesFromXYCol(Col(Doc(), "Time"), Col(Doc(), YName))->YValue(0);
    };
    ASSERT_DOUBLE_EQ(firstY("A"), 201);
    ASSERT_DOUBLE_EQ(firstY("B"), 301);
    TouchWithoutTelling("B", -6);
    otherInvalidated = 0;

    // A click with the offset tool on the A curve at its first row.
    TColSeriesMouseInfo click;
    click.SeriesIndex = Plot->PlotEx().GetSeriesIndex(&Curve("A"));
    click.RowIndex = 1;
    Plot->PlotEx().OffsetFnDClick(click);
    ASSERT_EQ(Bundle->Undo().UndoCount(), 1);
    EXPECT_GT(otherInvalidated, 0);
    EXPECT_DOUBLE_EQ(firstY("A"), 0);
    EXPECT_DOUBLE_EQ(firstY("B"), 301);

    otherInvalidated = 0;
    ASSERT_TRUE(Bundle->UndoLastOperation());
    EXPECT_GT(otherInvalidated, 0);
    EXPECT_DOUBLE_EQ(firstY("A"), 201);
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
