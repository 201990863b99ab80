/*
 * Computes the program's read-only folder and the per-user data folder, both ending in a slash,
 * and fills the user folder with plot templates at start. PrepareUserDataFolder runs three steps
 * in order: create the folder, copy templates from the program folder, then generate those still
 * missing.
 */
#include "app/settings/AppFolders.h"

#include <cstdlib>
#include <filesystem>

#include "core/stream/TaggedStream.h"
#include "plot/data/PlotDefaults.h"

namespace fs = std::filesystem;

namespace kelvix {

namespace {

std::string WithSlash(std::string folder)
{
    // An empty folder becomes "/".
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder;
}

}  // namespace

std::string ProgramFolder()
{
    return ProgramFolderOf(ProgramDirectory());
}

std::string ProgramFolderOf(const std::string& ExeFolder)
{
    fs::path exeFolder(ExeFolder);
    // A trailing slash leaves no filename, so "/usr/bin/" becomes "/usr/bin" and the test below
    // still sees "bin".
    if (!exeFolder.empty() && !exeFolder.has_filename()) exeFolder = exeFolder.parent_path();
    std::error_code ec;
    // For "/usr/bin" this gives "/usr/share/kelvix/" when that folder exists, else "/usr/bin/".
    if (exeFolder.filename() == "bin") {
        const fs::path shared = exeFolder.parent_path() / "share" / "kelvix";
        if (fs::is_directory(shared, ec)) return WithSlash(shared.string());
    }
    return WithSlash(exeFolder.string());
}

std::string UserDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // Only an absolute XDG_DATA_HOME is used; otherwise HOME is used, and /tmp when HOME is
    // missing or relative.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Kardal/Kelvix/";
}

bool EnsureUserDataFolder()
{
    std::error_code ec;
    const std::string folder = UserDataFolder();
    // Creation errors are not reported; the second check alone decides the result.
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

int CopyPlotTemplates(const std::string& FromFolder, const std::string& ToFolder)
{
    int copied = 0;
    for (const char* name : kPlotTemplateFiles) {
        std::error_code ec;
        const fs::path from = fs::path(FromFolder) / name;
        const fs::path to = fs::path(ToFolder) / name;
        // A file already in the destination is never replaced.
        if (fs::exists(to, ec) || !fs::is_regular_file(from, ec)) continue;
        if (fs::copy_file(from, to, fs::copy_options::skip_existing, ec) && !ec) ++copied;
    }
    return copied;
}

void PrepareUserDataFolder()
{
    if (!EnsureUserDataFolder()) return;
    CopyPlotTemplates(ProgramFolder(), UserDataFolder());
    // Templates the program folder does not hold, or that cannot be read,
    // are made here, so that older plots find them.
    EnsureLegacyTemplates(UserDataFolder());
}

std::string HelpFilePath()
{
    return ProgramFolder() + kHelpFileName;
}

}  // namespace kelvix
