/*
 * Checks the plot data model without windows. TXSeriesSet and TXSeriesSets are tested with their
 * helpers that offer X and Y columns. The panel helpers cover curve titles and event time scaling.
 * TPlotDataInterface is checked for how plot rows map to grid rows around masked rows and grid
 * selections, and for its column lists. TPlotData is checked for its names and for how a data
 * connection creates it through the legacy form hook. The fixture grid Doc has columns Time, F3
 * and D3 and four rows.
 */
#include <gtest/gtest.h>

#include "PlotDataTestSupport.h"
#include "core/base/Errors.h"
#include "core/docset/DataConnection.h"
#include "plot/data/PlotData.h"
#include "plot/data/PlotDataInterface.h"
#include "plot/data/PlotSettings.h"
#include "plot/data/XSeriesSets.h"

namespace kelvix::testing {
namespace {

class PlotDataModelTest : public PlotDataTest {
protected:
    // As the checks below show (104 for column 1 row 4, 204 for column 2 row 4), a cell reads as
    // 100 times its column plus its row.
    PlotDataModelTest() { Fill(Doc, {{"Time"}, {"F3"}, {"D3"}}, 4); }

    TGridData Doc;
};

// ---- X sets ----------------------------------------------------------------------------------

TEST_F(PlotDataModelTest, XSetsKeepTheirColumnsApart)
{
    TGridData other;
    Fill(other, {{"t"}, {"y"}}, 2, "Data 2");
    TDataColumns* cols = &Doc.DataColumns();

    TXSeriesSet set(&Col(Doc, "F3"), cols);
    EXPECT_EQ(set.XColumn(), &Col(Doc, "F3"));  // the column set is taken first
    set.SetDataColumns(cols);
    EXPECT_EQ(set.XColumn(), &Col(Doc, "F3"));
    // F3 is not among the other grid's columns, so the set drops its X column rather than keep a
    // foreign one.
    set.SetDataColumns(&other.DataColumns());
    EXPECT_EQ(set.XColumn(), nullptr);

    TXSeriesSets sets;
    TXSeriesSet& first = sets.New(&Col(Doc, "Time"), cols);
    TXSeriesSet& second = sets.New(&Col(Doc, "F3"), cols);
    EXPECT_EQ(sets.Count(), 2);
    EXPECT_EQ(&sets.GetItem(1), &second);
    EXPECT_EQ(sets.IndexOf(&first), 0);
    EXPECT_TRUE(sets.ContainsXColumn(&Col(Doc, "F3")));
    EXPECT_FALSE(sets.ContainsXColumn(&Col(Doc, "D3")));
    // A null column is never counted as an X column.
    EXPECT_FALSE(sets.ContainsXColumn(nullptr));

    // Set 2 is not offered set 1's X column, and the grid leaves out its own.
    auto names = [](const std::vector<TDataColumn*>& columns) {
        std::vector<std::string> result;
        for (const TDataColumn* c : columns) result.push_back(c->Name());
        return result;
    };
    // Set index 1 may use its own F3 but not set 0's Time; its Y choices leave out only its own X
    // column F3.
    EXPECT_EQ(names(XColumnChoices(sets, 1)), (std::vector<std::string>{"F3", "D3"}));
    EXPECT_EQ(names(YColumnChoices(second)), (std::vector<std::string>{"Time", "D3"}));
    // Time and F3 are taken, so D3 is the first free column; once D3 is taken Doc has none, while
    // the other grid still offers t.
    EXPECT_EQ(FirstFreeXColumn(sets, *cols), &Col(Doc, "D3"));
    sets.New(&Col(Doc, "D3"), cols);
    EXPECT_EQ(FirstFreeXColumn(sets, *cols), nullptr);  // nothing left to plot against
    EXPECT_EQ(FirstFreeXColumn(sets, other.DataColumns()), &Col(other, "t"));

    // Deleting index 0 shifts the second set down; index 2 is then out of range and asserts.
    sets.Delete(0);
    EXPECT_EQ(&sets.GetItem(0), &second);
    EXPECT_THROW(sets.GetItem(2), EAssertionFailed);
    EXPECT_EQ(XSetTabCaption(2), "X2");
}

TEST_F(PlotDataModelTest, SetsKnowTheirBundles)
{
    TFakeWindowHost host;
    TDataConnection connection(host);
    // New(1) gives the connection a grid, so a set over its second column ties the set to the
    // connection.
    ASSERT_TRUE(connection.New(1));
    TXSeriesSets sets;
    EXPECT_FALSE(sets.ContainsDataConnection(connection));
    TDataColumns& cols = connection.GridData()->DataColumns();
    sets.New(cols.GetColumnByIndex(1), &cols);
    EXPECT_TRUE(sets.ContainsDataConnection(connection));
}

TEST_F(PlotDataModelTest, PanelRules)
{
    // With 1 and 1 the title stays empty; with 2 and 2 the column name gets the " (X2)" suffix.
    EXPECT_EQ(CurveTitle(1, "F3/3 (Hz)", 1), "");
    EXPECT_EQ(CurveTitle(2, "F3/3 (Hz)", 2), "F3/3 (Hz) (X2)");
    const struct {
        const char* Units;
        double PerDay;
    } units[] = {{"s", 86400}, {"sec", 86400}, {"min", 1440}, {"Minutes", 1440}, {"h", 24}, {"hours", 24},
                 {"day", 1},   {"Days", 1},    {"Hz", 24},    {"", 1},           {"m", 1}};
    for (const auto& u : units) EXPECT_EQ(EventTimeUnitsPerDay(u.Units), u.PerDay) << u.Units;
    TDataColumn& time = Col(Doc, "Time");
    time.SetUnits("min");
    time.SetScale(2.0);
    time.SetOffset(2880.0);
    double scale = 0;
    double offset = 0;
    // Worked: "min" is 1440 per day; scale is 2 × 1440 = 2880 and offset is 2880 / 1440 = 2.
    EventSeriesTimeScale(time, scale, offset);
    EXPECT_EQ(scale, 2880.0);
    EXPECT_EQ(offset, 2.0);
    // Event series are offered only for a column whose modeling ID is "Time", and never for null.
    EXPECT_FALSE(OffersEventSeries(&time));
    time.SetModelingID("Time");
    EXPECT_TRUE(OffersEventSeries(&time));
    EXPECT_FALSE(OffersEventSeries(nullptr));
    EXPECT_EQ(EventSeriesRowCaption(1, 1), "Liquid handler events");
    // The first call gives the plain caption; the second gets an "S2 " prefix.
    EXPECT_EQ(EventSeriesRowCaption(3, 2), "S2 Liquid handler events");
    EXPECT_EQ(std::string(kNewXSetQuestion),
              "Do you want to create a new X-axis series set? Otherwise the present selected series will be cleared.");
}

// ---- rows of a legacy plot -------------------------------------------------------------------

TEST_F(PlotDataModelTest, MaskedRowsArePlotRowsOnlyWhenPrepared)
{
    // Rows 2 and 3 are masked and row 4 marked, so unprepared plot rows skip the masked rows.
    Doc.DataColumns().SetRowTag(2, TRowTag::rtMasked);
    Doc.DataColumns().SetRowTag(3, TRowTag::rtMasked);
    Doc.DataColumns().SetRowTag(4, TRowTag::rtMarked);
    TPlotSettings settings;
    TPlotDataInterface rows(settings);
    rows.Setup(&Doc);
    rows.SetXColumn(1);
    rows.AddYColumn(2);

    // Before preparing, the count is still four, but plot row 2 reads grid row 4 and plot row 3
    // reads nothing.
    EXPECT_EQ(rows.NumOfRows(), 4);
    EXPECT_EQ(rows.DataRow(1), 1);
    EXPECT_EQ(rows.DataRow(2), 4);
    EXPECT_EQ(rows.DataRow(3), 0);
    EXPECT_EQ(rows.GetXValueDouble(2), 104);
    EXPECT_TRUE(rows.GetMarked(2));

    ASSERT_TRUE(rows.PreparePlot());
    EXPECT_EQ(rows.NumOfRows(), 4);
    // Once prepared, plot rows match grid rows one to one; masked rows and positions 0 and 5 give
    // 0.
    const std::int32_t expected[] = {0, 1, 0, 0, 4, 0};
    for (std::int32_t j = 0; j <= 5; ++j) EXPECT_EQ(rows.DataRow(j), expected[j]) << j;
    EXPECT_TRUE(rows.GetMarked(4));
    EXPECT_FALSE(rows.GetMarked(1));
    EXPECT_FALSE(rows.GetHasXValue(2));
    EXPECT_EQ(rows.GetRowTag(2), TRowTag::rtMasked);
    EXPECT_EQ(rows.GetRowTag(1), TRowTag::rtNone);
    EXPECT_TRUE(rows.GetHasYValue(1, 4));
    EXPECT_EQ(rows.GetYValueDouble(1, 4), 204);
    // A list position outside the list gives 0 and no value.
    EXPECT_FALSE(rows.GetHasYValue(2, 4));
    EXPECT_EQ(rows.GetYValueDouble(2, 4), 0);
    EXPECT_FALSE(rows.GetHasY2Value(1, 4));
    EXPECT_EQ(rows.GetY2ValueDouble(1, 4), 0);
    rows.SetRowTag(1, TRowTag::rtMarked);
    EXPECT_TRUE(Doc.DataColumns().GetMarked(1));
    // Plot row 2 has no grid row once prepared, so the tag cannot reach row 2 of the grid.
    rows.SetRowTag(2, TRowTag::rtNone);  // stands for no row: nothing changes
    EXPECT_TRUE(Doc.DataColumns().GetMasked(2));

    // Unpreparing goes back to skipping masked rows, so plot row 2 again reads grid row 4.
    rows.UnPreparePlot();
    EXPECT_FALSE(rows.PlotPrepared());
    EXPECT_EQ(rows.DataRow(2), 4);
}

TEST_F(PlotDataModelTest, ASelectionOverAllColumnsRestrictsTheRows)
{
    TPlotSettings settings;
    TPlotDataInterface rows(settings);
    rows.Setup(&Doc);
    rows.SetXColumn(1);

    // The selection must reach the last of the three columns before it limits the rows.
    Doc.SetGridSelection({1, 2, 2, 3});  // not the last column: no restriction
    EXPECT_EQ(rows.NumOfRows(), 4);
    EXPECT_EQ(rows.GetFirstRowNoInGrid(), 1);
    EXPECT_EQ(rows.GetLastRowNoInGrid(), 4);

    // Rows 2 to 3 across all columns give two plot rows starting at grid row 2.
    Doc.SetGridSelection({1, 2, 3, 3});
    EXPECT_EQ(rows.NumOfRows(), 2);
    EXPECT_EQ(rows.GetFirstRowNoInGrid(), 2);
    EXPECT_EQ(rows.GetLastRowNoInGrid(), 3);
    EXPECT_EQ(rows.DataRow(1), 2);
    EXPECT_EQ(rows.DataRow(3), 0);  // the selection ends the rows
    rows.PreparePlot();
    EXPECT_EQ(rows.NumOfRows(), 2);
    // Prepared, plot row 2 reads grid row 3, whose X value is 103.
    EXPECT_EQ(rows.DataRow(2), 3);
    EXPECT_EQ(rows.GetXValueDouble(2), 103);
}

TEST_F(PlotDataModelTest, ColumnListsOfTheInterface)
{
    TPlotSettings settings;
    TPlotDataInterface rows(settings);
    rows.Setup(&Doc);
    EXPECT_EQ(rows.NumOfColumns(), 3);
    EXPECT_EQ(rows.GetName(2), "F3");
    // A column number past the three columns gives an empty name, not an error.
    EXPECT_EQ(rows.GetName(4), "");
    rows.AddYColumn(2);
    rows.AddY2Column(3);
    rows.SetFitY(2);
    rows.SetFitY2(3);
    EXPECT_EQ(rows.NumOfYColumns(), 1);
    EXPECT_EQ(rows.GetYColumn(1), 2);
    // Y positions count from 1, and both 0 and 2 (past the single column) assert.
    EXPECT_THROW_TEXT(rows.GetYColumn(2), EAssertionFailed, "Y column index out of range (UPlotDataInterface)");
    EXPECT_THROW_TEXT(rows.GetYColumn(0), EAssertionFailed, "Y column index out of range (UPlotDataInterface)");
    EXPECT_EQ(rows.GetY2Column(1), 3);
    // A Y2 position past the list gives 0, where the Y list asserts.
    EXPECT_EQ(rows.GetY2Column(2), 0);
    EXPECT_TRUE(rows.GetFitY(2) && rows.GetFitY2(3));
    rows.SetXColumn(1);
    // Clearing resets the X column, both lists and the fit flags together.
    rows.ClearSelectedColumns();
    EXPECT_EQ(rows.XColumn(), 0);
    EXPECT_EQ(rows.NumOfYColumns() + rows.NumOfY2Columns(), 0);
    EXPECT_FALSE(rows.GetFitY(2));
}

// ---- the legacy plot document ------------------------------------------------------------------

TEST_F(PlotDataModelTest, NamesOfALegacyPlot)
{
    TFakeWindowHost host;
    TDataConnection connection(host);
    ASSERT_TRUE(connection.New(1));
    connection.GridData()->SetName("Data 1");
    TPlotData plot(2, connection);
    // The number passed to the constructor names the plot "New 2", followed by the document name.
    EXPECT_EQ(plot.GetName(), "New 2 (Data - Data 1)");
    EXPECT_EQ(plot.ShortName(), "New 2");
    EXPECT_TRUE(plot.ShowColumnSelectionForm());
    EXPECT_FALSE(plot.IsChanged());
    EXPECT_EQ(plot.PlotDataInterface().GridData(), connection.GridData());

    // Setting a file name marks the plot changed and names it after the file without folder or
    // extension.
    plot.SetFileName("/plots/My plot.ktp");
    EXPECT_TRUE(plot.IsChanged());
    EXPECT_EQ(plot.GetName(), "My plot");
    EXPECT_EQ(plot.ShortName(), "My plot");
    plot.SetName(" ");  // a blank is no name
    EXPECT_EQ(plot.GetName(), "My plot");
    plot.SetName("Shifts");
    EXPECT_EQ(plot.GetName(), "Shifts");
    EXPECT_EQ(plot.ShortName(), "Shifts");

    // 256 is out of range and throws; an accepted type marks the plot modified.
    EXPECT_THROW_TEXT(plot.SetPlotType(256), ERangeError, "Range check error");
    plot.SetPlotType(2);
    EXPECT_EQ(plot.PlotSettings().PlotType(), 2);
    EXPECT_TRUE(plot.IsModified());
}

TEST_F(PlotDataModelTest, ALegacyPlotNeedsItsWindow)
{
    TFakeWindowHost host;
    TDataConnection connection(host);
    ASSERT_TRUE(connection.New(1));
    // Registering allows the connection to create legacy plots, but each plot still needs a form
    // from LegacyPlotHooks.
    RegisterLegacyPlots();
    // Without a window layer the plot cannot be shown and is dropped.
    EXPECT_FALSE(connection.NewPlot(1));
    EXPECT_EQ(connection.GetNoOfPlotData(), 0);

    TFakeLegacyForm form;
    // The hook hands every plot the same fake form, so the counters of form show what the plot
    // asked of it.
    LegacyPlotHooks().FormOf = [&form](IWindowHost&, TWindowId) { return &form; };
    ASSERT_TRUE(connection.NewPlot(2));
    auto* plot = dynamic_cast<TPlotData*>(connection.GetPlotData(1));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->PlotSettings().PlotType(), 2);
    EXPECT_EQ(plot->PlotSettings().Form(), &form);
    connection.UpdatePlot();
    // UpdatePlot on the connection reaches the plot's form exactly once.
    EXPECT_EQ(form.Updates, 1);
    TMemoryStream chart;
    EXPECT_TRUE(plot->SavePropertiesToStream(chart));
    EXPECT_EQ(chart.Size(), 5);

    // A form that fails to initialize makes NewPlot fail, and the plot made earlier stays the only
    // one.
    form.InitializeResult = false;
    EXPECT_FALSE(connection.NewPlot(0));
    EXPECT_EQ(connection.GetNoOfPlotData(), 1);
}

}  // namespace
}  // namespace kelvix::testing
