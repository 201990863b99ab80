/*
 * Derives the label increment of a time axis from a table of readable second steps, chooses the
 * axis title by the axis maximum, writes seconds as clock texts and turns labels of rounding noise
 * near zero into "0".
 */
#include "plot/window/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/NumberText.h"
#include "plot/chart/ChartAxis.h"

namespace kelvix {

double TimeAxisIncrement(double ChartIncrement, double AxisMinimum, double AxisMaximum, double CurrentIncrement)
{
    // Example: a chart increment of 100 on an axis from 0 to 200 gives min(100, 50) = 50, and the
    // loop then returns 60, the first step not below 50.
    const double d = std::min(ChartIncrement, (AxisMaximum - AxisMinimum) / 4.0);
    const double n = std::round(d);
    struct TStep {
        double UpTo;
        double Increment;
    };
    static constexpr TStep kSteps[] = {{1, 1},     {5, 5},     {10, 10},   {15, 15},     {20, 20},     {30, 30},
                                       {60, 60},   {120, 120}, {300, 300}, {600, 600},   {1200, 1200}, {1800, 1800}};
    for (const TStep& step : kSteps) {
        if (n <= step.UpTo) return step.Increment;
    }
    // Past the table, a current increment of 4000 gives round(2.22) = 2, so 3600.
    return std::round(CurrentIncrement / 1800.0) * 1800.0;
}

std::string TimeAxisTitle(double AxisMaximum) { return AxisMaximum >= 1800.0 ? kTimeTitleHMS : kTimeTitleMinSec; }

bool IsTimeAxisTitle(const std::string& Title) { return Title == kTimeTitleMinSec || Title == kTimeTitleHMS; }

std::string TimeAxisLabel(double Seconds)
{
    const double rounded = std::round(Seconds);
    // Far beyond any measurement; the number itself says more than a clock.
    if (!std::isfinite(rounded) || std::abs(rounded) > 9.0e15) return FloatToStr(Seconds);
    const bool negative = rounded < 0.0;
    // The cast stays in range because values above 9e15 returned earlier.
    const auto s = static_cast<long long>(std::abs(rounded));
    char text[64];
    if (s >= 3600) {
        // 3725 gives "1:02:05"; below an hour, 125 gives "02:05" and -5 gives "-00:05".
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", negative ? "-" : "", s / 3600, (s % 3600) / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%s%02lld:%02lld", negative ? "-" : "", s / 60, s % 60);
    }
    return text;
}

bool TinyLabelToZero(const TChartAxis& Axis, std::string& Text)
{
    if (Axis.Logarithmic || !(Axis.Maximum() > Axis.Minimum())) return false;
    double v = 0.0;
    if (!TryLenientStrToFloat(Text, v) || std::isnan(v)) return false;
    const double a = std::abs(v);
    // Both bounds apply: on an axis from 0 to 1 a value of 3e-17 becomes "0", while on a range of
    // 1e-5 the limit drops to 1e-19.
    if (a > 0.0 && a < 1e-14 && a < (Axis.Maximum() - Axis.Minimum()) / 1e14) {
        Text = "0";
        return true;
    }
    return false;
}

}  // namespace kelvix
