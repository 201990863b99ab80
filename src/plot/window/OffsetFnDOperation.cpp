/*
 * Runs the F and D zeroing as an undoable operation on one document. Execute and Redo first
 * snapshot every column of the sensor whose modeling identity starts with F or D, then let the
 * document apply the offset at the chosen row. Undo writes those snapshots back, last first, and
 * refreshes the document once. Execute reports whether any captured column's offset actually
 * moved, so an operation that changed nothing can be told apart.
 */
#include "plot/window/OffsetFnDOperation.h"

#include <algorithm>
#include <numeric>

#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"

namespace kelvix {

namespace {

// Every row number of the column, counted from 1: a column of 4 rows gives 1, 2, 3, 4, and a zero
// or negative count gives an empty list.
std::vector<std::int32_t> AllRows(const TDataColumn& Column)
{
    std::vector<std::int32_t> rows(static_cast<std::size_t>(std::max(Column.RowCount(), 0)));
    std::iota(rows.begin(), rows.end(), 1);
    return rows;
}

}  // namespace

void TOffsetFnDToZero::Capture()
{
    FColumnsBefore.clear();
    TDataColumns& columns = FGridData.DataColumns();
    for (std::int32_t c = 1; c <= columns.ColCount(); ++c) {
        const TDataColumn& column = *columns.GetColumnByIndex(c);
        const std::string& id = column.ModelingID();
        // Only this sensor's columns whose identity begins with F or D are kept; an empty identity
        // is skipped before its first character is read.
        if (column.Xtal() != FXtalIndex || id.empty() || (id[0] != 'F' && id[0] != 'D')) continue;
        TDataColumnUndoData data;
        column.GetUndoData(AllRows(column), data);
        FColumnsBefore.emplace_back(c, std::move(data));
    }
}

bool TOffsetFnDToZero::Execute()
{
    // Rows count from 1; a row outside the document is refused before anything is captured, so
    // nothing changes.
    if (FOffsetRow < 1 || FOffsetRow > FGridData.DataRowCount()) return false;
    Capture();
    FGridData.OffsetFDData(FXtalIndex, FOffsetRow);
    TDataColumns& columns = FGridData.DataColumns();
    for (const auto& [col, before] : FColumnsBefore) {
        if (columns.GetColumnByIndex(col)->Properties().Offset != before.FProperties.Offset) return true;
    }
    return false;
}

bool TOffsetFnDToZero::Redo()
{
    Capture();
    FGridData.OffsetFDData(FXtalIndex, FOffsetRow);
    return true;
}

bool TOffsetFnDToZero::Undo()
{
    // The columns as they were rather than the inverse offset, which would
    // not give back the same bits.
    TDataColumns& columns = FGridData.DataColumns();
    for (auto it = FColumnsBefore.rbegin(); it != FColumnsBefore.rend(); ++it) {
        // A column that has gone, or whose row count changed since the capture, is left alone, as
        // its snapshot no longer fits it.
        if (it->first > columns.ColCount()) continue;
        TDataColumn& column = *columns.GetColumnByIndex(it->first);
        if (static_cast<std::size_t>(column.RowCount()) != it->second.FValues.size()) continue;
        column.SetUndoData(it->second, AllRows(column));
    }
    FGridData.Update();
    return true;
}

}  // namespace kelvix
