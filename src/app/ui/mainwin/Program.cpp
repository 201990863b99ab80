/*
 * Starts and ends the windowed program and connects the window layers to the document set.
 * RunProgram hands files to a running instance or goes on, then sets the number locale and the Qt
 * prompt, progress and clipboard services. It builds the main window and its settings, calls
 * WireWindows (which calls WirePlotWindows and WireModelingCenter) and runs the Qt loop. The
 * wiring fills process-wide hook tables with lambdas that hold references to the main form and the
 * settings. Every Unwire function must therefore run before those objects are destroyed;
 * RunProgram does this after the loop, undoing the layers in reverse order.
 */
#include "app/ui/mainwin/Program.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <filesystem>

#include "app/AppInfo.h"
#include "app/settings/AppFolders.h"
#include "app/settings/CrashReport.h"
#include "app/settings/MainSettings.h"
#include "app/ui/TellTail.h"
#include "app/ui/mainwin/FormMain.h"
#include "app/ui/mainwin/HelpViewer.h"
#include "calc/ui/datawin/FormData.h"
#include "calc/ui/datawin/FormFormulaEntry.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/PromptService.h"
#include "core/docset/DataConnections.h"
#include "core/notes/Notes.h"
#include "core/settings/UserStore.h"
#include "core/ui/notes/FormNotes.h"
#include "core/ui/platform/MdiWindowHost.h"
#include "core/ui/platform/QtClipboard.h"
#include "core/ui/platform/QtProgress.h"
#include "core/ui/platform/QtPrompts.h"
#include "core/ui/platform/ShellRequests.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/ui/FormForeignImport.h"
#include "import/ui/FormKsdTranscriber.h"
#include "model/center/ModelRegistry.h"
#include "model/center/ModelingCenter.h"
#include "model/thread/FitRunner.h"
#include "model/ui/center/FormModelingCenter.h"
#include "model/ui/dialogs/AnalysisDialogs.h"
#include "model/ui/dialogs/FitProgress.h"
#include "plot/data/LegacyPlotForm.h"
#include "plot/data/PlotContainer.h"
#include "plot/data/PlotData.h"
#include "plot/files/PlotFile.h"
#include "plot/ui/container/FormPlotContainer.h"
#include "plot/ui/legacy/FormPlot.h"
#include "plot/window/PlotEx.h"

namespace kelvix::ui {

namespace {

// Finds the connection whose grid data is this very document, compared by address rather than by
// content, so a copy of a document never matches; returns nullptr when no connection holds it.
TDataConnection* ConnectionOfDocument(TDataConnections& connections, const TGridData& data)
{
    // Connections are numbered from 1 to DataCount inclusive, and an empty slot is skipped rather
    // than ending the search.
    for (std::int32_t i = 1; i <= connections.DataCount(); ++i) {
        TDataConnection* c = connections.GetConnection(i);
        if (c != nullptr && c->GridData() == &data) return c;
    }
    return nullptr;
}

}  // namespace

namespace {

// Fits run under the modal progress window while the modelling layer is wired.
std::unique_ptr<TQtFitRunner>& ProgramFitRunner()
{
    // A function-local static, so the runner outlives any one wiring; WireModelingCenter fills it
    // and UnwireModelingCenter empties it.
    static std::unique_ptr<TQtFitRunner> runner;
    return runner;
}

}  // namespace

void WirePlotWindows(TFormMain& MainForm, TMainSettings& Settings)
{
    TMdiWindowHost& host = MainForm.Host();
    TDataConnections& connections = Settings.Connections();
    RegisterPlotContainers();
    RegisterLegacyPlots();
    // New plots take the preferences as they are when the plot is made.
    DocSetHooks().CreatePlotContainer = [create = DocSetHooks().CreatePlotContainer, &Settings](TDataConnections& Owner) {
        // The wrapper writes the plot defaults from Settings at each call, then calls the hook
        // value copied into create when this ran; a hook assigned later replaces the wrapper
        // instead of passing through it.
        PlotExDefaults().UseTimeFormatForXAxis = Settings.FDefaultUseTimeFormatOnXAxis;
        PlotExDefaults().UseColNameAsAxisTitle = Settings.FDefaultUseColNameAsAxisTitle;
        return create(Owner);
    };
    WireLegacyPlotWindows(MainForm, Settings);
    host.RegisterFactory(TWindowKind::Plot, [&connections](void* owner) -> QWidget* {
        // The owner must point to an IPlotContainer; anything that is not a TPlotContainer fails
        // the assertion rather than reaching the window.
        auto* container = dynamic_cast<TPlotContainer*>(static_cast<IPlotContainer*>(owner));
        KX_ASSERT(container != nullptr, "Plot container is not assigned");
        return new TfrmPlotContainer(*container, connections);
    });
    // Recent plot files go into the same list as data files.
    PlotFileHooks().AddRecentPlotFile = [&Settings](const std::string& FileName) { Settings.InsertDataFile(FileName); };
    // A formula run with "Automatically update plots" redraws the plots of its document.
    ConnectFormulaPlotUpdates(&connections);
}

void WireLegacyPlotWindows(TFormMain& MainForm, TMainSettings& Settings)
{
    TMdiWindowHost& host = MainForm.Host();
    // Older plot files open as a plot of their own document in the legacy window.
    host.RegisterFactory(TWindowKind::LegacyPlot, [](void*) -> QWidget* { return new TFormPlot; });
    LegacyPlotHooks().FormOf = [&host](IWindowHost&, TWindowId Form) -> ILegacyPlotForm* {
        // Gives nullptr when the window is missing or is not a legacy plot.
        return dynamic_cast<TFormPlot*>(host.WidgetOf(Form));
    };
    LegacyPlotHooks().TemplateFolder = [] { return UserDataFolder(); };
    // One stored rectangle serves every legacy plot window: each reads and writes
    // m_FormPlotProperties.
    LegacyPlotHooks().GetWindowPlacement = [&Settings] { return Settings.m_FormPlotProperties; };
    LegacyPlotHooks().SetWindowPlacement = [&Settings](const TWindowRect& Rect) { Settings.m_FormPlotProperties = Rect; };
}

void UnwirePlotWindows()
{
    // Resets the whole legacy table at once, unlike the other tables, which are cleared member by
    // member.
    LegacyPlotHooks() = {};
    TDocSetHooks& seams = DocSetHooks();
    seams.CreatePlotContainer = nullptr;
    seams.CreateBundlePlot = nullptr;
    seams.LoadLegacyPlotFile = nullptr;
    PlotFileHooks().AddRecentPlotFile = nullptr;
    // Passing nullptr ends the formula-driven plot redraws.
    ConnectFormulaPlotUpdates(nullptr);
}

void WireModelingCenter(TFormMain& MainForm, TMainSettings& Settings)
{
    TMdiWindowHost& host = MainForm.Host();
    host.RegisterFactory(TWindowKind::ModelingCenter, [](void* owner) -> QWidget* {
        auto* center = dynamic_cast<TModelingCenter*>(static_cast<IModelingCenter*>(owner));
        KX_ASSERT(center != nullptr, "Modeling center is not assigned");
        return new TfrmModelingCenter(*center, nullptr);
    });
    TDocSetHooks& seams = DocSetHooks();
    // Every centre made gets its own lambdas, which read Settings when called, so a preference
    // changed later still reaches existing centres.
    seams.CreateModelingCenter = [&Settings](TDataConnection& Owner) -> std::unique_ptr<IModelingCenter> {
        KX_ASSERT(Owner.GridData() != nullptr, "Data document is not assigned");
        auto center = std::make_unique<TModelingCenter>(*Owner.GridData(), &Owner);
        // The modelling preferences are read when a model is made, so a
        // change in the preferences counts from the next model on.
        center->NewModelsUseLastSettings = [&Settings] { return Settings.FLastUsedModelSettingsAsDefault; };
        center->SetNewModelsUseLastSettings = [&Settings](bool Value) {
            Settings.FLastUsedModelSettingsAsDefault = Value;
            // A change is written back at once rather than at program end.
            Settings.UpdateMiscSettings();
        };
        center->AutoEstimateStdDevs = [&Settings] { return Settings.FAutoCalculateFnDStdDev; };
        return center;
    };
    seams.GetModelSettingsModelIndex = [](const std::string& FileName) { return GetModelSettingsModelIndex(FileName); };
    seams.ReadDataWindowSettings = [](TDataConnection& Connection, TStream& Stream) { ReadDataWindowSettings(Connection, Stream); };
    seams.AddRecentModelDataFile = [&Settings](const std::string& FileName) { Settings.InsertModelFitData(FileName); };
    seams.AddRecentModelSettingsFile = [&Settings](const std::string& FileName) { Settings.InsertModelSetting(FileName); };
    SetModelDefaultsFolder(UserDataFolder());
    ProgramFitRunner() = std::make_unique<TQtFitRunner>(&MainForm);
    // DefaultFitRunner only borrows the runner; ProgramFitRunner owns it.
    DefaultFitRunner() = ProgramFitRunner().get();
}

void UnwireModelingCenter()
{
    TDocSetHooks& seams = DocSetHooks();
    seams.CreateModelingCenter = nullptr;
    seams.GetModelSettingsModelIndex = nullptr;
    seams.AddRecentModelDataFile = nullptr;
    seams.AddRecentModelSettingsFile = nullptr;
    SetModelDefaultsFolder(std::string());
    // Cleared before the runner is destroyed, so the borrowed pointer never outlives its object.
    DefaultFitRunner() = nullptr;
    ProgramFitRunner().reset();
}

void WireWindows(TFormMain& MainForm, TMainSettings& Settings)
{
    TMdiWindowHost& host = MainForm.Host();
    TDataConnections& connections = Settings.Connections();
    // The owner is cast without a check: it must be a TGridData, and for the notes window a
    // TNotes.
    host.RegisterFactory(TWindowKind::Data, [](void* owner) -> QWidget* { return new TFormData(*static_cast<TGridData*>(owner)); });
    host.RegisterFactory(TWindowKind::Notes, [](void* owner) -> QWidget* { return new TFormNotes(*static_cast<TNotes*>(owner)); });
    host.RegisterFactory(TWindowKind::Formula,
                         [&connections, &Settings](void*) -> QWidget* { return new TFormFormulaEntry(connections, Settings); });
    DocSetHooks().NotesEditorOf = [&host](IWindowHost&, TWindowId form) -> INotesEditor* {
        return dynamic_cast<INotesEditor*>(host.WidgetOf(form));
    };
    DocSetHooks().ShowAcquisitionFileManager = [&MainForm](TDataConnection& connection) {
        // A connection without grid data opens no dialog.
        if (connection.GridData() != nullptr) ExecKsdTranscriberDialog(*connection.GridData(), UserStore(), &MainForm);
    };
    InstallForeignImportDialog(&MainForm);

    TDataWindowHooks& hooks = DataWindowHooks();
    hooks.ConnectionOf = [&connections](TGridData& data) { return ConnectionOfDocument(connections, data); };
    hooks.GetFormGridProperties = [&Settings] { return Settings.m_FormGridProperties; };
    hooks.SetFormGridProperties = [&Settings](const TWindowRect& rect) { Settings.m_FormGridProperties = rect; };
    // The stored width is narrowed to int for the data window.
    hooks.DefaultColumnWidth = [&Settings] { return static_cast<int>(Settings.m_nDefaultColumnWidth); };
    hooks.CommandStatesChanged = [] { RequestCommandStateUpdate(); };
    hooks.ShowStatusMessage = [&MainForm](const std::string& text) { MainForm.ShowStatusMessage(text); };
    // The document is ignored; the request is for the single formula window.
    hooks.OpenFormulaEntry = [](TGridData&) { RequestFormulaWindow(); };
    hooks.ShowTranscriber = [&MainForm](TGridData& data) { ExecKsdTranscriberDialog(data, UserStore(), &MainForm); };
    WireAnalysisDialogs(&MainForm);
    hooks.ShowModelingCenter = [&connections](TGridData& data) {
        if (TDataConnection* c = ConnectionOfDocument(connections, data)) c->ShowModelingCenter();
    };
    // The plot and modelling layers are wired last; UnwireWindows takes them back first.
    WirePlotWindows(MainForm, Settings);
    WireModelingCenter(MainForm, Settings);
}

void UnwireWindows()
{
    // Reverse of WireWindows, so the layers wired on top go before the hooks beneath them.
    UnwireModelingCenter();
    UnwirePlotWindows();
    DocSetHooks().NotesEditorOf = nullptr;
    DocSetHooks().ShowAcquisitionFileManager = nullptr;
    RemoveForeignImportDialog();
    TDataWindowHooks& hooks = DataWindowHooks();
    hooks.ConnectionOf = nullptr;
    hooks.GetFormGridProperties = nullptr;
    hooks.SetFormGridProperties = nullptr;
    hooks.DefaultColumnWidth = nullptr;
    hooks.CommandStatesChanged = nullptr;
    hooks.ShowStatusMessage = nullptr;
    hooks.OpenFormulaEntry = nullptr;
    hooks.ShowTranscriber = nullptr;
    // Passing nullptr takes the analysis dialogs back, matching the call with the main form.
    WireAnalysisDialogs(nullptr);
    hooks.ShowModelingCenter = nullptr;
}

int RunProgram(const std::vector<std::string>& Parameters)
{
    QApplication::setApplicationName(QStringLiteral("Kelvix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvix"));

    // One running program: a second start hands its files over and ends.
    TTellTail tellTail;
    // False means another instance took the files, so this start ends with 0 before any window or
    // service exists.
    if (!tellTail.Execute(Parameters, QDir::currentPath().toStdString())) return 0;
    tellTail.FMutexTimeOut = 0;

    // The user's decimal separator for every number the program reads or writes as text.
    const QString point = QLocale::system().decimalPoint();
    // A system decimal point of exactly "," gives ',' with ';' as list separator; anything else, a
    // "." or a longer string, gives '.' with ','.
    const char decimal = point.size() == 1 && point.at(0).toLatin1() == ',' ? ',' : '.';
    SetUserLocale(std::make_shared<TUserLocale>(decimal, decimal == ',' ? ';' : ','));

    // The services live on this stack frame and are registered by address; they are unregistered
    // at the end, after the main window is gone.
    TQtPrompts prompts;
    SetPrompts(&prompts);
    TQtProgressService progress;
    SetProgressService(&progress);
    TQtClipboard clipboard;
    SetClipboard(&clipboard);
    RegisterAcquisitionReaders();
    InstallHelpHandler();

    int exitCode = 0;
    {
        // The nested scopes make the settings die before the main window, which still hosts the
        // children they release.
        TFormMain mainForm;
        {
            TMainSettings settings(UserStore(), mainForm.Host());
            // The settings are checked and initialised before anything is wired to them.
            settings.CheckRegistry();
            settings.Init();
            WireWindows(mainForm, settings);
            mainForm.SetSettings(&settings);
            settings.SetMainForm(&mainForm.Host());

            TCrashReportSetup crash;
            crash.Folder = UserDataFolder();
            crash.ProgramVersion = ProgramTitle();
            crash.OpenDocuments = [&settings] {
                std::vector<std::string> names;
                TDataConnections& c = settings.Connections();
                // The crash report lists the documents open when it is made, not when it is
                // installed.
                for (std::int32_t i = 1; i <= c.DataCount(); ++i) names.push_back(c.GetConnection(i)->GetName());
                return names;
            };
            crash.Notify = [](const std::string& report) { Prompts().ShowError(CrashReportNotice(report)); };
            InstallCrashReporter(crash);

            // The user data folder is prepared only after the crash reporter points at it.
            PrepareUserDataFolder();
            mainForm.SetTellTail(&tellTail);
            mainForm.OpenFilesWhenIdle(Parameters);
            // Without a window manager "maximized" means nothing: cover the screen.
            if (const QScreen* screen = QGuiApplication::primaryScreen()) mainForm.setGeometry(screen->availableGeometry());
            mainForm.showMaximized();
            // A zero-delay timer runs once the loop has started, so StartUp and the notice of a
            // crash left by an earlier run come after the window is shown.
            QTimer::singleShot(0, &mainForm, [&mainForm] {
                mainForm.StartUp();
                const std::string pending = TakePendingCrashReport(UserDataFolder());
                if (!pending.empty()) Prompts().ShowInformation(CrashReportNotice(pending));
            });
            // Blocks until the application quits; its code becomes the run's exit code.
            exitCode = QApplication::exec();
            // Before the documents close: a start from now on runs on its own.
            tellTail.StopListening();

            // Teardown runs in reverse of setup, and all hooks go while the settings and main form
            // still exist.
            UninstallCrashReporter();
            mainForm.SetTellTail(nullptr);
            mainForm.SetSettings(nullptr);
            settings.SetMainForm(nullptr);
            UnwireWindows();
            // The settings write everything back and free the document set
            // here, while the main window still hosts the children they release.
        }
    }
    // These services outlive the main window and are cleared last, in reverse of their
    // registration.
    RemoveHelpHandler();
    SetClipboard(nullptr);
    SetProgressService(nullptr);
    SetPrompts(nullptr);
    return exitCode;
}

}  // namespace kelvix::ui
