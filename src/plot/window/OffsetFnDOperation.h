#pragma once
// Zeroing a sensor's frequency and dissipation columns at a data row, as an
// operation of the document's undo stack: undo gives the columns back
// exactly as they were.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/columns/DataColumn.h"
#include "core/undo/Undo.h"

namespace kelvix {

class TGridData;

class TOffsetFnDToZero : public TOperation {
public:
    TOffsetFnDToZero(TGridData& GridData, std::int32_t XtalIndex, std::int32_t OffsetRow)
        : FGridData(GridData), FXtalIndex(XtalIndex), FOffsetRow(OffsetRow)
    {
    }
    std::string GetOperationName() const override { return "Offset F and D to Zero"; }
    // False when no column changed.
    bool Execute() override;
    bool Redo() override;
    bool Undo() override;

private:
    void Capture();

    TGridData& FGridData;
    std::int32_t FXtalIndex;
    std::int32_t FOffsetRow;
    // The sensor's F and D columns before the change, by column position.
    std::vector<std::pair<std::int32_t, TDataColumnUndoData>> FColumnsBefore;
};

}  // namespace kelvix
