/*
 * Stores a chart description as plain text: a signature line followed by one Key=Value line per
 * setting, with keys such as "Axis.Left.Minimum" or "Series2.Line.Width". LegacyChartText builds
 * the text. ParseLegacyChart collects the lines into a map and reads each key back through TLines,
 * falling back to the description's defaults for absent keys but refusing malformed numbers. Every
 * failure after the signature check becomes one of two messages, chosen by TLegacyChartSource. The
 * file and stream functions only move the text, and DescribeSeries and ApplySeriesDescription copy
 * the described fields between a live line series and a description.
 */
#include "plot/files/LegacyChartFile.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/base/Errors.h"
#include "core/document/SafeFileWriter.h"
#include "plot/series/KCustomLineSeries.h"

namespace kelvix {

namespace {

// Slot a of Axes is written and read under the name at index a, so this order ties array slots to
// keys.
const char* const kAxisNames[kLegacyAxisCount] = {"Bottom", "Left", "Right", "Depth"};

std::string Number(double Value)
{
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double, so
    // Double restores the value exactly; 64 characters hold any such form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return std::string(buffer, result.ptr);
}

// Texts are kept on one line.
std::string Escaped(const std::string& Text)
{
    std::string out;
    for (const char c : Text) {
        // The backslash is doubled before anything else, so a title holding a backslash followed
        // by n is written as three characters and is not read back as a line break.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(const std::string& Text)
{
    std::string out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\\' && i + 1 < Text.size()) {
            const char next = Text[++i];
            // After a backslash, n and r give the control characters and any other character
            // stands for itself, so a doubled backslash gives one; a lone backslash at the very
            // end is kept as it is.
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += Text[i];
        }
    }
    return out;
}

// Thrown only inside the parser and turned into a source-specific message by ParseLegacyChart's
// catch.
struct TInvalidChart {};

class TLines {
public:
    // Holds a reference to the map, so the map must outlive this object; ParseLegacyChart keeps
    // both in one scope.
    explicit TLines(const std::map<std::string, std::string>& Values) : FValues(Values) {}

    bool Has(const std::string& Key) const { return FValues.count(Key) != 0; }
    std::string Text(const std::string& Key, const std::string& Default = {}) const
    {
        const auto it = FValues.find(Key);
        // Only stored values are unescaped; a default is returned as given.
        return it == FValues.end() ? Default : Unescaped(it->second);
    }
    std::int64_t Integer(const std::string& Key, std::int64_t Default) const
    {
        const auto it = FValues.find(Key);
        if (it == FValues.end()) return Default;
        std::int64_t value = 0;
        const std::string& s = it->second;
        const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
        // The whole value must be a number: "12abc", an empty value, a leading plus or space, or a
        // value outside int64 all throw.
        if (result.ec != std::errc() || result.ptr != s.data() + s.size()) throw TInvalidChart{};
        return value;
    }
    double Double(const std::string& Key, double Default) const
    {
        const auto it = FValues.find(Key);
        if (it == FValues.end()) return Default;
        double value = 0.0;
        const std::string& s = it->second;
        const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
        if (result.ec != std::errc() || result.ptr != s.data() + s.size()) throw TInvalidChart{};
        return value;
    }
    // Any nonzero integer is true, so "2" reads as true while "yes" throws.
    bool Boolean(const std::string& Key, bool Default) const { return Integer(Key, Default ? 1 : 0) != 0; }

private:
    const std::map<std::string, std::string>& FValues;
};

void Put(std::string& Out, const std::string& Key, const std::string& Value)
{
    // No escaping happens here; callers escape texts, and numbers and flags need none. The parser
    // splits at the first '=', so a value may itself contain '='.
    Out += Key + "=" + Value + "\n";
}

void PutPen(std::string& Out, const std::string& Key, const TChartPen& Pen)
{
    Put(Out, Key + ".Visible", Pen.Visible ? "1" : "0");
    Put(Out, Key + ".Style", std::to_string(PenStyleToCode(Pen.Style)));
    Put(Out, Key + ".Width", std::to_string(Pen.Width));
    Put(Out, Key + ".Color", std::to_string(Pen.Color));
}

TChartPen GetPen(const TLines& In, const std::string& Key)
{
    TChartPen pen;
    // Absent subkeys keep the values of a default-constructed pen.
    pen.Visible = In.Boolean(Key + ".Visible", pen.Visible);
    const std::int64_t style = In.Integer(Key + ".Style", PenStyleToCode(pen.Style));
    // The style code is range-checked, from 0 up to the code of psAlternate, before
    // PenStyleFromCode sees it.
    if (style < 0 || style > PenStyleToCode(TPenStyle::psAlternate)) throw TInvalidChart{};
    pen.Style = PenStyleFromCode(static_cast<std::int32_t>(style));
    pen.Width = static_cast<int>(In.Integer(Key + ".Width", pen.Width));
    pen.Color = static_cast<TColor>(In.Integer(Key + ".Color", pen.Color));
    return pen;
}

}  // namespace

std::string LegacyChartText(const TLegacyChartDescription& Chart)
{
    std::string out = std::string(kLegacyChartSignature) + "\n";
    Put(out, "Name", Escaped(Chart.Name));
    Put(out, "Title", Escaped(Chart.Title));
    Put(out, "Footer", Escaped(Chart.Footer));
    Put(out, "Footer.Color", std::to_string(Chart.FooterColor));
    for (int a = 0; a < kLegacyAxisCount; ++a) {
        const TLegacyAxisDescription& axis = Chart.Axes[a];
        const std::string key = std::string("Axis.") + kAxisNames[a];
        Put(out, key + ".Title", Escaped(axis.Title));
        Put(out, key + ".Visible", axis.Visible ? "1" : "0");
        Put(out, key + ".Automatic", axis.Automatic ? "1" : "0");
        Put(out, key + ".Minimum", Number(axis.Minimum));
        Put(out, key + ".Maximum", Number(axis.Maximum));
        Put(out, key + ".Format", Escaped(axis.ValueFormat));
        Put(out, key + ".Color", std::to_string(axis.AxisColor));
        Put(out, key + ".GridColor", std::to_string(axis.GridColor));
    }
    // The count precedes the series; the parser reads exactly this many SeriesN blocks, numbered
    // from 1.
    Put(out, "SeriesCount", std::to_string(Chart.Series.size()));
    for (std::size_t i = 0; i < Chart.Series.size(); ++i) {
        const TLegacySeriesDescription& s = Chart.Series[i];
        const std::string key = "Series" + std::to_string(i + 1);
        Put(out, key + ".Tag", std::to_string(s.Tag));
        Put(out, key + ".Title", Escaped(s.Title));
        // Only the right axis is marked 1; every other axis is written as 0.
        Put(out, key + ".Axis", s.VertAxis == TVertAxis::aRightAxis ? "1" : "0");
        Put(out, key + ".Color", std::to_string(s.Color));
        PutPen(out, key + ".Line", s.LinePen);
        Put(out, key + ".Pointer.Visible", s.Pointer.Visible ? "1" : "0");
        Put(out, key + ".Pointer.Style", std::to_string(PointerStyleToOrdinal(s.Pointer.Style)));
        Put(out, key + ".Pointer.HorizSize", std::to_string(s.Pointer.HorizSize));
        Put(out, key + ".Pointer.VertSize", std::to_string(s.Pointer.VertSize));
        Put(out, key + ".Pointer.Fill", std::to_string(s.Pointer.Brush.Color));
        PutPen(out, key + ".Pointer.Pen", s.Pointer.Pen);
    }
    return out;
}

TLegacyChartDescription ParseLegacyChart(const std::string& Text, TLegacyChartSource Source)
{
    std::istringstream in(Text);
    std::string line;
    std::getline(in, line);
    // A trailing carriage return is dropped, so files with CRLF line ends still match the
    // signature.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // This check sits outside the try, so a wrong signature gives kWrongSettingsFileFormat
    // whatever the source.
    if (line != kLegacyChartSignature) throw Exception(kWrongSettingsFileFormat);

    std::map<std::string, std::string> values;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        // Lines without '=' are skipped, and a key given twice keeps its last value.
        if (eq == std::string::npos) continue;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    const TLines lines(values);
    try {
        // A chart without its series count is no chart (a cut file).
        if (!lines.Has("SeriesCount")) throw TInvalidChart{};
        TLegacyChartDescription chart;
        chart.Name = lines.Text("Name", chart.Name);
        chart.Title = lines.Text("Title");
        chart.Footer = lines.Text("Footer");
        chart.FooterColor = static_cast<TColor>(lines.Integer("Footer.Color", chart.FooterColor));
        for (int a = 0; a < kLegacyAxisCount; ++a) {
            TLegacyAxisDescription& axis = chart.Axes[a];
            const std::string key = std::string("Axis.") + kAxisNames[a];
            axis.Title = lines.Text(key + ".Title");
            axis.Visible = lines.Boolean(key + ".Visible", axis.Visible);
            axis.Automatic = lines.Boolean(key + ".Automatic", axis.Automatic);
            axis.Minimum = lines.Double(key + ".Minimum", axis.Minimum);
            axis.Maximum = lines.Double(key + ".Maximum", axis.Maximum);
            axis.ValueFormat = lines.Text(key + ".Format", axis.ValueFormat);
            axis.AxisColor = static_cast<TColor>(lines.Integer(key + ".Color", axis.AxisColor));
            axis.GridColor = static_cast<TColor>(lines.Integer(key + ".GridColor", axis.GridColor));
        }
        const std::int64_t count = lines.Integer("SeriesCount", 0);
        // Example: SeriesCount=1001 or -1 throws, while 0 gives a chart without series.
        if (count < 0 || count > 1000) throw TInvalidChart{};
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string key = "Series" + std::to_string(i + 1);
            // A series block without its Tag line counts as cut off, even if its other keys are
            // present.
            if (!lines.Has(key + ".Tag")) throw TInvalidChart{};
            TLegacySeriesDescription s;
            s.Tag = static_cast<std::int32_t>(lines.Integer(key + ".Tag", 0));
            s.Title = lines.Text(key + ".Title");
            // Only exactly 1 selects the right axis; 0, 2 or an absent key give the left axis.
            s.VertAxis = lines.Integer(key + ".Axis", 0) == 1 ? TVertAxis::aRightAxis : TVertAxis::aLeftAxis;
            s.Color = static_cast<TColor>(lines.Integer(key + ".Color", s.Color));
            s.LinePen = GetPen(lines, key + ".Line");
            s.Pointer.Visible = lines.Boolean(key + ".Pointer.Visible", s.Pointer.Visible);
            const std::int64_t style = lines.Integer(key + ".Pointer.Style", 0);
            // PointerStyleFromOrdinal takes a 16-bit value, so the ordinal is checked against that
            // range before the cast.
            if (style < 0 || style > 0xFFFF) throw TInvalidChart{};
            s.Pointer.Style = PointerStyleFromOrdinal(static_cast<std::uint16_t>(style));
            s.Pointer.HorizSize = static_cast<int>(lines.Integer(key + ".Pointer.HorizSize", s.Pointer.HorizSize));
            s.Pointer.VertSize = static_cast<int>(lines.Integer(key + ".Pointer.VertSize", s.Pointer.VertSize));
            s.Pointer.Brush.Color = static_cast<TColor>(lines.Integer(key + ".Pointer.Fill", s.Pointer.Brush.Color));
            s.Pointer.Pen = GetPen(lines, key + ".Pointer.Pen");
            chart.Series.push_back(std::move(s));
        }
        return chart;
    } catch (const TInvalidChart&) {
        // Both catches yield the same message, so a caller sees one error per source whatever went
        // wrong inside.
        throw Exception(Source == TLegacyChartSource::Template ? kInvalidChartInKpsFile : kInvalidChartInSettingsFile);
    } catch (const Exception&) {
        // An unknown line style code and the like.
        throw Exception(Source == TLegacyChartSource::Template ? kInvalidChartInKpsFile : kInvalidChartInSettingsFile);
    }
}

void WriteLegacyChartFile(const TLegacyChartDescription& Chart, const std::string& FileName)
{
    const std::string text = LegacyChartText(Chart);
    // A template or chart part cut short by a full disk would be refused on
    // the next start; the old file stays until the new one is complete.
    TSafeFileWriter file(FileName);
    // Commit follows only once the whole text has been written.
    file.Stream().Write(text.data(), text.size());
    file.Commit();
}

TLegacyChartDescription ReadLegacyChartFile(const std::string& FileName, TLegacyChartSource Source)
{
    // Opened in binary so the bytes reach the parser unchanged; the parser strips carriage returns
    // itself.
    std::ifstream in(FileName, std::ios::binary);
    // An unopenable file gives EReadError naming the file, not a chart-format message.
    if (!in) throw EReadError("Cannot open file \"" + FileName + "\"");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseLegacyChart(text, Source);
}

void WriteLegacyChartToStream(const TLegacyChartDescription& Chart, TStream& Stream)
{
    const std::string text = LegacyChartText(Chart);
    // No length or terminator is written, and ReadLegacyChartFromStream takes everything up to the
    // stream's end, so the chart text has to be the last thing in the stream.
    Stream.Write(text.data(), text.size());
}

TLegacyChartDescription ReadLegacyChartFromStream(TStream& Stream, TLegacyChartSource Source)
{
    // Everything from the current position to the end is read; a position at or past the end
    // yields an empty text.
    const std::int64_t n = Stream.Size() - Stream.Position();
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (!text.empty()) Stream.ReadBuffer(text.data(), text.size());
    return ParseLegacyChart(text, Source);
}

TLegacySeriesDescription DescribeSeries(const TKCustomLineSeries& Series)
{
    TLegacySeriesDescription d;
    d.Tag = Series.Tag;
    d.Title = Series.Title;
    // The vertical axis goes through the VertAxis accessor here and SetVertAxis below, not a plain
    // field.
    d.VertAxis = Series.VertAxis();
    d.Color = Series.Color;
    d.LinePen = Series.LinePen;
    d.Pointer = Series.Pointer;
    return d;
}

void ApplySeriesDescription(const TLegacySeriesDescription& Description, TKCustomLineSeries& Series)
{
    Series.Tag = Description.Tag;
    Series.Title = Description.Title;
    Series.SetVertAxis(Description.VertAxis);
    Series.Color = Description.Color;
    Series.LinePen = Description.LinePen;
    Series.Pointer = Description.Pointer;
}

}  // namespace kelvix
