#pragma once
// The column set of a data document: columns of equal length and one tag
// byte per row.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/base/Types.h"
#include "core/base/ValueArray.h"
#include "core/columns/DataColumn.h"
#include "core/stream/Stream.h"

namespace kelvix {

// Snapshot of a column set at a list of columns and rows.
struct TDataColumnsUndoData {
    std::vector<std::unique_ptr<TDataColumnUndoData>> FColumns;  // one per listed column
    std::vector<std::uint8_t> FRowAttributes;                      // tag bytes of the listed rows
    std::int32_t FColCount = 0;
    std::int32_t FRowCount = 0;
    bool FChanged = false;
};

// Row tag bytes: bit 0 masked, bit 1 marked.
inline constexpr std::uint8_t kRowTagNone = 0;
inline constexpr std::uint8_t kRowTagMasked = 1;
inline constexpr std::uint8_t kRowTagMarked = 2;

class TDataColumns {
public:
    explicit TDataColumns(TGridData* Owner);
    TDataColumns(const TDataColumns&) = delete;
    TDataColumns& operator=(const TDataColumns&) = delete;

    TGridData* Owner() const { return FOwner; }

    std::int32_t ColCount() const { return static_cast<std::int32_t>(FColumns.size()) - 1; }
    void SetColCount(std::int32_t Value);
    std::int32_t RowCount() const { return static_cast<std::int32_t>(FRowAttributes.size()) - 1; }
    void SetRowCount(std::int32_t Value);

    // Columns are numbered 1..ColCount; another index fails an assertion.
    bool AddColumn();
    void InsertColumn(std::int32_t Index);  // 1..ColCount + 1
    void DeleteColumn(std::int32_t Col);
    void MoveColumn(std::int32_t nFromIndex, std::int32_t nToIndex);
    // Takes a column out of the set without freeing it, and puts one back
    // (1..ColCount + 1; its row count must be the set's).
    std::unique_ptr<TDataColumn> ExtractColumn(std::int32_t Index);
    void InsertExistingColumn(std::int32_t Index, std::unique_ptr<TDataColumn> Column);

    TDataColumn* GetColumnByIndex(std::int32_t nIndex) const;
    // Case-insensitive; 0 when not found.
    std::int32_t GetColumnIndex(const std::string& sName) const;
    std::int32_t GetColumnIndex(const TDataColumn* DataColumn) const;
    // Null when not found.
    TDataColumn* GetColumnByID(const TColumnID& ID, bool UseCreationID) const;
    void GetColumnNames(std::vector<std::string>& sNameList) const;

    // By column index.
    const std::string& GetName(std::int32_t nColumnIndex) const;
    // Refuses a name another column has (any letter case) and tells the
    // user; returns whether the column was renamed.
    bool SetName(std::int32_t nColumnIndex, const std::string& sValue);
    std::string GetValueAsString(std::int32_t Col, std::int32_t Row) const;
    void SetValueAsString(std::int32_t Col, std::int32_t Row, const std::string& Value);
    double GetValueAsDouble(std::int32_t Col, std::int32_t Row) const;
    void SetValueAsDouble(std::int32_t Col, std::int32_t Row, double Value);
    TValueFormat GetValueFormat(std::int32_t Col) const;
    void SetValueFormat(std::int32_t Col, TValueFormat Value);
    std::uint8_t GetNumOfDigits(std::int32_t Col) const;
    void SetNumOfDigits(std::int32_t Col, std::uint8_t Value);
    std::uint8_t GetWidth(std::int32_t Col) const;
    void SetWidth(std::int32_t Col, std::uint8_t Value);
    std::string GetFormatString(std::int32_t Col) const;
    void SetFormatString(std::int32_t Col, const std::string& Value);
    bool GetHasValue(std::int32_t Col, std::int32_t Row) const;
    void SetNoValue(std::int32_t Col, std::int32_t Row);
    std::int32_t SizeOfData(std::int32_t Col, std::int32_t Row) const;

    // Rows; new rows are untagged and empty.
    void AddRows(std::int32_t NumOfRows);
    void InsertRows(std::int32_t nIndex, std::int32_t nNumOfRows);  // 1 <= nIndex <= RowCount + 1
    void DeleteRows(std::int32_t nIndex, std::int32_t nNumOfRows);

    // Row tags; rows outside 0..RowCount raise ERangeError.
    TRowTag GetRowTag(std::int32_t RowIndex) const;
    void SetRowTag(std::int32_t RowIndex, TRowTag Value);
    bool GetMarked(std::int32_t nRowIndex) const;
    bool GetMasked(std::int32_t nRowIndex) const;
    std::int32_t GetNumOfMarkedRows() const;
    std::int32_t GetNumOfMaskedRows() const;
    std::int32_t GetNumOfUnmaskedRows() const;
    std::int32_t GetNumOfMarkedRowsWithValue() const;
    std::int32_t GetNumOfUnmaskedRowsWithValue() const;
    bool RowHasValue(std::int32_t RowIndex) const;
    // Columns are column indices.
    bool RowsMatchHasValue(std::span<const std::int32_t> Columns, bool MaskUnmatchingRows, bool CheckOnlyMarked);
    // The raw tag bytes, RowCount + 1 of them (element 0 unused).
    std::span<const std::uint8_t> RowAttributes() const { return {FRowAttributes.data(), FRowAttributes.size()}; }

    // The time, F and D columns (indices) of a sensor.
    bool GetXtalColumns(std::int32_t XtalIndex, std::int32_t& TimeCol, std::vector<std::int32_t>& FCols,
                        std::vector<std::int32_t>& DCols) const;

    std::string GetFileLineHeader() const;
    std::string GetFileLine(std::int32_t nRowIndex) const;

    bool IsChanged() const;
    void SetNotChanged();
    // Marks a structural change made through a column directly.
    void SetChanged() { FChanged = true; }

    // The internal clipboard format: one tag byte per row.
    std::int32_t SizeOfRow(std::int32_t Row) const;
    std::int32_t WriteRowToBuffer(std::span<std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row) const;
    std::int32_t ReadRowFromBuffer(std::span<const std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row);

    // Column-set block (50) with its column blocks and row-tag block (40).
    void WriteToStream(TStream& Stream) const;
    // Every row is written whatever RowsToWrite holds.
    void WriteSelectedColumnsToStream(TStream& Stream, std::span<const std::int32_t> ColsToWrite,
                                      std::span<const std::int32_t> RowsToWrite) const;
    void ReadFromStream(TStream& Stream, bool CheckBlockID, bool UseStoredColumnID);

    // The caller owns the snapshot.
    std::unique_ptr<TDataColumnsUndoData> GetUndoData(std::span<const std::int32_t> DataColIndices,
                                                      std::span<const std::int32_t> DataRowIndices) const;
    void RestoreUndoData(const TDataColumnsUndoData& UndoData, std::span<const std::int32_t> DataColIndices,
                         std::span<const std::int32_t> DataRowIndices);

private:
    std::string NextDefaultName();
    std::size_t CheckedCol(std::int32_t Col) const;
    std::size_t CheckedRow(std::int32_t Row) const;
    void WriteRowTagsToStream(TStream& Stream) const;
    void ReadRowTagsFromStream(TStream& Stream);

    TGridData* FOwner;
    std::int32_t FNumOfColsCreated = 0;
    std::vector<std::unique_ptr<TDataColumn>> FColumns;  // [0] stays empty
    TByteVector FRowAttributes;
    bool FChanged = false;
};

}  // namespace kelvix
