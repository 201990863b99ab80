#pragma once
// Measurement standard deviations estimated from the noise of a column: a
// polynomial of low degree fitted in a moving window (the plot window's
// noise estimate), for one column or for the F and D columns of every
// sensor of a measurement.

#include <cstdint>
#include <string>

namespace kelvix {

class IProgress;
class TDataColumn;
class TGridData;

inline constexpr std::int32_t kMinStdDevRowCount = 5;
inline constexpr std::int32_t kMaxStdDevRowCount = 1000;
inline constexpr std::int32_t kMaxStdDevPolynomial = 6;

// The rows where both columns have values and the row is not masked, in
// order; with more than RowCount of them the noise estimate with RowCount
// points and Polynomial + 1 terms. False when there are too few rows or the
// estimate is not positive; Result is then untouched.
bool EstimateColumnStdDev(const TDataColumn& XCol, const TDataColumn& YCol, std::int32_t RowCount,
                          std::int32_t Polynomial, double& Result);

// Sensors 1 to 8: their F and D columns against the time column; each
// positive estimate becomes the column's standard-deviation property.
// Returns false when the user cancelled through Progress (may be null).
bool EstimateSensorStdDevs(TGridData& Data, std::int32_t RowCount, std::int32_t Polynomial, IProgress* Progress);

}  // namespace kelvix
