#pragma once
// The count dialog of the data window: how many rows or columns to append.

#include <cstdint>
#include <optional>
#include <string>

#include "core/document/GridData.h"
#include "core/undo/Undo.h"

namespace kelvix {

enum class TAddKind { akRows, akColumns };

struct TCountDialogSetup {
    std::string Caption;
    std::string Label;
    std::string DefaultText;
};

// Rows start from the grid's row count, columns from 4.
TCountDialogSetup CountDialogSetup(TAddKind Kind, const TGridData& GridData);

// The confirmed text as a count; a text that is no integer is told and
// gives none.
std::optional<std::int32_t> ReadCount(const std::string& Text);

// Appends the confirmed count of rows or columns through the undo stack;
// false when nothing was added.
bool AddRowsOrCols(TGridData& GridData, TUndo& Undo, TAddKind Kind, const std::string& Text);

}  // namespace kelvix
