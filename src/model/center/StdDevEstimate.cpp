#include "model/center/StdDevEstimate.h"

#include <algorithm>
#include <vector>

#include "core/base/Progress.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/fitting/PolyFit.h"

namespace kelvix {

namespace {

inline constexpr std::int32_t kFirstSensor = 1;
inline constexpr std::int32_t kLastSensor = 8;

bool RowMasked(const TDataColumn& Column, std::int32_t Row)
{
    const TGridData* owner = Column.Owner();
    return owner != nullptr && owner->DataColumns().GetMasked(Row);
}

}  // namespace

bool EstimateColumnStdDev(const TDataColumn& XCol, const TDataColumn& YCol, std::int32_t RowCount,
                          std::int32_t Polynomial, double& Result)
{
    TDoubleArray xs;
    TDoubleArray ys;
    const std::int32_t rows = std::min(XCol.RowCount(), YCol.RowCount());
    for (std::int32_t r = 1; r <= rows; ++r) {
        if (!XCol.GetHasValue(r) || !YCol.GetHasValue(r) || RowMasked(YCol, r)) continue;
        xs.push_back(XCol.GetValueAsUnscaledDouble(r));
        ys.push_back(YCol.GetValueAsUnscaledDouble(r));
    }
    if (RowCount < 1 || static_cast<std::int32_t>(xs.size()) <= RowCount) return false;
    const TNoiseEstimate estimate = EstimateNoise(xs, ys, RowCount, Polynomial + 1);
    if (!(estimate.Noise > 0)) return false;
    Result = estimate.Noise;
    return true;
}

bool EstimateSensorStdDevs(TGridData& Data, std::int32_t RowCount, std::int32_t Polynomial, IProgress* Progress)
{
    TDataColumns& columns = Data.DataColumns();
    const auto total = static_cast<std::uint64_t>(kLastSensor - kFirstSensor + 1);
    try {
        for (std::int32_t sensor = kFirstSensor; sensor <= kLastSensor; ++sensor) {
            CheckProgress(Progress, static_cast<std::uint64_t>(sensor - kFirstSensor), total);
            std::int32_t timeCol = -1;
            std::vector<std::int32_t> fCols;
            std::vector<std::int32_t> dCols;
            if (!columns.GetXtalColumns(sensor, timeCol, fCols, dCols)) continue;
            const TDataColumn& x = *columns.GetColumnByIndex(timeCol);
            for (const std::vector<std::int32_t>* list : {&fCols, &dCols}) {
                for (const std::int32_t col : *list) {
                    CheckProgress(Progress, static_cast<std::uint64_t>(sensor - kFirstSensor), total);
                    TDataColumn& y = *columns.GetColumnByIndex(col);
                    double stdDev = 0;
                    if (EstimateColumnStdDev(x, y, RowCount, Polynomial, stdDev)) y.SetStdDev(stdDev);
                }
            }
        }
        CheckProgress(Progress, total, total);
    } catch (const EOperationCancelled&) {
        return false;
    }
    return true;
}

}  // namespace kelvix
