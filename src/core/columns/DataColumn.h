#pragma once
// One named column of doubles with its display and modelling properties,
// its stream form and its undo snapshot.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/Types.h"
#include "core/base/ValueArray.h"
#include "core/stream/Stream.h"

namespace kelvix {

class TGridData;  // the data document that owns the column set

// Block ids of the column store in the tagged stream.
namespace ColumnBlock {
inline constexpr std::uint16_t Column = 30;
inline constexpr std::uint16_t Properties = 31;
inline constexpr std::uint16_t Values = 32;
inline constexpr std::uint16_t RowTags = 40;
inline constexpr std::uint16_t ColumnSet = 50;
}  // namespace ColumnBlock

// A new identity: the current date and time and the next number of a
// process-wide counter (the first identity of a run has Index 1).
TColumnID NewColumnID();

struct TDataColumnProperties {
    TColumnID ID;
    TColumnID CreationID;
    bool Changed = false;
    std::string Name;
    TValueFormat ValueFormat = TValueFormat::vfGeneral;
    std::string ModelingID;
    // 0 not bound, 1 model input, 2 model output, 3 standard deviation.
    std::int32_t ModelType = 0;
    double Scale = 1.0;
    double Offset = 0.0;
    std::string Units;  // "--N/A--" means no units
    double StdDev = -1.0;  // negative: not known
    std::int32_t Digits = 0;
    std::int32_t Width = 0;
    // 1..4 a sensor, 255 common to all sensors, 0 unknown.
    std::int32_t Xtal = 0;

    bool operator==(const TDataColumnProperties&) const = default;
};

// Values of a column at a list of rows, and its whole property record.
struct TDataColumnUndoData {
    std::vector<double> FValues;
    TDataColumnProperties FProperties;
};

class TDataColumn {
public:
    TDataColumn(const std::string& AName, TGridData* Owner, std::int32_t NumOfValues);
    TDataColumn(const TDataColumn&) = delete;
    TDataColumn& operator=(const TDataColumn&) = delete;

    TGridData* Owner() const { return FOwner; }
    std::int32_t ChangeCount() const { return FChangeCount; }
    const TDataColumnProperties& Properties() const { return FProperties; }

    // The raw values, RowCount + 1 of them (element 0 carries no row).
    // Writing through the span does not count as a change: call
    // MarkChanged afterwards.
    std::span<double> ValuesAsDouble() { return {FValues.data(), FValues.size()}; }
    std::span<const double> ValuesAsDouble() const { return {FValues.data(), FValues.size()}; }
    void MarkChanged();

    std::int32_t RowCount() const { return FRowCount; }
    void SetRowCount(std::int32_t Value);

    // Properties; setters mark the column changed when the value differs.
    const TColumnID& ID() const { return FProperties.ID; }
    const TColumnID& CreationID() const { return FProperties.CreationID; }
    const std::string& Name() const { return FProperties.Name; }
    void SetName(const std::string& Value);
    const std::string& Units() const { return FProperties.Units; }
    void SetUnits(const std::string& Value);
    const std::string& ModelingID() const { return FProperties.ModelingID; }
    void SetModelingID(const std::string& Value);
    std::int32_t ModelType() const { return FProperties.ModelType; }
    void SetModelType(std::int32_t Value);
    double Scale() const { return FProperties.Scale; }
    void SetScale(double Value);
    double Offset() const { return FProperties.Offset; }
    void SetOffset(double Value);
    double StdDev() const { return FProperties.StdDev; }
    void SetStdDev(double Value);
    TValueFormat ValueFormat() const { return FProperties.ValueFormat; }
    void SetValueFormat(TValueFormat Value);
    std::int32_t Digits() const { return FProperties.Digits; }
    void SetDigits(std::int32_t Value);
    std::int32_t Width() const { return FProperties.Width; }
    void SetWidth(std::int32_t Value);
    std::int32_t Xtal() const { return FProperties.Xtal; }
    void SetXtal(std::int32_t Value);
    // The display name; setting it parses the name and always marks changed.
    std::string ValueFormatAsString() const;
    void SetValueFormatAsString(const std::string& Value);

    // Row values. Rows outside the array (0..RowCount) raise ERangeError.
    double GetValueAsDouble(std::int32_t Row) const;
    void SetValueAsDouble(std::int32_t Row, double Value);
    void SetNoValue(std::int32_t Row);
    // False for a row outside 1..RowCount.
    bool GetHasValue(std::int32_t Row) const;
    // Empties rows 1..RowCount without counting as a change.
    void ClearAllRows();
    double GetValueAsUnscaledDouble(std::int32_t Row) const;
    void SetValueAsUnscaledDouble(std::int32_t Row, double Value);
    std::string GetValueAsString(std::int32_t Row) const;
    std::string GetValueAsFormatedString(std::int32_t Row) const;
    // Blank or unreadable text stores the empty value; never raises for
    // the text.
    void SetValueAsString(std::int32_t Row, const std::string& Value);

    void InsertRow(std::int32_t RowIndex);
    void InsertRows(std::int32_t FirstRowIndex, std::int32_t NumOfRowsToInsert);
    void AddRows(std::int32_t NumOfRowsToAdd);
    void DeleteRow(std::int32_t RowIndex);
    void DeleteRows(std::int32_t FirstRowIndex, std::int32_t NumOfRowsToDelete);

    // Converts the stored values so that value * Scale + Offset stays the
    // same under the new offset and scale.
    void SetNewOffsetAndScale(double NewOffset, double NewScale);
    std::string GetAxisCaption() const;

    bool IsIdentical(const TColumnID& ColumnID) const { return FProperties.ID.IsIdentical(ColumnID); }
    bool IsChanged() const { return FProperties.Changed; }
    void SetNotChanged() { FProperties.Changed = false; }

    // The internal clipboard format: 8 raw bytes per value.
    std::int32_t SizeOfValue(std::int32_t Row) const;
    std::int32_t WriteValueToBuffer(std::span<std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row) const;
    std::int32_t ReadValueFromBuffer(std::span<const std::uint8_t> Buffer, std::size_t BufferIndex, std::int32_t Row);

    // Bulk loading of acquisition data.
    void ReadKavel4SectionedValues(std::span<const TAcqSection> Sections, std::span<const double> Values, bool Append);
    void ReadValuesFromDoubleArray(std::int32_t StartRow, std::span<const double> Values);

    // Column block (30) with its property (31) and value (32) blocks.
    void SaveToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream, bool CheckBlockID, bool UseStoredColumnID);

    void GetUndoData(std::span<const std::int32_t> DataRowIndices, TDataColumnUndoData& UndoData) const;
    void SetUndoData(const TDataColumnUndoData& UndoData, std::span<const std::int32_t> DataRowIndices);

    // Width;Digits;format code;ModelType;ModelingID;1;Scale;Offset;Units;StdDev
    std::string ColFormatString() const;
    void SetColFormatString(const std::string& Value);

private:
    std::size_t CheckedRow(std::int32_t Row) const;
    void WritePropertiesToStream(TStream& Stream) const;
    void ReadPropertiesFromStream(TStream& Stream);
    void WriteValuesToStream(TStream& Stream) const;
    void ReadValuesFromStream(TStream& Stream);
    void ResizeValues(std::int32_t NewRowCount);

    TGridData* FOwner;
    std::int32_t FChangeCount = 0;
    TDataColumnProperties FProperties;
    TDoubleVector FValues;
    std::int32_t FRowCount = 0;
};

}  // namespace kelvix
