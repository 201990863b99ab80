/*
 * Drives TFitProgressPresenter with a fake progress source and checks its texts, its bar position,
 * its half-second ticks and how it closes. TFakeSource returns whatever Count and Estimate the
 * test sets and counts calls to Terminate. Tick reads the source and updates the texts, time count
 * and bar; Poll takes the caller's clock and reports when a tick is due, but only after Start;
 * Cancel and FitEnded set the result.
 */
#include "model/thread/FitProgressPresenter.h"

#include <gtest/gtest.h>

#include <string>

#include "model/thread/ParamFitThread.h"

namespace kelvix::testing {
namespace {

class TFakeSource : public IFitProgressSource {
public:
    std::uint64_t ChiSqrCount() const override { return Count; }
    std::int64_t EstimatedTotalChiSqrCount() const override { return Estimate; }
    void Terminate() override { ++Terminations; }
    std::uint64_t Count = 0;
    // Starts at -1, before the test supplies an estimate.
    std::int64_t Estimate = -1;
    int Terminations = 0;
};

TEST(FitProgressPresenter, TimeLeftTexts)
{
    const struct {
        double Seconds;
        const char* Text;
    } cases[] = {
        {2 * 3600 + 5 * 60, "2 hours 5 minutes "},
        {2 * 3600 + 5 * 60 + 30, "2 hours 5 minutes "},
        {3 * 60 + 37, "3 minutes 40 seconds"},
        {3 * 60 + 32.9, "3 minutes 30 seconds"},
        {4, "less than 10 seconds"},
        {0, "less than 10 seconds"},
        {-3, "less than 10 seconds"},
        {44, "40 seconds"},
        {46, "50 seconds"},
        {60, "1 minute "},
        {66, "1 minute 10 seconds"},
        {4 * 60 + 20, "4 minutes "},
        {3600, "1 hour "},
        {3600 + 60 + 20, "1 hour 1 minute "},
        // Rounded seconds never show as 60: they carry into the minutes.
        {3 * 60 + 57, "4 minutes "},
        {59 * 60 + 58, "1 hour "},
        {2 * 60 + 56, "3 minutes "},
    };
    // Seconds are rounded to tens, and anything under 10, including 0 and negative values, is
    // reported as less than 10 seconds. Hours drop the seconds, 4:20 drops them while 3:37 keeps
    // them, and a text without seconds ends in a space.
    for (const auto& c : cases) EXPECT_EQ(FitTimeLeftText(c.Seconds), c.Text) << c.Seconds;
}

TEST(FitProgressPresenter, TextsFollowTheCountAndTheEstimate)
{
    TFakeSource source;
    TFitProgressPresenter p(source);
    // Before the first tick the count text has no number.
    EXPECT_EQ(p.ChiSqrCountText(), "Number of ChiSqr calculations:");
    EXPECT_EQ(p.EstimatedTimeText(), "Collecting fitting statistics...");
    EXPECT_STREQ(TFitProgressPresenter::kCaption, "Fit progress");

    source.Count = 9;
    p.Tick();
    EXPECT_EQ(p.ChiSqrCountText(), "Number of ChiSqr calculations: 9");
    EXPECT_EQ(p.EstimatedTimeText(), "Initializing fit...");
    EXPECT_EQ(p.TimeCount(), 0);  // time is counted only once the fit runs

    source.Count = 10;
    p.Tick();
    // At a count of 10 the fit counts as running and the time count starts.
    EXPECT_EQ(p.EstimatedTimeText(), "Fitting. Measuring fit progress statistics to estimate time left...");
    EXPECT_EQ(p.TimeCount(), 1);

    // Half way after 1, 1.5, 2 and 2.5 seconds: only beyond 2 seconds is there an estimate.
    source.Estimate = 20;
    p.Tick();
    p.Tick();
    p.Tick();
    EXPECT_EQ(p.TimeCount(), 4);
    EXPECT_EQ(p.EstimatedTimeText(), "Fitting. Measuring fit progress statistics to estimate time left...");
    EXPECT_EQ(p.BarPosition(), 0);
    // The fifth tick, at 2.5 seconds and half done, leaves about 2.5 seconds; the bar stands at 50
    // of the range it starts with.
    p.Tick();
    EXPECT_EQ(p.EstimatedTimeText(), "Rough estimate of time left: less than 10 seconds");
    EXPECT_EQ(p.BarPosition(), 50);

    // A tenth done after 10 seconds: 90 seconds left.
    for (int i = p.TimeCount(); i < 19; ++i) p.Tick();
    source.Count = 100;
    source.Estimate = 1000;
    p.SetBarRange(0, 200);
    p.Tick();
    EXPECT_EQ(p.TimeCount(), 20);
    EXPECT_EQ(p.EstimatedTimeText(), "Rough estimate of time left: 1 minute 30 seconds");
    EXPECT_EQ(p.BarPosition(), 20);

    // Past the estimate the last text stays.
    source.Count = 1200;
    p.Tick();
    EXPECT_EQ(p.EstimatedTimeText(), "Rough estimate of time left: 1 minute 30 seconds");
    // The count text follows the source even past the estimate.
    EXPECT_EQ(p.ChiSqrCountText(), "Number of ChiSqr calculations: 1200");
}

TEST(FitProgressPresenter, TicksEveryHalfSecondOfTheCallersClock)
{
    TFakeSource source;
    source.Count = 50;
    TFitProgressPresenter p(source);
    const TDateTime t0 = 45000.5;
    // TDateTime counts days, so a millisecond is 1 / 86400000 of a day.
    const TDateTime ms = 1.0 / 86400000.0;
    EXPECT_FALSE(p.Poll(t0 + 600 * ms));  // not started
    p.Start(t0);
    EXPECT_FALSE(p.Poll(t0 + 499 * ms));
    // 500 ms is the boundary, and it is included.
    EXPECT_TRUE(p.Poll(t0 + 500 * ms));
    EXPECT_FALSE(p.Poll(t0 + 700 * ms));
    EXPECT_TRUE(p.Poll(t0 + 1000 * ms));
    // A late poll ticks once and the next tick is half a second later.
    EXPECT_TRUE(p.Poll(t0 + 3200 * ms));
    EXPECT_FALSE(p.Poll(t0 + 3600 * ms));
    EXPECT_TRUE(p.Poll(t0 + 3700 * ms));
    // Ticks at 500, 1000, 3200 and 3700 ms: the late poll counts only once.
    EXPECT_EQ(p.TimeCount(), 4);
}

TEST(FitProgressPresenter, CancelAndEndCloseWithTheirResults)
{
    TFakeSource source;
    {
        TFitProgressPresenter p(source);
        p.Start(45000);
        EXPECT_FALSE(p.Closed());
        p.Cancel();
        // Cancel terminates the source exactly once.
        EXPECT_EQ(source.Terminations, 1);
        EXPECT_EQ(p.Result(), TFitProgressResult::fprCancel);
        p.FitEnded(false);  // the thread ending after a cancel changes nothing
        EXPECT_EQ(p.Result(), TFitProgressResult::fprCancel);
        // After a cancel Poll reports no tick.
        EXPECT_FALSE(p.Poll(46000));
    }
    TFitProgressPresenter ok(source);
    // FitEnded alone, without Start, sets OK on success and Abort on failure.
    ok.FitEnded(true);
    EXPECT_EQ(ok.Result(), TFitProgressResult::fprOK);
    TFitProgressPresenter aborted(source);
    aborted.FitEnded(false);
    EXPECT_EQ(aborted.Result(), TFitProgressResult::fprAbort);
}

}  // namespace
}  // namespace kelvix::testing
