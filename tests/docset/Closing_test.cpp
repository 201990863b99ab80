/*
 * Tests how a document set closes bundles. It covers the order in which plots, plot containers,
 * the modelling centre, notes and the document go, and how a Cancel, a failed save or a refusing
 * plot stops a close and leaves the rest open. It also checks that windows are released before the
 * objects they present. The DocSetTest base supplies Set, Host, Prompts, the action Log and the
 * Plots, Containers and Centers lists. Answers to save questions are queued on Prompts before each
 * close and taken in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/columns/DataColumns.h"
#include "docset/DocSetTestSupport.h"

namespace kelvix::testing {
namespace {

class ClosingTest : public DocSetTest {
protected:
    ClosingTest() { InstallWindowFakes(); }

    // Writing a value marks the document modified, so closing it asks whether to save.
    static void Change(TDataConnection& c) { c.GridData()->DataColumns().SetValueAsDouble(1, 1, 5.0); }
};

TEST_F(ClosingTest, BundleClosesPlotsCentreNotesThenDocumentAndStopsAtCancel)
{
    TDataConnection& a = Set->New();
    ASSERT_TRUE(a.NewPlot(1));
    ASSERT_TRUE(a.NewPlot(1));
    ASSERT_TRUE(a.NewModelingCenter(nullptr, 3));
    Centers[0]->Modified = true;
    a.ShowNotesForm();
    Change(a);
    // Creating the centre with 3 logs one entry; the log is cleared so the close log starts empty.
    EXPECT_EQ(Log, std::vector<std::string>{"center model 3"});
    Log.clear();

    // Cancel at the document's question. Plots close last to first and the centre writes its
    // settings and prepares, but the document, its window and the bundle stay.
    Prompts.QueueAnswer(TModalResult::Cancel);
    EXPECT_FALSE(Set->CloseDataConnection(&a, &Prompts, true, true));
    EXPECT_EQ(Log, (std::vector<std::string>{"plot 2 close", "plot 1 close", "center write settings", "center prepare"}));
    EXPECT_EQ(Questions(), std::vector<std::string>{"Do you want to save changes made to \"New 1\" before closing?"});
    EXPECT_EQ(a.GetNoOfPlotData(), 0);
    EXPECT_EQ(a.ModelingCenter(), nullptr);
    EXPECT_FALSE(a.NotesFormShowing());
    ASSERT_TRUE(a.DataForm().has_value());
    EXPECT_EQ(Host.Windows.size(), 1U);
    EXPECT_EQ(Set->DataCount(), 1);

    // Answering No closes without saving and releases the last window.
    Prompts.QueueAnswer(TModalResult::No);
    EXPECT_TRUE(Set->CloseDataConnection(&a, &Prompts, true, true));
    EXPECT_EQ(Set->DataCount(), 0);
    EXPECT_TRUE(Host.Windows.empty());
    // A null bundle cannot be closed.
    EXPECT_FALSE(Set->CloseDataConnection(nullptr, &Prompts, true, true));
}

TEST_F(ClosingTest, APlotThatRefusesStopsTheBundleClose)
{
    struct TCase {
        const char* Title;
        bool Modified;
        std::optional<TModalResult> Answer;
        bool SaveResult;
        bool CloseResult;
        bool Closed;
        std::vector<std::string> Log;
    };
    // Each case gives whether plot 2 is modified, the answer to queue (none means no question is
    // expected), its save and close results, whether the bundle closes, and the plot entries
    // logged.
    const std::vector<TCase> cases = {
        {"Cancel", true, TModalResult::Cancel, true, true, false, {}},
        {"failed save", true, TModalResult::Yes, false, true, false, {"plot 2 save"}},
        {"plot refuses", false, std::nullopt, true, false, false, {"plot 2 close"}},
        {"saved", true, TModalResult::Yes, true, true, true, {"plot 2 save", "plot 2 close", "plot 1 close"}},
        {"not saved", true, TModalResult::No, true, true, true, {"plot 2 close", "plot 1 close"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        // Cleared so Plots[1] is this case's second plot, which closes first.
        Plots.clear();
        TDataConnection& a = Set->New();
        ASSERT_TRUE(a.NewPlot(1));
        ASSERT_TRUE(a.NewPlot(1));
        ASSERT_TRUE(a.NewModelingCenter(nullptr, -2));
        Plots[1]->Modified = c.Modified;
        Plots[1]->SaveResult = c.SaveResult;
        Plots[1]->CloseResult = c.CloseResult;
        Log.clear();
        Prompts.Messages.clear();
        Prompts.Beeps = 0;
        // An answer is queued only when a question is expected, so a stray question finds nothing.
        if (c.Answer) Prompts.QueueAnswer(*c.Answer);

        EXPECT_EQ(Set->CloseDataConnection(&a, &Prompts, false, true), c.Closed);
        std::vector<std::string> plotLog;
        // Only plot entries are compared; the centre adds entries of its own.
        for (const std::string& entry : Log) {
            if (entry.starts_with("plot")) plotLog.push_back(entry);
        }
        EXPECT_EQ(plotLog, c.Log);
        if (c.Answer)
            EXPECT_EQ(Questions(), std::vector<std::string>{"Do you want to save changes made to plot \"Plot 2\" before closing?"});
        else
            EXPECT_TRUE(Questions().empty());
        // A stopped close beeps once and keeps both plots and the centre. The plot is then made
        // closable and CloseAll empties the set for the next case.
        if (!c.Closed) {
            EXPECT_EQ(Prompts.Beeps, 1);
            EXPECT_EQ(a.GetNoOfPlotData(), 2);
            EXPECT_NE(a.ModelingCenter(), nullptr);
            Plots[1]->Modified = false;
            Plots[1]->CloseResult = true;
            ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
        }
        EXPECT_EQ(Set->DataCount(), 0);
        EXPECT_TRUE(Host.Windows.empty());
    }
}

TEST_F(ClosingTest, APlotsWindowIsReleasedBeforeItsContainerIsFreed)
{
    // The window presents the container until it is gone: freeing the
    // container first left the window with a dangling container.
    struct TWatched : TFakePlotContainer {
        TWatched(std::vector<std::string>& Log, const TFakeWindowHost& Host, bool& WindowGoneFirst)
            : TFakePlotContainer(Log), FHost(Host), FWindowGoneFirst(WindowGoneFirst)
        {
        }
        // Records whether its window's id was already among the released windows at the moment the
        // container is freed.
        ~TWatched() override { FWindowGoneFirst = Form() && std::count(FHost.Released.begin(), FHost.Released.end(), *Form()) > 0; }
        const TFakeWindowHost& FHost;
        bool& FWindowGoneFirst;
    };
    bool windowGoneFirst = false;
    DocSetHooks().CreatePlotContainer = [this, &windowGoneFirst](TDataConnections&) -> std::unique_ptr<IPlotContainer> {
        return std::make_unique<TWatched>(Log, Host, windowGoneFirst);
    };
    TDataConnection& a = Set->New();
    IPlotContainer& plot = Set->NewPlotEx(&a, "");
    ASSERT_TRUE(Set->ClosePlotEx(&plot, false));
    EXPECT_TRUE(windowGoneFirst);
}

TEST_F(ClosingTest, PlotContainersShowingTheBundleCloseFirstLastToFirst)
{
    int processed = 0;
    // Counts each call the set makes to process pending messages.
    DocSetHooks().ProcessMessages = [&processed] { ++processed; };
    TDataConnection& a = Set->New();
    TDataConnection& b = Set->New();
    Set->NewPlotEx(&a, "");
    Set->NewPlotEx(&b, "");
    // Bundle a has containers 1 and 3 and b has container 2. Closing a goes last to first, so 3
    // closes and then 1, being modified, asks.
    Set->NewPlotEx(&a, "");
    Containers[0]->Modified = true;

    Prompts.QueueAnswer(TModalResult::Cancel);
    EXPECT_FALSE(Set->CloseDataConnection(&a, &Prompts, true, true));
    EXPECT_EQ(Questions(), std::vector<std::string>{"Do you want to save plot before closing? (New Plot (1))"});
    EXPECT_EQ(Set->PlotExCount(), 2);  // the third closed before the first refused
    // The cancelled close processed messages once.
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(Set->DataCount(), 2);

    // A failed save also stops the close and leaves the count unchanged.
    Containers[0]->SaveResult = false;
    Prompts.QueueAnswer(TModalResult::Yes);
    EXPECT_FALSE(Set->CloseDataConnection(&a, &Prompts, true, true));
    EXPECT_EQ(Set->PlotExCount(), 2);

    Containers[0]->SaveResult = true;
    Prompts.QueueAnswer(TModalResult::Yes);
    EXPECT_TRUE(Set->CloseDataConnection(&a, &Prompts, true, true));
    // Saving through the dialog closes container 1 and then the bundle.
    EXPECT_EQ(Log.back(), "container New Plot (1) save with dialog");
    ASSERT_EQ(Set->PlotExCount(), 1);
    EXPECT_EQ(Set->GetPlotEx(1)->Caption(), "New Plot (2)");
    // Only b and its container New Plot (2) remain, each now first in its list.
    EXPECT_EQ(Set->GetConnection(1), &b);

    Log.clear();
    // Updating by b reaches only the container that shows b.
    Set->UpdateAllPlotsExWithDataConnection(&b);
    EXPECT_EQ(Log, std::vector<std::string>{"container New Plot (2) update"});
}

TEST_F(ClosingTest, CloseAllStopsAtTheFirstRefusalAndLeavesTheRestOpen)
{
    Set->New();
    Change(Set->New());
    // New 1 is unmodified, while New 2 and New 3 will ask.
    Change(Set->New());
    Prompts.QueueAnswer(TModalResult::Cancel);
    // Bundles close first to last: New 1 goes without a question and the Cancel at New 2 keeps New
    // 2 and New 3.
    EXPECT_FALSE(Set->CloseAll(&Prompts, true, true));
    EXPECT_EQ(Names(), (std::vector<std::string>{"New 2", "New 3"}));
    EXPECT_EQ(Questions(), std::vector<std::string>{"Do you want to save changes made to \"New 2\" before closing?"});

    Prompts.QueueAnswer(TModalResult::No);
    // One No each for New 2 and New 3.
    Prompts.QueueAnswer(TModalResult::No);
    EXPECT_TRUE(Set->CloseAll(&Prompts, true, true));
    EXPECT_EQ(Set->DataCount(), 0);
    EXPECT_TRUE(Host.Windows.empty());
}

TEST_F(ClosingTest, ABundleMadeForAPlotsDataClosesWithItsLastPlot)
{
    const std::string data = Path("data.ktd");
    {
        TDataConnection& d = Set->New();
        Prompts.QueueSaveFile(data);
        // Builds a saved data file, then closes everything so it can be copied and loaded afresh.
        ASSERT_TRUE(d.SaveAs(&Prompts));
        ASSERT_TRUE(Set->CloseAll(&Prompts, true, false));
    }
    const std::string temp = Path("plot.~td");
    std::filesystem::copy_file(data, temp);

    // Loading the ".~td" copy deletes it and names the bundle as given.
    ASSERT_TRUE(Set->LoadFile(temp, "Plot data", true));
    EXPECT_FALSE(std::filesystem::exists(temp));
    TDataConnection& a = Bundle(1);
    EXPECT_EQ(a.GridData()->GetName(), "Plot data");
    EXPECT_TRUE(a.CloseWithPlot());
    ASSERT_TRUE(a.NewPlot(1));
    ASSERT_TRUE(a.NewPlot(1));
    // With two plots the flag reads false, yet the bundle below still goes only with its last
    // plot.
    EXPECT_FALSE(a.CloseWithPlot());

    ASSERT_TRUE(Set->ClosePlot(Plots[1], &Prompts, true));
    EXPECT_EQ(Set->DataCount(), 1);
    ASSERT_TRUE(Set->ClosePlot(Plots[0], &Prompts, true));
    EXPECT_EQ(Set->DataCount(), 0);
    EXPECT_TRUE(Host.Windows.empty());

    // A bundle of a complete modelling file goes with its model only
    // while it has no file name and no plot.
    TDataConnection& m = Set->New();
    // A new bundle has no file name, so the flag holds until a plot is made.
    m.SetCloseWithModel(true);
    EXPECT_TRUE(m.CloseWithModel());
    ASSERT_TRUE(m.NewPlot(1));
    EXPECT_FALSE(m.CloseWithModel());
}

TEST_F(ClosingTest, RemovingABundleFreesItOnlyWhenTheSetHoldsIt)
{
    TDataConnection& a = Set->New();
    // A bundle created outside the set is not held by it, so removing it, like removing null,
    // returns false.
    auto outside = Set->CreateDataConnection(false);
    EXPECT_FALSE(Set->RemoveDataConnection(nullptr));
    EXPECT_FALSE(Set->RemoveDataConnection(outside.get()));
    // Removing a held bundle frees it and releases its window.
    EXPECT_TRUE(Set->RemoveDataConnection(&a));
    EXPECT_EQ(Set->DataCount(), 0);
    EXPECT_TRUE(Host.Windows.empty());
}

TEST_F(ClosingTest, TheCentresWindowIsReleasedBeforeTheCentreItPresents)
{
    // The window reads the centre until it goes: freeing the centre first
    // left the window with a dead centre.
    TDataConnection& a = Set->New();
    ASSERT_TRUE(a.NewModelingCenter(nullptr, 0));
    const TWindowId form = *a.ModelingCenter()->Form();
    bool windowGoneFirst = false;
    // At the moment the centre is freed, checks whether its window was already released.
    Centers[0]->OnFreed = [this, form, &windowGoneFirst] {
        windowGoneFirst = std::find(Host.Released.begin(), Host.Released.end(), form) != Host.Released.end();
    };
    ASSERT_TRUE(a.CloseModelingCenter(nullptr));
    EXPECT_TRUE(windowGoneFirst);
}

TEST_F(ClosingTest, SavingStoresTheModelOfItsCentreAlsoUneditedAndThroughSaveAs)
{
    // A new model that was fitted but never edited, and Save As: the model
    // must go into the file with the columns it fitted.
    for (const bool saveAs : {false, true}) {
        Log.clear();
        TDataConnection& a = Set->New();
        ASSERT_TRUE(a.NewModelingCenter(nullptr, 0));
        // Left unedited, and the log cleared after creation, so only what saving does is counted.
        Centers.back()->Modified = false;
        Log.clear();
        Prompts.QueueSaveFile(Path(std::string(saveAs ? "as" : "plain") + ".ktd"));
        ASSERT_TRUE(saveAs ? a.SaveAs(&Prompts) : a.Save(&Prompts));
        // Both Save and Save As must write the centre's settings exactly once.
        EXPECT_EQ(Log, std::vector<std::string>{"center write settings"}) << (saveAs ? "Save As" : "Save");
    }
}

}  // namespace
}  // namespace kelvix::testing
