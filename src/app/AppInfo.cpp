/*
 * Joins the program name and version with one space.
 */
#include "app/AppInfo.h"

#include "app/Version.h"

namespace kelvix {

std::string ProgramTitle() { return std::string(kProgramName) + " " + kProgramVersion; }

}  // namespace kelvix
