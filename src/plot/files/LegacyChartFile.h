#pragma once
// The chart files of plots of the older kind: the default chart templates
// ("Kelvix...Template.kps"), the chart companion of a settings file
// (".kpp") and the chart part of an older plot file. Ours is a text form:
// a signature line, then "key=value" lines with the chart's titles, the
// four axes and, per series, its tag code, title, axis and look. The
// values the drawing takes from the data (points) are never stored.

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream/Stream.h"
#include "plot/chart/ChartTypes.h"

namespace kelvix {

class TChart;
class TKCustomLineSeries;

inline constexpr const char* kLegacyChartSignature = "KelvixChart 1";
inline constexpr const char* kWrongSettingsFileFormat = "Wrong settings file format";
inline constexpr const char* kInvalidChartInKpsFile = "Invalid Chart in *.kps file";
inline constexpr const char* kInvalidChartInSettingsFile = "Invalid Chart in settings file";

// Axes in the order bottom, left, right, depth.
inline constexpr int kLegacyAxisCount = 4;

struct TLegacyAxisDescription {
    std::string Title;
    bool Visible = true;
    bool Automatic = true;
    double Minimum = 0.0;
    double Maximum = 0.0;
    std::string ValueFormat = "g:4:1";
    TColor AxisColor = clBlack;
    TColor GridColor = clBlack;
    friend bool operator==(const TLegacyAxisDescription&, const TLegacyAxisDescription&) = default;
};

struct TLegacySeriesDescription {
    std::int32_t Tag = 0;
    std::string Title;
    TVertAxis VertAxis = TVertAxis::aLeftAxis;
    TColor Color = clRed;
    TChartPen LinePen;
    TSeriesPointer Pointer;
    friend bool operator==(const TLegacySeriesDescription&, const TLegacySeriesDescription&) = default;
};

struct TLegacyChartDescription {
    std::string Name = "PlotChart";
    std::string Title;
    std::string Footer;
    TColor FooterColor = clBlack;
    TLegacyAxisDescription Axes[kLegacyAxisCount];
    std::vector<TLegacySeriesDescription> Series;
    friend bool operator==(const TLegacyChartDescription&, const TLegacyChartDescription&) = default;

    TLegacyAxisDescription& Bottom() { return Axes[0]; }
    TLegacyAxisDescription& Left() { return Axes[1]; }
    TLegacyAxisDescription& Right() { return Axes[2]; }
    TLegacyAxisDescription& Depth() { return Axes[3]; }
};

// Which text a chart that cannot be read raises: the templates say "*.kps
// file", companions and plot-file parts "settings file".
enum class TLegacyChartSource : std::uint8_t { Template, Settings };

std::string LegacyChartText(const TLegacyChartDescription& Chart);
// "Wrong settings file format" without the signature; "Invalid Chart in
// ..." when the lines after it give no chart.
TLegacyChartDescription ParseLegacyChart(const std::string& Text, TLegacyChartSource Source);

// Files and streams; writing a file raises the file error.
void WriteLegacyChartFile(const TLegacyChartDescription& Chart, const std::string& FileName);
TLegacyChartDescription ReadLegacyChartFile(const std::string& FileName, TLegacyChartSource Source);
void WriteLegacyChartToStream(const TLegacyChartDescription& Chart, TStream& Stream);
// The chart part of an older plot file: the rest of the stream.
TLegacyChartDescription ReadLegacyChartFromStream(TStream& Stream, TLegacyChartSource Source);

// A series' look and tag, and back (its title too).
TLegacySeriesDescription DescribeSeries(const TKCustomLineSeries& Series);
void ApplySeriesDescription(const TLegacySeriesDescription& Description, TKCustomLineSeries& Series);

}  // namespace kelvix
