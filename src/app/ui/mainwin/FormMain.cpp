/*
 * The main window of a multi-document program: it builds the actions, menus and tool bar, routes
 * each command to the document set reached through the settings, and follows the child windows
 * through a TMdiWindowHost that reports close requests and changes back to it. Files arrive
 * through the open dialogs, drops, the recent lists and hand-overs from later starts; hand-overs
 * are queued in FIdleFiles and opened later from a timer, once no modal dialog is up. Commands run
 * through Run, which shows an escaping error and then recomputes which buttons and menu items are
 * enabled, while changes reported by the host are batched into one deferred update. Closing the
 * window first stops taking hand-overs, then asks the documents to close, and takes hand-overs
 * again if the close is refused.
 */
#include "app/ui/mainwin/FormMain.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/AppInfo.h"
#include "app/settings/AppFolders.h"
#include "app/settings/CommandTail.h"
#include "app/settings/MainSettings.h"
#include "app/ui/TellTail.h"
#include "app/ui/mainwin/FormClipBoard.h"
#include "app/ui/mainwin/FormPreferences.h"
#include "app/ui/mainwin/FormWindows.h"
#include "app/ui/mainwin/HelpViewer.h"
#include "calc/ui/datawin/FormData.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "core/base/Clipboard.h"
#include "core/base/FileNames.h"
#include "core/base/PromptService.h"
#include "core/docset/DataConnections.h"
#include "core/document/GridData.h"
#include "core/stream/Stream.h"
#include "core/ui/platform/Help.h"
#include "core/ui/platform/MdiWindowHost.h"
#include "core/ui/platform/Printing.h"
#include "core/ui/platform/ShellRequests.h"
#include "import/foreign/ForeignTable.h"
#include "model/framework/CustomModel.h"
#include "model/ui/center/FormModelingCenter.h"
#include "plot/data/PlotContainer.h"
#include "plot/ui/plotex/FormPlotEx.h"
#include "plot/window/PlotEx.h"

namespace kelvix::ui {

// CurrentHelpContext maps a plot window and a modelling centre to these two constants; the asserts
// stop the build when the windows' own kHelpContext values differ from them, so F1 and the windows
// agree on the page.
static_assert(TfrmPlotEx::kHelpContext == kPlotWindowHelpContext, "F1 on a plot window opens the plot window's page");
static_assert(TfrmModelingCenter::kHelpContext == kModelingCenterHelpContext, "F1 on a modelling centre opens its page");

namespace {

// Converts a std::string to a QString, reading its bytes as UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The window kinds whose undo stack and edit commands the Edit menu acts on; an empty optional (no
// child window open) matches no kind and gives false.
bool IsEditWindow(std::optional<TWindowKind> kind)
{
    return kind == TWindowKind::Data || kind == TWindowKind::Formula || kind == TWindowKind::ModelingCenter;
}

bool HasSlot(QObject* object, const char* name)
{
    // indexOfMethod needs the normalized signature, so "()" is appended: only a slot taking no
    // arguments matches. A null object gives false, which lets InvokeSlot be called with
    // TopWidget() when no child is open.
    return object != nullptr && object->metaObject()->indexOfMethod(QByteArray(name).append("()").constData()) >= 0;
}

// Calls a no-argument slot by name and returns false when the object lacks it, so callers can fall
// back to another way of carrying out the command.
bool InvokeSlot(QObject* object, const char* name)
{
    if (!HasSlot(object, name)) return false;
    return QMetaObject::invokeMethod(object, name);
}

// The edit commands on a plain control (an edit box, a text editor, a
// grid's cell editor).
void ApplyToControl(QWidget* control, const char* command)
{
    const std::string c = command;
    // Each branch returns once the control's type matches, so a control only gets the commands its
    // type has: a spin box ignores everything but selectAll, and a control of any other type gets
    // the command as a slot of that name, when it has one.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (c == "cut") edit->cut();
        if (c == "copy") edit->copy();
        if (c == "paste") edit->paste();
        // del removes the selection, or the character after the cursor when nothing is selected.
        if (c == "clear") edit->del();
        if (c == "selectAll") edit->selectAll();
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(control)) {
        if (c == "cut") text->cut();
        if (c == "copy") text->copy();
        if (c == "paste") text->paste();
        // Clear on a text editor removes only the selected text; with no selection nothing
        // changes.
        if (c == "clear") text->textCursor().removeSelectedText();
        if (c == "selectAll") text->selectAll();
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        if (c == "cut") plain->cut();
        if (c == "copy") plain->copy();
        if (c == "paste") plain->paste();
        if (c == "clear") plain->textCursor().removeSelectedText();
        if (c == "selectAll") plain->selectAll();
        return;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        if (c == "selectAll") spin->selectAll();
        return;
    }
    InvokeSlot(control, command);
}

QIcon IconForFile(const QString& fileName, const QStyle* style)
{
    // The extension is compared in lower case, so "RUN.KSD" and "run.ksd" get the same icon; any
    // extension not listed gets the plain file icon.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("ksd") || ext == QLatin1String("ksod")) return style->standardIcon(QStyle::SP_DriveHDIcon);
    if (ext == QLatin1String("ktp") || ext == QLatin1String("kpt")) return style->standardIcon(QStyle::SP_FileDialogContentsView);
    if (ext == QLatin1String("kmd") || ext == QLatin1String("kms")) return style->standardIcon(QStyle::SP_FileDialogInfoView);
    return style->standardIcon(QStyle::SP_FileIcon);
}

// The look of a fresh plot, given to a plot's chart and curves as a
// template would be: the curves and the window's place stay.
void ApplyDefaultAppearance(TPlotEx& Plot)
{
    TChart chart;
    // A plot built on an empty chart carries the default look; it takes the target's window
    // rectangle first so that reading its properties back does not move the target window.
    TPlotEx fresh(chart);
    fresh.SetWindowRect(Plot.WindowRect());
    TMemoryStream stream;
    fresh.WriteAllPropertiesToStream(stream);
    // Rewinds the stream, which the write left at its end, so the read starts at the first
    // property.
    stream.Seek(0);
    Plot.ReadAllPropertiesFromStream(stream);
    // The plot no longer names a template, matching the default look it has just taken.
    Plot.FPlotTemplate.clear();
    Plot.UpdateForm(true);
}

}  // namespace

// Adds the full file name to an error message unless the message already holds it or its last
// component: for "/data/run1.ksd" a message mentioning "run1.ksd" is returned as it is, any other
// message gets "\nFile: /data/run1.ksd" appended.
std::string NamingTheFile(const std::string& Message, const std::string& FileName)
{
    // Readers of damaged files name it themselves.
    if (Message.find(FileName) != std::string::npos || Message.find(std::filesystem::path(FileName).filename().string()) != std::string::npos) return Message;
    return Message + "\nFile: " + FileName;
}

bool FolderHasGuides(const std::string& Folder)
{
    // True when the folder lists at least one file matching *.pdf or *.PDF; a folder that does not
    // exist lists nothing and gives false.
    return !QDir(Q(Folder)).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files).isEmpty();
}

bool IsOpenableExtension(const std::string& FileName)
{
    // The extension is taken with its dot, as the list below is written; a name without an
    // extension matches none of them.
    const std::string ext = ExtractFileExt(FileName);
    // ".txt" is left to Import Measurement: it names too many other files.
    for (const char* known : {".ktp", ".ktd", ".kmd", ".ksd", ".ksod", ".csv", ".tsv", ".xlsx"}) {
        if (SameText(ext, known)) return true;
    }
    return false;
}

// Actions, menus and tool bar are built in this order because CreateMenus and CreateToolBar fetch
// actions by object name: CreateActions must have made them first.
TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kMainCaption));
    FArea = new QMdiArea(this);
    FArea->setObjectName(QStringLiteral("mdiArea"));
    FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area's resize events come to eventFilter, which keeps the formula window in its corner.
    FArea->installEventFilter(this);
    // Each activation removes Ctrl+W again from the children's system menus, so File, Close keeps
    // that key.
    connect(FArea, &QMdiArea::subWindowActivated, this, [this] { FreeCloseKey(); });
    setCentralWidget(FArea);
    FHost = std::make_unique<TMdiWindowHost>(*FArea);
    // Close requests from a child frame go through CloseChild so the owning document can ask about
    // unsaved changes; reported changes only schedule a deferred state update.
    FHost->SetCloseHandler([this](TWindowKind kind, void* owner, TWindowId id) { OnCloseRequest(kind, owner, id); });
    FHost->SetChangeHandler([this] { ScheduleStateUpdate(); });
    // Reads the keyboard at the moment of the call; with Shift held, closes are made with
    // AskBeforeClose false and skip the save questions.
    ShiftHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };

    CreateActions();
    CreateMenus();
    CreateToolBar();
    // statusBar() creates the status bar on its first call, so the window has one before any
    // message is shown.
    statusBar();
    setAcceptDrops(true);

    // HelpContents is application-wide, so F1 works whichever child has focus and opens the page
    // for the kind of window in front.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::ApplicationShortcut);
    connect(help, &QAction::triggered, this, [this] { ShowHelp(CurrentHelpContext()); });
    addAction(help);

    // The document layer reaches the formula window and the state update through these shared
    // callbacks; the destructor clears them again so that no call reaches a destroyed window.
    ShellRequests().ShowFormulaWindow = [this] { Run([this] { ShowFormulaWindow(); }); };
    ShellRequests().UpdateCommandStates = [this] { ScheduleStateUpdate(); };

    // Until the start-up step the tool bar stays hidden.
    FToolBar->hide();
    // The first state pass runs without settings, so every command that needs a document or a
    // child window starts disabled.
    UpdateButtonsAndMenus();
}

// Status messages vanish after 10000 ms, ten seconds.
void TFormMain::ShowStatusMessage(const std::string& Text) { statusBar()->showMessage(QString::fromStdString(Text), 10000); }

// Each callback that captures this window is cleared, so a later call through the host, the shell
// requests or the hand-over object cannot reach it after destruction.
TFormMain::~TFormMain()
{
    ShellRequests().ShowFormulaWindow = nullptr;
    ShellRequests().UpdateCommandStates = nullptr;
    FHost->SetChangeHandler(nullptr);
    FHost->SetCloseHandler(nullptr);
    if (FTellTail) FTellTail->OnHandOver = nullptr;
}

// The window keeps only the pointer; null leaves every document command idle, as Connections()
// then gives null.
void TFormMain::SetSettings(TMainSettings* Settings)
{
    // The formula window works on the settings' document set: it goes with it.
    if (Settings != FSettings && FFormulaWindow) {
        // Released only when the host still has the window; the id is dropped in any case so a new
        // one is made on the next show.
        if (FHost->Exists(*FFormulaWindow)) FHost->Release(*FFormulaWindow);
        FFormulaWindow.reset();
    }
    FSettings = Settings;
    UpdateButtonsAndMenus();
}

TDataConnections* TFormMain::Connections() const
{
    // Null until settings are given; each command that uses it checks for null and then does
    // nothing.
    return FSettings ? &FSettings->Connections() : nullptr;
}

QAction* TFormMain::MakeAction(const char* Name, const QString& Caption, const QKeySequence& Key)
{
    // Actions are parented to the window and named so that findChild can fetch them by name; an
    // empty key sequence leaves the action without a shortcut.
    auto* action = new QAction(Caption, this);
    action->setObjectName(QString::fromLatin1(Name));
    if (!Key.isEmpty()) action->setShortcut(Key);
    return action;
}

// Shows a std::exception thrown by the command as an error instead of letting it reach the event
// loop, and recomputes the command states afterwards whether or not it threw; other exception
// types are not caught here.
void TFormMain::Run(const std::function<void()>& Command)
{
    try {
        Command();
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
    UpdateButtonsAndMenus();
}

void TFormMain::CreateActions()
{
    // Each triggered action runs its own copy of the command through Run, so every menu item and
    // button shares the same error display and state update.
    auto on = [this](QAction* action, std::function<void()> command) {
        connect(action, &QAction::triggered, this, [this, command = std::move(command)] { Run(command); });
        return action;
    };
    on(MakeAction("mnuFileNew", tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N)), [this] {
        if (TDataConnections* c = Connections()) c->New();
    });
    on(MakeAction("mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O)), [this] { FileOpen(); });
    on(MakeAction("mnuFileImport", tr("&Import Measurement...")), [this] { FileImport(); });
    on(MakeAction("mnuFileClose", tr("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W)), [this] { CloseTopChild(); });
    on(MakeAction("mnuFileCloseAll", tr("Close A&ll")), [this] { CloseAllChildren(); });
    // Shared by Save and Save As: nothing happens without documents; cell editors are committed
    // first so the value being typed is saved; a plot in front saves the plot, otherwise the
    // active document is saved.
    auto save = [this](bool as) {
        TDataConnections* c = Connections();
        if (c == nullptr || c->DataCount() == 0) return;
        CommitOpenEditors();
        if (TPlotContainer* plot = ActivePlot()) {
            if (as)
                plot->SaveWithDialog();
            else
                plot->Save();
            return;
        }
        if (as)
            c->SaveActiveAs(&Prompts());
        else
            c->SaveActive(&Prompts());
    };
    on(MakeAction("mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)), [save] { save(false); });
    on(MakeAction("mnuFileSaveAs", tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)), [save] { save(true); });
    on(MakeAction("mnuFileExport", tr("&Export..."), QKeySequence(Qt::CTRL | Qt::Key_E)), [this] {
        // Export works on the grid of a data window only; with any other window in front the
        // command does nothing.
        if (TopChildKind() != TWindowKind::Data) return;
        CommitOpenEditors();
        TDataConnection* c = ActiveConnection();
        if (c != nullptr && c->GridData() != nullptr) ExecExportDialog(*c->GridData(), c->GetFileName(), this);
    });
    on(MakeAction("mnuFilePreferences", tr("P&references...")), [this] {
        if (FSettings) ExecPreferences(*FSettings, this);
    });
    on(MakeAction("mnuFilePrintSetup", tr("Print Set&up...")), [this] { ExecPrintSetup(this); });
    on(MakeAction("mnuFilePrintPreview", tr("Print Pre&view...")), [this] { InvokeOnTop("PrintPreview"); });
    on(MakeAction("mnuFilePrint", tr("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P)), [this] { InvokeOnTop("Print"); });
    // Ten recent-file slots are made hidden; UpdateFileMenu fills, shows and hides them, and only
    // the first slot, the first existing file of the list, gets Ctrl+Alt+O.
    for (int i = 0; i < 10; ++i) {
        const std::string name = "mnuFileRecent" + std::to_string(i + 1);
        QAction* action = MakeAction(name.c_str(), QString(), i == 0 ? QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O) : QKeySequence());
        // The file name is read from the action's data when it fires, so the item opens whatever
        // UpdateFileMenu stored in it last.
        on(action, [this, action] { OpenFile(action->data().toString().toStdString()); });
        action->setVisible(false);
        FRecentFiles[static_cast<std::size_t>(i)] = action;
    }
    on(MakeAction("mnuFileExit", tr("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q)), [this] { close(); });

    // Acts only with a data, formula or modelling-centre window in front, on the document
    // UndoConnection picks, and refreshes that document's grid afterwards.
    auto undo = [this](bool redo) {
        TDataConnection* c = UndoConnection();
        if (c == nullptr || !IsEditWindow(TopChildKind())) return;
        if (redo)
            c->RedoLastOperation();
        else
            c->UndoLastOperation();
        c->UpdateGrid();
    };
    // These captions stand only until UpdateEditMenu puts the undo stack's own captions in.
    on(MakeAction("mnuEditUndo", tr("Can't undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)), [undo] { undo(false); });
    on(MakeAction("mnuEditRedo", tr("Can't redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), [undo] { undo(true); });
    on(MakeAction("mnuEditCut", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X)), [this] { RouteEdit("cut"); });
    on(MakeAction("mnuEditCopy", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)), [this] { RouteEdit("copy"); });
    on(MakeAction("mnuEditPaste", tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)), [this] { RouteEdit("paste"); });
    on(MakeAction("mnuEditDelete", tr("&Delete"), QKeySequence(Qt::Key_Delete)), [this] { RouteEdit("clear"); });
    on(MakeAction("mnuEditClipboard", tr("C&lipboard...")), [this] { ExecClipboardViewer(this); });
    on(MakeAction("mnuEditSelectAll", tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A)), [this] { RouteEdit("selectAll"); });

    on(MakeAction("mnuPlotNew", tr("&New")), [this] { NewPlot(); });
    // An empty file name stands for the default look in UsePlotTemplate.
    on(MakeAction("mnuPlotTemplateDefault", tr("&Default")), [this] { UsePlotTemplate(std::string()); });
    on(MakeAction("mnuPlotTemplateOpen", tr("&Open...")), [this] {
        TFileDialogOptions options;
        options.Filter = kTemplateFilter;
        TFileDialogResult result;
        // Only the first chosen file is used; a cancelled dialog changes nothing.
        if (Prompts().OpenFileDialog(options, result) && !result.FileNames.empty()) UsePlotTemplate(result.FileNames.front());
    });
    on(MakeAction("mnuPlotSave", tr("&Save")), [this] {
        if (TPlotContainer* plot = ActivePlot()) plot->Save();
    });
    on(MakeAction("mnuPlotSaveAs", tr("Save &As...")), [this] {
        if (TPlotContainer* plot = ActivePlot()) plot->SaveWithDialog();
    });
    on(MakeAction("mnuPlotSaveTemplate", tr("Save &Template...")), [this] {
        if (TPlotContainer* plot = ActivePlot()) plot->SaveTemplateWithDialog();
    });
    on(MakeAction("mnuModelingShow", tr("&Show Included Model"), QKeySequence(Qt::CTRL | Qt::Key_M)), [this] {
        if (TDataConnection* c = ActiveConnection()) c->ShowModelingCenter();
    });
    on(MakeAction("mnuModelingSettingsOther", tr("&Other...")), [this] { OpenModelSettings(std::string()); });
    on(MakeAction("mnuModelingFitDataOther", tr("&Other...")), [this] { OpenFitDataFile(); });
    on(MakeAction("mnuModelingSaveAs", tr("Save &As...")), [this] {
        if (TDataConnection* c = ModelDocument(); c != nullptr && c->ModelingCenter() != nullptr)
            c->SaveModelingCenterSettingsAs(&Prompts());
    });

    // Ten slots for the Window menu; each holds its window's id in its data, written by
    // UpdateWindowMenu, and brings the window to front only if the host still has it, as the
    // window may have closed since the menu was filled.
    for (int i = 0; i < 10; ++i) {
        const std::string name = "mnuWindow" + std::to_string(i + 1);
        QAction* action = MakeAction(name.c_str(), QString());
        on(action, [this, action] {
            const auto id = static_cast<TWindowId>(action->data().toULongLong());
            if (FHost->Exists(id)) FHost->BringToFront(id);
        });
        action->setVisible(false);
        FWindowItems[static_cast<std::size_t>(i)] = action;
    }
    on(MakeAction("mnuWindowAll", tr("&All windows")), [this] {
        // The full list, for when more windows are open than the ten slots; closes made from it
        // follow the same Shift rule as the rest of the window.
        ExecWindowList(
            *FHost, [this](TWindowId id) { return CloseChild(id, !ShiftHeld()); }, TWindowListMode::wlmAll, this);
    });
    on(MakeAction("mnuWindowCascade", tr("&Cascade")), [this] { FArea->cascadeSubWindows(); });
    on(MakeAction("mnuWindowTile", tr("&Tile")), [this] { FArea->tileSubWindows(); });
    // Toggles the tool bar; the item's caption then follows through the visibilityChanged
    // connection made in CreateToolBar.
    on(MakeAction("mnuWindowToolbar", tr("Hide Toolbar")), [this] { FToolBar->setVisible(FToolBar->isHidden()); });
    on(MakeAction("mnuWindowShowClipboard", tr("Show &Clipboard")), [this] { ExecClipboardViewer(this); });

    on(MakeAction("mnuHelpContents", tr("&Contents")), [] { ShowHelp(HelpContext::Contents); });
    on(MakeAction("mnuHelpSearch", tr("&Search for Help On..")), [] { ShowHelpIndex(); });
    on(MakeAction("mnuHelpGuides", tr("Kelvix &Guides...")), [] {
        // A chooser over a folder without guides only puzzles the user.
        if (!FolderHasGuides(ProgramFolder())) {
            Prompts().ShowInformation(kNoGuidesMessage);
            return;
        }
        TFileDialogOptions options;
        options.Filter = kGuideFilter;
        options.InitialDir = ProgramFolder();
        TFileDialogResult result;
        if (Prompts().OpenFileDialog(options, result) && !result.FileNames.empty()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(Q(result.FileNames.front())));
        }
    });
    on(MakeAction("mnuHelpUpdates", tr("Check for &updates...")),
       [] { Prompts().ShowInformation("This version of Kelvix does not check for updates. Your administrator installs new versions."); });
    on(MakeAction("mnuHelpAbout", tr("&About Kelvix")), [this] {
        QMessageBox::about(this, tr("About Kelvix"),
                           Q(ProgramTitle()) + tr("\n\nAnalysis of quartz-crystal-microbalance measurements with dissipation."));
    });
}

void TFormMain::CreateMenus()
{
    // Each name fetched here must be one made in CreateActions, since the menus hold those same
    // action objects.
    auto act = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    auto addMenu = [this](const QString& caption, const char* name) {
        QMenu* menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    FFileMenu = addMenu(tr("&File"), "mnuFile");
    for (const char* name : {"mnuFileNew", "mnuFileOpen", "mnuFileImport", "mnuFileClose", "mnuFileCloseAll"}) FFileMenu->addAction(act(name));
    FFileMenu->addSeparator();
    for (const char* name : {"mnuFileSave", "mnuFileSaveAs", "mnuFileExport"}) FFileMenu->addAction(act(name));
    FFileMenu->addSeparator();
    FFileMenu->addAction(act("mnuFilePreferences"));
    FFileMenu->addSeparator();
    for (const char* name : {"mnuFilePrintSetup", "mnuFilePrintPreview", "mnuFilePrint"}) FFileMenu->addAction(act(name));
    FFileMenu->addSeparator();
    for (QAction* recent : FRecentFiles) FFileMenu->addAction(recent);
    FFileMenu->addSeparator();
    FFileMenu->addAction(act("mnuFileExit"));
    // Each menu recomputes its items when it is about to open, besides the recomputation in
    // UpdateButtonsAndMenus.
    connect(FFileMenu, &QMenu::aboutToShow, this, &TFormMain::UpdateFileMenu);

    FEditMenu = addMenu(tr("&Edit"), "mnuEdit");
    FEditMenu->addAction(act("mnuEditUndo"));
    FEditMenu->addAction(act("mnuEditRedo"));
    FEditMenu->addSeparator();
    for (const char* name : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete"}) FEditMenu->addAction(act(name));
    FEditMenu->addSeparator();
    FEditMenu->addAction(act("mnuEditClipboard"));
    FEditMenu->addAction(act("mnuEditSelectAll"));
    connect(FEditMenu, &QMenu::aboutToShow, this, &TFormMain::UpdateEditMenu);

    FPlotMenu = addMenu(tr("&Plot"), "mnuPlot");
    FPlotMenu->addAction(act("mnuPlotNew"));
    FPlotTemplateMenu = FPlotMenu->addMenu(tr("Use &Template"));
    FPlotTemplateMenu->setObjectName(QStringLiteral("mnuPlotTemplate"));
    FPlotTemplateMenu->addAction(act("mnuPlotTemplateDefault"));
    FPlotTemplateMenu->addSeparator();
    FPlotTemplateMenu->addAction(act("mnuPlotTemplateOpen"));
    FPlotMenu->addSeparator();
    FPlotMenu->addAction(act("mnuPlotSave"));
    FPlotMenu->addAction(act("mnuPlotSaveAs"));
    FPlotMenu->addAction(act("mnuPlotSaveTemplate"));
    connect(FPlotMenu, &QMenu::aboutToShow, this, &TFormMain::UpdatePlotMenu);

    FModelingMenu = addMenu(tr("&Modeling"), "mnuModeling");
    FModelingMenu->addAction(act("mnuModelingShow"));
    FNewModelMenu = FModelingMenu->addMenu(tr("&New Model"));
    FNewModelMenu->setObjectName(QStringLiteral("mnuModelingUseNew"));
    // One item per registered model; the data holds its model index.
    for (std::size_t n = 0; n < kRegisteredModels.size(); ++n) {
        const std::string name = "mnuModelingUseNew" + std::to_string(n);
        QAction* item = MakeAction(name.c_str(), QString::fromLatin1(kRegisteredModels[n].UniqueName));
        item->setData(static_cast<int>(n));
        // Each item captures its own index n, the number passed to NewModelingCenter, and runs
        // through Run like every other command.
        connect(item, &QAction::triggered, this, [this, n] {
            Run([this, n] {
                if (TDataConnection* c = ModelDocument()) c->NewModelingCenter(&Prompts(), static_cast<std::int32_t>(n));
            });
        });
        FNewModelMenu->addAction(item);
    }
    FModelSettingsMenu = FModelingMenu->addMenu(tr("Open Model &Settings"));
    FModelSettingsMenu->setObjectName(QStringLiteral("mnuModelingSettings"));
    FModelSettingsMenu->addAction(act("mnuModelingSettingsOther"));
    FFitDataMenu = FModelingMenu->addMenu(tr("Open &Fit Data"));
    FFitDataMenu->setObjectName(QStringLiteral("mnuModelingFitData"));
    FFitDataMenu->addAction(act("mnuModelingFitDataOther"));
    FModelingMenu->addSeparator();
    FModelingMenu->addAction(act("mnuModelingSaveAs"));
    connect(FModelingMenu, &QMenu::aboutToShow, this, &TFormMain::UpdateModelingMenu);

    FWindowMenu = addMenu(tr("&Window"), "mnuWindow");
    for (QAction* item : FWindowItems) FWindowMenu->addAction(item);
    FWindowMenu->addAction(act("mnuWindowAll"));
    FWindowMenu->addSeparator();
    FWindowMenu->addAction(act("mnuWindowCascade"));
    FWindowMenu->addAction(act("mnuWindowTile"));
    FWindowMenu->addSeparator();
    FWindowMenu->addAction(act("mnuWindowToolbar"));
    FWindowMenu->addAction(act("mnuWindowShowClipboard"));
    connect(FWindowMenu, &QMenu::aboutToShow, this, &TFormMain::UpdateWindowMenu);

    FHelpMenu = addMenu(tr("&Help"), "mnuHelp");
    for (const char* name : {"mnuHelpContents", "mnuHelpSearch", "mnuHelpGuides"}) FHelpMenu->addAction(act(name));
    FHelpMenu->addSeparator();
    FHelpMenu->addAction(act("mnuHelpUpdates"));
    FHelpMenu->addAction(act("mnuHelpAbout"));
}

void TFormMain::CreateToolBar()
{
    FToolBar = addToolBar(tr("Toolbar"));
    FToolBar->setObjectName(QStringLiteral("tbMain"));
    // A fixed tool bar; its buttons are actions named btn..., which UpdateButtonsAndMenus enables
    // and disables by those names.
    FToolBar->setMovable(false);
    const QStyle* s = style();
    struct TButton {
        const char* Name;
        QStyle::StandardPixmap Icon;
        const char* Hint;
        std::function<void()> Command;
    };
    const TButton buttons[] = {
        {"btnNew", QStyle::SP_FileIcon, "New data file",
         [this] {
             if (TDataConnections* c = Connections()) c->New();
         }},
        {"btnOpen", QStyle::SP_DialogOpenButton, "Open", [this] { FileOpen(); }},
        {"btnSave", QStyle::SP_DialogSaveButton, "Save", [this] { findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger(); }},
        {"btnClose", QStyle::SP_DialogCloseButton, "Close", [this] { CloseTopChild(); }},
        {"btnPrint", QStyle::SP_ComputerIcon, "Print", [this] { InvokeOnTop("Print"); }},
        {"btnPrintPreview", QStyle::SP_FileDialogContentsView, "Print Preview", [this] { InvokeOnTop("PrintPreview"); }},
        {"btnModel", QStyle::SP_FileDialogInfoView, "Show Modeling center",
         [this] {
             if (TDataConnection* c = ActiveConnection()) c->ShowModelingCenter();
         }},
        {"btnNotes", QStyle::SP_FileDialogDetailedView, "Show notes",
         [this] {
             // With a plot in front, the notes of the document it draws from.
             TDataConnection* c = ActiveConnection();
             if (c == nullptr) c = PlotDocument();
             if (c != nullptr) c->ShowNotesForm();
         }},
        {"btnPlot", QStyle::SP_DesktopIcon, "New Plot",
         [this] {
             // With a plot in front, a new plot of the topmost document.
             TDataConnections* c = Connections();
             TDataConnection* document = ActiveConnection();
             if (c != nullptr && document == nullptr) document = c->GetTopMostDataConnection();
             // FSettings is used here only once Connections() has given a document set, which
             // exists only with settings.
             if (c != nullptr && document != nullptr) c->NewPlotEx(document, FSettings->GetLastUsedPlotTemplate());
         }},
    };
    for (const TButton& b : buttons) {
        auto* action = new QAction(s->standardIcon(b.Icon), QString::fromLatin1(b.Hint), this);
        action->setObjectName(QString::fromLatin1(b.Name));
        action->setToolTip(QString::fromLatin1(b.Hint));
        action->setStatusTip(QString::fromLatin1(b.Hint));
        // The command is copied into the connection, since the buttons array ends with this
        // function.
        connect(action, &QAction::triggered, this, [this, command = b.Command] { Run(command); });
        FToolBar->addAction(action);
        // Hints stay up for 20 seconds.
        if (QWidget* button = FToolBar->widgetForAction(action)) button->setToolTipDuration(20000);
        // A separator follows Close and Print Preview, splitting the bar into three groups.
        if (std::strcmp(b.Name, "btnClose") == 0 || std::strcmp(b.Name, "btnPrintPreview") == 0) FToolBar->addSeparator();
    }
    connect(FToolBar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        // The Window menu's toggle item always names the action that clicking it would take.
        findChild<QAction*>(QStringLiteral("mnuWindowToolbar"))->setText(visible ? tr("Hide Toolbar") : tr("Show Toolbar"));
    });
}

void TFormMain::StartUp()
{
    // Runs once; later calls return at once. It shows the tool bar the constructor kept hidden.
    if (FStartedUp) return;
    FStartedUp = true;
    FToolBar->show();
    // The update check of other builds has no counterpart here: nothing is
    // fetched from the network.
}

// ---- files ------------------------------------------------------------------

bool TFormMain::OpenFile(const std::string& FileName)
{
    // Loads through the document set and shows a failure as an error naming the file; returns
    // whether the load finished without throwing. Without settings it returns false and shows
    // nothing.
    TDataConnections* c = Connections();
    if (c == nullptr) return false;
    bool loaded = false;
    try {
        c->LoadFile(FileName, "", false);
        loaded = true;
    } catch (const std::exception& e) {
        Prompts().ShowError(NamingTheFile(kErrorOpeningFile + std::string(e.what()), FileName));
    }
    UpdateButtonsAndMenus();
    return loaded;
}

bool TFormMain::OpenFileChecked(const std::string& FileName)
{
    // Names whose extension is not one of IsOpenableExtension's are turned away before any loading
    // is tried, with an error that names the file.
    if (!IsOpenableExtension(FileName)) {
        Prompts().ShowError(NamingTheFile(kUnknownExtension, FileName));
        return false;
    }
    return OpenFile(FileName);
}

void TFormMain::FileOpen()
{
    TFileDialogOptions options;
    options.Filter = kOpenFilter;
    options.FilterIndex = 1;
    TFileDialogResult result;
    // A cancelled dialog or an empty choice does nothing; of several files only the first opens.
    if (!Prompts().OpenFileDialog(options, result) || result.FileNames.empty()) return;
    OpenFileChecked(result.FileNames.front());
}

void TFormMain::FileImport()
{
    TFileDialogOptions options;
    options.Filter = kImportFilter;
    options.FilterIndex = 1;
    TFileDialogResult result;
    if (!Prompts().OpenFileDialog(options, result) || result.FileNames.empty()) return;
    const std::string& file = result.FileNames.front();
    // Checked with IsForeignTableFile instead of IsOpenableExtension, so the import path keeps its
    // own list of accepted files.
    if (!IsForeignTableFile(file)) {
        Prompts().ShowError(NamingTheFile(kUnknownExtension, file));
        return;
    }
    OpenFile(file);
}

void TFormMain::OpenFitDataFile()
{
    TFileDialogOptions options;
    options.Filter = kFitDataFilter;
    TFileDialogResult result;
    if (!Prompts().OpenFileDialog(options, result) || result.FileNames.empty()) return;
    const std::string& file = result.FileNames.front();
    // Only files with the .kmd extension are taken as fit data.
    if (!SameText(ExtractFileExt(file), ".kmd")) {
        Prompts().ShowError(NamingTheFile(kUnknownFitDataExtension, file));
        return;
    }
    OpenFile(file);
}

void TFormMain::OpenFilesWhenIdle(std::vector<std::string> Files)
{
    // Queued behind any files already waiting, then opened later from the event loop in the order
    // given; an empty list schedules nothing.
    FIdleFiles.insert(FIdleFiles.end(), std::make_move_iterator(Files.begin()), std::make_move_iterator(Files.end()));
    if (!FIdleFiles.empty()) ScheduleIdleOpening(0);
}

void TFormMain::ScheduleIdleOpening(int Delay)
{
    // At most one timer is pending: a call while one waits does nothing, and the pending one opens
    // all files queued by then.
    if (FIdleOpeningScheduled) return;
    FIdleOpeningScheduled = true;
    QTimer::singleShot(Delay, this, &TFormMain::OpenIdleFiles);
}

void TFormMain::OpenIdleFiles()
{
    // Cleared first, so a file queued during this pass can schedule a new one.
    FIdleOpeningScheduled = false;
    if (FIdleFiles.empty()) return;
    // Not inside a question or dialog (whose answer is about the documents
    // as they were) nor inside another opening: look again shortly.
    if (FOpeningIdleFiles || QApplication::activeModalWidget() != nullptr) {
        ScheduleIdleOpening(100);
        return;
    }
    // Guards against reentry, as OpenFile may show a dialog whose event loop runs this timer
    // again; the guard object resets the flag on every way out, also when an exception leaves the
    // loop.
    FOpeningIdleFiles = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FOpeningIdleFiles};
    // Files are taken from the front one at a time, so ones queued while a file opens are handled
    // in this same pass.
    while (!FIdleFiles.empty()) {
        const std::string file = std::move(FIdleFiles.front());
        FIdleFiles.erase(FIdleFiles.begin());
        std::error_code ec;
        // Empty names and names that are not existing regular files are dropped without a message;
        // the error_code form of is_regular_file does not throw.
        if (!file.empty() && std::filesystem::is_regular_file(file, ec)) OpenFile(file);
    }
}

void TFormMain::SetTellTail(TTellTail* TellTail)
{
    // Only one hand-over object feeds this window: the old one's callback is cleared before the
    // new one gets a callback capturing this window; null detaches.
    if (FTellTail) FTellTail->OnHandOver = nullptr;
    FTellTail = TellTail;
    if (FTellTail) FTellTail->OnHandOver = [this](bool restore) { ReceiveHandOver(restore); };
}

void TFormMain::ReceiveHandOver(bool Restore)
{
    // A late call after SetTellTail(nullptr) does nothing.
    if (FTellTail == nullptr) return;
    if (Restore) {
        // Back as it was before it was minimized: maximized stays maximized.
        if (isMinimized()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
        }
        raise();
        activateWindow();
    }
    // CopyData yields hand-overs one at a time in the order they came; the loop drains all of them
    // before any file opens.
    while (FTellTail->CopyData()) {
        const std::string tail = FTellTail->GetCommandTail();
        // "(empty)" marks a start without file names: it only raised the window.
        if (tail == "(empty)") continue;
        const std::string dir = FTellTail->GetWorkingDir();
        // Each name of the tail, without its quotes; a relative name is
        // taken from the folder the second start ran in.
        for (const std::string& name : SplitCommandTail(tail)) {
            std::filesystem::path path(name);
            // For example "run1.ksd" from a start in /home/u/data becomes /home/u/data/run1.ksd;
            // with the folder "(unknown)" the name stays relative and resolves against this
            // process's current folder.
            if (path.is_relative() && dir != "(unknown)") path = std::filesystem::path(dir) / path;
            std::error_code ec;
            // weakly_canonical resolves "." and ".." and links as far as the path exists; on
            // failure the joined path is queued as it is.
            const std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
            FIdleFiles.push_back((ec ? path : full).string());
        }
    }
    // The files open from the timer, outside this callback, so a question they raise does not run
    // inside the hand-over.
    if (!FIdleFiles.empty()) ScheduleIdleOpening(0);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying URLs are accepted; any other drag is refused.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // After the drop has finished: opening may ask questions.
    QTimer::singleShot(0, this, [this, urls] {
        for (const QUrl& url : urls) {
            // Non-local URLs are skipped; each local file goes through the same extension check as
            // File, Open.
            if (url.isLocalFile()) OpenFileChecked(url.toLocalFile().toStdString());
        }
    });
}

// ---- child windows ------------------------------------------------------------

std::optional<TWindowKind> TFormMain::TopChildKind() const
{
    // Empty when no child window is open.
    const auto top = FHost->TopChild();
    if (!top) return std::nullopt;
    return FHost->KindOf(*top);
}

QWidget* TFormMain::TopWidget() const
{
    const auto top = FHost->TopChild();
    return top ? FHost->WidgetOf(*top) : nullptr;
}

bool TFormMain::InvokeOnTop(const char* Slot)
{
    // Commits cell editors so print and preview see the typed values, then calls the named slot on
    // the window in front; false when there is none or it lacks the slot.
    CommitOpenEditors();
    return InvokeSlot(TopWidget(), Slot);
}

void TFormMain::CommitOpenEditors()
{
    TDataConnections* c = Connections();
    if (c == nullptr) return;
    // Documents are numbered from 1 to DataCount. A document shown in a data window commits
    // through that window; one without closes its grid's cell editor directly.
    for (std::int32_t i = 1; i <= c->DataCount(); ++i) {
        TDataConnection* connection = c->GetConnection(i);
        TGridData* document = connection != nullptr ? connection->GridData() : nullptr;
        if (document == nullptr) continue;
        if (TFormData* window = DataWindowOf(*document)) {
            window->CommitEditors();
        } else {
            document->CloseCellEditor();
        }
    }
}

TDataConnection* TFormMain::ActiveConnection() const
{
    TDataConnections* c = Connections();
    return c ? c->GetActive() : nullptr;
}

// Picks the document the Edit menu's undo and redo act on; null without settings.
TDataConnection* TFormMain::UndoConnection() const
{
    TDataConnections* c = Connections();
    if (c == nullptr) return nullptr;
    // The formula window works on the topmost data document.
    if (TopChildKind() == TWindowKind::Formula) return c->GetTopMostDataConnection();
    return c->GetActive();
}

std::vector<TWindowId> TFormMain::ListedWindows() const
{
    std::vector<TWindowId> listed;
    // Only these kinds are listed, in the host's z-order; legacy plots and model windows never
    // appear in the Window menu.
    for (const TWindowId id : FHost->ZOrder()) {
        switch (FHost->KindOf(id)) {
            case TWindowKind::Data:
            case TWindowKind::ModelingCenter:
            case TWindowKind::Formula:
            case TWindowKind::Notes:
            case TWindowKind::Plot:
                listed.push_back(id);
                break;
            default:
                break;
        }
    }
    return listed;
}

// Asks the owner of the window to close it, by kind, and returns its answer: false when it kept
// the window open. An id the host no longer has counts as closed.
bool TFormMain::CloseChild(TWindowId Id, bool AskBeforeClose)
{
    if (!FHost->Exists(Id)) return true;
    const TWindowKind kind = FHost->KindOf(Id);
    void* owner = FHost->OwnerOf(Id);
    // Only a data window commits editors first, so its document's save question sees the value
    // being typed.
    if (kind == TWindowKind::Data) CommitOpenEditors();
    TDataConnections* c = Connections();
    bool closed = true;
    switch (kind) {
        case TWindowKind::Data:
            if (c != nullptr) {
                if (TDataConnection* connection = c->GetConnectionFromForm(Id))
                    closed = c->CloseDataConnection(connection, &Prompts(), true, AskBeforeClose);
            }
            break;
        case TWindowKind::LegacyPlot:
            // The host's owner pointer is cast back to the interface of each plot kind; plots are
            // closed by the document set, not released here.
            if (c != nullptr) closed = c->ClosePlot(static_cast<IBundlePlot*>(owner), &Prompts(), AskBeforeClose);
            break;
        case TWindowKind::Plot:
            if (c != nullptr) closed = c->ClosePlotEx(static_cast<IPlotContainer*>(owner), AskBeforeClose);
            break;
        case TWindowKind::ModelingCenter:
            // The bundle holds its centre: it writes the model settings into
            // the document and releases the window.
            if (TDataConnection* connection = ConnectionOfCenter(owner))
                closed = connection->CloseModelingCenter(AskBeforeClose ? &Prompts() : nullptr);
            break;
        case TWindowKind::Notes:
            if (c != nullptr) {
                if (TDataConnection* connection = c->GetConnectionFromForm(Id)) connection->CloseNotesForm();
            }
            break;
        case TWindowKind::Formula:
        case TWindowKind::Model:
            break;
    }
    // A window no document holds (the formula window, or one whose document
    // is already gone) is released here.
    if (closed && FHost->Exists(Id) && (c == nullptr || c->GetConnectionFromForm(Id) == nullptr) && kind != TWindowKind::Plot &&
        kind != TWindowKind::LegacyPlot) {
        FHost->Release(Id);
    }
    // The stored formula window id is forgotten once that window is gone, so ShowFormulaWindow
    // makes a new one.
    if (FFormulaWindow && !FHost->Exists(*FFormulaWindow)) FFormulaWindow.reset();
    UpdateButtonsAndMenus();
    return closed;
}

void TFormMain::OnCloseRequest(TWindowKind, void*, TWindowId Id)
{
    // Host close requests, such as a frame's close button, run through Run so an error is shown
    // and the states are updated.
    Run([this, Id] { CloseChild(Id, !ShiftHeld()); });
}

bool TFormMain::CloseTopChild()
{
    const auto top = FHost->TopChild();
    if (!top) return true;
    return CloseChild(*top, !ShiftHeld());
}

bool TFormMain::CloseAllChildren()
{
    // The Shift state is read once, so every close of the batch uses the same rule; the first
    // refused close stops the batch with false.
    const bool ask = !ShiftHeld();
    while (const auto top = FHost->TopChild()) {
        const std::size_t before = FHost->ZOrder().size();
        if (!CloseChild(*top, ask)) return false;
        // A close that left every window in place would loop for ever.
        if (FHost->Exists(*top) && FHost->ZOrder().size() >= before) return false;
    }
    return true;
}

void TFormMain::ShowFormulaWindow()
{
    if (!FFormulaWindow || !FHost->Exists(*FFormulaWindow)) {
        // The host makes the formula window without an owner; no document holds it, so CloseChild
        // and closeEvent release it themselves.
        FFormulaWindow = FHost->CreateChild(TWindowKind::Formula, "Formula", nullptr);
        // It starts in the bottom-right corner, which it then keeps while
        // the main window is resized.
        if (QMdiSubWindow* sub = FHost->SubWindowOf(*FFormulaWindow)) {
            sub->adjustSize();
            const QSize area = FArea->size();
            // 10 px from the right edge and 45 px from the bottom, clamped at 0: in an 800×600
            // area a 300×200 window goes to (490, 355).
            sub->move(std::max(0, area.width() - sub->width() - 10), std::max(0, area.height() - sub->height() - 45));
        }
    }
    if (QMdiSubWindow* sub = FHost->SubWindowOf(*FFormulaWindow)) {
        // A minimized or maximized formula window is restored to normal size before it is shown
        // and raised.
        if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
    }
    FHost->Show(*FFormulaWindow);
    FHost->BringToFront(*FFormulaWindow);
}

void TFormMain::FollowFormulaWindow(const QSize& OldSize, const QSize& NewSize)
{
    // The first resize brings an invalid old size, which gives nothing to compare with; a hidden
    // or missing window is not moved.
    if (!FFormulaWindow || !OldSize.isValid()) return;
    QMdiSubWindow* sub = FHost->SubWindowOf(*FFormulaWindow);
    if (sub == nullptr || sub->isHidden()) return;
    const QRect r = sub->geometry();
    // It follows the bottom-right corner only when it sat in it.
    if (r.top() == OldSize.height() - r.height() - 45 && r.left() == OldSize.width() - r.width() - 10) {
        sub->move(NewSize.width() - r.width() - 10, NewSize.height() - r.height() - 45);
    }
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only the MDI area's resizes are handled; every event passes on to the base filter, so none
    // is swallowed.
    if (watched == FArea && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        FollowFormulaWindow(resize->oldSize(), resize->size());
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // A file handed over while the documents close would be lost: later
    // starts open their files themselves meanwhile.
    if (FTellTail) FTellTail->StopListening();
    TDataConnections* c = Connections();
    bool closed = true;
    try {
        // The question about changes must see what is still being typed.
        CommitOpenEditors();
        // With no settings the close is accepted; otherwise CloseAll decides, skipping the save
        // questions when Shift is held.
        closed = c == nullptr || c->CloseAll(&Prompts(), !ShiftHeld(), true);
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
        closed = false;
    }
    if (!closed) {
        // A refused or failed close takes hand-overs again and keeps the window open.
        if (FTellTail) FTellTail->Listen();
        event->ignore();
        UpdateButtonsAndMenus();
        return;
    }
    // The formula window belongs to no document, so it is released here once the documents have
    // closed.
    if (FFormulaWindow && FHost->Exists(*FFormulaWindow)) FHost->Release(*FFormulaWindow);
    FFormulaWindow.reset();
    event->accept();
}

// ---- edit routing ----------------------------------------------------------------

void TFormMain::RouteEdit(const char* Command)
{
    const auto kind = TopChildKind();
    QWidget* top = TopWidget();
    if (top == nullptr) return;
    // Select all never goes to the data window's slot, so it selects in the control that has
    // focus.
    const bool selectAll = std::strcmp(Command, "selectAll") == 0;
    // The data window turns the edit into an operation of its document.
    if (kind == TWindowKind::Data && !selectAll && InvokeSlot(top, Command)) return;
    QWidget* focus = top->focusWidget();
    // With no focused child widget the window itself takes the command.
    if (focus == nullptr) focus = top;
    auto* grid = qobject_cast<QAbstractItemView*>(focus);
    QAbstractItemView* editorGrid = nullptr;
    if (grid == nullptr) {
        for (QWidget* w = focus->parentWidget(); w != nullptr && w != top; w = w->parentWidget()) {
            if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                editorGrid = view;
                break;
            }
        }
    }
    if (grid != nullptr) {
        // The grid's own commands are the window's; select all also works
        // on a bare grid.
        if (!InvokeSlot(top, Command) && selectAll) grid->selectAll();
        return;
    }
    // A cell editor or any other control.
    (void)editorGrid;
    ApplyToControl(focus, Command);
}

int TFormMain::CurrentHelpContext() const
{
    // With no child open the fallback Model, like any kind not listed, gives the main window's
    // help page.
    switch (TopChildKind().value_or(TWindowKind::Model)) {
        case TWindowKind::Data:
            return HelpContext::DataWindow;
        case TWindowKind::Formula:
            return HelpContext::FormulaWindow;
        case TWindowKind::Notes:
            return HelpContext::Notes;
        case TWindowKind::Plot:
            return kPlotWindowHelpContext;
        case TWindowKind::ModelingCenter:
            return kModelingCenterHelpContext;
        default:
            return HelpContext::MainWindow;
    }
}

// ---- command states --------------------------------------------------------------

void TFormMain::ScheduleStateUpdate()
{
    // Many changes in one pass of the event loop share one update: the flag drops further requests
    // until the queued call has run.
    if (FStateUpdatePending) return;
    FStateUpdatePending = true;
    // Later: the change may come in the middle of a close.
    QTimer::singleShot(0, this, [this] {
        FStateUpdatePending = false;
        UpdateButtonsAndMenus();
    });
}

void TFormMain::FreeCloseKey()
{
    // A child's frame closes itself on the platform's close key, which is
    // File, Close's Ctrl+W here: two owners of one key and neither fires.
    const QKeySequence closeKey(Qt::CTRL | Qt::Key_W);
    for (QMdiSubWindow* sub : FArea->subWindowList()) {
        QMenu* menu = sub->systemMenu();
        if (menu == nullptr) continue;
        for (QAction* action : menu->actions()) {
            QList<QKeySequence> keys = action->shortcuts();
            // removeAll returns how many entries matched; the shortcuts are set again only when
            // one was taken out, keeping the others.
            if (keys.removeAll(closeKey) > 0) action->setShortcuts(keys);
        }
    }
}

void TFormMain::UpdateButtonsAndMenus()
{
    FreeCloseKey();
    auto button = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    // Every context button goes off first, then the kind in front turns on its own set; with no
    // child, or another kind, all stay off.
    for (const char* name : {"btnPlot", "btnModel", "btnNotes", "btnClose", "btnPrint", "btnPrintPreview"}) button(name)->setEnabled(false);
    switch (TopChildKind().value_or(TWindowKind::Model)) {
        case TWindowKind::Data:
            for (const char* name : {"btnPlot", "btnModel", "btnNotes", "btnClose", "btnPrint"}) button(name)->setEnabled(true);
            break;
        case TWindowKind::ModelingCenter:
            for (const char* name : {"btnModel", "btnNotes", "btnClose", "btnPrint", "btnPrintPreview"}) button(name)->setEnabled(true);
            break;
        case TWindowKind::Plot:
            for (const char* name : {"btnPlot", "btnClose", "btnNotes", "btnPrint", "btnPrintPreview"}) button(name)->setEnabled(true);
            break;
        default:
            break;
    }
    // A document renamed by its save names its modelling centre anew.
    for (const TWindowId id : FHost->ZOrder()) {
        if (FHost->KindOf(id) != TWindowKind::ModelingCenter) continue;
        if (auto* center = dynamic_cast<TfrmModelingCenter*>(FHost->WidgetOf(id))) center->UpdateCaption();
    }
    // The plot window and the modeling center plug in at start; until they
    // do, their buttons stay off like their menus.
    if (!DocSetHooks().CreatePlotContainer) button("btnPlot")->setEnabled(false);
    if (!DocSetHooks().CreateModelingCenter) button("btnModel")->setEnabled(false);
    // With a data window in front Ctrl+M is its Modeling Center, which shows
    // the same modeling center: one owner per key, or neither would fire.
    button("mnuModelingShow")->setShortcut(TopChildKind() == TWindowKind::Data ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_M));
    // The menus are also computed when they open; doing it here keeps the
    // shortcuts of disabled commands from firing in between.
    UpdateFileMenu();
    UpdateEditMenu();
    UpdatePlotMenu();
    UpdateModelingMenu();
    UpdateWindowMenu();
}

void TFormMain::UpdateFileMenu()
{
    auto act = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    const auto kind = TopChildKind();
    const std::size_t children = FHost->ZOrder().size();
    TDataConnections* c = Connections();
    const bool haveData = c != nullptr && c->DataCount() > 0;
    const bool isPlot = kind == TWindowKind::Plot || kind == TWindowKind::LegacyPlot;
    act("mnuFileClose")->setEnabled(children > 0);
    // Close All needs at least two children; with a single child, Close does the same.
    act("mnuFileCloseAll")->setEnabled(children > 1);
    // Save and Save As are off with a legacy plot or the formula window in front, even while
    // documents are open.
    const bool save = haveData && kind != TWindowKind::LegacyPlot && kind != TWindowKind::Formula;
    act("mnuFileSave")->setEnabled(save);
    act("mnuFileSaveAs")->setEnabled(save);
    act("mnuFileExport")->setEnabled(haveData && kind == TWindowKind::Data);
    act("mnuFilePrintPreview")->setEnabled(isPlot);
    act("mnuFilePrint")->setEnabled(isPlot || kind == TWindowKind::Data);

    // Only files that still exist, numbered as they are shown.
    std::vector<std::string> existing;
    // Entries 1 to kRecentListLength are read; missing files are skipped and the rest close up, so
    // with the second file gone the third entry fills the second slot. Only the first ten existing
    // files get a slot.
    for (std::int32_t i = 1; FSettings != nullptr && i <= kRecentListLength; ++i) {
        const std::string file = FSettings->GetDataFile(i);
        std::error_code ec;
        if (!file.empty() && std::filesystem::is_regular_file(file, ec)) existing.push_back(file);
    }
    for (std::size_t i = 0; i < FRecentFiles.size(); ++i) {
        QAction* item = FRecentFiles[i];
        const bool used = i < existing.size();
        item->setVisible(used);
        item->setEnabled(used);
        if (!used) continue;
        const QString full = Q(existing[i]);
        // The bare file name; an ampersand in it is shown, not an accelerator.
        item->setText(QFileInfo(full).fileName().replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(full);
        item->setToolTip(full);
        item->setStatusTip(full);
        item->setIcon(IconForFile(full, style()));
    }
}

void TFormMain::UpdateEditMenu()
{
    auto act = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    const bool edit = IsEditWindow(TopChildKind());
    TDataConnection* c = edit ? UndoConnection() : nullptr;
    QAction* undo = act("mnuEditUndo");
    QAction* redo = act("mnuEditRedo");
    // The stack's caption only while there is something to undo or redo.
    const bool canUndo = c != nullptr && c->Undo().UndoCount() > 0;
    const bool canRedo = c != nullptr && c->Undo().RedoCount() > 0;
    undo->setText(canUndo ? Q(c->UndoCaption()) : QStringLiteral("Can't undo"));
    redo->setText(canRedo ? Q(c->RedoCaption()) : QStringLiteral("Can't redo"));
    undo->setEnabled(canUndo);
    redo->setEnabled(canRedo);
    // Cut, copy, paste, delete and select all depend only on the kind of window in front, not on
    // whether anything is selected.
    for (const char* name : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete", "mnuEditSelectAll"}) act(name)->setEnabled(edit);
}

void TFormMain::FillRecentItems(QMenu* Menu, const std::function<std::string(std::int32_t)>& Entry, QAction* Before,
                                const std::function<void(const std::string&)>& Choose)
{
    // The recent entries sit between the fixed items; made anew each time.
    for (QAction* action : Menu->actions()) {
        // Items of the previous fill carry the kelvixRecent property, so deleting them, which also
        // removes them from the menu, leaves the fixed items in place.
        if (action->property("kelvixRecent").toBool()) delete action;
    }
    int shown = 0;
    for (std::int32_t i = 1; FSettings != nullptr && i <= kRecentListLength; ++i) {
        const std::string file = Entry(i);
        std::error_code ec;
        if (file.empty() || !std::filesystem::is_regular_file(file, ec)) continue;
        ++shown;
        const QString full = Q(file);
        // Numbered by position among the files shown, with accelerator digit shown % 10: the tenth
        // shown file gets &0.
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(shown % 10).arg(QFileInfo(full).fileName()), Menu);
        item->setProperty("kelvixRecent", true);
        item->setData(full);
        item->setToolTip(full);
        item->setStatusTip(full);
        // Made disabled; the menu's update that follows enables the non-separator items its rule
        // allows.
        item->setEnabled(false);
        // The file name is captured by value and the choice runs through Run, so a failing choice
        // shows an error and the states are updated.
        if (Choose) connect(item, &QAction::triggered, this, [this, Choose, file] { Run([Choose, file] { Choose(file); }); });
        Menu->insertAction(Before, item);
    }
}

void TFormMain::UpdatePlotMenu()
{
    FillRecentItems(
        FPlotTemplateMenu, [this](std::int32_t i) { return FSettings->GetPlotTemplate(i); },
        findChild<QAction*>(QStringLiteral("mnuPlotTemplateOpen")), [this](const std::string& file) { UsePlotTemplate(file); });
    auto act = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    // Without the plot layer nothing of the menu works.
    const bool plots = static_cast<bool>(DocSetHooks().CreatePlotContainer);
    TDataConnections* c = Connections();
    const bool document = plots && c != nullptr && c->GetActive() != nullptr;
    const bool plot = plots && ActivePlot() != nullptr;
    act("mnuPlotNew")->setEnabled(document);
    for (QAction* action : FPlotTemplateMenu->actions()) {
        // Default, Open and the recent templates share one state: on when a document is active or
        // a plot is in front.
        if (!action->isSeparator()) action->setEnabled(document || plot);
    }
    for (const char* name : {"mnuPlotSave", "mnuPlotSaveAs", "mnuPlotSaveTemplate"}) act(name)->setEnabled(plot);
}

TPlotContainer* TFormMain::ActivePlot() const
{
    TDataConnections* c = Connections();
    // Null unless the document set's active plot container is a TPlotContainer.
    return c != nullptr ? dynamic_cast<TPlotContainer*>(c->GetActivePlotCntr()) : nullptr;
}

TDataConnection* TFormMain::PlotDocument() const
{
    TDataConnections* c = Connections();
    const TPlotContainer* plot = ActivePlot();
    const TXSeriesSet* set = plot != nullptr ? plot->CurrentXSet() : nullptr;
    if (c == nullptr || set == nullptr) return nullptr;
    for (std::int32_t i = 1; i <= c->DataCount(); ++i) {
        TDataConnection* connection = c->GetConnection(i);
        if (connection->GridData() != nullptr && &connection->GridData()->DataColumns() == set->DataColumns()) return connection;
    }
    return nullptr;
}

void TFormMain::NewPlot()
{
    TDataConnections* c = Connections();
    TDataConnection* document = ActiveConnection();
    // A new plot of the active document, made with the template used last; nothing happens without
    // settings or an active document.
    if (c == nullptr || document == nullptr || FSettings == nullptr) return;
    c->NewPlotEx(document, FSettings->GetLastUsedPlotTemplate());
}

// With a plot in front the template, or the default look for an empty name, is applied to it;
// otherwise a new plot of the topmost document is made with it. A template that fails to apply, or
// having neither plot nor document, leaves the recent list untouched.
void TFormMain::UsePlotTemplate(const std::string& FileName)
{
    TDataConnections* c = Connections();
    if (c == nullptr || FSettings == nullptr) return;
    if (TPlotContainer* plot = ActivePlot()) {
        if (FileName.empty()) {
            ApplyDefaultAppearance(plot->PlotEx());
        } else if (!plot->ApplyTemplate(FileName)) {
            return;
        }
    } else if (TDataConnection* document = c->GetTopMostDataConnection()) {
        c->NewPlotEx(document, FileName);
    } else {
        return;
    }
    // Only named templates enter the recent template list; choosing Default adds nothing.
    if (!FileName.empty()) FSettings->InsertPlotTemplate(FileName);
}

// Maps a modelling centre pointer back to the document holding it, by address; null for a null
// pointer or when no document holds it.
TDataConnection* TFormMain::ConnectionOfCenter(const void* Center) const
{
    TDataConnections* c = Connections();
    for (std::int32_t i = 1; c != nullptr && Center != nullptr && i <= c->DataCount(); ++i) {
        TDataConnection* connection = c->GetConnection(i);
        if (connection != nullptr && static_cast<const void*>(connection->ModelingCenter()) == Center) return connection;
    }
    return nullptr;
}

// The document the Modeling menu acts on: the one behind a data window, or the one holding the
// centre in front; null for every other kind.
TDataConnection* TFormMain::ModelDocument() const
{
    const auto top = FHost->TopChild();
    if (!top) return nullptr;
    TDataConnections* c = Connections();
    switch (FHost->KindOf(*top)) {
        case TWindowKind::Data:
            return c != nullptr ? c->GetConnectionFromForm(*top) : nullptr;
        case TWindowKind::ModelingCenter:
            return ConnectionOfCenter(FHost->OwnerOf(*top));
        default:
            return nullptr;
    }
}

void TFormMain::OpenModelSettings(const std::string& FileName)
{
    TDataConnection* c = ModelDocument();
    if (c == nullptr) return;
    c->OpenModelSettings(FileName, &Prompts(), &Prompts());
}

void TFormMain::UpdateModelingMenu()
{
    FillRecentItems(
        FModelSettingsMenu, [this](std::int32_t i) { return FSettings->GetModelSetting(i); },
        findChild<QAction*>(QStringLiteral("mnuModelingSettingsOther")), [this](const std::string& file) { OpenModelSettings(file); });
    FillRecentItems(
        FFitDataMenu, [this](std::int32_t i) { return FSettings->GetModelFitData(i); },
        findChild<QAction*>(QStringLiteral("mnuModelingFitDataOther")), [this](const std::string& file) { OpenFile(file); });
    auto act = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    // Without the modelling layer nothing of the menu works.
    const bool models = static_cast<bool>(DocSetHooks().CreateModelingCenter);
    const auto kind = TopChildKind();
    const bool document = models && ModelDocument() != nullptr;
    const TDataConnection* active = kind == TWindowKind::Data ? ModelDocument() : nullptr;
    // Show Included Model is on only with a data window in front whose grid holds saved model
    // settings.
    act("mnuModelingShow")
        ->setEnabled(models && active != nullptr && active->GridData() != nullptr && active->GridData()->HasSavedModelSettings());
    for (QAction* action : FNewModelMenu->actions()) action->setEnabled(document);
    for (QAction* action : FModelSettingsMenu->actions()) {
        if (!action->isSeparator()) action->setEnabled(document);
    }
    for (QAction* action : FFitDataMenu->actions()) {
        // Fit data files need no document in front, only the modelling layer.
        if (!action->isSeparator()) action->setEnabled(models);
    }
    act("mnuModelingSaveAs")->setEnabled(models && kind == TWindowKind::ModelingCenter);
}

void TFormMain::UpdateWindowMenu()
{
    const std::vector<TWindowId> listed = ListedWindows();
    for (std::size_t i = 0; i < FWindowItems.size(); ++i) {
        QAction* item = FWindowItems[i];
        const bool used = i < listed.size();
        item->setVisible(used);
        if (!used) continue;
        QString caption = Q(FHost->CaptionOf(listed[i]));
        // Items are numbered 1 to 9 and then 0 for the tenth; ampersands in captions are doubled
        // so they show instead of marking an accelerator.
        item->setText(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(caption.replace(QLatin1Char('&'), QStringLiteral("&&"))));
        item->setData(QVariant::fromValue(static_cast<qulonglong>(listed[i])));
    }
    // All windows appears only when more windows are listed than the ten slots hold.
    findChild<QAction*>(QStringLiteral("mnuWindowAll"))->setVisible(listed.size() > 10);
    const bool children = !FArea->subWindowList().isEmpty();
    findChild<QAction*>(QStringLiteral("mnuWindowCascade"))->setEnabled(children);
    findChild<QAction*>(QStringLiteral("mnuWindowTile"))->setEnabled(children);
    findChild<QAction*>(QStringLiteral("mnuWindowToolbar"))->setText(!FToolBar->isHidden() ? tr("Hide Toolbar") : tr("Show Toolbar"));
    // The clipboard item shows only while the clipboard holds text that is not empty.
    const bool text = Clipboard().HasText() && !Clipboard().GetText().empty();
    QAction* viewer = findChild<QAction*>(QStringLiteral("mnuWindowShowClipboard"));
    viewer->setVisible(text);
    viewer->setEnabled(text);
}

}  // namespace kelvix::ui
