/*
 * Drives TPlotContainer through TDataConnections, the way the plot window uses it. Checking grid
 * columns in the series panel adds, moves and removes curves. X-axis series sets group curves by
 * their X column and can reach into other documents. Switching document asks through the fixture's
 * Prompts queue. The file tests cover quick sensor plots, saving and closing with prompts,
 * reopening a saved plot and applying templates. The fixture has two documents: Sensor with five
 * columns (the first four on crystal 1) and Other with two.
 */
#include "plot/data/PlotContainer.h"

#include <gtest/gtest.h>

#include "PlotDataTestSupport.h"
#include "core/base/Errors.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"

namespace kelvix::testing {
namespace {

class PlotContainerTest : public PlotDataTest {
protected:
    // RegisterPlotContainers must run before any NewPlotEx call, or the plots could not be cast to
    // TPlotContainer below.
    PlotContainerTest()
    {
        RegisterPlotContainers();
        Sensor = &Connections.New();
        // Sensor gets five rows; its Time column is the default X column of every new plot on it.
        Fill(*Sensor->GridData(), {{"Time", "Time"}, {"F3", "F3"}, {"F5", "F5"}, {"D3", "D3"}, {"T"}}, 5, "Data 1");
        // Indexes 1 to 4 mark Time, F3, F5 and D3 as crystal 1 and leave T unmarked; the
        // quick-plot test depends on this split.
        for (std::int32_t c = 1; c <= 4; ++c) Sensor->GridData()->DataColumns().GetColumnByIndex(c)->SetXtal(1);
        Other = &Connections.New();
        Fill(*Other->GridData(), {{"t"}, {"y"}}, 3, "Data 2");
    }

    TGridData& Doc() { return *Sensor->GridData(); }

    TFakeWindowHost Host;
    // Connections owns both documents; Sensor and Other are raw pointers into it and stay valid
    // only while it keeps them.
    TDataConnections Connections{Host};
    TDataConnection* Sensor = nullptr;
    TDataConnection* Other = nullptr;
};

TEST_F(PlotContainerTest, CheckingColumnsAddsAndMovesCurves)
{
    // A template path that names no file still gives a plot; it starts unmodified, with one X set
    // over Time.
    IPlotContainer& plot = Connections.NewPlotEx(Sensor, Path("no template.kpt"));
    auto& container = dynamic_cast<TPlotContainer&>(plot);
    EXPECT_EQ(container.Caption(), "New Plot (1)");
    EXPECT_FALSE(container.IsModified());
    ASSERT_NE(container.CurrentXSet(), nullptr);
    EXPECT_EQ(container.CurrentXSet()->XColumn(), &Col(Doc(), "Time"));
    EXPECT_TRUE(container.ShowsDataOf(*Sensor));
    EXPECT_FALSE(container.ShowsDataOf(*Other));

    // Checking a column adds a curve against the current X column and marks the plot modified.
    container.SetColumnChecked(Col(Doc(), "F3"), TVertAxis::aLeftAxis, true);
    container.SetColumnChecked(Col(Doc(), "T"), TVertAxis::aLeftAxis, true);
    EXPECT_TRUE(container.IsModified());
    TKColFastLineSeries* f3 = container.GetSeriesFromXYCol(Col(Doc(), "Time"), Col(Doc(), "F3"));
    ASSERT_NE(f3, nullptr);
    EXPECT_EQ(f3->Title, "F3");
    EXPECT_EQ(f3->ID(), 2001);  // the F appearance of overtone 3
    // T takes the plain ID 1000 where F3 gets 2001, so the ID follows the column's kind and
    // overtone.
    EXPECT_EQ(container.GetSeriesFromXYCol(Col(Doc(), "Time"), Col(Doc(), "T"))->ID(), 1000);
    EXPECT_EQ(container.CurveAxis(Col(Doc(), "F3")), TVertAxis::aLeftAxis);

    // Y2 for a checked Y1 row moves the one curve of the pair.
    container.SetColumnChecked(Col(Doc(), "F3"), TVertAxis::aRightAxis, true);
    // The same curve object is kept: only its axis changes, and the list still holds two curves.
    EXPECT_EQ(container.GetSeriesFromXYCol(Col(Doc(), "Time"), Col(Doc(), "F3")), f3);
    EXPECT_EQ(container.CurveAxis(Col(Doc(), "F3")), TVertAxis::aRightAxis);
    EXPECT_EQ(container.PlotEx().FColSeriesList.Count(), 2);

    // Unchecking on the axis the curve uses removes it; CurveAxis then returns an empty optional.
    container.SetColumnChecked(Col(Doc(), "F3"), TVertAxis::aRightAxis, false);
    EXPECT_FALSE(container.CurveAxis(Col(Doc(), "F3")).has_value());
    EXPECT_EQ(container.PlotEx().FColSeriesList.Count(), 1);
}

TEST_F(PlotContainerTest, XSets)
{
    auto& container = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    container.AddYSeries(Col(Doc(), "F3"), TVertAxis::aLeftAxis);
    container.AddYSeries(Col(Doc(), "D3"), TVertAxis::aRightAxis);

    // Changing X from Time to F3 drops the F3 curve and re-points the rest.
    container.ChangeCurrentXColumn(Col(Doc(), "F3"));
    ASSERT_EQ(container.PlotEx().FColSeriesList.Count(), 1);
    EXPECT_EQ(container.PlotEx().FColSeriesList.Items(0).XCol(), &Col(Doc(), "F3"));
    EXPECT_EQ(container.PlotEx().FColSeriesList.Items(0).YCol(), &Col(Doc(), "D3"));
    // X goes back to Time so the new set below is given the next free column, F3.
    container.ChangeCurrentXColumn(Col(Doc(), "Time"));

    // A second set: new curves carry their set's number.
    ASSERT_TRUE(container.AddXSet());
    EXPECT_EQ(container.CurrentXSetIndex(), 1);
    EXPECT_EQ(container.CurrentXSet()->XColumn(), &Col(Doc(), "F3"));
    TKColFastLineSeries* curve = container.AddYSeries(Col(Doc(), "F5"), TVertAxis::aLeftAxis);
    ASSERT_NE(curve, nullptr);
    // Curves of the second set get the suffix " (X2)", while the first set's D3 keeps its plain
    // title.
    EXPECT_EQ(curve->Title, "F5 (X2)");
    EXPECT_EQ(container.PlotEx().FColSeriesList.Items(0).Title, "D3");
    // A set's own X column is the first of its choices, even though it is already used as X.
    EXPECT_EQ(XColumnChoices(*container.XSeriesSets(), 1).front(), &Col(Doc(), "F3"));

    // Every column of the first document becomes an X column: it is no
    // longer offered, and the next set comes from the second document.
    container.XSeriesSets()->New(&Col(Doc(), "F5"), &Doc().DataColumns());
    container.XSeriesSets()->New(&Col(Doc(), "D3"), &Doc().DataColumns());
    container.XSeriesSets()->New(&Col(Doc(), "T"), &Doc().DataColumns());
    EXPECT_EQ(container.DataChoices(), (std::vector<TDataConnection*>{Other}));
    ASSERT_TRUE(container.AddXSet());
    EXPECT_EQ(container.CurrentXSet()->XColumn(), &Col(*Other->GridData(), "t"));
    EXPECT_TRUE(container.ShowsDataOf(*Other));

    // Deleting the first set makes the new first one current.
    container.AfterUserChangedXTabs(0);
    EXPECT_TRUE(container.DeleteXSet());
    EXPECT_EQ(container.CurrentXSetIndex(), 0);
    EXPECT_EQ(container.CurrentXSet()->XColumn(), &Col(Doc(), "F3"));
    EXPECT_EQ(container.GetSeriesFromXYCol(Col(Doc(), "Time"), Col(Doc(), "D3")), nullptr);
    EXPECT_NE(container.GetSeriesFromXYCol(Col(Doc(), "F3"), Col(Doc(), "F5")), nullptr);
}

TEST_F(PlotContainerTest, AnotherDocumentAsksForANewSet)
{
    auto& container = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    container.AddYSeries(Col(Doc(), "F3"), TVertAxis::aLeftAxis);
    // Yes keeps the F3 curve and adds a set over Other's first column.
    Prompts.QueueAnswer(TModalResult::Yes);
    container.ChangeDataConnection(*Other, Prompts);
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text,
              "Do you want to create a new X-axis series set? Otherwise the present selected series will be cleared.");
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::YesNo);
    EXPECT_EQ(container.XSeriesSets()->Count(), 2);
    EXPECT_EQ(container.CurrentXSet()->XColumn(), &Col(*Other->GridData(), "t"));
    EXPECT_EQ(container.PlotEx().FColSeriesList.Count(), 1);

    container.AfterUserChangedXTabs(0);
    TDataConnection& another = Connections.New();
    Fill(*another.GridData(), {{"x"}, {"z"}}, 2, "Data 3");
    // No replaces the current set's document: its curves are cleared and it now uses the new
    // document's first column. The set count stays two.
    Prompts.QueueAnswer(TModalResult::No);
    container.ChangeDataConnection(another, Prompts);
    EXPECT_EQ(container.XSeriesSets()->Count(), 2);
    EXPECT_EQ(container.CurrentXSet()->XColumn(), &Col(*another.GridData(), "x"));
    EXPECT_EQ(container.PlotEx().FColSeriesList.Count(), 0);
    // Sensor is no longer shown because no set refers to its columns any more.
    EXPECT_FALSE(container.ShowsDataOf(*Sensor));
}

TEST_F(PlotContainerTest, QuickSensorPlot)
{
    auto& container = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    // X moves to T so that Time is free and the quick plot must add a set of its own.
    container.ChangeCurrentXColumn(Col(Doc(), "T"));
    // Crystal 1 has marked columns, crystal 2 has none.
    EXPECT_TRUE(container.CanAutoplotXtal(1));
    EXPECT_FALSE(container.CanAutoplotXtal(2));
    // F columns go on the left axis and D columns on the right, all against Time in a new second
    // set.
    ASSERT_TRUE(container.AutoplotXtal(1));
    EXPECT_EQ(container.XSeriesSets()->Count(), 2);
    EXPECT_EQ(container.CurrentXSet()->XColumn(), &Col(Doc(), "Time"));
    EXPECT_EQ(container.CurveAxis(Col(Doc(), "F3")), TVertAxis::aLeftAxis);
    EXPECT_EQ(container.CurveAxis(Col(Doc(), "F5")), TVertAxis::aLeftAxis);
    EXPECT_EQ(container.CurveAxis(Col(Doc(), "D3")), TVertAxis::aRightAxis);
    container.AfterUserChangedXTabs(0);
    // A second quick plot finds the set already over Time and makes it current instead of adding a
    // third.
    ASSERT_TRUE(container.AutoplotXtal(1));  // the set of the time column is reused
    EXPECT_EQ(container.XSeriesSets()->Count(), 2);
    EXPECT_EQ(container.CurrentXSetIndex(), 1);
}

TEST_F(PlotContainerTest, CurvesAddedFromThePanelOrByQuickPlotShowSecondsAsTimes)
{
    // The time format needs both the global default and seconds units on the X column; each way of
    // adding curves must apply it.
    PlotExDefaults().UseTimeFormatForXAxis = true;
    Col(Doc(), "Time").SetUnits("s");
    auto& panel = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    panel.SetColumnChecked(Col(Doc(), "F3"), TVertAxis::aLeftAxis, true);
    EXPECT_TRUE(panel.PlotEx().DoUseTimeFormatForXAxis());

    auto& quick = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    ASSERT_TRUE(quick.AutoplotXtal(1));
    EXPECT_TRUE(quick.PlotEx().DoUseTimeFormatForXAxis());
    // A quick plot counts as a change, so closing it would ask to save.
    EXPECT_TRUE(quick.IsModified());
}

TEST_F(PlotContainerTest, SavingAndOpeningThroughTheDocumentSet)
{
    auto& container = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    container.AddYSeries(Col(Doc(), "F3"), TVertAxis::aLeftAxis);
    container.AddYSeries(Col(Doc(), "D3"), TVertAxis::aRightAxis);

    // Closing asks; Yes saves through the dialog, and a cancel keeps it open.
    Prompts.QueueAnswer(TModalResult::Yes);
    Prompts.QueueDialogCancel();
    EXPECT_FALSE(Connections.ClosePlotEx(&container, true));
    EXPECT_EQ(Prompts.Messages[0].Text, "Do you want to save plot before closing? (New Plot (1))");
    EXPECT_EQ(Connections.PlotExCount(), 1);

    // The saved name gets the .ktp extension; the caption becomes the bare file name.
    Prompts.QueueSaveFile(Path("shifts"));
    ASSERT_TRUE(container.Save());
    EXPECT_EQ(container.FileName(), Path("shifts.ktp"));
    EXPECT_EQ(container.Caption(), "shifts");
    EXPECT_FALSE(container.IsModified());
    // The plot is marked modified again so the second Save has something to write; with a file
    // name set it writes straight away.
    container.PlotEx().FModified = true;
    EXPECT_TRUE(container.Save());  // the file exists: no dialog
    // Two dialogs in all: the cancelled one while closing and the one that named the file.
    EXPECT_EQ(Prompts.DialogRequests.size(), 2u);

    // Opened from its file the plot stands alone: closing the document
    // leaves it open, and its first save asks for a name.
    ASSERT_TRUE(Connections.LoadFile(Path("shifts.ktp"), "", false));
    ASSERT_EQ(Connections.PlotExCount(), 2);
    auto& opened = dynamic_cast<TPlotContainer&>(*Connections.GetPlotEx(2));
    EXPECT_EQ(opened.Caption(), "shifts");
    EXPECT_EQ(opened.XSeriesSets(), nullptr);
    EXPECT_FALSE(opened.SeriesSelectionPanelVisible());
    EXPECT_FALSE(opened.IsModified());
    EXPECT_EQ(opened.PlotEx().FColSeriesList.Count(), 2);
    EXPECT_FALSE(opened.ShowsDataOf(*Sensor));
    EXPECT_TRUE(opened.FileName().empty());
    // Closing Sensor closes the plot built on it but not the one loaded from the file, which
    // becomes plot 1.
    EXPECT_TRUE(Connections.CloseDataConnection(Sensor, nullptr, false, false));
    EXPECT_EQ(Connections.PlotExCount(), 1);
    EXPECT_EQ(Connections.GetPlotEx(1), &opened);

    // A template applied by name, or chosen when the name is no file.
    opened.PlotEx().SavePlotTemplateEx(Path("look.kpt"));
    // Clearing the flag shows that applying the template is what marks the plot modified.
    opened.PlotEx().FModified = false;
    Prompts.QueueOpenFiles({Path("look.kpt")});
    // The named file does not exist, so an open dialog with the template filter picks the queued
    // look.kpt.
    EXPECT_TRUE(opened.ApplyTemplate(Path("missing.kpt")));
    EXPECT_EQ(Prompts.DialogRequests.back().Filter, "Kelvix plot template|*.kpt");
    EXPECT_TRUE(opened.IsModified());
    EXPECT_EQ(opened.PlotEx().FColSeriesList.Count(), 2);
}

TEST_F(PlotContainerTest, TemplateSavedFromSaveAsDoesNotSaveOrRenameThePlot)
{
    auto& container = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    container.AddYSeries(Col(Doc(), "F3"), TVertAxis::aLeftAxis);
    Prompts.QueueSaveFile(Path("first"));
    ASSERT_TRUE(container.SaveWithDialog());
    container.AddYSeries(Col(Doc(), "D3"), TVertAxis::aRightAxis);
    ASSERT_TRUE(container.IsModified());

    // Save As with the template type writes the template and nothing else.
    Prompts.QueueSaveFile(Path("look"), 2);
    EXPECT_FALSE(container.SaveWithDialog());
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("look.kpt")));
    EXPECT_EQ(container.PlotEx().FPlotTemplate, Path("look.kpt"));
    EXPECT_EQ(container.FileName(), Path("first.ktp"));
    EXPECT_EQ(container.Caption(), "first");
    EXPECT_TRUE(container.IsModified());

    // Closing with Yes and a template chosen in the dialog keeps the unsaved
    // plot open instead of dropping its changes.
    std::filesystem::remove(Path("first.ktp"));
    Prompts.QueueAnswer(TModalResult::Yes);
    Prompts.QueueSaveFile(Path("look2"), 2);
    EXPECT_FALSE(Connections.ClosePlotEx(&container, true));
    EXPECT_EQ(Connections.PlotExCount(), 1);
    EXPECT_TRUE(container.IsModified());
    EXPECT_EQ(container.Caption(), "first");
}

TEST_F(PlotContainerTest, RefreshAfterTheXColumnWasDeletedDropsItsCurvesBeforeReadingThem)
{
    // The refresh looked at the first curve's X column, freed with the
    // column, before it dropped the curves that had lost their columns.
    auto& container = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, ""));
    container.SetColumnChecked(Col(Doc(), "F3"), TVertAxis::aLeftAxis, true);
    container.SetColumnChecked(Col(Doc(), "D3"), TVertAxis::aRightAxis, true);
    ASSERT_EQ(container.PlotEx().FColSeriesList.Count(), 2);
    TDataColumns& columns = Doc().DataColumns();
    // Deleting Time leaves both curves without their X column.
    columns.DeleteColumn(columns.GetColumnIndex(&Col(Doc(), "Time")));
    container.UpdatePlots();
    // Both curves used Time as X, so the refresh drops them all.
    EXPECT_EQ(container.PlotEx().FColSeriesList.Count(), 0);
}

}  // namespace
}  // namespace kelvix::testing
