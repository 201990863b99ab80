#include "plot/series/KLineSeries.h"

#include "core/base/Errors.h"

namespace kelvix {

int TKLineSeries::AddDataRow(std::int32_t Row, double X, double Y)
{
    const int index = AddXY(X, Y);
    // The X values are kept in the order added unless the series sorts
    // them; then the row goes to the same position as its value.
    if (FDataRowCount == FDataRows.size()) FDataRows.resize(FDataRows.size() + kRowListGrowth, 0);
    const auto at = static_cast<std::size_t>(index);
    for (std::size_t i = FDataRowCount; i > at; --i) FDataRows[i] = FDataRows[i - 1];
    FDataRows[at] = Row;
    ++FDataRowCount;
    return index;
}

std::int32_t TKLineSeries::GetDataRows(int ValueIndex) const
{
    KX_ASSERT(ValueIndex >= 0 && ValueIndex < Count(), "Value index out of range");
    const auto i = static_cast<std::size_t>(ValueIndex);
    return i < FDataRowCount ? FDataRows[i] : 0;
}

void TKLineSeries::Clear()
{
    TKCustomLineSeries::Clear();
    FDataRows.clear();
    FDataRowCount = 0;
}

}  // namespace kelvix
