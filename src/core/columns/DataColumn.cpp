/*
 * Holds one grid column of doubles: FValues keeps rows 1..FRowCount with a spare slot 0, and
 * kEmptyValue marks an empty cell, while FProperties holds the display and model settings. Every
 * change passes through MarkChanged, which sets the changed flag and bumps FChangeCount for
 * observers. SetNewOffsetAndScale rewrites the stored values so that stored*Scale+Offset stays the
 * same. Saving writes a column block that holds a properties block of tagged fields and then a
 * values block; reading takes them in the same order and repairs data from earlier block versions.
 * Clipboard buffers, undo snapshots and a ';'-separated format string also move data in and out.
 */
#include "core/columns/DataColumn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/Clock.h"
#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/ColumnNames.h"
#include "core/columns/ValueFormat.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// Shared by the whole session; relaxed ordering is enough because only the uniqueness of each
// fetch_add result matters.
std::atomic<std::int32_t> gColumnIDCounter{0};

// One below the int32 maximum, so FRowCount+1, used as the append row and as the vector size,
// still fits in int32.
constexpr std::int32_t kMaxRowCount = std::numeric_limits<std::int32_t>::max() - 1;

[[noreturn]] void ThrowRange(const std::string& what, std::int64_t index, std::int64_t last)
{
    throw ERangeError("Range check error: " + what + " " + std::to_string(index) + " outside 0.." + std::to_string(last));
}

// Identities stored by early versions of the block were not always real
// ones; those are recognised by a date far from the format's time or an
// implausible counter.
bool IsPlausibleStoredID(const TColumnID& id)
{
    // Time 30000 with Index 12 passes, while Time 20000, Index 2001 or Index -1 fails; the
    // accepted time window is 28800..48800.
    return std::fabs(id.Time - 38800.0) <= 10000.0 && id.Index >= 0 && id.Index <= 2000;
}

// The plausibility test is a repair for files of the early block versions.
// Applied to the current version it would, from 2033 on or after more than
// 2000 columns in one session, throw away real identities and divide
// offsets by a million.
constexpr std::uint16_t kLastVersionWithSuspectIDs = 2;

// The tag byte written before each stored property; these numbers are read back from existing
// files, so they must not change.
enum TPropertyType : std::uint8_t {
    ptID = 0,
    ptName = 1,
    ptValueFormat = 2,
    ptModelingID = 3,
    ptModelType = 4,
    ptScale = 5,
    ptOffset = 6,
    ptUnits = 7,
    ptStdDev = 8,
    ptDigits = 9,
    ptWidth = 10,
    ptXtal = 11,
    ptCreationID = 12,
};
// Written ahead of the tags and used by the reader as its loop count, so it must equal the number
// of properties WritePropertiesToStream emits.
constexpr std::uint16_t kNumOfProperties = 13;

}  // namespace

TColumnID NewColumnID()
{
    TColumnID id;
    id.Time = Clock().Now();
    // Time and Index together form the identity; the first call in a session gets Index 1.
    id.Index = gColumnIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

TDataColumn::TDataColumn(const std::string& AName, TGridData* Owner, std::int32_t NumOfValues) : FOwner(Owner)
{
    KX_ASSERT(NumOfValues >= 0 && NumOfValues <= kMaxRowCount, "Row count out of range");
    const TColumnDefaults defaults = ColumnDefaults();
    FProperties.ID = NewColumnID();
    // A new column starts with both identities equal.
    FProperties.CreationID = FProperties.ID;
    FProperties.Name = AName;
    FProperties.ValueFormat = defaults.ValueFormat;
    FProperties.Digits = defaults.Digits;
    FProperties.Width = defaults.Width;
    ResizeValues(NumOfValues);
    // Slot 0 is not a row and holds the empty value.
    FValues[0] = kEmptyValue;
}

void TDataColumn::MarkChanged()
{
    FProperties.Changed = true;
    // Observers only compare the counter for inequality; let it wrap.
    FChangeCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FChangeCount) + 1U);
}

void TDataColumn::ResizeValues(std::int32_t NewRowCount)
{
    // Growing fills the new rows with the empty value, and shrinking drops the values past the new
    // count; marking the change is left to the callers.
    const std::size_t oldSize = FValues.size();
    const std::size_t newSize = static_cast<std::size_t>(NewRowCount) + 1;
    FValues.resize(newSize);
    if (newSize > oldSize) std::fill(FValues.begin() + static_cast<std::ptrdiff_t>(oldSize), FValues.end(), kEmptyValue);
    FRowCount = NewRowCount;
}

void TDataColumn::SetRowCount(std::int32_t Value)
{
    KX_ASSERT(Value >= 0 && Value <= kMaxRowCount, "Row count out of range");
    // Returns when the count is unchanged, so the change counter does not move.
    if (Value == FRowCount) return;
    ResizeValues(Value);
    MarkChanged();
}

// ---- Properties ----------------------------------------------------------------

namespace {

template <class T>
bool Assign(T& field, const T& value)
{
    // Reports whether the field changed, so each setter marks the column changed only on a real
    // change.
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

void TDataColumn::SetName(const std::string& Value)
{
    if (Assign(FProperties.Name, Value)) MarkChanged();
}
void TDataColumn::SetUnits(const std::string& Value)
{
    if (Assign(FProperties.Units, Value)) MarkChanged();
}
void TDataColumn::SetModelingID(const std::string& Value)
{
    if (Assign(FProperties.ModelingID, Value)) MarkChanged();
}
void TDataColumn::SetModelType(std::int32_t Value)
{
    if (Assign(FProperties.ModelType, Value)) MarkChanged();
}
void TDataColumn::SetScale(double Value)
{
    if (Assign(FProperties.Scale, Value)) MarkChanged();
}
void TDataColumn::SetOffset(double Value)
{
    if (Assign(FProperties.Offset, Value)) MarkChanged();
}
void TDataColumn::SetStdDev(double Value)
{
    if (Assign(FProperties.StdDev, Value)) MarkChanged();
}
void TDataColumn::SetValueFormat(TValueFormat Value)
{
    if (Assign(FProperties.ValueFormat, Value)) MarkChanged();
}
void TDataColumn::SetDigits(std::int32_t Value)
{
    if (Assign(FProperties.Digits, Value)) MarkChanged();
}
void TDataColumn::SetWidth(std::int32_t Value)
{
    if (Assign(FProperties.Width, Value)) MarkChanged();
}
void TDataColumn::SetXtal(std::int32_t Value)
{
    if (Assign(FProperties.Xtal, Value)) MarkChanged();
}

std::string TDataColumn::ValueFormatAsString() const { return ValueFormatToString(FProperties.ValueFormat); }

void TDataColumn::SetValueFormatAsString(const std::string& Value)
{
    // Marks the column changed even when the string names the current format.
    FProperties.ValueFormat = StringToValueFormat(Value);
    MarkChanged();
}

// ---- Values ----------------------------------------------------------------------

std::size_t TDataColumn::CheckedRow(std::int32_t Row) const
{
    // Row 0 is accepted because it is the spare slot of FValues; any row outside 0..FRowCount
    // throws ERangeError.
    if (Row < 0 || Row > FRowCount) ThrowRange("row", Row, FRowCount);
    return static_cast<std::size_t>(Row);
}

double TDataColumn::GetValueAsDouble(std::int32_t Row) const { return FValues[CheckedRow(Row)]; }

void TDataColumn::SetValueAsDouble(std::int32_t Row, double Value)
{
    FValues[CheckedRow(Row)] = Value;
    MarkChanged();
}

void TDataColumn::SetNoValue(std::int32_t Row) { SetValueAsDouble(Row, kEmptyValue); }

bool TDataColumn::GetHasValue(std::int32_t Row) const
{
    // Unlike CheckedRow, row 0 and rows out of range return false instead of throwing.
    if (Row < 1 || Row > FRowCount) return false;
    return !IsEmptyValue(FValues[static_cast<std::size_t>(Row)]);
}

// The row count stays the same; each row from 1 on becomes empty.
void TDataColumn::ClearAllRows() { std::fill(FValues.begin() + 1, FValues.end(), kEmptyValue); }

// Applies Scale but not Offset: a stored 2.5 with scale 1000 reads as 2500.
double TDataColumn::GetValueAsUnscaledDouble(std::int32_t Row) const { return GetValueAsDouble(Row) * FProperties.Scale; }

// The inverse: 2500 with scale 1000 is stored as 2.5.
void TDataColumn::SetValueAsUnscaledDouble(std::int32_t Row, double Value) { SetValueAsDouble(Row, Value / FProperties.Scale); }

std::string TDataColumn::GetValueAsString(std::int32_t Row) const
{
    const double v = GetValueAsDouble(Row);
    // An empty cell gives an empty string rather than the text of the marker value.
    if (IsEmptyValue(v)) return {};
    return FloatToStr(v);
}

std::string TDataColumn::GetValueAsFormatedString(std::int32_t Row) const
{
    return FormatColumnValue(FProperties.ValueFormat, FProperties.Digits, GetValueAsDouble(Row));
}

void TDataColumn::SetValueAsString(std::int32_t Row, const std::string& Value)
{
    const std::size_t row = CheckedRow(Row);
    double v = kEmptyValue;
    // Blank text and text that does not parse both store an empty cell instead of throwing; the
    // row is range-checked before either.
    if (!TrimText(Value).empty()) {
        if (!TryLenientStrToFloat(Value, v) || IsEmptyValue(v)) v = kEmptyValue;
    }
    FValues[row] = v;
    MarkChanged();
}

// ---- Rows ------------------------------------------------------------------------

void TDataColumn::InsertRow(std::int32_t RowIndex) { InsertRows(RowIndex, 1); }

void TDataColumn::InsertRows(std::int32_t FirstRowIndex, std::int32_t NumOfRowsToInsert)
{
    KX_ASSERT(NumOfRowsToInsert >= 0, "Number of rows to insert must not be negative");
    KX_ASSERT(FirstRowIndex >= 1 && FirstRowIndex <= FRowCount + 1, "Row index out of range");
    KX_ASSERT(static_cast<std::int64_t>(FRowCount) + NumOfRowsToInsert <= kMaxRowCount, "Too many rows");
    const std::int32_t oldCount = FRowCount;
    const auto first = static_cast<std::size_t>(FirstRowIndex);
    const auto n = static_cast<std::size_t>(NumOfRowsToInsert);
    // With 3 rows, inserting 2 at row 2 grows the vector from 4 to 6 slots, moved = 3+1-2 = 2,
    // rows 2..3 shift to 4..5, and rows 2..3 become empty. Inserting at FRowCount+1 moves nothing,
    // which is how AddRows appends.
    FValues.resize(static_cast<std::size_t>(oldCount) + 1 + n);
    const std::size_t moved = static_cast<std::size_t>(oldCount) + 1 - first;
    // memmove because the source and target ranges overlap.
    if (moved > 0 && n > 0) std::memmove(FValues.data() + first + n, FValues.data() + first, moved * sizeof(double));
    std::fill_n(FValues.data() + first, n, kEmptyValue);
    FRowCount = oldCount + NumOfRowsToInsert;
    MarkChanged();
}

void TDataColumn::AddRows(std::int32_t NumOfRowsToAdd) { InsertRows(FRowCount + 1, NumOfRowsToAdd); }

void TDataColumn::DeleteRow(std::int32_t RowIndex) { DeleteRows(RowIndex, 1); }

void TDataColumn::DeleteRows(std::int32_t FirstRowIndex, std::int32_t NumOfRowsToDelete)
{
    KX_ASSERT(NumOfRowsToDelete >= 0, "Number of rows to delete must not be negative");
    KX_ASSERT(FirstRowIndex >= 1 && static_cast<std::int64_t>(FirstRowIndex) + NumOfRowsToDelete - 1 <= FRowCount,
              "Row index out of range");
    const auto first = static_cast<std::size_t>(FirstRowIndex);
    const auto n = static_cast<std::size_t>(NumOfRowsToDelete);
    // With 5 rows, deleting 2 at row 2 gives moved = 5+1-2-2 = 2, so rows 4..5 shift to 2..3; the
    // vector is then cut to 4 slots, leaving 3 rows.
    const std::size_t moved = static_cast<std::size_t>(FRowCount) + 1 - first - n;
    if (moved > 0 && n > 0) std::memmove(FValues.data() + first, FValues.data() + first + n, moved * sizeof(double));
    FRowCount -= NumOfRowsToDelete;
    FValues.resize(static_cast<std::size_t>(FRowCount) + 1);
    MarkChanged();
}

// ---- Offset, scale, caption ------------------------------------------------------

void TDataColumn::SetNewOffsetAndScale(double NewOffset, double NewScale)
{
    // Returns before the zero check, so settings that do not change pass even with a zero scale.
    if (NewOffset == FProperties.Offset && NewScale == FProperties.Scale) return;
    KX_ASSERT(NewScale != 0.0, "Scale cannot be zero");
    // Offsets first, then the scale: a time column moved to its own start
    // (days since 1899 to seconds since the start) then gives exactly 0 at
    // the start instead of the rounding residue of two large products.
    const double scale = FProperties.Scale;
    const double delta = FProperties.Offset - NewOffset;
    for (std::size_t i = 1; i < FValues.size(); ++i) {
        double& v = FValues[i];
        // Keeps v*Scale+Offset fixed: stored 3 with scale 2 and offset 10 is 16; with new offset 4
        // and scale 4 it becomes (3*2+6)/4 = 3, and 3*4+4 = 16. Empty cells and slot 0 are left
        // alone.
        if (!IsEmptyValue(v)) v = (v * scale + delta) / NewScale;
    }
    FProperties.Scale = NewScale;
    FProperties.Offset = NewOffset;
    MarkChanged();
}

std::string TDataColumn::GetAxisCaption() const
{
    std::string caption = FProperties.Name;
    const bool scaled = FProperties.Scale != 1.0;
    // Units count only when they are not blank and not "--N/A--". With units the scale goes inside
    // the brackets, as "Name [scale * units]"; without units it divides, as "Name / scale".
    if (!TrimText(FProperties.Units).empty() && FProperties.Units != "--N/A--") {
        caption += " [";
        if (scaled) caption += FloatToStr(FProperties.Scale) + " * ";
        caption += FProperties.Units + "]";
    } else if (scaled) {
        caption += " / " + FloatToStr(FProperties.Scale);
    }
    return caption;
}

// ---- Clipboard buffer --------------------------------------------------------------

std::int32_t TDataColumn::SizeOfValue(std::int32_t /*Row*/) const { return sizeof(double); }

std::int32_t TDataColumn::WriteValueToBuffer(std::span<std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row) const
{
    const std::size_t row = CheckedRow(Row);
    // Testing BufferIndex > size first keeps size - BufferIndex from wrapping around; at least 8
    // bytes must remain.
    if (BufferIndex > Buffer.size() || Buffer.size() - BufferIndex < sizeof(double)) {
        ThrowRange("buffer index", static_cast<std::int64_t>(BufferIndex), static_cast<std::int64_t>(Buffer.size()) - 8);
    }
    // Copies the raw bytes of the double in host layout, the same layout that ReadValueFromBuffer
    // expects.
    std::memcpy(Buffer.data() + BufferIndex, &FValues[row], sizeof(double));
    return sizeof(double);
}

std::int32_t TDataColumn::ReadValueFromBuffer(std::span<const std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row)
{
    // The row is checked before the buffer, so a bad row throws before anything is read.
    const std::size_t row = CheckedRow(Row);
    if (BufferIndex > Buffer.size() || Buffer.size() - BufferIndex < sizeof(double)) {
        ThrowRange("buffer index", static_cast<std::int64_t>(BufferIndex), static_cast<std::int64_t>(Buffer.size()) - 8);
    }
    std::memcpy(&FValues[row], Buffer.data() + BufferIndex, sizeof(double));
    MarkChanged();
    return sizeof(double);
}

// ---- Bulk loading ------------------------------------------------------------------

void TDataColumn::ReadKavel4SectionedValues(std::span<const TAcqSection> Sections, std::span<const double> Values, bool Append)
{
    std::size_t next = 0;
    for (const TAcqSection& section : Sections) {
        // A section of zero or negative length is skipped without using up any values.
        if (section.Length < 1) continue;
        // Start counts from 0, so Start 0 is row 1.
        const std::int64_t firstRow = static_cast<std::int64_t>(section.Start) + 1;
        if (firstRow > FRowCount || next >= Values.size()) break;
        if (firstRow < 0) ThrowRange("row", firstRow, FRowCount);
        const std::int64_t rowsLeft = static_cast<std::int64_t>(FRowCount) - firstRow + 1;
        const std::int64_t valuesLeft = static_cast<std::int64_t>(Values.size() - next);
        // With 11 rows, 5 values and sections {Start 0, Length 3} and {Start 10, Length 2}: rows
        // 1..3 take values 0..2; the second section starts at row 11 with count = min(2, 1, 2) =
        // 1, so row 11 takes value 3 and the loop stops.
        const std::int64_t count = std::min({static_cast<std::int64_t>(section.Length), rowsLeft, valuesLeft});
        double* target = FValues.data() + firstRow;
        const double* source = Values.data() + next;
        if (Append) {
            for (std::int64_t i = 0; i < count; ++i) {
                // Append fills only empty cells, but the values for filled cells are still used
                // up, which keeps the values lined up with their sections.
                if (IsEmptyValue(target[i])) target[i] = source[i];
            }
        } else {
            std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(double));
        }
        next += static_cast<std::size_t>(count);
        // Rows ran out within this section: the following sections lie
        // beyond the column too.
        if (count < section.Length) break;
    }
    // Marks the column changed even when no section applied.
    MarkChanged();
}

void TDataColumn::ReadValuesFromDoubleArray(std::int32_t StartRow, std::span<const double> Values)
{
    const std::int64_t last = static_cast<std::int64_t>(StartRow) + static_cast<std::int64_t>(Values.size()) - 1;
    // StartRow 0 is allowed and writes slot 0 first, and an empty span only marks the change.
    // StartRow 1 with 3 values needs at least 3 rows.
    if (StartRow < 0 || (!Values.empty() && last > FRowCount)) ThrowRange("row", StartRow < 0 ? StartRow : last, FRowCount);
    if (!Values.empty()) std::memcpy(FValues.data() + StartRow, Values.data(), Values.size() * sizeof(double));
    MarkChanged();
}

// ---- Stream ------------------------------------------------------------------------

void TDataColumn::SaveToStream(TStream& Stream) const
{
    // The column block (version 1) wraps the properties block and then the values block;
    // ReadFromStream reads them in that order.
    WriteBlockHeader(ColumnBlock::Column, 1, Stream);
    WritePropertiesToStream(Stream);
    WriteValuesToStream(Stream);
}

void TDataColumn::WritePropertiesToStream(TStream& Stream) const
{
    const TDataColumnProperties& p = FProperties;
    WriteBlockHeader(ColumnBlock::Properties, 3, Stream);
    WriteWord(kNumOfProperties, Stream);
    // ptID is written before ptOffset, which the reader needs: it scales the offset only after it
    // has already rejected the ID.
    WriteByte(ptID, Stream);
    WriteColumnID(p.ID, Stream);
    WriteByte(ptName, Stream);
    WriteAnsiText(p.Name, Stream);
    WriteByte(ptValueFormat, Stream);
    WriteInteger(ValueFormatToCode(p.ValueFormat), Stream);
    WriteByte(ptModelingID, Stream);
    WriteAnsiText(p.ModelingID, Stream);
    WriteByte(ptModelType, Stream);
    WriteInteger(p.ModelType, Stream);
    WriteByte(ptScale, Stream);
    WriteDouble(p.Scale, Stream);
    WriteByte(ptOffset, Stream);
    WriteDouble(p.Offset, Stream);
    WriteByte(ptUnits, Stream);
    WriteAnsiText(p.Units, Stream);
    WriteByte(ptStdDev, Stream);
    WriteDouble(p.StdDev, Stream);
    WriteByte(ptDigits, Stream);
    WriteInteger(p.Digits, Stream);
    WriteByte(ptWidth, Stream);
    WriteInteger(p.Width, Stream);
    WriteByte(ptXtal, Stream);
    WriteInteger(p.Xtal, Stream);
    WriteByte(ptCreationID, Stream);
    WriteColumnID(p.CreationID, Stream);
}

void TDataColumn::ReadPropertiesFromStream(TStream& Stream)
{
    const std::uint16_t version = ReadBlockHeader(ColumnBlock::Properties, 3, Stream);
    const std::uint16_t count = ReadWord(Stream);
    TDataColumnProperties& p = FProperties;
    bool idRejected = false;
    bool xtalRead = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        switch (ReadByte(Stream)) {
            case ptID: {
                const TColumnID id = ReadColumnID(Stream);
                // IDs from block versions up to 2 are kept only if plausible; otherwise the column
                // keeps the ID it already has.
                if (version > kLastVersionWithSuspectIDs || IsPlausibleStoredID(id)) p.ID = id;
                else idRejected = true;
                break;
            }
            case ptName: p.Name = ReadAnsiText(Stream); break;
            case ptValueFormat: p.ValueFormat = CodeToValueFormat(ReadInteger(Stream)); break;
            case ptModelingID: p.ModelingID = ReadAnsiText(Stream); break;
            case ptModelType: p.ModelType = ReadInteger(Stream); break;
            case ptScale: p.Scale = ReadDouble(Stream); break;
            case ptOffset:
                p.Offset = ReadDouble(Stream);
                // Blocks with a made-up identity kept the offset in millionths.
                if (idRejected) p.Offset *= 1E-6;
                break;
            case ptUnits: p.Units = ReadAnsiText(Stream); break;
            case ptStdDev: p.StdDev = ReadDouble(Stream); break;
            case ptDigits: p.Digits = ReadInteger(Stream); break;
            case ptWidth: p.Width = ReadInteger(Stream); break;
            case ptXtal:
                p.Xtal = ReadInteger(Stream);
                xtalRead = true;
                break;
            case ptCreationID: p.CreationID = ReadColumnID(Stream); break;
            // An unknown tag throws, since the size of the value that follows it cannot be known.
            default: throw EFileParserException("Unimplemented property type in reading data column properties");
        }
    }
    // Version 2 stored other numbers in this field; the sensor is then
    // recovered from a multi-sensor column name.
    if (version == 2 && xtalRead && p.Xtal > 8) {
        p.Xtal = 0;
        std::int32_t sensor = 0;
        std::int32_t overtone = 0;
        if (ParseSensorColumnName(p.Name, sensor, overtone)) p.Xtal = sensor;
    }
    MarkChanged();
}

void TDataColumn::WriteValuesToStream(TStream& Stream) const
{
    WriteBlockHeader(ColumnBlock::Values, 2, Stream);
    WriteDoubleArray(FValues, Stream);
}

void TDataColumn::ReadValuesFromStream(TStream& Stream)
{
    const std::uint16_t version = ReadBlockHeader(ColumnBlock::Values, 2, Stream);
    if (version >= 2) {
        // Grows to a longer stored array, never shrinks.
        ReadDoubleArray(FValues, 0, Stream);
        // The row count follows the array just read.
        FRowCount = static_cast<std::int32_t>(FValues.size() - 1);
        return;
    }
    // In version 1 a count is followed by one tag byte per row: 1 means empty, 2 means a double
    // follows. Rows after n keep their values, and n may not exceed the current row count, since
    // this version does not grow the column.
    const std::int32_t n = ReadInteger(Stream);
    if (n < 0 || n > FRowCount) {
        throw EReadError("Stream read error: " + std::to_string(n) + " values do not fit in a column of " +
                         std::to_string(FRowCount) + " rows");
    }
    Stream.RequireAvailable(n);
    for (std::int32_t row = 1; row <= n; ++row) {
        switch (ReadByte(Stream)) {
            case 1: FValues[static_cast<std::size_t>(row)] = kEmptyValue; break;
            case 2: FValues[static_cast<std::size_t>(row)] = ReadDouble(Stream); break;
            default: throw EFileParserException("Unvalid block id when reading FloatDataGridItem");
        }
    }
}

void TDataColumn::ReadFromStream(TStream& Stream, bool CheckBlockID, bool UseStoredColumnID)
{
    // A caller that has already read the block ID passes false.
    if (CheckBlockID) ReadBlockID(ColumnBlock::Column, Stream);
    ReadBlockVersion(1, Stream);
    // ReadPropertiesFromStream may overwrite ID; it is put back when UseStoredColumnID is false,
    // so the column keeps its own identity.
    const TColumnID ownID = FProperties.ID;
    ReadPropertiesFromStream(Stream);
    if (!UseStoredColumnID) FProperties.ID = ownID;
    ReadValuesFromStream(Stream);
    MarkChanged();
}

// ---- Undo --------------------------------------------------------------------------

void TDataColumn::GetUndoData(std::span<const std::int32_t> DataRowIndices, TDataColumnUndoData& UndoData) const
{
    UndoData.FValues.resize(DataRowIndices.size());
    // Snapshot values follow the order of DataRowIndices; a bad row throws partway, after the
    // snapshot has been resized.
    for (std::size_t i = 0; i < DataRowIndices.size(); ++i) UndoData.FValues[i] = FValues[CheckedRow(DataRowIndices[i])];
    UndoData.FProperties = FProperties;
}

void TDataColumn::SetUndoData(const TDataColumnUndoData& UndoData, std::span<const std::int32_t> DataRowIndices)
{
    KX_ASSERT(UndoData.FValues.size() == DataRowIndices.size(), "Snapshot does not match the rows to restore");
    // Every row is checked before any write, so a row out of range throws with the column
    // unchanged. The row count is not part of the snapshot, so the rows must still exist.
    for (const std::int32_t row : DataRowIndices) CheckedRow(row);
    for (std::size_t i = 0; i < DataRowIndices.size(); ++i) FValues[static_cast<std::size_t>(DataRowIndices[i])] = UndoData.FValues[i];
    FProperties = UndoData.FProperties;
    // The changed flag comes back from the snapshot, but plots must still
    // see that the values moved.
    FChangeCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FChangeCount) + 1U);
}

// ---- Format string -----------------------------------------------------------------

std::string TDataColumn::ColFormatString() const
{
    const TDataColumnProperties& p = FProperties;
    std::string s;
    s += std::to_string(p.Width) + ";";
    s += std::to_string(p.Digits) + ";";
    s += std::to_string(ValueFormatToCode(p.ValueFormat)) + ";";
    s += std::to_string(p.ModelType) + ";";
    s += p.ModelingID + ";";
    // Field 5 is always 1 and is ignored when read; it keeps the later fields at their positions.
    s += "1;";
    s += FloatToStr(p.Scale) + ";";
    s += FloatToStr(p.Offset) + ";";
    s += p.Units + ";";
    s += FloatToStr(p.StdDev);
    return s;
}

void TDataColumn::SetColFormatString(const std::string& Value)
{
    std::string rest = TrimText(Value);
    // The comma is used only when no ';' appears anywhere in the text.
    const char sep = rest.find(';') != std::string::npos ? ';' : ',';
    std::vector<std::string> fields;
    // At most ten fields are taken; any text after them is ignored.
    while (!rest.empty() && fields.size() < 10) {
        const std::size_t pos = rest.find(sep);
        if (pos == std::string::npos) {
            // A blank trailing piece is dropped, but blank fields in the middle stay as empty
            // strings, so an empty fifth field clears the modelling ID. "110;9" sets only the
            // width and the digits.
            if (!TrimText(rest).empty()) fields.push_back(rest);
            break;
        }
        fields.push_back(TrimText(std::string_view(rest).substr(0, pos)));
        rest.erase(0, pos + 1);
    }
    // A numeric field that does not parse leaves its property as it is, and each setter marks the
    // column changed only on a real change.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        std::int32_t n = 0;
        double d = 0.0;
        switch (i) {
            case 0:
                if (TryStrToInt(f, n)) SetWidth(n);
                break;
            case 1:
                if (TryStrToInt(f, n)) SetDigits(n);
                break;
            case 2:
                if (TryStrToInt(f, n)) SetValueFormat(CodeToValueFormat(n));
                break;
            case 3:
                if (TryStrToInt(f, n)) SetModelType(n);
                break;
            case 4: SetModelingID(f); break;
            case 5: break;  // a constant of the format
            case 6:
                if (TryLenientStrToFloat(f, d)) SetScale(d);
                break;
            case 7:
                if (TryLenientStrToFloat(f, d)) SetOffset(d);
                break;
            case 8: SetUnits(f); break;
            case 9:
                if (TryLenientStrToFloat(f, d)) SetStdDev(d);
                break;
            default: break;
        }
    }
}

}  // namespace kelvix
