/*
 * Turns the fit source's evaluation count and estimated total into the progress texts and the bar
 * position, driven by clock values instead of a window timer. Start arms the timer, and Poll
 * compares a TDateTime (counted in days) with the next due time and calls Tick when it is due.
 * Tick reads the source and updates the texts, the bar and the count of timed ticks. Cancel and
 * FitEnded both disarm the timer, and only the first of them to run sets the result.
 */
#include "model/thread/FitProgressPresenter.h"

#include <cmath>
#include <cstdint>

#include "model/thread/ParamFitThread.h"

namespace kelvix {

namespace {

constexpr double kMsPerDay = 86400000.0;
// TDateTime counts in days, so a 500 ms tick is 500 / 86,400,000 of a day.
constexpr double kTickDays = TFitProgressPresenter::kTickIntervalMs / kMsPerDay;
// Clock values are read with millisecond resolution; a tick due within a
// tenth of one counts as due.
constexpr double kTickSlackDays = 0.1 / kMsPerDay;

std::string CountedUnit(std::int64_t Count, const char* One, const char* Many)
{
    // Zero gives no text and one gives the singular; otherwise the number is followed by the
    // plural text, which starts with a space.
    if (Count == 0) return {};
    if (Count == 1) return One;
    return std::to_string(Count) + Many;
}

}  // namespace

std::string FitTimeLeftText(double Seconds)
{
    const std::int64_t total = Seconds > 0 ? static_cast<std::int64_t>(Seconds) : 0;
    std::int64_t hours = total / 3600;
    std::int64_t minutes = total % 3600 / 60;
    // Seconds are rounded to tens. For 217 s this gives 0 hours, 3 minutes and 37 s → 3.7 → 4 →
    // 40, so the text is "3 minutes 40 seconds".
    std::int64_t seconds = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(total % 60) / 10.0)) * 10;
    // 57 seconds round up into the next minute rather than show "60 seconds".
    if (seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            ++hours;
        }
    }
    // A total under 5 seconds rounds to nothing at all.
    if (hours == 0 && minutes == 0 && seconds == 0) return "less than 10 seconds";
    std::string text = CountedUnit(hours, "1 hour ", " hours ") + CountedUnit(minutes, "1 minute ", " minutes ");
    // Seconds are shown only within the first hour and when there are at most 3 minutes.
    if (hours == 0 && minutes <= 3 && seconds > 1) text += std::to_string(seconds) + " seconds";
    return text;
}

TFitProgressPresenter::TFitProgressPresenter(IFitProgressSource& Source) : FSource(Source) {}

void TFitProgressPresenter::Start(TDateTime Now)
{
    FTimerEnabled = true;
    FNextTick = Now + kTickDays;
}

bool TFitProgressPresenter::Poll(TDateTime Now)
{
    // The tick is not due while Now plus the slack still lies before FNextTick.
    if (!FTimerEnabled || Now + kTickSlackDays < FNextTick) return false;
    Tick();
    // A late timer fires once and starts counting again, as a window timer does.
    FNextTick += kTickDays;
    // When even the advanced time is already past, the schedule restarts from Now instead of
    // firing back-to-back catch-up ticks.
    if (FNextTick + kTickSlackDays <= Now) FNextTick = Now + kTickDays;
    return true;
}

void TFitProgressPresenter::Tick()
{
    const std::uint64_t count = FSource.ChiSqrCount();
    FChiSqrCountText = std::string(kCountPrefix) + " " + std::to_string(count);
    // Below 10 evaluations FTimeCount does not advance, so the elapsed time is counted only from
    // then on.
    if (count < 10) {
        FEstimatedTimeText = kInitializing;
        return;
    }
    ++FTimeCount;
    // The elapsed time is estimated as ticks × 0.5 s, not read from the clock.
    const double elapsed = FTimeCount * static_cast<double>(kTickIntervalMs) / 1000.0;
    const std::int64_t estimate = FSource.EstimatedTotalChiSqrCount();
    // -1 is the source's answer when it has no estimate yet.
    if (estimate == -1) {
        FEstimatedTimeText = kMeasuring;
        return;
    }
    // Example: 200 of 1000 after 10 s gives f = 0.2, left = 0.8 × 10 / 0.2 = 40 s, and the bar at
    // 20 on a 0..100 range.
    const double f = static_cast<double>(count) / static_cast<double>(estimate);
    // Outside these bounds the previous text and bar stay as they were.
    if (elapsed > 2.0 && f > 0.0 && f < 1.0) {
        const double left = (1.0 - f) * elapsed / f;
        FBarPosition = FBarMin + static_cast<int>(std::nearbyint((FBarMax - FBarMin) * f));
        FEstimatedTimeText = kTimeLeftPrefix + FitTimeLeftText(left);
    }
}

void TFitProgressPresenter::SetBarRange(int Min, int Max)
{
    FBarMin = Min;
    FBarMax = Max;
    FBarPosition = Min;
}

void TFitProgressPresenter::Cancel()
{
    FSource.Terminate();
    FTimerEnabled = false;
    // The result is kept only if the presenter has not already closed.
    if (!Closed()) FResult = TFitProgressResult::fprCancel;
}

void TFitProgressPresenter::FitEnded(bool Finished)
{
    FTimerEnabled = false;
    if (!Closed()) FResult = Finished ? TFitProgressResult::fprOK : TFitProgressResult::fprAbort;
}

}  // namespace kelvix
