// Which reader takes a file of another instrument, by its extension.

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

#include "core/base/Errors.h"
#include "import/foreign/ForeignTable.h"

namespace kelvix {
namespace {

// Takes the extension from the last dot, but only when that dot follows the last slash or
// backslash, so "data.v2/run" has none. It lowercases the extension before comparing, so ".CSV"
// matches ".csv".
bool HasExtension(const std::string& fileName, std::initializer_list<const char*> extensions)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return extension == e; });
}

}  // namespace

bool IsDelimitedTextFile(const std::string& fileName) { return HasExtension(fileName, {".csv", ".tsv", ".txt"}); }

bool IsWorkbookFile(const std::string& fileName) { return HasExtension(fileName, {".xlsx"}); }

// Workbooks are tried first, then delimited text. Any other extension throws Exception naming the
// file, before any byte is read.
TForeignTable ReadForeignTable(const std::string& fileName, const TForeignReadOptions& options, std::size_t maxRows,
                               IProgress* progress)
{
    if (IsWorkbookFile(fileName)) return ReadWorkbookFile(fileName, options, maxRows, progress);
    if (IsDelimitedTextFile(fileName)) return ReadDelimitedFile(fileName, options, maxRows, progress);
    throw Exception("The file \"" + fileName + "\" is neither delimited text nor a workbook");
}

}  // namespace kelvix
