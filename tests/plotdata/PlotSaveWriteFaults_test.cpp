#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>

#include "PlotDataTestSupport.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "plot/chart/Chart.h"
#include "plot/data/PlotData.h"
#include "plot/data/PlotDefaults.h"
#include "plot/files/LegacyChartFile.h"
#include "plot/files/LegacyPlotFile.h"
#include "support/WriteFaults.h"

namespace kelvix::testing {
namespace {

class PlotSaveWriteFaultsTest : public PlotDataTest {
protected:
    PlotSaveWriteFaultsTest() { Fill(Doc, {{"Time"}, {"F3"}, {"D3"}}, 50); }

    // Saves `file` once to have a previous file, then lets every write of
    // the next save fail in turn: the failure reaches the caller, and the
    // previous file stays as it was with no temporary file beside it.
    // `Unsaved` checks that the saver still counts as not saved.
    void EveryWriteFails(const std::string& file, const std::function<void()>& Save, const std::function<void()>& Change,
                         const std::function<void()>& Unsaved)
    {
        Save();
        const std::string before = ReadFile(file);
        const std::vector<std::string> files = FilesInDir();
        Change();
        std::int64_t writes = 0;
        std::int64_t bytes = 0;
        {
            const TWriteFaults counting;
            Save();
            writes = counting.Writes();
            bytes = counting.Bytes();
        }
        ASSERT_GT(writes, 3);  // the save goes through the safe writer
        ASSERT_NE(ReadFile(file), before);
        WriteFile(file, std::vector<std::uint8_t>(before.begin(), before.end()));

        ForEachWriteFault(writes, bytes, [&] {
            Change();
            EXPECT_THROW_TEXT(Save(), EWriteError, kInjectedWriteError);
            EXPECT_EQ(ReadFile(file), before);
            EXPECT_EQ(FilesInDir(), files);
            Unsaved();
        });
    }

    TGridData Doc;
    TChart Chart;
};

TEST_F(PlotSaveWriteFaultsTest, AFailedPlotSaveKeepsThePreviousFile)
{
    TPlotExModel model(Chart);
    model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3"), TVertAxis::aLeftAxis);
    model.AddCurve(Col(Doc, "Time"), Col(Doc, "D3"), TVertAxis::aRightAxis);
    const std::string file = Path("plot.ktp");
    const std::string other = Path("other.ktp");
    double title = 0;
    EveryWriteFails(
        file, [&] { model.SaveToFile(file); },
        [&] {
            Chart.Title = "Shifts " + std::to_string(++title);
            model.FFileName = other;  // a failed save must not take the new name
            model.FModified = true;
        },
        [&] {
            EXPECT_EQ(model.FFileName, other);
            EXPECT_TRUE(model.FModified);
        });
}

TEST_F(PlotSaveWriteFaultsTest, AFailedTemplateSaveKeepsThePreviousTemplate)
{
    TPlotExModel model(Chart);
    const std::string file = Path("look.kpt");
    double title = 0;
    EveryWriteFails(
        file, [&] { model.SavePlotTemplateEx(file); },
        [&] {
            Chart.Title = "Look " + std::to_string(++title);
            model.FPlotTemplate = Path("earlier.kpt");
        },
        [&] { EXPECT_EQ(model.FPlotTemplate, Path("earlier.kpt")); });
}

TEST_F(PlotSaveWriteFaultsTest, AFailedLegacyPlotSaveKeepsThePreviousFile)
{
    RegisterLegacyPlots();
    TFakeLegacyForm form;
    LegacyPlotHooks().FormOf = [&form](IWindowHost&, TWindowId) { return &form; };
    TFakeWindowHost host;
    TDataConnections connections(host);
    TDataConnection& connection = connections.New();
    Fill(*connection.GridData(), {{"Time"}, {"F3"}, {"D3"}}, 50);
    ASSERT_TRUE(connection.NewPlot(kDoubleYPlot));
    auto* plot = dynamic_cast<TPlotData*>(connection.GetPlotData(1));
    ASSERT_NE(plot, nullptr);
    plot->PlotSettings().SetXColumn(1);
    plot->PlotSettings().AddYColumn(2);

    TPlotFileParser parser;
    const std::string file = Path("old.ktp");
    std::int32_t y2 = 1;
    EveryWriteFails(
        file, [&] { ASSERT_TRUE(parser.WriteFile(*plot, file)); },
        [&] {
            plot->PlotSettings().AddY2Column(y2 % 3 + 1);
            ++y2;
            plot->SetFileName(Path("earlier.ktp"));
            plot->PlotSettings().SetChanged();
        },
        [&] {
            EXPECT_TRUE(plot->IsModified());
            EXPECT_EQ(plot->GetFileName(), Path("earlier.ktp"));
        });
}

// The default chart templates are rewritten at start and by the legacy
// plot editor; one cut short would be refused on the next start.
TEST_F(PlotSaveWriteFaultsTest, AFailedChartTemplateWriteKeepsThePreviousTemplate)
{
    const std::string file = Path("KelvixLineTemplate.kps");
    TLegacyChartDescription chart = TFormPlotDefaults::BuildChart(kLinePlot);
    WriteLegacyChartFile(chart, file);
    const std::string before = ReadFile(file);
    const std::vector<std::string> files = FilesInDir();
    chart.Title = "Changed look";
    std::int64_t writes = 0;
    std::int64_t bytes = 0;
    {
        const TWriteFaults counting;
        WriteLegacyChartFile(chart, Path("counted.kps"));
        writes = counting.Writes();
        bytes = counting.Bytes();
    }
    ASSERT_GT(bytes, 100);  // the write goes through the safe writer
    std::remove(Path("counted.kps").c_str());
    ForEachWriteFault(writes, bytes, [&] {
        EXPECT_THROW_TEXT(WriteLegacyChartFile(chart, file), EWriteError, kInjectedWriteError);
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(FilesInDir(), files);
    });
    EXPECT_EQ(ReadLegacyChartFile(file, TLegacyChartSource::Template), TFormPlotDefaults::BuildChart(kLinePlot));
}

// A real disk error, from a limit on the file size: the message names the
// file the user chose, not the temporary one that is gone again.
TEST_F(PlotSaveWriteFaultsTest, ADiskErrorNamesThePlotFileNotTheTemporaryOne)
{
    TPlotExModel model(Chart);
    model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3"), TVertAxis::aLeftAxis);
    const std::string file = Path("plot.ktp");
    model.SaveToFile(file);
    const std::string before = ReadFile(file);
    model.AddCurve(Col(Doc, "Time"), Col(Doc, "D3"), TVertAxis::aRightAxis);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(before.size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        model.SaveToFile(Path("other.ktp"));
    } catch (const EWriteError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Error writing file \"" + Path("other.ktp") + "\". " + std::strerror(EFBIG));
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"plot.ktp"});
    EXPECT_EQ(model.FFileName, file);
}

}  // namespace
}  // namespace kelvix::testing
