#pragma once
// The window list "Windows" and the clipboard viewer "Clipboard".

#include <QDialog>
#include <functional>
#include <vector>

#include "core/base/WindowHost.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kelvix::ui {

class TMdiWindowHost;

enum class TWindowListMode {
    wlmAll,         // every window; Show, Minimize and Close
    wlmMinimize,    // every window; Minimize only
    wlmShowData,    // data windows; Show only
    wlmShowPlots,   // plot windows of both kinds; Show only
    wlmShowModels,  // modelling centres; Show only
};

class TFormWindows : public QDialog {
    Q_OBJECT
public:
    // CloseChild closes one window as the main window does (asking about
    // changes); false when it was refused.
    TFormWindows(TMdiWindowHost& Host, std::function<bool(TWindowId)> CloseChild, TWindowListMode Mode, QWidget* parent = nullptr);

    QListWidget* List() const { return FList; }
    QPushButton* ShowButton() const { return FShow; }
    QPushButton* MinimizeButton() const { return FMinimize; }
    QPushButton* CloseButton() const { return FClose; }
    // The windows listed, in list order.
    const std::vector<TWindowId>& Listed() const { return FListed; }

    void ShowSelected();
    void MinimizeSelected();
    void CloseSelected();

private:
    std::vector<TWindowId> Selected() const;
    void UpdateButtons();

    TMdiWindowHost& FHost;
    std::function<bool(TWindowId)> FCloseChild;
    std::vector<TWindowId> FListed;
    QListWidget* FList = nullptr;
    QPushButton* FShow = nullptr;
    QPushButton* FMinimize = nullptr;
    QPushButton* FClose = nullptr;
};

int ExecWindowList(TMdiWindowHost& Host, std::function<bool(TWindowId)> CloseChild, TWindowListMode Mode, QWidget* Parent);

// A memo with the clipboard's text as it was when the viewer opened.
class TFormClipBoard : public QDialog {
    Q_OBJECT
public:
    explicit TFormClipBoard(QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return FMemo; }

private:
    QPlainTextEdit* FMemo = nullptr;
};

void ExecClipboardViewer(QWidget* Parent);

}  // namespace kelvix::ui
