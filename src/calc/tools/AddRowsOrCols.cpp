/*
 * Backs the dialog that appends rows or columns: CountDialogSetup fills the dialog, ReadCount
 * turns the confirmed text into a number, and AddRowsOrCols pushes a TAddRows or TAddCols
 * operation onto the undo stack.
 */
#include "calc/tools/AddRowsOrCols.h"

#include <memory>

#include "calc/undo/DataWindowOperations.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"

namespace kelvix {

TCountDialogSetup CountDialogSetup(TAddKind Kind, const TGridData& GridData)
{
    // The row default is the current row count; for a grid of 10 rows the box offers 10.
    if (Kind == TAddKind::akRows) return {"Add rows", "Number of rows:", std::to_string(GridData.GridRowCount())};
    return {"Add Columns", "Number of columns:", "4"};
}

std::optional<std::int32_t> ReadCount(const std::string& Text)
{
    const std::string text = TrimText(Text);
    std::int32_t count = 0;
    if (!TryStrToInt(text, count)) {
        Prompts().ShowInformation("\"" + text + "\" is not a valid integer.");
        return std::nullopt;
    }
    return count;
}

bool AddRowsOrCols(TGridData& GridData, TUndo& Undo, TAddKind Kind, const std::string& Text)
{
    const std::optional<std::int32_t> count = ReadCount(Text);
    // A zero or negative count returns false without any message; only non-integer text is
    // reported.
    if (!count || *count <= 0) return false;
    // The start index is one past the current count, e.g. 11 for a grid of 10 rows.
    if (Kind == TAddKind::akRows) return Undo.AddOperation(std::make_unique<TAddRows>(GridData, *count, GridData.GridRowCount() + 1));
    return Undo.AddOperation(std::make_unique<TAddCols>(GridData, *count, GridData.ColCount() + 1));
}

}  // namespace kelvix
