#pragma once
// Where the program finds its own read-only files and where it keeps the
// user's files.

#include <array>
#include <string>

namespace kelvix {

inline constexpr const char* kHelpFileName = "Kelvix.chm";
inline constexpr std::array<const char*, 3> kPlotTemplateFiles{"KelvixLineTemplate.kps", "KelvixScatterTemplate.kps",
                                                               "KelvixDoubleYTemplate.kps"};

// The folder of the program's read-only files (help, plot templates,
// guides), ending in "/": "<prefix>/share/kelvix/" when the program runs as
// installed in "<prefix>/bin", else the executable's own folder (a build
// tree or an unpacked copy).
std::string ProgramFolder();
// The same for an executable in ExeFolder.
std::string ProgramFolderOf(const std::string& ExeFolder);
// "$XDG_DATA_HOME/Kardal/Kelvix/", by default "~/.local/share/Kardal/Kelvix/".
// Plot templates, plot defaults, model settings and crash reports live here.
std::string UserDataFolder();
// Creates the per-user data folder when it is missing; false when it
// cannot be made.
bool EnsureUserDataFolder();
// Copies each plot template from one folder to the other unless it is
// already there or missing at the source; returns how many were copied.
int CopyPlotTemplates(const std::string& FromFolder, const std::string& ToFolder);
// What the running program does at start: the data folder, the template
// copies from the program folder, then the default chart templates of
// older plots that are still missing or unreadable, generated.
void PrepareUserDataFolder();
// ProgramFolder() + the help file's name.
std::string HelpFilePath();

}  // namespace kelvix
