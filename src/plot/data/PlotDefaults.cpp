/*
 * Builds the default charts for plots of the older kind (line, scatter, double Y, 3D) and keeps
 * them as template files in a folder. BuildChart makes one chart from scratch. TFormPlotDefaults
 * builds all four and Save writes them. LoadLegacyTemplate and EnsureLegacyTemplates read the
 * files back and fall back to built charts when a file cannot be read. Each series gets its
 * colour, pointer and tag code by slot, so it can be matched to the curve it stands for.
 */
#include "plot/data/PlotDefaults.h"

#include <filesystem>

#include "core/base/Errors.h"
#include "plot/appearance/LegacyTemplateTags.h"
#include "plot/data/PlotSettings.h"

namespace kelvix {

namespace {

// The colours the chart layer gives new line series by position.
constexpr TColor kSeriesPalette[10] = {
    RGBColor(255, 0, 0),   RGBColor(0, 128, 0),   RGBColor(0, 0, 255), RGBColor(255, 128, 0), RGBColor(128, 0, 128),
    RGBColor(0, 128, 128), RGBColor(128, 128, 0), RGBColor(0, 0, 0),   RGBColor(128, 0, 0),   RGBColor(0, 0, 128),
};

// Colours for double Y series: BuildChart gives entries 0..4 to the left axis and 5..9 to the
// right.
constexpr TColor kDoubleYColors[10] = {
    RGBColor(0, 0, 160),   RGBColor(0, 0, 255),   RGBColor(128, 0, 255), RGBColor(128, 128, 255), RGBColor(128, 255, 255),
    RGBColor(255, 200, 0), RGBColor(255, 150, 0), RGBColor(255, 100, 0), RGBColor(255, 50, 0),    RGBColor(255, 0, 0),
};

// The kind number in the single 3D series' tag, which makes that tag 30000.
constexpr std::int32_t k3DKind = 3;

// A plain line of one colour: pen and pointer brush share it, and the pointer stays hidden until
// SetPointer.
TLegacySeriesDescription PlainSeries(TColor Color)
{
    TLegacySeriesDescription s;
    s.Color = Color;
    s.LinePen.Color = Color;
    s.Pointer.Visible = false;
    s.Pointer.Brush.Color = Color;
    return s;
}

// The brush takes Series.Color, so this must come after the colour is set, as it does after
// PlainSeries.
void SetPointer(TLegacySeriesDescription& Series, TSeriesPointerStyle Style, int Size)
{
    Series.Pointer.Visible = true;
    Series.Pointer.Style = Style;
    Series.Pointer.HorizSize = Size;
    Series.Pointer.VertSize = Size;
    Series.Pointer.Brush.Color = Series.Color;
}

}  // namespace

std::string LegacyTemplateFileName(std::int32_t PlotType)
{
    switch (PlotType) {
        case kLinePlot:
            return "KelvixLineTemplate.kps";
        case kScatterPlot:
            return "KelvixScatterTemplate.kps";
        case kDoubleYPlot:
            return "KelvixDoubleYTemplate.kps";
        case k3DPlot:
            return "Kelvix3DTemplate.kps";
        default:
            return {};
    }
}

TFormPlotDefaults::TFormPlotDefaults()
{
    // The kinds 0..3 are kLinePlot, kScatterPlot, kDoubleYPlot and k3DPlot, so FCharts is indexed
    // by kind.
    for (std::int32_t kind = 0; kind < 4; ++kind) FCharts[kind] = BuildChart(kind);
}

const TLegacyChartDescription& TFormPlotDefaults::Chart(std::int32_t PlotType) const
{
    KX_ASSERT(PlotType >= 0 && PlotType < 4, "Unknown plot kind");
    return FCharts[PlotType];
}

TLegacyChartDescription TFormPlotDefaults::BuildChart(std::int32_t PlotType)
{
    TLegacyChartDescription chart;
    chart.Name = "PlotChart";
    chart.FooterColor = clBlack;
    for (TLegacyAxisDescription& axis : chart.Axes) {
        axis.ValueFormat = "g:4:1";
        axis.AxisColor = clBlack;
        axis.GridColor = clBlack;
        axis.Automatic = true;
    }
    chart.Right().Visible = PlotType == kDoubleYPlot || PlotType == k3DPlot;
    chart.Depth().Visible = PlotType == k3DPlot;

    // A 3D chart holds one pointer-only series instead of the 20 slots.
    if (PlotType == k3DPlot) {
        // One series: x against Y2, coloured by Y.
        TLegacySeriesDescription s = PlainSeries(kSeriesPalette[0]);
        s.LinePen.Visible = false;
        SetPointer(s, TSeriesPointerStyle::psRectangle, 3);
        s.Tag = k3DKind * 10000;
        chart.Series.push_back(s);
        return chart;
    }

    // Slots 0..9 are the data curves and 10..19 their fit curves in the same colour: n = 13 gives
    // fit 1 and base 3, which on a line plot means palette colour 3 with size-2 rectangle
    // pointers.
    for (int n = 0; n < kLegacyTemplateSeriesCount; ++n) {
        const int fit = n >= 10 ? 1 : 0;
        const int base = n % 10;
        TLegacySeriesDescription s;
        switch (PlotType) {
            case kLinePlot:
                s = PlainSeries(kSeriesPalette[base]);
                if (fit) SetPointer(s, TSeriesPointerStyle::psRectangle, 2);
                s.Tag = LegacyTemplateTag(kLegacyLineKind, fit, 0, base);
                break;
            case kScatterPlot:
                s = PlainSeries(kSeriesPalette[base]);
                s.LinePen.Visible = false;
                if (fit) {
                    SetPointer(s, TSeriesPointerStyle::psRectangle, 2);
                } else {
                    SetPointer(s, TSeriesPointerStyle::psTriangle, 3);
                }
                s.Tag = LegacyTemplateTag(kLegacyScatterKind, fit, 0, base);
                break;
            // Any kind other than line and scatter builds double Y series here. Bases 5..9 go to
            // the right axis and are numbered 0..4 on it: n = 17 gives fit 1, base 7, right axis,
            // slot 2 and colour entry 7.
            default: {
                const int axis = base >= 5 ? 1 : 0;
                s = PlainSeries(kDoubleYColors[base]);
                s.VertAxis = axis ? TVertAxis::aRightAxis : TVertAxis::aLeftAxis;
                if (fit) {
                    s.LinePen.Visible = false;
                    SetPointer(s, TSeriesPointerStyle::psRectangle, 2);
                }
                s.Tag = LegacyTemplateTag(kLegacyDoubleYKind, fit, axis, base % 5);
                break;
            }
        }
        chart.Series.push_back(s);
    }
    return chart;
}

void TFormPlotDefaults::Save(const std::string& Folder) const
{
    // The user's data folder is made at start; a removed one is made again.
    std::error_code ec;
    // The error-code overload does not raise, so a folder that already exists or cannot be made is
    // passed over; a failed write below raises instead.
    std::filesystem::create_directories(Folder, ec);
    for (std::int32_t kind = 0; kind < 4; ++kind) {
        // Writes in kind order, and an exception from one write stops the loop, leaving the later
        // files as they were.
        WriteLegacyChartFile(FCharts[kind], (std::filesystem::path(Folder) / LegacyTemplateFileName(kind)).string());
    }
}

TLegacyChartDescription LoadLegacyTemplate(const std::string& Folder, std::int32_t PlotType)
{
    // An empty folder means no files: the chart is built in memory, for any kind.
    if (Folder.empty()) return TFormPlotDefaults::BuildChart(PlotType);
    const std::string name = (std::filesystem::path(Folder) / LegacyTemplateFileName(PlotType)).string();
    try {
        return ReadLegacyChartFile(name, TLegacyChartSource::Template);
    } catch (const Exception&) {
        // A missing or damaged template is made afresh.
    }
    try {
        // All four templates are written again, not only the unreadable one, so readable templates
        // of the other kinds are replaced too.
        const TFormPlotDefaults defaults;
        defaults.Save(Folder);
        return ReadLegacyChartFile(name, TLegacyChartSource::Template);
    } catch (const Exception&) {
        // A failed write and a failed second read both end in this one message, and the first
        // error is dropped.
        throw Exception(kCouldNotCreateOrLoadPlotTemplates);
    }
}

bool EnsureLegacyTemplates(const std::string& Folder)
{
    // Only the missing or unreadable ones: a readable template may be the user's.
    for (std::int32_t kind = 0; kind < 4; ++kind) {
        const std::string name = (std::filesystem::path(Folder) / LegacyTemplateFileName(kind)).string();
        try {
            ReadLegacyChartFile(name, TLegacyChartSource::Template);
        } catch (const Exception&) {
            try {
                WriteLegacyChartFile(TFormPlotDefaults::BuildChart(kind), name);
            } catch (const Exception&) {
                // Stops at the first write that fails, and the later kinds are not checked.
                return false;
            }
        }
    }
    return true;
}

}  // namespace kelvix
