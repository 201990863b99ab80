// Pictures of the main window with a measurement open and of the
// Preferences dialog, and the help pages behind each window's context.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEngine>
#include <QPainter>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include "app/ui/mainwin/FormPreferences.h"
#include "app/ui/mainwin/HelpViewer.h"
#include "app/ui/mainwin/Program.h"
#include "core/document/DocumentServices.h"
#include "core/notes/Notes.h"
#include "core/ui/platform/Help.h"
#include "core/ui/platform/ShellRequests.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "mainwin_ui/MainWindowFixture.h"
#include "plot/data/PlotContainer.h"
#include "plot/ui/container/FormPlotContainer.h"

namespace kelvix::ui::testing {
namespace {

// The folder comes from KELVIX_SCREENSHOT_DIR, or the working directory when that is unset or
// empty. It is created if missing, and the later save() checks confirm that writing worked.
QString ScreenshotFolder()
{
    const QByteArray dir = qgetenv("KELVIX_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    return folder;
}

// A fixed five passes of the event loop let posted layout and window events run before the test
// checks or grabs anything.
void Settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class ScreensTest : public MainWindowTest {
protected:
    // WireWindows here is paired with UnwireWindows in the destructor, which runs only after the
    // settings are gone.
    ScreensTest() { WireWindows(*Form, *Settings); }
    ~ScreensTest() override
    {
        // The windows go with the settings, while the hooks still hold.
        Form->SetSettings(nullptr);
        Settings.reset();
        UnwireWindows();
    }
};

// Opens a one-sensor recording with four overtones and 900 rows. The top child must then be a data
// window of class TFormData, resized to 1000 by 560 before the picture is taken.
TEST_F(ScreensTest, MainWindowWithAMeasurement)
{
    RegisterAcquisitionReaders();
    synth::TSynthOptions options;
    options.Sensors = 1;
    options.Overtones = {1, 3, 5, 7};
    options.Rows = 900;
    const std::string file = Dir.filePath("film growth.ksd").toStdString();
    synth::WriteKsdBinary(synth::MakeRecording(options), file, {});

    Form->StartUp();
    ASSERT_TRUE(Form->OpenFile(file));
    Settle();
    ASSERT_EQ(Connections().DataCount(), 1);
    const auto top = Host().TopChild();
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(Host().KindOf(*top), TWindowKind::Data);
    EXPECT_EQ(Host().WidgetOf(*top)->metaObject()->className(), std::string("kelvix::ui::TFormData"));
    Host().SubWindowOf(*top)->setGeometry(10, 10, 1000, 560);
    Form->UpdateButtonsAndMenus();
    Settle();
    // Opening and showing the file must not raise any prompt.
    EXPECT_TRUE(Prompts.Messages.empty());

    const QImage image = Form->grab().toImage();
    // The grab has the main window's own size, which must be 1280 by 800.
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(image.save(ScreenshotFolder() + "/mainwindow-measurement.png"));
}

// Splitting is turned off so the four-sensor file opens as one document, and the saved preferences
// are restored after opening. A new plot filled by the quick X1 button must hold six series, and
// then the windows are tiled for the picture.
TEST_F(ScreensTest, DataWindowBesideItsPlot)
{
    RegisterAcquisitionReaders();
    const TDocumentPreferences saved = DocumentPreferences();
    DocumentPreferences().SplitKavel401Files = false;
    synth::TSynthOptions options;
    options.Sensors = 4;
    options.Overtones = {1, 3, 5};
    options.Rows = 600;
    synth::TKsdWriteOptions write;
    write.Versions.LiqHndlr = 2;
    const std::string file = Dir.filePath("four sensors.ksd").toStdString();
    synth::WriteKsdBinary(synth::MakeRecording(options), file, write);

    Form->StartUp();
    ASSERT_TRUE(Form->OpenFile(file));
    DocumentPreferences() = saved;
    Settle();
    Form->UpdateButtonsAndMenus();
    Form->findChild<QAction*>(QStringLiteral("mnuPlotNew"))->trigger();
    Settle();
    const auto top = Host().TopChild();
    ASSERT_TRUE(top.has_value());
    ASSERT_EQ(Host().KindOf(*top), TWindowKind::Plot);
    auto* plot = dynamic_cast<TfrmPlotContainer*>(Host().WidgetOf(*top));
    ASSERT_NE(plot, nullptr);
    QTest::mouseClick(plot->findChild<QToolButton*>(QStringLiteral("btnQuickX1Plot")), Qt::LeftButton);
    Settle();
    Form->findChild<QAction*>(QStringLiteral("mnuWindowTile"))->trigger();
    Settle();
    EXPECT_EQ(plot->Container().PlotEx().FColSeriesList.Count(), 6);
    EXPECT_TRUE(Prompts.Messages.empty());

    const QImage image = Form->grab().toImage();
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(image.save(ScreenshotFolder() + "/mainwindow-data-and-plot.png"));
}

// Notes opened from the toolbar close through their subwindow without closing the document. The
// formula window requested through the shell becomes the form's FormulaWindow.
TEST_F(ScreensTest, NotesAndFormulaWindowsComeAndGoThroughTheShell)
{
    Connections().New();
    Form->UpdateButtonsAndMenus();
    Action("btnNotes")->trigger();
    const auto notes = Host().TopChild();
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(Host().KindOf(*notes), TWindowKind::Notes);
    EXPECT_NE(dynamic_cast<INotesEditor*>(Host().WidgetOf(*notes)), nullptr);
    Host().SubWindowOf(*notes)->close();
    Settle();
    EXPECT_FALSE(Host().Exists(*notes));
    EXPECT_EQ(Connections().DataCount(), 1);

    // The data window asks for the formula window through the shell.
    RequestFormulaWindow();
    ASSERT_TRUE(Form->FormulaWindow().has_value());
    EXPECT_EQ(Host().WidgetOf(*Form->FormulaWindow())->metaObject()->className(), std::string("kelvix::ui::TFormFormulaEntry"));

    // Closing everything while the formula window watches the documents.
    Connections().New();
    Settle();
    EXPECT_TRUE(Form->CloseAllChildren());
    Connections().New();
    RequestFormulaWindow();
    Settle();
    // With Shift set, closing the form ends with no documents, no formula window and no prompt.
    Shift = true;
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Connections().DataCount(), 0);
    EXPECT_FALSE(Form->FormulaWindow().has_value());
    EXPECT_TRUE(Prompts.Messages.empty());
}

// The dialog is grabbed on its own and painted over a darkened grab of the main window. It is not
// taken from the screen.
TEST_F(ScreensTest, PreferencesOverTheMainWindow)
{
    Form->StartUp();
    Settle();
    TFormPreferences dialog(*Settings, Form.get());
    dialog.show();
    Settle();
    // The dialog drawn where it would sit, centred on the main window.
    QImage image = Form->grab().toImage();
    const QImage picture = dialog.grab().toImage();
    QPainter painter(&image);
    // A black fill with alpha 60 dims the main window behind the dialog.
    painter.fillRect(image.rect(), QColor(0, 0, 0, 60));
    // Centres the dialog: for a 1280 by 800 image, x is (1280 minus the dialog width) divided by
    // 2, and y works the same way.
    painter.drawImage((image.width() - picture.width()) / 2, (image.height() - picture.height()) / 2, picture);
    painter.end();
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(image.save(ScreenshotFolder() + "/preferences.png"));
}

// Each help context maps to one page. An unknown context such as 123456789 falls back to
// index.html.
TEST(HelpPages, EveryWindowContextHasItsPage)
{
    struct TCase {
        int Context;
        const char* Page;
    };
    const TCase cases[] = {
        {HelpContext::Contents, "index.html"},
        {HelpContext::MainWindow, "mainwindow.html"},
        {HelpContext::DataWindow, "datawindow.html"},
        {HelpContext::FormulaWindow, "formula.html"},
        {HelpContext::Notes, "notes.html"},
        {HelpContext::Export, "export.html"},
        {HelpContext::RowOffset, "rowoffset.html"},
        {HelpContext::ColumnOffset, "offsetscale.html"},
        {HelpContext::CreateSeries, "createseries.html"},
        {HelpContext::CountDialog, "rowscolumns.html"},
        {HelpContext::FileManager, "filemanager.html"},
        {HelpContext::Preferences, "preferences.html"},
        {kPlotWindowHelpContext, "plotwindow.html"},
        {123456789, "index.html"},
    };
    // HelpPageOfContext is checked before the collection is looked for, so a skip below still
    // keeps these checks.
    for (const TCase& c : cases) EXPECT_EQ(HelpPageOfContext(c.Context), c.Page) << c.Context;

    // The collection built next to the program holds each page.
    const QString collection = QCoreApplication::applicationDirPath() + "/../src/app/ui/" + kHelpCollectionFile;
    // GTEST_SKIP leaves the test at this point when no collection was built next to the program.
    if (!QFileInfo::exists(collection)) GTEST_SKIP() << "help collection not built";
    THelpViewer viewer(collection);
    ASSERT_TRUE(viewer.IsValid());
    for (const TCase& c : cases) {
        const QByteArray page = viewer.Engine()->fileData(HelpUrl(c.Page));
        // More than 300 bytes shows that each page has real content and is not just an empty
        // entry.
        EXPECT_GT(page.size(), 300) << c.Page;
    }
    viewer.ShowPage("datawindow.html");
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains("Data window"));

    // F1 and Help, Contents go through ShowHelp to the page of the context.
    InstallHelpHandler(collection.toStdString());
    ShowHelp(HelpContext::Preferences);
    // ShowHelp creates the viewer window on first use; after RemoveHelpHandler it is gone again.
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_EQ(HelpViewerWindow()->Browser()->source(), HelpUrl("preferences.html"));
    EXPECT_TRUE(HelpViewerWindow()->Browser()->toPlainText().contains("Default column properties"));
    RemoveHelpHandler();
    EXPECT_EQ(HelpViewerWindow(), nullptr);
}

// With a collection path that does not exist, ShowHelp shows no viewer. It gives exactly one
// message, kHelpMissingMessage followed by the path.
TEST_F(MainWindowTest, MissingHelpCollectionIsToldNotShown)
{
    InstallHelpHandler(Dir.filePath("none.qhc").toStdString());
    ShowHelp(HelpContext::MainWindow);
    RemoveHelpHandler();
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, std::string(kHelpMissingMessage) + Dir.filePath("none.qhc").toStdString());
}

}  // namespace
}  // namespace kelvix::ui::testing
