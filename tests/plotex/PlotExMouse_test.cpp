// Mouse actions of the plot window: their state, the status bar, clicks
// that mark rows and zero a sensor, and the shades.

#include <cmath>

#include "PlotExTestSupport.h"
#include "core/base/NumberText.h"
#include "core/document/DocumentServices.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/docset/DocSetSeams.h"
#include "plot/data/PlotContainer.h"

namespace kelvix::testing {
namespace {

using MouseTest = PlotExTest;

// The pixel of a drawn point.
TChartPoint PixelOf(const TKColFastLineSeries& Curve, int ValueIndex) { return {Curve.CalcXPos(ValueIndex), Curve.CalcYPos(ValueIndex)}; }

TEST_F(MouseTest, EachMouseActionSetsButtonsCursorsAndTheClickHandler)
{
    TGridData& doc = NewDoc({{"t"}, {"F3", "", "F3", 1, 1}, {"T"}, {"F3 fit", "", "F3", 1, 2}}, 3);
    TKColFastLineSeries& f = Add(doc, 1, 2);
    TKColFastLineSeries& t = Add(doc, 1, 3);
    TKColFastLineSeries& fit = Add(doc, 1, 4);
    // Three different cursor values, so the custom row of the table can tell the chart's, the
    // normal curves' and the fit curve's cursor apart.
    Plot->FCustomChartCursor = 40;
    Plot->FCustomColSeriesNormalCursor = 41;
    Plot->FCustomColSeriesFitCursor = 42;
    // Per cursor state: the click handler, panning and zooming, the zoom button, and the cursors
    // of the chart, F3, T, the fit curve and the arrows of marked rows.
    const struct {
        TPlotCursorState State;
        TColSeriesClickHandler Handler;
        bool Pan, Zoom;
        TPlotMouseButton ZoomButton;
        TChartCursor Chart, F, T, Fit, Arrows;
    } cases[] = {
        {TPlotCursorState::pcsNone, TColSeriesClickHandler::chNone, false, false, TPlotMouseButton::mbNone, crDefault, crCross, crCross, crCross, crDefault},
        {TPlotCursorState::pcsMarkRow, TColSeriesClickHandler::chMarkRow, false, false, TPlotMouseButton::mbNone, crDefault, crAdd, crAdd, crAdd, crRemove},
        {TPlotCursorState::pcsOffsetFnD, TColSeriesClickHandler::chOffsetFnD, false, false, TPlotMouseButton::mbNone, crDefault, crOffsetToZero, crCross, crOffsetToZero, crDefault},
        {TPlotCursorState::pcsScroll, TColSeriesClickHandler::chNone, true, true, TPlotMouseButton::mbRight, crSizeAll, crCross, crCross, crCross, crDefault},
        {TPlotCursorState::pcsZoom, TColSeriesClickHandler::chNone, false, true, TPlotMouseButton::mbLeft, crZoom, crCross, crCross, crCross, crDefault},
        {TPlotCursorState::pcsCustom, TColSeriesClickHandler::chCustom, false, false, TPlotMouseButton::mbNone, 40, 41, 41, 42, crDefault},
    };
    // The custom action has to be visible for pcsCustom to be set.
    Plot->SetCustomMouseVisible(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State));
        Plot->SetPlotCursorState(c.State);
        const TPlotCursorActions& a = Plot->CursorActions();
        EXPECT_EQ(Plot->PlotCursorState(), c.State);
        EXPECT_EQ(a.ClickHandler, c.Handler);
        // The normal-curve click handler is set only when the state has a click handler.
        EXPECT_EQ(static_cast<bool>(Plot->FOnClickNormalSeries), c.Handler != TColSeriesClickHandler::chNone);
        EXPECT_EQ(a.PanningEnabled, c.Pan);
        EXPECT_EQ(a.ZoomEnabled, c.Zoom);
        EXPECT_EQ(a.ZoomButton, c.ZoomButton);
        EXPECT_EQ(a.ChartCursor, c.Chart);
        EXPECT_EQ(f.Cursor, c.F);
        EXPECT_EQ(t.Cursor, c.T);
        // In the offset state only F3 and the fit curve, which have an F or D identity, get the
        // offset cursor; T, without one, keeps the cross.
        EXPECT_EQ(fit.Cursor, c.Fit);
        EXPECT_EQ(Plot->FMarkedRowsSeries.GetCursor(), c.Arrows);
        EXPECT_EQ(a.DefaultMouseChecked, c.State == TPlotCursorState::pcsNone);
        EXPECT_EQ(a.MarkRowsChecked, c.State == TPlotCursorState::pcsMarkRow);
        EXPECT_EQ(a.ZoomChecked, c.State == TPlotCursorState::pcsZoom);
        // The offset-to-zero action is enabled in every state.
        EXPECT_TRUE(a.OffsetToZeroEnabled);
    }
    // The host hides its action: the state falls back.
    Plot->SetCustomMouseVisible(false);
    // Hiding the custom action while it is the current state returns to the default state, which
    // has no click handler.
    EXPECT_EQ(Plot->PlotCursorState(), TPlotCursorState::pcsNone);
    EXPECT_EQ(Plot->CursorActions().ClickHandler, TColSeriesClickHandler::chNone);
}

TEST_F(MouseTest, ZoomChoicesSetDirectionAndStatusText)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 3);
    Add(doc, 1, 2);
    const struct {
        TZoomChoice Choice;
        TZoomDirection Direction;
        const char* Text;
    } cases[] = {{TZoomChoice::zcBottomAxis, TZoomDirection::zdHorizontal, "Zoom only X"},
                 {TZoomChoice::zcLeftAxis, TZoomDirection::zdVertical, "Zoom only Y1"},
                 {TZoomChoice::zcRightAxis, TZoomDirection::zdVertical, "Zoom only Y2"},
                 {TZoomChoice::zcAll, TZoomDirection::zdBoth, "Zoom all"}};
    for (const auto& c : cases) {
        // Each zoom choice also switches to the zoom state.
        Plot->SetZoomChoice(c.Choice);
        EXPECT_EQ(Plot->PlotCursorState(), TPlotCursorState::pcsZoom);
        EXPECT_EQ(Plot->CursorActions().ZoomDirection, c.Direction);
        EXPECT_EQ(Plot->CursorActions().ZoomStatusText, c.Text);
        // In every zoom choice the right button scrolls.
        EXPECT_EQ(Plot->CursorActions().ScrollButton, TPlotMouseButton::mbRight);
        // Panel 4 shows the zoom text while zooming.
        EXPECT_EQ(Plot->StatusPanels()[4], c.Text);
    }
    Plot->SetZoomChoice(TZoomChoice::zcLeftAxis);
    Plot->SetPlotCursorState(TPlotCursorState::pcsNone);
    // Leaving the zoom state empties panel 4.
    EXPECT_EQ(Plot->StatusPanels()[4], "");
    // "Zoom" itself zooms every axis again.
    Plot->SetPlotCursorState(TPlotCursorState::pcsZoom);
    // Entering the zoom state directly resets the choice to all axes.
    EXPECT_EQ(Plot->ZoomChoice(), TZoomChoice::zcAll);
    // A double click is not the start of a zoom.
    EXPECT_TRUE(Plot->PlotChartMouseDown(5, 5, ShiftState::ssLeft));
    EXPECT_FALSE(Plot->PlotChartMouseDown(5, 5, ShiftState::ssLeft | ShiftState::ssDouble));
}

TEST_F(MouseTest, WithoutARightAxisCurveThereIsNoZoomY2AndNoY2Text)
{
    // Time is the row number; the other columns are column * 1000 + row.
    TGridData& doc = NewDoc({{"t"}, {"a"}, {"b"}}, 10, [](std::int32_t c, std::int32_t r) { return c == 1 ? r * 1.0 : c * 1000.0 + r; });
    Add(doc, 1, 2);
    Add(doc, 1, 3);
    // Both curves are on the left axis, so the Y2 zoom is hidden.
    EXPECT_FALSE(Plot->CursorActions().ZoomY2Visible);
    Draw();
    std::vector<TPlotChartMouseMoveInfo> moves;
    Plot->FOnPlotChartMouseMove = [&](const TPlotChartMouseMoveInfo& m) { moves.push_back(m); };
    // Ctrl is held only to check that the shift state is passed on.
    const TStatusPanels& panels = Plot->PlotChartMouseMove(500, 250, ShiftState::ssCtrl);
    // rfind at position 0 tests that panel 0 starts with X and panel 1 with Y1.
    EXPECT_EQ(panels[0].rfind("X ", 0), 0u);
    EXPECT_EQ(panels[1].rfind("Y1 ", 0), 0u);
    // Panel 2 holds the Y2 text and stays empty with no right curve.
    EXPECT_EQ(panels[2], "");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].ShiftState, ShiftState::ssCtrl);
    // The reported X is the bottom axis value at pixel 500.
    EXPECT_DOUBLE_EQ(moves[0].XValue, Chart.BottomAxis().CalcPosPoint(500));
    // Y2Value is NaN with no right curve.
    EXPECT_TRUE(std::isnan(moves[0].Y2Value));

    // The same pair again reuses the curve and moves it to the right axis, which brings the Y2
    // zoom and text.
    Add(doc, 1, 3, TPlotVertAxis::aRightAxis);
    EXPECT_TRUE(Plot->CursorActions().ZoomY2Visible);
    Draw();
    EXPECT_EQ(Plot->PlotChartMouseMove(500, 250, 0)[2].rfind("Y2 ", 0), 0u);
}

TEST_F(MouseTest, StatusTextsOfAPointShowItsRowAndCurve)
{
    // Time is the row number; Y is row * 1.23456789, whose long fraction tests how the Y text is
    // shortened.
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 5, [](std::int32_t c, std::int32_t r) { return c == 1 ? r * 1.0 : r * 1.23456789; });
    // Row 2 is masked, so the included rows are 1, 3, 4 and 5.
    doc.DataColumns().SetRowTag(2, TRowTag::rtMasked);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    Draw();
    std::vector<TColSeriesMouseInfo> over;
    Plot->FOnPlotChartMouseOverColSeries = [&](const TColSeriesMouseInfo& i) { over.push_back(i); };
    const TChartPoint p = PixelOf(curve, 1);  // row 3
    const TStatusPanels& panels = Plot->PlotChartMouseMove(p.X, p.Y, 0);
    // Panel 3 shows the row and panel 4 the curve's title.
    EXPECT_EQ(panels[3], "Row 3");
    EXPECT_EQ(panels[4], "a");
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].RowIndex, 3);
    EXPECT_EQ(over[0].ValueIndex, 1);
    EXPECT_EQ(panels[0], "X " + FloatToStrGeneral(Chart.BottomAxis().CalcPosPoint(p.X), 5, '.'));
    // However the Y value is written, its text is no longer than an X or Y1 text with five
    // significant digits and an exponent.
    EXPECT_LE(panels[1].size(), std::string("Y1 -1.2346E-5").size());

    // Away from the curve the row and title go.
    Plot->PlotChartMouseMove(p.X, 0, 0);
    EXPECT_EQ(Plot->StatusPanels()[3], "");
    EXPECT_EQ(Plot->StatusPanels()[4], "");
    // Outside the plotting area nothing changes.
    Plot->PlotChartMouseMove(p.X, p.Y, 0);
    // A move outside the plotting area leaves the panels as the last move inside set them.
    Plot->PlotChartMouseMove(-5, p.Y, 0);
    EXPECT_EQ(Plot->StatusPanels()[3], "Row 3");
}

TEST_F(MouseTest, ClosestCurves)
{
    // Time is the row number; low is 0, high is 10, and fit (model type 2) is 9.
    TGridData& doc = NewDoc({{"t"}, {"low"}, {"high"}, {"fit", "", "F3", 1, 2}}, 5,
                            [](std::int32_t c, std::int32_t r) { return c == 1 ? r : c == 2 ? 0.0 : c == 3 ? 10.0 : 9.0; });
    // Sorting off, so list indices 0, 1 and 2 follow the order added.
    Plot->SetAutoSortSeriesOrder(false);
    Add(doc, 1, 2);
    Add(doc, 1, 3);
    Add(doc, 1, 4);
    Draw();
    // The point at time 3 and value 8.
    const TChartPoint near(Chart.BottomAxis().CalcPosValue(3), Chart.LeftAxis().CalcPosValue(8));
    int series = -2, index = -2;
    bool fit = true;
    // Over all curves, fit (9) is 1 away from 8, closer than high (10), which is 2 away.
    Plot->ClosestColSeriesToCursor(near, series, fit, index);
    EXPECT_EQ(series, 2);
    EXPECT_TRUE(fit);
    int normal = -2, fitIndex = -2, normalIndex = -2, fitSeries = -2;
    // This overload gives the closest normal and fit curves apart: high at index 1 and fit at
    // index 2.
    Plot->ClosestColSeriesToCursor(near, normal, fitIndex, normalIndex, fitSeries);
    EXPECT_EQ(normal, 1);
    EXPECT_EQ(fitSeries, 2);
    // The point's time is 3, so the closest value of high is the one of row 3.
    EXPECT_EQ(Plot->FColSeriesList.Items(1).GetPlottedRowFromIndex(normalIndex), 3);

    Plot->HideAllNormalSeries();
    Plot->HideAllFitSeries();
    // With every curve hidden there is none: -1.
    Plot->ClosestColSeriesToCursor(near, series, fit, index);
    EXPECT_EQ(series, -1);
}

TEST_F(MouseTest, ClickingACurveWhileMarkingMarksTheRowAndAnArrowUnmarksIt)
{
    // Y is the square of the row; time is the row number.
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 6, [](std::int32_t c, std::int32_t r) { return c == 1 ? r : r * r; });
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    Plot->SetHideMarkedRows(true);
    Plot->SetPlotCursorState(TPlotCursorState::pcsMarkRow);
    // Entering the marking state shows the arrows again.
    EXPECT_FALSE(Plot->FHideMarkedRows);  // marking shows the arrows
    EXPECT_TRUE(Plot->FMarkedRowsSeries.GetVisible());
    Draw();
    Plot->FModified = false;
    // No row is masked, so value index 3 is row 4.
    const TChartPoint p = PixelOf(curve, 3);
    // A press at the same pixel comes before the click, as with a real mouse.
    Plot->PlotChartMouseDown(p.X, p.Y, ShiftState::ssLeft);
    ASSERT_TRUE(Chart.ClickAt(p.X, p.Y));
    EXPECT_EQ(doc.DataColumns().GetRowTag(4), TRowTag::rtMarked);
    EXPECT_TRUE(Plot->FModified);
    TArrowSeries& arrows = Plot->FMarkedRowsSeries.ArrowSeries();
    ASSERT_EQ(arrows.Count(), 1);
    // The arrow starts at the marked row's time, 4.
    EXPECT_EQ(arrows.Arrow(0).StartX, 4);

    Draw();
    const int x = Chart.BottomAxis().CalcPosValue(4);
    // The middle of the arrow in pixels, so the click hits it.
    const int y = (Chart.LeftAxis().CalcPosValue(arrows.Arrow(0).StartY) + Chart.LeftAxis().CalcPosValue(arrows.Arrow(0).EndY)) / 2;
    // Clicking the arrow unmarks row 4 and removes its arrow.
    Plot->MarkedRowsSeriesClick(arrows.Clicked(x, y));
    EXPECT_EQ(doc.DataColumns().GetRowTag(4), TRowTag::rtNone);
    EXPECT_EQ(arrows.Count(), 0);

    // Hiding the arrows ends marking.
    Plot->SetHideMarkedRows(true);
    // Hiding the arrows also leaves the marking state.
    EXPECT_EQ(Plot->PlotCursorState(), TPlotCursorState::pcsNone);
    EXPECT_FALSE(Plot->FMarkedRowsSeries.GetVisible());
}

TEST_F(MouseTest, ClicksReachNoHandlerInTheDefaultStateAndTheCustomOneWithTheRow)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 4);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    Draw();
    const TChartPoint p = PixelOf(curve, 2);
    // In the default state a click on the curve does not mark the row.
    Chart.ClickAt(p.X, p.Y);
    EXPECT_EQ(doc.DataColumns().GetRowTag(3), TRowTag::rtNone);

    std::vector<TColSeriesMouseInfo> clicks;
    Plot->FOnCustomMouseClickNormalColSeries = [&](const TColSeriesMouseInfo& i) { clicks.push_back(i); };
    Plot->SetCustomMouseVisible(true);
    Plot->SetPlotCursorState(TPlotCursorState::pcsCustom);
    // The shift state of the press is the one passed with the click below.
    Plot->PlotChartMouseDown(p.X, p.Y, ShiftState::ssLeft | ShiftState::ssShift);
    Chart.ClickAt(p.X, p.Y);
    ASSERT_EQ(clicks.size(), 1u);
    // Value index 2 is row 3, as no row is masked.
    EXPECT_EQ(clicks[0].RowIndex, 3);
    EXPECT_EQ(clicks[0].SeriesIndex, 0);
    EXPECT_FALSE(clicks[0].IsFitSeries);
    EXPECT_EQ(clicks[0].ShiftState, ShiftState::ssLeft | ShiftState::ssShift);
}

TEST_F(MouseTest, PlotsOfTwoDocumentsNeverShowArrows)
{
    TGridData& a = NewDoc({{"t"}, {"a"}}, 4);
    TGridData& b = NewDoc({{"t"}, {"b"}}, 4);
    // Marks row 2 of a so there is an arrow to show.
    a.DataColumns().SetRowTag(2, TRowTag::rtMarked);
    Add(a, 1, 2);
    Plot->UpdateForm(false);
    EXPECT_TRUE(Plot->FMarkedRowsSeries.GetVisible());
    Add(b, 1, 2);
    Plot->SetPlotCursorState(TPlotCursorState::pcsMarkRow);
    Plot->UpdateForm(false);
    // With curves from two documents the arrows stay hidden, even in the marking state.
    EXPECT_FALSE(Plot->FMarkedRowsSeries.GetVisible());
    // Nor does a plot whose curves are all hidden.
    Plot->Delete(1);
    Plot->HideAllNormalSeries();
    EXPECT_FALSE(Plot->FMarkedRowsSeries.GetVisible());
}

// A fixture with a real data connection, whose document has a time column, two sensor columns with
// identities F3 and D3, and a temperature column without an identity or sensor.
class OffsetTest : public MouseTest {
protected:
    OffsetTest()
    {
        // Clears the document and doc-set hooks and registers plot containers, so NewPlotEx can
        // make one.
        DocumentHooks() = {};
        DocSetHooks() = {};
        RegisterPlotContainers();
        Sensor = &Connections.New();
        TGridData& doc = *Sensor->GridData();
        doc.SetColCount(4);
        doc.SetDataRowCount(5);
        const char* names[] = {"Time", "F3", "D3", "T"};
        const char* ids[] = {"Time", "F3", "D3", ""};
        for (std::int32_t c = 1; c <= 4; ++c) {
            TDataColumn& column = Col(doc, c);
            column.SetName(names[c - 1]);
            column.SetModelingID(ids[c - 1]);
            // Sensor 1 for the first three columns, 0 for the temperature.
            column.SetXtal(c < 4 ? 1 : 0);
            // The temperature is flat: it lies apart from the rising F3 curve.
            for (std::int32_t r = 1; r <= 5; ++r) column.SetValueAsDouble(r, c == 4 ? 20.0 : c * 100.0 + r);
        }
        // Applies the new column settings and values to the document.
        doc.Update();
    }
    // Clears the doc-set hooks again so they do not carry over to another test.
    ~OffsetTest() override { DocSetHooks() = {}; }

    // Host is declared before Connections, which takes it, so it is built first and destroyed
    // last.
    TFakeWindowHost Host;
    TDataConnections Connections{Host};
    TDataConnection* Sensor = nullptr;
};

TEST_F(OffsetTest, ClickingACurveZeroesItsSensorAtTheRowAndUndoGivesTheValuesBack)
{
    auto& container = dynamic_cast<TPlotContainer&>(Connections.NewPlotEx(Sensor, {}));
    TGridData& doc = *Sensor->GridData();
    // F3 on the left axis and the temperature on the right one.
    container.SetColumnChecked(Col(doc, 2), TVertAxis::aLeftAxis, true);
    container.SetColumnChecked(Col(doc, 4), TVertAxis::aRightAxis, true);
    TPlotEx& plot = container.PlotEx();
    TChart& chart = container.Chart();
    chart.SetSize(1000, 500);
    chart.SetChartRect({0, 0, 1000, 500});
    // The offset state is set before the draw, so the curves take its click handler.
    plot.SetPlotCursorState(TPlotCursorState::pcsOffsetFnD);
    chart.Draw(Canvas);
    TKColFastLineSeries& f3 = *container.GetSeriesFromXYCol(Col(doc, 1), Col(doc, 2));
    TKColFastLineSeries& t = *container.GetSeriesFromXYCol(Col(doc, 1), Col(doc, 4));

    // The temperature has no sensor: clicking it changes nothing.
    const TChartPoint tp = PixelOf(t, 0);
    ASSERT_TRUE(chart.ClickAt(tp.X, tp.Y));
    // The click on the temperature curve makes no undo entry.
    EXPECT_EQ(Sensor->Undo().UndoCount(), 0);

    plot.FModified = false;
    const TChartPoint p = PixelOf(f3, 2);  // row 3
    ASSERT_TRUE(chart.ClickAt(p.X, p.Y));
    // F3 at row 3 was 203 and is now 0.
    EXPECT_EQ(Col(doc, 2).GetValueAsDouble(3), 0.0);
    // D3 of the same sensor is zeroed at row 3 too: its offset is 303, so row 5, once 305, is now
    // 2.
    EXPECT_EQ(Col(doc, 3).GetValueAsDouble(5), 2.0);
    EXPECT_EQ(Col(doc, 3).Offset(), 303.0);
    EXPECT_EQ(Col(doc, 1).Offset(), 0.0);  // the time stays
    EXPECT_EQ(Col(doc, 4).Offset(), 0.0);  // so does a column of no sensor
    EXPECT_TRUE(plot.FModified);
    // The whole zeroing is a single undo step.
    EXPECT_EQ(Sensor->Undo().UndoCount(), 1);
    chart.Draw(Canvas);
    // The redrawn curve shows the zeroed value.
    EXPECT_EQ(f3.YValue(2), 0.0);

    // Undo gives back every row of both columns and sets the offset back to 0.
    ASSERT_TRUE(Sensor->Undo().UndoLastOperation());
    for (std::int32_t r = 1; r <= 5; ++r) {
        EXPECT_EQ(Col(doc, 2).GetValueAsDouble(r), 200.0 + r);
        EXPECT_EQ(Col(doc, 3).GetValueAsDouble(r), 300.0 + r);
    }
    EXPECT_EQ(Col(doc, 2).Offset(), 0.0);
    chart.Draw(Canvas);
    EXPECT_EQ(f3.YValue(2), 203.0);

    ASSERT_TRUE(Sensor->Undo().RedoLastOperation());
    // Redo zeroes row 3 again.
    EXPECT_EQ(Col(doc, 2).GetValueAsDouble(3), 0.0);
}

TEST_F(MouseTest, ShadesHatchOutsideTheLinesAndADragCannotPassTheOtherLine)
{
    // Time is (row - 1) * 10, so the 11 rows run from 0 to 100.
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 11, [](std::int32_t c, std::int32_t r) { return c == 1 ? (r - 1) * 10.0 : r; });
    Add(doc, 1, 2);
    Draw();
    EXPECT_EQ(Plot->GetLeftShadeValue(), 0);  // the axis while shades are off
    EXPECT_EQ(Plot->GetRightShadeValue(), 100);
    Plot->SetUseShades(true);
    EXPECT_EQ(Plot->GetLeftShadeValue(), 0);
    EXPECT_EQ(Plot->GetRightShadeValue(), 100);
    int changes = 0;
    Plot->FOnLineChanged = [&] { ++changes; };
    Plot->FModified = false;

    // true drags the left line, false the right one.
    Plot->EndShadeLineDrag(true, 20);
    EXPECT_EQ(Plot->GetLeftShadeValue(), 20);
    EXPECT_TRUE(Plot->FModified);
    EXPECT_EQ(changes, 1);
    Plot->EndShadeLineDrag(false, 150);  // clamped to the axis
    EXPECT_EQ(Plot->GetRightShadeValue(), 100);
    Plot->EndShadeLineDrag(false, 70);
    Plot->EndShadeLineDrag(true, 90);  // would pass the right line: back where it was
    EXPECT_EQ(Plot->GetLeftShadeValue(), 20);
    // Each of the four drags fired the change event, even the clamped one and the rejected one.
    EXPECT_EQ(changes, 4);

    Draw();
    // One hatched fill on each side, outside the lines, across the full height of 500.
    const auto fills = Canvas.Of(TRecordingCanvas::TKind::Fill);
    ASSERT_EQ(fills.size(), 2u);
    const TChartAxis& bottom = Chart.BottomAxis();
    EXPECT_EQ(fills[0].Rect, (TChartRect{0, 0, bottom.CalcPosValue(20), 500}));
    EXPECT_EQ(fills[1].Rect, (TChartRect{bottom.CalcPosValue(70), 0, 1000, 500}));
    for (const auto& fill : fills) {
        EXPECT_EQ(fill.Color, RGBColor(192, 192, 192));
        EXPECT_EQ(fill.Style, TBrushStyle::bsDiagCross);
    }
    // A pixel two to the right of the right line still finds it, index 1; the middle of the chart
    // finds no line, -1.
    EXPECT_EQ(Plot->ShadeLineAt(bottom.CalcPosValue(70) + 2), 1);
    EXPECT_EQ(Plot->ShadeLineAt(bottom.CalcPosValue(45)), -1);

    // Lines beyond the axis limits leave nothing to hatch.
    Plot->SetShadeValuesToAxisLimits();
    Plot->SetLeftShadeValue(bottom.Minimum() - 5);
    Plot->SetRightShadeValue(bottom.Maximum() + 5);
    Draw();
    EXPECT_TRUE(Canvas.Of(TRecordingCanvas::TKind::Fill).empty());

    Plot->SetUseShades(false);
    Plot->SetLeftShadeValue(30);  // ignored while off
    // While shades are off, the left value reads as the axis minimum.
    EXPECT_EQ(Plot->GetLeftShadeValue(), bottom.Minimum());
    Draw();
    EXPECT_TRUE(Canvas.Of(TRecordingCanvas::TKind::Fill).empty());
}

TEST_F(MouseTest, RangePlottingMapsEveryCurveOntoTheReference)
{
    // Time is the row number; a is row * 10 (10 to 50) and b is row * 1000.
    TGridData& doc = NewDoc({{"t"}, {"a", "Hz"}, {"b"}}, 5, [](std::int32_t c, std::int32_t r) { return c == 1 ? r : c == 2 ? r * 10.0 : r * 1000.0; });
    TKColFastLineSeries& a = Add(doc, 1, 2);
    TKColFastLineSeries& b = Add(doc, 1, 3);
    a.Color = 0x0000FF;
    Plot->SetAutoSortSeriesOrder(false);
    // The first curve in the list, a, becomes the reference and b is mapped onto its range of 10
    // to 50.
    Plot->UpdatePlotRangeForColSeries();
    EXPECT_TRUE(Plot->FUseRangePlotting);
    EXPECT_EQ(Plot->FColSeriesUsedForRangePlotting, 0);
    EXPECT_DOUBLE_EQ(b.MinY(), 10);
    EXPECT_DOUBLE_EQ(b.MaxY(), 50);
    EXPECT_EQ(Chart.LeftAxis().Title, a.GetTitleForYAxis());
    // The left axis takes the reference's title and the colour of its labels from it.
    EXPECT_EQ(Plot->FChartAppearance.Axis(TAxisKind::akLeft).LabelsFont.Color, 0x0000FFu);

    // A click in the legend makes another curve the reference.
    Plot->LegendClickSeries(b);
    EXPECT_EQ(Plot->FColSeriesUsedForRangePlotting, 1);
    // b is now the reference, so a is mapped onto its range of 1000 to 5000.
    EXPECT_DOUBLE_EQ(a.MaxY(), 5000);
    // A hidden reference gives way to the first shown curve.
    b.SetActive(false);
    Plot->UpdatePlotRangeForColSeries();
    // The hidden reference gives way to a, at index 0.
    EXPECT_EQ(Plot->FColSeriesUsedForRangePlotting, 0);
}

TEST_F(MouseTest, CopyFormats)
{
    // Styles 0 to 4 are each a copy format of the same number.
    for (std::int32_t v = 0; v <= 4; ++v) {
        Plot->SetCopyPlotStyle(v);
        EXPECT_EQ(static_cast<int>(Plot->CopyPlotFormat()), v);
    }
    EXPECT_THROW_TEXT(Plot->SetCopyPlotStyle(5), Exception, "Unknown copy format");
    // A style outside the range set directly fails when the format is read, not when it is set.
    Plot->FCopyPlotStyle = -1;
    EXPECT_THROW_TEXT(Plot->CopyPlotFormat(), Exception, "Unknown copy format");
}

TEST_F(MouseTest, SettingsMarkThePlotModified)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 3);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    Plot->SetNotModified();
    Plot->SetSameXPixDrawingStyle(TSameXPixDrawingStyle::sxpdMinAndMax);
    EXPECT_TRUE(Plot->FModified);
    // The plot's style is passed on to its curves.
    EXPECT_EQ(curve.StoredSameXPixDrawingStyle(), TSameXPixDrawingStyle::sxpdMinAndMax);
    Plot->SetNotModified();
    // Sorting is already on: setting the same value does not mark the plot modified.
    Plot->SetAutoSortSeriesOrder(true);  // unchanged
    EXPECT_FALSE(Plot->FModified);
    Plot->SetAutoSortSeriesOrder(false);
    EXPECT_TRUE(Plot->FModified);
    Plot->SetNotModified();
    Plot->SetUseTimeFormatForXAxis(!Plot->FUseTimeFormatForXAxis);
    EXPECT_TRUE(Plot->FModified);
    bool shown = true;
    Plot->FOnShowSeriesSelectionPanel = [&](bool s) { shown = s; };
    // The host's callback gets the shown flag that was asked for.
    Plot->ShowSeriesSelectionPanel(false);
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace kelvix::testing
