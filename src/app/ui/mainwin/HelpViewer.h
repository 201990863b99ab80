#pragma once
// The help viewer: the program's help collection (built from its own HTML
// pages) in a window with contents, an index and the page.

#include <QMainWindow>
#include <QPointer>
#include <QTextBrowser>
#include <string>

class QHelpEngine;
class QTabWidget;

namespace kelvix::ui {

inline constexpr const char* kHelpCollectionFile = "Kelvix.qhc";
// The help topic the plot window asks for.
inline constexpr int kPlotWindowHelpContext = 400000;
inline constexpr int kModelingCenterHelpContext = 500000;
inline constexpr const char* kHelpNamespace = "kelvix.help.3";
inline constexpr const char* kHelpMissingMessage = "The help is not installed with this copy of Kelvix: ";

// The page (file name in the collection) that answers a help context;
// contexts without a page of their own open the contents page.
std::string HelpPageOfContext(int Context);
// "qthelp://kelvix.help.3/doc/<page>".
QUrl HelpUrl(const std::string& Page);

class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    THelpBrowser(QHelpEngine& Engine, QWidget* parent = nullptr) : QTextBrowser(parent), FEngine(Engine) {}
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHelpEngine& FEngine;
};

class THelpViewer : public QMainWindow {
    Q_OBJECT
public:
    explicit THelpViewer(const QString& CollectionFile, QWidget* parent = nullptr);
    ~THelpViewer() override;

    // The collection could be read and holds pages.
    bool IsValid() const { return FValid; }
    void ShowPage(const std::string& Page);
    void ShowIndex();
    // Until the engine's contents and index are built (at most 10 s); only
    // then may the viewer be freed.
    void WaitUntilLoaded();
    THelpBrowser* Browser() const { return FBrowser; }
    QHelpEngine* Engine() const { return FEngine; }

private:
    QHelpEngine* FEngine = nullptr;
    THelpBrowser* FBrowser = nullptr;
    QTabWidget* FTabs = nullptr;
    bool FValid = false;
};

// Installs the ShowHelp handler on a collection file (by default the
// program folder's "Kelvix.qhc"). A missing collection makes help requests
// show kHelpMissingMessage and the file name.
void InstallHelpHandler(const std::string& CollectionFile = {});
void RemoveHelpHandler();
// Help, Search for Help On..: the viewer on its index.
void ShowHelpIndex();
// The viewer once help was shown, else null.
THelpViewer* HelpViewerWindow();

}  // namespace kelvix::ui
