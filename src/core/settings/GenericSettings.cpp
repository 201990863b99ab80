/*
 * Runs open and save file dialogs through a prompt service, and loads and saves settings as lines
 * of text. LoadSettings settles on a file name (a temporary copy, a default extension, or a
 * dialog) and passes each line, converted from ANSI, to ReadLine. Saving collects lines with
 * WriteLines, writes them in ANSI to a file or stream, and then calls AfterWrite. m_bChanged is
 * cleared after a successful load, a successful file save, a discard or a reset, and CloseSettings
 * asks about saving only while it is set.
 */
#include "core/settings/GenericSettings.h"

#include <cstdio>
#include <filesystem>

#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/document/TextFileHandler.h"

namespace fs = std::filesystem;

namespace kelvix {

bool TFileDialog::Execute()
{
    // Uses the service given to the dialog if there is one, otherwise the global Prompts(). On
    // cancel the options stay as they were, and when several names come back only the first is
    // kept.
    IPromptService& service = FService != nullptr ? *FService : Prompts();
    TFileDialogResult result;
    const bool ok = FKind == TKind::Open ? service.OpenFileDialog(Options, result) : service.SaveFileDialog(Options, result);
    if (!ok || result.FileNames.empty()) return false;
    Options.FileName = result.FileNames.front();
    Options.FilterIndex = result.FilterIndex;
    return true;
}

bool TGenericSettings::LoadSettings(const std::string& sFilename, const std::string& sName, bool bTempFile, TFileDialog* OpenDialog)
{
    m_sName = sName;
    m_sFilename = sFilename;
    std::string tempName;
    // A temporary copy is read from sFilename plus FileExtension(true), and m_sFilename is set
    // back to sFilename afterwards. Otherwise a name with no extension gets FileExtension(false)
    // appended.
    if (bTempFile) {
        tempName = sFilename + "." + FileExtension(true);
        m_sFilename = tempName;
    } else if (ExtractFileExt(sFilename).empty() && !TrimText(sFilename).empty()) {
        m_sFilename = sFilename + "." + FileExtension(false);
    }

    std::error_code ec;
    if (TrimText(m_sFilename).empty() || !fs::is_regular_file(m_sFilename, ec)) {
        // With no dialog, a missing or blank file leaves default settings and returns false. A
        // cancelled dialog also returns false, but without applying defaults.
        if (OpenDialog == nullptr) {
            SetDefaults();
            return false;
        }
        const std::string ext = FileExtension(false);
        TFileDialogOptions& options = OpenDialog->Options;
        options.DefaultExt = ext;
        // If the previous name already has this extension, the dialog starts in its folder with
        // the name field empty.
        if (ExtractFileExt(options.FileName) == "." + ext) {
            options.InitialDir = fs::path(options.FileName).parent_path().string();
            options.FileName.clear();
        }
        options.Filter = FileFilter();
        if (!OpenDialog->Execute()) return false;
        m_sFilename = options.FileName;
    }

    bool result = false;
    TTextFileHandler file;
    if (file.OpenForRead(m_sFilename)) {
        const IUserLocale& locale = UserLocale();
        std::string_view line;
        while (file.ReadLine(line)) ReadLine(locale.AnsiToString(line));
        // Success needs both the open and the whole read to succeed; only then is m_bChanged
        // cleared.
        result = !file.Failed();
        file.Close();
        if (result) m_bChanged = false;
    }

    if (bTempFile) {
        // Only the temporary copy goes, never a file the user picked instead.
        fs::remove(tempName, ec);
        m_sFilename = sFilename;
    }
    return result;
}

bool TGenericSettings::WriteToFile()
{
    std::vector<std::string> lines;
    // The chain is WriteLines, create, write each line, close, rename, and then AfterWrite. Any
    // failure removes the temporary file, shows an error and leaves m_bChanged set. Close runs
    // even after a failed write.
    bool ok = WriteLines(lines);
    if (ok) {
        // Written beside the file and moved over it at the end, so a failed
        // write leaves the old file as it was.
        const std::string temp = m_sFilename + ".~sv";
        TTextFileHandler file;
        ok = file.Create(temp);
        if (ok) {
            const IUserLocale& locale = UserLocale();
            for (const std::string& line : lines) {
                if (!file.WriteLine(locale.StringToAnsi(line))) {
                    ok = false;
                    break;
                }
            }
            ok = file.Close() && ok;
            std::error_code ec;
            if (ok) {
                fs::rename(temp, m_sFilename, ec);
                ok = !ec;
            }
            if (!ok) fs::remove(temp, ec);
        }
        if (ok) ok = AfterWrite(nullptr);
    }
    if (ok)
        m_bChanged = false;
    else
        Prompts().ShowError("Could not save file \"" + m_sFilename + "\"");
    return ok;
}

bool TGenericSettings::SaveSettings(TFileDialog* SaveDialog)
{
    // This is a byte-wise string comparison. An empty name or a single space falls through to Save
    // As, and so does any name whose first byte sorts below a space.
    if (m_sFilename > std::string(" ")) return WriteToFile();
    return SaveSettingsAs(SaveDialog);
}

bool TGenericSettings::SaveSettingsAs(TFileDialog* SaveDialog)
{
    // Without a dialog there is nowhere to ask for a name, so an error is shown and nothing is
    // written.
    if (SaveDialog == nullptr) {
        Prompts().ShowError("Failed to save settings");
        return false;
    }
    const std::string ext = FileExtension(false);
    TFileDialogOptions& options = SaveDialog->Options;
    options.Filter = FileFilter();
    options.DefaultExt = ext;
    options.OverwritePrompt = true;
    // A name that contains ".ext" nowhere has its extension changed to it. On cancel, m_sFilename
    // stays as it was.
    if (!options.FileName.empty() && options.FileName.find("." + ext) == std::string::npos) {
        options.FileName = ChangeFileExt(options.FileName, "." + ext);
    }
    if (!SaveDialog->Execute()) return false;
    m_sFilename = options.FileName;
    return WriteToFile();
}

bool TGenericSettings::SaveSettingsToStream(TStream& Stream)
{
    std::vector<std::string> lines;
    if (!WriteLines(lines)) return false;
    const IUserLocale& locale = UserLocale();
    for (const std::string& line : lines) {
        // Each line is converted in the same way as for a file and ends with CR LF. This path does
        // not clear m_bChanged.
        const std::string bytes = locale.StringToAnsi(line) + "\r\n";
        Stream.Write(bytes.data(), bytes.size());
    }
    return AfterWrite(&Stream);
}

bool TGenericSettings::CloseSettings(TFileDialog* SaveDialog, bool AskBeforeClose)
{
    // True means closing may go ahead. The question is asked only when there are changes, the
    // question is enabled and the caller asks for it. Yes returns the save result, No discards by
    // clearing the flag, and any other answer cancels.
    if (!(m_bChanged && m_bSaveChangesQuestion && AskBeforeClose)) return true;
    switch (Prompts().AskYesNoCancel(SaveChangesQuestion())) {
        case TModalResult::Yes:
            return SaveSettings(SaveDialog);
        case TModalResult::No:
            m_bChanged = false;
            return true;
        default:
            return false;
    }
}

// Always succeeds, and leaves defaults that count as unchanged.
bool TGenericSettings::Reset()
{
    SetDefaults();
    m_bChanged = false;
    return true;
}

}  // namespace kelvix
