#pragma once

#include <string>

namespace kelvix {

// "Kelvix <version>" as shown by --version and the about box.
std::string ProgramTitle();

}  // namespace kelvix
