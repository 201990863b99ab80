#pragma once
// How a plot window gives a new curve its default appearance.

#include "plot/appearance/KSeriesSettingsEx.h"
#include "plot/appearance/ResColModelInfo.h"
#include "plot/series/KColFastLineSeries.h"

namespace kelvix {

// How many curves of the list have a Y column with the same IsResCol,
// Overtone, IsF and IsFit (the sensor is not compared).
int ResModelPropsCount(const TKColFastLineSeriesList& Curves, const TResColModelInfo& ResModelProps);

// For a curve already in the window's list and on its chart: frequency and
// dissipation curves take their overtone's appearance (with the sensor's
// line style once another curve shares their model information), all
// others the first unused plain appearance.
void SetColSeriesPropsFromColModelType(TKSeriesSettingsEx& Settings, const TKColFastLineSeriesList& Curves,
                                       TKColFastLineSeries& ColSeries);

}  // namespace kelvix
