/*
 * Runs one shared help viewer window on a Qt help collection and routes ShowHelp requests to it.
 * InstallHelpHandler records the collection path in a function-local state and registers a
 * handler; the first request creates the viewer through EnsureViewer, which reports an error and
 * keeps no viewer if the collection is missing or empty. HelpPageOfContext and HelpUrl turn a
 * context number into a qthelp URL, which THelpBrowser resolves through the engine.
 * RemoveHelpHandler unregisters the handler, waits for the engine's background loading and deletes
 * the viewer.
 */
#include "app/ui/mainwin/HelpViewer.h"

#include <QFileInfo>
#include <QHelpContentWidget>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "app/settings/AppFolders.h"
#include "core/base/PromptService.h"
#include "core/ui/platform/Help.h"

namespace kelvix::ui {

namespace {

// Viewer is a QPointer, so it becomes null by itself when the viewer is deleted.
struct THelpState {
    std::string Collection;
    QPointer<THelpViewer> Viewer;
};

THelpState& State()
{
    static THelpState state;
    return state;
}

// The viewer, made on first use; null (and the user told) when there is no
// collection to show.
THelpViewer* EnsureViewer()
{
    THelpState& state = State();
    if (state.Viewer) return state.Viewer;
    if (!QFileInfo::exists(QString::fromStdString(state.Collection))) {
        Prompts().ShowError(kHelpMissingMessage + state.Collection);
        return nullptr;
    }
    auto* viewer = new THelpViewer(QString::fromStdString(state.Collection));
    // Closing only hides the viewer: the engine builds its contents and index
    // on threads of its own, and freeing it under them crashes. An open
    // viewer does not keep the program running after the main window closed.
    viewer->setAttribute(Qt::WA_QuitOnClose, false);
    // An invalid viewer is deleted at once and never stored, so the next request tries again.
    if (!viewer->IsValid()) {
        delete viewer;
        Prompts().ShowError(kHelpMissingMessage + state.Collection);
        return nullptr;
    }
    state.Viewer = viewer;
    return viewer;
}

}  // namespace

std::string HelpPageOfContext(int Context)
{
    static const std::map<int, std::string> pages{
        {HelpContext::Contents, "index.html"},
        {HelpContext::MainWindow, "mainwindow.html"},
        {HelpContext::DataWindow, "datawindow.html"},
        {HelpContext::RowOffset, "rowoffset.html"},
        {HelpContext::ColumnOffset, "offsetscale.html"},
        {HelpContext::CreateSeries, "createseries.html"},
        {HelpContext::CountDialog, "rowscolumns.html"},
        {HelpContext::FormulaWindow, "formula.html"},
        {HelpContext::Notes, "notes.html"},
        {HelpContext::PrintPreview, "export.html"},
        {HelpContext::FileManager, "filemanager.html"},
        {HelpContext::ForeignImport, "foreignimport.html"},
        {HelpContext::Preferences, "preferences.html"},
        {HelpContext::Export, "export.html"},
        {kPlotWindowHelpContext, "plotwindow.html"},
        {kModelingCenterHelpContext, "modelingcenter.html"},
    };
    const auto it = pages.find(Context);
    // Unknown contexts open index.html; PrintPreview and Export share export.html.
    return it == pages.end() ? "index.html" : it->second;
}

QUrl HelpUrl(const std::string& Page)
{
    return QUrl(QStringLiteral("qthelp://%1/doc/%2").arg(QString::fromLatin1(kHelpNamespace), QString::fromStdString(Page)));
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name)
{
    // qthelp URLs are served from the collection through the engine's fileData; every other scheme
    // uses QTextBrowser's own loading.
    if (name.scheme() == QLatin1String("qthelp")) return FEngine.fileData(name);
    return QTextBrowser::loadResource(type, name);
}

THelpViewer::THelpViewer(const QString& CollectionFile, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Kelvix Help"));
    FEngine = new QHelpEngine(CollectionFile, this);
    // The installed collection is shared by every user: never written.
    FEngine->setReadOnly(true);
    // Valid only if setupData succeeds and at least one documentation is registered.
    FValid = FEngine->setupData() && !FEngine->registeredDocumentations().isEmpty();

    FBrowser = new THelpBrowser(*FEngine, this);
    FBrowser->setObjectName(QStringLiteral("helpBrowser"));
    FTabs = new QTabWidget(this);
    FTabs->addTab(FEngine->contentWidget(), QStringLiteral("Contents"));
    auto* indexPage = new QWidget(FTabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* filter = new QLineEdit(indexPage);
    filter->setPlaceholderText(QStringLiteral("Look for"));
    indexLayout->addWidget(filter);
    indexLayout->addWidget(FEngine->indexWidget());
    FTabs->addTab(indexPage, QStringLiteral("Index"));
    connect(filter, &QLineEdit::textChanged, this, [this](const QString& text) { FEngine->indexWidget()->filterIndices(text); });
    connect(FEngine->contentWidget(), &QHelpContentWidget::linkActivated, FBrowser, [this](const QUrl& url) { FBrowser->setSource(url); });
    connect(FEngine->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { FBrowser->setSource(link.url); });
    connect(FEngine->indexWidget(), &QHelpIndexWidget::documentsActivated, this, [this](const QList<QHelpLink>& links, const QString&) {
        if (!links.isEmpty()) FBrowser->setSource(links.first().url);
    });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(FTabs);
    splitter->addWidget(FBrowser);
    // The page browser (splitter index 1) gets a stretch factor of 3, so it takes most of the
    // extra width.
    splitter->setStretchFactor(1, 3);
    setCentralWidget(splitter);
    resize(980, 680);
}

THelpViewer::~THelpViewer() = default;

void THelpViewer::WaitUntilLoaded()
{
    QElapsedTimer clock;
    clock.start();
    // Pumps events in slices of at most 20 ms while either model is still building, for at most
    // 10000 ms in total.
    while ((FEngine->contentModel()->isCreatingContents() || FEngine->indexModel()->isCreatingIndex()) && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void THelpViewer::ShowPage(const std::string& Page)
{
    FBrowser->setSource(HelpUrl(Page));
    show();
    raise();
    activateWindow();
}

void THelpViewer::ShowIndex()
{
    // Tab 1 is the Index page, added second in the constructor.
    FTabs->setCurrentIndex(1);
    // The contents page is loaded only if no page is shown yet, so an open page stays.
    if (FBrowser->source().isEmpty()) FBrowser->setSource(HelpUrl("index.html"));
    show();
    raise();
    activateWindow();
}

void InstallHelpHandler(const std::string& CollectionFile)
{
    // An empty argument selects kHelpCollectionFile in the program folder.
    State().Collection = CollectionFile.empty() ? ProgramFolder() + kHelpCollectionFile : CollectionFile;
    SetHelpHandler([](int context) {
        if (THelpViewer* viewer = EnsureViewer()) viewer->ShowPage(HelpPageOfContext(context));
    });
}

void RemoveHelpHandler()
{
    // The handler is cleared first so that no request can recreate the viewer while it is being
    // freed.
    SetHelpHandler(nullptr);
    if (THelpViewer* viewer = State().Viewer) {
        viewer->WaitUntilLoaded();
        delete viewer;
    }
}

void ShowHelpIndex()
{
    // Collection is empty only before InstallHelpHandler has run, and then no viewer is made.
    if (State().Collection.empty()) return;
    if (THelpViewer* viewer = EnsureViewer()) viewer->ShowIndex();
}

THelpViewer* HelpViewerWindow()
{
    return State().Viewer;
}

}  // namespace kelvix::ui
