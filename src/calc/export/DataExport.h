#pragma once
// Taking a data document out of the program: which cells are exported, the
// delimited text form and the ".xls" record form.

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream/Stream.h"

namespace kelvix {

class TGridData;
class IProgress;

// Exports report their progress every so many rows.
inline constexpr std::size_t kExportProgressRows = 4096;

// The cells an export writes: the document rows in ascending order and the
// columns StartCol..StopCol (1-based, inclusive).
struct TExportRange {
    std::vector<std::int32_t> RowIndexes;
    std::int32_t StartCol = 1;
    std::int32_t StopCol = 0;

    std::int32_t ColCount() const { return StopCol >= StartCol ? StopCol - StartCol + 1 : 0; }
    std::int32_t RowCount() const { return static_cast<std::int32_t>(RowIndexes.size()); }
};

struct TExportRangeOptions {
    // "Export only selected cells" as the dialog shows it; the columns follow
    // the selection only while the box is also enabled.
    bool OnlySelection = false;
    bool OnlySelectionEnabled = true;
    bool InclMasked = false;
};

// Rows of the range whose tag is shown by the data window (masked ones only
// with InclMasked) and that hold a value in any column of the document.
// With a selection its grid rows are taken as the document rows they show,
// so that exactly the selected cells are exported.
TExportRange GetExportRange(const TGridData& GridData, const TExportRangeOptions& Options);

// The value arrays of the exported columns (index = document row); checks
// that the range lies inside the document.
std::vector<const double*> ExportColumnValues(const TGridData& GridData, const TExportRange& Range);

// ---- delimited text ----------------------------------------------------------

// The delimiter choices of the export dialog, in the order of its items.
enum class TExportDelimiter : std::int32_t { edTab = 0, edComma = 1, edColon = 2, edSemicolon = 3, edSpace = 4, edSpecial = 5 };
// The separator of a choice; Special gives SpecialText as it stands.
std::string ExportDelimiterText(TExportDelimiter Delimiter, const std::string& SpecialText);

// The names line (with InclColNames) and one line per exported row, values
// in the general form with the user's decimal separator and empty text for
// a cell without value, lines ended by CR LF except the last one. Texts go
// out in the user's 8-bit code page.
// Every export reports the rows written to Progress (may be null) and
// raises EOperationCancelled when it cancels; a file that is replaced only
// once complete then stays as it was.
void WriteText(const TGridData& GridData, const TExportRange& Range, const std::string& TextDelimiter, bool InclColNames, TStream& Stream,
               IProgress* Progress = nullptr);
// The same into a file that is replaced only once it is complete.
void SaveTextFile(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, const std::string& TextDelimiter,
                  bool InclColNames, IProgress* Progress = nullptr);

// ---- ".xls" records --------------------------------------------------------------

inline constexpr std::int32_t kXlsMaxRows = 65534;
inline constexpr std::int32_t kXlsMaxCols = 65534;

// "Cannot export more than <Limit> rows to Excel format." (or columns) as
// an assertion failure when the range does not fit.
void CheckExcelLimits(const TExportRange& Range, std::int32_t MaxRows, std::int32_t MaxCols);

// Beginning of file, dimensions, the name row (with InclColNames), one
// number cell per cell with a value, end of file; little-endian. Checks the
// limits before anything is written.
void WriteXls(const TGridData& GridData, const TExportRange& Range, bool InclColNames, TStream& Stream, IProgress* Progress = nullptr);
void SaveXlsFile(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, bool InclColNames,
                 IProgress* Progress = nullptr);

// Record numbers of the ".xls" form.
namespace XlsRecord {
inline constexpr std::uint16_t Bof = 0x0809;
inline constexpr std::uint16_t Dimensions = 0x0200;
inline constexpr std::uint16_t Label = 0x0004;
inline constexpr std::uint16_t Number = 0x0003;
inline constexpr std::uint16_t Eof = 0x000A;
}  // namespace XlsRecord

}  // namespace kelvix
