#pragma once
// The exported cells as an ".xlsx" work book: the same cells as the ".xls"
// form (name row, numbers, no cell where a value is missing), without its
// row limit.

#include <cstdint>
#include <string>

#include "calc/export/DataExport.h"

namespace kelvix {

class TGridData;

// A sheet holds 1,048,576 rows; one is kept for the names.
inline constexpr std::int32_t kXlsxMaxRows = 1048575;
inline constexpr std::int32_t kXlsxMaxCols = 16384;

// Writes the work book to FileName as it stands (the file is made anew).
// A range beyond the sheet's limits fails as the ".xls" form does; a
// failure of the writer raises EWriteError with its reason.
// Progress and cancel as for the other exports (DataExport.h).
void WriteXlsx(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, bool InclColNames,
               IProgress* Progress = nullptr);
// The same through a temporary file in the same folder that replaces
// FileName only once it is complete.
void SaveXlsxFile(const std::string& FileName, const TGridData& GridData, const TExportRange& Range, bool InclColNames,
                  IProgress* Progress = nullptr);
// Writes the work book as "<document name>.xlsx" in a new folder of its own
// under the system's temporary folder, for a spreadsheet program to open;
// returns its path. The file is left for that program.
std::string WriteTemporaryXlsx(const TGridData& GridData, const TExportRange& Range, bool InclColNames, IProgress* Progress = nullptr);

}  // namespace kelvix
