/*
 * Converts between axis values and pixel positions on a linear or logarithmic scale, using the
 * range and the pixel ends the chart set.
 */
#include "plot/chart/ChartAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvix {

int TChartAxis::PixelSize() const { return std::abs(FPosOfMaximum - FPosOfMinimum); }

bool TChartAxis::LogarithmicInForce() const
{
    // The log scale applies only with both ends positive and a base other than 1; otherwise every
    // conversion falls back to linear.
    return Logarithmic && FMinimum > 0.0 && FMaximum > 0.0 && LogarithmicBase > 0.0 && LogarithmicBase != 1.0;
}

double TChartAxis::CalcLogPosValueExact(double Value) const
{
    const double p0 = FPosOfMinimum;
    const double p1 = FPosOfMaximum;
    if (LogarithmicInForce()) {
        const double lb = std::log(LogarithmicBase);
        // The base cancels out of this ratio of logs: on a 1 to 100 axis over pixels 0 to 200,
        // value 10 lands at pixel 100.
        return p0 + std::log(Value / FMinimum) / lb * (p1 - p0) / (std::log(FMaximum / FMinimum) / lb);
    }
    return p0 + (Value - FMinimum) * (p1 - p0) / (FMaximum - FMinimum);
}

int TChartAxis::CalcSizeValue(double Range) const
{
    const double span = FMaximum - FMinimum;
    if (span == 0.0) return 0;
    const double size = std::abs(Range * PixelSize() / span);
    return static_cast<int>(std::lround(std::min(size, static_cast<double>(kMaxPixelPosition))));
}

double TChartAxis::CalcPosPoint(int Pixel) const
{
    const double span = FPosOfMaximum - FPosOfMinimum;
    if (span == 0.0) return FMinimum;
    const double f = (Pixel - FPosOfMinimum) / span;
    if (LogarithmicInForce()) return FMinimum * std::pow(FMaximum / FMinimum, f);
    return FMinimum + f * (FMaximum - FMinimum);
}

}  // namespace kelvix
