/*
 * Drives the document set through the shared fixture: opening, splitting, saving, closing and
 * focusing documents, with the fake window host recording captions, placement and focus, and the
 * scripted prompts supplying answers and capturing messages. Each test starts from an empty set
 * and default preferences. Bundles are addressed from 1, with the last one loaded first in the
 * list. Tests that touch plots, plot containers or modeling centres install the logging fakes
 * first, so the set builds those instead of real windows. Any answer or dialog result must be
 * queued before the call that asks for it.
 */
#include "core/docset/DataConnections.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/notes/RtfDocument.h"
#include "core/notes/RtfReader.h"
#include "core/stream/TaggedStream.h"
#include "docset/DocSetTestSupport.h"

namespace kelvix::testing {
namespace {

using DataConnectionsTest = DocSetTest;

// Lists the sensor number kept at each position from 1 to the document's xtal count. For example,
// the document split off for sensor 2 of a three-sensor file yields {2}, and an unsplit one yields
// {1, 2, 3}.
std::vector<std::int32_t> Sensors(const TGridData& doc)
{
    std::vector<std::int32_t> sensors;
    for (std::int32_t k = 1; k <= doc.GetXtalCount(); ++k) sensors.push_back(doc.GetXtalToKeep(k));
    return sensors;
}

// New documents are named "New n" in creation order, and the first one starts unchanged with 3
// columns and 100 rows. After a save, the name becomes the file name without its extension, and
// both window captions follow it, while the other document keeps its own name.
TEST_F(DataConnectionsTest, NewDocumentsAreNumberedAndTakeTheirSavedFileName)
{
    TDataConnection& first = Set->New();
    TDataConnection& second = Set->New();
    EXPECT_EQ(Names(), (std::vector<std::string>{"New 1", "New 2"}));
    EXPECT_EQ(Host.Window(*first.DataForm()).Caption, "New 1");
    EXPECT_EQ(first.GridData()->ColCount(), 3);
    EXPECT_EQ(first.GridData()->DataRowCount(), 100);
    EXPECT_FALSE(first.GridData()->IsChanged());

    first.ShowNotesForm();
    EXPECT_EQ(Host.Window(*first.NotesForm()).Caption, "Notes - New 1");

    const std::string file = Path("run 5.ktd");
    // The save answer is queued before Save because a new document has no file yet, so Save has to
    // ask for one.
    Prompts.QueueSaveFile(file);
    ASSERT_TRUE(first.Save(&Prompts));
    EXPECT_EQ(first.GridData()->GetName(), "run 5");
    EXPECT_EQ(Host.Window(*first.DataForm()).Caption, "run 5");
    EXPECT_EQ(Host.Window(*first.NotesForm()).Caption, "Notes - run 5");
    EXPECT_EQ(second.GridData()->GetName(), "New 2");
    EXPECT_EQ(RecentFiles, std::vector<std::string>{file});
}

// Loading a file that is already open brings its data window forward and makes its bundle active
// instead of adding a bundle. Only after that bundle is closed does the same load create a new
// bundle with a new window.
TEST_F(DataConnectionsTest, AnOpenFileIsOnlyBroughtForwardAndLoadsAnewAfterClosing)
{
    const std::string file = WriteKsd("m.ksd", 1);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    TDataConnection* opened = &Bundle(1);
    const TWindowId form = *opened->DataForm();
    // The new document takes focus, so focus landing on form again afterwards shows that the
    // second load moved it there.
    Set->New();
    ASSERT_NE(Host.FocusedChild(), form);

    ASSERT_TRUE(Set->LoadFile(file, "", false));
    EXPECT_EQ(Set->DataCount(), 2);
    EXPECT_EQ(Host.FocusedChild(), form);
    EXPECT_EQ(Set->GetActive(), opened);

    ASSERT_TRUE(Set->CloseDataConnection(opened, &Prompts, true, true));
    EXPECT_EQ(Set->DataCount(), 1);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    EXPECT_EQ(Set->DataCount(), 2);
    // The reloaded bundle is a fresh one with a different window, though it is again named after
    // the file.
    EXPECT_NE(*Bundle(1).DataForm(), form);
    EXPECT_EQ(Bundle(1).GridData()->GetName(), "m");
}

// One scenario for the split test: the two preferences, the answer queued for the split question
// (if any) and the expected names.
struct TSplitCase {
    const char* Title;
    bool Split;
    bool Ask;
    std::optional<TModalResult> Answer;
    std::vector<std::string> Names;  // in list order (the last loaded first)
};

// All cases share one three-sensor file. Each case clears the messages and closes every window at
// the end, so it never sees another case's bundles. The file splits when the split preference is
// on and either no question is asked or the answer is Yes; otherwise it loads as a single document
// "m".
TEST_F(DataConnectionsTest, ThreeSensorClassicFileSplitsAsThePreferencesAndTheAnswerSay)
{
    const std::string file = WriteKsd("m.ksd", 3);
    const std::vector<TSplitCase> cases = {
        {"split, no question", true, false, std::nullopt, {"m (S3)", "m (S2)", "m (S1)"}},
        {"asked, Yes", true, true, TModalResult::Yes, {"m (S3)", "m (S2)", "m (S1)"}},
        {"asked, No", true, true, TModalResult::No, {"m"}},
        {"not split", false, true, std::nullopt, {"m"}},
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(c.Title);
        DocumentPreferences().SplitKavel401Files = c.Split;
        DocumentPreferences().AskBeforeSplitKavel401File = c.Ask;
        Prompts.Messages.clear();
        // The "not split" case has Ask on but queues no answer and expects no question, so the
        // question is only asked when splitting is switched on.
        if (c.Answer) Prompts.QueueAnswer(*c.Answer);
        ASSERT_TRUE(Set->LoadFile(file, "", false));

        EXPECT_EQ(Names(), c.Names);
        if (c.Answer)
            EXPECT_EQ(Questions(), std::vector<std::string>{kSplitKavelFileQuestion});
        else
            EXPECT_TRUE(Questions().empty());
        const auto count = static_cast<std::int32_t>(c.Names.size());
        for (std::int32_t i = 1; i <= count; ++i) {
            // Bundle i holds sensor count - i + 1 and sits 20 px per sensor before it.
            const TDataConnection& b = Bundle(i);
            // Worked example with three bundles: bundle 1 (sensor 3, loaded last) sits at 40,40,
            // bundle 2 at 20,20 and bundle 3 at 0,0.
            const std::int32_t offset = 20 * (count - i);
            EXPECT_EQ(Placement(b).Left, offset);
            EXPECT_EQ(Placement(b).Top, offset);
            EXPECT_EQ(Host.Window(*b.DataForm()).Caption, c.Names[static_cast<std::size_t>(i) - 1]);
            if (count > 1)
                EXPECT_EQ(Sensors(*b.GridData()), std::vector<std::int32_t>{count - i + 1});
            else
                EXPECT_EQ(Sensors(*b.GridData()), (std::vector<std::int32_t>{1, 2, 3}));
        }
        ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
        EXPECT_TRUE(Host.Windows.empty());
    }
}

// Every part of a split file proposed the acquisition file's own name, so
// saving the second part overwrote the first after one confirmation.
TEST_F(DataConnectionsTest, SplitDocumentsProposeTheirOwnNamesOnSave)
{
    // With the question off, the default preferences split the file without any queued answer, as
    // the expected names show.
    DocumentPreferences().AskBeforeSplitKavel401File = false;
    const std::string file = WriteKsd("m1.ksd", 2);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    ASSERT_EQ(Names(), (std::vector<std::string>{"m1 (S2)", "m1 (S1)"}));

    for (std::int32_t i = 1; i <= 2; ++i) {
        // Each answer names the file after its bundle's own name. The name the dialog proposed is
        // recorded in DialogRequests whatever the answer is.
        Prompts.QueueSaveFile(Path(Bundle(i).GridData()->GetName() + ".ktd"));
        ASSERT_TRUE(Bundle(i).Save(&Prompts));
    }
    std::vector<std::string> proposed;
    for (const TFileDialogOptions& o : Prompts.DialogRequests) proposed.push_back(o.FileName);
    EXPECT_EQ(proposed, (std::vector<std::string>{"m1 (S2).ktd", "m1 (S1).ktd"}));
    EXPECT_TRUE(std::filesystem::exists(Path("m1 (S1).ktd")));
    EXPECT_TRUE(std::filesystem::exists(Path("m1 (S2).ktd")));
    // A new document, with neither file nor name, proposes none as before.
    Prompts.QueueDialogCancel();
    // The queued cancel makes SaveAs return false, and a nameless document proposes only the
    // extension.
    EXPECT_FALSE(Set->New().GridData()->SaveAs(&Prompts));
    EXPECT_EQ(Prompts.DialogRequests.back().FileName, ".ktd");
}

TEST_F(DataConnectionsTest, TextAcquisitionFileIsNeverSplitAndGoesThroughTheFileManager)
{
    const std::string file = Path("t.ksd");
    synth::WriteKsdText(Recording(1), file);
    std::vector<TDataConnection*> managed;
    // Records every bundle handed to the acquisition file manager, so the test can see which loads
    // went through it.
    DocSetHooks().ShowAcquisitionFileManager = [&managed](TDataConnection& c) { managed.push_back(&c); };

    ASSERT_TRUE(Set->LoadFile(file, "", false));  // an unscripted split question would fail
    ASSERT_EQ(Set->DataCount(), 1);
    // -1 marks the text-format document, while the binary one reports its sensor count of 1.
    EXPECT_EQ(Bundle(1).GetXtalCountIfKavel401Data(), -1);
    EXPECT_EQ(managed, std::vector<TDataConnection*>{&Bundle(1)});

    // A binary file does not go through the manager.
    ASSERT_TRUE(Set->LoadFile(WriteKsd("b.ksd", 1), "", false));
    // The binary file's bundle is now bundle 1 because the last loaded comes first, and the
    // manager list still holds only the text one.
    EXPECT_EQ(managed.size(), 1U);
    EXPECT_EQ(Bundle(1).GetXtalCountIfKavel401Data(), 1);
}

TEST_F(DataConnectionsTest, ALoadErrorRemovesTheHalfLoadedBundleAndPassesOn)
{
    // The existing document must survive the failing load; only the half-loaded bundle and its
    // window are removed.
    Set->New();
    const std::string bad = Path("bad.ktd");
    {
        std::ofstream out(bad, std::ios::binary);
        out << "Created by Kelvix\r\n";
        out.write("\xE5\x27\x00\x12\x3C\x00\x09\x00", 8);  // a too-new document block
    }
    // The error propagates out of LoadFile rather than being turned into a false result.
    EXPECT_THROW(Set->LoadFile(bad, "", false), Exception);
    EXPECT_EQ(Names(), std::vector<std::string>{"New 1"});
    EXPECT_EQ(Host.Windows.size(), 1U);
}

// The window fakes are not installed here. Opening these kinds throws a text naming the kind and
// leaves no bundle or window behind.
TEST_F(DataConnectionsTest, FilesOfLayersNotYetPresentRaiseAndLeaveNothingOpen)
{
    struct TCase {
        std::string File;
        std::string Text;
    };
    const std::vector<TCase> cases = {
        {Path("a.kmd"), "Opening complete modeling data is not available yet"},
        {Path("a.kms"), "Opening model settings is not available yet"},
    };
    for (const TCase& c : cases) {
        // The file only needs to exist; its content is a single character.
        std::ofstream(c.File) << "x";
        EXPECT_THROW_TEXT(Set->LoadFile(c.File, "", false), Exception, c.Text);
        EXPECT_EQ(Set->DataCount(), 0) << c.File;
        EXPECT_TRUE(Host.Windows.empty()) << c.File;
    }
}

// A saved .ktd file is offered as the wrong kind. The fit-data opener throws, while the settings
// opener returns false and reports exactly one error message.
TEST_F(DataConnectionsTest, ModelFilesOfTheWrongKindAreRefusedWithTheirTexts)
{
    TDataConnection& d = Set->New();
    const std::string ktd = Path("d.ktd");
    Prompts.QueueSaveFile(ktd);
    ASSERT_TRUE(d.SaveAs(&Prompts));

    EXPECT_THROW_TEXT(d.OpenModelFitData(ktd, &Prompts, &Prompts), Exception, "The file \"" + ktd + "\" is not a Fit Data file");
    Prompts.Messages.clear();
    EXPECT_FALSE(d.OpenModelSettings(ktd, &Prompts, &Prompts));
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Prompts.Messages[0].Text, "The file \"" + ktd + "\" is not a Model Settings file");

    // A missing file asks for one with the dialog of its kind.
    Prompts.QueueDialogCancel();
    Prompts.QueueDialogCancel();
    EXPECT_FALSE(d.OpenModelFitData(Path("missing.kmd"), &Prompts, &Prompts));
    EXPECT_FALSE(d.OpenModelSettings(Path("missing.kms"), &Prompts, &Prompts));
    ASSERT_EQ(Prompts.DialogRequests.size(), 3U);
    EXPECT_EQ(Prompts.DialogRequests[1].Filter, "Complete modeling data (*.kmd)|*.kmd");
    EXPECT_EQ(Prompts.DialogRequests[1].DefaultExt, "kmd");
    EXPECT_EQ(Prompts.DialogRequests[2].Filter, "Model settings without data (*.kms)|*.kms");
    EXPECT_EQ(Prompts.DialogRequests[2].DefaultExt, "kms");
}

TEST_F(DataConnectionsTest, CompleteModelingFileOpensItsDataAndCentreThroughTheSeams)
{
    // The fakes are needed so the modeling file builds a fake centre, whose stream read is logged.
    InstallWindowFakes();
    std::vector<std::string> recentModels;
    DocSetHooks().AddRecentModelDataFile = [&recentModels](const std::string& f) { recentModels.push_back(f); };
    const std::string kmd = Path("fit.kmd");
    {
        // Builds the .kmd by hand: block header 70 with 1, then the grid data, then a false
        // boolean. The scope ends the stream before the file is loaded.
        TGridData source;
        source.DataColumns().SetColCount(2);
        source.DataColumns().SetRowCount(4);
        auto stream = CreateTaggedFile(kmd);
        WriteBlockHeader(70, 1, *stream);
        source.WriteToBinaryStream(*stream);
        WriteBoolean(false, *stream);
    }
    ASSERT_TRUE(Set->LoadFile(kmd, "", false));
    ASSERT_EQ(Set->DataCount(), 1);
    TDataConnection& b = Bundle(1);
    // As with data files, the name is the file name without its extension.
    EXPECT_EQ(b.GridData()->GetName(), "fit");
    EXPECT_EQ(b.GridData()->ColCount(), 2);
    EXPECT_EQ(Host.Window(*b.DataForm()).Caption, "fit");
    EXPECT_EQ(Log, (std::vector<std::string>{"center read"}));  // model index -2 makes no model
    EXPECT_EQ(b.GetModelingCenterFitDataFileName(), kmd);
    EXPECT_EQ(recentModels, std::vector<std::string>{kmd});

    // Opening it again only shows it.
    Set->New();
    // Opening a modeling file that is already open only brings its bundle forward.
    ASSERT_TRUE(Set->LoadFile(kmd, "", false));
    EXPECT_EQ(Set->DataCount(), 2);
    EXPECT_EQ(Set->GetActive(), &b);
}

// Activity follows the focused window: a plot, notes or data window makes its bundle active, and a
// plot container makes none active. While a plot is in front, the bundle's name carries that
// plot's index in brackets.
TEST_F(DataConnectionsTest, ActiveAndTopMostBundlesFollowTheFocusedWindow)
{
    InstallWindowFakes();
    TDataConnection& a = Set->New();
    TDataConnection& b = Set->New();
    ASSERT_TRUE(a.NewPlot(1));
    ASSERT_TRUE(a.NewPlot(1));
    EXPECT_EQ(Set->GetActive(), &a);  // its second plot is in front
    EXPECT_EQ(a.GetName(), "New 1 [2]");
    EXPECT_EQ(a.GetActivePlotData(), a.GetPlotData(2));
    // Top-most is b, whose data window was created last, even though a is active through its
    // focused plot. Once a's data window is brought forward, a is top-most.
    EXPECT_EQ(Set->GetTopMostDataConnection(), &b);
    EXPECT_EQ(Set->GetConnectionFromForm(*a.GetPlotData(1)->Form()), &a);
    EXPECT_EQ(Host.Window(*a.GetPlotData(2)->Form()).Caption, "New 1 [2]");

    Host.BringToFront(*a.GetPlotData(1)->Form());
    EXPECT_EQ(a.GetName(), "New 1");
    b.ShowNotesForm();
    EXPECT_EQ(Set->GetActive(), &b);
    Host.BringToFront(*a.DataForm());
    EXPECT_EQ(Set->GetActive(), &a);
    EXPECT_EQ(Set->GetTopMostDataConnection(), &a);
    EXPECT_EQ(a.GetActiveGridData(), a.GridData());
    // b's notes window is no longer in front, so b has no active grid data.
    EXPECT_EQ(b.GetActiveGridData(), nullptr);
    // Opening a modeling centre for a keeps a active.
    a.NewModelingCenter(nullptr, 3);
    EXPECT_EQ(Set->GetActive(), &a);

    // Containers are numbered "New Plot (n)" in creation order, whether or not a bundle is given.
    IPlotContainer& container = Set->NewPlotEx(&b, "");
    EXPECT_EQ(container.Caption(), "New Plot (1)");
    EXPECT_EQ(Host.Window(*container.Form()).Caption, "New Plot (1)");
    EXPECT_EQ(Set->NewPlotEx(nullptr, "").Caption(), "New Plot (2)");
    Host.BringToFront(*container.Form());
    // With a container in front no bundle is active, so SaveActive has nothing to save and returns
    // false.
    EXPECT_EQ(Set->GetActive(), nullptr);
    EXPECT_EQ(Set->GetActivePlotCntr(), &container);
    EXPECT_FALSE(Set->SaveActive(&Prompts));

    const TDataColumn* column = b.GridData()->DataColumns().GetColumnByIndex(2);
    EXPECT_EQ(Set->GetConnectionFromColumn(column), &b);
    TDataColumn stray("x", nullptr, 1);
    // A column made outside any document is found in no bundle. GetConnection counts from 1 and
    // returns nullptr outside 1 to DataCount.
    EXPECT_EQ(Set->GetConnectionFromColumn(&stray), nullptr);
    EXPECT_EQ(Set->GetConnection(0), nullptr);
    EXPECT_EQ(Set->GetConnection(3), nullptr);
    EXPECT_EQ(Set->GetConnection(2), &b);
}

// Calls on a bundle whose windows are not in front raise assertions instead of returning defaults.
// Once its data window is focused, the same calls work and a rename updates the caption.
TEST_F(DataConnectionsTest, OperationsOnAMissingActiveGridOrPlotAreContractViolations)
{
    InstallWindowFakes();
    TDataConnection& a = Set->New();
    Set->New();  // now in front
    EXPECT_ASSERTION_TEXT(a.GetGridName(), "Grid data is not assigned");
    EXPECT_ASSERTION_TEXT(a.GetGridFileName(), "Grid data is not assigned");
    EXPECT_ASSERTION_TEXT(a.SetGridName("x"), "Grid data is not assigned");
    EXPECT_ASSERTION_TEXT(a.GetActivePlotName(), "No active plot data to get name from");
    EXPECT_ASSERTION_TEXT(a.SaveActivePlotSettings(&Prompts), "Plot data is not assigned");
    EXPECT_ASSERTION_TEXT(a.GetPlotFileName(1), "Plot data is not assigned");

    Host.BringToFront(*a.DataForm());
    a.SetGridName("Renamed");
    EXPECT_EQ(a.GetGridName(), "Renamed");
    EXPECT_EQ(Host.Window(*a.DataForm()).Caption, "Renamed");
}

// An operation that always succeeds and calls itself "Fill", so the undo and redo captions can be
// checked.
class TNamedOperation : public TOperation {
public:
    std::string GetOperationName() const override { return "Fill"; }
    bool Redo() override { return true; }
    bool Undo() override { return true; }
    bool Execute() override { return true; }
};

TEST_F(DataConnectionsTest, UndoForwardsToTheBundlesHistory)
{
    TDataConnection& a = Set->New();
    EXPECT_EQ(a.UndoCaption(), "Can't Undo");
    // Adding an operation to the bundle's history is enough for the caption to name it; Undo then
    // offers it for redo, and Redo offers it for undo again.
    a.Undo().AddOperation(std::make_unique<TNamedOperation>());
    EXPECT_EQ(a.UndoCaption(), "Undo Fill");
    EXPECT_TRUE(a.UndoLastOperation());
    EXPECT_EQ(a.RedoCaption(), "Redo Fill");
    EXPECT_TRUE(a.RedoLastOperation());
    EXPECT_EQ(a.UndoCaption(), "Undo Fill");
}

// Showing the notes a second time reuses the same window. Closing it releases the window id,
// copies the typed text into the grid data and marks the data changed.
TEST_F(DataConnectionsTest, NotesWindowKeepsTheTextTypedAndIsReleasedOnClose)
{
    TDataConnection& a = Set->New();
    a.ShowNotesForm();
    const TWindowId form = *a.NotesForm();
    ASSERT_TRUE(a.GridData()->Notes().HasForm());
    a.GridData()->Notes().Form()->SetLines(synth::SampleNotesLines("typed"));
    // Marks the form modified, as typing would.
    a.GridData()->Notes().Form()->SetModified(true);
    a.ShowNotesForm();  // only brought forward
    EXPECT_EQ(*a.NotesForm(), form);
    a.CloseNotesForm();
    EXPECT_FALSE(a.NotesFormShowing());
    EXPECT_EQ(Host.Released.back(), form);
    EXPECT_TRUE(a.GridData()->IsChanged());
    EXPECT_EQ(RtfPlainText(ReadRtfLines(a.GridData()->Notes().Strings())), "typed");
}

}  // namespace
}  // namespace kelvix::testing
