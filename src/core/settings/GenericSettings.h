#pragma once
// The settings document base: a document saved as a text file of
// "key=value" lines, with load, save, save-as and close-with-question.
// Descendants supply the lines, the file kind and the question.

#include <string>
#include <vector>

#include "core/base/PromptService.h"
#include "core/stream/Stream.h"

namespace kelvix {

// An open or save dialog as a window keeps one: its options (file name,
// folder, filter) stay between uses.
class TFileDialog {
public:
    enum class TKind { Open, Save };
    explicit TFileDialog(TKind Kind, IPromptService* Service = nullptr) : FKind(Kind), FService(Service) {}

    TFileDialogOptions Options;
    // Shows the dialog through the service (the program's prompts when
    // none was given); on OK, Options.FileName is the chosen file.
    bool Execute();

private:
    TKind FKind;
    IPromptService* FService;
};

class TGenericSettings {
public:
    // A descendant's constructor sets its defaults (SetDefaults cannot be
    // reached from here); the document starts clean.
    explicit TGenericSettings(bool bSaveChangesQuestion) : m_bSaveChangesQuestion(bSaveChangesQuestion) {}
    virtual ~TGenericSettings() = default;
    TGenericSettings(const TGenericSettings&) = delete;
    TGenericSettings& operator=(const TGenericSettings&) = delete;

    virtual void SetDefaults() = 0;
    // A descendant forwards these four to LoadSettings, SaveSettings,
    // SaveSettingsAs and CloseSettings.
    virtual bool Load(const std::string& sFilename, const std::string& sName, bool bTempFile, TFileDialog* OpenDialog) = 0;
    virtual bool Save(TFileDialog* SaveDialog) = 0;
    virtual bool SaveAs(TFileDialog* SaveDialog) = 0;
    virtual bool Close(TFileDialog* SaveDialog, bool AskBeforeClose) = 0;

    bool LoadSettings(const std::string& sFilename, const std::string& sName, bool bTempFile, TFileDialog* OpenDialog);
    bool SaveSettings(TFileDialog* SaveDialog);
    // Without a dialog: "Failed to save settings" and false.
    bool SaveSettingsAs(TFileDialog* SaveDialog);
    bool SaveSettingsToStream(TStream& Stream);
    bool CloseSettings(TFileDialog* SaveDialog, bool AskBeforeClose);
    // Defaults, unchanged.
    bool Reset();
    void SetChanged() { m_bChanged = true; }
    bool IsChanged() const { return m_bChanged; }
    const std::string& GetFileName() const { return m_sFilename; }
    const std::string& GetName() const { return m_sName; }

protected:
    // The document's "key=value" lines; false when they cannot be made.
    virtual bool WriteLines(std::vector<std::string>& Lines) = 0;
    // One line of a loaded file.
    virtual void ReadLine(const std::string& Line) = 0;
    // Runs after the lines were written, with the stream they went to (null
    // for a file); companion data goes here. Its result is the save's.
    virtual bool AfterWrite(TStream* Stream) = 0;
    // The open/save dialog filter.
    virtual std::string FileFilter() const = 0;
    // Without the point; bTemporary gives the extension of temporary copies.
    virtual std::string FileExtension(bool bTemporary) const = 0;
    virtual std::string SaveChangesQuestion() const = 0;

    bool m_bChanged = false;
    std::string m_sFilename;
    std::string m_sName;
    bool m_bSaveChangesQuestion;

private:
    bool WriteToFile();
};

}  // namespace kelvix
