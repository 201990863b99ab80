/*
 * Holds the colour table for plain curves and converts hue-saturation-luminance values on a 0..240
 * scale into RGB colours. The frequency and dissipation colours of an overtone row come from
 * stepping a fixed start-to-end HSL gradient over 13 rows and converting that step. Rows outside
 * their range fail the assertion before any table or gradient is read.
 */
#include "plot/appearance/AppearanceColours.h"

#include <cmath>

#include "core/base/Errors.h"
#include "plot/chart/ChartTypes.h"

namespace kelvix {

namespace {

// Indexed by row. Rows 7 and 11 hold the same colour, and so do rows 6 and 16.
constexpr TColor kNormalColors[kNormalAppearanceCount] = {
    RGBColor(255, 0, 0),     RGBColor(0, 128, 0),     RGBColor(128, 128, 0),   RGBColor(0, 0, 0),
    RGBColor(0, 0, 128),     RGBColor(0, 128, 128),   RGBColor(128, 128, 128), RGBColor(128, 0, 0),
    RGBColor(75, 0, 130),    RGBColor(128, 0, 128),   RGBColor(0, 255, 0),     RGBColor(128, 0, 0),
    RGBColor(0, 0, 255),     RGBColor(255, 0, 255),   RGBColor(0, 255, 255),   RGBColor(255, 215, 0),
    RGBColor(128, 128, 128), RGBColor(184, 134, 11),  RGBColor(192, 220, 192), RGBColor(166, 202, 240),
};

// These are the gradient ends on the 0..240 scale: row 0 takes the start and row 12 takes the end.
constexpr THSL kFrequencyStart{162, 235, 87};
constexpr THSL kFrequencyEnd{116, 125, 203};
constexpr THSL kDissipationStart{0, 240, 120};
constexpr THSL kDissipationEnd{33, 222, 190};

// Rounds halves to the even integer (the default floating-point mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Gives one RGB channel from the hue offset t. It first wraps t into 0..1, then rises linearly
// from p to q over the first sixth, holds q up to one half, falls back to p by two thirds, and
// stays at p after that.
double Channel(double p, double q, double t)
{
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (6.0 * t < 1.0) return p + (q - p) * 6.0 * t;
    if (2.0 * t < 1.0) return q;
    if (3.0 * t < 2.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

}  // namespace

TColor NormalSeriesColor(int Row)
{
    KX_ASSERT(Row >= 0 && Row < kNormalAppearanceCount, "Colour row out of range");
    return kNormalColors[Row];
}

TColor HSLToColor(const THSL& Value)
{
    const double l = Value.Luminance / 240.0;
    const double s = Value.Saturation / 240.0;
    // Hue is divided by 239 rather than 240, so hue 239 is a full turn.
    const double h = Value.Hue / 239.0;
    // Zero saturation gives grey. For example, luminance 120 gives l = 0.5 and a channel of 127.5,
    // which rounds to the even value 128.
    if (s == 0.0) {
        const int c = RoundEven(255.0 * l);
        return RGBColor(c, c, c);
    }
    // q and p are the upper and lower channel bounds. Red, green and blue sample Channel at the
    // hue shifted by plus a third, zero and minus a third.
    const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    return RGBColor(RoundEven(255.0 * Channel(p, q, h + 1.0 / 3.0)), RoundEven(255.0 * Channel(p, q, h)),
                    RoundEven(255.0 * Channel(p, q, h - 1.0 / 3.0)));
}

THSL HSLGradientStep(const THSL& Start, const THSL& End, int Step, int Steps)
{
    // Steps must be at least 2 so that last is not zero. With 13 steps, last is 12; hue from 162
    // to 116 at step 6 gives 162 + round(6 * -46 / 12) = 162 - 23 = 139.
    const double last = Steps - 1;
    auto component = [&](int a, int b) { return a + RoundEven(Step * static_cast<double>(b - a) / last); };
    return {component(Start.Hue, End.Hue), component(Start.Saturation, End.Saturation),
            component(Start.Luminance, End.Luminance)};
}

TColor FrequencySeriesColor(int Row)
{
    KX_ASSERT(Row >= 0 && Row < kOvertoneAppearanceCount, "Colour row out of range");
    return HSLToColor(HSLGradientStep(kFrequencyStart, kFrequencyEnd, Row, kOvertoneAppearanceCount));
}

TColor DissipationSeriesColor(int Row)
{
    KX_ASSERT(Row >= 0 && Row < kOvertoneAppearanceCount, "Colour row out of range");
    return HSLToColor(HSLGradientStep(kDissipationStart, kDissipationEnd, Row, kOvertoneAppearanceCount));
}

}  // namespace kelvix
