/*
 * Checks how TPlotSettings turns its plot type, X column and four column index lists into
 * "Key=Value" lines and reads them back. It also covers the changed flag, defaults, and how the
 * companion ".kpp" name is derived from a settings name. Saving, loading and closing go through
 * the fixture's fake prompts and temp paths. Writing the chart companion needs a legacy form set
 * with SetForm. Loading a temporary copy reads the file and then deletes it.
 */
#include "plot/data/PlotSettings.h"

#include <gtest/gtest.h>

#include "PlotDataTestSupport.h"
#include "core/base/Errors.h"
#include "core/stream/Stream.h"
#include "plot/data/LegacyPlotForm.h"

namespace kelvix::testing {
namespace {

// Adds nothing of its own; the tests use PlotDataTest's Prompts queue and its Path and ReadFile
// helpers.
class PlotSettingsTest : public PlotDataTest {};

TEST_F(PlotSettingsTest, LinesAreWrittenInOrder)
{
    TPlotSettings settings;
    // kDoubleYPlot is written as "PlotType=2".
    settings.SetPlotType(kDoubleYPlot);
    settings.SetXColumn(1);
    settings.AddYColumn(3);
    settings.AddYColumn(5);
    settings.AddYColumn(3);  // a set: no second 3
    settings.AddY2Column(4);
    settings.AddYFitColumn(5);
    settings.AddY2FitColumn(6);
    std::vector<std::string> lines;
    ASSERT_TRUE(settings.WriteLines(lines));
    // Order is plot type, X index, then the Y, Y2, YFit and Y2Fit lists. Each list numbers its
    // keys from 1 with its own counter. Y holds only 3 and 5 because the repeated 3 was dropped.
    EXPECT_EQ(lines, (std::vector<std::string>{"PlotType=2", "XColumnDeltaIndex=1", "YColumnDeltaIndexes1=3", "YColumnDeltaIndexes2=5",
                                               "Y2ColumnDeltaIndexes1=4", "YFitColumnDeltaIndexes1=5", "Y2FitColumnDeltaIndexes1=6"}));
    // GetFitY looks only in the YFit list: 5 is there, while 3 is only in the plain Y list.
    EXPECT_TRUE(settings.GetFitY(5));
    EXPECT_FALSE(settings.GetFitY(3));
    EXPECT_TRUE(settings.GetFitY2(6));

    // Empties only the two fit lists; the Y list keeps its 2 entries until ClearAllIndexLists.
    settings.ClearFitIndexLists();
    EXPECT_TRUE(settings.YFitColumns().empty() && settings.Y2FitColumns().empty());
    EXPECT_EQ(settings.YColumns().size(), 2u);
    settings.ClearAllIndexLists();
    EXPECT_TRUE(settings.YColumns().empty() && settings.Y2Columns().empty());
}

TEST_F(PlotSettingsTest, ReadingLines)
{
    TPlotSettings settings;
    // " xcolumndeltaindex = 4 " shows that keys match without case and that spaces around key and
    // value are trimmed. Lines without '=' and unknown keys are ignored. The number after
    // "YColumnDeltaIndexes" is not a position: "...7=abc" is read first and lands first.
    for (const char* line : {"PlotType=1", " xcolumndeltaindex = 4 ", "YColumnDeltaIndexes7=abc", "YColumnDeltaIndexes1=2",
                             "YColumnDeltaIndexes2=2", "Y2ColumnDeltaIndexes1=-3", "YFitColumnDeltaIndexes1=",
                             "Y2FitColumnDeltaIndexes1=12", "no equals sign", "Unrelated=5", "YColumnDeltaIndexes3=1-2"}) {
        // Unlike AddYColumn, ReadLine appends without dropping repeats.
        settings.ReadLine(line);
    }
    EXPECT_EQ(settings.PlotType(), kScatterPlot);
    EXPECT_EQ(settings.XColumn(), 4);
    // File order, repetitions kept, unreadable values as 0.
    EXPECT_EQ(settings.YColumns(), (std::vector<std::int32_t>{0, 2, 2, 0}));
    EXPECT_EQ(settings.Y2Columns(), (std::vector<std::int32_t>{-3}));
    // An empty value also becomes 0 instead of being skipped.
    EXPECT_EQ(settings.YFitColumns(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(settings.Y2FitColumns(), (std::vector<std::int32_t>{12}));

    // Only the plot type is range checked, to 0..255; a Y2 index of -3 was accepted above.
    EXPECT_THROW_TEXT(settings.ReadLine("PlotType=-1"), ERangeError, "Range check error");
    EXPECT_THROW_TEXT(settings.ReadLine("PlotType=256"), ERangeError, "Range check error");
    settings.ReadLine("PlotType=255");
    EXPECT_EQ(settings.PlotType(), 255);
}

TEST_F(PlotSettingsTest, KindChangesOnlyWhenItDiffers)
{
    TPlotSettings settings;
    // Setting the plot type to its current value 0 does not mark the settings changed; only a
    // differing value does.
    EXPECT_FALSE(settings.IsChanged());
    settings.SetPlotType(0);
    EXPECT_FALSE(settings.IsChanged());
    settings.SetPlotType(3);
    EXPECT_TRUE(settings.IsChanged());
    // SetDefaults puts both the plot type and the X column back to 0.
    settings.SetDefaults();
    EXPECT_EQ(settings.PlotType(), 0);
    EXPECT_EQ(settings.XColumn(), 0);

    EXPECT_EQ(PlotKindCaption(0), "Line plot");
    EXPECT_EQ(PlotKindCaption(1), "Scatter plot");
    EXPECT_EQ(PlotKindCaption(2), "Double Y plot");
    EXPECT_EQ(PlotKindCaption(3), "3D plot");
}

TEST_F(PlotSettingsTest, CompanionFileNames)
{
    // Only the last extension of the file name part is replaced; a dot in a directory name is left
    // alone. A bare trailing dot is not an extension, so "plot." gives "plot..kpp". An empty name
    // gives "Unknown.kpp".
    const struct {
        const char* Settings;
        const char* Companion;
    } cases[] = {
        {"", "Unknown.kpp"},
        {"/d/plot", "/d/plot.kpp"},
        {"/d/plot.", "/d/plot..kpp"},
        {"/d/plot.k", "/d/plot.kpp"},
        {"/d.x/plot", "/d.x/plot.kpp"},
        {"/d/plot.kps", "/d/plot.kpp"},
        {"/d.x/plot.settings", "/d.x/plot.kpp"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlotPropertiesFileName(c.Settings), c.Companion) << c.Settings;
}

TEST_F(PlotSettingsTest, SavingWritesTheCompanionThroughTheWindow)
{
    TPlotSettings settings;
    settings.AddYColumn(2);
    TFileDialog dialog(TFileDialog::TKind::Save, &Prompts);
    // The queued name answers the next save dialog the fake shows.
    Prompts.QueueSaveFile(Path("mine.kps"));
    // Without a window there is no chart to keep: the save fails.
    EXPECT_FALSE(settings.SaveAs(&dialog));
    // SaveAs sets the dialog's filter and default extension before asking.
    EXPECT_EQ(Prompts.DialogRequests.back().Filter, "Plot Settings (*.kps)|*.kps");
    EXPECT_EQ(Prompts.DialogRequests.back().DefaultExt, "kps");
    ASSERT_FALSE(Prompts.Messages.empty());
    EXPECT_EQ(Prompts.Messages.back().Text, "Could not save file \"" + Path("mine.kps") + "\"");

    TFakeLegacyForm form;
    settings.SetForm(&form);
    // No second file name is queued, yet Save writes "mine.kps", the name chosen in the failed
    // SaveAs.
    EXPECT_TRUE(settings.Save(&dialog));
    // The form writes the chart to the ".kpp" companion of the chosen ".kps" name.
    EXPECT_EQ(form.ChartFiles, (std::vector<std::string>{Path("mine.kpp")}));
    // Every line, the last included, ends in CRLF. Empty lists write no lines at all.
    EXPECT_EQ(ReadFile(Path("mine.kps")), "PlotType=0\r\nXColumnDeltaIndex=0\r\nYColumnDeltaIndexes1=2\r\n");
    // A successful save clears the changed flag.
    EXPECT_FALSE(settings.IsChanged());

    // To a stream: the lines, no companion, and no success to report.
    TMemoryStream stream;
    EXPECT_FALSE(settings.SaveSettingsToStream(stream));
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "PlotType=0\r\nXColumnDeltaIndex=0\r\nYColumnDeltaIndexes1=2\r\n");

    // Loading a temporary copy reads and deletes it; its chart companion is
    // the temporary one beside it.
    std::ofstream(Path("tmp.~ps"), std::ios::binary) << "PlotType=3\r\nYColumnDeltaIndexes1=4\r\n";
    TPlotSettings loaded;
    // A base path without extension is passed; the file actually read is "tmp.~ps".
    EXPECT_TRUE(loaded.Load(Path("tmp"), "Tmp", true, nullptr));
    EXPECT_EQ(loaded.PlotType(), 3);
    EXPECT_EQ(loaded.YColumns(), (std::vector<std::int32_t>{4}));
    EXPECT_FALSE(std::filesystem::exists(Path("tmp.~ps")));
    EXPECT_EQ(loaded.GetPlotPropertiesFileName(), Path("tmp.~pp"));
    // GetFileName keeps the base path as given, not the ".~ps" name.
    EXPECT_EQ(loaded.GetFileName(), Path("tmp"));
}

TEST_F(PlotSettingsTest, ClosingChangedSettingsAsks)
{
    TPlotSettings settings;
    settings.SetPlotType(1);
    // Cancel keeps the settings open, so Close returns false. The later No closes them without
    // saving.
    Prompts.QueueAnswer(TModalResult::Cancel);
    EXPECT_FALSE(settings.Close(nullptr, true));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Plot settings changed. Save changes before closing?");
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::YesNoCancel);
    Prompts.QueueAnswer(TModalResult::No);
    EXPECT_TRUE(settings.Close(nullptr, true));
}

}  // namespace
}  // namespace kelvix::testing
