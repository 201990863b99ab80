// Axis ranges, the time axis, tiny labels, crop and zoom of the plot window.

#include <cmath>

#include "PlotExTestSupport.h"
#include "import/events/LiqHndlrEventSeries.h"
#include "plot/window/TimeAxis.h"

namespace kelvix::testing {
namespace {

using AxesTest = PlotExTest;

// Ends captured before zooming, so later checks can compare against them.
struct TRange {
    double Min, Max;
};
TRange RangeOf(const TChartAxis& Axis) { return {Axis.Minimum(), Axis.Maximum()}; }

TEST_F(AxesTest, AnEmptyPlotGivesEveryAxisATinyRangeAroundZero)
{
    // With no curves, each axis gets exactly -1e-9..1e-9, so no range is ever zero wide.
    Chart.CalcAxisRanges();
    for (const TChartAxis* axis : {&Chart.BottomAxis(), &Chart.LeftAxis(), &Chart.RightAxis()}) {
        EXPECT_EQ(axis->Minimum(), -1e-9);
        EXPECT_EQ(axis->Maximum(), 1e-9);
    }
}

TEST_F(AxesTest, RangesComeFromTheActiveCurvesOfEachAxis)
{
    TGridData& doc = NewDoc({{"t"}, {"five"}, {"y2"}, {"big"}}, 4, [](std::int32_t c, std::int32_t r) {
        // Over rows 1..4: x is 10..40, column 2 is a flat 5, and column 3 runs -1..-4. The hidden
        // 1e6 curve would stretch the left axis if inactive curves counted.
        return c == 1 ? r * 10.0 : c == 2 ? 5.0 : c == 3 ? -r : 1e6;
    });
    Add(doc, 1, 2);
    Add(doc, 1, 3, TPlotVertAxis::aRightAxis);
    TKColFastLineSeries& hidden = Add(doc, 1, 4);
    hidden.SetActive(false);
    Chart.CalcAxisRanges();
    EXPECT_EQ(Chart.BottomAxis().Minimum(), 10);
    EXPECT_EQ(Chart.BottomAxis().Maximum(), 40);
    // A flat curve widens by one percent each way.
    EXPECT_DOUBLE_EQ(Chart.LeftAxis().Minimum(), 4.95);
    EXPECT_DOUBLE_EQ(Chart.LeftAxis().Maximum(), 5.05);
    EXPECT_EQ(Chart.RightAxis().Minimum(), -4);
    EXPECT_EQ(Chart.RightAxis().Maximum(), -1);

    // Ends that are not automatic keep their value.
    Chart.BottomAxis().Automatic = false;
    Chart.BottomAxis().AutomaticMinimum = false;
    Chart.BottomAxis().SetMinMax(-7, 0);
    Chart.CalcAxisRanges();
    EXPECT_EQ(Chart.BottomAxis().Minimum(), -7);
    EXPECT_EQ(Chart.BottomAxis().Maximum(), 40);
}

TEST_F(AxesTest, AFlatNegativeCurveStillGivesAnIncreasingRange)
{
    // The widening uses the size of the value: 1% of 5 is 0.05, so -5.05 stays below -4.95.
    TGridData& doc = NewDoc({{"t"}, {"y"}}, 3, [](std::int32_t c, std::int32_t r) { return c == 1 ? r : -5.0; });
    Add(doc, 1, 2);
    Chart.CalcAxisRanges();
    EXPECT_DOUBLE_EQ(Chart.LeftAxis().Minimum(), -5.05);
    EXPECT_DOUBLE_EQ(Chart.LeftAxis().Maximum(), -4.95);
}

TEST_F(AxesTest, ACurveWithoutDrawableRowsGivesNoRange)
{
    // Curve a spans 1000..3000 and b spans 1..3. Once a's values are gone and UpdateForm has run,
    // only b's 1..3 may remain; a kept extent would push the maximum to 3000.
    TGridData& doc = NewDoc({{"t"}, {"a"}, {"b"}}, 3, [](std::int32_t c, std::int32_t r) { return c == 1 ? r : c == 2 ? 1000.0 * r : r; });
    Add(doc, 1, 2);
    Add(doc, 1, 3);
    // Every value of a goes: its curve keeps no row, and its old extent must go too.
    for (std::int32_t r = 1; r <= 3; ++r) Col(doc, 2).SetNoValue(r);
    Plot->UpdateForm(false);
    Chart.CalcAxisRanges();
    EXPECT_EQ(Chart.LeftAxis().Minimum(), 1);
    EXPECT_EQ(Chart.LeftAxis().Maximum(), 3);
}

TEST_F(AxesTest, AnAxisOfAnotherChartIsRefused)
{
    TChartAxis stranger(TAxisKind::akLeft);
    double lo = 0, hi = 0;
    // OnCalcAxesMinMax accepts only axes of the plot's own chart.
    EXPECT_THROW_TEXT(Plot->OnCalcAxesMinMax(stranger, lo, hi), Exception, "Unknown axis when calculating MinMax in TfrmPlotEx");
}

TEST_F(AxesTest, TheEventSeriesCopyWidensTheTimeRange)
{
    // x runs 100..300, and the event at 900 stretches only the maximum.
    TGridData& doc = NewDoc({{"t"}, {"y"}}, 3, [](std::int32_t c, std::int32_t r) { return c == 1 ? r * 100.0 : r; });
    Add(doc, 1, 2);
    TNordaLiqHndlrEventSeries events(kDefaultDeadPumpVolumeUl);
    TNordaLiqPgrmEvent e;
    e.EventTime = 900;
    events.AddEvent(e);
    Plot->FModified = false;
    // Taking a copy marks the plot modified and shows the event series.
    Plot->SetCopyOfLiqHndlrEventSeries(events);
    EXPECT_TRUE(Plot->FModified);
    EXPECT_TRUE(Plot->GetLiqHndlrEventSeriesIsVisible());
    EXPECT_EQ(Chart.EventSeriesCount(), 1);
    Chart.CalcAxisRanges();
    EXPECT_EQ(Chart.BottomAxis().Minimum(), 100);
    EXPECT_EQ(Chart.BottomAxis().Maximum(), 900);

    Plot->RemoveLiqHndlrEventSeries();
    EXPECT_EQ(Chart.EventSeriesCount(), 0);
    EXPECT_FALSE(Plot->GetLiqHndlrEventSeriesIsVisible());
    Chart.CalcAxisRanges();
    // Once the series is removed, the maximum falls back to the curve's 300.
    EXPECT_EQ(Chart.BottomAxis().Maximum(), 300);
}

TEST_F(AxesTest, AnEventSeriesOfAnUnknownKindIsRefused)
{
    // A local class derived from the base series is not a kind the plot knows. It throws, and no
    // series is kept.
    class TOtherEvents : public TLiqHndlrEventSeries {};
    TOtherEvents other;
    EXPECT_THROW_TEXT(Plot->SetCopyOfLiqHndlrEventSeries(other), Exception, "Unimplemented liquid handler series in PlotEx");
    EXPECT_EQ(Plot->LiqHndlrEventSeries(), nullptr);
}

TEST_F(AxesTest, TimeLabels)
{
    const struct {
        double Seconds;
        const char* Text;
    } cases[] = {{0, "00:00"}, {59.6, "01:00"}, {300, "05:00"}, {3599, "59:59"}, {3600, "1:00:00"},
                 {36125, "10:02:05"}, {-65, "-01:05"}, {-3600, "-1:00:00"}, {0.4, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(TimeAxisLabel(c.Seconds), c.Text) << c.Seconds;
}

TEST_F(AxesTest, TimeIncrements)
{
    const struct {
        double ChartIncrement, Min, Max, Current, Expected;
    } cases[] = {
        {40, 0, 1000, 0, 60},         // a quarter of the range is larger: the chart's 40 goes up to 60
        {40, 0, 100, 0, 30},          // a quarter of 100 is 25, which goes up to 30
        {0.4, 0, 100, 0, 1},          // {0, 1} -> 1
        {2, 0, 100, 0, 5},            // 2..5 -> 5
        {15.4, 0, 1000, 0, 15},       // rounds to 15
        {15.6, 0, 1000, 0, 20},       // rounds to 16
        {1800, 0, 1e6, 0, 1800},      // the last step
        {2000, 0, 1e6, 5000, 5400},   // beyond: the current increment in half hours
        {2000, 0, 1e6, 0, 0},         // automatic stays automatic
    };
    // Each row gives the chart's own increment, the axis range, the current axis increment and the
    // expected result.
    for (const auto& c : cases) {
        EXPECT_EQ(TimeAxisIncrement(c.ChartIncrement, c.Min, c.Max, c.Current), c.Expected) << c.ChartIncrement << " " << c.Max;
    }
}

TEST_F(AxesTest, TheTimeAxisIsInForceForSecondsOnlyAndFormatsThroughTheAxisHooks)
{
    // A "Time" column in seconds (300, 600, 900) is what lets the time format take effect once
    // requested.
    TGridData& doc = NewDoc({{"Time", "s"}, {"F"}}, 3, [](std::int32_t c, std::int32_t r) { return c == 1 ? r * 300.0 : r; });
    Plot->SetUseTimeFormatForXAxis(true);
    Add(doc, 1, 2);
    Plot->UpdateForm(false);
    ASSERT_TRUE(Plot->DoUseTimeFormatForXAxis());
    TChartAxis& bottom = Chart.BottomAxis();
    ASSERT_TRUE(static_cast<bool>(bottom.OnGetIncrement));
    ASSERT_TRUE(static_cast<bool>(bottom.OnGetLabel));
    std::string text = "300";
    bottom.OnGetLabel(bottom, 300, text);
    EXPECT_EQ(text, "05:00");
    text = "3600";
    bottom.OnGetLabel(bottom, 3600, text);
    EXPECT_EQ(text, "1:00:00");

    // The title follows the range once it was the column's.
    bottom.SetMinMax(0, 1799);
    // A range of 1799 seconds keeps the min:sec title; from 1800 the increment hook switches it to
    // h:mm:ss.
    EXPECT_EQ(bottom.OnGetIncrement(bottom, 40), 60);
    EXPECT_EQ(bottom.Title, kTimeTitleMinSec);
    bottom.SetMinMax(0, 1800);
    bottom.OnGetIncrement(bottom, 40);
    EXPECT_EQ(bottom.Title, kTimeTitleHMS);

    // Off again: the column's title comes back, labels are the chart's.
    Plot->SetUseTimeFormatForXAxis(false);
    EXPECT_FALSE(Plot->DoUseTimeFormatForXAxis());
    EXPECT_EQ(bottom.Title, "Time");
    text = "300";
    bottom.OnGetLabel(bottom, 300, text);
    EXPECT_EQ(text, "300");
    // With time format off, the increment hook returns the axis's own Increment.
    EXPECT_EQ(bottom.OnGetIncrement(bottom, 40), bottom.Increment);
}

TEST_F(AxesTest, ATitleOfTheUsersOwnIsNotReplacedByTheTimeTitle)
{
    TGridData& doc = NewDoc({{"Time", "s"}, {"F"}}, 3);
    Plot->SetUseTimeFormatForXAxis(true);
    Add(doc, 1, 2);
    // A caption set by hand is the user's own, so the increment hook leaves it in place.
    Plot->SetAxisCaption(TAxisKind::akBottom, "Elapsed");
    Chart.BottomAxis().OnGetIncrement(Chart.BottomAxis(), 40);
    EXPECT_EQ(Chart.BottomAxis().Title, "Elapsed");
}

TEST_F(AxesTest, MinutesAndScaledSecondsGetNoTimeFormat)
{
    // Units of minutes, or seconds with a scale of 60, turn the requested time format off. Labels
    // then pass through unchanged.
    for (const auto& [units, scale] : {std::pair<const char*, double>{"min", 1.0}, {"s", 60.0}}) {
        SCOPED_TRACE(units);
        Plot->Clear();
        TGridData& doc = NewDoc({{"Time", units}, {"F"}}, 3);
        Col(doc, 1).SetScale(scale);
        Plot->SetUseTimeFormatForXAxis(true);
        Add(doc, 1, 2);
        Plot->UpdateForm(false);
        EXPECT_FALSE(Plot->DoUseTimeFormatForXAxis());
        std::string text = "300";
        Chart.BottomAxis().OnGetLabel(Chart.BottomAxis(), 300, text);
        EXPECT_EQ(text, "300");
    }
}

TEST_F(AxesTest, TheLowerChartAlwaysTakesTheTimeTitle)
{
    TGridData& doc = NewDoc({{"Time", "s"}, {"F"}}, 3);
    Plot->SetUseTimeFormatForXAxis(true);
    Add(doc, 1, 2);
    Plot->UpdateForm(false);
    // Whatever title the lower standard deviation chart holds, it is replaced. Its 2000 second
    // range is above 1800, so the title is h:mm:ss.
    TChartAxis& lower = Plot->StdDevChart().BottomAxis();
    lower.Title = "anything";
    lower.SetMinMax(0, 2000);
    EXPECT_EQ(lower.OnGetIncrement(lower, 40), 60);
    EXPECT_EQ(lower.Title, kTimeTitleHMS);
}

TEST_F(AxesTest, TinyLabelsBecomeZero)
{
    // The check works on the label text, not on the value passed. A text that reads as a number
    // with a size below 1E-14, and small against a non-zero linear range, becomes "0".
    TChartAxis& left = Chart.LeftAxis();
    const struct {
        double Min, Max;
        bool Log;
        const char* Text;
        const char* Expected;
    } cases[] = {
        {-1, 1, false, "1E-17", "0"},
        {-1, 1, false, "-2.5E-16", "0"},
        {-1, 1, false, "1E-14", "1E-14"},       // not below 1E-14
        {0, 1e-28, false, "1E-15", "1E-15"},   // not small against the range
        {-1, 1, true, "1E-17", "1E-17"},        // logarithmic
        {1, 1, false, "1E-17", "1E-17"},        // no range
        {-1, 1, false, "abc", "abc"},            // no number
        {-1, 1, false, "0,5", "0,5"},            // a number, not tiny
    };
    for (const auto& c : cases) {
        left.SetMinMax(c.Min, c.Max);
        left.Logarithmic = c.Log;
        std::string text = c.Text;
        left.OnGetLabel(left, 0.0, text);
        EXPECT_EQ(text, c.Expected) << c.Text << " " << c.Max;
    }
}

TEST_F(AxesTest, CropHidesPointsOutsideTheZoomedBoxAndOffRestoresThem)
{
    // y1 = 10·row, y2 = -row and x = row, over rows 1..10.
    TGridData& doc = NewDoc({{"t"}, {"y1"}, {"y2"}}, 10, [](std::int32_t c, std::int32_t r) { return c == 1 ? r : c == 2 ? r * 10.0 : -r; });
    TKColFastLineSeries& left = Add(doc, 1, 2);
    TKColFastLineSeries& right = Add(doc, 1, 3, TPlotVertAxis::aRightAxis);
    EXPECT_FALSE(Plot->CropEnabled());
    // The user zoomed in.
    Plot->PlotChartMouseDown(10, 10, ShiftState::ssLeft);
    for (TChartAxis* a : {&Chart.BottomAxis(), &Chart.LeftAxis(), &Chart.RightAxis()}) a->Automatic = false;
    Chart.BottomAxis().SetMinMax(2, 9);
    Chart.LeftAxis().SetMinMax(0, 60);
    Chart.RightAxis().SetMinMax(-7, 0);
    Plot->AfterZoom();
    EXPECT_TRUE(Plot->CropEnabled());

    Plot->ToggleCrop();
    EXPECT_TRUE(Plot->FUseCrop);
    EXPECT_TRUE(Plot->CursorActions().CropChecked);
    // The refresh applies the crop. For left, x in 2..9 and 10·x ≤ 60 leave x 2..6; for right, -x
    // ≥ -7 leaves x 2..7.
    Plot->RefreshPlotChart();
    EXPECT_EQ(left.IncludedRowsCount(), 5);   // x 2..6 (y up to 60)
    EXPECT_EQ(right.IncludedRowsCount(), 6);  // x 2..7 (y down to -7)
    EXPECT_EQ(left.IncludedRow(0), 2);

    // Turning crop off brings all 10 rows back without a further refresh.
    Plot->ToggleCrop();
    EXPECT_FALSE(Plot->FUseCrop);
    EXPECT_EQ(left.IncludedRowsCount(), 10);
    EXPECT_EQ(right.IncludedRowsCount(), 10);
}

TEST_F(AxesTest, AZoomGivesTheAxesTheChoiceLeavesOutTheirRangesBack)
{
    TGridData& doc = NewDoc({{"t"}, {"y1"}, {"y2"}}, 10);
    Add(doc, 1, 2);
    Add(doc, 1, 3, TPlotVertAxis::aRightAxis);
    Chart.CalcAxisRanges();
    const TRange bottom = RangeOf(Chart.BottomAxis()), left = RangeOf(Chart.LeftAxis()), right = RangeOf(Chart.RightAxis());
    const struct {
        TZoomChoice Choice;
        bool BottomKept, LeftKept, RightKept;
    } cases[] = {
        {TZoomChoice::zcBottomAxis, false, true, true},
        {TZoomChoice::zcLeftAxis, true, false, true},
        {TZoomChoice::zcRightAxis, true, true, false},
        {TZoomChoice::zcAll, false, false, false},
    };
    // After each zoom, only the chosen axes keep the zoomed -1..1. The others get back their
    // calculated ranges. UndoZoom clears the zoomed state, and recalculating reproduces the
    // original ranges.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Choice));
        Plot->SetZoomChoice(c.Choice);
        Plot->PlotChartMouseDown(100, 100, ShiftState::ssLeft);
        for (TChartAxis* a : {&Chart.BottomAxis(), &Chart.LeftAxis(), &Chart.RightAxis()}) {
            a->Automatic = false;
            a->SetMinMax(-1, 1);
        }
        Plot->AfterZoom();
        EXPECT_TRUE(Plot->PannedOrZoomed());
        EXPECT_TRUE(Plot->CursorActions().UndoZoomEnabled);
        EXPECT_EQ(Chart.BottomAxis().Minimum(), c.BottomKept ? bottom.Min : -1);
        EXPECT_EQ(Chart.LeftAxis().Maximum(), c.LeftKept ? left.Max : 1);
        EXPECT_EQ(Chart.RightAxis().Minimum(), c.RightKept ? right.Min : -1);
        Plot->UndoZoom();
        EXPECT_FALSE(Plot->PannedOrZoomed());
        Chart.CalcAxisRanges();
        EXPECT_EQ(Chart.BottomAxis().Minimum(), bottom.Min);
        EXPECT_EQ(Chart.LeftAxis().Maximum(), left.Max);
        EXPECT_EQ(Chart.RightAxis().Minimum(), right.Min);
    }
}

TEST_F(AxesTest, ScrollingAnAxisIsRefusedWithItsKey)
{
    // Alt refuses scrolling the left axis and Shift refuses the right. The bottom axis scrolls
    // with both keys held.
    EXPECT_FALSE(TPlotEx::AllowScroll(TAxisKind::akLeft, ShiftState::ssAlt));
    EXPECT_TRUE(TPlotEx::AllowScroll(TAxisKind::akRight, ShiftState::ssAlt));
    EXPECT_FALSE(TPlotEx::AllowScroll(TAxisKind::akRight, ShiftState::ssShift));
    EXPECT_TRUE(TPlotEx::AllowScroll(TAxisKind::akLeft, ShiftState::ssShift));
    EXPECT_TRUE(TPlotEx::AllowScroll(TAxisKind::akBottom, ShiftState::ssShift | ShiftState::ssAlt));
}

}  // namespace
}  // namespace kelvix::testing
