/*
 * Keeps the column set of a data document: a vector of owned columns indexed from 1 with an empty
 * slot 0, and a parallel byte vector of row tags whose length minus one is the row count.
 * Structural edits to columns and rows go through this class, so the tag vector and every column
 * keep the same row count, while per-cell and per-property calls go to the column found by index.
 * Each tag byte holds a masked bit and a marked bit. Tags are counted, tested, written into text
 * lines and copied one byte per row to the clipboard. The stream form is a column-set block with
 * the two counts, then each column's own block, then a row-tag block, read back in that order
 * after size checks. Undo snapshots record the counts, the changed state, the listed columns and
 * the listed rows' tags.
 */
#include "core/columns/DataColumns.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/Errors.h"
#include "core/base/PromptService.h"
#include "core/columns/ColumnNames.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// One below the int32 maximum so that RowCount() + 1 elements, counting the unused element 0,
// still give a size whose minus-one cast back to int32 stays exact.
constexpr std::int32_t kMaxRowCount = std::numeric_limits<std::int32_t>::max() - 1;

// The smallest column block: block and property headers with no property,
// a version-1 value block without values.
constexpr std::int64_t kMinColumnBlockSize = 4 + 4 + 2 + 4 + 4;

// Builds the text "Range check error: <what> <index> outside 0..<last>"; for example, row 7 in a
// 5-row set reads "row 7 outside 0..5".
[[noreturn]] void ThrowRange(const std::string& what, std::int64_t index, std::int64_t last)
{
    throw ERangeError("Range check error: " + what + " " + std::to_string(index) + " outside 0.." + std::to_string(last));
}

// A model ID of the given kind: the letter and an integer, shorter than
// four characters (F3, F11, D03).
bool IsModelID(const std::string& id, char letter)
{
    // Empty ids and ids of four or more characters are refused before indexing. The rest must read
    // as a plain integer, so "F3" and "D03" pass while "Fx" and "F100" do not.
    if (id.empty() || id.size() >= 4 || id[0] != letter) return false;
    std::int32_t n = 0;
    return ReadPlainInteger(std::string_view(id).substr(1, 2), n);
}

}  // namespace

// Slot 0 of both vectors is filled at once, so ColCount() and RowCount(), which subtract one from
// the sizes, start at 0 rather than -1.
TDataColumns::TDataColumns(TGridData* Owner) : FOwner(Owner)
{
    FColumns.reserve(41);
    FColumns.push_back(nullptr);
    FRowAttributes.resize(1);
    FRowAttributes[0] = kRowTagNone;
}

std::size_t TDataColumns::CheckedCol(std::int32_t Col) const
{
    // Slot 0 is excluded, so index 0 fails the assertion like any other out-of-range index.
    KX_ASSERT(Col >= 1 && Col <= ColCount(), "Column index out of range");
    return static_cast<std::size_t>(Col);
}

std::size_t TDataColumns::CheckedRow(std::int32_t Row) const
{
    // Unlike columns, row 0 is accepted and bad rows throw ERangeError instead of asserting;
    // element 0 of the tag vector is a real byte.
    if (Row < 0 || Row > RowCount()) ThrowRange("row", Row, RowCount());
    return static_cast<std::size_t>(Row);
}

std::string TDataColumns::NextDefaultName()
{
    // The counter only grows and is never reset, so a name freed by a delete is not handed out
    // again.
    ++FNumOfColsCreated;
    std::string name = "No name " + std::to_string(FNumOfColsCreated);
    // Skips numbers whose name is already taken, compared through SameColumnName; with the counter
    // at 1 and "No name 2" present, the result is "No name 3".
    while (GetColumnIndex(name) != 0) {
        ++FNumOfColsCreated;
        name = "No name " + std::to_string(FNumOfColsCreated);
    }
    return name;
}

// ---- Columns ---------------------------------------------------------------------

void TDataColumns::SetColCount(std::int32_t Value)
{
    KX_ASSERT(Value >= 0, "Column count must not be negative");
    while (ColCount() < Value) AddColumn();
    // Shrinking drops the highest-numbered columns and frees them with their unique_ptrs. Growing
    // already marked the set changed through InsertColumn.
    if (Value < ColCount()) {
        FColumns.resize(static_cast<std::size_t>(Value) + 1);
        FChanged = true;
    }
}

bool TDataColumns::AddColumn()
{
    // Always succeeds; the return value carries no failure case.
    InsertColumn(ColCount() + 1);
    return true;
}

void TDataColumns::InsertColumn(std::int32_t Index)
{
    KX_ASSERT(Index >= 1 && Index <= ColCount() + 1, "Column index out of range");
    // The name is taken before insertion, so the new column is never found by the name check. It
    // starts with the set's current row count so every column stays the same length.
    auto column = std::make_unique<TDataColumn>(NextDefaultName(), FOwner, RowCount());
    FColumns.insert(FColumns.begin() + Index, std::move(column));
    FChanged = true;
}

void TDataColumns::DeleteColumn(std::int32_t Col)
{
    FColumns.erase(FColumns.begin() + static_cast<std::ptrdiff_t>(CheckedCol(Col)));
    FChanged = true;
}

void TDataColumns::MoveColumn(std::int32_t nFromIndex, std::int32_t nToIndex)
{
    const auto from = static_cast<std::ptrdiff_t>(CheckedCol(nFromIndex));
    const auto to = static_cast<std::ptrdiff_t>(CheckedCol(nToIndex));
    // The column is taken out before erasing, and the insert works on the shortened vector. Moving
    // 1 to 3 in A,B,C gives B,C,A, so the column ends at nToIndex; both indices are within
    // 1..ColCount, which is a valid insert position after the erase.
    auto column = std::move(FColumns[static_cast<std::size_t>(from)]);
    FColumns.erase(FColumns.begin() + from);
    FColumns.insert(FColumns.begin() + to, std::move(column));
    FChanged = true;
}

std::unique_ptr<TDataColumn> TDataColumns::ExtractColumn(std::int32_t Index)
{
    const std::size_t i = CheckedCol(Index);
    // Ownership passes to the caller; the set keeps no pointer to the column.
    std::unique_ptr<TDataColumn> column = std::move(FColumns[i]);
    FColumns.erase(FColumns.begin() + static_cast<std::ptrdiff_t>(i));
    FChanged = true;
    return column;
}

void TDataColumns::InsertExistingColumn(std::int32_t Index, std::unique_ptr<TDataColumn> Column)
{
    KX_ASSERT(Column != nullptr, "No column to insert");
    KX_ASSERT(Index >= 1 && Index <= ColCount() + 1, "Column index out of range");
    // A column of another length would break the rule that every column has RowCount() rows, which
    // row edits rely on.
    KX_ASSERT(Column->RowCount() == RowCount(), "Column has another row count than the column set");
    FColumns.insert(FColumns.begin() + Index, std::move(Column));
    FChanged = true;
}

TDataColumn* TDataColumns::GetColumnByIndex(std::int32_t nIndex) const { return FColumns[CheckedCol(nIndex)].get(); }

std::int32_t TDataColumns::GetColumnIndex(const std::string& sName) const
{
    for (std::size_t i = 1; i < FColumns.size(); ++i) {
        // Returns the first match in column order.
        if (SameColumnName(FColumns[i]->Name(), sName)) return static_cast<std::int32_t>(i);
    }
    return 0;
}

std::int32_t TDataColumns::GetColumnIndex(const TDataColumn* DataColumn) const
{
    // A null pointer gives 0, the same as a column from another set.
    if (DataColumn == nullptr) return 0;
    for (std::size_t i = 1; i < FColumns.size(); ++i) {
        if (FColumns[i].get() == DataColumn) return static_cast<std::int32_t>(i);
    }
    return 0;
}

TDataColumn* TDataColumns::GetColumnByID(const TColumnID& ID, bool UseCreationID) const
{
    for (std::size_t i = 1; i < FColumns.size(); ++i) {
        const TDataColumn& c = *FColumns[i];
        // Looks up either the current ID or the creation ID, by the flag; the first match wins.
        if ((UseCreationID ? c.CreationID() : c.ID()).IsIdentical(ID)) return FColumns[i].get();
    }
    return nullptr;
}

void TDataColumns::GetColumnNames(std::vector<std::string>& sNameList) const
{
    sNameList.clear();
    for (std::size_t i = 1; i < FColumns.size(); ++i) sNameList.push_back(FColumns[i]->Name());
}

// ---- By column index ---------------------------------------------------------------

const std::string& TDataColumns::GetName(std::int32_t nColumnIndex) const { return GetColumnByIndex(nColumnIndex)->Name(); }

bool TDataColumns::SetName(std::int32_t nColumnIndex, const std::string& sValue)
{
    // Looking up the column first makes a bad index assert before the name check.
    TDataColumn* column = GetColumnByIndex(nColumnIndex);
    for (std::int32_t i = 1; i <= ColCount(); ++i) {
        // The column's own slot is skipped, so a column can be renamed to a new letter case of its
        // own name.
        if (i != nColumnIndex && SameColumnName(FColumns[static_cast<std::size_t>(i)]->Name(), sValue)) {
            Prompts().ShowError("A column named \"" + sValue + "\" already exists.");
            return false;
        }
    }
    column->SetName(sValue);
    return true;
}

std::string TDataColumns::GetValueAsString(std::int32_t Col, std::int32_t Row) const
{
    return GetColumnByIndex(Col)->GetValueAsString(Row);
}

void TDataColumns::SetValueAsString(std::int32_t Col, std::int32_t Row, const std::string& Value)
{
    GetColumnByIndex(Col)->SetValueAsString(Row, Value);
}

double TDataColumns::GetValueAsDouble(std::int32_t Col, std::int32_t Row) const { return GetColumnByIndex(Col)->GetValueAsDouble(Row); }

void TDataColumns::SetValueAsDouble(std::int32_t Col, std::int32_t Row, double Value)
{
    GetColumnByIndex(Col)->SetValueAsDouble(Row, Value);
}

TValueFormat TDataColumns::GetValueFormat(std::int32_t Col) const { return GetColumnByIndex(Col)->ValueFormat(); }

void TDataColumns::SetValueFormat(std::int32_t Col, TValueFormat Value) { GetColumnByIndex(Col)->SetValueFormat(Value); }

std::uint8_t TDataColumns::GetNumOfDigits(std::int32_t Col) const
{
    // Clamping keeps the uint8 cast from wrapping: a stored 300 reads 255, and -1 reads 0.
    return static_cast<std::uint8_t>(std::clamp(GetColumnByIndex(Col)->Digits(), 0, 255));
}

void TDataColumns::SetNumOfDigits(std::int32_t Col, std::uint8_t Value) { GetColumnByIndex(Col)->SetDigits(Value); }

std::uint8_t TDataColumns::GetWidth(std::int32_t Col) const
{
    return static_cast<std::uint8_t>(std::clamp(GetColumnByIndex(Col)->Width(), 0, 255));
}

void TDataColumns::SetWidth(std::int32_t Col, std::uint8_t Value) { GetColumnByIndex(Col)->SetWidth(Value); }

std::string TDataColumns::GetFormatString(std::int32_t Col) const { return GetColumnByIndex(Col)->ColFormatString(); }

void TDataColumns::SetFormatString(std::int32_t Col, const std::string& Value)
{
    GetColumnByIndex(Col)->SetColFormatString(Value);
    // Marks the set changed even when the string sets the same values.
    FChanged = true;
}

bool TDataColumns::GetHasValue(std::int32_t Col, std::int32_t Row) const { return GetColumnByIndex(Col)->GetHasValue(Row); }

void TDataColumns::SetNoValue(std::int32_t Col, std::int32_t Row) { GetColumnByIndex(Col)->SetNoValue(Row); }

std::int32_t TDataColumns::SizeOfData(std::int32_t Col, std::int32_t Row) const { return GetColumnByIndex(Col)->SizeOfValue(Row); }

// ---- Rows --------------------------------------------------------------------------

void TDataColumns::SetRowCount(std::int32_t Value)
{
    // Enforced here because RowCount() is derived from the tag vector's size.
    KX_ASSERT(Value >= 0 && Value <= kMaxRowCount, "Row count out of range");
    const std::int32_t old = RowCount();
    if (Value > old) {
        // Growing goes through AddRows, so the new rows get tag none and empty values in every
        // column.
        AddRows(Value - old);
    } else if (Value < old) {
        // Shrinking cuts the tags first; each column then drops the same trailing rows.
        FRowAttributes.resize(static_cast<std::size_t>(Value) + 1);
        for (std::size_t i = 1; i < FColumns.size(); ++i) FColumns[i]->SetRowCount(Value);
        FChanged = true;
    }
}

void TDataColumns::AddRows(std::int32_t NumOfRows) { InsertRows(RowCount() + 1, NumOfRows); }

void TDataColumns::InsertRows(std::int32_t nIndex, std::int32_t nNumOfRows)
{
    const std::int32_t old = RowCount();
    KX_ASSERT(nNumOfRows >= 0, "Number of rows to insert must not be negative");
    KX_ASSERT(nIndex >= 1 && nIndex <= old + 1, "Row index out of range");
    // Computed in 64 bits so the sum cannot overflow before it is compared.
    KX_ASSERT(static_cast<std::int64_t>(old) + nNumOfRows <= kMaxRowCount, "Too many rows");
    const auto first = static_cast<std::size_t>(nIndex);
    const auto n = static_cast<std::size_t>(nNumOfRows);
    FRowAttributes.resize(static_cast<std::size_t>(old) + 1 + n);
    // Counts the rows from nIndex to the end that shift down. With 3 rows, inserting 2 at row 2
    // gives 3 + 1 - 2 = 2 tags moved from rows 2..3 to rows 4..5; rows 2..3 are then set to none.
    // Element counts equal byte counts because each tag is one byte.
    const std::size_t moved = static_cast<std::size_t>(old) + 1 - first;
    if (moved > 0 && n > 0) std::memmove(FRowAttributes.data() + first + n, FRowAttributes.data() + first, moved);
    std::fill_n(FRowAttributes.data() + first, n, kRowTagNone);
    for (std::size_t i = 1; i < FColumns.size(); ++i) FColumns[i]->InsertRows(nIndex, nNumOfRows);
    FChanged = true;
}

void TDataColumns::DeleteRows(std::int32_t nIndex, std::int32_t nNumOfRows)
{
    const std::int32_t old = RowCount();
    KX_ASSERT(nNumOfRows >= 0, "Number of rows to delete must not be negative");
    KX_ASSERT(nIndex >= 1 && static_cast<std::int64_t>(nIndex) + nNumOfRows - 1 <= old, "Row index out of range");
    const auto first = static_cast<std::size_t>(nIndex);
    const auto n = static_cast<std::size_t>(nNumOfRows);
    // With 5 rows, deleting 2 from row 2 leaves 5 + 1 - 2 - 2 = 2 tags, those of rows 4..5, to
    // move to rows 2..3 before the vector is cut to 4 elements.
    const std::size_t moved = static_cast<std::size_t>(old) + 1 - first - n;
    if (moved > 0 && n > 0) std::memmove(FRowAttributes.data() + first, FRowAttributes.data() + first + n, moved);
    FRowAttributes.resize(static_cast<std::size_t>(old - nNumOfRows) + 1);
    for (std::size_t i = 1; i < FColumns.size(); ++i) FColumns[i]->DeleteRows(nIndex, nNumOfRows);
    FChanged = true;
}

// ---- Row tags ----------------------------------------------------------------------

TRowTag TDataColumns::GetRowTag(std::int32_t RowIndex) const
{
    // Only the exact bytes 1 and 2 map to a tag; a byte with both bits set, such as 3, reads as
    // rtNone here, while GetMarked and GetMasked test each bit.
    switch (FRowAttributes[CheckedRow(RowIndex)]) {
        case kRowTagMasked: return TRowTag::rtMasked;
        case kRowTagMarked: return TRowTag::rtMarked;
        default: return TRowTag::rtNone;
    }
}

void TDataColumns::SetRowTag(std::int32_t RowIndex, TRowTag Value)
{
    std::uint8_t& tag = FRowAttributes[CheckedRow(RowIndex)];
    // The whole byte is replaced, so setting one tag clears the other bit.
    std::uint8_t byte = kRowTagNone;
    if (Value == TRowTag::rtMasked) byte = kRowTagMasked;
    else if (Value == TRowTag::rtMarked) byte = kRowTagMarked;
    // The set is marked changed only when the byte really differs.
    if (tag != byte) {
        tag = byte;
        FChanged = true;
    }
}

bool TDataColumns::GetMarked(std::int32_t nRowIndex) const { return (FRowAttributes[CheckedRow(nRowIndex)] & kRowTagMarked) != 0; }

bool TDataColumns::GetMasked(std::int32_t nRowIndex) const { return (FRowAttributes[CheckedRow(nRowIndex)] & kRowTagMasked) != 0; }

std::int32_t TDataColumns::GetNumOfMarkedRows() const
{
    // Element 0 is skipped so only rows 1..RowCount are counted.
    return static_cast<std::int32_t>(
        std::count_if(FRowAttributes.begin() + 1, FRowAttributes.end(), [](std::uint8_t t) { return (t & kRowTagMarked) != 0; }));
}

std::int32_t TDataColumns::GetNumOfMaskedRows() const
{
    return static_cast<std::int32_t>(
        std::count_if(FRowAttributes.begin() + 1, FRowAttributes.end(), [](std::uint8_t t) { return (t & kRowTagMasked) != 0; }));
}

// Rows with both bits set count as masked, not unmasked.
std::int32_t TDataColumns::GetNumOfUnmaskedRows() const { return RowCount() - GetNumOfMaskedRows(); }

std::int32_t TDataColumns::GetNumOfMarkedRowsWithValue() const
{
    std::int32_t n = 0;
    for (std::int32_t row = 1; row <= RowCount(); ++row) {
        // A row counts when any column has a value in it; see RowHasValue.
        if ((FRowAttributes[static_cast<std::size_t>(row)] & kRowTagMarked) != 0 && RowHasValue(row)) ++n;
    }
    return n;
}

std::int32_t TDataColumns::GetNumOfUnmaskedRowsWithValue() const
{
    std::int32_t n = 0;
    for (std::int32_t row = 1; row <= RowCount(); ++row) {
        if ((FRowAttributes[static_cast<std::size_t>(row)] & kRowTagMasked) == 0 && RowHasValue(row)) ++n;
    }
    return n;
}

bool TDataColumns::RowHasValue(std::int32_t RowIndex) const
{
    // With no columns no row has a value.
    for (std::size_t i = 1; i < FColumns.size(); ++i) {
        if (FColumns[i]->GetHasValue(RowIndex)) return true;
    }
    return false;
}

bool TDataColumns::RowsMatchHasValue(std::span<const std::int32_t> Columns, bool MaskUnmatchingRows, bool CheckOnlyMarked)
{
    std::vector<const TDataColumn*> cols;
    cols.reserve(Columns.size());
    for (const std::int32_t c : Columns) cols.push_back(GetColumnByIndex(c));
    // With fewer than two columns there is nothing to compare. All indices are still checked first
    // through GetColumnByIndex.
    if (cols.size() < 2) return true;
    for (std::int32_t row = 1; row <= RowCount(); ++row) {
        const std::uint8_t tag = FRowAttributes[static_cast<std::size_t>(row)];
        // Masked rows are never compared, and neither are unmarked rows when CheckOnlyMarked is
        // set.
        if ((tag & kRowTagMasked) != 0) continue;
        if (CheckOnlyMarked && (tag & kRowTagMarked) == 0) continue;
        const bool first = cols[0]->GetHasValue(row);
        for (std::size_t k = 1; k < cols.size(); ++k) {
            // Each column is compared with the first. If column 2 has a value in row 7 but column
            // 5 does not, row 7 is a mismatch.
            if (cols[k]->GetHasValue(row) == first) continue;
            // Without masking, the first mismatch ends the scan with false.
            if (!MaskUnmatchingRows) return false;
            // Masking replaces the whole tag, so a marked row loses its mark. The inner loop
            // stops, since the row is settled, and the scan goes on; the result is then always
            // true.
            SetRowTag(row, TRowTag::rtMasked);
            break;
        }
    }
    return true;
}

// ---- Sensor columns, text lines ------------------------------------------------------

bool TDataColumns::GetXtalColumns(std::int32_t XtalIndex, std::int32_t& TimeCol, std::vector<std::int32_t>& FCols,
                                  std::vector<std::int32_t>& DCols) const
{
    // -1 and empty lists mean not found when the result is false.
    TimeCol = -1;
    FCols.clear();
    DCols.clear();
    for (std::int32_t i = 1; i <= ColCount(); ++i) {
        const TDataColumn& c = *FColumns[static_cast<std::size_t>(i)];
        // A time column of Xtal 255 serves all sensors. When several qualify, the last one in
        // column order wins.
        if (c.ModelingID() == "Time" && (c.Xtal() == XtalIndex || c.Xtal() == 255)) {
            TimeCol = i;
        } else if (IsModelID(c.ModelingID(), 'F') && c.Xtal() == XtalIndex) {
            FCols.push_back(i);
        } else if (IsModelID(c.ModelingID(), 'D') && c.Xtal() == XtalIndex) {
            DCols.push_back(i);
        }
    }
    // A sensor needs its time column and at least one F or D column.
    return TimeCol > 0 && (!FCols.empty() || !DCols.empty());
}

std::string TDataColumns::GetFileLineHeader() const
{
    std::string line;
    for (std::size_t i = 1; i < FColumns.size(); ++i) {
        // Tabs go only between names, with none at the start or end.
        if (i > 1) line += '\t';
        line += FColumns[i]->Name();
    }
    return line;
}

std::string TDataColumns::GetFileLine(std::int32_t nRowIndex) const
{
    const std::uint8_t tag = FRowAttributes[CheckedRow(nRowIndex)];
    std::string line;
    // The mask bit wins when both bits are set. The prefix stands directly before the first value
    // with no tab, so text readers must strip it before splitting.
    if ((tag & kRowTagMasked) != 0) line = "#";
    else if ((tag & kRowTagMarked) != 0) line = "\xC2\xA4";  // U+00A4 CURRENCY SIGN
    for (std::size_t i = 1; i < FColumns.size(); ++i) {
        if (i > 1) line += '\t';
        line += FColumns[i]->GetValueAsString(nRowIndex);
    }
    return line;
}

// ---- Changed state -------------------------------------------------------------------

bool TDataColumns::IsChanged() const
{
    if (FChanged) return true;
    for (std::size_t i = 1; i < FColumns.size(); ++i) {
        if (FColumns[i]->IsChanged()) return true;
    }
    return false;
}

void TDataColumns::SetNotChanged()
{
    for (std::size_t i = 1; i < FColumns.size(); ++i) FColumns[i]->SetNotChanged();
    FChanged = false;
}

// ---- Clipboard buffer ----------------------------------------------------------------

std::int32_t TDataColumns::SizeOfRow(std::int32_t /*Row*/) const { return 1; }

std::int32_t TDataColumns::WriteRowToBuffer(std::span<std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row) const
{
    const std::size_t row = CheckedRow(Row);
    if (BufferIndex >= Buffer.size()) ThrowRange("buffer index", static_cast<std::int64_t>(BufferIndex), static_cast<std::int64_t>(Buffer.size()) - 1);
    // Only the tag byte of the row goes into the buffer, matching SizeOfRow; the values travel
    // through each column's own buffer calls.
    Buffer[BufferIndex] = FRowAttributes[row];
    return 1;
}

std::int32_t TDataColumns::ReadRowFromBuffer(std::span<const std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row)
{
    const std::size_t row = CheckedRow(Row);
    if (BufferIndex >= Buffer.size()) ThrowRange("buffer index", static_cast<std::int64_t>(BufferIndex), static_cast<std::int64_t>(Buffer.size()) - 1);
    // The byte is taken as is, with no check of its bits, and the set is marked changed only when
    // it differs.
    if (FRowAttributes[row] != Buffer[BufferIndex]) {
        FRowAttributes[row] = Buffer[BufferIndex];
        FChanged = true;
    }
    return 1;
}

// ---- Stream --------------------------------------------------------------------------

void TDataColumns::WriteToStream(TStream& Stream) const
{
    // Holds 1..ColCount in order, so the stream keeps the column order.
    std::vector<std::int32_t> all(static_cast<std::size_t>(ColCount()));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i) + 1;
    WriteSelectedColumnsToStream(Stream, all, {});
}

void TDataColumns::WriteSelectedColumnsToStream(TStream& Stream, std::span<const std::int32_t> ColsToWrite,
                                                std::span<const std::int32_t> /*RowsToWrite*/) const
{
    // Every index is checked before anything is written, so a bad index asserts before a partial
    // block reaches the stream.
    for (const std::int32_t c : ColsToWrite) CheckedCol(c);
    KX_ASSERT(ColsToWrite.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()), "Too many columns");
    WriteBlockHeader(ColumnBlock::ColumnSet, 1, Stream);
    WriteInteger(static_cast<std::int32_t>(ColsToWrite.size()), Stream);
    // The row count is written before the columns because ReadFromStream uses it to check the size
    // and to set up the set before reading any column.
    WriteInteger(RowCount(), Stream);
    for (const std::int32_t c : ColsToWrite) FColumns[static_cast<std::size_t>(c)]->SaveToStream(Stream);
    WriteRowTagsToStream(Stream);
}

void TDataColumns::WriteRowTagsToStream(TStream& Stream) const
{
    WriteBlockHeader(ColumnBlock::RowTags, 2, Stream);
    // The whole vector is written, including element 0, so its length is RowCount + 1.
    WriteByteArray(FRowAttributes.data(), FRowAttributes.size(), Stream);
}

void TDataColumns::ReadRowTagsFromStream(TStream& Stream)
{
    const std::uint16_t version = ReadBlockHeader(ColumnBlock::RowTags, 2, Stream);
    if (version >= 2) {
        // Version 2 reads the byte array straight into the tag vector, element 0 included, so the
        // row count follows the stored length; ReadFromStream checks it afterwards.
        ReadByteArray(FRowAttributes, 0, Stream);
        return;
    }
    const std::int32_t n = ReadInteger(Stream);
    // Version 1 stores only rows 1..n and must match the rows already set up by ReadFromStream.
    if (n != RowCount()) throw EFileParserException("Unexpected number of rows when reading row tags from stream");
    // Checked before the buffer is sized, so a damaged count cannot decide an allocation.
    Stream.RequireAvailable(n);
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(n));
    if (n > 0) Stream.ReadBuffer(stored.data(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        switch (stored[i]) {
            // Version 1 uses its own codes, mapped one by one to the current bytes; any other code
            // stops the read.
            case 16: stored[i] = kRowTagNone; break;
            case 32: stored[i] = kRowTagMasked; break;
            case 48: stored[i] = kRowTagMarked; break;
            default: throw EFileParserException("Unimplemented row tag");
        }
    }
    // Element 0 is left as it is, since version 1 stores no byte for it.
    if (n > 0) std::memcpy(FRowAttributes.data() + 1, stored.data(), stored.size());
    FChanged = true;
}

void TDataColumns::ReadFromStream(TStream& Stream, bool CheckBlockID, bool UseStoredColumnID)
{
    // Callers that have already consumed the block id pass false; the version is always read.
    if (CheckBlockID) ReadBlockID(ColumnBlock::ColumnSet, Stream);
    ReadBlockVersion(1, Stream);
    const std::int32_t cols = ReadInteger(Stream);
    const std::int32_t rows = ReadInteger(Stream);
    if (cols < 0) throw EReadError("Stream read error: negative column count " + std::to_string(cols));
    if (rows < 0) throw EReadError("Stream read error: negative row count " + std::to_string(rows));
    // Every column block carries at least one byte per row, and so does
    // the row-tag block: counts beyond that come from a damaged stream and
    // must not decide an allocation.
    const std::int64_t needed = static_cast<std::int64_t>(cols) * (kMinColumnBlockSize + rows) + rows;
    if (needed > Stream.Remaining()) {
        throw EReadError("Stream read error: " + std::to_string(cols) + " columns of " + std::to_string(rows) +
                         " rows do not fit in the remaining " + std::to_string(Stream.Remaining()) + " bytes");
    }
    // Columns are set up before rows, so SetRowCount then resizes every column, including any
    // added here, to the stored row count; each column block then replaces its contents.
    SetColCount(cols);
    SetRowCount(rows);
    // Arrays longer than the announced row count are refused rather than
    // followed: growing every other column to match would let a few bytes
    // of a damaged stream allocate memory for all columns.
    for (std::int32_t c = 1; c <= cols; ++c) {
        TDataColumn& column = *GetColumnByIndex(c);
        // Each column block is read with its id checked.
        column.ReadFromStream(Stream, true, UseStoredColumnID);
        if (column.RowCount() != rows) {
            throw EReadError("Stream read error: column " + std::to_string(c) + " holds " + std::to_string(column.RowCount()) +
                             " rows in a column set of " + std::to_string(rows) + " rows");
        }
    }
    // Row tags come last, matching the write order in WriteSelectedColumnsToStream.
    ReadRowTagsFromStream(Stream);
    // Catches a version-2 tag array whose length differs from the announced row count.
    if (RowCount() != rows) {
        throw EReadError("Stream read error: " + std::to_string(RowCount()) + " row tags in a column set of " + std::to_string(rows) +
                         " rows");
    }
}

// ---- Undo ----------------------------------------------------------------------------

std::unique_ptr<TDataColumnsUndoData> TDataColumns::GetUndoData(std::span<const std::int32_t> DataColIndices,
                                                                std::span<const std::int32_t> DataRowIndices) const
{
    auto undo = std::make_unique<TDataColumnsUndoData>();
    undo->FColCount = ColCount();
    undo->FRowCount = RowCount();
    // Records the changed state of the whole set, column flags included, so a restore can bring
    // back a clean state.
    undo->FChanged = IsChanged();
    undo->FColumns.reserve(DataColIndices.size());
    for (const std::int32_t c : DataColIndices) {
        auto snapshot = std::make_unique<TDataColumnUndoData>();
        GetColumnByIndex(c)->GetUndoData(DataRowIndices, *snapshot);
        undo->FColumns.push_back(std::move(snapshot));
    }
    undo->FRowAttributes.resize(DataRowIndices.size());
    // Each listed row goes through CheckedRow, so a bad row throws ERangeError after the column
    // snapshots are taken. Element i of the tag list belongs to DataRowIndices[i].
    for (std::size_t i = 0; i < DataRowIndices.size(); ++i) undo->FRowAttributes[i] = FRowAttributes[CheckedRow(DataRowIndices[i])];
    return undo;
}

void TDataColumns::RestoreUndoData(const TDataColumnsUndoData& UndoData, std::span<const std::int32_t> DataColIndices,
                                   std::span<const std::int32_t> DataRowIndices)
{
    KX_ASSERT(UndoData.FColumns.size() == DataColIndices.size(), "Snapshot does not match the columns to restore");
    KX_ASSERT(UndoData.FRowAttributes.size() == DataRowIndices.size(), "Snapshot does not match the rows to restore");
    // Rows come before columns so that columns added by SetColCount are created with the restored
    // row count.
    SetRowCount(UndoData.FRowCount);
    SetColCount(UndoData.FColCount);
    for (std::size_t i = 0; i < DataColIndices.size(); ++i) {
        // Snapshot i belongs to DataColIndices[i], the same pairing GetUndoData made.
        GetColumnByIndex(DataColIndices[i])->SetUndoData(*UndoData.FColumns[i], DataRowIndices);
    }
    // All rows are checked before any tag is written, so a bad index leaves the tag vector as it
    // was.
    for (const std::int32_t row : DataRowIndices) CheckedRow(row);
    for (std::size_t i = 0; i < DataRowIndices.size(); ++i) {
        FRowAttributes[static_cast<std::size_t>(DataRowIndices[i])] = UndoData.FRowAttributes[i];
    }
    // A clean snapshot clears the flags of the set and of every column, undoing the marks the
    // restore itself just set.
    if (UndoData.FChanged) FChanged = true;
    else SetNotChanged();
}

}  // namespace kelvix
