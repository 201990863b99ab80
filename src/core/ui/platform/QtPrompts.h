#pragma once
// The prompt service on Qt: message boxes and the file dialogs.

#include <QString>
#include <QStringList>
#include <string>

#include "core/base/PromptService.h"

class QWidget;

namespace kelvix::ui {

// "Name|*.a;*.b|Other|*.c" -> "Name (*.a *.b);;Other (*.c)". Qt takes the
// patterns from the brackets, so brackets a name already ends with are
// replaced by the pair's real patterns.
QStringList FilterPairsToQtList(const std::string& pairs);
QString FilterPairsToQt(const std::string& pairs);
// The 1-based index of a Qt filter text in the list (1 when absent).
int QtFilterIndex(const QStringList& filters, const QString& selected);

class TQtPrompts : public IPromptService {
public:
    // Dialogs are parented to the given window, else to the active window.
    explicit TQtPrompts(QWidget* parent = nullptr) : FParent(parent) {}

    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override;
    bool OpenFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) override;
    bool SaveFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) override;
    void Beep() override;

    void SetParent(QWidget* parent) { FParent = parent; }

private:
    QWidget* Parent() const;
    QWidget* FParent;
};

}  // namespace kelvix::ui
