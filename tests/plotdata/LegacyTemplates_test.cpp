/*
 * Checks the legacy chart model from three sides: the defaults generator, reading and writing
 * chart files, and keeping template files in a folder. The generator gives each plot kind twenty
 * series whose tags LegacyTemplateSlot maps back to slots. Charts written to a file, a memory
 * stream or text read back equal to the original. Broken text throws a message whose wording
 * depends on the TLegacyChartSource passed. EnsureLegacyTemplates and LoadLegacyTemplate rewrite
 * missing or unreadable templates inside the fixture folder Dir, which Path and FilesInDir
 * address.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlotDataTestSupport.h"
#include "core/base/Errors.h"
#include "core/stream/Stream.h"
#include "plot/appearance/LegacyTemplateTags.h"
#include "plot/data/PlotDefaults.h"
#include "plot/data/PlotSettings.h"
#include "plot/files/LegacyChartFile.h"

namespace kelvix::testing {
namespace {

class LegacyTemplatesTest : public PlotDataTest {};

TEST_F(LegacyTemplatesTest, TheGeneratorBuildsTwentyTaggedSeriesPerKind)
{
    // One defaults object is shared by every case, so all cases read the same generated charts.
    const TFormPlotDefaults defaults;
    struct TCase {
        std::int32_t Kind;
        int Slot;
        std::int32_t Tag;
        TVertAxis Axis;
        bool Line;
        bool Pointer;
        TSeriesPointerStyle Style;
        int Size;
    };
    // Worked tags from the table: line slot 13 is tag 1003, scatter slot 14 is 11004, and double-Y
    // slot 17 (right axis) is 21102. In these cases fit slots 10 to 19 add a thousand, right-axis
    // slots add a hundred, and kinds differ by ten thousand.
    const std::vector<TCase> cases = {
        {kLinePlot, 3, 3, TVertAxis::aLeftAxis, true, false, TSeriesPointerStyle::psRectangle, 4},
        {kLinePlot, 13, 1003, TVertAxis::aLeftAxis, true, true, TSeriesPointerStyle::psRectangle, 2},
        {kScatterPlot, 4, 10004, TVertAxis::aLeftAxis, false, true, TSeriesPointerStyle::psTriangle, 3},
        {kScatterPlot, 14, 11004, TVertAxis::aLeftAxis, false, true, TSeriesPointerStyle::psRectangle, 2},
        {kDoubleYPlot, 2, 20002, TVertAxis::aLeftAxis, true, false, TSeriesPointerStyle::psRectangle, 4},
        {kDoubleYPlot, 7, 20102, TVertAxis::aRightAxis, true, false, TSeriesPointerStyle::psRectangle, 4},
        {kDoubleYPlot, 17, 21102, TVertAxis::aRightAxis, false, true, TSeriesPointerStyle::psRectangle, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + "/" + std::to_string(c.Slot));
        const TLegacyChartDescription& chart = defaults.Chart(c.Kind);
        // Every kind must have exactly twenty series, so Slot is used as a direct index without
        // further checks.
        ASSERT_EQ(chart.Series.size(), 20u);
        const TLegacySeriesDescription& s = chart.Series[static_cast<std::size_t>(c.Slot)];
        EXPECT_EQ(s.Tag, c.Tag);
        EXPECT_EQ(LegacyTemplateSlot(s.Tag), c.Slot);
        EXPECT_EQ(s.VertAxis, c.Axis);
        EXPECT_EQ(s.LinePen.Visible, c.Line);
        EXPECT_EQ(s.Pointer.Visible, c.Pointer);
        // Pointer style and size are checked only for rows whose pointer is visible; hidden
        // pointers may keep any style.
        if (c.Pointer) {
            EXPECT_EQ(s.Pointer.Style, c.Style);
            EXPECT_EQ(s.Pointer.HorizSize, c.Size);
        }
        // Fits take the colour of the series ten before them.
        if (c.Slot >= 10) {
            EXPECT_EQ(s.Color, chart.Series[static_cast<std::size_t>(c.Slot - 10)].Color);
        }
        EXPECT_EQ(s.Title, "");
        // These chart-wide values do not depend on the case; repeating them per case checks every
        // kind visited.
        EXPECT_EQ(chart.Axes[1].ValueFormat, "g:4:1");
        EXPECT_EQ(chart.Name, "PlotChart");
    }
    // Fixed colours of the first and tenth double-Y series; with the ten-apart rule above, they
    // also fix slots 10 and 19.
    EXPECT_EQ(defaults.Chart(kDoubleYPlot).Series[0].Color, RGBColor(0, 0, 160));
    EXPECT_EQ(defaults.Chart(kDoubleYPlot).Series[9].Color, RGBColor(255, 0, 0));
}

TEST_F(LegacyTemplatesTest, ChartFilesComeBackAsWrittenAndSayWhatIsWrong)
{
    // The edits cover a multi-line title, a literal backslash-n, a negative bound and a
    // denormal-range double, so a round trip needs exact escaping and full double precision.
    TLegacyChartDescription chart = TFormPlotDefaults::BuildChart(kDoubleYPlot);
    chart.Title = "Line one\nline two";
    chart.Left().Title = "F = 3\\n";
    chart.Bottom().Automatic = false;
    chart.Bottom().Minimum = -0.125;
    chart.Bottom().Maximum = 1e-300;
    chart.Series[3].Title = "C=4";
    WriteLegacyChartFile(chart, Path("chart.kpp"));
    EXPECT_EQ(ReadLegacyChartFile(Path("chart.kpp"), TLegacyChartSource::Settings), chart);
    TMemoryStream stream;
    WriteLegacyChartToStream(chart, stream);
    // The stream is rewound because writing leaves its position at the end; reading from there
    // would find no text.
    stream.Seek(0);
    EXPECT_EQ(ReadLegacyChartFromStream(stream, TLegacyChartSource::Settings), chart);

    // Cutting the text before a key keeps a valid prefix, so only the missing part makes the chart
    // invalid.
    const std::string good = LegacyChartText(chart);
    struct TCase {
        std::string Text;
        TLegacyChartSource Source;
        std::string Message;
    };
    // Text without the signature gives the format message for either source. Truncated charts, a
    // non-numeric tag or a line style of 77 give a message that names the template (*.kps) or the
    // settings file, by source.
    const std::vector<TCase> cases = {
        {"", TLegacyChartSource::Template, "Wrong settings file format"},
        {"TPF0 something else", TLegacyChartSource::Settings, "Wrong settings file format"},
        {good.substr(0, good.find("SeriesCount")), TLegacyChartSource::Template, "Invalid Chart in *.kps file"},
        {good.substr(0, good.find("SeriesCount")), TLegacyChartSource::Settings, "Invalid Chart in settings file"},
        {good.substr(0, good.find("Series20.Tag")), TLegacyChartSource::Settings, "Invalid Chart in settings file"},
        {std::string(kLegacyChartSignature) + "\nSeriesCount=1\nSeries1.Tag=x\n", TLegacyChartSource::Template,
         "Invalid Chart in *.kps file"},
        {std::string(kLegacyChartSignature) + "\nSeriesCount=1\nSeries1.Tag=1\nSeries1.Line.Style=77\n", TLegacyChartSource::Settings,
         "Invalid Chart in settings file"},
    };
    for (const TCase& c : cases) {
        EXPECT_THROW_TEXT(ParseLegacyChart(c.Text, c.Source), Exception, c.Message);
    }
    EXPECT_THROW(ReadLegacyChartFile(Path("none.kpp"), TLegacyChartSource::Settings), Exception);
}

TEST_F(LegacyTemplatesTest, TemplatesAreMadeWhenMissingOrDamagedAndKeptOtherwise)
{
    const std::string folder = Dir.string();
    ASSERT_TRUE(EnsureLegacyTemplates(folder));
    // The four template names are listed in sorted order, as FilesInDir is expected to return
    // them.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"Kelvix3DTemplate.kps", "KelvixDoubleYTemplate.kps", "KelvixLineTemplate.kps",
                                                      "KelvixScatterTemplate.kps"}));
    // A readable template is the user's: it stays; a damaged one is made again.
    TLegacyChartDescription mine = TFormPlotDefaults::BuildChart(kLinePlot);
    mine.Series[0].Color = RGBColor(1, 2, 3);
    WriteLegacyChartFile(mine, Path("KelvixLineTemplate.kps"));
    // Overwriting with plain text drops the signature, so the scatter template no longer reads and
    // must be regenerated.
    std::ofstream(Path("KelvixScatterTemplate.kps"), std::ios::trunc) << "damaged";
    ASSERT_TRUE(EnsureLegacyTemplates(folder));
    EXPECT_EQ(ReadLegacyChartFile(Path("KelvixLineTemplate.kps"), TLegacyChartSource::Template), mine);
    EXPECT_EQ(ReadLegacyChartFile(Path("KelvixScatterTemplate.kps"), TLegacyChartSource::Template),
              TFormPlotDefaults::BuildChart(kScatterPlot));

    // Reading a damaged one for a plot writes fresh ones first.
    std::ofstream(Path("Kelvix3DTemplate.kps"), std::ios::trunc) << std::string(kLegacyChartSignature) + "\n";
    EXPECT_EQ(LoadLegacyTemplate(folder, k3DPlot), TFormPlotDefaults::BuildChart(k3DPlot));

    // A folder that is a file can hold none.
    EXPECT_FALSE(EnsureLegacyTemplates(Path("KelvixLineTemplate.kps")));
    EXPECT_THROW_TEXT(LoadLegacyTemplate(Path("KelvixLineTemplate.kps"), kLinePlot), Exception,
                      "Could not create or load plot templates for old plot files");
}

}  // namespace
}  // namespace kelvix::testing
