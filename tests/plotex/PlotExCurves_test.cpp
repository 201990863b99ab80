// Curves of the plot window: adding and its contract, lookups, order,
// visibility, axis titles, and what a refresh or a draw refills.

#include <filesystem>
#include <unistd.h>

#include "PlotExTestSupport.h"

namespace kelvix::testing {
namespace {

using CurvesTest = PlotExTest;

TEST_F(CurvesTest, AddColSeriesChecksItsArguments)
{
    // Two documents with the same layout, so the third case below differs from a good call only in
    // where the Y column comes from.
    TGridData& a = NewDoc({{"t"}, {"y"}}, 3);
    TGridData& b = NewDoc({{"t"}, {"y"}}, 3);
    // One bad argument per row, so each assertion text can be traced to the single check that
    // raised it.
    struct TCase {
        TDataColumn* X;
        TDataColumn* Y;
        TChartAxis* Custom;
        TPlotVertAxis Axis;
        const char* Text;
    };
    const TCase cases[] = {
        {nullptr, &Col(a, 2), nullptr, TPlotVertAxis::aLeftAxis, "Must have a valid X column (FPlotEx)"},
        {&Col(a, 1), nullptr, nullptr, TPlotVertAxis::aLeftAxis, "Must have a valid Y column (FPlotEx)"},
        {&Col(a, 1), &Col(b, 2), nullptr, TPlotVertAxis::aLeftAxis, "X and Y columns must come from the same data window (FPlotEx)"},
        {&Col(a, 1), &Col(a, 2), nullptr, TPlotVertAxis::aCustomVertAxis, "CustomVertAxis must be defined if custom vertical axis (FPlotEx)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Each argument check raises EAssertionFailed carrying its own text, which the macro
        // compares with the expected one.
        EXPECT_THROW_TEXT(Plot->AddColSeries(c.X, c.Y, c.Custom, {}, c.Axis), EAssertionFailed, c.Text);
    }
    // An axis the plot cannot handle is a plain Exception and not an assertion: both vertical axes
    // at once, or a custom axis that is the bottom axis.
    EXPECT_THROW_TEXT(Plot->AddColSeries(&Col(a, 1), &Col(a, 2), nullptr, {}, TPlotVertAxis::aBothVertAxis), Exception,
                      "Unimplemented vertical axis");
    EXPECT_THROW_TEXT(Plot->AddColSeries(&Col(a, 1), &Col(a, 2), &Chart.BottomAxis(), {}, TPlotVertAxis::aCustomVertAxis), Exception,
                      "Unimplemented vertical axis");
    // None of the failing calls leaves a curve behind.
    EXPECT_EQ(Plot->GetCount(), 0);

    // A custom axis that is the chart's right axis puts the curve there.
    TKColFastLineSeries& curve = Plot->AddColSeries(&Col(a, 1), &Col(a, 2), &Chart.RightAxis(), {}, TPlotVertAxis::aCustomVertAxis);
    EXPECT_EQ(curve.VertAxis(), TVertAxis::aRightAxis);
}

TEST_F(CurvesTest, AddingReusesThePairsCurveAndFillsItsRows)
{
    // Four rows; the Y columns carry only a name, so the F3 title below comes from the column
    // name.
    TGridData& doc = NewDoc({{"t", "s"}, {"F3"}, {"D3"}}, 4);
    // Masking row 2 of 4 is what makes the included count below 3 rather than 4.
    doc.DataColumns().SetRowTag(2, TRowTag::rtMasked);
    TKColFastLineSeries& f = Add(doc, 1, 2);
    EXPECT_EQ(f.Title, "F3");
    // List indices count from 1 in order of adding: the next curve gets 2.
    EXPECT_EQ(f.FListIndex, 1);
    EXPECT_EQ(f.ParentChart(), &Chart);
    // Adding wires the click handler to the curve.
    EXPECT_TRUE(static_cast<bool>(f.OnClick));
    EXPECT_EQ(f.IncludedRowsCount(), 3);  // the masked row is left out
    EXPECT_TRUE(Plot->FModified);

    // Same X/Y pair again: the existing curve comes back with the new title and axis, and no
    // second curve is made.
    TKColFastLineSeries& again = Plot->AddColSeries(&Col(doc, 1), &Col(doc, 2), nullptr, "Freq", TPlotVertAxis::aRightAxis);
    EXPECT_EQ(&again, &f);
    EXPECT_EQ(Plot->GetCount(), 1);
    EXPECT_EQ(f.Title, "Freq");
    EXPECT_EQ(f.VertAxis(), TVertAxis::aRightAxis);

    TKColFastLineSeries& d = Add(doc, 1, 3);
    EXPECT_EQ(d.FListIndex, 2);
    EXPECT_EQ(Plot->GetLineSeriesFromCols(Col(doc, 1), Col(doc, 3)), &d);
    // Column 1 is the X column of both curves, so the lookup by column gives the first curve in
    // the list.
    EXPECT_EQ(Plot->GetColSeriesFromColumn(Col(doc, 1)), &Plot->FColSeriesList.Items(0));
    EXPECT_EQ(Plot->GetColSeriesFromColumn(Col(doc, 3)), &d);
    EXPECT_EQ(Plot->GetSeriesIndex(&d), Plot->FColSeriesList.IndexOf(&d));
    EXPECT_EQ(Plot->GridDataCount(), 1);
    EXPECT_EQ(Plot->GetGridData(0), &doc);
    EXPECT_EQ(Plot->GridDataIndex(&doc), 0);
    // Index 1 is the first curve, so it maps to the one document in the plot.
    EXPECT_EQ(Plot->GridDataFromSeriesIndex(1), &doc);

    // Deleting by the column pair removes only that curve; its lookup then gives -1.
    Plot->Delete(Col(doc, 1), Col(doc, 2));
    EXPECT_EQ(Plot->GetCount(), 1);
    EXPECT_EQ(Plot->GetColSeriesItemIndexFromCols(Col(doc, 1), Col(doc, 2)), -1);
    // Clear also drops the document from the plot once no curve uses it.
    Plot->Clear();
    EXPECT_EQ(Plot->GetCount(), 0);
    EXPECT_EQ(Plot->GridDataCount(), 0);
}

TEST_F(CurvesTest, SetColumnOnlyReplacesAColumnOfAnotherIdentity)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}, {"b"}}, 5);
    Add(doc, 1, 2);
    // Swapping the Y column refills the curve: all 5 rows of the new column are included.
    Plot->SetYCol(0, &Col(doc, 3));
    EXPECT_EQ(Plot->GetYCol(0), &Col(doc, 3));
    EXPECT_EQ(Plot->FColSeriesList.Items(0).IncludedRowsCount(), 5);
    // The X column is left as it was.
    EXPECT_EQ(Plot->GetXCol(0), &Col(doc, 1));
}

TEST_F(CurvesTest, AutoSortPutsFAndDIdentitiesInOvertoneOrder)
{
    // Each entry after the name is a unit, an identity, a sensor number and a model type; the
    // identities are given out of order.
    TGridData& doc = NewDoc({{"t"}, {"F11", "", "F11", 1, 1}, {"F3", "", "F3", 1, 1}, {"D5", "", "D5", 1, 1}, {"F1", "", "F1", 1, 1}}, 3);
    // Colour c * 1111 encodes the column index, so the loop below can check that each colour moved
    // with its curve.
    for (std::int32_t c = 2; c <= 5; ++c) Add(doc, 1, c).Color = static_cast<TColor>(c * 1111);
    // D comes before F, and F overtones sort by number, 1, 3, 11, not by text, where F11 would
    // come before F3.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"D5", "F1", "F3", "F11"}));
    // The chart draws them in the same order, each with its own colour.
    for (int i = 0; i < 4; ++i) {
        const TKColFastLineSeries& curve = Plot->FColSeriesList.Items(i);
        // The curves are the last four series of the chart, in list order; other series of the
        // chart come before them.
        EXPECT_EQ(Chart.IndexOfSeries(&curve), Chart.SeriesCount() - 4 + i);
        EXPECT_EQ(curve.Color, static_cast<TColor>(doc.DataColumns().GetColumnIndex(curve.Title) * 1111)) << curve.Title;
    }

    // Without sorting the order is the order of adding.
    Plot->SetAutoSortSeriesOrder(false);
    // Turning sorting off restores the order in which the columns were added: 2, 3, 4, 5.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"F11", "F3", "D5", "F1"}));
}

TEST_F(CurvesTest, SortComparesSensorModelTypeAndIdentityBeforeAndAfterTheModellingID)
{
    // Sensor 2 after sensor 1, model output after input, equal IDs by identity.
    TGridData& doc = NewDoc({{"t"}, {"s2", "", "F3", 2, 1}, {"fit", "", "F3", 1, 2}, {"in", "", "F3", 1, 1}, {"other", "", "f3", 1, 1}}, 3);
    for (std::int32_t c = 2; c <= 5; ++c) Add(doc, 1, c);
    // s2 was added first but comes last, fit (model type 2) follows the inputs of sensor 1, and in
    // stays ahead of other, whose identities differ only in letter case.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"in", "other", "fit", "s2"}));
}

TEST_F(CurvesTest, CurvesOfADocumentStayTogether)
{
    TGridData& a = NewDoc({{"t"}, {"a1", "", "F3", 1, 1}, {"a2", "", "F1", 1, 1}}, 3);
    TGridData& b = NewDoc({{"t"}, {"b1", "", "F1", 1, 1}}, 3);
    Add(a, 1, 2);
    Add(b, 1, 2);
    Add(a, 1, 3);
    // a2 (F1) sorts ahead of a1 (F3) and both stay ahead of b1, although b1 is F1 and was added
    // before a2.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a2", "a1", "b1"}));
    EXPECT_EQ(Plot->GridDataCount(), 2);
}

TEST_F(CurvesTest, EnablingAKindSetsItsCurvesAndTheDrawKeepsDisabledKindsHidden)
{
    TGridData& doc = NewDoc({{"t"}, {"F3", "", "F3", 1, 1}, {"F3 fit", "", "F3", 1, 2}}, 3);
    TKColFastLineSeries& meas = Add(doc, 1, 2);
    TKColFastLineSeries& fit = Add(doc, 1, 3);
    // Disabling the fit kind switches off only the curve whose model type is 2 and checks the
    // hide-fit action.
    Plot->SetFitSeriesEnabled(false);
    EXPECT_FALSE(fit.Active());
    EXPECT_TRUE(meas.Active());
    EXPECT_TRUE(Plot->CursorActions().HideFitSeriesChecked);
    // The legend can switch a curve on; the next draw turns it off again.
    fit.SetActive(true);
    // The draw applies the disabled kinds again, undoing the legend's change.
    Draw();
    EXPECT_FALSE(fit.Active());

    Plot->SetFitSeriesEnabled(true);
    EXPECT_TRUE(fit.Active());
    // Hiding the normal curves leaves the fit curve on.
    Plot->HideAllNormalSeries();
    EXPECT_FALSE(meas.Active());
    EXPECT_TRUE(fit.Active());
    Plot->ShowAllSeries();
    EXPECT_TRUE(meas.Active());

    // A click in the legend that shows a curve of a disabled kind enables it.
    Plot->SetNormalSeriesEnabled(false);
    meas.SetActive(true);
    // meas is shown while its kind is disabled, so the click turns the normal kind back on.
    Plot->LegendClickSeries(meas);
    EXPECT_TRUE(Plot->FNormalSeriesEnabled);
}

TEST_F(CurvesTest, ACurveOfADisabledKindIsRefilledToo)
{
    // Rows deleted while fit curves are hidden: showing them again must not
    // bring back rows that are gone.
    TGridData& doc = NewDoc({{"t"}, {"F3 fit", "", "F3", 1, 2}}, 6);
    TKColFastLineSeries& fit = Add(doc, 1, 2);
    Plot->SetFitSeriesEnabled(false);
    // Removes rows 4 to 6 of the 6, leaving 3.
    doc.DeleteRows(4, 3);
    // The refresh has to refill the hidden fit curve as well, or it keeps indices of rows that no
    // longer exist.
    Plot->UpdateForm(false);
    Plot->SetFitSeriesEnabled(true);
    EXPECT_EQ(fit.IncludedRowsCount(), 3);
    // A draw over the refilled rows reads no deleted row.
    EXPECT_NO_THROW(Draw());
}

TEST_F(CurvesTest, ClearingFitCurvesCanEmptyTheirColumns)
{
    TGridData& doc = NewDoc({{"t"}, {"F3", "", "F3", 1, 1}, {"F3 fit", "", "F3", 1, 2}}, 3);
    TKColFastLineSeries& meas = Add(doc, 1, 2);
    TKColFastLineSeries& fit = Add(doc, 1, 3);
    // false only empties the fit curve: the column keeps its values and the measured curve keeps
    // its 3 rows.
    Plot->ClearAllFitSeries(false);
    EXPECT_EQ(fit.IncludedRowsCount(), 0);
    EXPECT_EQ(meas.IncludedRowsCount(), 3);
    EXPECT_TRUE(Col(doc, 3).GetHasValue(1));
    // true also clears the values of the fit column; the measured column keeps its own.
    Plot->ClearAllFitSeries(true);
    EXPECT_FALSE(Col(doc, 3).GetHasValue(1));
    EXPECT_TRUE(Col(doc, 2).GetHasValue(1));
}

TEST_F(CurvesTest, AxisTitlesFollowTheFirstCurveOfEachAxis)
{
    // Names and units per column; the last one uses the unit text that marks a column as having
    // none.
    TGridData& doc = NewDoc({{"Time", "s"}, {"F3", "Hz"}, {"D3"}, {"T", "--N/A--"}}, 3);
    Add(doc, 1, 2);
    // The bottom title is the X column's name and the left one that of the first left curve; the
    // right axis has no curve yet, so no title.
    EXPECT_EQ(Chart.BottomAxis().Title, "Time");
    EXPECT_EQ(Chart.LeftAxis().Title, "F3");
    EXPECT_EQ(Chart.RightAxis().Title, "");
    Add(doc, 1, 3, TPlotVertAxis::aRightAxis);
    EXPECT_EQ(Chart.RightAxis().Title, "D3");

    // Units instead of names.
    Plot->FUseColNameAsAxisTitle = false;
    // An empty caption returns each axis to its automatic title, which is now built from units.
    for (TAxisKind axis : {TAxisKind::akBottom, TAxisKind::akLeft, TAxisKind::akRight}) Plot->SetAxisCaption(axis, {});
    EXPECT_EQ(Chart.BottomAxis().Title, "[s]");
    EXPECT_EQ(Chart.LeftAxis().Title, "[Hz]");
    // D3 has no unit, which shows as [Unitless].
    EXPECT_EQ(Chart.RightAxis().Title, "[Unitless]");

    // A title of the user's own stays.
    Plot->SetAxisCaption(TAxisKind::akLeft, "Frequency");
    // A caption with text switches the automatic title off for that axis only.
    EXPECT_FALSE(Plot->AutoAxisTitle(TAxisKind::akLeft));
    Add(doc, 1, 4);
    EXPECT_EQ(Chart.LeftAxis().Title, "Frequency");
    // Deleting the only right-axis curve clears the right title.
    Plot->Delete(Col(doc, 1), Col(doc, 3));
    EXPECT_EQ(Chart.RightAxis().Title, "");
}

TEST_F(CurvesTest, AColumnMarkedAsHavingNoUnitIsUnitless)
{
    TGridData& doc = NewDoc({{"t", "--N/A--"}, {"y", " "}}, 3);
    Plot->FUseColNameAsAxisTitle = false;
    // The no-unit marker reads as Unitless, but a single space is kept as a unit and put in
    // brackets.
    EXPECT_EQ(Plot->TitleFromColumn(Col(doc, 1)), "[Unitless]");
    EXPECT_EQ(Plot->TitleFromColumn(Col(doc, 2)), "[ ]");
}

TEST_F(CurvesTest, RefreshDropsCurvesWhoseColumnsAreGone)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}, {"b"}}, 4);
    Add(doc, 1, 2);
    Add(doc, 1, 3);
    // Deletes column a; curve a now refers to a column that is gone.
    doc.DeleteColumn(2);
    Plot->FModified = false;
    int repaints = 0;
    Chart.OnInvalidate = [&] { ++repaints; };
    // The refresh drops curve a and leaves b.
    Plot->UpdateForm(false);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(repaints, 1);  // one for the whole refresh
    // A refresh with false leaves the plot unmodified; true marks it and stamps the time of the
    // refill.
    EXPECT_FALSE(Plot->FModified);
    Plot->UpdateForm(true);
    EXPECT_TRUE(Plot->FModified);
    EXPECT_EQ(Plot->LastRowColUpdateTime(), FClock->Value);
}

TEST_F(CurvesTest, ARowDeletionNewerThanTheLastRefillRefillsBeforeTheDraw)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 6);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    Plot->UpdateForm(false);
    // The clock moves past the time of the refill, so the deletion below is newer.
    FClock->Value += 1.0 / 86400;
    // Removes rows 5 and 6, leaving 4 of 6.
    doc.DeleteRows(5, 2);
    // The deletion alone does not touch the curve: it still holds the 6 rows.
    ASSERT_EQ(curve.IncludedRowsCount(), 6);
    Draw();
    EXPECT_EQ(curve.IncludedRowsCount(), 4);
    // The fourth included row, at index 3, is row 4, the last one left.
    EXPECT_EQ(curve.IncludedRow(3), 4);
}

TEST_F(CurvesTest, ADeletionInTheMillisecondOfTheRefillStillRefills)
{
    // The clock ticks in milliseconds: a deletion right after a refresh has
    // the same time and must not leave the curve with rows that are gone.
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 6);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    Plot->UpdateForm(false);
    // No clock step: the deletion has the same time as the refill, so a deletion of equal time has
    // to count as newer too.
    doc.DeleteRows(5, 2);
    Draw();
    EXPECT_EQ(curve.IncludedRowsCount(), 4);
}

TEST_F(CurvesTest, AMouseMoveAfterAColumnDeletionDropsTheCurveFirst)
{
    // The deleted column is freed: nothing may read it before the next draw.
    TGridData& doc = NewDoc({{"t"}, {"a"}, {"b"}}, 4);
    Add(doc, 1, 2);
    Add(doc, 1, 3);
    Draw();
    // The deletion is made newer than the last draw.
    FClock->Value += 1.0 / 86400;
    doc.DeleteColumn(3);
    // The mouse move has to drop curve b before anything reads its column.
    Plot->PlotChartMouseMove(500, 250, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a"}));
}

TEST_F(CurvesTest, ARefreshAfterThePlottedXColumnWasDeletedReadsNothingFreed)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}, {"b"}}, 4);
    Add(doc, 1, 2);
    Add(doc, 1, 3);
    Draw();
    // Column 1 is the X column of both curves.
    doc.DeleteColumn(1);
    Plot->UpdateForm(false);
    // Both curves go, as both used the deleted X column.
    EXPECT_EQ(Plot->GetCount(), 0);
}

TEST_F(CurvesTest, AColumnEditRedrawsOnlyThatCurve)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}, {"b"}}, 4);
    TKColFastLineSeries& a = Add(doc, 1, 2);
    TKColFastLineSeries& b = Add(doc, 1, 3);
    Draw();
    // The test values are column * 100 + row: column 2, row 1 gives 201, column 3 gives 301.
    ASSERT_EQ(a.YValue(0), 201);
    ASSERT_EQ(b.YValue(0), 301);
    // b's column changes behind its change counter: only a refill or a
    // rebuild of b would show it.
    Col(doc, 3).ValuesAsDouble()[1] = 999;
    // Goes through the column, so the change counter of a moves and its curve is redrawn.
    Col(doc, 2).SetValueAsDouble(1, 250);
    Draw();
    EXPECT_EQ(a.YValue(0), 250);
    // b still shows 301 and keeps its 4 rows, so the draw neither refilled nor rebuilt it.
    EXPECT_EQ(b.YValue(0), 301);
    EXPECT_EQ(b.IncludedRowsCount(), 4);
}

TEST_F(CurvesTest, CurvesOfAPlotFileTakeClicksTheirOrderAndTitles)
{
    TGridData& doc = NewDoc({{"Time", "s"}, {"F5", "Hz", "F5", 1, 1}, {"F3", "Hz", "F3", 1, 1}}, 4);
    // Sorting off, so the curves are kept in the order added: F5, then F3.
    Plot->SetAutoSortSeriesOrder(false);
    Add(doc, 1, 2);
    Add(doc, 1, 3);
    Plot->FAutoSortSeriesOrder = true;  // saved as sorted, the file's curves are in adding order
    // A name made unique per process in the temp directory.
    const std::string file = (std::filesystem::temp_directory_path() / ("kelvix-plotex-" + std::to_string(::getpid()) + ".ktp")).string();
    Plot->SaveToFile(file);

    TChart chart;
    TPlotEx loaded(chart);
    loaded.LoadFromFile(file);
    // The file is removed before the assertions, which could return early.
    std::filesystem::remove(file);
    ASSERT_EQ(loaded.GetCount(), 2);
    // The loaded plot sorts its curves: F3 comes ahead of F5.
    EXPECT_EQ(loaded.FColSeriesList.Items(0).Title, "F3");
    EXPECT_EQ(loaded.FColSeriesList.Items(1).Title, "F5");
    // Loaded curves get their click handler like added ones.
    EXPECT_TRUE(static_cast<bool>(loaded.FColSeriesList.Items(0).OnClick));
    EXPECT_EQ(chart.BottomAxis().Title, "Time");
    EXPECT_EQ(chart.LeftAxis().Title, "F3");
    // Loading a file does not mark the plot modified.
    EXPECT_FALSE(loaded.FModified);
    // The curves are filled with all 4 rows when loaded.
    EXPECT_EQ(loaded.FColSeriesList.Items(0).IncludedRowsCount(), 4);
}

TEST_F(CurvesTest, SeriesIncludeRowAndRowOfAPoint)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 4);
    doc.DataColumns().SetRowTag(3, TRowTag::rtMasked);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    Draw();
    EXPECT_TRUE(Plot->SeriesIncludeRow(4));
    // Row 3 is masked, so no curve includes it.
    EXPECT_FALSE(Plot->SeriesIncludeRow(3));
    // The included rows are 1, 2 and 4, so value index 2 is row 4.
    EXPECT_EQ(Plot->GetRowFromSeriesItem(curve, 2, false), 4);
}

}  // namespace
}  // namespace kelvix::testing
