// The plot commands of the main window with the plot layer wired in as the
// program wires it: new plots, templates, saving and reopening plot files,
// the close question and the command states by the window in front.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/settings/AppFolders.h"
#include "app/ui/mainwin/Program.h"
#include "calc/ui/datawin/FormData.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnection.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "legacyplot_ui/LegacyPlotFiles.h"
#include "mainwin_ui/MainWindowFixture.h"
#include "plot/appearance/KSeriesSettingsEx.h"
#include "plot/data/PlotContainer.h"
#include "plot/ui/container/FormPlotContainer.h"
#include "plot/ui/legacy/FormPlot.h"
#include "plot/window/PlotEx.h"

namespace kelvix::ui::testing {
namespace {

// Fixture and tests that drive the main window's plot commands as a user would: each test opens a
// generated measurement through the main window, triggers actions by their object names and checks
// the window in front through the window host. The constructor registers the readers, swaps in
// changed document preferences, wires the windows to the form and settings, then starts the form.
// The destructor closes every connection, unwires, and restores the preferences. Prompts hands out
// queued file names, cancels and answers in the order the commands ask for them, so each queue
// call must come before the trigger that consumes it.
class PlotCommandsTest : public MainWindowTest {
protected:
    PlotCommandsTest()
    {
        // Registered before any open, so the acquisition files written by OpenMeasurement and the
        // other tests have readers.
        RegisterAcquisitionReaders();
        // A copy of the global preferences, put back in the destructor, so switching
        // SplitKavel401Files off here does not reach later tests.
        SavedPreferences = DocumentPreferences();
        DocumentPreferences().SplitKavel401Files = false;
        WireWindows(*Form, *Settings);
        Form->StartUp();
    }
    // The order matters: connections are closed while the windows are still wired, the wiring is
    // removed after that, and the preferences go back last.
    ~PlotCommandsTest() override
    {
        Shift = true;
        Connections().CloseAll(&Prompts, false, false);
        UnwireWindows();
        DocumentPreferences() = SavedPreferences;
    }

    // A generated measurement opened through the main window.
    TDataConnection& OpenMeasurement(int Sensors, int Rows = 300)
    {
        synth::TSynthOptions options;
        options.Sensors = Sensors;
        options.Overtones = {1, 3, 5};
        options.Rows = Rows;
        synth::TKsdWriteOptions write;
        write.Versions.LiqHndlr = 2;
        const std::string file = Dir.filePath(QStringLiteral("measurement.ksd")).toStdString();
        synth::WriteKsdBinary(synth::MakeRecording(options), file, write);
        EXPECT_TRUE(Form->OpenFile(file));
        // One round of events lets the work queued by the open run before the caller uses the
        // connection or its window.
        QApplication::processEvents();
        return *Connections().GetConnection(1);
    }
    // Recomputes the command states from the window now in front, then asserts that the action
    // exists and is enabled, so a disabled command fails the test instead of doing nothing. A
    // failing ASSERT returns only from this helper; the calling test goes on.
    void Trigger(const char* Name)
    {
        Form->UpdateButtonsAndMenus();
        QAction* action = Action(Name);
        ASSERT_NE(action, nullptr) << Name;
        ASSERT_TRUE(action->isEnabled()) << Name;
        action->trigger();
        QApplication::processEvents();
    }
    // Returns null when no window is open or the top child is of another kind, for example a notes
    // or data window. The cast also gives null if the widget is not a plot container.
    TfrmPlotContainer* FrontPlot()
    {
        const auto top = Host().TopChild();
        if (!top || Host().KindOf(*top) != TWindowKind::Plot) return nullptr;
        return dynamic_cast<TfrmPlotContainer*>(Host().WidgetOf(*top));
    }
    // Finds the column's row in the plot window's column table and clicks check box Which at its
    // centre with the mouse, so the plot's own click handling adds the curve. The tests pass 0 for
    // F columns and 1 for D columns.
    void ClickY(TfrmPlotContainer& Window, const TDataColumn& Column, int Which)
    {
        const int row = Window.RowOfColumn(Column);
        ASSERT_GE(row, 0) << Column.Name();
        QCheckBox* box = Window.CheckBoxAt(row, Which);
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QApplication::processEvents();
    }
    // Linear search by name over the 1-based column indices. When nothing matches it records a
    // non-fatal failure and still has to return a reference, so it gives column 1 and the test
    // continues with that column.
    TDataColumn& Column(TDataConnection& Connection, const std::string& Name) const
    {
        TDataColumns& columns = Connection.GridData()->DataColumns();
        for (std::int32_t i = 1; i <= columns.ColCount(); ++i) {
            if (columns.GetColumnByIndex(i)->Name() == Name) return *columns.GetColumnByIndex(i);
        }
        ADD_FAILURE() << "no column " << Name;
        return *columns.GetColumnByIndex(1);
    }
    // A file name inside the test's own temporary folder.
    std::string Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)).toStdString(); }

    TDocumentPreferences SavedPreferences;
};

// Before any document is open, New Plot and the default template are disabled. Opening a
// measurement puts its data window in front and enables them.
TEST_F(PlotCommandsTest, PlotNewAndThePlotButtonMakePlotsAndTheStatesFollowTheWindowInFront)
{
    Form->UpdateButtonsAndMenus();
    EXPECT_FALSE(Action("mnuPlotNew")->isEnabled());
    EXPECT_FALSE(Action("mnuPlotTemplateDefault")->isEnabled());
    TDataConnection& data = OpenMeasurement(1);
    Form->UpdateButtonsAndMenus();
    EXPECT_TRUE(Action("btnPlot")->isEnabled());
    EXPECT_TRUE(Action("mnuPlotTemplateDefault")->isEnabled());
    EXPECT_FALSE(Action("mnuPlotSave")->isEnabled());
    Trigger("mnuPlotNew");
    TfrmPlotContainer* first = FrontPlot();
    ASSERT_NE(first, nullptr);
    // Captions count the plots made: this one is (1), and the one btnPlot makes later is (2).
    EXPECT_EQ(Host().CaptionOf(*Host().TopChild()), "New Plot (1)");
    // Compared by address: the new plot's first X set reads the opened document's own columns.
    EXPECT_EQ(first->Container().CurrentXSet()->DataColumns(), &data.GridData()->DataColumns());
    EXPECT_FALSE(first->Container().IsModified());

    // A plot in front: its commands; a new plot needs a document in front.
    Form->UpdateButtonsAndMenus();
    for (const char* name : {"mnuPlotSave", "mnuPlotSaveAs", "mnuPlotSaveTemplate", "mnuPlotTemplateOpen", "mnuFileSave", "mnuFileSaveAs",
                             "mnuFilePrint", "mnuFilePrintPreview", "btnPlot", "btnClose", "btnPrint", "btnPrintPreview"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    // With a plot in front, btnPlot stays enabled but Plot, New does not, because it needs a
    // document in front.
    EXPECT_FALSE(Action("mnuPlotNew")->isEnabled());
    EXPECT_FALSE(Action("btnModel")->isEnabled());
    EXPECT_FALSE(Action("mnuFileExport")->isEnabled());

    // Show notes: the notes of the plot's document.
    Trigger("btnNotes");
    ASSERT_TRUE(Host().TopChild().has_value());
    EXPECT_EQ(Host().KindOf(*Host().TopChild()), TWindowKind::Notes);
    EXPECT_TRUE(data.NotesFormShowing());
    // The notes window went on top of the plot, so index 1 of the z-order is the plot. Bringing it
    // forward restores it as the front window.
    Host().BringToFront(Host().ZOrder()[1]);
    QApplication::processEvents();
    ASSERT_EQ(FrontPlot(), first);

    // The tool-bar button works from the plot too: the topmost document.
    Trigger("btnPlot");
    ASSERT_NE(FrontPlot(), nullptr);
    EXPECT_NE(FrontPlot(), first);
    EXPECT_EQ(Host().CaptionOf(*Host().TopChild()), "New Plot (2)");
    EXPECT_EQ(Connections().PlotExCount(), 2);
}

TEST_F(PlotCommandsTest, NewPlotsTakeTheAxisPreferencesInForceWhenTheyAreMade)
{
    OpenMeasurement(1);
    // The defaults are changed between the two plots. Each plot must carry the values in force
    // when it was made, not the later ones.
    Settings->FDefaultUseTimeFormatOnXAxis = false;
    Settings->FDefaultUseColNameAsAxisTitle = false;
    Trigger("mnuPlotNew");
    ASSERT_NE(FrontPlot(), nullptr);
    EXPECT_FALSE(FrontPlot()->Container().PlotEx().FUseTimeFormatForXAxis);
    EXPECT_FALSE(FrontPlot()->Container().PlotEx().FUseColNameAsAxisTitle);

    Settings->FDefaultUseTimeFormatOnXAxis = true;
    Settings->FDefaultUseColNameAsAxisTitle = true;
    // The data window is brought back in front first, since New Plot is disabled while a plot is
    // in front.
    Host().BringToFront(Host().ZOrder()[1]);
    QApplication::processEvents();
    Trigger("mnuPlotNew");
    ASSERT_NE(FrontPlot(), nullptr);
    EXPECT_TRUE(FrontPlot()->Container().PlotEx().FUseTimeFormatForXAxis);
    EXPECT_TRUE(FrontPlot()->Container().PlotEx().FUseColNameAsAxisTitle);
}

TEST_F(PlotCommandsTest, SavedPlotReopensUnmodifiedWithAllRowsAndItsFirstSaveAsksForAName)
{
    TDataConnection& data = OpenMeasurement(1, 300);
    // The user selects rows 3 to 6 by their row headers: a selection of all columns.
    TFormData* dataWindow = DataWindowOf(*data.GridData());
    ASSERT_NE(dataWindow, nullptr);
    QHeaderView* rows = dataWindow->DataGrid()->verticalHeader();
    // The point in the middle of a row header section. The sections are zero-based, so 2 and 5 are
    // rows 3 to 6.
    const auto centre = [rows](int section) {
        return QPoint(rows->width() / 2, rows->sectionViewportPosition(section) + rows->sectionSize(section) / 2);
    };
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, centre(2));
    // A shift-click extends the selection from the first click, so whole rows are selected, from
    // column 1 to the last column.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5));
    QApplication::processEvents();
    const TGridRect selection = data.GridData()->GridSelection();
    ASSERT_EQ(selection.Left, 1);
    ASSERT_EQ(selection.Right, data.GridData()->ColCount());

    Trigger("mnuPlotNew");
    TfrmPlotContainer* window = FrontPlot();
    ASSERT_NE(window, nullptr);
    ClickY(*window, Column(data, "F_1:3"), 0);
    ClickY(*window, Column(data, "D_1:3"), 1);
    TPlotContainer& plot = window->Container();
    ASSERT_EQ(plot.PlotEx().FColSeriesList.Count(), 2);
    // Bottom minus Top plus one: a selection from 3 to 6 counts 4 rows, and a new plot draws only
    // those.
    const std::int32_t selectedRows = selection.Bottom - selection.Top + 1;
    EXPECT_EQ(plot.PlotEx().FColSeriesList.Items(0).IncludedRowsCount(), selectedRows);

    // The plot file keeps the window's place.
    const TWindowId plotWindow = *Host().TopChild();
    // The geometry is set before saving so the file records it; the reopened window must come back
    // at the same rectangle.
    Host().SubWindowOf(plotWindow)->setGeometry(30, 20, 700, 450);
    const std::string file = Path("saved plot.ktp");
    // The second argument picks the filter entry. The filter lists plot first and template second,
    // so 1 goes with .ktp names and 2 with .kpt names in these tests.
    Prompts.QueueSaveFile(file, 1);
    Trigger("mnuPlotSave");
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    ASSERT_FALSE(Prompts.DialogRequests.empty());
    EXPECT_EQ(Prompts.DialogRequests.back().Filter, "Kelvix plot|*.ktp|Kelvix plot template|*.kpt");
    EXPECT_FALSE(plot.IsModified());
    EXPECT_EQ(Host().CaptionOf(*Host().TopChild()), "saved plot");
    EXPECT_EQ(Settings->GetDataFile(1), file);  // among the recent files
    // The plot was just saved and is unmodified, so closing it asks no question and leaves no
    // plot.
    Trigger("mnuFileClose");
    EXPECT_TRUE(Prompts.Messages.empty());  // saved: no question
    EXPECT_EQ(Connections().PlotExCount(), 0);

    // File, Open: a plot container over the file's own columns.
    const std::size_t dialogs = Prompts.DialogRequests.size();
    Prompts.QueueOpenFiles({file});
    Trigger("mnuFileOpen");
    TfrmPlotContainer* reopened = FrontPlot();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Host().CaptionOf(*Host().TopChild()), "saved plot");
    EXPECT_EQ(Host().SubWindowOf(*Host().TopChild())->geometry(), QRect(30, 20, 700, 450));
    TPlotContainer& again = reopened->Container();
    EXPECT_FALSE(again.IsModified());
    // A reopened plot has no X series sets and hides its series selection panel. It reads the
    // columns stored in its file, not a document's.
    EXPECT_EQ(again.XSeriesSets(), nullptr);
    EXPECT_FALSE(reopened->SeriesSelectionPanel()->isVisible());
    ASSERT_EQ(again.PlotEx().FColSeriesList.Count(), 2);
    // Every stored row is drawn, whatever the data window had selected.
    EXPECT_EQ(again.PlotEx().FColSeriesList.Items(0).IncludedRowsCount(), data.GridData()->DataRowCount());
    // Closing the document leaves the plot: it draws its own copies.
    EXPECT_FALSE(again.ContainsDataConnection(data));

    // No file name of its own yet: the first Save asks for one.
    Prompts.QueueDialogCancel();
    Trigger("mnuPlotSave");
    EXPECT_EQ(Prompts.DialogRequests.size(), dialogs + 2);  // the open and this save
    EXPECT_EQ(Prompts.DialogRequests.back().Filter, "Kelvix plot|*.ktp|Kelvix plot template|*.kpt");

    // From the recent files too.
    Trigger("mnuFileClose");
    ASSERT_EQ(Connections().PlotExCount(), 0);
    // Rebuilds the recent-file entries; each entry's data holds the full path that the next
    // trigger opens.
    Form->UpdateFileMenu();
    ASSERT_EQ(Action("mnuFileRecent1")->data().toString().toStdString(), file);
    Trigger("mnuFileRecent1");
    ASSERT_NE(FrontPlot(), nullptr);
    EXPECT_EQ(Host().CaptionOf(*Host().TopChild()), "saved plot");
    EXPECT_EQ(FrontPlot()->Container().PlotEx().FColSeriesList.Count(), 2);
}

TEST_F(PlotCommandsTest, ATemplateSavedFromSaveAsLeavesThePlotModifiedWithItsName)
{
    TDataConnection& data = OpenMeasurement(1);
    Trigger("mnuPlotNew");
    TfrmPlotContainer* window = FrontPlot();
    ASSERT_NE(window, nullptr);
    ClickY(*window, Column(data, "F_1:1"), 0);
    ASSERT_TRUE(window->Container().IsModified());
    const std::string look = Path("look.kpt");
    // With the template filter, Save As writes a template only. The plot keeps no file name, stays
    // modified and keeps its caption.
    Prompts.QueueSaveFile(look, 2);
    Trigger("mnuPlotSaveAs");
    EXPECT_TRUE(std::filesystem::is_regular_file(look));
    EXPECT_TRUE(window->Container().IsModified());
    EXPECT_TRUE(window->Container().FileName().empty());
    EXPECT_EQ(Host().CaptionOf(*Host().TopChild()), "New Plot (1)");

    // A plot with a name keeps it, and stays unsaved, when a template is written.
    const std::string named = Path("named.ktp");
    Prompts.QueueSaveFile(named, 1);
    Trigger("mnuPlotSaveAs");
    ASSERT_EQ(window->Container().FileName(), named);
    ClickY(*window, Column(data, "D_1:1"), 1);
    ASSERT_TRUE(window->Container().IsModified());
    Prompts.QueueSaveFile(Path("look2.kpt"), 2);
    // File, Save As with a plot in front goes to the plot's save. Choosing the template filter
    // leaves the plot's name and modified state as they were.
    Trigger("mnuFileSaveAs");
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("look2.kpt")));
    EXPECT_EQ(window->Container().FileName(), named);
    EXPECT_EQ(Host().CaptionOf(*Host().TopChild()), "named");
    EXPECT_TRUE(window->Container().IsModified());

    // Plot, Save Template: the template dialog alone.
    Prompts.QueueDialogCancel();
    Trigger("mnuPlotSaveTemplate");
    EXPECT_EQ(Prompts.DialogRequests.back().Filter, "Kelvix plot template|*.kpt");

    // Closing asks, with the caption; Cancel keeps it, No closes it unsaved.
    Prompts.QueueAnswer(TModalResult::Cancel);
    Trigger("mnuFileClose");
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Do you want to save plot before closing? (named)");
    EXPECT_EQ(Connections().PlotExCount(), 1);
    // Yes shows the save dialog even for a plot with a file; cancelling it keeps the plot.
    const std::size_t dialogs = Prompts.DialogRequests.size();
    // Yes opens the save dialog even though the plot already has a file. Cancelling that dialog
    // adds one request and keeps the plot.
    Prompts.QueueAnswer(TModalResult::Yes);
    Prompts.QueueDialogCancel();
    Trigger("mnuFileClose");
    EXPECT_EQ(Prompts.DialogRequests.size(), dialogs + 1);
    EXPECT_EQ(Connections().PlotExCount(), 1);
    Prompts.QueueAnswer(TModalResult::No);
    Trigger("mnuFileClose");
    EXPECT_EQ(Connections().PlotExCount(), 0);

    // Yes saves through the plot's dialog; a cancelled dialog keeps the plot.
    Trigger("mnuPlotNew");
    ClickY(*FrontPlot(), Column(data, "F_1:1"), 0);
    Prompts.QueueAnswer(TModalResult::Yes);
    Prompts.QueueDialogCancel();
    Trigger("mnuFileClose");
    EXPECT_EQ(Connections().PlotExCount(), 1);
    const std::string file = Path("closing.ktp");
    Prompts.QueueAnswer(TModalResult::Yes);
    Prompts.QueueSaveFile(file, 1);
    Trigger("mnuFileClose");
    EXPECT_EQ(Connections().PlotExCount(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(Prompts.Messages.back().Text, "Do you want to save plot before closing? (New Plot (2))");
}

TEST_F(PlotCommandsTest, UseTemplateAppliesToThePlotInFrontOrMakesANewPlotAndBecomesRecent)
{
    TDataConnection& data = OpenMeasurement(1);
    // A template made by a plot of this program.
    Trigger("mnuPlotNew");
    ClickY(*FrontPlot(), Column(data, "F_1:3"), 0);
    const std::string look = Path("look.kpt");
    Prompts.QueueSaveFile(look, 1);
    Trigger("mnuPlotSaveTemplate");
    ASSERT_TRUE(std::filesystem::is_regular_file(look));
    // A reference taken before the close; it is not used after the plot is gone.
    TPlotContainer& plot = FrontPlot()->Container();
    Prompts.QueueAnswer(TModalResult::No);
    Trigger("mnuFileClose");
    ASSERT_EQ(Connections().PlotExCount(), 0);

    // Only the data window: a new plot with the template.
    Prompts.QueueOpenFiles({look});
    Trigger("mnuPlotTemplateOpen");
    EXPECT_EQ(Prompts.DialogRequests.back().Filter, "Kelvix plot template|*.kpt");
    ASSERT_NE(FrontPlot(), nullptr);
    EXPECT_EQ(FrontPlot()->Container().PlotEx().FPlotTemplate, look);
    EXPECT_EQ(Settings->GetPlotTemplate(1), look);
    (void)plot;

    // A plot in front takes the recent template from the menu.
    TPlotContainer& front = FrontPlot()->Container();
    // Cleared so that the equality checked after the menu trigger shows that the recent entry set
    // it again.
    front.PlotEx().FPlotTemplate.clear();
    Form->UpdatePlotMenu();
    QAction* recent = nullptr;
    for (QAction* a : Form->findChild<QMenu*>(QStringLiteral("mnuPlotTemplate"))->actions()) {
        if (a->text().endsWith(QStringLiteral("look.kpt"))) recent = a;
    }
    ASSERT_NE(recent, nullptr);
    ASSERT_TRUE(recent->isEnabled());
    recent->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Connections().PlotExCount(), 1);
    EXPECT_EQ(front.PlotEx().FPlotTemplate, look);
    EXPECT_TRUE(front.IsModified());

    // Default: the look of a fresh plot; the curves stay and take it.
    ClickY(*FrontPlot(), Column(data, "D_1:1"), 1);
    TKColFastLineSeries& curve = front.PlotEx().FColSeriesList.Items(0);
    const TColor fresh = curve.Color;
    // Every appearance and the curve get one marker colour, so the reset performed by Default is
    // visible.
    for (const auto& appearance : front.PlotEx().FColSeriesSettings.Ds()) appearance->Color = 0x00FF00FF;
    curve.Color = 0x00FF00FF;
    Trigger("mnuPlotTemplateDefault");
    EXPECT_EQ(Connections().PlotExCount(), 1);
    // Default keeps the curves: one curve, back to the colour it had when made, with settings
    // equal to a freshly built TKSeriesSettingsEx and no template name.
    ASSERT_EQ(front.PlotEx().FColSeriesList.Count(), 1);
    EXPECT_EQ(front.PlotEx().FColSeriesList.Items(0).Color, fresh);
    EXPECT_EQ(front.PlotEx().FColSeriesSettings.Ds().front()->Color, TKSeriesSettingsEx().Ds().front()->Color);
    EXPECT_TRUE(front.PlotEx().FPlotTemplate.empty());
    EXPECT_TRUE(front.IsModified());
}

TEST_F(PlotCommandsTest, APlotComingToTheFrontListsTheDocumentsOpenedMeanwhile)
{
    TDataConnection& first = OpenMeasurement(1);
    Trigger("mnuPlotNew");
    TfrmPlotContainer* window = FrontPlot();
    ASSERT_NE(window, nullptr);
    const TWindowId plot = *Host().TopChild();
    EXPECT_TRUE(window->Container().FHasFocus);
    ASSERT_EQ(window->DataCombo()->count(), 1);

    // The new document's window comes in front. The plot loses focus, and its data list stays at
    // one entry while it is behind.
    Trigger("mnuFileNew");  // a second document, its window in front
    EXPECT_FALSE(window->Container().FHasFocus);
    EXPECT_EQ(window->DataCombo()->count(), 1);
    Host().BringToFront(plot);
    QApplication::processEvents();
    // Only coming to the front refreshes the list, now showing two documents while keeping the
    // first one selected.
    EXPECT_TRUE(window->Container().FHasFocus);
    ASSERT_EQ(window->DataCombo()->count(), 2);
    EXPECT_EQ(window->DataCombo()->currentText().toStdString(), first.GetName());
}

TEST_F(PlotCommandsTest, FilePrintPreviewAndPrintShowThePlotsDialogs)
{
    TDataConnection& data = OpenMeasurement(1);
    Trigger("mnuPlotNew");
    ClickY(*FrontPlot(), Column(data, "F_1:3"), 0);
    std::vector<std::string> dialogs;
    // Polls every 50 ms for a modal dialog, records its title and closes it, so each command's
    // dialog returns and the test can go on.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogs.push_back(modal->windowTitle().toStdString());
            modal->close();
        }
    });
    watch.start(50);
    Trigger("mnuFilePrintPreview");
    Trigger("mnuFilePrint");
    watch.stop();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0], "Plot Print Preview");
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(PlotCommandsTest, OlderPlotFilesOpenInTheLegacyPlotWindow)
{
    // The default chart templates go to a data folder of the test's own.
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
    const std::string file = Dir.filePath(QStringLiteral("older.ktp")).toStdString();
    kelvix::testing::WriteLegacyPlotFile({kDoubleYPlot, 4, 30, {2}, {3, 4}}, file);
    // The window opens where the settings say (never above the top).
    Settings->m_FormPlotProperties = {20, -30, 500, 340};

    EXPECT_TRUE(Form->OpenFile(file));
    QApplication::processEvents();
    EXPECT_TRUE(Prompts.Messages.empty());
    ASSERT_EQ(Connections().DataCount(), 1);
    const auto top = Host().TopChild();
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(Host().KindOf(*top), TWindowKind::LegacyPlot);
    auto* window = dynamic_cast<TFormPlot*>(Host().WidgetOf(*top));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Logic()->Curves().size(), 3u);
    EXPECT_EQ(window->Logic()->Curves()[1]->Title, "C3");
    EXPECT_EQ(window->windowTitle().toStdString(), "Plot - older");
    const TWindowRect placed = Host().Placement(*top);
    EXPECT_EQ(placed.Left, 20);
    EXPECT_EQ(placed.Top, 0);
    EXPECT_EQ(placed.Width, 500);
    EXPECT_EQ(placed.Height, 340);
    // Moved so that the close can be checked to store the new place back into the settings.
    Host().Move(*top, {40, 50, 600, 400});
    EXPECT_TRUE(std::filesystem::exists(UserDataFolder() + "KelvixDoubleYTemplate.kps"));
    // The file is among the recent files: opening it from there shows it again.
    EXPECT_EQ(Settings->GetDataFile(1), file);
    // The print commands reach the window in front.
    std::vector<std::string> dialogs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogs.push_back(modal->windowTitle().toStdString());
            modal->close();
        }
    });
    watch.start(50);
    Trigger("mnuFilePrintPreview");
    watch.stop();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Plot Print Preview - older"}));

    // Closing the window is a request the main window carries out; the
    // temporary document goes with its plot.
    Shift = true;
    // The close is only a request; the main window carries it out later. Up to five event rounds
    // run until the temporary document is gone.
    Host().RequestClose(*top);
    for (int i = 0; i < 5 && Connections().DataCount() > 0; ++i) QApplication::processEvents();
    EXPECT_EQ(Connections().DataCount(), 0);
    // It is stored back when the window closes.
    EXPECT_EQ(Settings->m_FormPlotProperties.Left, 40);
    EXPECT_EQ(Settings->m_FormPlotProperties.Width, 600);
    qputenv("XDG_DATA_HOME", savedXdg);
}

TEST_F(PlotCommandsTest, ADamagedOlderPlotFileSaysWhyAndLeavesNothingOpen)
{
    // The older layout: three part lengths, CR LF, then the program's text,
    // but no document in the data part.
    std::string bytes(16, '\0');
    bytes[12] = '\r';
    bytes[13] = '\n';
    bytes += "Created by Kelvix\r\n";
    bytes += std::string(40, '\0');
    const std::string file = TempFile("older.ktp", bytes);
    // The open fails with a single message that starts with the error prefix and lacks the "not
    // available" wording, and it leaves no document and no plot.
    EXPECT_FALSE(Form->OpenFile(file));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_TRUE(Prompts.Messages[0].Text.starts_with("Error opening file: ")) << Prompts.Messages[0].Text;
    EXPECT_EQ(Prompts.Messages[0].Text.find("not available"), std::string::npos);
    EXPECT_EQ(Connections().DataCount(), 0);
    EXPECT_EQ(Connections().PlotExCount(), 0);
}

}  // namespace
}  // namespace kelvix::ui::testing
