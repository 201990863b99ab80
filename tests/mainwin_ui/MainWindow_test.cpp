// The main window: command states, edit routing, the Window menu, opening
// and closing through the document set, recent files.

#include <QAbstractButton>
#include <QFile>
#include <QTableView>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/settings/AppFolders.h"
#include "app/ui/TellTail.h"
#include "app/ui/mainwin/Program.h"
#include "calc/ui/datawin/FormData.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "core/docset/DataConnection.h"
#include "app/ui/mainwin/FormWindows.h"
#include "core/undo/Undo.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "mainwin_ui/MainWindowFixture.h"

namespace kelvix::ui::testing {

// A child window that records the edit commands sent to it.
class TRecordingWindow : public QWidget {
    Q_OBJECT
public:
    // The edit commands received, in the order they arrived.
    std::vector<std::string> Calls;
public slots:
    void cut() { Calls.push_back("cut"); }
    void copy() { Calls.push_back("copy"); }
    void paste() { Calls.push_back("paste"); }
    // Edit, Delete arrives as clear, as the routing test expects.
    void clear() { Calls.push_back("clear"); }
    void selectAll() { Calls.push_back("selectAll"); }
    void Print() { Calls.push_back("Print"); }
};

namespace {

// Writes a synthetic recording with overtones 1, 3, 5 and 7 as a KSD file and returns the path so
// a call can stand where the path is needed.
std::string WriteSynthKsd(const std::string& path, int sensors, int rows)
{
    synth::TSynthOptions options;
    options.Sensors = sensors;
    options.Overtones = {1, 3, 5, 7};
    options.Rows = rows;
    synth::WriteKsdBinary(synth::MakeRecording(options), path, {});
    return path;
}

TEST_F(MainWindowTest, CommandStatesFollowTheTopChildKind)
{
    // As if the plot window and the modeling center had plugged in (their
    // buttons are checked without them at the end).
    TDocSetHooks& seams = DocSetHooks();
    // The real hooks are saved and replaced by factories returning null, so the plot and model
    // buttons count as available; they are put back near the end of the test.
    const auto savedPlots = seams.CreatePlotContainer;
    const auto savedCenters = seams.CreateModelingCenter;
    seams.CreatePlotContainer = [](TDataConnections&) -> std::unique_ptr<IPlotContainer> { return nullptr; };
    seams.CreateModelingCenter = [](TDataConnection&) -> std::unique_ptr<IModelingCenter> { return nullptr; };
    struct TCase {
        std::optional<TWindowKind> Kind;
        // For example "PMNCp" for a data window means Plot, Model, Notes, Close and Print on and
        // Print Preview off.
        const char* EnabledButtons;  // initials: P(lot) M(odel) N(otes) C(lose) p(rint) v(preview)
        bool Export, Save, Edit;
    };
    const TCase cases[] = {
        {std::nullopt, "", false, false, false},
        {TWindowKind::Data, "PMNCp", true, true, true},
        {TWindowKind::ModelingCenter, "MNCpv", false, true, true},
        {TWindowKind::Plot, "PCNpv", false, true, false},
        {TWindowKind::Formula, "", false, false, true},
        {TWindowKind::Notes, "", false, true, false},
        {TWindowKind::LegacyPlot, "", false, false, false},
    };
    const std::pair<char, const char*> buttons[] = {{'P', "btnPlot"},  {'M', "btnModel"}, {'N', "btnNotes"},
                                                    {'C', "btnClose"}, {'p', "btnPrint"}, {'v', "btnPrintPreview"}};
    // One data document is made at the first case with a kind and kept underneath; the none case
    // runs first, with no window at all.
    std::optional<TWindowId> data;
    for (const TCase& c : cases) {
        std::optional<TWindowId> added;
        if (c.Kind && !data) {
            Connections().New();  // a data document stays open below the others
            data = Host().ZOrder().front();
        }
        // A data case raises that document; any other kind gets a new child placed over it.
        if (c.Kind == TWindowKind::Data) {
            Host().BringToFront(*data);
        } else if (c.Kind) {
            added = AddChild(*c.Kind, "child");
        }
        Form->UpdateButtonsAndMenus();
        // The label is the enumerator's number, since no name for the kind is at hand.
        const std::string label = c.Kind ? std::to_string(static_cast<int>(*c.Kind)) : "none";
        for (const auto& [initial, name] : buttons) {
            // Example: for a modeling center "MNCpv" holds 'v', so btnPrintPreview must be
            // enabled.
            const bool expected = std::string(c.EnabledButtons).find(initial) != std::string::npos;
            EXPECT_EQ(Action(name)->isEnabled(), expected) << name << " with top child " << label;
        }
        if (c.Kind) {
            EXPECT_EQ(Action("mnuFileExport")->isEnabled(), c.Export) << label;
            EXPECT_EQ(Action("mnuFileSave")->isEnabled(), c.Save) << label;
            EXPECT_EQ(Action("mnuFileSaveAs")->isEnabled(), c.Save) << label;
            // Print Preview in the menu follows the plot kinds, the legacy plot included, although
            // its tool buttons are all off.
            EXPECT_EQ(Action("mnuFilePrintPreview")->isEnabled(), c.Kind == TWindowKind::Plot || c.Kind == TWindowKind::LegacyPlot);
            for (const char* edit : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete", "mnuEditSelectAll"})
                EXPECT_EQ(Action(edit)->isEnabled(), c.Edit) << edit << " with top child " << label;
            EXPECT_TRUE(Action("mnuFileClose")->isEnabled());
        }
        // Without edit commands the undo items show "Can't" captions, also for the none case.
        if (!c.Edit) {
            EXPECT_EQ(Action("mnuEditUndo")->text(), "Can't undo");
            EXPECT_EQ(Action("mnuEditRedo")->text(), "Can't redo");
            EXPECT_FALSE(Action("mnuEditUndo")->isEnabled());
        }
        // The added child is released so the next case starts with the data document on top.
        if (added) Host().Release(*added);
    }
    // Without the plot window and the modeling center their buttons stay off.
    seams.CreatePlotContainer = savedPlots;
    seams.CreateModelingCenter = savedCenters;
    // With the real hooks back and the data window in front, Plot and Model are off while Notes
    // stays on.
    Host().BringToFront(*data);
    Form->UpdateButtonsAndMenus();
    EXPECT_FALSE(Action("btnPlot")->isEnabled());
    EXPECT_FALSE(Action("btnModel")->isEnabled());
    EXPECT_TRUE(Action("btnNotes")->isEnabled());

    // Nothing open: only what never depends on a window.
    Form->CloseAllChildren();
    Form->UpdateButtonsAndMenus();
    EXPECT_FALSE(Action("mnuFileClose")->isEnabled());
    EXPECT_FALSE(Action("mnuFileCloseAll")->isEnabled());
    EXPECT_TRUE(Action("mnuFileNew")->isEnabled());
    EXPECT_TRUE(Action("mnuFilePreferences")->isEnabled());
    // Nothing to plot, no model layer.
    EXPECT_FALSE(Action("mnuPlotNew")->isEnabled());
    EXPECT_FALSE(Action("mnuModelingShow")->isEnabled());
}

TEST_F(MainWindowTest, ToolBarHintsAndStartUp)
{
    // The toolbar stays hidden until StartUp runs.
    EXPECT_EQ(Form->windowTitle(), "Kelvix 3");
    EXPECT_TRUE(Form->ToolBar()->isHidden());  // until the start-up step
    Form->StartUp();
    EXPECT_FALSE(Form->ToolBar()->isHidden());
    const std::pair<const char*, const char*> hints[] = {
        {"btnNew", "New data file"},
        {"btnOpen", "Open"},
        {"btnSave", "Save"},
        {"btnClose", "Close"},
        {"btnPrint", "Print"},
        {"btnPrintPreview", "Print Preview"},
        {"btnModel", "Show Modeling center"},
        {"btnNotes", "Show notes"},
        {"btnPlot", "New Plot"},
    };
    for (const auto& [name, hint] : hints) EXPECT_EQ(Action(name)->toolTip(), hint) << name;
    // The toggle's caption follows the toolbar only after the Window menu is recomputed.
    Form->UpdateWindowMenu();
    EXPECT_EQ(Action("mnuWindowToolbar")->text(), "Hide Toolbar");
    Action("mnuWindowToolbar")->trigger();
    EXPECT_TRUE(Form->ToolBar()->isHidden());
    Form->UpdateWindowMenu();
    EXPECT_EQ(Action("mnuWindowToolbar")->text(), "Show Toolbar");
}

// An operation that only has a name.
class TNamedOperation : public TOperation {
public:
    // Every step succeeds without touching data; only the name shows in the captions.
    std::string GetOperationName() const override { return "Set Value"; }
    bool Redo() override { return true; }
    bool Undo() override { return true; }
    bool Execute() override { return true; }
};

TEST_F(MainWindowTest, UndoCaptionsComeFromTheDocumentOnlyWhileThereIsSomethingToUndo)
{
    TDataConnection& document = Connections().New();
    struct TStep {
        const char* Action;  // triggered before the check, or null
        const char* Undo;
        const char* Redo;
    };
    // Example: after the add the captions are "Undo Set Value" and "Can't redo"; undoing flips
    // them to "Can't undo" and "Redo Set Value".
    const TStep steps[] = {
        {nullptr, "Can't undo", "Can't redo"},  // an empty stack: not its own "Can't Undo"
        {"add", "Undo Set Value", "Can't redo"},
        {"mnuEditUndo", "Can't undo", "Redo Set Value"},
        {"mnuEditRedo", "Undo Set Value", "Can't redo"},
    };
    for (const TStep& step : steps) {
        const std::string label = step.Action ? step.Action : "start";
        // "add" is no action name: it pushes an operation straight onto the document's undo stack.
        if (step.Action && std::string(step.Action) == "add") {
            document.Undo().AddOperation(std::make_unique<TNamedOperation>());
        } else if (step.Action) {
            Action(step.Action)->trigger();
        }
        // The captions are read after UpdateEditMenu recomputes them for the step.
        Form->UpdateEditMenu();
        EXPECT_EQ(Action("mnuEditUndo")->text().toStdString(), step.Undo) << label;
        EXPECT_EQ(Action("mnuEditRedo")->text().toStdString(), step.Redo) << label;
        // An item is enabled exactly when its caption is not the "Can't" one.
        EXPECT_EQ(Action("mnuEditUndo")->isEnabled(), std::string(step.Undo) != "Can't undo") << label;
        EXPECT_EQ(Action("mnuEditRedo")->isEnabled(), std::string(step.Redo) != "Can't redo") << label;
    }
}

TEST_F(MainWindowTest, MenuCaptionsAndShortcuts)
{
    struct TItem {
        const char* Name;
        const char* Caption;  // as shown, without the accelerator marks
        QKeySequence Key;
    };
    // An empty key sequence means the item has no shortcut.
    const TItem items[] = {
        {"mnuFileNew", "New", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"mnuFileOpen", "Open...", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"mnuFileClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"mnuFileCloseAll", "Close All", {}},
        {"mnuFileSave", "Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnuFileSaveAs", "Save As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"mnuFileExport", "Export...", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"mnuFilePreferences", "Preferences...", {}},
        {"mnuFilePrintSetup", "Print Setup...", {}},
        {"mnuFilePrintPreview", "Print Preview...", {}},
        {"mnuFilePrint", "Print...", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"mnuFileExit", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"mnuEditUndo", "Can't undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"mnuEditRedo", "Can't redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"mnuEditCut", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"mnuEditCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"mnuEditPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"mnuEditDelete", "Delete", QKeySequence(Qt::Key_Delete)},
        {"mnuEditClipboard", "Clipboard...", {}},
        {"mnuEditSelectAll", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"mnuPlotNew", "New", {}},
        {"mnuPlotTemplateDefault", "Default", {}},
        {"mnuPlotTemplateOpen", "Open...", {}},
        {"mnuPlotSave", "Save", {}},
        {"mnuPlotSaveAs", "Save As...", {}},
        {"mnuModelingShow", "Show Included Model", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"mnuModelingUseNew0", "Viscoelastic models for f and D", {}},
        {"mnuModelingUseNew1", "Extended viscoelastic models for f and D", {}},
        {"mnuModelingUseNew2", "Kinetic models", {}},
        {"mnuModelingUseNew3", "User model", {}},
        {"mnuModelingSettingsOther", "Other...", {}},
        {"mnuModelingFitDataOther", "Other...", {}},
        {"mnuModelingSaveAs", "Save As...", {}},
        {"mnuWindowAll", "All windows", {}},
        {"mnuWindowShowClipboard", "Show Clipboard", {}},
        {"mnuHelpContents", "Contents", {}},
        {"mnuHelpSearch", "Search for Help On..", {}},
        {"mnuHelpGuides", "Kelvix Guides...", {}},
        {"mnuHelpUpdates", "Check for updates...", {}},
        {"mnuHelpAbout", "About Kelvix", {}},
    };
    Form->UpdateButtonsAndMenus();
    for (const TItem& item : items) {
        QAction* action = Action(item.Name);
        ASSERT_NE(action, nullptr) << item.Name;
        // Accelerator marks are removed before comparing, so "&Open..." counts as "Open...".
        EXPECT_EQ(action->text().remove(QLatin1Char('&')).toStdString(), item.Caption) << item.Name;
        EXPECT_EQ(action->shortcut(), item.Key) << item.Name;
    }
    // The model items carry their model index and wait for the modeling center.
    for (int n = 0; n < 4; ++n) {
        QAction* item = Action(("mnuModelingUseNew" + std::to_string(n)).c_str());
        EXPECT_EQ(item->data().toInt(), n);
        EXPECT_FALSE(item->isEnabled());
    }
}

TEST_F(MainWindowTest, EditCommandsAreRoutedByTheTopChild)
{
    TRecordingWindow* recorder = nullptr;
    // The recorder is set when Connections().New() makes the data window through this factory.
    Host().RegisterFactory(TWindowKind::Data, [&recorder](void*) { return recorder = new TRecordingWindow; });
    // The formula window is a plain widget holding a line edit named "edit".
    Host().RegisterFactory(TWindowKind::Formula, [](void*) {
        auto* w = new QWidget;
        auto* edit = new QLineEdit(w);
        edit->setObjectName("edit");
        return w;
    });
    Connections().New();
    ASSERT_NE(recorder, nullptr);
    Form->UpdateButtonsAndMenus();
    for (const char* name : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete", "mnuEditSelectAll"}) Action(name)->trigger();
    // A data window gets the commands itself (select all because it has no
    // focused control of its own).
    EXPECT_EQ(recorder->Calls, (std::vector<std::string>{"cut", "copy", "paste", "clear", "selectAll"}));
    Action("mnuFilePrint")->trigger();
    EXPECT_EQ(recorder->Calls.back(), "Print");
    // The Print call is removed so the closing size check counts only the five edit commands.
    recorder->Calls.pop_back();

    // Another window: its focused control.
    Form->ShowFormulaWindow();
    auto* edit = Host().WidgetOf(*Form->FormulaWindow())->findChild<QLineEdit*>("edit");
    edit->setText("C3=C1*C2");
    edit->setFocus();
    Form->UpdateButtonsAndMenus();
    Action("mnuEditSelectAll")->trigger();
    EXPECT_EQ(edit->selectedText(), "C3=C1*C2");
    Action("mnuEditCopy")->trigger();
    // The line edit copies through Qt's clipboard, which is read here directly.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "C3=C1*C2");
    Action("mnuEditDelete")->trigger();
    EXPECT_EQ(edit->text(), "");
    // Delete removed the selected text, so the paste brings it back.
    Action("mnuEditPaste")->trigger();
    EXPECT_EQ(edit->text(), "C3=C1*C2");
    EXPECT_EQ(recorder->Calls.size(), 5u);  // the data window behind got nothing
}

TEST_F(MainWindowTest, WindowMenuListsTenAndOffersAllWindows)
{
    // Eleven documents, captioned "New 1" to "New 11" with the newest in front.
    for (int i = 0; i < 11; ++i) Connections().New();
    Form->UpdateWindowMenu();
    const std::vector<TWindowId> front = Host().ZOrder();
    for (int i = 1; i <= 10; ++i) {
        QAction* item = Action(("mnuWindow" + std::to_string(i)).c_str());
        EXPECT_TRUE(item->isVisible()) << i;
        // Items follow the z-order with accelerators &1 to &9, and &0 for the tenth since 10 % 10
        // is 0; "New 1", the eleventh, is left out, so All windows shows.
        EXPECT_EQ(item->text().toStdString(),
                  "&" + std::to_string(i % 10) + " " + Host().CaptionOf(front[static_cast<std::size_t>(i - 1)]));
    }
    EXPECT_EQ(Action("mnuWindow1")->text(), "&1 New 11");
    EXPECT_EQ(Action("mnuWindow10")->text(), "&0 New 2");
    EXPECT_TRUE(Action("mnuWindowAll")->isVisible());

    // Choosing an item brings that window to the front.
    Action("mnuWindow3")->trigger();
    EXPECT_EQ(Host().ZOrder().front(), front[2]);

    // Ten windows: no "All windows".
    Form->CloseTopChild();
    Form->UpdateWindowMenu();
    EXPECT_FALSE(Action("mnuWindowAll")->isVisible());
    EXPECT_TRUE(Action("mnuWindow10")->isVisible());
}

TEST_F(MainWindowTest, WindowListShowsAndClosesThroughTheDocumentSet)
{
    Connections().New();
    Connections().New();
    Connections().New();
    // The list closes through the form's CloseChild, so a close goes through the document set.
    TFormWindows list(
        Host(), [this](TWindowId id) { return Form->CloseChild(id, true); }, TWindowListMode::wlmAll, Form.get());
    EXPECT_EQ(list.windowTitle(), "Windows");
    ASSERT_EQ(list.List()->count(), 3);
    // Close stays off until an item is selected.
    EXPECT_FALSE(list.CloseButton()->isEnabled());
    // The list follows the z-order, so the last of three items is the oldest document.
    list.List()->item(2)->setSelected(true);  // the oldest
    EXPECT_TRUE(list.CloseButton()->isEnabled());
    const TWindowId oldest = list.Listed()[2];
    list.CloseSelected();
    EXPECT_FALSE(Host().Exists(oldest));
    EXPECT_EQ(Connections().DataCount(), 2);

    // A show-only list passes no close function and hides its Close and Minimize buttons.
    TFormWindows shows(Host(), nullptr, TWindowListMode::wlmShowData, Form.get());
    EXPECT_FALSE(shows.CloseButton()->isVisibleTo(&shows));
    EXPECT_FALSE(shows.MinimizeButton()->isVisibleTo(&shows));
    shows.List()->item(1)->setSelected(true);
    const TWindowId back = shows.Listed()[1];
    shows.ShowSelected();
    EXPECT_EQ(Host().ZOrder().front(), back);
}

TEST_F(MainWindowTest, AFileThatFailsToOpenIsNamedInTheMessage)
{
    const std::string ktd = TempFile("broken.ktd", "not a data file");
    Prompts.QueueOpenFiles({ktd});
    Action("mnuFileOpen")->trigger();
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    const std::string& text = Prompts.Messages[0].Text;
    EXPECT_EQ(text.rfind("Error opening file: ", 0), 0u) << text;
    // The tail must be "\nFile: " plus the path; those seven characters are why 7 is added to the
    // path's length.
    EXPECT_EQ(text.substr(text.size() - ktd.size() - 7), "\nFile: " + ktd) << text;
    EXPECT_EQ(Connections().DataCount(), 0);
}

TEST_F(MainWindowTest, FileOpenRefusesUnknownExtensions)
{
    const std::string txt = TempFile("readme.txt");
    Prompts.QueueOpenFiles({txt});
    Action("mnuFileOpen")->trigger();
    ASSERT_EQ(Prompts.DialogRequests.size(), 1u);
    // The filter is the text the fake dialog was asked with: description and pattern pairs
    // separated by '|'.
    EXPECT_EQ(Prompts.DialogRequests[0].Filter,
              "Kelvix files (*.ktp; *.ktd; *.kmd; *.ksd; *.ksod)|*.ktp;*.ktd;*.ksd;*.ksod;*.kmd|Data (*.ktd)|*.ktd|Fit data (*.kmd)|*.kmd|"
              "Kavel401 (*.ksd)|*.ksd|Kavel Pro (*.ksod)|*.ksod|Plots (*.ktp)|*.ktp|"
              "Measurements of other instruments (*.csv; *.tsv; *.xlsx)|*.csv;*.tsv;*.xlsx");
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Prompts.Messages[0].Text, "Unknown file extension. Can not open this type of file.\nFile: " + txt);
    EXPECT_EQ(Connections().DataCount(), 0);

    // Extensions are matched ignoring case and only the last one counts, so "d.ktd.bak" and "c",
    // which has none, are refused.
    for (const char* name : {"a.KTD", "b.ksod", "c.Ksd", "d.kmd", "e.ktp", "f.CSV", "g.tsv", "h.xlsx"}) EXPECT_TRUE(IsOpenableExtension(name)) << name;
    for (const char* name : {"a.txt", "b.kms", "c", "d.ktd.bak"}) EXPECT_FALSE(IsOpenableExtension(name)) << name;
}

TEST_F(MainWindowTest, OpenFitDataRefusesOtherExtensions)
{
    struct TCase {
        const char* File;
        bool Refused;
    };
    // Only .kmd is taken, in any case; a "fit.KMD" holding "x" passes the check and then fails to
    // load.
    const TCase cases[] = {{"fit.txt", true}, {"fit.ktd", true}, {"fit.kmd.bak", true}, {"fit.KMD", false}};
    for (const TCase& c : cases) {
        // Both lists are cleared so index 0 refers to this case.
        Prompts.Messages.clear();
        Prompts.DialogRequests.clear();
        Prompts.QueueOpenFiles({TempFile(c.File)});
        Form->OpenFitDataFile();
        ASSERT_EQ(Prompts.DialogRequests.size(), 1u) << c.File;
        EXPECT_EQ(Prompts.DialogRequests[0].Filter, "Fit data (*.kmd)|*.kmd");
        ASSERT_EQ(Prompts.Messages.size(), 1u) << c.File;  // a refusal, or the load's own failure
        EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
        if (c.Refused)
            EXPECT_EQ(Prompts.Messages[0].Text, "Unknown file extension. Cannot open this type of file.\nFile: " + TempFile(c.File)) << c.File;
        else
            EXPECT_EQ(Prompts.Messages[0].Text.rfind("Error opening file: ", 0), 0u) << Prompts.Messages[0].Text;
        EXPECT_EQ(Connections().DataCount(), 0) << c.File;
    }
}

TEST_F(MainWindowTest, LoadFailureShowsErrorOpeningFile)
{
    const std::string bad = TempFile("broken.ktd", "this is no data file at all");
    // A failed load leaves no document and no child window behind.
    EXPECT_FALSE(Form->OpenFile(bad));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    const std::string& text = Prompts.Messages[0].Text;
    EXPECT_EQ(text.rfind("Error opening file: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Error opening file: ").size());
    EXPECT_EQ(Connections().DataCount(), 0);
    EXPECT_EQ(Host().ZOrder().size(), 0u);
}

TEST_F(MainWindowTest, CloseAllStopsWhenCancelled)
{
    Connections().New();
    Connections().New();
    // Only the front document is changed, so closing all asks once.
    MakeChanged(*Connections().GetConnectionFromForm(Host().ZOrder().front()));
    Form->UpdateButtonsAndMenus();
    EXPECT_TRUE(Action("mnuFileCloseAll")->isEnabled());
    Prompts.QueueAnswer(TModalResult::Cancel);
    // Cancel to the save question stops Close All with both documents still open.
    Action("mnuFileCloseAll")->trigger();
    EXPECT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Connections().DataCount(), 2);
    EXPECT_EQ(Host().ZOrder().size(), 2u);

    // With Shift held nothing is asked and everything closes.
    Shift = true;
    // With Shift held nothing is asked, so the message count stays at the one question.
    EXPECT_TRUE(Form->CloseAllChildren());
    EXPECT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Connections().DataCount(), 0);
}

TEST_F(MainWindowTest, UserCloseOfAChildGoesThroughTheDocumentSet)
{
    Connections().New();
    const TWindowId id = Host().ZOrder().front();
    MakeChanged(*Connections().GetConnectionFromForm(id));
    Prompts.QueueAnswer(TModalResult::Cancel);
    // The sub-window's own close goes through the document set: Cancel keeps the window, No
    // discards the change and closes it.
    Host().SubWindowOf(id)->close();
    // Events are processed so the close has run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_TRUE(Host().Exists(id));

    Prompts.QueueAnswer(TModalResult::No);
    Host().SubWindowOf(id)->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Host().Exists(id));
    EXPECT_EQ(Connections().DataCount(), 0);
}

TEST_F(MainWindowTest, ClosingTheMainWindowAsksUnlessShiftIsHeld)
{
    Connections().New();
    MakeChanged(*Connections().GetConnection(1));
    Prompts.QueueAnswer(TModalResult::Cancel);
    // close() returns false while the save question is cancelled; with Shift held it closes
    // everything without asking.
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(Connections().DataCount(), 1);
    Shift = true;
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Connections().DataCount(), 0);
    EXPECT_EQ(Prompts.Messages.size(), 1u);
}

TEST_F(MainWindowTest, RecentFileDeletedOnDiskLeavesTheFileMenu)
{
    const std::string a = TempFile("R&D first.ktd");
    const std::string b = TempFile("second.ktd");
    // The file inserted last becomes the first recent item.
    Settings->InsertDataFile(a);
    Settings->InsertDataFile(b);
    Form->UpdateFileMenu();
    // The caption is the bare file name (an ampersand shown as one).
    EXPECT_TRUE(Action("mnuFileRecent1")->isVisible());
    EXPECT_EQ(Action("mnuFileRecent1")->text(), "second.ktd");
    EXPECT_EQ(Action("mnuFileRecent1")->toolTip().toStdString(), b);
    // The bare file name is shown with its ampersand doubled, so the menu draws one instead of an
    // accelerator.
    EXPECT_EQ(Action("mnuFileRecent2")->text(), "R&&D first.ktd");
    EXPECT_FALSE(Action("mnuFileRecent3")->isVisible());
    // The first recent file takes Ctrl+Alt+O.
    EXPECT_EQ(Action("mnuFileRecent1")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));

    // A recent file missing on disk is dropped when the menu is recomputed, and the next moves up.
    std::filesystem::remove(b);
    Form->UpdateFileMenu();
    EXPECT_EQ(Action("mnuFileRecent1")->text(), "R&&D first.ktd");
    EXPECT_EQ(Action("mnuFileRecent1")->toolTip().toStdString(), a);
    EXPECT_FALSE(Action("mnuFileRecent2")->isVisible());
}

TEST_F(MainWindowTest, FilesOfTheCommandLineOpenWhenIdle)
{
    RegisterAcquisitionReaders();
    const std::string ksd = WriteSynthKsd(Dir.filePath("run.ksd").toStdString(), 1, 30);
    // Nothing opens until the event loop runs; the empty entry and the missing file are passed
    // over without a message, so only the KSD file opens.
    Form->OpenFilesWhenIdle({"", Dir.filePath("missing.ktd").toStdString(), ksd});
    EXPECT_EQ(Connections().DataCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Connections().DataCount(), 1);
    EXPECT_TRUE(Prompts.Messages.empty());
    // Opened files enter the recent list.
    EXPECT_EQ(Settings->GetDataFile(1), ksd);
    // Opening it again only brings it forward.
    EXPECT_TRUE(Form->OpenFile(ksd));
    EXPECT_EQ(Connections().DataCount(), 1);
}

TEST_F(MainWindowTest, FilesHandedOverByASecondStartAreOpened)
{
    RegisterAcquisitionReaders();
    QDir(Dir.path()).mkdir("with blank");
    // The folder name holds a blank, and the file name is handed over relative to that folder.
    const std::string ksd = WriteSynthKsd(Dir.filePath("with blank/second start.ksd").toStdString(), 1, 20);
    const QString name = QStringLiteral("kelvix-mainwin-test-%1").arg(QCoreApplication::applicationPid());
    TTellTail running(name);
    ASSERT_TRUE(running.Execute({}, Dir.path().toStdString()));
    Form->SetTellTail(&running);

    // The second start names the file relative to its own folder. It waits
    // for the running program's answer, so it runs beside this event loop.
    std::atomic<bool> done{false};
    bool handedOver = false;
    // The second start waits for the running program's answer, which needs this thread's event
    // loop, so it runs on a thread while qWait keeps events flowing, for up to 1000 rounds of 20
    // ms.
    std::thread start([&] {
        TTellTail second(name);
        second.FRestoreMainInstance = false;
        // A false result from Execute is taken as handed over.
        handedOver = !second.Execute({"second start.ksd"}, Dir.filePath("with blank").toStdString());
        done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i) QTest::qWait(20);
    start.join();
    EXPECT_TRUE(handedOver);
    // The handed-over file opens from the event loop, waited for up to 50 rounds of 20 ms.
    for (int i = 0; i < 50 && Connections().DataCount() == 0; ++i) QTest::qWait(20);
    EXPECT_EQ(Connections().DataCount(), 1);
    // The recent list holds the resolved full path, not the relative name that was handed over.
    EXPECT_EQ(Settings->GetDataFile(1), std::filesystem::weakly_canonical(ksd).string());
    EXPECT_TRUE(Prompts.Messages.empty());
    // The form lets go of the tell-tail before it is destroyed at the end of the test.
    Form->SetTellTail(nullptr);
}

TEST_F(MainWindowTest, FormulaWindowKeepsTheBottomRightCorner)
{
    Form->ShowFormulaWindow();
    QMdiSubWindow* sub = Host().SubWindowOf(*Form->FormulaWindow());
    const QSize area = Form->Area().size();
    // QRect's bottomRight is inclusive, hence the (1, 1); the corner sits 10 pixels from the right
    // and 45 from the bottom, so a 1200 by 700 area puts it at (1190, 655).
    EXPECT_EQ(sub->geometry().bottomRight() + QPoint(1, 1), QPoint(area.width() - 10, area.height() - 45));

    Form->resize(1100, 700);
    QCoreApplication::processEvents();
    const QSize smaller = Form->Area().size();
    ASSERT_NE(smaller, area);
    EXPECT_EQ(sub->geometry().bottomRight() + QPoint(1, 1), QPoint(smaller.width() - 10, smaller.height() - 45));

    // Moved elsewhere by the user, it stays where it was put.
    sub->move(5, 5);
    Form->resize(1280, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(sub->pos(), QPoint(5, 5));
}

TEST_F(MainWindowTest, DroppedFilesAreOpenedByExtension)
{
    RegisterAcquisitionReaders();
    const std::string ksd = WriteSynthKsd(Dir.filePath("dropped.ksd").toStdString(), 1, 20);
    const std::string txt = TempFile("notes.txt");
    // The drag is accepted for the whole list; the text file is refused with a message and the KSD
    // file still opens.
    EXPECT_TRUE(DropFiles({txt, ksd}));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Unknown file extension. Can not open this type of file.\nFile: " + txt);
    EXPECT_EQ(Connections().DataCount(), 1);
}

TEST_F(MainWindowTest, MenusListTheirRecentFilesDisabledWithoutTheirLayer)
{
    // Without the plot and modelling layers wired (the program wires them
    // at start) the menus list their recent files, but nothing of them works.
    Settings->InsertPlotTemplate(TempFile("line.kpt"));
    Settings->InsertModelFitData(TempFile("fit.kmd"));
    Connections().New();
    Form->UpdatePlotMenu();
    Form->UpdateModelingMenu();
    // Checks each non-separator item is disabled and returns the captions in menu order.
    auto texts = [](QMenu* menu) {
        std::vector<std::string> shown;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
            shown.push_back(action->text().toStdString());
        }
        return shown;
    };
    EXPECT_EQ(texts(Form->findChild<QMenu*>("mnuPlotTemplate")), (std::vector<std::string>{"&Default", "&1 line.kpt", "&Open..."}));
    EXPECT_EQ(texts(Form->findChild<QMenu*>("mnuModelingFitData")), (std::vector<std::string>{"&1 fit.kmd", "&Other..."}));
    // Computed again, the items are not doubled.
    Form->UpdatePlotMenu();
    EXPECT_EQ(texts(Form->findChild<QMenu*>("mnuPlotTemplate")).size(), 3u);
}

TEST_F(MainWindowTest, ClipboardViewerAndWindowMenuItem)
{
    // With empty clipboard text the Window menu hides Show Clipboard.
    MemoryClipboard.SetText("");
    Form->UpdateWindowMenu();
    EXPECT_FALSE(Action("mnuWindowShowClipboard")->isVisible());
    MemoryClipboard.SetText("1\t2");
    Form->UpdateWindowMenu();
    EXPECT_TRUE(Action("mnuWindowShowClipboard")->isVisible());
    TFormClipBoard viewer(Form.get());
    EXPECT_EQ(viewer.windowTitle(), "Clipboard");
    EXPECT_EQ(viewer.Memo()->toPlainText(), "1\t2");
}

TEST_F(MainWindowTest, FormulaWindowIsMadeOnceAndReleasedOnClose)
{
    // The formula window is made once; showing it again brings the same window to the front, even
    // above a newer data window.
    Form->ShowFormulaWindow();
    const TWindowId first = *Form->FormulaWindow();
    Connections().New();
    Form->ShowFormulaWindow();
    EXPECT_EQ(*Form->FormulaWindow(), first);
    EXPECT_EQ(Host().ZOrder().front(), first);
    // Closing it destroys the window and clears the form's reference.
    Host().SubWindowOf(first)->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Host().Exists(first));
    EXPECT_FALSE(Form->FormulaWindow().has_value());
}

// The program's real data windows inside the main window.
class MainWindowWithDataTest : public MainWindowTest {
protected:
    // The data window hooks are copied before any test replaces them and put back in the
    // destructor.
    MainWindowWithDataTest() : SavedHooks(DataWindowHooks())
    {
        WireWindows(*Form, *Settings);
        Form->StartUp();
        // Real key presses reach only an active window, so the main window is activated and waited
        // for.
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    ~MainWindowWithDataTest() override
    {
        // The documents go while the hooks still reach the settings.
        Shift = true;
        Connections().CloseAll(&Prompts, false, false);
        UnwireWindows();
        DataWindowHooks() = SavedHooks;
        // Tests may change the printer setup; it is reset so none carries over.
        SetPrinterSetup({});
    }

    // The data window of the active document, its grid focused.
    TFormData* ActiveDataWindow()
    {
        TDataConnection* active = Connections().GetActive();
        // Null when no document is active or it has no grid.
        TFormData* window = active != nullptr && active->GridData() != nullptr ? DataWindowOf(*active->GridData()) : nullptr;
        // A modal dialog that closed may leave no window active.
        if (QApplication::activeWindow() != Form.get()) {
            Form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        }
        if (window != nullptr) {
            window->DataGrid()->setFocus();
            QApplication::processEvents();
        }
        return window;
    }
    TFormData* NewDataWindow()
    {
        Connections().New();
        Form->UpdateButtonsAndMenus();
        return ActiveDataWindow();
    }
    // Real key presses: the first opens the cell editor, which stays open.
    void TypeIntoCell(TFormData& Window, std::int32_t Col, std::int32_t Row, const QString& Text)
    {
        // The first key goes to the grid and opens the cell editor; the rest are typed into the
        // editor, which stays open, so the value is not yet committed. For "4242" that is "4" then
        // "242".
        Window.Data().SetGridSelection({Col, Row, Col, Row});
        Window.DataGrid()->setFocus();
        QTest::keyClicks(Window.DataGrid(), Text.left(1));
        ASSERT_NE(Window.CellEditor(), nullptr);
        QTest::keyClicks(Window.CellEditor(), Text.mid(1));
        ASSERT_EQ(Window.CellEditor()->text(), Text);
    }
    static double SavedValue(const std::string& File, std::int32_t Col, std::int32_t Row)
    {
        kelvix::testing::TFakeWindowHost host;
        TDataConnection loaded(host);
        // -1 stands for a file that failed to load or has no grid, so a comparison with 4242
        // fails.
        if (!loaded.LoadDataFile(File, "", false) || loaded.GridData() == nullptr) return -1;
        return loaded.GridData()->DataColumns().GetValueAsDouble(Col, Row);
    }

    TDataWindowHooks SavedHooks;
};

TEST_F(MainWindowWithDataTest, CommandsThatReadTheDocumentTakeTheValueStillBeingTyped)
{
    struct TCommand {
        const char* Name;
        std::function<void()> Run;
    };
    auto press = [](Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
        // The key goes to whatever has focus when the command runs, here the open cell editor.
        return [Key, Modifiers] { QTest::keyClick(QApplication::focusWidget(), Key, Modifiers); };
    };
    const TCommand saves[] = {
        {"File, Save", [this] { Action("mnuFileSave")->trigger(); }},
        {"Ctrl+S", press(Qt::Key_S, Qt::ControlModifier)},
        {"tool bar Save", [this] { QTest::mouseClick(Form->ToolBar()->widgetForAction(Action("btnSave")), Qt::LeftButton); }},
        {"File, Save As", [this] { Action("mnuFileSaveAs")->trigger(); }},
        {"Ctrl+Shift+S", press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier)},
    };
    int n = 0;
    for (const TCommand& command : saves) {
        SCOPED_TRACE(command.Name);
        TFormData* window = NewDataWindow();
        ASSERT_NE(window, nullptr);
        TypeIntoCell(*window, 2, 3, QStringLiteral("4242"));
        // Each command saves to its own file so a file left by an earlier command cannot pass the
        // check.
        const std::string file = Dir.filePath(QStringLiteral("typed%1.ktd").arg(++n)).toStdString();
        Prompts.QueueSaveFile(file);
        command.Run();
        QApplication::processEvents();
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_DOUBLE_EQ(SavedValue(file, 2, 3), 4242);
    }

    // A column name being typed in the properties grid.
    {
        SCOPED_TRACE("Ctrl+S, column name");
        TFormData* window = NewDataWindow();
        ASSERT_NE(window, nullptr);
        QTableView* properties = window->ColPropertiesGrid();
        properties->setFocus();
        // The properties grid's cell (0, 1) is the one being edited; typing "F" opens its editor,
        // "req" goes to the focused editor, and the saved column 2 must be named "Freq".
        properties->setCurrentIndex(window->PropertiesModel()->index(0, 1));
        QTest::keyClicks(properties, QStringLiteral("F"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("req"));
        const std::string file = Dir.filePath(QStringLiteral("named.ktd")).toStdString();
        Prompts.QueueSaveFile(file);
        press(Qt::Key_S, Qt::ControlModifier)();
        QApplication::processEvents();
        ASSERT_TRUE(std::filesystem::exists(file));
        kelvix::testing::TFakeWindowHost host;
        TDataConnection loaded(host);
        ASSERT_TRUE(loaded.LoadDataFile(file, "", false));
        EXPECT_EQ(loaded.GridData()->GetColName(2), "Freq");
    }

    // Export (Ctrl+E): the dialog's OK, then the file name.
    {
        SCOPED_TRACE("Ctrl+E");
        TFormData* window = NewDataWindow();
        ASSERT_NE(window, nullptr);
        TypeIntoCell(*window, 1, 1, QStringLiteral("4242"));
        const std::string file = Dir.filePath(QStringLiteral("typed.txt")).toStdString();
        Prompts.QueueSaveFile(file);
        bool exported = false;
        // A zero timer fires inside the export dialog's own event loop once it is modal, clicking
        // its OK; the flag shows the dialog appeared.
        QTimer::singleShot(0, [&exported] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("btnOK"))) {
                    exported = true;
                    ok->click();
                }
            }
        });
        press(Qt::Key_E, Qt::ControlModifier)();
        QApplication::processEvents();
        EXPECT_TRUE(exported);
        ASSERT_DOUBLE_EQ(window->Data().DataColumns().GetValueAsDouble(1, 1), 4242);
        QFile text(QString::fromStdString(file));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        // The exported text must hold the cell's formatted value, so the value was committed
        // before export.
        EXPECT_TRUE(text.readAll().contains(QByteArray::fromStdString(window->Data().GetDataGridAsFormatedString(1, 1))));
    }

    // Print (Ctrl+P) prints what is typed.
    {
        SCOPED_TRACE("Ctrl+P");
        TFormData* window = NewDataWindow();
        ASSERT_NE(window, nullptr);
        TypeIntoCell(*window, 1, 2, QStringLiteral("4242"));
        double printed = 0;
        // The print hook stands in for printing and records the value the document held when
        // printing began.
        DataWindowHooks().PrintGrid = [&printed](TFormData& Window) {
            printed = Window.Data().DataColumns().GetValueAsDouble(1, 2);
            return true;
        };
        press(Qt::Key_P, Qt::ControlModifier)();
        EXPECT_DOUBLE_EQ(printed, 4242);
    }

    // Closing the main window (Ctrl+Q) asks about the typed change and saves it.
    {
        SCOPED_TRACE("Ctrl+Q");
        // Earlier documents are closed without questions, then Shift is released so Ctrl+Q asks;
        // Yes and the queued file name save the typed value.
        Shift = true;
        ASSERT_TRUE(Connections().CloseAll(&Prompts, false, false));
        Shift = false;
        TFormData* window = NewDataWindow();
        ASSERT_NE(window, nullptr);
        TypeIntoCell(*window, 3, 4, QStringLiteral("4242"));
        const std::string file = Dir.filePath(QStringLiteral("closed.ktd")).toStdString();
        Prompts.QueueAnswer(TModalResult::Yes);
        Prompts.QueueSaveFile(file);
        press(Qt::Key_Q, Qt::ControlModifier)();
        QApplication::processEvents();
        EXPECT_EQ(Connections().DataCount(), 0);
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_DOUBLE_EQ(SavedValue(file, 3, 4), 4242);
    }
}

TEST_F(MainWindowWithDataTest, CtrlMShowsTheModelingCenterOnceTheIncludedModelCommandIsOn)
{
    int shown = 0;
    DataWindowHooks().ShowModelingCenter = [&shown](TGridData&) { ++shown; };
    ASSERT_NE(NewDataWindow(), nullptr);
    // As it is once the modeling center plugs in and the document holds model settings.
    Action("mnuModelingShow")->setEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);
    // Without a data window in front the main window's command keeps the key.
    Shift = true;
    ASSERT_TRUE(Connections().CloseAll(&Prompts, false, false));
    Form->UpdateButtonsAndMenus();
    // With no data window the shortcut stays on the main window's Show Included Model command.
    EXPECT_EQ(Action("mnuModelingShow")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
}

TEST_F(MainWindowWithDataTest, EveryShortcutRunsItsCommandWithADataWindowInside)
{
    std::string log;
    TDataWindowHooks& hooks = DataWindowHooks();
    // Each hook only logs and does nothing else, so a command that reached its hook changes the
    // log.
    hooks.ExecCountDialog = [&log](const TCountDialogSetup&, QWidget*) -> std::optional<std::string> {
        log += "count;";
        return std::nullopt;
    };
    hooks.ExecCreateSeriesDialog = [&log](TCreateSeriesForm&, QWidget*) { return (log += "series;", false); };
    hooks.OpenFormulaEntry = [&log](TGridData&) { log += "formula;"; };
    hooks.ShowTranscriber = [&log](TGridData&) { log += "transcriber;"; };
    hooks.ShowAffinity = [&log](TGridData&) { log += "affinity;"; };
    hooks.ShowSauerbrey = [&log](TGridData&) { log += "sauerbrey;"; };
    hooks.ShowModelingCenter = [&log](TGridData&) { log += "modeling;"; };
    hooks.PrintGrid = [&log](TFormData&) { return (log += "print;", false); };
    // A recent file for Ctrl+Alt+O.
    RegisterAcquisitionReaders();
    const std::string recent = WriteSynthKsd(Dir.filePath(QStringLiteral("recent.ksd")).toStdString(), 1, 10);
    Settings->InsertDataFile(recent);
    // The export dialog is closed as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&log] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            log += dialog->objectName().toStdString() + ";";
            dialog->close();
        }
    });
    closer.start(20);

    ASSERT_NE(NewDataWindow(), nullptr);
    auto data = [this]() -> TGridData& { return *Connections().GetActive()->GridData(); };
    auto text = [](auto Value) { return std::to_string(Value); };
    // The tag of grid row 2 as a number; the row commands select that row first.
    auto rowTag = [&] { return text(static_cast<int>(data().GetGridRowTag(2))); };
    // Three flags for whether plain, marked and masked rows are shown, then the message count:
    // "110|0" would show plain and marked rows with no message.
    auto visibility = [&] {
        const TRowTags shown = data().RowVisibility();
        std::string s;
        for (TRowTag tag : {TRowTag::rtNone, TRowTag::rtMarked, TRowTag::rtMasked}) s += shown.Contains(tag) ? "1" : "0";
        return s + "|" + text(Prompts.Messages.size());
    };
    auto selectRow2 = [&] { data().SetGridSelection({1, 2, 1, 2}); };
    auto selectCell = [&] { data().SetGridSelection({1, 1, 1, 1}); };
    struct TKey {
        const char* Name;
        QKeyCombination Key;
        std::function<std::string()> Probe;  // changes when the command ran
        std::function<void()> Before;
    };
    const TKey keys[] = {
        // The data window's commands.
        {"Add Columns", Qt::CTRL | Qt::SHIFT | Qt::Key_A, [&] { return log; }, {}},
        {"Insert Columns", Qt::CTRL | Qt::SHIFT | Qt::Key_I, [&] { return text(data().ColCount()); }, selectCell},
        {"Delete Columns", Qt::CTRL | Qt::SHIFT | Qt::Key_D, [&] { return text(data().ColCount()); }, selectCell},
        {"Insert Rows (=)", Qt::CTRL | Qt::Key_Equal, [&] { return text(data().GridRowCount()); }, selectRow2},
        {"Insert Rows (+)", Qt::CTRL | Qt::Key_Plus, [&] { return text(data().GridRowCount()); }, selectRow2},
        {"Insert Rows (keypad +)", QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus), [&] { return text(data().GridRowCount()); }, selectRow2},
        {"Delete Rows", QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash), [&] { return text(data().GridRowCount()); }, selectRow2},
        {"Mask Rows", Qt::CTRL | Qt::ALT | Qt::Key_M, rowTag, selectRow2},
        {"Mark Rows", Qt::CTRL | Qt::SHIFT | Qt::Key_M, rowTag, selectRow2},
        {"Make Rows Plain", Qt::CTRL | Qt::ALT | Qt::Key_U, rowTag, selectRow2},
        {"View Masked Rows", Qt::CTRL | Qt::SHIFT | Qt::Key_U, visibility, {}},
        {"View Marked Rows", Qt::CTRL | Qt::SHIFT | Qt::Key_V, visibility, {}},
        {"View Plain Rows", Qt::CTRL | Qt::SHIFT | Qt::Key_R, visibility, {}},
        {"Create Series", Qt::CTRL | Qt::SHIFT | Qt::Key_E, [&] { return log; }, {}},
        {"Formula Entry", Qt::CTRL | Qt::SHIFT | Qt::Key_F, [&] { return log; }, {}},
        {"KSD Transcriber", Qt::CTRL | Qt::SHIFT | Qt::Key_N, [&] { return log; }, {}},
        {"Affinity", Qt::CTRL | Qt::ALT | Qt::Key_A, [&] { return log; }, {}},
        {"Sauerbrey", Qt::CTRL | Qt::ALT | Qt::Key_S, [&] { return log; }, {}},
        {"Modeling Center", Qt::CTRL | Qt::Key_M, [&] { return log; }, {}},
        // The main window's commands.
        {"Undo", Qt::CTRL | Qt::Key_Z, [&] { return text(Connections().GetActive()->Undo().UndoCount()); }, {}},
        {"Redo", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, [&] { return text(Connections().GetActive()->Undo().UndoCount()); }, {}},
        {"Copy", Qt::CTRL | Qt::Key_C, [&] { return MemoryClipboard.GetText(); },
         [&] {
             // A value of 5 in the selected cell gives Copy something to put on the clipboard.
             data().DataColumns().SetValueAsDouble(1, 1, 5);
             selectCell();
         }},
        {"Cut", Qt::CTRL | Qt::Key_X, [&] { return data().GetDataGridAsFullString(1, 1); }, selectCell},
        {"Paste", Qt::CTRL | Qt::Key_V, [&] { return data().GetDataGridAsFullString(1, 1); }, selectCell},
        {"Delete", Qt::Key_Delete, [&] { return data().GetDataGridAsFullString(1, 1); }, selectCell},
        {"Select All", Qt::CTRL | Qt::Key_A, [&] { return text(data().GridSelection().Bottom); }, selectCell},
        {"Print", Qt::CTRL | Qt::Key_P, [&] { return log; }, {}},
        {"Export", Qt::CTRL | Qt::Key_E, [&] { return log; }, {}},
        {"Save", Qt::CTRL | Qt::Key_S, [&] { return text(Prompts.DialogRequests.size()); }, [&] { Prompts.QueueOpenFiles({}); }},
        {"Save As", Qt::CTRL | Qt::SHIFT | Qt::Key_S, [&] { return text(Prompts.DialogRequests.size()); }, [&] { Prompts.QueueOpenFiles({}); }},
        {"Open", Qt::CTRL | Qt::Key_O, [&] { return text(Prompts.DialogRequests.size()); }, [&] { Prompts.QueueOpenFiles({}); }},
        {"New", Qt::CTRL | Qt::Key_N, [&] { return text(Connections().DataCount()); }, {}},
        {"Recent file 1", Qt::CTRL | Qt::ALT | Qt::Key_O, [&] { return text(Connections().DataCount()); }, {}},
        {"Close", Qt::CTRL | Qt::Key_W, [&] { return text(Connections().DataCount()); }, {}},
        {"Exit", Qt::CTRL | Qt::Key_Q, [&] { return text(Form->isVisible()); }, [&] { Shift = true; }},
    };
    // The keys run in table order on the same documents, so each works on what the ones before
    // left; New opens a document that Close then closes.
    for (const TKey& key : keys) {
        SCOPED_TRACE(key.Name);
        TFormData* window = ActiveDataWindow();
        ASSERT_NE(window, nullptr);
        Form->UpdateButtonsAndMenus();
        if (key.Before) key.Before();
        // Each probe is taken after the preparation step, so only the key press can change it.
        const std::string before = key.Probe();
        QTest::keyClick(QApplication::focusWidget(), key.Key.key(), key.Key.keyboardModifiers());
        QApplication::processEvents();
        EXPECT_NE(key.Probe(), before);
    }
}



TEST_F(MainWindowWithDataTest, AnOpenedDocumentTakesTheKeyboardAndShowsAUsefulPartOfItsRows)
{
    // A first start: no data window was sized before.
    RegisterAcquisitionReaders();
    // 200 rows are enough to fill more than the visible part of the grid.
    const std::string ksd = WriteSynthKsd(Dir.filePath(QStringLiteral("first.ksd")).toStdString(), 1, 200);
    ASSERT_TRUE(Form->OpenFile(ksd));
    QApplication::processEvents();
    TDataConnection* active = Connections().GetActive();
    ASSERT_NE(active, nullptr);
    TFormData* window = DataWindowOf(*active->GridData());
    ASSERT_NE(window, nullptr);

    // The keys go to the data grid: an arrow key moves its current cell.
    EXPECT_EQ(QApplication::focusWidget(), window->DataGrid());
    const int row = window->DataGrid()->currentIndex().row();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // A down arrow moves the current row by one, showing the keys reach the grid and not the
    // properties grid.
    EXPECT_EQ(window->DataGrid()->currentIndex().row(), row + 1);
    EXPECT_FALSE(window->ColPropertiesGrid()->hasFocus());

    // Enough rows to work with, inside the main window.
    QTableView* grid = window->DataGrid();
    // Whole rows that fit in the grid's viewport at kDataGridRowHeight pixels each; at least 15
    // are required.
    const int rowsShown = grid->viewport()->height() / kDataGridRowHeight;
    EXPECT_GE(rowsShown, 15);
    QWidget* frame = window->parentWidget();
    const QRect area = Form->Area().viewport()->rect();
    EXPECT_LE(frame->geometry().bottom(), area.bottom());
    EXPECT_LE(frame->geometry().right(), area.right());
    // The frame lies inside the area's viewport and is at least 400 pixels wide, or the window's
    // maximum width if that is smaller.
    EXPECT_GE(frame->width(), std::min(window->maximumWidth(), 400));
}

TEST_F(MainWindowWithDataTest, TextThatIsNotANumberIsExplainedInTheStatusBar)
{
    TFormData* window = NewDataWindow();
    ASSERT_NE(window, nullptr);
    // The cell already holds 7.5, and the test expects it still to hold 7.5 after "7.5 Hz" is
    // entered.
    window->Data().DataColumns().SetValueAsDouble(2, 3, 7.5);
    TypeIntoCell(*window, 2, 3, QStringLiteral("7.5 Hz"));
    QTest::keyClick(window->CellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(window->Data().DataColumns().GetValueAsDouble(2, 3), 7.5);
    // The rejection is told in the status bar; the test expects no message box.
    EXPECT_EQ(Form->statusBar()->currentMessage(), QStringLiteral("\"7.5 Hz\" is not a valid number; the cell keeps its value."));
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(MainWindowWithDataTest, WindowMenuCascadesAndTilesTheChildWindows)
{
    for (int i = 0; i < 3; ++i) ASSERT_NE(NewDataWindow(), nullptr);
    QList<QMdiSubWindow*> windows = Form->Area().subWindowList();
    ASSERT_EQ(windows.size(), 3);
    // All three windows are given the same geometry so the arrangement must move them.
    for (QMdiSubWindow* w : windows) w->setGeometry(10, 10, 200, 150);  // all on top of each other
    QMenu* menu = Form->findChild<QMenu*>(QStringLiteral("mnuWindow"));
    ASSERT_NE(menu, nullptr);
    QAction* tile = Action("mnuWindowTile");
    QAction* cascade = Action("mnuWindowCascade");
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(cascade, nullptr);
    EXPECT_EQ(tile->text(), "&Tile");
    EXPECT_EQ(cascade->text(), "&Cascade");
    EXPECT_TRUE(menu->actions().contains(tile));
    EXPECT_TRUE(menu->actions().contains(cascade));

    Form->UpdateWindowMenu();
    ASSERT_TRUE(tile->isEnabled());
    tile->trigger();
    QApplication::processEvents();
    const QRect area = Form->Area().viewport()->rect();
    for (int i = 0; i < windows.size(); ++i) {
        // After Tile each window lies inside the viewport and overlaps no other.
        EXPECT_TRUE(area.contains(windows[i]->geometry())) << i;
        for (int j = i + 1; j < windows.size(); ++j) EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry())) << i << " " << j;
    }

    cascade->trigger();
    QApplication::processEvents();
    // Each window a step further down and right, every title bar in sight.
    QList<QPoint> corners;
    // After Cascade, each window in stacking order sits further right and further down than the
    // one before.
    for (QMdiSubWindow* w : Form->Area().subWindowList(QMdiArea::StackingOrder)) corners.push_back(w->pos());
    for (int i = 1; i < corners.size(); ++i) {
        EXPECT_GT(corners[i].x(), corners[i - 1].x()) << i;
        EXPECT_GT(corners[i].y(), corners[i - 1].y()) << i;
    }

    // Nothing to arrange: the commands are off.
    Connections().CloseAll(&Prompts, false, false);
    QApplication::processEvents();
    Form->UpdateWindowMenu();
    EXPECT_FALSE(tile->isEnabled());
    EXPECT_FALSE(cascade->isEnabled());
}

}  // namespace
}  // namespace kelvix::ui::testing

#include "MainWindow_test.moc"
