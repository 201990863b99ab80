/*
 * Builds the file names the export works with: the proposed name without its extension, an
 * absolute form of a chosen name, and a fresh folder for the temporary work book.
 */
#include "calc/export/ExportFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <vector>

#include "core/base/Errors.h"

namespace kelvix {

namespace fs = std::filesystem;

std::string RemoveFileExtension(const std::string& FileName)
{
    // Example: "out/data.v2.txt" gives "out/data.v2", while "out.d/data" and ".profile" come back
    // unchanged.
    for (std::size_t i = FileName.size(); i-- > 0;) {
        const char c = FileName[i];
        if (c == '\\' || c == '/') return FileName;
        if (c == '.') return i == 0 ? FileName : FileName.substr(0, i);
    }
    return FileName;
}

std::string AbsoluteFileName(const std::string& FileName)
{
    if (FileName.empty()) return FileName;
    std::error_code ec;
    const fs::path path = fs::absolute(fs::path(FileName), ec);
    // On any failure of the conversion the name is returned as given.
    return ec ? FileName : path.string();
}

std::string MakeTemporaryExportFolder()
{
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    const std::string pattern = (base / "kelvix-export-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp replaces the six X characters with a unique suffix and creates the folder; on
    // failure the error names the pattern, not a final name.
    if (::mkdtemp(name.data()) == nullptr) {
        throw Exception("Cannot create folder \"" + pattern + "\". " + std::strerror(errno));
    }
    return name.data();
}

}  // namespace kelvix
