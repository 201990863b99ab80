#pragma once
// One axis of a chart: its range, the automatic and logarithmic flags, and
// the conversion of values to pixel positions along the plotting rectangle.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "plot/chart/ChartTypes.h"

namespace kelvix {

enum class TAxisKind : std::uint8_t { akBottom, akLeft, akRight };

// Pixel positions are clamped to this magnitude so that far-off values
// still give drawable coordinates.
inline constexpr int kMaxPixelPosition = 20000;

class TChartAxis {
public:
    explicit TChartAxis(TAxisKind Kind) : FKind(Kind) {}
    TChartAxis(const TChartAxis&) = delete;
    TChartAxis& operator=(const TChartAxis&) = delete;

    TAxisKind Kind() const { return FKind; }
    bool Horizontal() const { return FKind == TAxisKind::akBottom; }

    double Minimum() const { return FMinimum; }
    double Maximum() const { return FMaximum; }
    void SetMinMax(double AMinimum, double AMaximum)
    {
        FMinimum = AMinimum;
        FMaximum = AMaximum;
    }

    // Automatic: the chart settles both ends before drawing. Without it,
    // AutomaticMinimum / AutomaticMaximum let it settle one end.
    bool Automatic = true;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    bool Logarithmic = false;
    double LogarithmicBase = 10.0;
    bool Visible = true;
    std::string Title;
    // Where the axis starts and ends, in percent of the plotting rectangle.
    double StartPosition = 0.0;
    double EndPosition = 100.0;

    // Distance between labels in axis units; 0 lets the chart choose.
    double Increment = 0.0;
    // Lets the owner change the label increment before the axis is drawn:
    // ChartIncrement is the one the chart would choose for labels 50
    // pixels apart; the result is used instead (0: automatic).
    std::function<double(const TChartAxis& Axis, double ChartIncrement)> OnGetIncrement;
    // Lets the owner rewrite the text of a label; Text holds the chart's own.
    std::function<void(const TChartAxis& Axis, double Value, std::string& Text)> OnGetLabel;

    bool MinimumIsAutomatic() const { return Automatic || AutomaticMinimum; }
    bool MaximumIsAutomatic() const { return Automatic || AutomaticMaximum; }

    // Pixel layout, set by the chart from its plotting rectangle.
    void SetPixelRange(int PosOfMinimum, int PosOfMaximum)
    {
        FPosOfMinimum = PosOfMinimum;
        FPosOfMaximum = PosOfMaximum;
    }
    int PosOfMinimum() const { return FPosOfMinimum; }
    int PosOfMaximum() const { return FPosOfMaximum; }
    // Length of the axis in pixels.
    int PixelSize() const;

    // Pixel position of a value, clamped to +-kMaxPixelPosition and
    // rounded. A logarithmic axis whose range is not positive converts
    // linearly.
    // Inline: a plot converts every drawn point of every curve on each draw.
    int CalcPosValue(double Value) const
    {
        double pos = CalcPosValueExact(Value);
        // Not a number (an empty value, a non-positive value on a log axis):
        // far off the minimum end.
        if (std::isnan(pos)) pos = FPosOfMaximum >= FPosOfMinimum ? -kMaxPixelPosition : kMaxPixelPosition;
        pos = std::clamp(pos, static_cast<double>(-kMaxPixelPosition), static_cast<double>(kMaxPixelPosition));
        // Half away from zero, as lround.
        return static_cast<int>(pos < 0.0 ? pos - 0.5 : pos + 0.5);
    }
    double CalcPosValueExact(double Value) const
    {
        if (Logarithmic) return CalcLogPosValueExact(Value);
        const double p0 = FPosOfMinimum;
        const double p1 = FPosOfMaximum;
        return p0 + (Value - FMinimum) * (p1 - p0) / (FMaximum - FMinimum);
    }
    // Pixels covered by a value range (linear scale).
    int CalcSizeValue(double Range) const;
    // The value at a pixel position.
    double CalcPosPoint(int Pixel) const;

    bool LogarithmicInForce() const;

private:
    // A logarithmic axis whose range is not positive converts linearly.
    double CalcLogPosValueExact(double Value) const;

    TAxisKind FKind;
    double FMinimum = 0.0;
    double FMaximum = 0.0;
    int FPosOfMinimum = 0;
    int FPosOfMaximum = 0;
};

}  // namespace kelvix
