/*
 * Holds the installed prompt service in one static pointer. The fallback is a console version that
 * writes each message to standard error, opens no dialogs and answers each question without
 * asking.
 */
#include "core/base/PromptService.h"

#include <iostream>

namespace kelvix {

namespace {

class TConsolePrompts : public IPromptService {
public:
    TModalResult ShowMessage(TMessageKind, const std::string& text, TMessageButtons buttons) override
    {
        std::cerr << text << '\n';
        // The answer is the one that changes least: Ok for a lone Ok button, No for Yes/No, and
        // Cancel wherever Cancel is offered.
        switch (buttons) {
            case TMessageButtons::Ok: return TModalResult::Ok;
            case TMessageButtons::YesNo: return TModalResult::No;
            case TMessageButtons::YesNoCancel:
            case TMessageButtons::OkCancel: return TModalResult::Cancel;
        }
        return TModalResult::Cancel;
    }
    bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    void Beep() override {}
};

IPromptService*& Slot()
{
    static IPromptService* current = nullptr;
    return current;
}

}  // namespace

IPromptService& Prompts()
{
    static TConsolePrompts console;
    return Slot() != nullptr ? *Slot() : console;
}

void SetPrompts(IPromptService* service) { Slot() = service; }

}  // namespace kelvix
