// The help pages name menu commands as "Menu, Item" in <span class="menu">;
// every one of them must be a command the program has.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/settings/AppFolders.h"
#include "app/ui/mainwin/HelpViewer.h"
#include "app/ui/mainwin/Program.h"
#include "core/ui/platform/Help.h"
#include "calc/ui/datawin/FormData.h"
#include "core/docset/DataConnection.h"
#include "mainwin_ui/MainWindowFixture.h"

namespace kelvix::ui::testing {
namespace {

// Drops accelerator marks and any shortcut text after a tab, then trims: "&Save\tCtrl+S" becomes
// "Save". Every '&' goes, so a doubled "&&" leaves none either.
QString Plain(QString caption)
{
    caption.remove('&');
    const qsizetype tab = caption.indexOf('\t');
    return (tab >= 0 ? caption.left(tab) : caption).trimmed();
}

// Returns the menu of the first action with a submenu whose plain caption equals the title,
// ignoring case, or null when there is none.
QMenu* SubMenu(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* a : actions) {
        if (a->menu() != nullptr && Plain(a->text()).compare(title, Qt::CaseInsensitive) == 0) return a->menu();
    }
    return nullptr;
}

// Undo and Redo name the change they act on, or say there is none.
bool Names(const QString& caption, const QString& item)
{
    // Case is ignored, so a page may write "open..." for "Open...".
    if (caption.compare(item, Qt::CaseInsensitive) == 0) return true;
    if (item == QStringLiteral("Undo") || item == QStringLiteral("Redo")) {
        // "Undo" matches "Undo Set Value" or "Can't undo", whatever the stack holds when the check
        // runs.
        return caption.startsWith(item + ' ') || caption.compare("Can't " + item, Qt::CaseInsensitive) == 0;
    }
    return false;
}

// Walks the remaining parts of a path down the submenus; an empty rest means the path named the
// menu itself. The last part may match any item, earlier parts only items with a submenu, and a
// failed branch lets later items of the same caption be tried.
bool HasItem(QMenu* menu, const QStringList& rest)
{
    if (rest.isEmpty()) return true;
    for (QAction* a : menu->actions()) {
        if (!Names(Plain(a->text()), rest.front())) continue;
        if (rest.size() == 1) return true;
        if (a->menu() != nullptr && HasItem(a->menu(), rest.mid(1))) return true;
    }
    return false;
}

class HelpPagesTest : public MainWindowTest {
protected:
    // Wiring the program's windows and starting up gives the menus their full set of commands, as
    // the program has them.
    HelpPagesTest()
    {
        WireWindows(*Form, *Settings);
        Form->StartUp();
    }
    ~HelpPagesTest() override
    {
        // Shift skips the save questions so every document closes, and the documents go before the
        // windows are unwired.
        Shift = true;
        Connections().CloseAll(&Prompts, false, false);
        UnwireWindows();
    }

    bool MenuPathExists(const QString& path) const
    {
        // "Edit, Undo" splits into "Edit" and "Undo"; a caption that itself held ", " would be
        // split too.
        const QStringList parts = path.split(QStringLiteral(", "));
        for (QMenuBar* bar : Form->findChildren<QMenuBar*>()) {
            // The Window menu fills its list when it opens; its fixed items are there already.
            if (QMenu* menu = SubMenu(bar->actions(), parts.front()); menu != nullptr && HasItem(menu, parts.mid(1))) return true;
        }
        return false;
    }
};

// New brings a data window whose menu must be present for pages that name its commands.
TEST_F(HelpPagesTest, EveryMenuCommandAPageNamesExists)
{
    Action("mnuFileNew")->trigger();  // a data window brings its Data menu
    QApplication::processEvents();
    ASSERT_NE(Connections().GetActive(), nullptr);

    // The pages are found from the KELVIX_TEST_DATA variable, two folders up and into the help
    // sources; the count check guards against an empty or wrong folder passing with nothing
    // checked.
    const QDir pages(QDir::cleanPath(QString::fromLocal8Bit(qgetenv("KELVIX_TEST_DATA")) + "/../../src/app/help/pages"));
    const QStringList files = pages.entryList({QStringLiteral("*.html")});
    ASSERT_GE(files.size(), 10) << pages.absolutePath().toStdString();
    const QRegularExpression menuSpan(QStringLiteral("<span class=\"menu\">([^<]*)</span>"));
    int named = 0;
    for (const QString& name : files) {
        QFile file(pages.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = menuSpan.globalMatch(html); it.hasNext();) {
            // Pages write an ampersand as "&amp;"; it is turned back into '&' before the path is
            // looked up.
            const QString path = it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            ++named;
            EXPECT_TRUE(MenuPathExists(path)) << name.toStdString() << " names \"" << path.toStdString() << "\"";
        }
    }
    // At least one span must have matched, or a changed markup would silently check nothing.
    EXPECT_GT(named, 0);
}

// The only test that puts a guide into the program folder.
TEST_F(HelpPagesTest, GuidesAreChosenFromTheProgramFolderOrSaidToBeMissing)
{
    // With no guide present the command shows kNoGuidesMessage and opens no file dialog.
    ASSERT_FALSE(FolderHasGuides(ProgramFolder()));
    Action("mnuHelpGuides")->trigger();
    EXPECT_TRUE(Prompts.DialogRequests.empty());
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, kNoGuidesMessage);

    const std::filesystem::path guide = std::filesystem::path(ProgramFolder()) / "Kelvix test guide.pdf";
    // The PDF header bytes are written so the folder counts as holding a guide.
    std::ofstream(guide, std::ios::binary) << "%PDF-1.4";
    ASSERT_TRUE(FolderHasGuides(ProgramFolder()));
    Prompts.QueueDialogCancel();
    Action("mnuHelpGuides")->trigger();
    // The guide is removed right after the command, before any assertion that could return early
    // and leave it in the program folder.
    std::filesystem::remove(guide);
    ASSERT_EQ(Prompts.DialogRequests.size(), 1u);
    EXPECT_EQ(Prompts.DialogRequests[0].Filter, "PDF documents|*.pdf");
    EXPECT_EQ(Prompts.DialogRequests[0].InitialDir, ProgramFolder());
    // Cancelling the file dialog adds no message to the one from the first run.
    EXPECT_EQ(Prompts.Messages.size(), 1u);
}

TEST_F(HelpPagesTest, HelpClosedWhileItLoadsNeitherCrashesNorKeepsTheProgramRunning)
{
    const QString collection = QCoreApplication::applicationDirPath() + "/../src/app/ui/" + kHelpCollectionFile;
    // The help collection is looked for beside the sources relative to the test binary; without it
    // the test is skipped.
    if (!QFileInfo::exists(collection)) GTEST_SKIP() << "the help collection is not built";
    InstallHelpHandler(collection.toStdString());
    // Each of three rounds closes the viewer at once; the same viewer must come back, hidden
    // rather than destroyed, and it must not end the program when closed.
    for (int i = 0; i < 3; ++i) {
        ShowHelp(HelpContext::Contents);
        THelpViewer* viewer = HelpViewerWindow();
        ASSERT_NE(viewer, nullptr);
        EXPECT_FALSE(viewer->testAttribute(Qt::WA_QuitOnClose));
        viewer->close();  // at once, while the engine still reads
        QApplication::processEvents();
        EXPECT_EQ(HelpViewerWindow(), viewer);  // hidden, kept for the next request
    }
    RemoveHelpHandler();
    // Removing the handler also drops the viewer.
    EXPECT_EQ(HelpViewerWindow(), nullptr);
}

}  // namespace
}  // namespace kelvix::ui::testing
