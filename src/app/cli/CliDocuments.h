#pragma once
// Opening files as the program would with its default preferences, for the
// headless commands.

#include <memory>
#include <string>
#include <vector>

#include "core/document/GridData.h"

namespace kelvix::cli {

// Loads the file; a file with several sensors gives one document per
// sensor unless `split` is false. Raises Exception with the reader's
// message when the file cannot be read.
std::vector<std::unique_ptr<TGridData>> OpenDocuments(const std::string& fileName, bool split);

std::string FileTypeName(TKFileType type);

}  // namespace kelvix::cli
