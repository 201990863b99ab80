#pragma once
// Describing another instrument's export as JSON: how it was read and what
// each of its columns is taken for (import and info).

#include <vector>

#include "app/cli/Json.h"
#include "import/foreign/ForeignTable.h"

namespace kelvix {
class TDataColumn;
}

namespace kelvix::cli {

const char* ForeignDelimiterWord(TForeignDelimiter delimiter);
const char* ForeignDecimalWord(TForeignDecimal decimal);
const char* ForeignKindWord(TForeignCellKind kind);
// "delimiter", "decimal", "header_line", the sheets of a work book and "rows".
void WriteForeignReading(TJsonWriter& j, const TForeignTable& table);
// "columns": caption, kind and, with a mapping, the role of each column.
void WriteForeignColumns(TJsonWriter& j, const TForeignTable& table, const std::vector<TForeignColumnMap>& mapping);
// One column of a data document as `info` describes it (the imported
// documents are described the same way).
void WriteDataColumn(TJsonWriter& j, const TDataColumn& col);

}  // namespace kelvix::cli
