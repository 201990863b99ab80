#include "plot/chart/ChartAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvix {

int TChartAxis::PixelSize() const { return std::abs(FPosOfMaximum - FPosOfMinimum); }

bool TChartAxis::LogarithmicInForce() const
{
    return Logarithmic && FMinimum > 0.0 && FMaximum > 0.0 && LogarithmicBase > 0.0 && LogarithmicBase != 1.0;
}

double TChartAxis::CalcPosValueExact(double Value) const
{
    const double p0 = FPosOfMinimum;
    const double p1 = FPosOfMaximum;
    if (LogarithmicInForce()) {
        const double lb = std::log(LogarithmicBase);
        return p0 + std::log(Value / FMinimum) / lb * (p1 - p0) / (std::log(FMaximum / FMinimum) / lb);
    }
    return p0 + (Value - FMinimum) * (p1 - p0) / (FMaximum - FMinimum);
}

int TChartAxis::CalcPosValue(double Value) const
{
    double pos = CalcPosValueExact(Value);
    // Not a number (an empty value, a non-positive value on a log axis):
    // far off the minimum end.
    if (std::isnan(pos)) pos = FPosOfMaximum >= FPosOfMinimum ? -kMaxPixelPosition : kMaxPixelPosition;
    pos = std::clamp(pos, static_cast<double>(-kMaxPixelPosition), static_cast<double>(kMaxPixelPosition));
    // Rounds half away from zero like lround, without the library call: a
    // plot converts every drawn point of every curve on each draw.
    return static_cast<int>(pos < 0.0 ? pos - 0.5 : pos + 0.5);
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
