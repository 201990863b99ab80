/*
 * Implements a window-list dialog and a clipboard viewer, each run modally through an Exec
 * function. TFormWindows lists the host's windows in ZOrder, filtered by a TWindowListMode, and
 * keeps each window's id in its row's UserRole data. The mode decides which of Show, Minimize and
 * Close are visible, and selection enables them. Each action reads the selected ids back, acts on
 * them through the host or the CloseChild callback, and then accepts the dialog. TFormClipBoard
 * shows a read-only snapshot of the clipboard's text.
 */
#include "app/ui/mainwin/FormWindows.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/base/Clipboard.h"
#include "core/ui/platform/MdiWindowHost.h"

namespace kelvix::ui {

namespace {

bool ShownInMode(TWindowListMode mode, TWindowKind kind)
{
    switch (mode) {
        // Both modes list every kind; Formula, Notes and Model windows appear only here.
        case TWindowListMode::wlmAll:
        case TWindowListMode::wlmMinimize:
            return true;
        case TWindowListMode::wlmShowData:
            return kind == TWindowKind::Data;
        case TWindowListMode::wlmShowPlots:
            // Plot modes cover both the current and the legacy plot kinds.
            return kind == TWindowKind::Plot || kind == TWindowKind::LegacyPlot;
        case TWindowListMode::wlmShowModels:
            return kind == TWindowKind::ModelingCenter;
    }
    return false;
}

QIcon KindIcon(TWindowKind kind, const QStyle* style)
{
    switch (kind) {
        case TWindowKind::Data:
            return style->standardIcon(QStyle::SP_FileIcon);
        case TWindowKind::LegacyPlot:
        case TWindowKind::Plot:
            return style->standardIcon(QStyle::SP_DesktopIcon);
        case TWindowKind::ModelingCenter:
        case TWindowKind::Model:
            return style->standardIcon(QStyle::SP_FileDialogInfoView);
        case TWindowKind::Formula:
            return style->standardIcon(QStyle::SP_FileDialogContentsView);
        case TWindowKind::Notes:
            return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    }
    return {};
}

}  // namespace

TFormWindows::TFormWindows(TMdiWindowHost& Host, std::function<bool(TWindowId)> CloseChild, TWindowListMode Mode, QWidget* parent)
    : QDialog(parent), FHost(Host), FCloseChild(std::move(CloseChild))
{
    setObjectName(QStringLiteral("frmWindows"));
    setWindowTitle(QStringLiteral("Windows"));
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbWindows"));
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows follow the host's ZOrder, and FListed is appended in the same order, so FListed[i]
    // matches row i.
    for (const TWindowId id : FHost.ZOrder()) {
        const TWindowKind kind = FHost.KindOf(id);
        if (!ShownInMode(Mode, kind)) continue;
        auto* item = new QListWidgetItem(KindIcon(kind, style()), QString::fromStdString(FHost.CaptionOf(id)), FList);
        // The id is stored as qulonglong in UserRole, and Selected reads it back with toULongLong.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<qulonglong>(id)));
        FListed.push_back(id);
    }
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FMinimize = new QPushButton(QStringLiteral("Minimize"), this);
    FClose = new QPushButton(QStringLiteral("Close"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    const bool all = Mode == TWindowListMode::wlmAll;
    // Show is visible in every mode except wlmMinimize.
    FShow->setVisible(all || (Mode != TWindowListMode::wlmMinimize));
    FMinimize->setVisible(all || Mode == TWindowListMode::wlmMinimize);
    FClose->setVisible(all);
    connect(FShow, &QPushButton::clicked, this, &TFormWindows::ShowSelected);
    connect(FMinimize, &QPushButton::clicked, this, &TFormWindows::MinimizeSelected);
    connect(FClose, &QPushButton::clicked, this, &TFormWindows::CloseSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FList, &QListWidget::itemSelectionChanged, this, &TFormWindows::UpdateButtons);
    // A double-click shows the window only where Show is visible, so in wlmMinimize mode it does
    // nothing.
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] {
        if (FShow->isVisible()) ShowSelected();
    });

    auto* buttonColumn = new QVBoxLayout;
    for (QPushButton* b : {FShow, FMinimize, FClose, cancel}) buttonColumn->addWidget(b);
    buttonColumn->addStretch(1);
    auto* box = new QHBoxLayout(this);
    box->addWidget(FList, 1);
    box->addLayout(buttonColumn);
    resize(420, 320);
    // Nothing is selected yet, so this starts all three action buttons disabled.
    UpdateButtons();
}

std::vector<TWindowId> TFormWindows::Selected() const
{
    std::vector<TWindowId> ids;
    for (int i = 0; i < FList->count(); ++i) {
        if (FList->item(i)->isSelected()) ids.push_back(static_cast<TWindowId>(FList->item(i)->data(Qt::UserRole).toULongLong()));
    }
    return ids;
}

void TFormWindows::UpdateButtons()
{
    const bool any = !FList->selectedItems().isEmpty();
    for (QPushButton* b : {FShow, FMinimize, FClose}) b->setEnabled(any);
}

void TFormWindows::ShowSelected()
{
    for (const TWindowId id : Selected()) {
        // Ids whose window no longer exists in the host are skipped.
        if (!FHost.Exists(id)) continue;
        if (QMdiSubWindow* sub = FHost.SubWindowOf(id)) sub->showNormal();
        FHost.BringToFront(id);
    }
    accept();
}

void TFormWindows::MinimizeSelected()
{
    for (const TWindowId id : Selected()) {
        // Only ids for which the host returns a subwindow are minimized.
        if (QMdiSubWindow* sub = FHost.SubWindowOf(id)) sub->showMinimized();
    }
    accept();
}

void TFormWindows::CloseSelected()
{
    for (const TWindowId id : Selected()) {
        if (!FHost.Exists(id)) continue;
        // A data window is brought to the front before FCloseChild runs for it.
        if (FHost.KindOf(id) == TWindowKind::Data) FHost.BringToFront(id);
        // A refusal keeps the rest open.
        if (!FCloseChild(id)) break;
    }
    // The dialog is accepted even when a close was refused partway through.
    accept();
}

int ExecWindowList(TMdiWindowHost& Host, std::function<bool(TWindowId)> CloseChild, TWindowListMode Mode, QWidget* Parent)
{
    TFormWindows dialog(Host, std::move(CloseChild), Mode, Parent);
    return dialog.exec();
}

TFormClipBoard::TFormClipBoard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClipBoard"));
    setWindowTitle(QStringLiteral("Clipboard"));
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("mmoClipBoard"));
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // An empty memo is shown when the clipboard has no text.
    FMemo->setPlainText(QString::fromStdString(Clipboard().HasText() ? Clipboard().GetText() : std::string()));
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addWidget(FMemo);
    box->addWidget(buttonBox);
    resize(520, 360);
}

void ExecClipboardViewer(QWidget* Parent)
{
    TFormClipBoard dialog(Parent);
    dialog.exec();
}

}  // namespace kelvix::ui
