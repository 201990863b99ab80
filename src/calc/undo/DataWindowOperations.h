#pragma once
// The undoable changes a data window makes to its document. Most of them
// capture a snapshot of the affected cells before changing anything and
// exchange it with the document's contents on undo and redo; the others
// undo by reversing a structural change.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/undo/Undo.h"
#include "core/base/Types.h"
#include "core/columns/DataColumn.h"
#include "core/document/GridData.h"

namespace kelvix {

// The row offset dialog as the row offset operation uses it.
class IRowOffsetDialog {
public:
    virtual ~IRowOffsetDialog() = default;
    // Fills the dialog from the document and shows it modally. Returns one
    // offset per column (column 1 first, 0 for a column left out), or none
    // when the user cancels.
    virtual std::optional<std::vector<double>> Execute(TGridData& GridData) = 0;
};

// The value of a series for position i of its row range (1 for the first).
using TSeriesGenerator = std::function<double(std::int32_t i)>;

// The series window's inputs as the series operation reads them.
class ISeriesWindow {
public:
    virtual ~ISeriesWindow() = default;
    virtual std::int32_t ColIndex() const = 0;
    virtual std::int32_t FirstRowIndex() const = 0;  // document rows
    virtual std::int32_t LastRowIndex() const = 0;
    virtual bool SkipMaskedRows() const = 0;
    virtual TSeriesGenerator SeriesGenerator() const = 0;
};

class TDataWindowOperation : public TOperation {
public:
    explicit TDataWindowOperation(TGridData& GridData) : FGridData(GridData) {}

    // Both exchange the held snapshot with the document's contents; false
    // when anything raises.
    bool Redo() override;
    bool Undo() override;

protected:
    // The columns Left..Right and the document rows shown at grid rows
    // Top..Bottom.
    void GetIndices(const TGridRect& Rect, std::vector<std::int32_t>& ColIndices, std::vector<std::int32_t>& RowIndices) const;
    void SetOrgIndices(const TGridRect& Rect) { GetIndices(Rect, FOrgColIndices, FOrgRowIndices); }
    void SetNewIndicesToOrg();
    // Takes the snapshot at the old index set.
    void CaptureUndoData();
    // Puts the held snapshot back at the old index set and frees it.
    void RestoreOrgUndoData();
    // Undo captures at the new index set and restores at the old one, redo
    // the other way round; the new snapshot is held afterwards.
    bool ExchangeUndoData(bool bUndo);
    // Sets the selection when it is a valid grid rectangle.
    void RestoreSelection(const TGridRect& Selection);

    TGridData& FGridData;
    std::vector<std::int32_t> FOrgColIndices, FOrgRowIndices;
    std::vector<std::int32_t> FNewColIndices, FNewRowIndices;
    std::unique_ptr<TGridDataUndoData> FUndoData;
};

// Recorded by the data window before a typed value is stored in a cell.
class TEditDataCell : public TDataWindowOperation {
public:
    TEditDataCell(TGridData& GridData, std::int32_t Row, std::int32_t Col);
    std::string GetOperationName() const override;
    bool Execute() override;

private:
    std::int32_t FCol, FRow;
};

class TPaste : public TDataWindowOperation {
public:
    explicit TPaste(TGridData& GridData) : TDataWindowOperation(GridData) {}
    std::string GetOperationName() const override { return "Paste"; }
    bool Execute() override;

private:
    TGridRect FPasteRange;
    // The cell editor before a paste into it.
    std::string FEditorText;
    std::int32_t FEditorSelStart = 0, FEditorSelLength = 0;
};

class TCut : public TDataWindowOperation {
public:
    explicit TCut(TGridData& GridData) : TDataWindowOperation(GridData) {}
    std::string GetOperationName() const override;
    bool Execute() override;
};

class TClear : public TDataWindowOperation {
public:
    explicit TClear(TGridData& GridData) : TDataWindowOperation(GridData) {}
    std::string GetOperationName() const override;
    bool Execute() override;
};

// PropertyType: 0 name, 1 unit, 2 digits, 3 value format.
class TColsFormat : public TDataWindowOperation {
public:
    TColsFormat(TGridData& GridData, std::int32_t PropertyType, const std::string& NewValue, std::int32_t ColIndex);
    std::string GetOperationName() const override;
    bool Execute() override;
    bool Redo() override;
    bool Undo() override;

private:
    std::int32_t FCol, FPropertyType;
    std::string FValue;
};

class TOffsetAndScale : public TOperation {
public:
    TOffsetAndScale(TGridData& GridData, bool Recalculate, double NewScale, double NewOffset, std::int32_t Col);
    std::string GetOperationName() const override;
    bool Execute() override;
    bool Redo() override { return Execute(); }
    bool Undo() override;

private:
    TGridData& FGridData;
    std::int32_t FCol;
    bool FRecalculate;
    double FOldScale, FOldOffset, FNewScale, FNewOffset;
    // The column before a recalculation: undo puts it back exactly instead
    // of converting the values back, which would not round-trip.
    std::optional<TDataColumnUndoData> FColumnBefore;
};

class TRowOffset : public TOperation {
public:
    TRowOffset(TGridData& GridData, IRowOffsetDialog& Dialog) : FGridData(GridData), FDialog(&Dialog) {}
    std::string GetOperationName() const override { return "Row Offset"; }
    bool Execute() override;
    bool Redo() override;
    bool Undo() override;

private:
    void ApplyOffsets();

    TGridData& FGridData;
    IRowOffsetDialog* FDialog;     // used by Execute only
    std::vector<double> FOffsets;  // column 1 first
    // The offset columns before the change, for an exact undo.
    std::vector<std::pair<std::int32_t, TDataColumnUndoData>> FColumnsBefore;
};

class TDeleteCols : public TDataWindowOperation {
public:
    explicit TDeleteCols(TGridData& GridData);
    std::string GetOperationName() const override;
    bool Execute() override;
    bool Redo() override;
    bool Undo() override;

private:
    std::int32_t FVisibleRow;
};

class TAddCols : public TDataWindowOperation {
public:
    TAddCols(TGridData& GridData, std::int32_t NumOfCols, std::int32_t ColIndex);
    std::string GetOperationName() const override;
    bool Execute() override;
    bool Redo() override;
    bool Undo() override;

private:
    std::int32_t FNumOfCols, FColIndex;
    bool FAppend;
    TGridRect FSelection;
    // The added columns as they were when undone, so that redo brings back
    // the same columns (names, identities, values) rather than new ones.
    std::vector<TDataColumnUndoData> FAddedColumns;
};

// Deletes NumOfRows grid rows from grid row RowIndex on (the document rows
// they show).
class TDeleteRows : public TDataWindowOperation {
public:
    TDeleteRows(TGridData& GridData, std::int32_t NumOfRows, std::int32_t RowIndex);
    std::string GetOperationName() const override;
    bool Execute() override;
    bool Redo() override;
    bool Undo() override;

private:
    std::int32_t FNumOfRows, FRowIndex;
};

// Inserts NumOfRows rows before grid row RowIndex; RowIndex = the grid's row
// count + 1 appends.
class TAddRows : public TDataWindowOperation {
public:
    TAddRows(TGridData& GridData, std::int32_t NumOfRows, std::int32_t RowIndex);
    std::string GetOperationName() const override;
    bool Execute() override;
    bool Redo() override { return Execute(); }
    bool Undo() override;

private:
    std::int32_t FNumOfRows, FRowIndex;
    bool FAppend;
    TGridRect FSelection;
};

// Tags grid rows FirstRow..LastRow.
class TChangeRowTag : public TDataWindowOperation {
public:
    TChangeRowTag(TGridData& GridData, TRowTag NewRowTag, std::int32_t LastRow, std::int32_t FirstRow);
    std::string GetOperationName() const override;
    bool Execute() override;
    bool Redo() override { return Execute(); }
    bool Undo() override;

private:
    void Refresh();

    std::int32_t FFirstRow, FLastRow;
    TGridRect FSelection;
    std::vector<TRowTag> FOldRowTag;  // one per row of the range
    TRowTag FNewRowTag;
    // The document rows of the range, fixed at the first execution: a tag
    // that hides a row moves the grid rows behind it.
    std::vector<std::int32_t> FDataRows;
};

class TViewRowsWithTag : public TDataWindowOperation {
public:
    TViewRowsWithTag(TGridData& GridData, TRowTags NewRowTags);
    std::string GetOperationName() const override { return "Change Visibility of Rows"; }
    bool Execute() override;
    bool Redo() override { return Execute(); }
    bool Undo() override;

private:
    TGridRect FSelection;
    TRowTags FOldRowTags, FNewRowTags;
};

class TCalculateSeries : public TDataWindowOperation {
public:
    TCalculateSeries(TGridData& GridData, ISeriesWindow& SeriesWindow) : TDataWindowOperation(GridData), FSeriesWindow(&SeriesWindow) {}
    std::string GetOperationName() const override { return "Create Series"; }
    bool Execute() override;

private:
    TSeriesGenerator FSeriesGenerator;
    bool FSkipMaskedRows = false;
    ISeriesWindow* FSeriesWindow;  // used by Execute only
};

}  // namespace kelvix
