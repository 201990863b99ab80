// The export dialog's window over TExportDataDialog.

#include <exception>
#include <filesystem>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "calc/export/ExportDataDialog.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "core/base/PromptService.h"
#include "core/document/GridData.h"
#include "core/settings/UserStore.h"
#include "core/ui/platform/Help.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A function-local static holds the replaceable opener. It stays empty until SetSpreadsheetOpener
// sets one, and while it is empty the launcher falls back to DesktopOpen.
TSpreadsheetOpener& OpenerHook()
{
    static TSpreadsheetOpener hook;
    return hook;
}

bool DesktopOpen(const std::string& FileName)
{
    // QDesktopServices answers false when no program accepted the local-file URL, and that answer
    // becomes the launcher's Opened result.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
}

// The desktop decides which program opens a work book; whether one is
// registered shows only when opening it.
class TDesktopSpreadsheetLauncher : public ISpreadsheetLauncher {
public:
    // Always answers yes, so a missing spreadsheet program only shows through Opened after Open
    // has run.
    bool IsInstalled() const override { return true; }
    void Open(const std::string& FileName) override
    {
        const TSpreadsheetOpener& opener = OpenerHook();
        // The result is kept so that Ok can remove a work book that nothing opened.
        FOpened = opener ? opener(FileName) : DesktopOpen(FileName);
    }
    bool Opened() const { return FOpened; }

private:
    bool FOpened = false;
};

// A modal window that mirrors TExportDataDialog's state. ShowControls copies the logic's check
// boxes, radio groups and special delimiter into the widgets, and ReadControls copies them back. A
// click in either radio group reads the widgets, reapplies the logic's enabling rule and redraws,
// so the enabled states follow the chosen format and delimiter. Ok runs the export and keeps any
// exception, so that ExecExportDialog can raise it once the window has closed.
class TFormExportData : public QDialog {
public:
    TFormExportData(TExportDataDialog& Logic, QWidget* parent) : QDialog(parent), FLogic(Logic)
    {
        setObjectName(QStringLiteral("frmExportData"));
        setWindowTitle(Q(Logic.Caption()));
        auto* layout = new QVBoxLayout(this);

        FInclColNames = MakeCheck(layout, "chbInclColNames", QStringLiteral("Include column names"));
        FInclMasked = MakeCheck(layout, "chbInclMasked", QStringLiteral("Include masked rows"));
        FOnlySelection = MakeCheck(layout, "chbOnlySelection", QStringLiteral("Export only selected cells"));

        auto* groups = new QHBoxLayout;
        FFileFormat = MakeGroup(groups, "rgFileFormat", QStringLiteral("File format"), Logic.rgFileFormat.Items, FFileFormatButtons);
        auto* delimiterColumn = new QVBoxLayout;
        FDelimiter = MakeGroup(delimiterColumn, "rgDelimiter", QStringLiteral("Delimiter"), Logic.rgDelimiter.Items, FDelimiterButtons);
        FDelimiterLabel = new QLabel(QStringLiteral("Special delimiter"));
        FSpecial = new QLineEdit;
        FSpecial->setObjectName(QStringLiteral("ledtDelimiter"));
        FDelimiterLabel->setBuddy(FSpecial);
        delimiterColumn->addWidget(FDelimiterLabel);
        delimiterColumn->addWidget(FSpecial);
        groups->addLayout(delimiterColumn);
        layout->addLayout(groups);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        FOK = MakeButton(buttons, "btnOK", QStringLiteral("OK"));
        FCancel = MakeButton(buttons, "btnCancel", QStringLiteral("Cancel"));
        QPushButton* help = MakeButton(buttons, "btnHelp", QStringLiteral("Help"));
        FOK->setDefault(true);
        layout->addLayout(buttons);

        connect(FOK, &QPushButton::clicked, this, [this] { Ok(); });
        connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [] { ShowHelp(kExportDataHelpContext); });
        // Both groups share the same read, rule, show cycle, so the enabled state of the delimiter
        // controls can depend on the file format.
        for (QButtonGroup* group : {FFileFormat, FDelimiter}) {
            connect(group, &QButtonGroup::idClicked, this, [this] {
                ReadControls();
                FLogic.ApplyEnablingRule();
                ShowControls();
            });
        }
        // The widgets start from the state that the logic's Initialize left.
        ShowControls();
    }

    bool Written() const { return FWritten; }
    std::exception_ptr Failure() const { return FFailure; }

    void done(int result) override
    {
        // The choices are kept however the dialog closes.
        ReadControls();
        // The widgets are read before Close, so the logic closes with what was last shown; Escape
        // and the window's close button also end up here.
        FLogic.Close();
        QDialog::done(result);
    }

private:
    QCheckBox* MakeCheck(QBoxLayout* layout, const char* name, const QString& text)
    {
        auto* box = new QCheckBox(text);
        box->setObjectName(QString::fromLatin1(name));
        layout->addWidget(box);
        return box;
    }

    QButtonGroup* MakeGroup(QBoxLayout* layout, const char* name, const QString& title, const std::vector<std::string>& items,
                            std::vector<QRadioButton*>& buttons)
    {
        auto* box = new QGroupBox(title);
        box->setObjectName(QString::fromLatin1(name));
        auto* boxLayout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        group->setExclusive(true);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto* radio = new QRadioButton(Q(items[i]));
            // Each button is named after its group plus its item index, so the third delimiter
            // button becomes "rgDelimiter2".
            radio->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(i));
            // The button id equals the item index, so checkedId maps straight onto ItemIndex, and
            // it is -1 when no button is checked.
            group->addButton(radio, static_cast<int>(i));
            boxLayout->addWidget(radio);
            buttons.push_back(radio);
        }
        boxLayout->addStretch();
        layout->addWidget(box);
        return group;
    }

    QPushButton* MakeButton(QBoxLayout* layout, const char* name, const QString& text)
    {
        auto* button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(name));
        // With auto-default off on every button, only OK, made default below, answers Enter,
        // whichever button has focus.
        button->setAutoDefault(false);
        layout->addWidget(button);
        return button;
    }

    static void ShowGroup(QButtonGroup* group, std::vector<QRadioButton*>& buttons, const TExportRadioGroup& state)
    {
        // No item chosen: an exclusive group cannot show that, so uncheck through a pause in exclusivity.
        group->setExclusive(false);
        // An ItemIndex outside the item range, such as -1, leaves every button unchecked.
        for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(static_cast<std::int32_t>(i) == state.ItemIndex);
        group->setExclusive(true);
        // The radio buttons sit in the group box, so enabling the box enables or disables the
        // whole group at once. A group without items has no box to reach.
        if (QWidget* box = buttons.empty() ? nullptr : buttons.front()->parentWidget()) box->setEnabled(state.Enabled);
    }

    void ShowControls()
    {
        auto showCheck = [](QCheckBox* box, const TExportCheckBox& state) {
            box->setChecked(state.Checked);
            box->setEnabled(state.Enabled);
        };
        showCheck(FInclColNames, FLogic.chbInclColNames);
        showCheck(FInclMasked, FLogic.chbInclMasked);
        showCheck(FOnlySelection, FLogic.chbOnlySelection);
        ShowGroup(FFileFormat, FFileFormatButtons, FLogic.rgFileFormat);
        ShowGroup(FDelimiter, FDelimiterButtons, FLogic.rgDelimiter);
        FSpecial->setText(Q(FLogic.ledtDelimiter.Text));
        FSpecial->setEnabled(FLogic.ledtDelimiter.Enabled);
        FDelimiterLabel->setEnabled(FLogic.ledtDelimiter.Enabled);
    }

    void ReadControls()
    {
        FLogic.chbInclColNames.Checked = FInclColNames->isChecked();
        FLogic.chbInclMasked.Checked = FInclMasked->isChecked();
        FLogic.chbOnlySelection.Checked = FOnlySelection->isChecked();
        // A group with nothing checked passes -1 to SetItemIndex.
        FLogic.rgFileFormat.SetItemIndex(FFileFormat->checkedId());
        FLogic.rgDelimiter.SetItemIndex(FDelimiter->checkedId());
        FLogic.ledtDelimiter.Text = FSpecial->text().toStdString();
    }

    // OK and Cancel are disabled and a wait cursor shown while Execute writes. Because every
    // exception is caught, the cursor is always restored and the window always closes.
    void Ok()
    {
        ReadControls();
        FOK->setEnabled(false);
        FCancel->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // This uses the format that ReadControls has just stored in the logic.
        const bool openInProgram = FLogic.rgFileFormat.ItemIndex == static_cast<std::int32_t>(TExportFileFormat::effOpenInExcel);
        TDesktopSpreadsheetLauncher launcher;
        std::string file;
        try {
            // The returned name is the written file; an empty name is taken to mean that nothing
            // was written.
            file = FLogic.Execute(Prompts(), &launcher);
        } catch (...) {
            // The exception is stored rather than left to escape from the slot; ExecExportDialog
            // rethrows it after exec has returned.
            FFailure = std::current_exception();
        }
        QApplication::restoreOverrideCursor();
        if (!FFailure && openInProgram && !file.empty() && !launcher.Opened()) {
            // Nothing took the work book: it is of no use to anyone.
            std::error_code ec;
            // The error_code overload keeps a failed removal from throwing, and u8path reads the
            // name as UTF-8.
            std::filesystem::remove(std::filesystem::u8path(file), ec);
            Prompts().ShowError(kSpreadsheetNotInstalledMessage);
            file.clear();
        }
        FWritten = !file.empty();
        // Closing through accept runs done, which reads the controls again and closes the logic,
        // on failure as well as on success.
        accept();
    }

    TExportDataDialog& FLogic;
    QCheckBox *FInclColNames = nullptr, *FInclMasked = nullptr, *FOnlySelection = nullptr;
    QButtonGroup *FFileFormat = nullptr, *FDelimiter = nullptr;
    std::vector<QRadioButton*> FFileFormatButtons, FDelimiterButtons;
    QLabel* FDelimiterLabel = nullptr;
    QLineEdit* FSpecial = nullptr;
    QPushButton *FOK = nullptr, *FCancel = nullptr;
    bool FWritten = false;
    std::exception_ptr FFailure;
};

}  // namespace

// Open tests the hook for emptiness, so passing an empty function brings back the desktop opener.
void SetSpreadsheetOpener(TSpreadsheetOpener Opener) { OpenerHook() = std::move(Opener); }

bool ExecExportDialog(TGridData& GridData, const std::string& DefaultFileName, ISectionedStore& Store, QWidget* Parent)
{
    // The dialog's choices reach the store file in one write.
    TUserStoreUpdate update(Store);
    // The logic works on the same store that the update guard wraps. The guard lives until the
    // function returns or the rethrow leaves it.
    TExportDataDialog logic(Store);
    logic.Initialize(GridData, DefaultFileName);
    TFormExportData dialog(logic, Parent);
    dialog.exec();
    // The window has closed by now, so the failure reaches the caller after the dialog is gone.
    if (dialog.Failure()) std::rethrow_exception(dialog.Failure());
    return dialog.Written();
}

bool ExecExportDialog(TGridData& GridData, const std::string& DefaultFileName, QWidget* Parent)
{
    // Uses the per-user store.
    return ExecExportDialog(GridData, DefaultFileName, UserStore(), Parent);
}

}  // namespace kelvix::ui
