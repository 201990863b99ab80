/*
 * Moves a chart's appearance between three places: the live TChart, a TChartAppearance value and a
 * stream record. Take and Apply copy only the subset the chart holds itself: the title and each
 * axis' flags, range and position. They leave fonts, pens, grid, value format, legend and frame in
 * the value untouched. Write and Read serialise the whole value behind a block header, and every
 * field is read in exactly the order it was written, so a new or moved field has to change both
 * sides. The font, pen and axis helpers serve both directions, so each group keeps one fixed
 * order.
 */
#include "plot/files/ChartAppearance.h"

#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// Iteration order for Take and Apply; Axes is indexed by each kind's enum value, so these three
// kinds select the three slots.
constexpr TAxisKind kAxisKinds[kChartAxisCount] = {TAxisKind::akBottom, TAxisKind::akLeft, TAxisKind::akRight};

void WriteFont(const TChartFont& Font, TStream& Stream)
{
    // Field order is name, size, bold, color; ReadFont reads them back in the same order.
    WriteWideText(Font.Name, Stream);
    WriteInteger(Font.Size, Stream);
    WriteBoolean(Font.Bold, Stream);
    WriteInteger(static_cast<std::int32_t>(Font.Color), Stream);
}

TChartFont ReadFont(TStream& Stream)
{
    TChartFont font;
    font.Name = ReadWideText(Stream);
    font.Size = ReadInteger(Stream);
    font.Bold = ReadBoolean(Stream);
    font.Color = static_cast<TColor>(ReadInteger(Stream));
    return font;
}

void WritePen(const TChartPen& Pen, TStream& Stream)
{
    // The style is stored as the code from PenStyleToCode rather than as the enum's own value, and
    // ReadPen maps it back with PenStyleFromCode.
    WriteInteger(static_cast<std::int32_t>(Pen.Color), Stream);
    WriteInteger(Pen.Width, Stream);
    WriteInteger(PenStyleToCode(Pen.Style), Stream);
    WriteBoolean(Pen.Visible, Stream);
}

TChartPen ReadPen(TStream& Stream)
{
    TChartPen pen;
    pen.Color = static_cast<TColor>(ReadInteger(Stream));
    pen.Width = ReadInteger(Stream);
    pen.Style = PenStyleFromCode(ReadInteger(Stream));
    pen.Visible = ReadBoolean(Stream);
    return pen;
}

void WriteAxis(const TChartAxisAppearance& Axis, TStream& Stream)
{
    // Seventeen fields, including two fonts and two pens; ReadAxis mirrors this order one to one.
    WriteBoolean(Axis.Visible, Stream);
    WriteWideText(Axis.Title, Stream);
    WriteFont(Axis.TitleFont, Stream);
    WriteFont(Axis.LabelsFont, Stream);
    WriteBoolean(Axis.Automatic, Stream);
    WriteBoolean(Axis.AutomaticMinimum, Stream);
    WriteBoolean(Axis.AutomaticMaximum, Stream);
    WriteDouble(Axis.Minimum, Stream);
    WriteDouble(Axis.Maximum, Stream);
    WriteBoolean(Axis.Logarithmic, Stream);
    WriteDouble(Axis.LogarithmicBase, Stream);
    WriteBoolean(Axis.GridVisible, Stream);
    WritePen(Axis.GridPen, Stream);
    WritePen(Axis.AxisPen, Stream);
    WriteWideText(Axis.ValueFormat, Stream);
    WriteDouble(Axis.StartPosition, Stream);
    WriteDouble(Axis.EndPosition, Stream);
}

TChartAxisAppearance ReadAxis(TStream& Stream)
{
    TChartAxisAppearance axis;
    axis.Visible = ReadBoolean(Stream);
    axis.Title = ReadWideText(Stream);
    axis.TitleFont = ReadFont(Stream);
    axis.LabelsFont = ReadFont(Stream);
    axis.Automatic = ReadBoolean(Stream);
    axis.AutomaticMinimum = ReadBoolean(Stream);
    axis.AutomaticMaximum = ReadBoolean(Stream);
    axis.Minimum = ReadDouble(Stream);
    axis.Maximum = ReadDouble(Stream);
    axis.Logarithmic = ReadBoolean(Stream);
    axis.LogarithmicBase = ReadDouble(Stream);
    axis.GridVisible = ReadBoolean(Stream);
    axis.GridPen = ReadPen(Stream);
    axis.AxisPen = ReadPen(Stream);
    axis.ValueFormat = ReadWideText(Stream);
    axis.StartPosition = ReadDouble(Stream);
    axis.EndPosition = ReadDouble(Stream);
    return axis;
}

TLegendAlignment LegendAlignmentFromCode(std::int32_t Code)
{
    // Only the four enum values 0 to 3 are accepted: 2 reads as laTop, while 4 or -1 throws, so a
    // damaged alignment is refused instead of being cast to a value outside the enum.
    if (Code < 0 || Code > static_cast<std::int32_t>(TLegendAlignment::laBottom)) throw EFileParserException("Unknown legend alignment");
    return static_cast<TLegendAlignment>(Code);
}

}  // namespace

void TakeChartAppearance(const TChart& Chart, TChartAppearance& Appearance)
{
    Appearance.Title = Chart.Title;
    for (const TAxisKind kind : kAxisKinds) {
        // Picks the chart's axis for this kind through its named accessors.
        const TChartAxis& from = kind == TAxisKind::akBottom ? Chart.BottomAxis()
                                 : kind == TAxisKind::akLeft ? Chart.LeftAxis()
                                                             : Chart.RightAxis();
        TChartAxisAppearance& to = Appearance.Axis(kind);
        to.Visible = from.Visible;
        to.Title = from.Title;
        to.Automatic = from.Automatic;
        to.AutomaticMinimum = from.AutomaticMinimum;
        to.AutomaticMaximum = from.AutomaticMaximum;
        // Minimum and Maximum come through accessors, unlike the other fields, which are plain
        // members.
        to.Minimum = from.Minimum();
        to.Maximum = from.Maximum();
        to.Logarithmic = from.Logarithmic;
        to.LogarithmicBase = from.LogarithmicBase;
        to.StartPosition = from.StartPosition;
        to.EndPosition = from.EndPosition;
    }
}

void ApplyChartAppearance(const TChartAppearance& Appearance, TChart& Chart)
{
    Chart.Title = Appearance.Title;
    for (const TAxisKind kind : kAxisKinds) {
        const TChartAxisAppearance& from = Appearance.Axes[static_cast<std::size_t>(kind)];
        TChartAxis& to = Chart.Axis(kind);
        to.Visible = from.Visible;
        to.Title = from.Title;
        to.Automatic = from.Automatic;
        to.AutomaticMinimum = from.AutomaticMinimum;
        to.AutomaticMaximum = from.AutomaticMaximum;
        // Both limits go to the axis in one SetMinMax call, rather than as two separate fields.
        to.SetMinMax(from.Minimum, from.Maximum);
        to.Logarithmic = from.Logarithmic;
        to.LogarithmicBase = from.LogarithmicBase;
        to.StartPosition = from.StartPosition;
        to.EndPosition = from.EndPosition;
    }
}

void WriteChartAppearance(const TChartAppearance& Appearance, TStream& Stream)
{
    // The header comes first, so the reader can check the record ID and version before any field.
    WriteBlockHeader(kChartAppearanceRecordID, kChartAppearanceRecordVersion, Stream);
    WriteWideText(Appearance.Title, Stream);
    WriteBoolean(Appearance.TitleVisible, Stream);
    WriteFont(Appearance.TitleFont, Stream);
    WriteWideText(Appearance.Footer, Stream);
    WriteFont(Appearance.FooterFont, Stream);
    // Axes are written in array order (bottom, left, right), which is the order
    // ReadChartAppearance fills them in.
    for (const TChartAxisAppearance& axis : Appearance.Axes) WriteAxis(axis, Stream);

    const TChartLegendAppearance& legend = Appearance.Legend;
    WriteBoolean(legend.Visible, Stream);
    // The alignment is stored as its integer value and checked on read by LegendAlignmentFromCode.
    WriteInteger(static_cast<std::int32_t>(legend.Alignment), Stream);
    WriteFont(legend.Font, Stream);
    WriteBoolean(legend.CheckBoxes, Stream);
    WriteBoolean(legend.FrameVisible, Stream);
    WritePen(legend.FramePen, Stream);
    WriteInteger(static_cast<std::int32_t>(legend.Color), Stream);

    const TChartFrameAppearance& frame = Appearance.Frame;
    WriteInteger(static_cast<std::int32_t>(frame.BackColor), Stream);
    WriteInteger(static_cast<std::int32_t>(frame.PanelColor), Stream);
    WriteBoolean(frame.FrameVisible, Stream);
    WritePen(frame.FramePen, Stream);
    // Margins go out in the order left, top, right, bottom; the reader's pointer list uses the
    // same order.
    for (const std::int32_t margin : {frame.MarginLeft, frame.MarginTop, frame.MarginRight, frame.MarginBottom})
        WriteInteger(margin, Stream);
}

void ReadChartAppearance(TChartAppearance& Appearance, TStream& Stream)
{
    ReadBlockHeader(kChartAppearanceRecordID, kChartAppearanceRecordVersion, Stream);
    // Filling a fresh local rather than Appearance is what lets a throw from any read below leave
    // the caller's value untouched.
    TChartAppearance a;
    a.Title = ReadWideText(Stream);
    a.TitleVisible = ReadBoolean(Stream);
    a.TitleFont = ReadFont(Stream);
    a.Footer = ReadWideText(Stream);
    a.FooterFont = ReadFont(Stream);
    for (TChartAxisAppearance& axis : a.Axes) axis = ReadAxis(Stream);

    TChartLegendAppearance& legend = a.Legend;
    legend.Visible = ReadBoolean(Stream);
    legend.Alignment = LegendAlignmentFromCode(ReadInteger(Stream));
    legend.Font = ReadFont(Stream);
    legend.CheckBoxes = ReadBoolean(Stream);
    legend.FrameVisible = ReadBoolean(Stream);
    legend.FramePen = ReadPen(Stream);
    legend.Color = static_cast<TColor>(ReadInteger(Stream));

    TChartFrameAppearance& frame = a.Frame;
    frame.BackColor = static_cast<TColor>(ReadInteger(Stream));
    frame.PanelColor = static_cast<TColor>(ReadInteger(Stream));
    frame.FrameVisible = ReadBoolean(Stream);
    frame.FramePen = ReadPen(Stream);
    // Pointers into the local frame let one loop fill the four margins in the writer's order.
    for (std::int32_t* margin : {&frame.MarginLeft, &frame.MarginTop, &frame.MarginRight, &frame.MarginBottom})
        *margin = ReadInteger(Stream);
    Appearance = std::move(a);
}

}  // namespace kelvix
