/*
 * Estimates a standard deviation for data columns from the noise left after a moving low-degree
 * polynomial fit, and stores it on the columns. EstimateSensorStdDevs walks sensors 1 to 8 and
 * finds each sensor's time, F and D columns, first through the column set's tags and otherwise by
 * name. It then passes each F or D column, with the time column, to EstimateColumnStdDev. That
 * function gathers the usable rows and hands them to EstimateNoise, and only a positive result is
 * written with SetStdDev. Progress is checked before each sensor and each column, and a
 * cancellation ends the whole run with false.
 */
#include "model/center/StdDevEstimate.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/base/Progress.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/fitting/PolyFit.h"

namespace kelvix {

namespace {

inline constexpr std::int32_t kFirstSensor = 1;
inline constexpr std::int32_t kLastSensor = 8;

// A row counts as masked only when the column has an owning grid; a column without one never masks
// a row.
bool RowMasked(const TDataColumn& Column, std::int32_t Row)
{
    const TGridData* owner = Column.Owner();
    return owner != nullptr && owner->DataColumns().GetMasked(Row);
}

std::string UpperText(std::string Text)
{
    for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

// Columns of a file that were never tagged: the multi-sensor names
// ("Time_n", "F_n:oo", "D_n:oo"), as the viscoelastic model finds them.
bool FindSensorColumnsByName(const TDataColumns& Columns, std::int32_t Sensor, std::int32_t& TimeCol, std::vector<std::int32_t>& FCols,
                             std::vector<std::int32_t>& DCols)
{
    const std::string n = std::to_string(Sensor);
    const std::string time = "TIME_" + n;
    TimeCol = -1;
    FCols.clear();
    DCols.clear();
    for (std::int32_t i = 1; i <= Columns.ColCount(); ++i) {
        const std::string name = UpperText(Columns.GetName(i));
        // The time prefix must not be followed by a digit, so for sensor 1 "TIME_12" is not taken
        // while "TIME_1" or "TIME_1:X" is. Only the first match counts; the colon in the F and D
        // patterns likewise keeps "F_11:" from matching sensor 1.
        if (TimeCol < 0 && name.rfind(time, 0) == 0 &&
            !(name.size() > time.size() && std::isdigit(static_cast<unsigned char>(name[time.size()]))))
            TimeCol = i;
        else if (name.find("F_" + n + ":") != std::string::npos)
            FCols.push_back(i);
        else if (name.find("D_" + n + ":") != std::string::npos)
            DCols.push_back(i);
    }
    // Column indices start at 1, so TimeCol > 0 also rules out the -1 left when nothing matched.
    return TimeCol > 0 && (!FCols.empty() || !DCols.empty());
}

}  // namespace

bool EstimateColumnStdDev(const TDataColumn& XCol, const TDataColumn& YCol, std::int32_t RowCount, std::int32_t Polynomial, double& Result)
{
    TDoubleArray xs;
    TDoubleArray ys;
    const std::int32_t rows = std::min(XCol.RowCount(), YCol.RowCount());
    for (std::int32_t r = 1; r <= rows; ++r) {
        // Rows missing either value, or masked in Y's grid, are dropped and the kept points stay
        // in row order, so the window runs over neighbouring valid rows rather than over row
        // numbers.
        if (!XCol.GetHasValue(r) || !YCol.GetHasValue(r) || RowMasked(YCol, r)) continue;
        xs.push_back(XCol.GetValueAsUnscaledDouble(r));
        ys.push_back(YCol.GetValueAsUnscaledDouble(r));
    }
    // The window must hold at least one point and fewer than the kept points: RowCount 5 needs at
    // least 6 usable rows.
    if (RowCount < 1 || static_cast<std::int32_t>(xs.size()) <= RowCount) return false;
    const TNoiseEstimate estimate = EstimateNoise(xs, ys, RowCount, Polynomial + 1);
    // The negated test also rejects a NaN noise.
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
            // The name search runs only when the tags give nothing; a sensor found by neither is
            // skipped without touching any column.
            if (!columns.GetXtalColumns(sensor, timeCol, fCols, dCols) && !FindSensorColumnsByName(columns, sensor, timeCol, fCols, dCols))
                continue;
            const TDataColumn& x = *columns.GetColumnByIndex(timeCol);
            // F columns are processed before D columns, each against the same time column.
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
