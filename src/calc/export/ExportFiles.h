#pragma once
// File names of the export: the proposed name and where files go.

#include <string>

namespace kelvix {

// The file name without its extension: searching backwards for a full
// stop, a path separator met first means there is none, and a full stop at
// the first position counts as none either; the folder part stays.
std::string RemoveFileExtension(const std::string& FileName);

// A relative name against the current folder (the export's files never go
// to the program's folder as the program's own data files may).
std::string AbsoluteFileName(const std::string& FileName);

// A new empty folder of its own under the system's temporary folder.
std::string MakeTemporaryExportFolder();

}  // namespace kelvix
