/*
 * Stores a line series' appearance as a list of named, typed properties, all driven by one table
 * whose rows give a name, an optional default, and a getter and setter on the series. Writing
 * first counts the rows to store, then writes them: rows whose value differs from their default,
 * and rows without a default every time. Reading resets every defaulted row first, then looks up
 * each stored name in the table and applies the value when its kind matches. The variant's
 * alternative index doubles as the stored kind byte.
 */
#include "plot/series/SeriesAppearanceRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"
#include "plot/series/KCustomLineSeries.h"

namespace kelvix {

namespace {

// Alternatives in the order of the stored kinds.
using TValue = std::variant<std::int32_t, double, bool, std::string>;
using S = TKCustomLineSeries;

// An empty Default means the row is written every time and is left alone by a reset. Get and Set
// must use the same variant alternative, because ReadSeriesAppearance compares Get's kind with the
// stored one before calling Set.
struct TProperty {
    const char* Name;
    std::optional<TValue> Default;
    TValue (*Get)(const S&);
    void (*Set)(S&, const TValue&);
};

std::int32_t I(const TValue& v) { return std::get<std::int32_t>(v); }
bool B(const TValue& v) { return std::get<bool>(v); }
// Colours travel as int32 casts of TColor in both directions.
TValue Col(TColor c) { return static_cast<std::int32_t>(c); }
TColor ToCol(const TValue& v) { return static_cast<TColor>(I(v)); }

// A stored code outside 0 to bsDiagCross becomes bsSolid instead of an out-of-range enumerator.
TBrushStyle BrushStyleFromCode(std::int32_t code)
{
    const auto last = static_cast<std::int32_t>(TBrushStyle::bsDiagCross);
    return code < 0 || code > last ? TBrushStyle::bsSolid : static_cast<TBrushStyle>(code);
}

// Codes that do not fit in 16 bits give psNothing; all others go to PointerStyleFromOrdinal.
TSeriesPointerStyle PointerStyleFromCode(std::int32_t code)
{
    return code < 0 || code > 0xFFFF ? TSeriesPointerStyle::psNothing : PointerStyleFromOrdinal(static_cast<std::uint16_t>(code));
}

// Rows are written in this order. std::variant equality is false across alternatives, so a default
// must hold the same alternative its getter returns, or the row is stored every time. VertAxis
// maps 1 to the right axis and every other code to the left one. For XValues.Order, any non-zero
// code means ordered.
const TProperty kProperties[] = {
    {"Title", std::nullopt, [](const S& s) -> TValue { return s.Title; }, [](S& s, const TValue& v) { s.Title = std::get<std::string>(v); }},
    {"Color", std::nullopt, [](const S& s) { return Col(s.Color); }, [](S& s, const TValue& v) { s.Color = ToCol(v); }},
    {"Active", true, [](const S& s) -> TValue { return s.Active(); }, [](S& s, const TValue& v) { s.SetActive(B(v)); }},
    {"ShowInLegend", true, [](const S& s) -> TValue { return s.ShowInLegend; }, [](S& s, const TValue& v) { s.ShowInLegend = B(v); }},
    {"VertAxis", std::int32_t{0}, [](const S& s) -> TValue { return static_cast<std::int32_t>(s.VertAxis()); },
     [](S& s, const TValue& v) { s.SetVertAxis(I(v) == 1 ? TVertAxis::aRightAxis : TVertAxis::aLeftAxis); }},
    {"XValues.Order", std::int32_t{1}, [](const S& s) -> TValue { return std::int32_t{s.XValuesOrdered ? 1 : 0}; },
     [](S& s, const TValue& v) { s.XValuesOrdered = I(v) != 0; }},
    {"LinePen.Visible", true, [](const S& s) -> TValue { return s.LinePen.Visible; }, [](S& s, const TValue& v) { s.LinePen.Visible = B(v); }},
    {"LinePen.Style", std::int32_t{0}, [](const S& s) -> TValue { return PenStyleToCode(s.LinePen.Style); },
     [](S& s, const TValue& v) { s.LinePen.Style = PenStyleFromCode(I(v)); }},
    {"LinePen.Width", std::int32_t{1}, [](const S& s) -> TValue { return std::int32_t{s.LinePen.Width}; },
     [](S& s, const TValue& v) { s.LinePen.Width = I(v); }},
    {"LinePen.Color", std::nullopt, [](const S& s) { return Col(s.LinePen.Color); }, [](S& s, const TValue& v) { s.LinePen.Color = ToCol(v); }},
    {"Pointer.Visible", false, [](const S& s) -> TValue { return s.Pointer.Visible; }, [](S& s, const TValue& v) { s.Pointer.Visible = B(v); }},
    {"Pointer.Style", std::int32_t{0}, [](const S& s) -> TValue { return std::int32_t{PointerStyleToOrdinal(s.Pointer.Style)}; },
     [](S& s, const TValue& v) { s.Pointer.Style = PointerStyleFromCode(I(v)); }},
    {"Pointer.HorizSize", std::int32_t{4}, [](const S& s) -> TValue { return std::int32_t{s.Pointer.HorizSize}; },
     [](S& s, const TValue& v) { s.Pointer.HorizSize = I(v); }},
    {"Pointer.VertSize", std::int32_t{4}, [](const S& s) -> TValue { return std::int32_t{s.Pointer.VertSize}; },
     [](S& s, const TValue& v) { s.Pointer.VertSize = I(v); }},
    {"Pointer.Pen.Visible", true, [](const S& s) -> TValue { return s.Pointer.Pen.Visible; },
     [](S& s, const TValue& v) { s.Pointer.Pen.Visible = B(v); }},
    {"Pointer.Pen.Style", std::int32_t{0}, [](const S& s) -> TValue { return PenStyleToCode(s.Pointer.Pen.Style); },
     [](S& s, const TValue& v) { s.Pointer.Pen.Style = PenStyleFromCode(I(v)); }},
    {"Pointer.Pen.Width", std::int32_t{1}, [](const S& s) -> TValue { return std::int32_t{s.Pointer.Pen.Width}; },
     [](S& s, const TValue& v) { s.Pointer.Pen.Width = I(v); }},
    {"Pointer.Pen.Color", std::nullopt, [](const S& s) { return Col(s.Pointer.Pen.Color); },
     [](S& s, const TValue& v) { s.Pointer.Pen.Color = ToCol(v); }},
    {"Pointer.Brush.Style", std::int32_t{0}, [](const S& s) -> TValue { return static_cast<std::int32_t>(s.Pointer.Brush.Style); },
     [](S& s, const TValue& v) { s.Pointer.Brush.Style = BrushStyleFromCode(I(v)); }},
    {"Pointer.Brush.Color", std::nullopt, [](const S& s) { return Col(s.Pointer.Brush.Color); },
     [](S& s, const TValue& v) { s.Pointer.Brush.Color = ToCol(v); }},
    {"Marks.Visible", false, [](const S& s) -> TValue { return s.Marks.Visible; }, [](S& s, const TValue& v) { s.Marks.Visible = B(v); }},
    {"Marks.ArrowLength", std::int32_t{8}, [](const S& s) -> TValue { return std::int32_t{s.Marks.ArrowLength}; },
     [](S& s, const TValue& v) { s.Marks.ArrowLength = I(v); }},
    {"Marks.Angle", std::int32_t{0}, [](const S& s) -> TValue { return std::int32_t{s.Marks.Angle}; },
     [](S& s, const TValue& v) { s.Marks.Angle = I(v); }},
    {"PickDistance", std::nullopt, [](const S& s) -> TValue { return s.PickDistance(); },
     [](S& s, const TValue& v) { s.SetPickDistance(std::get<double>(v)); }},
    {"SymbolCount", std::int32_t{0}, [](const S& s) -> TValue { return s.SymbolCount(); }, [](S& s, const TValue& v) { s.SetSymbolCount(I(v)); }},
    {"ShowMarkText", false, [](const S& s) -> TValue { return s.ShowMarkText(); }, [](S& s, const TValue& v) { s.SetShowMarkText(B(v)); }},
    {"ID", std::int32_t{0}, [](const S& s) -> TValue { return s.ID(); }, [](S& s, const TValue& v) { s.SetID(I(v)); }},
    {"MarkText", std::nullopt, [](const S& s) -> TValue { return s.MarkText(); },
     [](S& s, const TValue& v) { s.SetMarkText(std::get<std::string>(v)); }},
};

// Linear, exact and case-sensitive search; a name not in the table gives nullptr, and the reader
// then skips that entry.
const TProperty* FindProperty(std::string_view name)
{
    for (const TProperty& p : kProperties) {
        if (name == p.Name) return &p;
    }
    return nullptr;
}

// The kind byte is the variant index, so TValue's alternatives must stay in AppearanceKind's
// order. The default branch serves Text, index 3.
void WriteValue(const TValue& v, TStream& stream)
{
    WriteByte(static_cast<std::uint8_t>(v.index()), stream);
    switch (v.index()) {
    case AppearanceKind::Integer:
        WriteInteger(std::get<std::int32_t>(v), stream);
        break;
    case AppearanceKind::Double:
        WriteDouble(std::get<double>(v), stream);
        break;
    case AppearanceKind::Boolean:
        WriteBoolean(std::get<bool>(v), stream);
        break;
    default:
        WriteWideText(std::get<std::string>(v), stream);
        break;
    }
}

// An unknown kind throws instead of being skipped: without the kind, the reader cannot tell how
// many bytes the value takes.
TValue ReadValue(TStream& stream)
{
    switch (ReadByte(stream)) {
    case AppearanceKind::Integer:
        return ReadInteger(stream);
    case AppearanceKind::Double:
        return ReadDouble(stream);
    case AppearanceKind::Boolean:
        return ReadBoolean(stream);
    case AppearanceKind::Text:
        return ReadWideText(stream);
    default:
        throw EFileParserException("Unknown property kind in series appearance");
    }
}

}  // namespace

// Rows without a default (title, colours, pick distance, mark text) keep their current values.
void ResetSeriesAppearanceDefaults(TKCustomLineSeries& Series)
{
    for (const TProperty& p : kProperties) {
        if (p.Default) p.Set(Series, *p.Default);
    }
}

void WriteSeriesAppearance(const TKCustomLineSeries& Series, TStream& Stream)
{
    std::int32_t count = 0;
    for (const TProperty& p : kProperties) {
        if (!p.Default || p.Get(Series) != *p.Default) ++count;
    }
    WriteInteger(count, Stream);
    for (const TProperty& p : kProperties) {
        const TValue v = p.Get(Series);
        if (p.Default && v == *p.Default) continue;
        WriteAnsiText(p.Name, Stream);
        WriteValue(v, Stream);
    }
}

void ReadSeriesAppearance(TKCustomLineSeries& Series, TStream& Stream)
{
    // Resetting first gives every defaulted row that is absent from the record its default, since
    // the writer leaves out exactly the values equal to it.
    ResetSeriesAppearanceDefaults(Series);
    const std::int32_t count = ReadInteger(Stream);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = ReadAnsiText(Stream);
        // The value is read even for an unknown name, so the stream is positioned at the next
        // entry.
        const TValue v = ReadValue(Stream);
        const TProperty* p = FindProperty(name);
        // A property of another kind than this program gives it is skipped
        // like an unknown one.
        if (p != nullptr && p->Get(Series).index() == v.index()) p->Set(Series, v);
    }
}

}  // namespace kelvix
