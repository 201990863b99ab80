// The chart layer around the series: automatic axis ranges, the legacy
// line series with its thinned symbols and marks, marked-row arrows, range
// panels, and liquid-handler events hosted on a chart.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlotTestSupport.h"
#include "import/events/LiqHndlrEventSeries.h"
#include "plot/chart/ArrowSeries.h"
#include "plot/series/ChartPanelSeries.h"
#include "plot/series/KLineSeries.h"
#include "plot/series/MarkedRowsSeries.h"

namespace kelvix {
namespace {

using testing::BindAllRows;
using testing::TFakeChart;
using testing::TPlotDocument;
using testing::TRecordingCanvas;
using TKind = TRecordingCanvas::TKind;
using PS = TSeriesPointerStyle;

// The fully automatic bottom axis spans the X values of the active series, -2 to 3, and ignores
// the inactive one at 100. The left axis has only an automatic maximum: its minimum stays -7, and
// its maximum is 20 from a, the one left-axis series. b's 5 goes to the right axis.
TEST(ChartTest, AutomaticEndsFollowTheActiveSeries)
{
    TFakeChart chart(100, 100);
    TKLineSeries a, b, hidden;
    a.AddXY(1, 10);
    a.AddXY(3, 20);
    b.AddXY(-2, 5);
    b.SetVertAxis(TVertAxis::aRightAxis);
    hidden.AddXY(100, 100);
    hidden.SetActive(false);
    for (TKLineSeries* s : {&a, &b, &hidden}) s->SetParentChart(&chart);
    chart.BottomAxis().Automatic = true;
    chart.LeftAxis().AutomaticMaximum = true;
    chart.LeftAxis().SetMinMax(-7, 0);
    chart.RightAxis().Automatic = true;
    chart.CalcAxisRanges();
    EXPECT_EQ(chart.BottomAxis().Minimum(), -2.0);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 3.0);
    EXPECT_EQ(chart.LeftAxis().Minimum(), -7.0);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 20.0);
    EXPECT_EQ(chart.RightAxis().Minimum(), 5.0);

    // The owner's hook decides instead.
    chart.OnGetAxisMinMax = [](TChartAxis& axis, double& lo, double& hi) {
        lo = axis.Horizontal() ? 0 : -1;
        hi = 42;
    };
    chart.CalcAxisRanges();
    EXPECT_EQ(chart.BottomAxis().Minimum(), 0.0);
    EXPECT_EQ(chart.RightAxis().Maximum(), 42.0);

    // Series leave their chart when freed, and a freed chart lets them go.
    {
        TKLineSeries temporary;
        temporary.SetParentChart(&chart);
        EXPECT_EQ(chart.SeriesCount(), 4);
    }
    EXPECT_EQ(chart.SeriesCount(), 3);
    auto other = std::make_unique<TFakeChart>(10, 10);
    a.SetParentChart(other.get());
    EXPECT_EQ(chart.IndexOfSeries(&a), -1);
    other.reset();
    EXPECT_EQ(a.ParentChart(), nullptr);
}

TEST(LegacyLineSeriesTest, SymbolsAndMarksAreThinnedAlongTheXRange)
{
    TFakeChart chart(100, 100);
    chart.BottomAxis().SetMinMax(0, 100);
    chart.LeftAxis().SetMinMax(0, 10);
    TKLineSeries s;
    s.SetParentChart(&chart);
    // AddDataRow returns the index of the new point and records its data row, so point 37 maps
    // back to row 38. Setting the symbol count repaints only when the value changes.
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(s.AddDataRow(i + 1, i, 5), i);
    EXPECT_EQ(s.GetDataRows(37), 38);
    s.Pointer.Visible = true;
    s.Marks.Visible = true;
    s.SetMarkText("m");
    s.SetShowMarkText(true);
    s.SetSymbolCount(4);  // increment 25, first due at 12.5
    EXPECT_EQ(chart.Repaints, 1);
    s.SetSymbolCount(4);
    EXPECT_EQ(chart.Repaints, 1);

    // Each draw first calls OnBeforeDrawSeriesEx, then collects the centre X of every symbol
    // rectangle and the anchor X of every mark text.
    auto drawAndCollect = [&](std::vector<int>& symbolX, std::vector<int>& markX) {
        TRecordingCanvas canvas;
        s.OnBeforeDrawSeriesEx(100, 0);
        chart.Draw(canvas);
        for (const auto& r : canvas.Of(TKind::Rectangle)) symbolX.push_back((r.Rect.Left + r.Rect.Right) / 2);
        for (const auto& t : canvas.Of(TKind::Text)) {
            EXPECT_EQ(t.Text, "m");
            markX.push_back(t.Points[0].X);
        }
    };
    std::vector<int> symbols, marks;
    drawAndCollect(symbols, marks);
    // With one pixel per unit, the points at or just past 12.5, 37.5, 62.5 and 87.5 land at 13,
    // 38, 63 and 88. Marks are drawn only where symbols are.
    EXPECT_EQ(symbols, (std::vector<int>{13, 38, 63, 88}));
    EXPECT_EQ(marks, symbols);
    EXPECT_FALSE(s.DrawingValues());
    // Outside a draw, mark texts are empty.
    EXPECT_EQ(s.GetMarkText(13), "");

    // The thinning restarts at every draw.
    symbols.clear();
    marks.clear();
    drawAndCollect(symbols, marks);
    EXPECT_EQ(symbols.size(), 4u);

    // A symbol count of 0 turns thinning off, so all 101 points get a symbol.
    s.SetSymbolCount(0);
    symbols.clear();
    marks.clear();
    drawAndCollect(symbols, marks);
    EXPECT_EQ(symbols.size(), 101u);

    // Clear empties the points and the row mapping, and the next row starts again at index 0.
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    s.AddDataRow(7, 1, 1);
    EXPECT_EQ(s.GetDataRows(0), 7);
}

// Column 1 holds X values 0.5 to 5.5, rows 2, 4, 5 and 6 are marked, and row 4 has no value.
// Asking for rows 1 to 5 gives arrows for rows 2 and 5 only, and DataRow maps each arrow back to
// its row.
TEST(MarkedRowsTest, ArrowsStandAtMarkedRowsFromAxisMaximumToMinimum)
{
    TFakeChart chart(100, 100);
    chart.LeftAxis().SetMinMax(-5, 5);
    chart.RightAxis().SetMinMax(10, 20);
    TPlotDocument doc(2, 6);
    doc.Fill(1, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5});
    doc.Col(1).SetNoValue(4);
    for (std::int32_t r : {2, 4, 5, 6}) doc.Grid.DataColumns().SetRowTag(r, TRowTag::rtMarked);

    int clicked = -1;
    TMarkedRowsSeries marked([&](TChartSeries&, int index) { clicked = index; });
    TArrowSeries& arrows = marked.ArrowSeries();
    EXPECT_EQ(arrows.Tag, -1333);
    EXPECT_EQ(arrows.Title, "Marked Rows");
    EXPECT_EQ(arrows.Color, RGBColor(0, 255, 0));
    EXPECT_FALSE(marked.GetVisible());

    marked.SetParentChart(&chart);
    marked.SetMarkedRows(doc.Grid, doc.Col(1), 1, 5);
    ASSERT_EQ(arrows.Count(), 2);  // row 4 has no X value, row 6 lies beyond
    EXPECT_EQ(marked.DataRow(0), 2);
    EXPECT_EQ(marked.DataRow(1), 5);
    EXPECT_EQ(arrows.Arrow(1).StartX, 4.5);

    // No other series on the chart: the arrows stay hidden.
    marked.SetVisible(true);
    EXPECT_FALSE(marked.GetVisible());

    TKLineSeries curve;
    curve.SetVertAxis(TVertAxis::aRightAxis);
    curve.SetParentChart(&chart);
    // With a curve on the chart, the arrows take its vertical axis and run from that axis's
    // maximum, 20, down to its minimum, 10.
    marked.SetVisible(true);
    EXPECT_TRUE(marked.GetVisible());
    EXPECT_EQ(arrows.VertAxis(), TVertAxis::aRightAxis);
    EXPECT_EQ(arrows.Arrow(0).StartY, 20.0);
    EXPECT_EQ(arrows.Arrow(0).EndY, 10.0);

    chart.BottomAxis().SetMinMax(0, 10);
    chart.LayoutAxes();
    // Hits are found by pixel distance from the arrow at X 1.5. One pixel to its right hits arrow
    // 0, ten pixels to its right misses with -1, and the chart hands the index to the callback.
    const int x = chart.BottomAxis().CalcPosValue(1.5);
    EXPECT_EQ(arrows.Clicked(x + 1, 50), 0);
    EXPECT_EQ(arrows.Clicked(x + 10, 50), -1);
    // Clicks reach the arrows through the chart.
    EXPECT_TRUE(chart.ClickAt(x + 1, 50));
    EXPECT_EQ(clicked, 0);
    EXPECT_FALSE(chart.ClickAt(x + 10, 50));

    // Once the last other series leaves, rescaling hides the arrows again.
    curve.SetParentChart(nullptr);
    marked.RescaleArrows();
    EXPECT_FALSE(marked.GetVisible());
}

// The plot runs from x = 10 to 210 over 0 to 100, 2 pixels per unit. Panel -20..10 is clipped to
// 10..30, panel 200..300 lies outside and is skipped, and 50..55 becomes 110..120. The last panel,
// with its flag set, reaches the right edge at 210 rather than 190. The first fill is drawn at
// transparency 50.
TEST(ChartPanelsTest, PanelsAreClippedBlendedAndCaptioned)
{
    TFakeChart chart(200, 100);
    chart.SetChartRect({10, 5, 210, 105});
    chart.BottomAxis().SetMinMax(0, 100);
    chart.LayoutAxes();  // 2 pixels per unit from x = 10
    TChartPanelSeries panels;
    EXPECT_EQ(panels.Capacity(), 100);
    panels.AddPanel({-20, 10, "A", RGBColor(255, 0, 0), TBrushStyle::bsSolid, false});
    panels.AddPanel({200, 300, "off", clBlack, TBrushStyle::bsSolid, false});
    panels.AddPanel({50, 55, "narrow", clBlack, TBrushStyle::bsCross, false});
    panels.AddPanel({80, 90, "last", clBlack, TBrushStyle::bsSolid, true});

    TRecordingCanvas canvas;
    panels.DrawPanelsOnChart(chart, canvas, true);
    const auto fills = canvas.Of(TKind::Fill);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].Rect, (TChartRect{10, 5, 30, 105}));
    EXPECT_EQ(fills[0].Transparency, 50);
    EXPECT_EQ(fills[1].Rect, (TChartRect{110, 5, 120, 105}));
    EXPECT_EQ(fills[1].Style, TBrushStyle::bsCross);
    EXPECT_EQ(fills[2].Rect, (TChartRect{170, 5, 210, 105}));
    // Captions only on panels wider than 15 pixels.
    const auto texts = canvas.Of(TKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, "A");
    // The caption is drawn turned 90 degrees, just inside the panel's left edge.
    EXPECT_EQ(texts[0].Points[0], (TChartPoint{11, 95}));
    EXPECT_EQ(texts[0].Angle, 90.0);
    EXPECT_EQ(texts[0].Font, (TChartFont{"Arial", 10, true, RGBColor(128, 128, 128)}));
    EXPECT_EQ(texts[1].Text, "last");

    // Lookup is in axis units: 52 lies in "narrow", 10 at the clipped start of "A", and 60 in no
    // panel.
    EXPECT_EQ(panels.GetPanelCaptionAtX(52), "narrow");
    EXPECT_EQ(panels.GetPanelCaptionAtX(10), "A");
    EXPECT_EQ(panels.GetPanelCaptionAtX(60), "");

    // Capacity grows from 100 to 200 to hold 154 panels, and Clear brings it back to 100.
    for (int i = 0; i < 150; ++i) panels.AddPanel({});
    EXPECT_EQ(panels.Count(), 154);
    EXPECT_EQ(panels.Capacity(), 200);
    panels.Clear();
    EXPECT_EQ(panels.Count(), 0);
    EXPECT_EQ(panels.Capacity(), 100);
}

// The event at time 5 is drawn as one green triangle. On a 100-pixel left axis over 0 to 100, a
// point 1 % above the minimum lands at y = 99. Marker text is off at first, so no text or line is
// drawn.
TEST(EventHostingTest, LiquidHandlerEventsDrawOnTheChart)
{
    TFakeChart chart(100, 100);
    chart.BottomAxis().SetMinMax(0, 10);
    chart.LeftAxis().SetMinMax(0, 100);
    TNordaLiqHndlrEventSeries events(kDefaultDeadPumpVolumeUl);
    TNordaLiqPgrmEvent e;
    e.EventType = TNordaLiqPgrmEventType::npetStartSampleFlow;
    e.EventTime = 5;
    events.AddEvent(e);
    events.SetChart(&chart);
    ASSERT_EQ(chart.EventSeriesCount(), 1);

    TRecordingCanvas canvas;
    chart.Draw(canvas);
    // Start sample flow: a right triangle in the start-pump colour, 1 % of
    // the left axis above its minimum.
    const auto shapes = canvas.Of(TKind::Polygon);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].Brush.Color, clGreen);
    EXPECT_EQ(shapes[0].Points[0], (TChartPoint{54, 99}));
    EXPECT_TRUE(canvas.Of(TKind::Text).empty());
    EXPECT_TRUE(canvas.Of(TKind::Line).empty());

    // With marker text on, one label is drawn turned 90 degrees. SetChart(nullptr) then takes the
    // event series off the chart.
    events.SetShowMarkerText(true);
    canvas.Calls.clear();
    chart.Draw(canvas);
    const auto texts = canvas.Of(TKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "Pump 0 ul/min");
    EXPECT_EQ(texts[0].Angle, 90.0);

    events.SetChart(nullptr);
    EXPECT_EQ(chart.EventSeriesCount(), 0);
}

}  // namespace
}  // namespace kelvix
