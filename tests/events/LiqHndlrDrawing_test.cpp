// How event series show their events on a chart: point series, colours,
// markers, texts and positions.

#include <gtest/gtest.h>

#include <string>

#include "FakeEventChart.h"
#include "core/base/Locale.h"
#include "import/events/LiqHndlrEventSeries.h"

namespace kelvix {
namespace {

using testing::TFakeEventChart;
using PS = TSeriesPointerStyle;
using NT = TNordaLiqPgrmEventType;

// Only type, time, speed and the final flag are set; every other field keeps its default.
TNordaLiqPgrmEvent NordaEvent(NT type, TDateTime time, double speed = 0.0, bool finalItem = false)
{
    TNordaLiqPgrmEvent e;
    e.EventType = type;
    e.EventTime = time;
    e.Speed = speed;
    e.FinalItem = finalItem;
    return e;
}

TLiqPgrmEvent ClassicEvent(std::uint8_t type, TDateTime time, const std::string& caption, bool finalItem = false)
{
    TLiqPgrmEvent e;
    e.EventType = type;
    e.DoneTime = time;
    e.Caption = caption;
    e.FinalItem = finalItem;
    return e;
}

// One event of every multi-sensor type, a final stop and an unknown type.
void AddEveryNordaEvent(TNordaLiqHndlrEventSeries& s)
{
    s.AddEvent(NordaEvent(NT::npetStartSampleFlow, 1.0, 2.5));
    s.AddEvent(NordaEvent(NT::npetStopSampleFlow, 2.0));
    s.AddEvent(NordaEvent(NT::npetStopSampleFlow, 3.0, 0.0, true));
    s.AddEvent(NordaEvent(NT::npetStartStitch, 4.0));
    s.AddEvent(NordaEvent(NT::npetStopStitch, 5.0));
    s.AddEvent(NordaEvent(NT::npetPortFilled, 6.0));
    s.AddEvent(NordaEvent(NT::npetFillTubeStarted, 7.0));
    s.AddEvent(NordaEvent(NT::npetFillTubeStopped, 8.0));
    // 9 matches none of the types above; it is expected to draw black with no marker and no text.
    s.AddEvent(NordaEvent(static_cast<NT>(9), 9.0));
}

// Settings each event series gives its point series. The tag differs per series type, as each
// caller passes its own.
void ExpectSetUp(const TEventPointSeries& p, int tag)
{
    EXPECT_EQ(p.Title, "Liq Hndlr");
    EXPECT_FALSE(p.LinePenVisible);
    EXPECT_FALSE(p.XValuesOrdered);
    EXPECT_TRUE(p.PointerVisible);
    EXPECT_EQ(p.DefaultPointerStyle, PS::psNothing);
    EXPECT_TRUE(p.ColorEachPoint);
    EXPECT_EQ(p.VertAxis, TVertAxis::aLeftAxis);
    EXPECT_FALSE(p.ShowInLegend);
    EXPECT_TRUE(p.Marks.Visible);
    EXPECT_EQ(p.Marks.ArrowLength, 10);
    EXPECT_FALSE(p.Marks.ArrowVisible);
    EXPECT_EQ(p.Marks.Angle, 90);
    EXPECT_TRUE(p.Marks.Transparent);
    EXPECT_TRUE(p.Marks.TextAlignLeft);
    EXPECT_EQ(p.Tag, tag);
    EXPECT_TRUE(p.Active());
}

TEST(NordaEventDrawing, DefaultsAndPointSeriesSetUp)
{
    TNordaLiqHndlrEventSeries s(7.5);
    EXPECT_EQ(s.FDeadPumpVolumeUl, 7.5);
    EXPECT_EQ(s.TimeOffset(), 0.0);
    EXPECT_EQ(s.TimeScale(), 1.0);
    EXPECT_EQ(s.FStitchColor, 0U);
    EXPECT_EQ(s.FStartPumpColor, 32768U);
    // The stop and final-item colours start out equal, so the drawing tests change one of them to
    // see which is used.
    EXPECT_EQ(s.FStopPumpColor, 255U);
    EXPECT_EQ(s.FFinalItemColor, 255U);
    EXPECT_EQ(s.FRinseColor, 65535U);
    EXPECT_EQ(s.FRinsePointer, PS::psCircle);
    EXPECT_EQ(s.FFinalItemPointer, PS::psRectangle);
    EXPECT_TRUE(s.FShowPumpEvents && s.FShowPortFilledEvents && s.FShowFillTubeStartedEvents && s.FShowFillTubeStoppedEvents &&
                s.FShowRinseEvents && s.FShowAddInPortEvents);
    EXPECT_FALSE(s.ShowMarkerText());
    EXPECT_TRUE(s.Visible());
    // The multi-sensor series has a point series as soon as it is built, before any chart is set.
    ASSERT_NE(s.DefaultLineSeries(), nullptr);
    ExpectSetUp(*s.DefaultLineSeries(), -123);
    // HasSeriesValues follows the events added, not whether a chart is attached.
    EXPECT_FALSE(s.HasSeriesValues());
    s.AddEvent(NordaEvent(NT::npetPortFilled, 1.0));
    EXPECT_TRUE(s.HasSeriesValues());
}

TEST(NordaEventDrawing, ColoursMarkersAndTextsPerEventType)
{
    TNordaLiqHndlrEventSeries s(kDefaultDeadPumpVolumeUl);
    s.FStopPumpColor = 0x000080;  // apart from the final-item red
    s.FStitchColor = 0x123456;
    AddEveryNordaEvent(s);
    TFakeEventChart chart;
    // SetChart hands the point series to the chart through AddSeries.
    s.SetChart(&chart);
    ASSERT_EQ(chart.Series.size(), 1U);
    // Without this, texts are blank inside a drawing pass.
    s.SetShowMarkerText(true);

    struct TExpected {
        TColor Color;
        PS Style;
        const char* Text;
    } expected[] = {
        {clGreen, PS::psRightTriangle, "Pump 2.5 ml/min"},
        {0x000080, PS::psLeftTriangle, "Pump stopped"},
        {clRed, PS::psLeftTriangle, "Pump stopped"},  // final item
        {0x123456, PS::psNothing, "Stitch"},
        {0x123456, PS::psNothing, ""},
        {clBlack, PS::psStar, "Port filled"},
        {clGray, PS::psDiamond, "Rinse port started"},
        {clAqua, PS::psDiamond, "Rinse port stopped"},
        {clBlack, PS::psNothing, ""},
    };
    // Start pump shows its speed. Each stop shows "Pump stopped", with the final one in the
    // final-item colour. Start stitch shows "Stitch" and stop stitch shows no text, both in the
    // stitch colour without a marker. The unknown type is black with neither.
    const auto drawn = chart.Draw(*chart.Series[0]);
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].Color, expected[i].Color);
        EXPECT_EQ(drawn[i].Style, expected[i].Style);
        EXPECT_EQ(drawn[i].Text, expected[i].Text);
    }
}

TEST(NordaEventDrawing, ShowFlagsHideOnlyTheMarkers)
{
    TNordaLiqHndlrEventSeries s(kDefaultDeadPumpVolumeUl);
    s.FFinalItemColor = 0x0000C0;
    AddEveryNordaEvent(s);
    // With the pump and port-filled flags off, all nine points and their texts stay. Only their
    // markers become psNothing, and the final stop keeps its own colour.
    s.FShowPumpEvents = false;
    s.FShowPortFilledEvents = false;
    TFakeEventChart chart;
    s.SetChart(&chart);
    s.SetShowMarkerText(true);

    const auto drawn = chart.Draw(*s.DefaultLineSeries());
    ASSERT_EQ(drawn.size(), 9U);
    EXPECT_EQ(drawn[0].Style, PS::psNothing);
    EXPECT_EQ(drawn[0].Text, "Pump 2.5 ml/min");
    EXPECT_EQ(drawn[1].Style, PS::psNothing);
    EXPECT_EQ(drawn[1].Text, "Pump stopped");
    EXPECT_EQ(drawn[2].Style, PS::psNothing);
    EXPECT_EQ(drawn[2].Color, 0x0000C0U);
    EXPECT_EQ(drawn[5].Style, PS::psNothing);
    EXPECT_EQ(drawn[6].Style, PS::psDiamond);  // its own flag is still on
}

TEST(NordaEventDrawing, TextsAreEmptyWhileDrawingUnlessAskedFor)
{
    TNordaLiqHndlrEventSeries s(kDefaultDeadPumpVolumeUl);
    s.AddEvent(NordaEvent(NT::npetStartSampleFlow, 1.0, 0.05));
    TFakeEventChart chart;
    s.SetChart(&chart);
    TEventPointSeries& p = *s.DefaultLineSeries();

    // Inside a pass the text is blank while marker text is off, and DrawingValues is false again
    // once the pass ends.
    EXPECT_EQ(chart.Draw(p)[0].Text, "");
    EXPECT_FALSE(s.DrawingValues());
    // Outside a pass (a hint) the text is there.
    EXPECT_EQ(p.GetMarkText(0), "Pump 50 ul/min");

    // Turning marker text on repaints the attached chart once.
    const int repaints = chart.Repaints;
    s.SetShowMarkerText(true);
    EXPECT_EQ(chart.Repaints, repaints + 1);
    // 0.05 ml/min is below 1, so it is shown in ul/min.
    EXPECT_EQ(chart.Draw(p)[0].Text, "Pump 50 ul/min");
}

TEST(NordaEventDrawing, PointsSitAtTheEventTimesJustAboveTheAxisMinimum)
{
    TNordaLiqHndlrEventSeries s(kDefaultDeadPumpVolumeUl);
    s.AddEvent(NordaEvent(NT::npetStartSampleFlow, 41000.5));
    s.AddEvent(NordaEvent(NT::npetStopSampleFlow, 41000.75));
    TFakeEventChart chart(-50.0, 150.0);
    s.SetChart(&chart);
    TEventPointSeries& p = *s.DefaultLineSeries();
    EXPECT_EQ(p.Point(1).X, 0.0);  // set before drawing

    auto drawn = chart.Draw(p);
    EXPECT_EQ(drawn[0].X, 41000.5);
    EXPECT_EQ(drawn[1].X, 41000.75);
    // Here Y is the minimum plus one hundredth of the axis range: -50 + 200 / 100 = -48, and later
    // 10 + 10 / 100 = 10.1.
    EXPECT_DOUBLE_EQ(drawn[0].Y, -48.0);
    EXPECT_DOUBLE_EQ(drawn[1].Y, -48.0);

    s.SetTimeOffset(41000.5);
    s.SetTimeScale(24);
    // X is (time - offset) x scale: (41000.75 - 41000.5) x 24 = 6. UpdateXValues applies this at
    // once.
    s.UpdateXValues();
    EXPECT_EQ(p.Point(0).X, 0.0);
    EXPECT_EQ(p.Point(1).X, 6.0);

    s.SetTimeScale(1440);
    chart.Minimum = 10.0;
    chart.Maximum = 20.0;
    // The scale change was not followed by UpdateXValues, yet the pass still uses it: 0.25 x 1440
    // = 360.
    drawn = chart.Draw(p);
    EXPECT_EQ(drawn[1].X, 360.0);
    EXPECT_DOUBLE_EQ(drawn[1].Y, 10.1);
}

TEST(NordaEventDrawing, VisibleClearAndDestructionReachThePointSeries)
{
    TFakeEventChart chart;
    {
        TNordaLiqHndlrEventSeries s(kDefaultDeadPumpVolumeUl);
        AddEveryNordaEvent(s);
        s.SetChart(&chart);
        TEventPointSeries& p = *s.DefaultLineSeries();

        // Hiding deactivates the point series and takes it out of the legend, and showing
        // reactivates it.
        s.SetVisible(false);
        EXPECT_FALSE(s.Visible());
        EXPECT_FALSE(p.Active());
        EXPECT_FALSE(p.ShowInLegend);
        s.SetVisible(true);
        EXPECT_TRUE(p.Active());

        // Clear empties the events and the point series and detaches the point series from the
        // chart.
        s.Clear();
        EXPECT_TRUE(chart.Series.empty());
        EXPECT_EQ(p.ParentChart(), nullptr);
        EXPECT_EQ(p.Count(), 0);
        EXPECT_EQ(s.Count(), 0);
        EXPECT_FALSE(s.HasSeriesValues());

        // Setting the chart again adds the same point series once more.
        s.SetChart(&chart);
        EXPECT_EQ(chart.Series.size(), 1U);
    }
    // Destroying the series takes its point series off the chart.
    EXPECT_TRUE(chart.Series.empty());
}

TEST(ClassicEventDrawing, OnePointSeriesPerChart)
{
    TLiqHndlrEventSeries s;
    EXPECT_EQ(s.FMoveToColor, 12632256U);
    EXPECT_EQ(s.FPumpColor, 32768U);
    EXPECT_EQ(s.FMoveToPointer, PS::psRightTriangle);
    EXPECT_EQ(s.FPumpPointer, PS::psDownTriangle);
    EXPECT_TRUE(s.FShowPumpEvents && s.FShowRinseEvents && s.FShowMoveToEvents);

    // With no chart there is no point series yet, so one event still gives no series values.
    s.AddEvent(ClassicEvent(0, 1.0, "Pump"));
    EXPECT_FALSE(s.HasSeriesValues());
    EXPECT_EQ(s.DefaultLineSeries(), nullptr);

    TFakeEventChart first(0.0, 200.0);
    TFakeEventChart second(-1.0, 99.0);
    s.SetChart(&first);
    // Setting the same chart twice keeps one point series. A second chart gets its own, and
    // DefaultLineSeries stays the first.
    s.SetChart(&first);
    ASSERT_EQ(s.SeriesList().Count(), 1);
    ExpectSetUp(s.SeriesList().Items(0), -122);
    EXPECT_EQ(s.SeriesList().Items(0).Count(), 1);  // the existing event got its point
    s.SetChart(&second);
    ASSERT_EQ(s.SeriesList().Count(), 2);
    EXPECT_EQ(s.DefaultLineSeries(), &s.SeriesList().Items(0));
    EXPECT_TRUE(s.HasSeriesValues());

    // A new event reaches the point series of every attached chart.
    s.AddEvent(ClassicEvent(2, 2.0, "Rinse"));
    EXPECT_EQ(first.Series[0]->Count(), 2);
    EXPECT_EQ(second.Series[0]->Count(), 2);
    // One hundredth above each minimum: 0 + 200 / 100 = 2 and -1 + 100 / 100 = 0.
    EXPECT_DOUBLE_EQ(first.Draw(*first.Series[0])[1].Y, 2.0);
    EXPECT_DOUBLE_EQ(second.Draw(*second.Series[0])[1].Y, 0.0);

    // Visibility and marker text reach every point series and repaint each chart once.
    s.SetVisible(false);
    EXPECT_FALSE(first.Series[0]->Active());
    EXPECT_FALSE(second.Series[0]->Active());
    s.SetShowMarkerText(true);
    EXPECT_EQ(first.Repaints, 1);
    EXPECT_EQ(second.Repaints, 1);
}

TEST(ClassicEventDrawing, ColoursMarkersAndCaptionsPerEventType)
{
    TLiqHndlrEventSeries s;
    s.FFinalItemColor = 0x0000C0;
    s.FFinalItemPointer = PS::psHexagon;
    s.FRinsePointer = PS::psCross;
    // Type 0 is a pump event, 1 and 6 are move-to events, 2 is rinse and 9 is unknown, as the
    // expected colours and markers below show.
    s.AddEvent(ClassicEvent(0, 1.0, "Pump"));
    s.AddEvent(ClassicEvent(0, 2.0, "Last pump", true));
    s.AddEvent(ClassicEvent(1, 3.0, "Move"));
    s.AddEvent(ClassicEvent(6, 4.0, "Move too"));
    s.AddEvent(ClassicEvent(2, 5.0, "Rinse"));
    s.AddEvent(ClassicEvent(9, 6.0, "Other"));
    // Event i happens at time i + 1, so X = (i + 1 - 1) x 10 = 10i. The last event, at 6.0, lands
    // at 50.
    s.SetTimeOffset(1.0);
    s.SetTimeScale(10.0);
    s.SetShowMarkerText(true);
    TFakeEventChart chart;
    s.SetChart(&chart);

    struct TExpected {
        TColor Color;
        PS Style;
        PS StyleWhenHidden;
    } expected[] = {
        {clGreen, PS::psDownTriangle, PS::psNothing}, {0x0000C0, PS::psHexagon, PS::psNothing},
        {clSilver, PS::psRightTriangle, PS::psNothing}, {clSilver, PS::psRightTriangle, PS::psNothing},
        {clYellow, PS::psCross, PS::psNothing},        {clBlack, PS::psNothing, PS::psNothing},
    };
    const auto drawn = chart.Draw(*chart.Series[0]);
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].Color, expected[i].Color);
        EXPECT_EQ(drawn[i].Style, expected[i].Style);
        // Classic texts are the event captions.
        EXPECT_EQ(drawn[i].Text, s.Event(static_cast<int>(i)).Caption);
        EXPECT_EQ(drawn[i].X, 10.0 * static_cast<double>(i));
    }

    // With all three flags off, every marker is psNothing; the unknown type never had one.
    s.FShowPumpEvents = false;
    s.FShowMoveToEvents = false;
    s.FShowRinseEvents = false;
    const auto hidden = chart.Draw(*chart.Series[0]);
    for (std::size_t i = 0; i < hidden.size(); ++i) EXPECT_EQ(hidden[i].Style, expected[i].StyleWhenHidden) << i;
}

TEST(ClassicEventDrawing, ClearDetachesButKeepsThePointSeries)
{
    TLiqHndlrEventSeries s;
    TFakeEventChart chart;
    s.SetChart(&chart);
    s.AddEvent(ClassicEvent(0, 1.0, "Pump"));
    // Clear detaches the point series and empties it but keeps it in SeriesList.
    s.Clear();
    EXPECT_TRUE(chart.Series.empty());
    EXPECT_EQ(s.Count(), 0);
    ASSERT_EQ(s.SeriesList().Count(), 1);
    EXPECT_EQ(s.SeriesList().Items(0).Count(), 0);
    // The chart no longer holds one of ours, so it gets a new one.
    s.SetChart(&chart);
    EXPECT_EQ(chart.Series.size(), 1U);
    // The emptied point series stays in the list next to the new one.
    EXPECT_EQ(s.SeriesList().Count(), 2);
}

TEST(PumpSpeedText, RoundsHalfToEvenAtEachThreshold)
{
    struct TCase {
        double Speed;
        const char* Text;
    } cases[] = {
        {2.5, "2.5 ml/min"},
        {0.05, "50 ul/min"},
        {250.0, "250 ml/min"},
        {100.5, "100 ml/min"},     // above 100: integer, half to even
        {101.5, "102 ml/min"},
        {100.25, "100 ml/min"},
        {100.0, "100 ml/min"},     // not above 100: one decimal
        {10.25, "10.2 ml/min"},
        {10.75, "10.8 ml/min"},
        {10.125, "10.1 ml/min"},
        {2.125, "2.12 ml/min"},   // above 1: two decimals
        {2.375, "2.38 ml/min"},
        {1.0625, "1.06 ml/min"},
        {1.0, "1 ml/min"},         // not above 1: three decimals
        {0.9996, "1 ml/min"},      // rounds up into ml
        {0.0625, "62 ul/min"},
        {0.1875, "188 ul/min"},
        {0.0, "0 ul/min"},
        {-0.0001, "0 ul/min"},
    };
    // The number of decimals depends on the speed's range, with ties rounded to even. Above 100:
    // 100.5 → 100 and 101.5 → 102. One decimal: 10.25 → 10.2 and 10.75 → 10.8. Two decimals: 2.125
    // → 2.12 and 2.375 → 2.38. With three decimals, 0.0625 becomes 0.062 and shows as 62 ul/min,
    // while 0.9996 rounds to 1 and stays in ml/min. Trailing zeros are dropped, as 2.5 shows.
    for (const TCase& c : cases) EXPECT_EQ(PumpSpeedText(c.Speed), c.Text) << c.Speed;

    // Under a comma locale only the decimal separator changes; whole ul values have none to
    // change.
    TScopedUserLocale comma(',');
    EXPECT_EQ(PumpSpeedText(2.5), "2,5 ml/min");
    EXPECT_EQ(PumpSpeedText(10.75), "10,8 ml/min");
    EXPECT_EQ(PumpSpeedText(0.05), "50 ul/min");
}

}  // namespace
}  // namespace kelvix
