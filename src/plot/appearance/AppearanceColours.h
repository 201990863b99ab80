#pragma once
// The colours of the default curve appearances: a table for plain curves
// and hue-saturation-luminance gradients for frequency and dissipation.

#include "core/base/Types.h"

namespace kelvix {

inline constexpr int kNormalAppearanceCount = 20;
inline constexpr int kOvertoneAppearanceCount = 13;

// Row 0..19 of the colour table of plain curves.
TColor NormalSeriesColor(int Row);

// Hue, saturation and luminance on a 0..240 scale (hue / 239 is the turn).
struct THSL {
    int Hue = 0;
    int Saturation = 0;
    int Luminance = 0;
};
TColor HSLToColor(const THSL& Value);
// Step Step of 0..Steps - 1 from Start to End: each component
// start + round(Step * (end - start) / (Steps - 1)), halves to even.
THSL HSLGradientStep(const THSL& Start, const THSL& End, int Step, int Steps);

// Row 0..12 of the frequency and dissipation colours.
TColor FrequencySeriesColor(int Row);
TColor DissipationSeriesColor(int Row);

}  // namespace kelvix
