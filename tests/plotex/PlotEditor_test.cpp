// The plot editors' rules without their widgets: typed axis limits, the
// curve choices and their presets, the question about changed default
// appearances and the look the advanced editor's Cancel restores.

#include "plot/window/PlotEditor.h"

#include <cstdio>
#include <filesystem>

#include "plot/chart/ChartSeries.h"
#include "plot/series/KCustomLineSeries.h"
#include "plotex/PlotExTestSupport.h"

namespace kelvix::testing {
namespace {

// One row of the table below: the typed text, whether the axis is a time axis, and the expected
// outcome. Value is checked only when a number was read.
struct TLimitCase {
    const char* Text;
    bool TimeForm;
    bool Valid;
    bool Automatic;
    double Value;
};

TEST(PlotEditorAxisInput, TypedLimitsReadAsNumbersTimesOrAutomatic)
{
    // A decimal comma reads like a point, and surrounding spaces are trimmed. An 'a' in either
    // case gives Automatic, as "Auto" and "xA" show. In time form, 1:02:03.5 is 3600 + 120 + 3.5 =
    // 3723.5, and a leading minus negates the whole time (-0:30 gives -30). A bare number, an
    // empty part, more than three parts, overflow and trailing units are all invalid.
    const TLimitCase cases[] = {
        {"12.5", false, true, false, 12.5},  {"12,5", false, true, false, 12.5}, {" -3 ", false, true, false, -3.0},
        {"a", false, true, true, 0.0},       {"Auto", false, true, true, 0.0},   {"xA", true, true, true, 0.0},
        {"1:30", true, true, false, 90.0},   {"1:02:03.5", true, true, false, 3723.5},
        {"-0:30", true, true, false, -30.0}, {"90", true, false, false, 0.0},    {"1:x", true, false, false, 0.0},
        {"1:2:3:4", true, false, false, 0.0}, {"1:", true, false, false, 0.0},   {"", false, false, false, 0.0},
        {"nan", false, true, true, 0.0},  // "a" anywhere wins
        {"1e400", false, false, false, 0.0}, {"12 Hz", false, false, false, 0.0},
    };
    for (const TLimitCase& c : cases) {
        const TAxisLimitInput input = ReadAxisLimitInput(c.Text, c.TimeForm);
        EXPECT_EQ(input.Valid, c.Valid) << c.Text;
        EXPECT_EQ(input.Automatic, c.Automatic) << c.Text;
        if (c.Valid && !c.Automatic) {
            EXPECT_DOUBLE_EQ(input.Value, c.Value) << c.Text;
        }
    }
}

TEST(PlotEditorAxisInput, MinimumAboveMaximumMovesTheMaximumAndAutoComesBack)
{
    // The arguments after the axis are: maximum end, time form, and whether to show the number
    // even while that end is automatic.
    TChartAxis axis(TAxisKind::akLeft);
    axis.SetMinMax(0.0, 3.0);
    // Both ends are still automatic after SetMinMax, so the text is "Auto" unless the number is
    // asked for.
    EXPECT_EQ(AxisLimitText(axis, false, false, false), "Auto");
    EXPECT_EQ(AxisLimitText(axis, false, false, true), "0");
    // Setting one end fixes only that end.
    ASSERT_TRUE(ApplyAxisLimitInput(axis, true, "3", false));
    // The other end keeps following the curves.
    EXPECT_FALSE(axis.MaximumIsAutomatic());
    EXPECT_TRUE(axis.MinimumIsAutomatic());
    // A minimum of 5 above the maximum of 3 pushes the maximum up to 5 as well.
    ASSERT_TRUE(ApplyAxisLimitInput(axis, false, "5", false));
    EXPECT_DOUBLE_EQ(axis.Minimum(), 5.0);
    EXPECT_DOUBLE_EQ(axis.Maximum(), 5.0);
    EXPECT_EQ(AxisLimitText(axis, false, false, false), "5");
    EXPECT_EQ(AxisLimitText(axis, true, false, false), "5");
    ASSERT_TRUE(ApplyAxisLimitInput(axis, false, "-1", false));
    // The same works the other way: a maximum of -2 below the minimum of -1 pulls the minimum down
    // to -2.
    ASSERT_TRUE(ApplyAxisLimitInput(axis, true, "-2", false));
    EXPECT_DOUBLE_EQ(axis.Minimum(), -2.0);
    EXPECT_DOUBLE_EQ(axis.Maximum(), -2.0);
    // A text that does not read changes nothing.
    EXPECT_FALSE(ApplyAxisLimitInput(axis, true, "lots", false));
    EXPECT_FALSE(axis.MaximumIsAutomatic());
    EXPECT_DOUBLE_EQ(axis.Maximum(), -2.0);
    // "a" makes the maximum automatic again, while the fixed minimum stays fixed.
    ASSERT_TRUE(ApplyAxisLimitInput(axis, true, "a", false));
    EXPECT_TRUE(axis.MaximumIsAutomatic());
    EXPECT_EQ(AxisLimitText(axis, true, false, false), "Auto");
    EXPECT_FALSE(axis.MinimumIsAutomatic());
}

TEST(PlotEditorAxisInput, TimeAxisTakesMinutesAndSecondsAndShowsThem)
{
    TChartAxis axis(TAxisKind::akBottom);
    axis.SetMinMax(0.0, 600.0);
    // "1:30" is read as 90 seconds and shown as "01:30", with two-digit minutes.
    ASSERT_TRUE(ApplyAxisLimitInput(axis, false, "1:30", true));
    EXPECT_DOUBLE_EQ(axis.Minimum(), 90.0);
    EXPECT_EQ(AxisLimitText(axis, false, true, false), "01:30");
    // A plain number is refused on a time axis, and the minimum stays at 90.
    EXPECT_FALSE(ApplyAxisLimitInput(axis, false, "90", true));
    EXPECT_DOUBLE_EQ(axis.Minimum(), 90.0);
    ASSERT_TRUE(ApplyAxisLimitInput(axis, true, "1:00:00", true));
    // 3600 seconds is shown as h:mm:ss in time form and as a plain "3600" without it.
    EXPECT_EQ(AxisLimitText(axis, true, true, false), "1:00:00");
    EXPECT_EQ(AxisLimitText(axis, true, false, false), "3600");
}

TEST(PlotEditorCurveChoices, ListsPresetsAndEdits)
{
    // Styles the list does not offer, such as the hexagon, give -1.
    EXPECT_EQ(LineTypeNames().size(), 6u);
    EXPECT_EQ(SymbolNames().size(), 12u);
    EXPECT_EQ(SymbolNames()[9], "Nothing");
    EXPECT_EQ(SymbolIndex(TSeriesPointerStyle::psRightTriangle), 11);
    EXPECT_EQ(SymbolIndex(TSeriesPointerStyle::psHexagon), -1);
    EXPECT_EQ(WidthIndex(3), 2);    // entry "3"
    // Widths 0 and 12 both fall back to entry 0, while 3 and 10 map to entries 2 and 9.
    EXPECT_EQ(WidthIndex(12), 0);   // entry "1"
    EXPECT_EQ(WidthIndex(0), 0);
    EXPECT_EQ(WidthIndex(10), 9);
    // Each of the five symbol count presets survives a round trip from index to value and back.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SymbolCountIndex(SymbolCountValue(i)), i);
    EXPECT_EQ(SymbolCountText(-1), "None");
    EXPECT_EQ(SymbolCountText(0), "All");
    EXPECT_EQ(SymbolCountText(7), "7");
    // 7 is shown as text but is not one of the presets.
    EXPECT_EQ(SymbolCountIndex(7), -1);

    TKCustomLineSeries series;
    series.LinePen.Visible = false;  // a fit curve: symbols only
    SetLineType(series, 5);          // "Nothing"
    EXPECT_EQ(series.LinePen.Style, TPenStyle::psClear);
    EXPECT_FALSE(series.LinePen.Visible);
    series.LinePen.Visible = true;
    SetLineType(series, 5);
    EXPECT_TRUE(series.LinePen.Visible);  // the flag itself is left alone
    series.LinePen.Visible = false;
    SetLineType(series, 2);  // "Dot" shows the line again
    EXPECT_EQ(series.LinePen.Style, TPenStyle::psDot);
    EXPECT_TRUE(series.LinePen.Visible);
    // The width is the entry index plus one: entry 6 gives width 7.
    SetLineWidth(series, 6);
    EXPECT_EQ(series.LinePen.Width, 7);
    SetSymbol(series, 7);
    EXPECT_EQ(series.Pointer.Style, TSeriesPointerStyle::psDiamond);
    // Entry 0 is the "None" choice, stored as a count of -1.
    SetSymbolCountChoice(series, 0);
    EXPECT_EQ(series.SymbolCount(), -1);
    // Index 12 is one past the twelve symbol entries.
    EXPECT_THROW(SetSymbol(series, 12), Exception);
}

TEST(PlotEditorTemplates, TabsShowTheGroupsInTheirOrder)
{
    const std::pair<const char*, TAppearanceGroup> expected[] = {{"F series", TAppearanceGroup::agFreqs},
                                                                {"F fit series", TAppearanceGroup::agFreqFits},
                                                                {"D series", TAppearanceGroup::agDs},
                                                                {"D fit series", TAppearanceGroup::agDFits},
                                                                {"Other series", TAppearanceGroup::agNormals}};
    // kTemplateTabCount must not exceed the five expected rows, or the lookup runs off the array.
    for (int tab = 0; tab < kTemplateTabCount; ++tab) {
        EXPECT_STREQ(TemplateTabName(tab), expected[tab].first);
        EXPECT_EQ(TemplateTabGroup(tab), expected[tab].second);
    }
}

// Each temp file is removed before use and again in the destructor. A leftover from an earlier run
// therefore cannot make an exists check pass. The fixture keeps its own Prompts, which the tests
// pass to AskToSaveTemplateChanges.
class PlotEditorTemplateQuestion : public PlotExTest {
protected:
    std::string TempFile(const char* Name)
    {
        const auto path = std::filesystem::temp_directory_path() / (std::string("kelvix-editor-") + Name);
        std::filesystem::remove(path);
        Files.push_back(path);
        return path.string();
    }
    ~PlotEditorTemplateQuestion() override
    {
        for (const auto& f : Files) std::filesystem::remove(f);
    }
    std::vector<std::filesystem::path> Files;
    TFakePrompts Prompts;
};

TEST_F(PlotEditorTemplateQuestion, ContainerPlotAsksAndSavesThroughTheDialog)
{
    // With a file name to be asked for, the question names no file. No returns false and writes
    // nothing.
    Plot->FAskForFileNameWhenSavingPlotTemplate = true;
    Prompts.QueueAnswer(TModalResult::No);
    EXPECT_FALSE(AskToSaveTemplateChanges(*Plot, Prompts));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Do you want to save template changes?");
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::YesNo);

    const std::string file = TempFile("container.kpt");
    Prompts.QueueAnswer(TModalResult::Yes);
    Prompts.QueueSaveFile(file);
    // Yes opens the save dialog and writes the template to the queued file.
    EXPECT_TRUE(AskToSaveTemplateChanges(*Plot, Prompts));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Prompts.DialogRequests.back().Title, "Save plot template");
}

TEST_F(PlotEditorTemplateQuestion, OtherPlotWritesItsTemplateOverAndWithoutOneUsesTheDialog)
{
    const std::string file = TempFile("own.kpt");
    Plot->FAskForFileNameWhenSavingPlotTemplate = false;
    // With no name to ask for and a template path set, Yes writes over that file without a dialog.
    // The question names only the file's name part.
    Plot->FPlotTemplate = file;
    Prompts.QueueAnswer(TModalResult::Yes);
    EXPECT_TRUE(AskToSaveTemplateChanges(*Plot, Prompts));
    EXPECT_EQ(Prompts.Messages.back().Text, "Do you want to save template changes to \"kelvix-editor-own.kpt\"?");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(Prompts.DialogRequests.empty());

    // No template file to write over: the dialog asks for one.
    Plot->FPlotTemplate.clear();
    Prompts.QueueAnswer(TModalResult::Yes);
    Prompts.QueueDialogCancel();
    // Cancelling the dialog after Yes makes the result false.
    EXPECT_FALSE(AskToSaveTemplateChanges(*Plot, Prompts));
    EXPECT_EQ(Prompts.Messages.back().Text, "Do you want to save template changes?");
    EXPECT_EQ(Prompts.DialogRequests.size(), 1u);
}

TEST_F(PlotExTest, PlotLookComesBackWholeAfterEdits)
{
    TGridData& doc = NewDoc({{"Time", "s"}, {"F", "Hz"}}, 20);
    Add(doc, 1, 2);
    Plot->UpdateForm(false);
    // The snapshot is taken in an unmodified state, so the restore must also bring back FModified
    // as false.
    Plot->SetNotModified();
    Chart.Title = "Before";
    const std::string leftTitle = Chart.LeftAxis().Title;
    const TPlotLook look = TakePlotLook(*Plot);

    Chart.Title = "After";
    // A caption set by hand turns off the automatic axis title; the restore turns it back on.
    Plot->SetAxisCaption(TAxisKind::akLeft, "Mine");
    ASSERT_TRUE(ApplyAxisLimitInput(Chart.LeftAxis(), false, "7", false));
    Chart.LeftAxis().Logarithmic = true;
    Plot->FChartAppearance.Frame.FrameVisible = false;
    Plot->FChartAppearance.Legend.Alignment = TLegendAlignment::laBottom;
    Plot->FChartAppearance.Axis(TAxisKind::akBottom).GridVisible = true;
    Plot->FModified = true;

    RestorePlotLook(*Plot, look);
    EXPECT_EQ(Chart.Title, "Before");
    EXPECT_EQ(Chart.LeftAxis().Title, leftTitle);
    EXPECT_TRUE(Plot->AutoAxisTitle(TAxisKind::akLeft));
    EXPECT_TRUE(Chart.LeftAxis().MinimumIsAutomatic());
    EXPECT_FALSE(Chart.LeftAxis().Logarithmic);
    EXPECT_TRUE(Plot->FChartAppearance.Frame.FrameVisible);
    // laRight is the alignment held when the look was taken.
    EXPECT_EQ(Plot->FChartAppearance.Legend.Alignment, TLegendAlignment::laRight);
    EXPECT_FALSE(Plot->FChartAppearance.Axis(TAxisKind::akBottom).GridVisible);
    EXPECT_FALSE(Plot->FModified);
}

}  // namespace
}  // namespace kelvix::testing
