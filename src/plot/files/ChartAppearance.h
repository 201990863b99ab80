#pragma once
// The appearance of a plot chart as plot files and templates keep it:
// titles, fonts, the three axes with their ranges and automatic flags,
// grids, legend and frame. The chart layer holds the titles and axis
// ranges itself; the rest lives here until a chart widget takes it.
//
// Stored as a record of its own inside the chart block: block header 5324,
// version 0, then the fields in the order of the structures below.

#include <array>
#include <cstdint>
#include <string>

#include "core/stream/Stream.h"
#include "plot/chart/Chart.h"
#include "plot/chart/ChartTypes.h"

namespace kelvix {

inline constexpr std::uint16_t kChartAppearanceRecordID = 5324;
inline constexpr std::uint16_t kChartAppearanceRecordVersion = 0;

inline constexpr TColor kWhite = 0xFFFFFF;

struct TChartAxisAppearance {
    bool Visible = true;
    std::string Title;
    TChartFont TitleFont;
    TChartFont LabelsFont;
    bool Automatic = true;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    double Minimum = 0.0;
    double Maximum = 0.0;
    bool Logarithmic = false;
    double LogarithmicBase = 10.0;
    bool GridVisible = false;
    TChartPen GridPen{clGray, 1, TPenStyle::psDot, true};
    TChartPen AxisPen;
    std::string ValueFormat = "g:4:1";
    double StartPosition = 2.0;  // percent of the plotting area
    double EndPosition = 98.0;
    friend bool operator==(const TChartAxisAppearance&, const TChartAxisAppearance&) = default;
};

// Legend alignment.
enum class TLegendAlignment : std::uint8_t { laRight, laLeft, laTop, laBottom };

struct TChartLegendAppearance {
    bool Visible = true;
    TLegendAlignment Alignment = TLegendAlignment::laRight;
    TChartFont Font;
    bool CheckBoxes = true;  // the legend lists series with check boxes
    bool FrameVisible = true;
    TChartPen FramePen;
    TColor Color = kWhite;
    friend bool operator==(const TChartLegendAppearance&, const TChartLegendAppearance&) = default;
};

struct TChartFrameAppearance {
    TColor BackColor = kWhite;   // plotting area
    TColor PanelColor = kWhite;  // around it
    bool FrameVisible = true;
    TChartPen FramePen;
    std::int32_t MarginLeft = 5, MarginTop = 5, MarginRight = 5, MarginBottom = 5;
    friend bool operator==(const TChartFrameAppearance&, const TChartFrameAppearance&) = default;
};

// Axes in the order bottom, left, right.
inline constexpr int kChartAxisCount = 3;

struct TChartAppearance {
    std::string Title;
    bool TitleVisible = true;
    TChartFont TitleFont{"Arial", 10, true, clBlack};
    std::string Footer;
    TChartFont FooterFont;
    std::array<TChartAxisAppearance, kChartAxisCount> Axes;
    TChartLegendAppearance Legend;
    TChartFrameAppearance Frame;
    friend bool operator==(const TChartAppearance&, const TChartAppearance&) = default;

    TChartAxisAppearance& Axis(TAxisKind Kind) { return Axes[static_cast<std::size_t>(Kind)]; }
};

// The fields the chart holds itself: its title and each axis' visibility,
// title, range, automatic and logarithmic flags and position.
void TakeChartAppearance(const TChart& Chart, TChartAppearance& Appearance);
void ApplyChartAppearance(const TChartAppearance& Appearance, TChart& Chart);

void WriteChartAppearance(const TChartAppearance& Appearance, TStream& Stream);
// Everything is read before anything is taken: a damaged record leaves
// Appearance as it was.
void ReadChartAppearance(TChartAppearance& Appearance, TStream& Stream);

}  // namespace kelvix
