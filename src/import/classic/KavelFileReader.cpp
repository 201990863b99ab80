/*
 * Reads classic acquisition files into the grid document: a header, then for each sensor its
 * harmonic blocks (time, frequency and dissipation columns) and an optional optical block, then
 * temperatures, notes, instrument information and liquid-handler events as the file version
 * allows. Arrays stream in pieces straight into column storage, and any count that would size an
 * allocation is first checked against the bytes that remain. ReadClassicFile wraps the whole read:
 * TClassicReadState records progress after each part. On an error other than cancelling,
 * KeepCompleteParts trims the document to what was read completely and DescribeDamage adds a
 * summary to the error text. Columns are numbered from 1, and row r's value sits at index r of a
 * column's array.
 */
#include "import/classic/KavelFileReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "core/base/Errors.h"
#include "core/columns/ColumnNames.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "core/stream/ProgressStream.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// Arrays are read in pieces of this many values straight into the columns;
// a piece is still in cache when it is converted.
constexpr std::size_t kPieceValues = std::size_t{1} << 15;

// Date-time values count days; multiplying by this gives seconds.
constexpr double kSecondsPerDay = 86400.0;

[[noreturn]] void ThrowCorrupt(const std::string& what)
{
    // Every corruption found by this reader carries this prefix.
    throw EReadError("Stream read error: " + what);
}

// A count read from the stream whose items, at least minBytesEach bytes
// each, must fit in what remains.
std::int32_t ReadItemCount(TStream& s, std::int64_t minBytesEach)
{
    // Negative counts are rejected first. The byte need is then computed in 64 bits so a huge
    // count cannot overflow; for example, 1000 items of 8 bytes need 8000 bytes to remain.
    const std::int32_t n = ReadInteger(s);
    if (n < 0) ThrowCorrupt("negative item count " + std::to_string(n));
    s.RequireAvailable(static_cast<std::int64_t>(n) * minBytesEach);
    return n;
}

// Bytes that a row takes at least in the rest of the file. Sections
// distribute the arrays that follow them: a time, a frequency and a
// dissipation value per row, or for the optical block a time and five
// signals. A row count named ahead of the sensors' data (blocks 2020 and
// 2030) needs at least one value per row to come.
constexpr std::int64_t kSensorRowBytes = 3 * 8;
constexpr std::int64_t kOpticalRowBytes = 6 * 8;
constexpr std::int64_t kArrayRowBytes = 8;
constexpr std::int64_t kNamedRowBytes = 8;

// Raising the row count sizes every column of the document, so a count is
// taken only when the bytes still to come can hold the values it announces
// (BytesPerRow for each row); a damaged count must not decide an allocation.
void RaiseRowCount(TDataColumns& Columns, std::int64_t Rows, const TStream& s, std::int64_t BytesPerRow)
{
    // A count that does not raise the document is accepted unchecked; rows are never reduced here.
    if (Rows <= Columns.RowCount()) return;
    // Division avoids overflowing Rows × BytesPerRow. Example: 1000 rows at 24 bytes need 24000
    // bytes; with 20000 remaining, 20000 / 24 = 833 < 1000, so the file is reported as corrupt.
    if (Rows > s.Remaining() / BytesPerRow) {
        ThrowCorrupt("row count " + std::to_string(Rows) + " does not fit in the " + std::to_string(s.Remaining()) + " bytes that remain");
    }
    Columns.SetRowCount(static_cast<std::int32_t>(Rows));
}

// Builds the value byte by byte, so the result is the same on any host byte order.
std::int32_t GetLE32(const std::uint8_t* p)
{
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

// Each section is 8 bytes, a start and then a length, both little-endian. The bytes are required
// before the buffer is allocated, so a damaged count cannot decide the allocation.
std::vector<TAcqSection> ReadSections(TStream& s, std::int32_t Count)
{
    s.RequireAvailable(static_cast<std::int64_t>(Count) * 8);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(Count) * 8);
    s.ReadBuffer(raw.data(), raw.size());
    std::vector<TAcqSection> sections(static_cast<std::size_t>(Count));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        sections[i].Start = GetLE32(raw.data() + 8 * i);
        sections[i].Length = GetLE32(raw.data() + 8 * i + 4);
    }
    return sections;
}

// Negative lengths add nothing; for example, lengths 100, -5 and 50 give 150 rows.
std::int64_t SectionRows(std::span<const TAcqSection> Sections)
{
    std::int64_t rows = 0;
    for (const TAcqSection& section : Sections) rows += std::max<std::int32_t>(section.Length, 0);
    return rows;
}

// The block tag is checked, and the count of 8-byte values must fit in what remains.
std::int32_t ReadArrayCount(TStream& s)
{
    ReadBlockID(ItemTag::DoubleArray, s);
    return ReadItemCount(s, 8);
}

// Element 0 of the array that follows, without consuming it; 0 for an
// empty array.
double PeekFirstArrayValue(TStream& s)
{
    // The position is restored afterwards, so ReadSectioned reads the tag, count and values again.
    const std::int64_t position = s.Position();
    const std::int32_t n = ReadArrayCount(s);
    const double first = n > 0 ? ReadDouble(s) : 0.0;
    s.Seek(position);
    return first;
}

// Stored doubles are little-endian: on big-endian hosts each value's bytes are reversed, and
// elsewhere the branch compiles to nothing.
void ToNative(double* p, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < n; ++i) {
            auto u = std::bit_cast<std::uint64_t>(p[i]);
            std::uint64_t r = 0;
            for (int b = 0; b < 8; ++b) {
                r = (r << 8) | (u & 0xFF);
                u >>= 8;
            }
            p[i] = std::bit_cast<double>(r);
        }
    } else {
        (void)p;
        (void)n;
    }
}

// The identity transform, for arrays whose values are stored unchanged.
struct TKeepValues {
    void operator()(double* /*p*/, std::size_t /*n*/) const {}
};

// Reads the double arrays of the sensor blocks into columns. Values go
// straight from the stream into the column arrays; only appended values
// pass through a small buffer of its own.
class TArrayReader {
public:
    // The next array distributed over the rows of the sections, as
    // TDataColumn::ReadKavel4SectionedValues does; Transform converts each
    // piece in place as it arrives.
    template <class F>
    void ReadSectioned(TStream& s, TDataColumn& Column, std::span<const TAcqSection> Sections, bool Append, const F& Transform)
    {
        // left counts the array's values still unread; every section takes its rows from the front
        // of what is left.
        std::int64_t left = ReadArrayCount(s);
        const std::int64_t rowCount = Column.RowCount();
        double* values = Column.ValuesAsDouble().data();
        for (const TAcqSection& section : Sections) {
            if (section.Length < 1) continue;
            // Starts are 0-based, while rows are 1-based and sit at the same index of the column
            // array.
            const std::int64_t firstRow = static_cast<std::int64_t>(section.Start) + 1;
            // Reading stops at the first section beyond the column's rows or once the array is
            // used up.
            if (firstRow > rowCount || left == 0) break;
            if (firstRow < 1) ThrowCorrupt("section start " + std::to_string(section.Start));
            // Example: with 150 rows, a section starting at 100 with length 80, and 80 values
            // left: firstRow is 101 and count = min(80, 50, 80) = 50. Rows 101 to 150 are read, 30
            // values are left, and since 50 < 80 the loop stops.
            const std::int64_t count = std::min({static_cast<std::int64_t>(section.Length), rowCount - firstRow + 1, left});
            double* target = values + firstRow;
            if (Append)
                AppendValues(s, target, static_cast<std::size_t>(count), Transform);
            else
                ReadValues(s, target, static_cast<std::size_t>(count), Transform);
            left -= count;
            if (count < section.Length) break;
        }
        // Unused values are skipped so the stream ends up just past the array; in the example, 240
        // bytes.
        if (left > 0) s.Skip(left * 8);
        Column.MarkChanged();
    }

    // The next array into rows 1, 2, ...; the document grows to hold it.
    void ReadFromFirstRow(TStream& s, TDataColumns& Columns, TDataColumn& Column)
    {
        const std::int32_t n = ReadArrayCount(s);
        // After this the document has at least n rows, so rows 1 to n exist in the column.
        RaiseRowCount(Columns, n, s, kArrayRowBytes);
        ReadValues(s, Column.ValuesAsDouble().data() + 1, static_cast<std::size_t>(n), TKeepValues{});
        Column.MarkChanged();
    }

private:
    template <class F>
    static void ReadValues(TStream& s, double* target, std::size_t n, const F& Transform)
    {
        while (n > 0) {
            // Each piece of at most kPieceValues values is read, byte-swapped and transformed
            // while it is still in cache.
            const std::size_t k = std::min(n, kPieceValues);
            s.ReadBuffer(target, k * sizeof(double));
            ToNative(target, k);
            Transform(target, k);
            target += k;
            n -= k;
        }
    }

    // Rows that already have a value keep it. Later harmonics usually
    // repeat the times of the first; then their values are not even read.
    template <class F>
    void AppendValues(TStream& s, double* target, std::size_t n, const F& Transform)
    {
        // When every target row is already filled, for example by an earlier harmonic's times, the
        // bytes are skipped unread.
        if (std::none_of(target, target + n, [](double v) { return IsEmptyValue(v); })) {
            s.Skip(static_cast<std::int64_t>(n * sizeof(double)));
            return;
        }
        // The buffer only grows and is reused on later calls; ReadXtalData shares one reader over
        // all sensors.
        if (FPiece.size() < std::min(n, kPieceValues)) FPiece.resize(std::min(n, kPieceValues));
        while (n > 0) {
            const std::size_t k = std::min(n, kPieceValues);
            s.ReadBuffer(FPiece.data(), k * sizeof(double));
            ToNative(FPiece.data(), k);
            Transform(FPiece.data(), k);
            for (std::size_t i = 0; i < k; ++i) {
                // Only empty rows take the new value; filled rows keep their first value.
                if (IsEmptyValue(target[i])) target[i] = FPiece[i];
            }
            target += k;
            n -= k;
        }
    }

    std::vector<double> FPiece;
};

// The new column is the last one, so its 1-based index is ColCount.
TDataColumn& AppendColumn(TDataColumns& Columns)
{
    Columns.AddColumn();
    return *Columns.GetColumnByIndex(Columns.ColCount());
}

void SetAcquisitionProperties(TDataColumn& Column, const std::string& Name, const std::string& Units, const std::string& ModelingID,
                              std::int32_t Xtal)
{
    Column.SetName(Name);
    Column.SetUnits(Units);
    Column.SetModelingID(ModelingID);
    Column.SetModelType(1);
    Column.SetXtal(Xtal);
}

// Date-time values to seconds since the start, shown as absolute seconds.
void ConvertDaysToSeconds(TDataColumn& Column, TDateTime AcqStartTime)
{
    // The same steps SetTimeFormatForKavel401File takes with a factor of 86400.
    Column.SetNewOffsetAndScale(AcqStartTime, 1.0 / kSecondsPerDay);
    Column.SetScale(1.0);
    Column.SetOffset(AcqStartTime * kSecondsPerDay);
    Column.SetUnits("s");
}

void ReadHarmonic(TGridData& Data, TStream& s, std::int32_t Sensor, TDataColumn*& TimeColumn, TArrayReader& Reader)
{
    TDataColumns& columns = Data.DataColumns();
    ReadBlockHeader(KavelBlock::Harmonic, 0, s);
    // The harmonic index gives the overtone number below.
    const std::int32_t harmonic = ReadInteger(s);
    ReadInteger(s);  // value count; the arrays carry their own
    const std::int32_t sectionCount = ReadInteger(s);
    // A harmonic without sections adds no columns and reads no sections.
    if (sectionCount <= 0) return;
    // A negative index would give an overtone of -1 or less.
    if (harmonic < 0) ThrowCorrupt("harmonic index " + std::to_string(harmonic));
    const std::vector<TAcqSection> sections = ReadSections(s, sectionCount);
    // Each row of the sections must have 24 bytes still to come, for its time, frequency and
    // dissipation.
    RaiseRowCount(columns, SectionRows(sections), s, kSensorRowBytes);

    // The first harmonic with sections creates the sensor's time column. Later ones append into
    // it, filling only rows that are still empty.
    const bool appendTimes = TimeColumn != nullptr;
    if (!appendTimes) TimeColumn = &AppendColumn(columns);
    TDataColumn& fColumn = AppendColumn(columns);
    TDataColumn& dColumn = AppendColumn(columns);

    // Harmonic 0 gives overtone 1, harmonic 1 gives 3 and harmonic 2 gives 5. For sensor 1 and
    // harmonic 1 the names are F_1:3 and D_1:3, with modeling IDs F3 and D3. The 64-bit product
    // cannot overflow.
    const std::int64_t overtone = 2 * static_cast<std::int64_t>(harmonic) + 1;
    const std::string n = std::to_string(overtone);
    SetAcquisitionProperties(fColumn, KavelFColumnName(Sensor, overtone), "Hz", "F" + n, Sensor);
    SetAcquisitionProperties(dColumn, KavelDColumnName(Sensor, overtone), "u", "D" + n, Sensor);

    // The arrays come in this order: times, then frequencies, then dissipations.
    Reader.ReadSectioned(s, *TimeColumn, sections, appendTimes, TKeepValues{});

    // With auto-scaling off, values are stored as read, with the dissipation scale at 1E-6.
    if (DocumentPreferences().DoNotAutoScaleKavel401Files) {
        fColumn.SetScale(1.0);
        fColumn.SetOffset(0.0);
        Reader.ReadSectioned(s, fColumn, sections, false, TKeepValues{});
        dColumn.SetScale(1E-6);
        dColumn.SetOffset(0.0);
        Reader.ReadSectioned(s, dColumn, sections, false, TKeepValues{});
        return;
    }

    // Shifts from the first stored value, frequencies per overtone.
    const double f0 = PeekFirstArrayValue(s);
    // Example for overtone 3 with f0 = 15000000: a stored 15000300 becomes (15000300 - 15000000) /
    // 3 = 100, with scale 3 and offset f0.
    const auto divisor = static_cast<double>(overtone);
    fColumn.SetScale(divisor);
    fColumn.SetOffset(f0);
    if (overtone == 1) {
        Reader.ReadSectioned(s, fColumn, sections, false, [f0](double* p, std::size_t k) {
            for (std::size_t i = 0; i < k; ++i) p[i] -= f0;
        });
    } else {
        Reader.ReadSectioned(s, fColumn, sections, false, [f0, divisor](double* p, std::size_t k) {
            for (std::size_t i = 0; i < k; ++i) p[i] = (p[i] - f0) / divisor;
        });
    }
    // d0 comes from the dissipation array's first value; its offset is multiplied by 1E-6,
    // matching the scale.
    const double d0 = PeekFirstArrayValue(s);
    dColumn.SetScale(1E-6);
    dColumn.SetOffset(d0 * 1E-6);
    Reader.ReadSectioned(s, dColumn, sections, false, [d0](double* p, std::size_t k) {
        for (std::size_t i = 0; i < k; ++i) p[i] -= d0;
    });
}

void ReadOptical(TGridData& Data, TStream& s, std::int32_t Sensor, TDateTime AcqStartTime, TArrayReader& Reader)
{
    // The first four signals get units "a.u." and the fifth "ng/cm2".
    static constexpr std::array<const char*, 5> kSignals{"PP", "PS", "XP", "XS", "Calc O3 Signal"};
    TDataColumns& columns = Data.DataColumns();
    ReadBlockHeader(KavelBlock::Optical, 0, s);
    ReadInteger(s);  // value count
    const std::int32_t sectionCount = ReadInteger(s);
    // No sections means the block adds no columns.
    if (sectionCount <= 0) return;
    const std::vector<TAcqSection> sections = ReadSections(s, sectionCount);
    // Each row must have 48 bytes still to come, for a time and five signals.
    RaiseRowCount(columns, SectionRows(sections), s, kOpticalRowBytes);

    TDataColumn& timeColumn = AppendColumn(columns);
    SetAcquisitionProperties(timeColumn, KavelTimeColumnName(Sensor), "s", "Time", Sensor);
    std::array<TDataColumn*, kSignals.size()> signalColumns{};
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        signalColumns[i] = &AppendColumn(columns);
        SetAcquisitionProperties(*signalColumns[i], kSignals[i], i < 4 ? "a.u." : "ng/cm2", kSignals[i], Sensor);
    }
    // Unlike harmonics, the optical block has a time column of its own, read before the five
    // signal arrays as the file orders them.
    Reader.ReadSectioned(s, timeColumn, sections, false, TKeepValues{});
    ConvertDaysToSeconds(timeColumn, AcqStartTime);
    for (TDataColumn* column : signalColumns) Reader.ReadSectioned(s, *column, sections, false, TKeepValues{});
}

void ReadSensor(TGridData& Data, TStream& s, std::int32_t Sensor, TDateTime AcqStartTime, TArrayReader& Reader)
{
    const std::uint16_t version = ReadBlockHeader(KavelBlock::Xtal, 2, s);
    // A harmonic block takes at least its header and three integers.
    const std::int32_t harmonics = ReadItemCount(s, 16);
    // Version 0 names a row count ahead of the data: the stored value plus one is taken, so 499
    // raises the document to 500 rows if at least 4000 bytes remain.
    if (version == 0) RaiseRowCount(Data.DataColumns(), static_cast<std::int64_t>(ReadInteger(s)) + 1, s, kNamedRowBytes);
    TDataColumn* timeColumn = nullptr;
    // timeColumn starts null and is shared by all harmonics of this sensor.
    for (std::int32_t h = 0; h < harmonics; ++h) ReadHarmonic(Data, s, Sensor, timeColumn, Reader);
    // The time column is named and formatted only after every harmonic was read, and only when
    // some harmonic had sections.
    if (timeColumn != nullptr) {
        timeColumn->SetName(KavelTimeColumnName(Sensor));
        SetTimeFormatForKavel401File(*timeColumn, AcqStartTime);
        timeColumn->SetXtal(Sensor);
    }
    // Optical data exists only from block version 2.
    if (version >= 2) ReadOptical(Data, s, Sensor, AcqStartTime, Reader);
}

std::vector<std::uint8_t> ReadFixedBytes(TStream& s, std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    s.ReadBuffer(bytes.data(), n);
    return bytes;
}

std::vector<std::uint8_t> ReadCountedRecord(TStream& s, std::size_t size)
{
    // The buffer is zeroed at the record's full size before ReadCountedBuffer fills it.
    std::vector<std::uint8_t> bytes(size, 0);
    ReadCountedBuffer(bytes.data(), size, s);
    return bytes;
}

// How far the read of a classic file got. A damaged file keeps only the
// parts read completely: a sensor cut off part way has its time column
// neither named nor converted and columns that stand for values never read.
struct TClassicReadState {
    // Part is the part being read when the read stopped; it is Done only after the whole body was
    // read.
    enum TPart { Header, Sensors, Temperatures, Notes, InstrumentInfo, Events, Done };
    TPart Part = Header;
    std::uint16_t Version = 0;
    std::int32_t SensorCount = -1;  // as the file gives it; -1 before it is read
    // The number of sensors read completely.
    std::int32_t SensorsRead = 0;
    std::int32_t KeptColumns = 0;  // the columns of the parts read completely
};

void ReadXtalData(TGridData& Data, TStream& Stream, TDateTime AcqStartTime, TClassicReadState* State)
{
    const std::uint16_t version = ReadBlockHeader(KavelBlock::XtalData, 1, Stream);
    // Each sensor needs at least the 4 bytes that are skipped below.
    const std::int32_t sensors = ReadItemCount(Stream, 4);
    if (State != nullptr) State->SensorCount = sensors;
    // Version 1 names a row count, read the same way as in ReadSensor.
    if (version >= 1) RaiseRowCount(Data.DataColumns(), static_cast<std::int64_t>(ReadInteger(Stream)) + 1, Stream, kNamedRowBytes);
    // One 4-byte value per sensor, which is not used.
    Stream.Skip(static_cast<std::int64_t>(sensors) * 4);
    // One reader for all sensors, so its piece buffer is reused.
    TArrayReader reader;
    for (std::int32_t sensor = 1; sensor <= sensors; ++sensor) {
        ReadSensor(Data, Stream, sensor, AcqStartTime, reader);
        // Recorded after each complete sensor, so KeepCompleteParts keeps that sensor's columns if
        // a later one is cut off.
        if (State != nullptr) {
            State->SensorsRead = sensor;
            State->KeptColumns = Data.DataColumns().ColCount();
        }
    }
}

void ReadFileBody(TGridData& Data, TStream& s, TClassicReadState& State)
{
    // completed(next) records that every part before next was read, together with the column count
    // it left.
    const auto completed = [&Data, &State](TClassicReadState::TPart next) {
        State.Part = next;
        State.KeptColumns = Data.DataColumns().ColCount();
    };
    const TKavel401FileHeader header = ReadKavelFileInfoFromStream(s);
    State.Version = header.Version;
    completed(TClassicReadState::Sensors);
    ReadXtalData(Data, s, header.StartAcqTime, &State);
    completed(TClassicReadState::Temperatures);
    // Each later part exists only from a certain file version: temperatures from 1, notes from 2,
    // instrument information from 3 and events from 4. A skipped part still counts as completed.
    if (header.Version >= 1) ReadKavel4TemperatureData(Data, s, header.StartAcqTime);
    completed(TClassicReadState::Notes);
    if (header.Version >= 2) Data.Notes().ReadFromStream(s);
    completed(TClassicReadState::InstrumentInfo);
    if (header.Version >= 3) ReadKavelInstrumentInfo(Data, s);
    completed(TClassicReadState::Events);
    if (header.Version >= 4) {
        // The flag is cleared before the events are read.
        Data.LiqHndlr().FLiqHndlrSeriesIsNorda = false;
        Data.LiqHndlr().ReadLiqHndlrInfoFromStream(s, true, 0.0);
    }
    completed(TClassicReadState::Done);
}

// Drops the columns of the part the damage cut off, and the rows only that
// part had raised the document to.
void KeepCompleteParts(TGridData& Data, const TClassicReadState& State)
{
    TDataColumns& columns = Data.DataColumns();
    // Columns are deleted from the last one down, so the remaining indexes stay valid.
    for (std::int32_t c = columns.ColCount(); c > State.KeptColumns; --c) columns.DeleteColumn(c);
    // lastRow becomes the highest row holding a value in any kept column. Each column is scanned
    // from the top down only until it passes the current lastRow, and the bound keeps r inside the
    // value array. Example: columns filled to rows 500 and 320, in a document raised to 900 by a
    // cut-off sensor, give 500.
    std::int32_t lastRow = 0;
    for (std::int32_t c = 1; c <= columns.ColCount(); ++c) {
        TDataColumn& column = *columns.GetColumnByIndex(c);
        const std::span<const double> values = std::as_const(column).ValuesAsDouble();
        for (std::int32_t r = std::min<std::int32_t>(column.RowCount(), static_cast<std::int32_t>(values.size()) - 1); r > lastRow; --r) {
            if (!IsEmptyValue(values[static_cast<std::size_t>(r)])) {
                lastRow = r;
                break;
            }
        }
    }
    // Only shrinks the document; with no kept values it falls to 0 rows.
    if (lastRow < columns.RowCount()) columns.SetRowCount(lastRow);
}

// ["a", "b", "c"] gives "a, b and c"; one part gives "a"; no parts give an empty text.
std::string JoinParts(const std::vector<std::string>& Parts)
{
    std::string text;
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        if (i > 0) text += i + 1 == Parts.size() ? " and " : ", ";
        text += Parts[i];
    }
    return text;
}

// (1, 1) gives "sensor 1", (1, 2) gives "sensors 1 and 2", and (3, 6) gives "sensors 3 to 6".
std::string SensorRange(std::int32_t First, std::int32_t Last)
{
    if (First == Last) return "sensor " + std::to_string(First);
    return "sensors " + std::to_string(First) + (Last == First + 1 ? " and " : " to ") + std::to_string(Last);
}

// What a damaged file gave and what it did not, for the user.
std::string DescribeDamage(const TGridData& Data, const TClassicReadState& State)
{
    // Checked after the trim: nothing survived.
    if (Data.DataColumns().ColCount() == 0) return "The file is damaged; none of its data could be read.";
    static constexpr std::array<const char*, 4> kLaterParts{"the temperatures", "the notes", "the instrument information",
                                                            "the liquid-handler events"};
    std::vector<std::string> read;
    std::vector<std::string> lost;
    if (State.SensorsRead > 0) {
        // The row count is taken after KeepCompleteParts.
        read.push_back(SensorRange(1, State.SensorsRead) + " with " + std::to_string(Data.DataColumns().RowCount()) + " rows");
    }
    // Stopped inside the sensors: the unread ones are named when the count was read. Otherwise,
    // with SensorCount still -1, a general phrase is used.
    if (State.Part == TClassicReadState::Sensors) {
        if (State.SensorCount > State.SensorsRead)
            lost.push_back(SensorRange(State.SensorsRead + 1, State.SensorCount));
        else
            lost.push_back("the sensor data");
    }
    for (std::size_t i = 0; i < kLaterParts.size(); ++i) {
        // Index i stands for the part Temperatures + i; a part before the one that stopped was
        // read, the others were lost.
        const auto part = static_cast<TClassicReadState::TPart>(TClassicReadState::Temperatures + static_cast<int>(i));
        // A file of an older version has no such part.
        if (static_cast<std::size_t>(State.Version) < i + 1) break;
        (part < State.Part ? read : lost).push_back(kLaterParts[i]);
    }
    return "The file is damaged: only " + JoinParts(read) + " could be read; " + JoinParts(lost) + " could not.";
}

// Reads the body; on damage keeps the parts read completely and tells what
// they are after the reader's error.
template <class Open>
bool ReadClassicFile(TGridData& Data, IProgress* Progress, std::string* ErrorText, const Open& OpenStream)
{
    // Declared outside the try so the handlers can use it.
    TClassicReadState state;
    try {
        // Opening the stream and checking its header also run inside the try; such a failure
        // leaves the state at Header with no columns kept.
        OpenStream([&](TStream& stream) {
            TProgressStream s(stream, Progress);
            ReadFileBody(Data, s, state);
            // Finish runs only after the whole body was read.
            s.Finish();
        });
    } catch (const EOperationCancelled&) {
        // A cancel passes on unchanged, without trimming or describing.
        throw;
    } catch (const std::exception& e) {
        // On other failures the partial document stays, trimmed. The error text is the reader's
        // message, a line break and the description, and the result is false.
        KeepCompleteParts(Data, state);
        if (ErrorText != nullptr) *ErrorText = std::string(e.what()) + "\n" + DescribeDamage(Data, state);
        return false;
    }
    return true;
}

}  // namespace

std::string KavelFColumnName(std::int32_t Sensor, std::int64_t Overtone)
{
    // Sensor 2, overtone 5 gives "F_2:5"; the D and time names follow the same pattern, "D_2:5"
    // and "Time_2".
    return "F_" + std::to_string(Sensor) + ":" + std::to_string(Overtone);
}

std::string KavelDColumnName(std::int32_t Sensor, std::int64_t Overtone)
{
    return "D_" + std::to_string(Sensor) + ":" + std::to_string(Overtone);
}

std::string KavelTimeColumnName(std::int32_t Sensor)
{
    return "Time_" + std::to_string(Sensor);
}

TKavel401FileHeader ReadKavelFileInfoFromStream(TStream& Stream)
{
    TKavel401FileHeader header;
    // Two integers come before the block header.
    header.ChamberType = ReadInteger(Stream);
    header.InstrFamily = ReadInteger(Stream);
    header.Version = ReadBlockHeader(KavelBlock::FileInfo, 6, Stream);
    header.ChamberID = ReadAnsiText(Stream);
    // The start time is stored only below version 6; otherwise it keeps the value
    // TKavel401FileHeader gives it.
    if (header.Version < 6) header.StartAcqTime = ReadDouble(Stream);
    SkipSettingsStore(Stream);
    return header;
}

void ReadKavel4XtalData(TGridData& Data, TStream& Stream, TDateTime AcqStartTime)
{
    // Reads the same data without tracking progress for damage reports.
    ReadXtalData(Data, Stream, AcqStartTime, nullptr);
}

void ReadKavel4TemperatureData(TGridData& Data, TStream& Stream, TDateTime AcqStartTime)
{
    TDataColumns& columns = Data.DataColumns();
    TArrayReader reader;
    ReadBlockHeader(KavelBlock::TemperatureHeader, 0, Stream);
    // The header and trace blocks are consumed but not kept. A trace of version 1 or later has an
    // extra byte, and a positive integer means two double arrays and a raw block follow, all
    // skipped.
    const std::uint16_t traceVersion = ReadBlockHeader(KavelBlock::TemperatureTrace, 1, Stream);
    if (traceVersion >= 1) ReadByte(Stream);
    if (ReadInteger(Stream) > 0) {
        SkipDoubleArray(Stream);
        SkipDoubleArray(Stream);
        SkipRawBlock(Stream);
    }

    const std::uint16_t version = ReadBlockHeader(KavelBlock::Temperature, 1, Stream);
    // Version 0 holds one time array and one temperature array, present only when a positive
    // integer precedes them.
    if (version == 0) {
        if (ReadInteger(Stream) <= 0) return;
        TDataColumn& timeColumn = AppendColumn(columns);
        SetAcquisitionProperties(timeColumn, "Tact Time", "s", "TempTime", 255);
        TDataColumn& tempColumn = AppendColumn(columns);
        SetAcquisitionProperties(tempColumn, "Tact", "Celsius", "ActTemp", 255);
        // Each array raises the row count as needed; the times are converted before the
        // temperatures are read.
        reader.ReadFromFirstRow(Stream, columns, timeColumn);
        ConvertDaysToSeconds(timeColumn, AcqStartTime);
        reader.ReadFromFirstRow(Stream, columns, tempColumn);
        return;
    }

    // Each channel has at least its name item.
    const std::int32_t channels = ReadItemCount(Stream, 6);
    // A value below 1 means there are no arrays, so only the channel names are consumed.
    if (ReadInteger(Stream) < 1) {
        for (std::int32_t i = 0; i < channels; ++i) ReadAnsiText(Stream);
        return;
    }
    TDataColumn& timeColumn = AppendColumn(columns);
    timeColumn.SetName("Meas. Temp. Time");
    reader.ReadFromFirstRow(Stream, columns, timeColumn);
    // All channels share this time column, formatted by the user's time preference.
    SetTimeFormatForKavel401File(timeColumn, AcqStartTime);
    // Each channel's column is made only once its array is there: a damaged
    // channel count then ends at the first missing array instead of sizing
    // thousands of columns first.
    std::vector<TDataColumn*> tempColumns;
    for (std::int32_t i = 0; i < channels; ++i) {
        // The array's tag and count are checked before its column is made, then the position is
        // restored so ReadFromFirstRow reads the array whole.
        const std::int64_t arrayStart = Stream.Position();
        ReadArrayCount(Stream);
        Stream.Seek(arrayStart);
        TDataColumn& column = AppendColumn(columns);
        column.SetUnits("Celsius");
        column.SetXtal(255);
        column.SetModelType(1);
        tempColumns.push_back(&column);
        reader.ReadFromFirstRow(Stream, columns, column);
    }
    // The names follow all arrays, in channel order. A name that SameColumnName matches to "TACT"
    // gets the modeling ID ActTemp.
    for (TDataColumn* column : tempColumns) {
        const std::string name = ReadAnsiText(Stream);
        column->SetName(name);
        if (SameColumnName(name, "TACT")) column->SetModelingID("ActTemp");
    }
}

void ReadKavelInstrumentInfo(TGridData& Data, TStream& Stream)
{
    const std::uint16_t version = ReadBlockHeader(KavelBlock::InstrumentInfo, 2, Stream);
    TInstrumentInfo info;
    // From version 2 the version text is stored wide; before that, as ANSI text.
    info.FOpenedFileVersionString = version >= 2 ? ReadWideTextAsBytes(Stream) : ReadAnsiText(Stream);
    // Version 0 always has the records; later versions state it with a boolean.
    const bool hasRecords = version == 0 || ReadBoolean(Stream);
    if (hasRecords) {
        info.FOpenedFileGetEpromBootVersion = ReadFixedBytes(Stream, 8);
        info.FOpenedFileGetBootFileVersion = ReadFixedBytes(Stream, 8);
        info.FOpenedFileConfigEPROM = ReadCountedRecord(Stream, 62);
        info.FOpenedFileCalibrateEPROM = ReadCountedRecord(Stream, 124);
        info.FOpenedFileStatisticsEPROM = ReadCountedRecord(Stream, 92);
        info.FOpenedFileBootstatEPROM = ReadCountedRecord(Stream, 14);
    }
    // A fresh record replaces the document's, so nothing from an earlier file survives, and absent
    // records keep their defaults.
    Data.InstrumentInfo() = std::move(info);
}

void SetTimeFormatForKavel401File(TDataColumn& ACol, TDateTime AcqStartTime)
{
    ACol.SetModelType(1);
    ACol.SetModelingID("Time");
    const TDocumentPreferences& preferences = DocumentPreferences();
    // With auto-scaling off, the values stay in days and only the units are set.
    if (preferences.DoNotAutoScaleKavel401Files) {
        ACol.SetUnits("days");
        return;
    }
    double factor = 0;
    const char* units = nullptr;
    // Formats 0, 1 and 2 choose seconds, minutes or hours per day; any other value returns with
    // only the model type and modeling ID set. Example: format 1 with a start of 2.5 days gives an
    // offset of 2.5 × 1440 = 3600 minutes.
    switch (preferences.DefaultKavel401TimeFormat) {
        case 0:
            factor = 86400.0;
            units = "s";
            break;
        case 1:
            factor = 1440.0;
            units = "minutes";
            break;
        case 2:
            factor = 24.0;
            units = "hrs";
            break;
        default:
            return;
    }
    ACol.SetNewOffsetAndScale(AcqStartTime, 1.0 / factor);
    ACol.SetScale(1.0);
    ACol.SetOffset(AcqStartTime * factor);
    ACol.SetUnits(units);
}

bool LoadOvoKavelStream(TGridData& Data, TStream& Stream, const std::string& FileName, IProgress* Progress, std::string* ErrorText)
{
    return ReadClassicFile(Data, Progress, ErrorText, [&](const auto& Read) {
        // The header check runs inside ReadClassicFile's handlers, like the body.
        CheckFileHeader(Stream, FileName, kAcquisitionFileHeader, kAcquisitionFileID);
        Read(Stream);
    });
}

bool LoadOvoKavelFile(TGridData& Data, const std::string& FileName, IProgress* Progress, std::string* ErrorText)
{
    return ReadClassicFile(Data, Progress, ErrorText, [&](const auto& Read) {
        // The file stream is owned here and closed when the lambda returns, after the body and
        // Finish.
        const std::unique_ptr<TFileStream> stream = OpenAcquisitionTaggedFile(FileName);
        Read(*stream);
    });
}

}  // namespace kelvix
