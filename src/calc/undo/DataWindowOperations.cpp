/*
 * Implements the undoable operations a data window performs on its TGridData document. Most derive
 * from TDataWindowOperation: Execute records an original column and row index set, captures a
 * snapshot of those cells and then changes the document. Undo and Redo swap that snapshot with the
 * document's current contents, so each call reverses the one before. Structural operations
 * (deleting or adding columns and rows, row tags, row visibility) override Undo and Redo to
 * reverse the structure, and the offset operations keep whole-column snapshots through
 * CaptureColumn and RestoreColumn. While the cell editor is open, paste, cut and clear edit the
 * editor text and return false.
 */
#include "calc/undo/DataWindowOperations.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/Clipboard.h"
#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumns.h"

namespace kelvix {

namespace {

// Inclusive range First..Last, empty when Last < First: IndexRange(3, 5) gives {3, 4, 5}, and
// IndexRange(1, 0) gives {}, as for a column with no rows.
std::vector<std::int32_t> IndexRange(std::int32_t First, std::int32_t Last)
{
    std::vector<std::int32_t> indices;
    // The guard matters because a negative count cast to size_t would ask for a huge reservation.
    if (Last >= First) indices.reserve(static_cast<std::size_t>(Last - First + 1));
    for (std::int32_t i = First; i <= Last; ++i) indices.push_back(i);
    return indices;
}

// Also sorts the entries already present, so the result is ascending and free of duplicates: {5,
// 3} merged with {4, 5} gives {3, 4, 5}.
void AppendUnique(std::vector<std::int32_t>& Indices, const std::vector<std::int32_t>& More)
{
    Indices.insert(Indices.end(), More.begin(), More.end());
    std::sort(Indices.begin(), Indices.end());
    Indices.erase(std::unique(Indices.begin(), Indices.end()), Indices.end());
}

// A whole column: its values at every row and its property record.
TDataColumnUndoData CaptureColumn(const TDataColumn& Column)
{
    TDataColumnUndoData data;
    // Rows 1..RowCount, so a column with no rows captures no values, only its properties.
    Column.GetUndoData(IndexRange(1, Column.RowCount()), data);
    return data;
}

// Rows added since the capture (the data window appends rows outside the
// undo stack) are left as they are.
void RestoreColumn(TDataColumn& Column, const TDataColumnUndoData& Data)
{
    // Restores only rows that exist both now and in the capture. With 10 captured values and 12
    // rows now, rows 1..10 are restored and rows 11 and 12 keep their values. With 8 rows now, the
    // capture is cut to 8 values.
    const auto rows = std::min<std::size_t>(static_cast<std::size_t>(Column.RowCount()), Data.FValues.size());
    if (rows == Data.FValues.size()) {
        Column.SetUndoData(Data, IndexRange(1, static_cast<std::int32_t>(rows)));
        return;
    }
    // The copy is trimmed so that the value count matches the index list handed to SetUndoData.
    TDataColumnUndoData part = Data;
    part.FValues.resize(rows);
    Column.SetUndoData(part, IndexRange(1, static_cast<std::int32_t>(rows)));
}

bool OnlyMaskedRowsShown(const TGridData& GridData)
{
    // True only when the visibility set is exactly {rtMasked}; a set that also holds other tags
    // gives false.
    return GridData.RowVisibility() == TRowTags{TRowTag::rtMasked};
}

// The cell editor's selection as byte positions inside its text.
std::pair<std::size_t, std::size_t> EditorSelection(const TGridViewState& View)
{
    // Negative positions count as 0, and the range is clamped to the text. For "abcdef" with start
    // 4 and length 10 this gives (4, 2), so the replace and substr calls below never start past
    // the end.
    const std::size_t size = View.EditorText.size();
    const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(std::max(View.EditorSelStart, 0)), size);
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(std::max(View.EditorSelLength, 0)), size - start);
    return {start, length};
}

void ReplaceEditorSelection(TGridViewState& View, const std::string& Text)
{
    const auto [start, length] = EditorSelection(View);
    View.EditorText.replace(start, length, Text);
    // The caret ends after the inserted text with nothing selected. Replacing (2, 3) in "abcdef"
    // with "XY" gives "abXYf" and a caret at 4.
    View.EditorSelStart = static_cast<std::int32_t>(start + Text.size());
    View.EditorSelLength = 0;
}

// A one-line editor takes the clipboard text up to its first line break.
void EditorPaste(TGridViewState& View)
{
    if (!Clipboard().HasText()) return;
    std::string text = Clipboard().GetText();
    // find_first_of returns npos when there is no line break, and the min turns the erase into a
    // no-op then; "12\r\n34" becomes "12".
    text.erase(std::min(text.find_first_of("\r\n"), text.size()));
    ReplaceEditorSelection(View, text);
}

void EditorCut(TGridViewState& View)
{
    const auto [start, length] = EditorSelection(View);
    // With nothing selected, the clipboard keeps its contents.
    if (length == 0) return;
    Clipboard().SetContents({}, View.EditorText.substr(start, length));
    ReplaceEditorSelection(View, {});
}

void EditorClear(TGridViewState& View)
{
    const auto [start, length] = EditorSelection(View);
    if (length == 0) return;
    ReplaceEditorSelection(View, {});
}

std::string CellsName(const char* Verb, const std::vector<std::int32_t>& Cols, const std::vector<std::int32_t>& Rows)
{
    // Singular only when neither list has more than one entry: one column and three rows give "Cut
    // Data Cells".
    const bool plural = Cols.size() > 1 || Rows.size() > 1;
    return std::string(Verb) + (plural ? " Data Cells" : " Data Cell");
}

}  // namespace

// ---- TDataWindowOperation ---------------------------------------------------------

bool TDataWindowOperation::Redo()
{
    // Redo and Undo are the same exchange run in opposite directions.
    return ExchangeUndoData(false);
}

bool TDataWindowOperation::Undo()
{
    return ExchangeUndoData(true);
}

void TDataWindowOperation::GetIndices(const TGridRect& Rect, std::vector<std::int32_t>& ColIndices,
                                      std::vector<std::int32_t>& RowIndices) const
{
    // Columns are taken as given. Grid rows are mapped to document rows because hidden rows make
    // the two numberings differ. Rows keep grid order.
    ColIndices = IndexRange(Rect.Left, Rect.Right);
    RowIndices.clear();
    for (std::int32_t g = Rect.Top; g <= Rect.Bottom; ++g) RowIndices.push_back(FGridData.GridRowToDataRow(g));
}

void TDataWindowOperation::SetNewIndicesToOrg()
{
    // For operations that change no structure, both sides of the exchange use one index set.
    FNewColIndices = FOrgColIndices;
    FNewRowIndices = FOrgRowIndices;
}

void TDataWindowOperation::CaptureUndoData()
{
    // Replaces any snapshot held before.
    FUndoData = FGridData.GetUndoData(FOrgColIndices, FOrgRowIndices);
}

void TDataWindowOperation::RestoreOrgUndoData()
{
    // Does nothing when no snapshot is held. The reset makes a second call a no-op as well.
    if (!FUndoData) return;
    FGridData.RestoreUndoData(*FUndoData, FOrgColIndices, FOrgRowIndices);
    FUndoData.reset();
}

bool TDataWindowOperation::ExchangeUndoData(bool bUndo)
{
    // Undo leaves the document as it was before the change and redo as it
    // was after it, so each side is restored at its own index set. (With a
    // paste that enlarged the document the two sets differ.)
    const auto& captureCols = bUndo ? FNewColIndices : FOrgColIndices;
    const auto& captureRows = bUndo ? FNewRowIndices : FOrgRowIndices;
    const auto& restoreCols = bUndo ? FOrgColIndices : FNewColIndices;
    const auto& restoreRows = bUndo ? FOrgRowIndices : FNewRowIndices;
    try {
        if (!FUndoData) return false;
        // Captured before the restore, so it holds exactly the contents the restore overwrites.
        // The snapshot is swapped in only after RestoreUndoData returns, so if either call throws,
        // the held snapshot stays in place.
        auto undoData = FGridData.GetUndoData(captureCols, captureRows);
        FGridData.RestoreUndoData(*FUndoData, restoreCols, restoreRows);
        FUndoData = std::move(undoData);
        return true;
    } catch (...) {
        return false;
    }
}

void TDataWindowOperation::RestoreSelection(const TGridRect& Selection)
{
    // A rectangle with any side 0 or negative is skipped, leaving the current selection.
    if (Selection.Left > 0 && Selection.Top > 0 && Selection.Right > 0 && Selection.Bottom > 0) {
        FGridData.SetGridSelection(Selection);
    }
}

// ---- TEditDataCell --------------------------------------------------------------------

TEditDataCell::TEditDataCell(TGridData& GridData, std::int32_t Row, std::int32_t Col) : TDataWindowOperation(GridData), FCol(Col), FRow(Row)
{
}

std::string TEditDataCell::GetOperationName() const
{
    // For column 2, row 7 this gives "Edit Data Cell 2:7".
    return "Edit Data Cell " + std::to_string(FCol) + ":" + std::to_string(FRow);
}

bool TEditDataCell::Execute()
{
    // The edited cell itself: the selection need not contain it.
    SetOrgIndices({FCol, FRow, FCol, FRow});
    SetNewIndicesToOrg();
    // The snapshot holds the cell before the data window stores the typed value, so the first Undo
    // swaps the typed value out for the old one.
    CaptureUndoData();
    return true;
}

// ---- TPaste -----------------------------------------------------------------------------

bool TPaste::Execute()
{
    const TGridRect selection = FGridData.GridSelection();
    // The paste is anchored at the selection's top-left cell, so the selection must reach a real
    // cell.
    if (selection.Bottom <= 0 || selection.Right <= 0) return false;

    std::int32_t clipCols = 0;
    std::int32_t clipRows = 0;
    if (!FGridData.GetColAndRowCountFromClipboard(clipCols, clipRows)) {
        Prompts().ShowWarning("Cannot paste data. Invalid format on clipboard.");
        return false;
    }

    TGridViewState& view = FGridData.View();
    // A single value with the editor open goes into the editor text. The editor state is saved
    // first. This path returns false whether or not the paste succeeded.
    if (clipCols == 1 && clipRows == 1 && view.EditorOpen) {
        // The editor's own undo covers this paste.
        FEditorText = view.EditorText;
        FEditorSelStart = view.EditorSelStart;
        FEditorSelLength = view.EditorSelLength;
        try {
            EditorPaste(view);
        } catch (const std::exception&) {
            Prompts().ShowWarning("Could not paste clipboard.");
        }
        return false;
    }

    FGridData.CloseCellEditor();
    // A selection starting at column 2, row 3 with a 3×4 clipboard gives the range (2, 3)-(4, 6).
    // Rows here are grid rows.
    FPasteRange = {selection.Left, selection.Top, selection.Left + clipCols - 1, selection.Top + clipRows - 1};
    // Clipped to cells that already exist: with 3 columns and 5 grid rows, the original set is
    // columns 2..3 and the document rows shown at grid rows 3..5.
    SetOrgIndices({FPasteRange.Left, FPasteRange.Top, std::min(FPasteRange.Right, FGridData.ColCount()),
                   std::min(FPasteRange.Bottom, FGridData.GridRowCount())});
    CaptureUndoData();

    // Counts taken before any growth. The row count is in document rows, which is how the added
    // rows are identified later.
    const std::int32_t oldColCount = FGridData.ColCount();
    const std::int32_t oldRowCount = FGridData.DataRowCount();
    bool pasted = false;
    try {
        // Grows the column count to exactly the range's right edge, e.g. from 3 to 4.
        if (FPasteRange.Right > oldColCount) FGridData.SetColCount(FPasteRange.Right);
        // The document tags new rows so that the grid shows them; while only
        // masked rows are shown it refuses a block of several rows itself.
        const std::int32_t missingRows = FPasteRange.Bottom - FGridData.GridRowCount();
        if (missingRows > 0 && !OnlyMaskedRowsShown(FGridData)) FGridData.InsertRows(FGridData.GridRowCount() + 1, missingRows);
        pasted = FGridData.PasteClipboard(FPasteRange.Left, FPasteRange.Top);
    } catch (...) {
        try {
            RestoreOrgUndoData();
        } catch (...) {
        }
        throw;
    }
    if (!pasted) {
        // Nothing is recorded, so nothing may stay enlarged either.
        RestoreOrgUndoData();
        return false;
    }

    // Every cell the paste may have touched: the paste range and whatever
    // the document grew by.
    SetNewIndicesToOrg();
    std::vector<std::int32_t> cols;
    std::vector<std::int32_t> rows;
    GetIndices({FPasteRange.Left, FPasteRange.Top, std::min(FPasteRange.Right, FGridData.ColCount()),
                std::min(FPasteRange.Bottom, FGridData.GridRowCount())},
               cols, rows);
    AppendUnique(FNewColIndices, cols);
    AppendUnique(FNewColIndices, IndexRange(oldColCount + 1, FGridData.ColCount()));
    AppendUnique(FNewRowIndices, rows);
    AppendUnique(FNewRowIndices, IndexRange(oldRowCount + 1, FGridData.DataRowCount()));

    // The bottom is clipped to the last grid row but never above the top. For range rows 3..6 with
    // 5 grid rows, the selection ends at row 5.
    RestoreSelection({FPasteRange.Left, FPasteRange.Top, FPasteRange.Right,
                      std::max(FPasteRange.Top, std::min(FPasteRange.Bottom, FGridData.GridRowCount()))});
    return true;
}

// ---- TCut and TClear ----------------------------------------------------------------------

std::string TCut::GetOperationName() const
{
    // Built from the original index set, so the name reflects the cells only after Execute has set
    // it.
    return CellsName("Cut", FOrgColIndices, FOrgRowIndices);
}

bool TCut::Execute()
{
    TGridViewState& view = FGridData.View();
    // The editor's own text is cut instead, and nothing is recorded.
    if (view.EditorOpen) {
        EditorCut(view);
        return false;
    }
    SetOrgIndices(FGridData.GridSelection());
    SetNewIndicesToOrg();
    // The snapshot precedes the clipboard copy and the clearing, so undo brings the values back.
    // The copy must come before the clear, or it would copy empty cells.
    CaptureUndoData();
    FGridData.CopySelectedGridValuesToClipboard();
    FGridData.ClearSelectedGridValues();
    return true;
}

std::string TClear::GetOperationName() const
{
    return CellsName("Clear", FOrgColIndices, FOrgRowIndices);
}

bool TClear::Execute()
{
    TGridViewState& view = FGridData.View();
    // As with cut, the editor's selection is cleared and false is returned.
    if (view.EditorOpen) {
        EditorClear(view);
        return false;
    }
    SetOrgIndices(FGridData.GridSelection());
    SetNewIndicesToOrg();
    CaptureUndoData();
    FGridData.ClearSelectedGridValues();
    return true;
}

// ---- TColsFormat ----------------------------------------------------------------------------

TColsFormat::TColsFormat(TGridData& GridData, std::int32_t PropertyType, const std::string& NewValue, std::int32_t ColIndex)
    : TDataWindowOperation(GridData), FCol(ColIndex), FPropertyType(PropertyType), FValue(NewValue)
{
}

std::string TColsFormat::GetOperationName() const
{
    // Any property type outside 0..3 throws instead of returning a name.
    switch (FPropertyType) {
        case 0:
            return "Edit Column Name";
        case 1:
            return "Edit Column Unit";
        case 2:
            return "Edit Column Digits";
        case 3:
            return "Edit Column Format";
        default:
            throw Exception("Unvalid property type in undo operation");
    }
}

bool TColsFormat::Execute()
{
    // Checked before the snapshot, so an invalid type changes nothing and holds nothing.
    if (FPropertyType < 0 || FPropertyType > 3) throw Exception("Unvalid property type in undo operation");
    // A snapshot of the column's properties only.
    FOrgColIndices = {FCol};
    FOrgRowIndices.clear();
    SetNewIndicesToOrg();
    CaptureUndoData();
    switch (FPropertyType) {
        case 0:
            // A name another column has is refused (and told) by the document.
            return FGridData.SetColName(FCol, FValue);
        case 1:
            FGridData.SetColUnit(FCol, FValue);
            break;
        case 2: {
            std::int32_t digits = 0;
            // Non-integer text throws after the snapshot but before any change to the column.
            if (!TryStrToInt(FValue, digits)) throw Exception("'" + FValue + "' is not a valid integer value");
            FGridData.SetColDigits(FCol, digits);
            break;
        }
        default:
            // Only type 3 reaches here, because of the range check at the top.
            FGridData.SetColValueFormatAsString(FCol, FValue);
            break;
    }
    return true;
}

bool TColsFormat::Redo()
{
    // The layout is notified whether or not the exchange succeeded.
    const bool result = TDataWindowOperation::Redo();
    FGridData.NotifyLayoutChanged();
    return result;
}

bool TColsFormat::Undo()
{
    const bool result = TDataWindowOperation::Undo();
    FGridData.NotifyLayoutChanged();
    return result;
}

// ---- TOffsetAndScale --------------------------------------------------------------------------

TOffsetAndScale::TOffsetAndScale(TGridData& GridData, bool Recalculate, double NewScale, double NewOffset, std::int32_t Col)
    : FGridData(GridData),
      FCol(Col),
      FRecalculate(Recalculate),
      FOldScale(GridData.GetColScale(Col)),
      FOldOffset(GridData.GetColOffset(Col)),
      FNewScale(NewScale),
      FNewOffset(NewOffset)
{
}

std::string TOffsetAndScale::GetOperationName() const
{
    // For column 2 this gives "Offset and Scale Column [2]".
    return "Offset and Scale Column [" + std::to_string(FCol) + "]";
}

bool TOffsetAndScale::Execute()
{
    FGridData.CloseCellEditor();
    // Old offset and scale were read in the constructor, so Undo returns to the values from when
    // the operation was created.
    TDataColumn& column = *FGridData.DataColumns().GetColumnByIndex(FCol);
    // Recalculating captures the whole column first, and Redo (which calls Execute) captures it
    // again each time. Otherwise only the two properties change, and their old values suffice for
    // undo.
    if (FRecalculate) {
        FColumnBefore = CaptureColumn(column);
        column.SetNewOffsetAndScale(FNewOffset, FNewScale);
    } else {
        column.SetOffset(FNewOffset);
        column.SetScale(FNewScale);
    }
    FGridData.NotifyLayoutChanged();
    return true;
}

bool TOffsetAndScale::Undo()
{
    FGridData.CloseCellEditor();
    TDataColumn& column = *FGridData.DataColumns().GetColumnByIndex(FCol);
    // FColumnBefore is set only on the recalculating path. Without it, undo restores the scale and
    // offset recorded at construction.
    if (FRecalculate && FColumnBefore) {
        RestoreColumn(column, *FColumnBefore);
    } else {
        column.SetOffset(FOldOffset);
        column.SetScale(FOldScale);
    }
    FGridData.NotifyLayoutChanged();
    return true;
}

// ---- TRowOffset -----------------------------------------------------------------------------------

bool TRowOffset::Execute()
{
    FGridData.CloseCellEditor();
    // The editor is closed before the visible-row check, so it also closes when the operation
    // refuses.
    if (FGridData.GridRowCount() <= 0) {
        Prompts().ShowError("There are no visible rows!");
        return false;
    }
    // The pointer is cleared when taken, so the dialog runs at most once, and a second Execute
    // returns false.
    IRowOffsetDialog* dialog = std::exchange(FDialog, nullptr);
    if (dialog == nullptr) return false;
    std::optional<std::vector<double>> offsets = dialog->Execute(FGridData);
    if (!offsets) return false;
    FOffsets = std::move(*offsets);
    ApplyOffsets();
    // False when every offset was 0 or not finite, since then no column changed.
    return !FColumnsBefore.empty();
}

void TRowOffset::ApplyOffsets()
{
    // Cleared and captured again on each call, so after Redo the snapshots describe the columns
    // just before that redo.
    FColumnsBefore.clear();
    TDataColumns& columns = FGridData.DataColumns();
    // Offsets beyond the column count are ignored; offset i belongs to column i + 1.
    const auto count = std::min<std::size_t>(FOffsets.size(), static_cast<std::size_t>(columns.ColCount()));
    for (std::size_t i = 0; i < count; ++i) {
        const double d = FOffsets[i];
        // A NaN or infinite offset would empty the whole column.
        if (d == 0.0 || !std::isfinite(d)) continue;
        const auto col = static_cast<std::int32_t>(i + 1);
        TDataColumn& column = *columns.GetColumnByIndex(col);
        FColumnsBefore.emplace_back(col, CaptureColumn(column));
        // The offset moves by Scale × d and the scale stays the same: offset 10, scale 2 and d = 3
        // give a new offset of 16.
        column.SetNewOffsetAndScale(column.Offset() + column.Scale() * d, column.Scale());
    }
    // Notifies only when at least one column changed.
    if (!FColumnsBefore.empty()) FGridData.NotifyLayoutChanged();
}

bool TRowOffset::Redo()
{
    ApplyOffsets();
    return true;
}

bool TRowOffset::Undo()
{
    // The columns as they were rather than the inverse offset, which would
    // not give back the same bits.
    TDataColumns& columns = FGridData.DataColumns();
    for (auto it = FColumnsBefore.rbegin(); it != FColumnsBefore.rend(); ++it) {
        RestoreColumn(*columns.GetColumnByIndex(it->first), it->second);
    }
    FGridData.NotifyLayoutChanged();
    return true;
}

// ---- TDeleteCols ------------------------------------------------------------------------------------

TDeleteCols::TDeleteCols(TGridData& GridData) : TDataWindowOperation(GridData), FVisibleRow(GridData.View().TopRow) {}

std::string TDeleteCols::GetOperationName() const
{
    return FOrgColIndices.size() == 1 ? "Delete Data Column" : "Delete Columns";
}

bool TDeleteCols::Execute()
{
    FGridData.CloseCellEditor();
    const TGridRect selection = FGridData.GridSelection();
    FOrgColIndices = IndexRange(selection.Left, selection.Right);
    // All document rows, so the snapshot holds the columns' full contents.
    FOrgRowIndices = IndexRange(1, FGridData.DataRowCount());
    SetNewIndicesToOrg();
    // An empty selection range (Right < Left) gives no columns and nothing to record.
    if (FOrgColIndices.empty()) return false;
    return Redo();
}

bool TDeleteCols::Redo()
{
    // Unlike the base Redo, this captures again before each deletion instead of exchanging.
    CaptureUndoData();
    // The span from first to last index, which IndexRange makes contiguous.
    FGridData.DeleteColumns(FOrgColIndices.front(), FOrgColIndices.back());
    FGridData.View().TopRow = FVisibleRow;
    return true;
}

bool TDeleteCols::Undo()
{
    // Blank columns are inserted at the same place first, so that the snapshot has columns to
    // restore into.
    FGridData.InsertColumns(FOrgColIndices.front(), static_cast<std::int32_t>(FOrgColIndices.size()));
    RestoreOrgUndoData();
    FGridData.View().TopRow = FVisibleRow;
    return true;
}

// ---- TAddCols -------------------------------------------------------------------------------------------

TAddCols::TAddCols(TGridData& GridData, std::int32_t NumOfCols, std::int32_t ColIndex)
    : TDataWindowOperation(GridData), FNumOfCols(NumOfCols), FColIndex(ColIndex)
{
    // Position ColCount + 1 is accepted and means appending.
    KX_ASSERT(ColIndex >= 1 && ColIndex <= GridData.ColCount() + 1, "Invalid column index when adding rows");
    FAppend = ColIndex == GridData.ColCount() + 1;
    FSelection = GridData.GridSelection();
}

std::string TAddCols::GetOperationName() const
{
    const bool plural = FNumOfCols >= 2;
    if (FAppend) return plural ? "Add Data Columns" : "Add Data Column";
    return plural ? "Insert Columns" : "Insert Column";
}

bool TAddCols::Execute()
{
    // A non-positive count records nothing.
    if (FNumOfCols <= 0) return false;
    FGridData.CloseCellEditor();
    FGridData.InsertColumns(FColIndex, FNumOfCols);
    return true;
}

bool TAddCols::Redo()
{
    // Execute inserts fresh columns, and its result is ignored here.
    Execute();
    // Runs only after an Undo has saved one capture per added column. The fresh columns are then
    // overwritten with the saved ones.
    if (FAddedColumns.size() == static_cast<std::size_t>(FNumOfCols)) {
        TDataColumns& columns = FGridData.DataColumns();
        for (std::int32_t i = 0; i < FNumOfCols; ++i) {
            RestoreColumn(*columns.GetColumnByIndex(FColIndex + i), FAddedColumns[static_cast<std::size_t>(i)]);
        }
        FGridData.NotifyLayoutChanged();
    }
    return true;
}

bool TAddCols::Undo()
{
    FGridData.CloseCellEditor();
    const TDataColumns& columns = FGridData.DataColumns();
    FAddedColumns.clear();
    // Each added column is captured before the block is removed. For ColIndex 3 and 2 columns,
    // columns 3..4 are captured and deleted.
    for (std::int32_t i = 0; i < FNumOfCols; ++i) FAddedColumns.push_back(CaptureColumn(*columns.GetColumnByIndex(FColIndex + i)));
    FGridData.DeleteColumns(FColIndex, FColIndex + FNumOfCols - 1);
    RestoreSelection(FSelection);
    return true;
}

// ---- TDeleteRows ----------------------------------------------------------------------------------------

TDeleteRows::TDeleteRows(TGridData& GridData, std::int32_t NumOfRows, std::int32_t RowIndex)
    : TDataWindowOperation(GridData), FNumOfRows(NumOfRows), FRowIndex(RowIndex)
{
    // Every column, so that undo brings back whole rows.
    SetOrgIndices({1, RowIndex, GridData.ColCount(), RowIndex + NumOfRows - 1});
    // Only the column set is copied; the new row set stays empty.
    FNewColIndices = FOrgColIndices;
}

std::string TDeleteRows::GetOperationName() const
{
    return FNumOfRows >= 2 ? "Delete Data Rows" : "Delete Data Row";
}

bool TDeleteRows::Execute()
{
    // A non-positive row count gives no rows, and Execute records nothing.
    if (FOrgRowIndices.empty()) return false;
    return Redo();
}

bool TDeleteRows::Redo()
{
    FGridData.CloseCellEditor();
    // Captured again before each deletion, so Redo records the rows as they are at that moment.
    CaptureUndoData();
    FGridData.DeleteRows(FRowIndex, FNumOfRows);
    return true;
}

bool TDeleteRows::Undo()
{
    FGridData.CloseCellEditor();
    // Through the column set: the snapshot brings back the tags, and the
    // document would refuse the insertion while only masked rows are shown.
    TDataColumns& columns = FGridData.DataColumns();
    std::size_t begin = 0;
    while (begin < FOrgRowIndices.size()) {
        std::size_t end = begin + 1;
        while (end < FOrgRowIndices.size() && FOrgRowIndices[end - 1] + 1 == FOrgRowIndices[end]) ++end;
        columns.InsertRows(FOrgRowIndices[begin], static_cast<std::int32_t>(end - begin));
        begin = end;
    }
    // The row mapping is rebuilt after inserting through the column set and before the restore.
    FGridData.RebuildRowMapping();
    RestoreOrgUndoData();
    FGridData.NotifyLayoutChanged();
    return true;
}

// ---- TAddRows ---------------------------------------------------------------------------------------------

TAddRows::TAddRows(TGridData& GridData, std::int32_t NumOfRows, std::int32_t RowIndex)
    : TDataWindowOperation(GridData),
      FNumOfRows(NumOfRows),
      FRowIndex(RowIndex),
      FAppend(RowIndex == GridData.GridRowCount() + 1),
      FSelection(GridData.GridSelection())
{
}

std::string TAddRows::GetOperationName() const
{
    const bool plural = FNumOfRows >= 2;
    if (FAppend) return plural ? "Add Data Rows" : "Add Data Row";
    return plural ? "Insert Data Rows" : "Insert Data Row";
}

bool TAddRows::Execute()
{
    // Refused while only masked rows are shown, and for a non-positive count.
    if (OnlyMaskedRowsShown(FGridData) || FNumOfRows <= 0) return false;
    FGridData.CloseCellEditor();
    FGridData.InsertRows(FRowIndex, FNumOfRows);
    return true;
}

bool TAddRows::Undo()
{
    FGridData.CloseCellEditor();
    // The document tags new rows so that they are shown: they are the grid
    // rows from FRowIndex on.
    FGridData.DeleteRows(FRowIndex, FNumOfRows);
    RestoreSelection(FSelection);
    return true;
}

// ---- TChangeRowTag ------------------------------------------------------------------------------------------

TChangeRowTag::TChangeRowTag(TGridData& GridData, TRowTag NewRowTag, std::int32_t LastRow, std::int32_t FirstRow)
    : TDataWindowOperation(GridData), FFirstRow(FirstRow), FLastRow(LastRow), FSelection(GridData.GridSelection()), FNewRowTag(NewRowTag)
{
    // One old tag per row of the range; the vector is empty for an inverted range.
    if (LastRow >= FirstRow) FOldRowTag.resize(static_cast<std::size_t>(LastRow - FirstRow + 1));
}

std::string TChangeRowTag::GetOperationName() const
{
    if (FFirstRow == FLastRow) return "Change Tag of Row " + std::to_string(FFirstRow);
    return "Change Tag of Rows " + std::to_string(FFirstRow) + " to " + std::to_string(FLastRow);
}

bool TChangeRowTag::Execute()
{
    // Rejects a first row below 1 and an inverted range before anything changes.
    if (FFirstRow <= 0 || FLastRow < FFirstRow) return false;
    FGridData.CloseCellEditor();
    // Filled only on the first run, so Redo tags the same document rows.
    if (FDataRows.empty()) {
        for (std::int32_t g = FFirstRow; g <= FLastRow; ++g) FDataRows.push_back(FGridData.GridRowToDataRow(g));
    }
    TDataColumns& columns = FGridData.DataColumns();
    bool changed = false;
    for (std::size_t i = 0; i < FDataRows.size(); ++i) {
        // Old tags are read again on each run. Only rows whose tag actually differs are set.
        FOldRowTag[i] = columns.GetRowTag(FDataRows[i]);
        if (FOldRowTag[i] != FNewRowTag) {
            changed = true;
            columns.SetRowTag(FDataRows[i], FNewRowTag);
        }
    }
    if (changed) Refresh();
    // False when every row already had the new tag, and then no refresh happens.
    return changed;
}

bool TChangeRowTag::Undo()
{
    FGridData.CloseCellEditor();
    TDataColumns& columns = FGridData.DataColumns();
    // Every row gets its recorded tag back, even the ones Execute did not change.
    for (std::size_t i = 0; i < FDataRows.size(); ++i) columns.SetRowTag(FDataRows[i], FOldRowTag[i]);
    Refresh();
    RestoreSelection(FSelection);
    return true;
}

void TChangeRowTag::Refresh()
{
    // The mapping is rebuilt before the layout is notified, because tags decide which document
    // rows the grid shows.
    FGridData.RebuildRowMapping();
    FGridData.NotifyLayoutChanged();
}

// ---- TViewRowsWithTag ------------------------------------------------------------------------------------------

TViewRowsWithTag::TViewRowsWithTag(TGridData& GridData, TRowTags NewRowTags)
    : TDataWindowOperation(GridData), FSelection(GridData.GridSelection()), FOldRowTags(GridData.RowVisibility()), FNewRowTags(NewRowTags)
{
}

bool TViewRowsWithTag::Execute()
{
    FGridData.CloseCellEditor();
    // The old visibility is read in the constructor. An unchanged set records nothing, though the
    // editor has already been closed.
    if (FOldRowTags == FNewRowTags) return false;
    FGridData.SetRowVisibility(FNewRowTags);
    return true;
}

bool TViewRowsWithTag::Undo()
{
    FGridData.CloseCellEditor();
    FGridData.SetRowVisibility(FOldRowTags);
    RestoreSelection(FSelection);
    return true;
}

// ---- TCalculateSeries ----------------------------------------------------------------------------------------------

bool TCalculateSeries::Execute()
{
    // The pointer is cleared when taken, so the window's inputs are read once; a later Execute
    // returns false.
    ISeriesWindow* window = std::exchange(FSeriesWindow, nullptr);
    if (window == nullptr) return false;
    const std::int32_t col = window->ColIndex();
    const std::int32_t firstRow = window->FirstRowIndex();
    const std::int32_t lastRow = window->LastRowIndex();
    FSkipMaskedRows = window->SkipMaskedRows();
    FSeriesGenerator = window->SeriesGenerator();
    // Refuses an inverted row range, and a generator that holds no callable.
    if (lastRow < firstRow || !FSeriesGenerator) return false;

    FOrgColIndices = {col};
    // The window supplies document rows, so they are used directly rather than mapped from grid
    // rows.
    FOrgRowIndices = IndexRange(firstRow, lastRow);
    SetNewIndicesToOrg();
    CaptureUndoData();
    TDataColumns& columns = FGridData.DataColumns();
    for (std::int32_t row = firstRow; row <= lastRow; ++row) {
        // A skipped row keeps its cell and its position in the series.
        if (FSkipMaskedRows && columns.GetRowTag(row) == TRowTag::rtMasked) continue;
        // The position counts from the first row of the range: rows 5..8 get positions 1..4, and
        // if row 6 is skipped, row 7 still gets position 3.
        columns.SetValueAsDouble(col, row, FSeriesGenerator(row - firstRow + 1));
    }
    FGridData.NotifyDataChanged();
    return true;
}

}  // namespace kelvix
