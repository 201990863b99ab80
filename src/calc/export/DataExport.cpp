/*
 * Writes a document's cells to tab- or otherwise-delimited text or to a single-sheet Excel binary
 * file. GetExportRange chooses the columns and the data row numbers to export, ExportColumnValues
 * gives one value array per column, and WriteText or WriteXls walks the rows in range order.
 * Output is buffered and written in pieces of about kChunkSize bytes, and progress is checked
 * every kExportProgressRows rows and once at the end. The Save functions write through
 * TSafeFileWriter and commit only after writing returns normally.
 */
#include "calc/export/DataExport.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>

#include "calc/export/ExportFiles.h"
#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "core/base/Locale.h"
#include "core/document/GridData.h"
#include "core/document/SafeFileWriter.h"
#include "core/document/ValueText.h"

namespace kelvix {

namespace {

// Output goes to the stream in pieces of about this size.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// Collects bytes in memory and writes them to the stream in one call per chunk; multi-byte values
// are stored low byte first.
class TByteWriter {
public:
    explicit TByteWriter(TStream& Stream) : FStream(Stream) { FData.reserve(kChunkSize + 512); }
    void U8(std::uint8_t v) { FData.push_back(v); }
    // Only the low 16 bits are written: U16(0x1234) pushes 0x34 then 0x12.
    void U16(std::uint32_t v)
    {
        FData.push_back(static_cast<std::uint8_t>(v & 0xFF));
        FData.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    void F64(double v)
    {
        // Writes the double's 64 bits as they are, low byte first.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) FData.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF));
    }
    void Bytes(const std::string& s) { FData.insert(FData.end(), s.begin(), s.end()); }
    void FlushIfFull()
    {
        // Called once per row, so a chunk can go past kChunkSize by at most one row of records;
        // the reserve leaves room for that.
        if (FData.size() >= kChunkSize) Flush();
    }
    void Flush()
    {
        if (!FData.empty()) FStream.Write(FData.data(), FData.size());
        FData.clear();
    }

private:
    TStream& FStream;
    std::vector<std::uint8_t> FData;
};

}  // namespace

std::vector<const double*> ExportColumnValues(const TGridData& GridData, const TExportRange& Range)
{
    const std::int32_t rows = GridData.DataRowCount();
    // Row numbers must lie between 1 and the document's row count; the columns are not checked.
    for (const std::int32_t r : Range.RowIndexes) KX_ASSERT(r >= 1 && r <= rows, "Export row outside the document");
    std::vector<const double*> values;
    for (std::int32_t c = Range.StartCol; c <= Range.StopCol; ++c) {
        // The arrays are indexed by data row number directly, as RowIndexes holds them.
        values.push_back(GridData.DataColumns().GetColumnByIndex(c)->ValuesAsDouble().data());
    }
    return values;
}

TExportRange GetExportRange(const TGridData& GridData, const TExportRangeOptions& Options)
{
    TExportRange range;
    const TGridRect selection = GridData.GridSelection();
    // The columns narrow to the selection only when both flags are set, while the rows below
    // follow OnlySelection alone. A selection from column 0 to 99 in a 10-column grid gives
    // columns 1 to 10.
    if (Options.OnlySelection && Options.OnlySelectionEnabled) {
        range.StartCol = std::max(selection.Left, 1);
        range.StopCol = std::min(selection.Right, GridData.ColCount());
    } else {
        range.StartCol = 1;
        range.StopCol = GridData.ColCount();
    }

    TRowTags tags = GridData.RowVisibility();
    // A copy of the visibility tags, so masked rows are left out of this export only.
    if (!Options.InclMasked) tags.Exclude(TRowTag::rtMasked);
    if (Options.OnlySelection) {
        // The grid shows exactly the rows whose tag is visible, so the
        // visible document rows between the first and the last selected one
        // are the selected rows.
        const std::int32_t top = std::max(selection.Top, 1);
        const std::int32_t bottom = std::min(selection.Bottom, GridData.GridRowCount());
        // An empty selection or grid, where top > bottom, leaves RowIndexes empty.
        if (top <= bottom) {
            GridData.GetRowIndexesWithValue(range.RowIndexes, GridData.GridRowToDataRow(top), tags, GridData.GridRowToDataRow(bottom));
        }
    } else {
        GridData.GetRowIndexesWithValue(range.RowIndexes, 1, tags, GridData.DataRowCount());
    }
    return range;
}

std::string ExportDelimiterText(TExportDelimiter Delimiter, const std::string& SpecialText)
{
    switch (Delimiter) {
        case TExportDelimiter::edTab:
            return "\t";
        case TExportDelimiter::edComma:
            return ",";
        case TExportDelimiter::edColon:
            return ":";
        case TExportDelimiter::edSemicolon:
            return ";";
        case TExportDelimiter::edSpace:
            return " ";
        case TExportDelimiter::edSpecial:
            // Only edSpecial uses the caller's text; a value outside the enumeration gives an
            // empty delimiter.
            return SpecialText;
    }
    return {};
}

void WriteText(const TGridData& GridData, const TExportRange& Range, const std::string& TextDelimiter, bool InclColNames, TStream& Stream,
               IProgress* Progress)
{
    const IUserLocale& locale = UserLocale();
    const char decimal = locale.DecimalSeparator();
    const std::string delimiter = locale.StringToAnsi(TextDelimiter);
    const std::vector<const double*> values = ExportColumnValues(GridData, Range);
    const std::size_t cols = values.size();

    // Lines are joined by CR LF rather than ended by it: that is the text
    // without its last line break.
    const std::size_t rowCapacity = 2 + cols * (kValueTextCapacity + delimiter.size());
    const std::size_t capacity = kChunkSize + rowCapacity;
    const auto buffer = std::make_unique<char[]>(capacity);
    char* const begin = buffer.get();
    char* p = begin;
    bool firstLine = true;

    if (InclColNames) {
        std::string names;
        for (std::int32_t c = Range.StartCol; c <= Range.StopCol; ++c) {
            // The header joins names with the raw delimiter and converts the whole line, while the
            // rows use the converted delimiter.
            if (c > Range.StartCol) names += TextDelimiter;
            names += GridData.GetColName(c);
        }
        const std::string ansi = locale.StringToAnsi(names);
        Stream.Write(ansi.data(), ansi.size());
        firstLine = false;
    }

    const char* const delim = delimiter.data();
    const std::size_t delimSize = delimiter.size();
    const std::size_t rows = Range.RowIndexes.size();
    for (std::size_t i = 0; i < rows; ++i) {
        if (i % kExportProgressRows == 0) CheckProgress(Progress, i, rows);
        const std::int32_t row = Range.RowIndexes[i];
        // With column names, the first data row also gets a CR LF before it: names and two rows
        // give "names CR LF row1 CR LF row2", with no break at the end.
        if (!firstLine) {
            *p++ = '\r';
            *p++ = '\n';
        }
        firstLine = false;
        const auto r = static_cast<std::size_t>(row);
        for (std::size_t c = 0; c < cols; ++c) {
            if (c > 0) {
                if (delimSize == 1) {
                    *p++ = *delim;
                } else {
                    std::memcpy(p, delim, delimSize);
                    p += delimSize;
                }
            }
            const double v = values[c][r];
            // An empty cell writes nothing between its delimiters: values a, empty, b with ";"
            // give "a;;b".
            if (!IsEmptyValue(v)) p += FormatValueGeneral15(v, decimal, p);
        }
        if (static_cast<std::size_t>(p - begin) >= kChunkSize) {
            Stream.Write(begin, static_cast<std::size_t>(p - begin));
            p = begin;
        }
    }
    if (p != begin) Stream.Write(begin, static_cast<std::size_t>(p - begin));
    // Progress ends at rows of rows even for an empty range.
    CheckProgress(Progress, rows, rows);
}

void SaveTextFile(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, const std::string& TextDelimiter,
                  bool InclColNames, IProgress* Progress)
{
    TSafeFileWriter file(AbsoluteFileName(FileName));
    // If writing throws, Commit is not reached.
    WriteText(GridData, Range, TextDelimiter, InclColNames, file.Stream(), Progress);
    file.Commit();
}

void CheckExcelLimits(const TExportRange& Range, std::int32_t MaxRows, std::int32_t MaxCols)
{
    if (Range.RowCount() > MaxRows) {
        // The limits are checked on the range, rows and columns each, before any byte is written.
        throw EAssertionFailed("Cannot export more than " + std::to_string(MaxRows) + " rows to Excel format.");
    }
    if (Range.ColCount() > MaxCols) {
        throw EAssertionFailed("Cannot export more than " + std::to_string(MaxCols) + " columns to Excel format.");
    }
}

void WriteXls(const TGridData& GridData, const TExportRange& Range, bool InclColNames, TStream& Stream, IProgress* Progress)
{
    CheckExcelLimits(Range, kXlsMaxRows, kXlsMaxCols);
    const std::vector<const double*> values = ExportColumnValues(GridData, Range);
    const auto cols = static_cast<std::uint32_t>(values.size());
    const std::uint32_t firstRow = InclColNames ? 1 : 0;
    TByteWriter out(Stream);

    // Each record is a 16-bit type and a 16-bit length of the bytes after it; here that is four
    // 16-bit fields, 8 bytes.
    out.U16(XlsRecord::Bof);
    out.U16(8);
    out.U16(0x0000);
    out.U16(0x0010);  // work sheet
    out.U16(0x0000);
    out.U16(0x0000);

    out.U16(XlsRecord::Dimensions);
    // Five 16-bit fields make 10 bytes. With column names the last row counts one more: 100 data
    // rows give 101.
    out.U16(10);
    out.U16(0);
    out.U16(static_cast<std::uint32_t>(Range.RowCount()) + firstRow);
    out.U16(0);
    out.U16(cols);
    out.U16(0);

    if (InclColNames) {
        const IUserLocale& locale = UserLocale();
        for (std::uint32_t c = 0; c < cols; ++c) {
            std::string name = locale.StringToAnsi(GridData.GetColName(Range.StartCol + static_cast<std::int32_t>(c)));
            // The length goes in one byte, so names are cut to 255 bytes.
            if (name.size() > 255) name.resize(255);
            out.U16(XlsRecord::Label);
            // Row, column and three bytes make 8, plus the name's bytes.
            out.U16(8 + static_cast<std::uint32_t>(name.size()));
            out.U16(0);
            // Sheet columns count from 0 relative to the range, not the document.
            out.U16(c);
            out.U8(0);
            out.U8(0);
            out.U8(0);
            out.U8(static_cast<std::uint8_t>(name.size()));
            out.Bytes(name);
        }
    }

    std::uint32_t row = firstRow;
    const std::size_t rows = Range.RowIndexes.size();
    for (std::size_t i = 0; i < rows; ++i) {
        if (i % kExportProgressRows == 0) CheckProgress(Progress, i, rows);
        const auto r = static_cast<std::size_t>(Range.RowIndexes[i]);
        for (std::uint32_t c = 0; c < cols; ++c) {
            const double v = values[c][r];
            if (IsEmptyValue(v)) continue;
            out.U16(XlsRecord::Number);
            // Row 2, column 2, three bytes and the 8-byte double make 15.
            out.U16(15);
            out.U16(row);
            out.U16(c);
            out.U8(0);
            out.U8(0);
            out.U8(0);
            out.F64(v);
        }
        // Every exported row takes a sheet row, even when all its cells are empty and no record is
        // written for it.
        ++row;
        out.FlushIfFull();
    }

    out.U16(XlsRecord::Eof);
    out.U16(0);
    // The final flush writes whatever the last rows left below a full chunk.
    out.Flush();
    CheckProgress(Progress, rows, rows);
}

void SaveXlsFile(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, bool InclColNames, IProgress* Progress)
{
    // Refused before the file is touched, so a file that was there stays.
    CheckExcelLimits(Range, kXlsMaxRows, kXlsMaxCols);
    TSafeFileWriter file(AbsoluteFileName(FileName));
    WriteXls(GridData, Range, InclColNames, file.Stream(), Progress);
    file.Commit();
}

}  // namespace kelvix
