#pragma once
// Columns for tests: appended with given stored values (NaN: no value; the
// row count follows the first column added), or found by name.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"

namespace kelvix::testing {

inline TDataColumn* AppendTestColumn(TDataColumns& Columns, const std::string& Name, const std::vector<double>& Values,
                                     const std::string& Units = "", double Scale = 1, double Offset = 0)
{
    if (Columns.ColCount() == 0) Columns.SetRowCount(static_cast<std::int32_t>(Values.size()));
    Columns.AddColumn();
    TDataColumn* c = Columns.GetColumnByIndex(Columns.ColCount());
    c->SetName(Name);
    c->SetUnits(Units);
    c->SetScale(Scale);
    c->SetOffset(Offset);
    for (std::int32_t row = 1; row <= Columns.RowCount(); ++row) {
        const std::size_t i = static_cast<std::size_t>(row - 1);
        if (i < Values.size() && !std::isnan(Values[i]))
            c->SetValueAsDouble(row, Values[i]);
        else
            c->SetNoValue(row);
    }
    return c;
}

inline TDataColumn* FindTestColumn(const TDataColumns& Columns, const std::string& Name)
{
    const std::int32_t index = Columns.GetColumnIndex(Name);
    return index > 0 ? Columns.GetColumnByIndex(index) : nullptr;
}

}  // namespace kelvix::testing
