#pragma once
// The line series of the legacy plot window: points with the data row each
// came from.

#include <cstdint>
#include <vector>

#include "plot/series/KCustomLineSeries.h"

namespace kelvix {

class TKLineSeries : public TKCustomLineSeries {
public:
    TKLineSeries() = default;

    // Appends (X, Y) and records Row for it.
    int AddDataRow(std::int32_t Row, double X, double Y);
    // The data row of a value; 0 for a value added without one.
    std::int32_t GetDataRows(int ValueIndex) const;
    void Clear() override;

private:
    static constexpr std::size_t kRowListGrowth = 1000;
    std::vector<std::int32_t> FDataRows;  // grows by kRowListGrowth entries
    std::size_t FDataRowCount = 0;
};

}  // namespace kelvix
