#pragma once
// The main window "Kelvix 3": the area of child windows, the menus and the
// tool bar, the routing of every command to the document set or to the top
// child window, the command states, the closing of child windows through
// the document set, and the opening of files handed to the program.

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/WindowHost.h"

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;

namespace kelvix {
class TDataConnection;
class TDataConnections;
class TMainSettings;
class TPlotContainer;
class TTellTail;
}  // namespace kelvix

namespace kelvix::ui {

class TMdiWindowHost;

// The exact texts of the main window.
inline constexpr const char* kMainCaption = "Kelvix 3";
inline constexpr const char* kOpenFilter =
    "Kelvix files (*.ktp; *.ktd; *.kmd; *.ksd; *.ksod)|*.ktp;*.ktd;*.ksd;*.ksod;*.kmd|Data (*.ktd)|*.ktd|Fit data (*.kmd)|*.kmd|"
    "Kavel401 (*.ksd)|*.ksd|Kavel Pro (*.ksod)|*.ksod|Plots (*.ktp)|*.ktp|"
    "Measurements of other instruments (*.csv; *.tsv; *.xlsx)|*.csv;*.tsv;*.xlsx";
inline constexpr const char* kImportFilter =
    "Measurements of other instruments (*.csv; *.tsv; *.txt; *.xlsx)|*.csv;*.tsv;*.txt;*.xlsx";
inline constexpr const char* kTemplateFilter = "Kelvix plot template|*.kpt";
inline constexpr const char* kFitDataFilter = "Fit data (*.kmd)|*.kmd";
inline constexpr const char* kGuideFilter = "PDF documents|*.pdf";
inline constexpr const char* kNoGuidesMessage = "No Kelvix guides are installed. Help, Contents (F1) describes every window.";
// The message with the file's name on a line of its own, unless it names the file already.
std::string NamingTheFile(const std::string& Message, const std::string& FileName);
// Whether the folder holds a guide (a PDF document).
bool FolderHasGuides(const std::string& Folder);
inline constexpr const char* kUnknownExtension = "Unknown file extension. Can not open this type of file.";
inline constexpr const char* kUnknownFitDataExtension = "Unknown file extension. Cannot open this type of file.";
inline constexpr const char* kErrorOpeningFile = "Error opening file: ";

// Extensions File, Open accepts (any case).
bool IsOpenableExtension(const std::string& FileName);

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    TMdiWindowHost& Host() const { return *FHost; }
    QMdiArea& Area() const { return *FArea; }
    QToolBar* ToolBar() const { return FToolBar; }

    // Binds the settings and their document set (which must live while they
    // are bound; unbind with null before they go). The formula window, which
    // works on that document set, is released on a change.
    void SetSettings(TMainSettings* Settings);
    TMainSettings* Settings() const { return FSettings; }
    TDataConnections* Connections() const;

    // Files opened once the event loop runs and no modal window is up (the
    // command line); they join the queue of files still to open.
    void OpenFilesWhenIdle(std::vector<std::string> Files);
    // The single-instance channel: hand-overs join the same queue when they
    // arrive. Closing the window stops taking them before the documents
    // close (and takes them again when the close is refused).
    void SetTellTail(TTellTail* TellTail);
    // The start-up step after the window is up: the tool bar appears.
    void StartUp();
    // A note in the status bar that goes after a few seconds.
    void ShowStatusMessage(const std::string& Text);

    // ---- commands ---------------------------------------------------------
    // Loads through the document set; a failure shows "Error opening file: "
    // and the message. True when it loaded.
    bool OpenFile(const std::string& FileName);
    // The same after the extension check of File, Open.
    bool OpenFileChecked(const std::string& FileName);
    void FileOpen();
    // File, Import Measurement...: other instruments' exports, ".txt" too.
    void FileImport();
    // Modeling, Open Fit Data, Other...: only ".kmd" files (any case).
    void OpenFitDataFile();
    // Closes one child window through the document set, as a user close does;
    // false when it was refused.
    bool CloseChild(TWindowId Id, bool AskBeforeClose);
    bool CloseTopChild();
    // Top first until none is left or one is refused; false when refused.
    bool CloseAllChildren();
    void ShowFormulaWindow();
    std::optional<TWindowId> FormulaWindow() const { return FFormulaWindow; }
    // Plot, New: the active document with the newest template.
    void NewPlot();
    // Plot, Use Template: to the plot in front, else a new plot of the
    // topmost document; the template becomes the newest. An empty name is
    // the default look.
    void UsePlotTemplate(const std::string& FileName);
    // The plot container in front, if any.
    TPlotContainer* ActivePlot() const;
    // The document of the current X set of the plot in front, if any.
    TDataConnection* PlotDocument() const;
    // Edit routing: "cut", "copy", "paste", "clear" (Delete) and "selectAll".
    void RouteEdit(const char* Command);

    // ---- command states ---------------------------------------------------
    void UpdateButtonsAndMenus();
    void UpdateFileMenu();
    void UpdateEditMenu();
    void UpdatePlotMenu();
    void UpdateModelingMenu();
    void UpdateWindowMenu();
    std::optional<TWindowKind> TopChildKind() const;
    // The windows the Window menu lists: kinds 1, 4, 5, 7 and 8, front first.
    std::vector<TWindowId> ListedWindows() const;

    // Shift held: closes ask nothing. Replaceable for tests.
    std::function<bool()> ShiftHeld;
    // The help context of the active window.
    int CurrentHelpContext() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    QAction* MakeAction(const char* Name, const QString& Caption, const QKeySequence& Key = {});
    // Runs a command; an exception it raises is shown as its message.
    void Run(const std::function<void()>& Command);
    void ScheduleStateUpdate();
    void OpenIdleFiles();
    void ScheduleIdleOpening(int Delay);
    void ReceiveHandOver(bool Restore);
    TDataConnection* ActiveConnection() const;
    // The bundle whose modelling centre is the window's owner.
    TDataConnection* ConnectionOfCenter(const void* Center) const;
    // The document of the top data window or modelling centre (New Model,
    // Open Model Settings, Save As).
    TDataConnection* ModelDocument() const;
    void OpenModelSettings(const std::string& FileName);
    TDataConnection* UndoConnection() const;
    QWidget* TopWidget() const;
    bool InvokeOnTop(const char* Slot);
    // Accepts the text still being typed in any data window, before a
    // command reads the documents.
    void CommitOpenEditors();
    // Takes Ctrl+W from the child frames' own menus: it is File, Close.
    void FreeCloseKey();
    void OnCloseRequest(TWindowKind Kind, void* Owner, TWindowId Id);
    void FollowFormulaWindow(const QSize& OldSize, const QSize& NewSize);
    // Items for the existing files of a recent list, inserted before `Before`.
    // With Choose, an item runs it with its file.
    void FillRecentItems(QMenu* Menu, const std::function<std::string(std::int32_t)>& Entry, QAction* Before,
                         const std::function<void(const std::string&)>& Choose = {});

    QMdiArea* FArea = nullptr;
    std::unique_ptr<TMdiWindowHost> FHost;
    TMainSettings* FSettings = nullptr;
    TTellTail* FTellTail = nullptr;
    QToolBar* FToolBar = nullptr;
    std::optional<TWindowId> FFormulaWindow;
    std::vector<std::string> FIdleFiles;
    bool FIdleOpeningScheduled = false;
    bool FOpeningIdleFiles = false;
    bool FStateUpdatePending = false;
    bool FStartedUp = false;

    QMenu* FFileMenu = nullptr;
    QMenu* FEditMenu = nullptr;
    QMenu* FPlotMenu = nullptr;
    QMenu* FModelingMenu = nullptr;
    QMenu* FWindowMenu = nullptr;
    QMenu* FHelpMenu = nullptr;
    QMenu* FPlotTemplateMenu = nullptr;
    QMenu* FNewModelMenu = nullptr;
    QMenu* FModelSettingsMenu = nullptr;
    QMenu* FFitDataMenu = nullptr;
    std::array<QAction*, 10> FRecentFiles{};
    std::array<QAction*, 10> FWindowItems{};
};

}  // namespace kelvix::ui
