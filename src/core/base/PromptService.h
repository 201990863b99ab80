#pragma once
// Message boxes, questions and file dialogs as the logic asks for them. The
// application plugs in a Qt implementation; tests script the answers.

#include <string>
#include <vector>

namespace kelvix {

enum class TMessageKind { Error, Warning, Information, Confirmation };
enum class TMessageButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class TModalResult { Ok, Cancel, Yes, No };

struct TFileDialogOptions {
    std::string Title;
    // Filter in the pairs form "Data files (*.ktd)|*.ktd|All files (*.*)|*.*".
    std::string Filter;
    int FilterIndex = 1;  // 1-based, as the filter pairs are numbered
    std::string DefaultExt;  // without the point
    std::string InitialDir;
    std::string FileName;
    bool OverwritePrompt = true;  // save dialogs only
    bool MultiSelect = false;     // open dialogs only
};

struct TFileDialogResult {
    std::vector<std::string> FileNames;
    int FilterIndex = 1;  // the filter the user chose
};

class IPromptService {
public:
    virtual ~IPromptService() = default;

    virtual TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) = 0;
    // Empty result when the user cancels.
    virtual bool OpenFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) = 0;
    virtual bool SaveFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) = 0;
    virtual void Beep() = 0;

    void ShowError(const std::string& text) { ShowMessage(TMessageKind::Error, text, TMessageButtons::Ok); }
    void ShowWarning(const std::string& text) { ShowMessage(TMessageKind::Warning, text, TMessageButtons::Ok); }
    void ShowInformation(const std::string& text) { ShowMessage(TMessageKind::Information, text, TMessageButtons::Ok); }
    TModalResult AskYesNo(const std::string& text) { return ShowMessage(TMessageKind::Confirmation, text, TMessageButtons::YesNo); }
    TModalResult AskYesNoCancel(const std::string& text)
    {
        return ShowMessage(TMessageKind::Confirmation, text, TMessageButtons::YesNoCancel);
    }
    TModalResult AskOkCancel(const std::string& text) { return ShowMessage(TMessageKind::Confirmation, text, TMessageButtons::OkCancel); }
};

// The prompt service of the running program. Without one installed, errors
// go to standard error and questions take their safest answer (Cancel/No).
IPromptService& Prompts();
void SetPrompts(IPromptService* service);

}  // namespace kelvix
