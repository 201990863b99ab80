/*
 * Gives a curve its default appearance. A resonance curve's model information is compared with
 * that of the window's other curves to decide whether the sensor's line style is also needed. Any
 * other curve takes a plain appearance.
 */
#include "plot/appearance/DefaultAppearance.h"

#include "core/columns/DataColumn.h"

namespace kelvix {

int ResModelPropsCount(const TKColFastLineSeriesList& Curves, const TResColModelInfo& ResModelProps)
{
    int count = 0;
    for (int i = 0; i < Curves.Count(); ++i) {
        const TDataColumn* y = Curves.Items(i).YCol();
        // Curves without a Y column have no model information and are never counted.
        if (y == nullptr) continue;
        const TResColModelInfo info = GetResColModelInfo(*y);
        if (info.IsResCol == ResModelProps.IsResCol && info.Overtone == ResModelProps.Overtone && info.IsF == ResModelProps.IsF &&
            info.IsFit == ResModelProps.IsFit) {
            ++count;
        }
    }
    return count;
}

void SetColSeriesPropsFromColModelType(TKSeriesSettingsEx& Settings, const TKColFastLineSeriesList& Curves,
                                       TKColFastLineSeries& ColSeries)
{
    if (ColSeries.YCol() == nullptr) return;
    const TResColModelInfo info = GetResColModelInfo(*ColSeries.YCol());
    if (info.IsResCol) {
        // The curve is already in Curves, so it counts itself; a count above 1 means another curve
        // shares its model information.
        const bool useXtalIndex = ResModelPropsCount(Curves, info) > 1;
        Settings.AssignResSeries(ColSeries, info.Overtone, info.Xtal, info.IsF, info.IsFit, useXtalIndex);
    } else {
        Settings.AssignNormalSeries(ColSeries, -1);
    }
}

}  // namespace kelvix
