/*
 * Reads and writes the liquid-handler series blocks for the multi-sensor and classic instruments,
 * and provides the drawing hooks for their point series. Every event has one point in each point
 * series, coloured by the event's type. A point's x comes from the event time through TimeOffset
 * and TimeScale. Its y is set one percent up the left axis just before each drawing pass. The
 * multi-sensor kind owns a single point series; the classic kind adds one for each chart it is
 * given. Reading parses all events into a local list before it clears anything, so a stream that
 * fails partway leaves the previous events and points in place.
 */
#include "import/events/LiqHndlrEventSeries.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/stream/TaggedStream.h"
#include "import/events/EventStreamItems.h"

namespace kelvix {

namespace events_detail {

std::int32_t ReadCheckedCount(TStream& Stream, std::int64_t MinItemBytes)
{
    // The count is checked as a signed value, so a stored value with the high bit set is refused
    // here and never reaches the loop.
    const std::int32_t n = ReadInteger(Stream);
    if (n < 0) throw EReadError("Stream read error: negative item count " + std::to_string(n));
    // The product is formed in 64 bits, so even the largest int32 count cannot overflow. For
    // example, 1000 classic events need at least 45000 bytes left in the stream.
    Stream.RequireAvailable(static_cast<std::int64_t>(n) * MinItemBytes);
    return n;
}

// Each byte counts as one item, so the length is checked against what remains before the skip.
void SkipCountedBytes(TStream& Stream) { Stream.Skip(ReadCheckedCount(Stream, 1)); }

}  // namespace events_detail

using events_detail::ReadCheckedCount;

namespace {

// Smallest stored events, block header included: a multi-sensor event block
// of version 0 is only a header (it is refused after that); a classic one
// holds at least its numbers and an empty caption.
constexpr std::int64_t kMinNordaEventBytes = 4;
constexpr std::int64_t kMinClassicEventBytes = 45;

// These versions go into the headers the writers produce and are passed to ReadBlockHeader on
// reading; the readers below still handle the older layouts.
constexpr std::uint16_t kNordaSeriesVersion = 3;
constexpr std::uint16_t kNordaEventVersion = 1;
constexpr std::uint16_t kClassicSeriesVersion = 1;
constexpr std::uint16_t kClassicEventVersion = 2;

const char* const kPointSeriesTitle = "Liq Hndlr";

// Half to even, independent of the floating-point rounding mode.
double RoundHalfEven(double value)
{
    double r = std::floor(value);
    const double diff = value - r;
    // Worked values: 2.5 gives floor 2 with diff 0.5, and 2 is even, so the result stays 2. 3.5
    // gives 4. -2.5 gives floor -3, which is odd, so the result is -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

double RoundToDecimals(double value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    // For example, 12.25 with 1 decimal becomes 122.5, which rounds half-even to 122, giving 12.2.
    return RoundHalfEven(value * factor) / factor;
}

void WriteColor(TColor color, TStream& stream) { WriteInteger(static_cast<std::int32_t>(color), stream); }
TColor ReadColor(TStream& stream) { return static_cast<TColor>(ReadInteger(stream)); }
void WritePointer(TSeriesPointerStyle style, TStream& stream) { WriteWord(PointerStyleToOrdinal(style), stream); }
TSeriesPointerStyle ReadPointer(TStream& stream) { return PointerStyleFromOrdinal(ReadWord(stream)); }

// A type whose show flag is off gets psNothing, so its marker is not drawn, but its point and mark
// text stay.
TSeriesPointerStyle Shown(bool show, TSeriesPointerStyle style) { return show ? style : TSeriesPointerStyle::psNothing; }

}  // namespace

std::string PumpSpeedText(double Speed)
{
    // Decimals shrink as the speed grows: 250 gives 0, 25.37 gives 1, 2.5 gives 2, and 0.05 gives
    // 3.
    const int decimals = Speed > 100 ? 0 : Speed > 10 ? 1 : Speed > 1 ? 2 : 3;
    const double rounded = RoundToDecimals(Speed, decimals);
    std::string text;
    // The unit is chosen after rounding. For example, 0.9996 rounds to 1 and prints as "1 ml/min",
    // while 0.05 prints as "50 ul/min".
    if (rounded >= 1) {
        text = FloatToStrGeneral(rounded, 15, UserLocale().DecimalSeparator()) + " ml";
    } else {
        // + 0.0 turns a rounded -0 into 0
        text = FloatToStrGeneral(RoundHalfEven(rounded * 1000) + 0.0, 15, UserLocale().DecimalSeparator()) + " ul";
    }
    return text + "/min";
}

// ---- TCustomLiqHndlrEventSeries ------------------------------------------------

void TCustomLiqHndlrEventSeries::SetShowMarkerText(bool Value)
{
    FShowMarkerText = Value;
    // Every chart that holds a point series is repainted, so marks appear or vanish at once. Point
    // series without a chart are skipped.
    for (TEventPointSeries* series : PointSeriesList()) {
        if (series->ParentChart() != nullptr) series->ParentChart()->Repaint();
    }
}

void TCustomLiqHndlrEventSeries::SetVisible(bool Value)
{
    FSeriesVisible = Value;
    for (TEventPointSeries* series : PointSeriesList()) {
        series->SetActive(Value);
        // Legend entries are switched off whatever Value is, matching SetUpPointSeries, so event
        // markers never show in a legend.
        series->ShowInLegend = false;
    }
}

TSeriesPointerStyle TCustomLiqHndlrEventSeries::PointSeriesGetPointerStyle(TEventPointSeries& /*Sender*/, int ValueIndex)
{
    // A point series can hold more points than there are events. The guard returns psNothing for
    // such an index instead of tripping the assertion in Event.
    if (ValueIndex < 0 || ValueIndex >= Count()) return TSeriesPointerStyle::psNothing;
    return EventPointerStyle(ValueIndex);
}

std::string TCustomLiqHndlrEventSeries::PointSeriesGetMarkText(TEventPointSeries& /*Sender*/, int ValueIndex)
{
    // Texts are off by default while drawing; outside a pass (a hint) they
    // are always given.
    if (FDrawingValues && !FShowMarkerText) return {};
    // The same guard as for pointer styles gives an empty text for a point that has no event.
    if (ValueIndex < 0 || ValueIndex >= Count()) return {};
    return EventText(ValueIndex);
}

void TCustomLiqHndlrEventSeries::PointSeriesBeforeDrawValues(TEventPointSeries& Sender)
{
    if (const IEventChart* chart = Sender.ParentChart()) {
        const double minimum = chart->LeftAxisMinimum();
        // Every point gets the same height. For example, a left axis from 0 to 200 gives y = 2, so
        // markers sit just above the axis floor whatever data the chart shows. Without a chart, y
        // keeps its previous value.
        const double y = minimum + (chart->LeftAxisMaximum() - minimum) / 100;
        for (int i = 0; i < Sender.Count(); ++i) Sender.SetYValue(i, y);
    }
    // Points and events can differ in number, for instance after ReadFromStream without
    // AddEventsToSeries, so only the common prefix gets x values.
    const int n = std::min(Sender.Count(), Count());
    for (int i = 0; i < n; ++i) Sender.SetXValue(i, EventX(i));
    // The flag is set last and cleared by PointSeriesAfterDrawValues; in between, mark texts obey
    // ShowMarkerText.
    FDrawingValues = true;
}

void TCustomLiqHndlrEventSeries::PointSeriesAfterDrawValues(TEventPointSeries& /*Sender*/) { FDrawingValues = false; }

void TCustomLiqHndlrEventSeries::UpdateXValues()
{
    for (TEventPointSeries* series : PointSeriesList()) {
        const int n = std::min(series->Count(), Count());
        // Uses the same mapping as drawing. For example, with TimeOffset 10 and TimeScale 2, an
        // event at time 13 lands at x = 6.
        for (int i = 0; i < n; ++i) series->SetXValue(i, EventX(i));
    }
}

void TCustomLiqHndlrEventSeries::CopyFrom(const TCustomLiqHndlrEventSeries& Source)
{
    KX_ASSERT(typeid(Source) == typeid(*this), "Liquid handler series copied from a series of another kind");
    TMemoryStream stream;
    // Only what WriteToStream stores is copied. Marker-text and visibility state are not, and for
    // the multi-sensor kind neither are the stitch colour or the port-filled and rinse-tube
    // pointers and flags.
    Source.WriteToStream(stream);
    // The stream must be rewound to the block start before ReadFromStream parses it.
    stream.Seek(0);
    // Passing true makes every copied event get a point in each point series this object already
    // has.
    ReadFromStream(stream, true);
}

void TCustomLiqHndlrEventSeries::SetUpPointSeries(TEventPointSeries& Series, int Tag)
{
    Series.Title = kPointSeriesTitle;
    Series.LinePenVisible = false;
    Series.XValuesOrdered = false;
    Series.PointerVisible = true;
    // Because the series' events are set to this object just below, per-point styles always come
    // from EventPointerStyle; this default only covers a series whose events are later reset.
    Series.DefaultPointerStyle = TSeriesPointerStyle::psNothing;
    Series.ColorEachPoint = true;
    Series.VertAxis = TVertAxis::aLeftAxis;
    Series.ShowInLegend = false;
    Series.Marks.Visible = true;
    Series.Marks.ArrowLength = 10;
    Series.Marks.ArrowVisible = false;
    Series.Marks.Angle = 90;
    Series.Marks.Transparent = true;
    Series.Marks.TextAlignLeft = true;
    // From here on, every drawing pass of the series runs through this object's hooks, which fill
    // in y and x before values are drawn.
    Series.SetEvents(this);
    Series.Tag = Tag;
    // A point series created later follows the current visibility, not the default.
    Series.SetActive(FSeriesVisible);
}

// The list block has version 0; WriteEventListHeader follows it with the event count, which
// ReadCheckedCount then reads.
void TCustomLiqHndlrEventSeries::ReadEventListHeader(TStream& Stream) { ReadBlockHeader(kLiqPgrmEventListBlockID, 0, Stream); }

void TCustomLiqHndlrEventSeries::WriteEventListHeader(std::int32_t Count, TStream& Stream)
{
    WriteBlockHeader(kLiqPgrmEventListBlockID, 0, Stream);
    WriteInteger(Count, Stream);
}

// ---- TNordaLiqHndlrEventSeries ---------------------------------------------------

TNordaLiqHndlrEventSeries::TNordaLiqHndlrEventSeries(double ADeadPumpVolumeUl)
    : FDeadPumpVolumeUl(ADeadPumpVolumeUl), FPointSeries(std::make_unique<TEventPointSeries>())
{
    // The base class defaults all show flags to false; the multi-sensor kind turns them on.
    FShowPumpEvents = true;
    FShowPortFilledEvents = true;
    FShowFillTubeStartedEvents = true;
    FShowFillTubeStoppedEvents = true;
    FShowRinseEvents = true;
    FShowAddInPortEvents = true;
    SetUpPointSeries(*FPointSeries, kNordaPointSeriesTag);
}

TNordaLiqHndlrEventSeries::~TNordaLiqHndlrEventSeries() = default;

const TNordaLiqPgrmEvent& TNordaLiqHndlrEventSeries::Event(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Event index out of range");
    return FEvents[static_cast<std::size_t>(Index)];
}

// Events read without AddEventsToSeries have no points, so this stays false for them.
bool TNordaLiqHndlrEventSeries::HasSeriesValues() const { return Count() > 0 && FPointSeries->Count() > 0; }

void TNordaLiqHndlrEventSeries::ClearEvents()
{
    FPointSeries->ClearPoints();
    FEvents.clear();
}

void TNordaLiqHndlrEventSeries::Clear()
{
    // Detaches from the chart before freeing points, so the chart never draws a half-cleared
    // series.
    FPointSeries->SetParentChart(nullptr);
    ClearEvents();
}

void TNordaLiqHndlrEventSeries::AddEvent(const TNordaLiqPgrmEvent& AnEvent)
{
    FEvents.push_back(AnEvent);
    // x and y start at 0 and are filled in by UpdateXValues and by PointSeriesBeforeDrawValues.
    FPointSeries->AddXY(0, 0, EventColor(AnEvent));
}

void TNordaLiqHndlrEventSeries::SetChart(IEventChart* AParentChart) { FPointSeries->SetParentChart(AParentChart); }

TColor TNordaLiqHndlrEventSeries::EventColor(const TNordaLiqPgrmEvent& AnEvent) const
{
    switch (AnEvent.EventType) {
        case TNordaLiqPgrmEventType::npetStartSampleFlow: return FStartPumpColor;
        // A stop event that ends the final item takes the final-item colour instead of the stop
        // colour.
        case TNordaLiqPgrmEventType::npetStopSampleFlow: return AnEvent.FinalItem ? FFinalItemColor : FStopPumpColor;
        case TNordaLiqPgrmEventType::npetStartStitch:
        case TNordaLiqPgrmEventType::npetStopStitch: return FStitchColor;
        case TNordaLiqPgrmEventType::npetFillTubeStarted: return clGray;
        case TNordaLiqPgrmEventType::npetFillTubeStopped: return clAqua;
        // Port-filled events, and any type word outside the enum, fall through to black.
        case TNordaLiqPgrmEventType::npetPortFilled: break;
    }
    return clBlack;
}

TSeriesPointerStyle TNordaLiqHndlrEventSeries::EventPointerStyle(int Index) const
{
    switch (Event(Index).EventType) {
        case TNordaLiqPgrmEventType::npetStartSampleFlow: return Shown(FShowPumpEvents, FStartPumpPointer);
        case TNordaLiqPgrmEventType::npetStopSampleFlow: return Shown(FShowPumpEvents, FStopPumpPointer);
        case TNordaLiqPgrmEventType::npetPortFilled: return Shown(FShowPortFilledEvents, FPortFilledPointer);
        case TNordaLiqPgrmEventType::npetFillTubeStarted: return Shown(FShowFillTubeStartedEvents, FFillTubeStartedPointer);
        case TNordaLiqPgrmEventType::npetFillTubeStopped: return Shown(FShowFillTubeStoppedEvents, FFillTubeStoppedPointer);
        case TNordaLiqPgrmEventType::npetStartStitch:
        // Stitch events never get a marker, though a start-stitch event still has a text.
        case TNordaLiqPgrmEventType::npetStopStitch: break;
    }
    return TSeriesPointerStyle::psNothing;
}

std::string TNordaLiqHndlrEventSeries::EventText(int Index) const
{
    const TNordaLiqPgrmEvent& event = Event(Index);
    switch (event.EventType) {
        case TNordaLiqPgrmEventType::npetStartSampleFlow: return "Pump " + PumpSpeedText(event.Speed);
        case TNordaLiqPgrmEventType::npetStopSampleFlow: return "Pump stopped";
        case TNordaLiqPgrmEventType::npetStartStitch: return "Stitch";
        case TNordaLiqPgrmEventType::npetStopStitch: return {};
        case TNordaLiqPgrmEventType::npetPortFilled: return "Port filled";
        case TNordaLiqPgrmEventType::npetFillTubeStarted: return "Rinse port started";
        case TNordaLiqPgrmEventType::npetFillTubeStopped: return "Rinse port stopped";
    }
    return {};
}

void TNordaLiqHndlrEventSeries::ReadFromStream(TStream& Stream, bool AddEventsToSeries)
{
    const std::uint16_t version = ReadBlockHeader(kLiqHndlrSeriesBlockID, kNordaSeriesVersion, Stream);
    // Only version 3 stores the dead pump volume; older blocks keep the value passed to the
    // constructor.
    if (version >= 3) FDeadPumpVolumeUl = ReadDouble(Stream);
    FTimeOffset = ReadDouble(Stream);
    FTimeScale = ReadDouble(Stream);
    // Version 2 and later store the pump and rinse settings in the same order as WriteToStream.
    if (version >= 2) {
        FShowPumpEvents = ReadBoolean(Stream);
        FStartPumpPointer = ReadPointer(Stream);
        FStartPumpColor = ReadColor(Stream);
        FStopPumpPointer = ReadPointer(Stream);
        FStopPumpColor = ReadColor(Stream);
        FShowRinseEvents = ReadBoolean(Stream);
        FRinsePointer = ReadPointer(Stream);
        FRinseColor = ReadColor(Stream);
    } else {
        // In the older layout, two integers, a boolean and two words are read only to move the
        // stream past them.
        ReadInteger(Stream);
        ReadInteger(Stream);
        FRinseColor = ReadColor(Stream);
        FShowPumpEvents = ReadBoolean(Stream);
        FShowRinseEvents = ReadBoolean(Stream);
        ReadBoolean(Stream);
        FRinsePointer = ReadPointer(Stream);
        ReadWord(Stream);
        ReadWord(Stream);
    }
    // Both layouts end with the final-item colour and pointer.
    FFinalItemColor = ReadColor(Stream);
    FFinalItemPointer = ReadPointer(Stream);

    ReadEventListHeader(Stream);
    // The count is checked at 4 bytes per event.
    const std::int32_t count = ReadCheckedCount(Stream, kMinNordaEventBytes);
    std::vector<TNordaLiqPgrmEvent> events;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t eventVersion = ReadBlockHeader(kLiqPgrmEventBlockID, kNordaEventVersion, Stream);
        // Version 0 event blocks are refused with a parser error.
        if (eventVersion < 1) throw EFileParserException("Too low version in reading LiqPgrmEvent. This should not happen...");
        TNordaLiqPgrmEvent event;
        // The stored word is cast without a range check. Unknown values reach the fall-through
        // branches, which give black, psNothing and an empty text.
        event.EventType = static_cast<TNordaLiqPgrmEventType>(ReadWord(Stream));
        event.EventTime = ReadDouble(Stream);
        event.Caption = ReadWideText(Stream);
        event.Xtal = ReadInteger(Stream);
        event.Speed = ReadDouble(Stream);
        event.Rack = ReadInteger(Stream);
        event.Row = ReadWideChar(Stream);
        event.Col = ReadInteger(Stream);
        event.FinalItem = ReadBoolean(Stream);
        events.push_back(std::move(event));
    }

    // Clearing happens only after every event parsed, so a failing read keeps the old events and
    // points.
    ClearEvents();
    for (const TNordaLiqPgrmEvent& event : events) {
        // With AddEventsToSeries false, events are kept without points and the point series stays
        // empty.
        if (AddEventsToSeries) AddEvent(event);
        else FEvents.push_back(event);
    }
}

void TNordaLiqHndlrEventSeries::WriteToStream(TStream& Stream) const
{
    // Always writes version 3, so a block read in an older layout is written back in the newest
    // one.
    WriteBlockHeader(kLiqHndlrSeriesBlockID, kNordaSeriesVersion, Stream);
    WriteDouble(FDeadPumpVolumeUl, Stream);
    WriteDouble(FTimeOffset, Stream);
    WriteDouble(FTimeScale, Stream);
    WriteBoolean(FShowPumpEvents, Stream);
    WritePointer(FStartPumpPointer, Stream);
    WriteColor(FStartPumpColor, Stream);
    WritePointer(FStopPumpPointer, Stream);
    WriteColor(FStopPumpColor, Stream);
    WriteBoolean(FShowRinseEvents, Stream);
    WritePointer(FRinsePointer, Stream);
    WriteColor(FRinseColor, Stream);
    WriteColor(FFinalItemColor, Stream);
    WritePointer(FFinalItemPointer, Stream);

    // The list header carries the event count, followed by one event block per event.
    WriteEventListHeader(Count(), Stream);
    for (const TNordaLiqPgrmEvent& event : FEvents) {
        WriteBlockHeader(kLiqPgrmEventBlockID, kNordaEventVersion, Stream);
        WriteWord(static_cast<std::uint16_t>(event.EventType), Stream);
        WriteDouble(event.EventTime, Stream);
        WriteWideText(event.Caption, Stream);
        WriteInteger(event.Xtal, Stream);
        WriteDouble(event.Speed, Stream);
        WriteInteger(event.Rack, Stream);
        WriteWideChar(event.Row, Stream);
        WriteInteger(event.Col, Stream);
        WriteBoolean(event.FinalItem, Stream);
    }
}

// ---- TLineSeriesList ---------------------------------------------------------------

TEventPointSeries& TLineSeriesList::AddSeries(IEventChart* ParentChart)
{
    auto series = std::make_unique<TEventPointSeries>();
    // The chart adds the new series to its drawing list here.
    series->SetParentChart(ParentChart);
    FItems.push_back(std::move(series));
    // Each series lives on the heap behind its own unique_ptr, so this reference stays valid when
    // later AddSeries calls grow the vector.
    return *FItems.back();
}

TEventPointSeries& TLineSeriesList::Items(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Series index out of range");
    return *FItems[static_cast<std::size_t>(Index)];
}

// ---- TLiqHndlrEventSeries ------------------------------------------------------------

TLiqHndlrEventSeries::TLiqHndlrEventSeries()
{
    // The move-to show flag already defaults to true; only the pump and rinse flags need turning
    // on.
    FShowPumpEvents = true;
    FShowRinseEvents = true;
}

TLiqHndlrEventSeries::~TLiqHndlrEventSeries() = default;

const TLiqPgrmEvent& TLiqHndlrEventSeries::Event(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Event index out of range");
    return FEvents[static_cast<std::size_t>(Index)];
}

bool TLiqHndlrEventSeries::HasSeriesValues() const { return Count() > 0 && FSeriesList.Count() > 0; }

TEventPointSeries* TLiqHndlrEventSeries::DefaultLineSeries() const
{
    // Returns null while the series has never been given a chart.
    return FSeriesList.Count() > 0 ? &FSeriesList.Items(0) : nullptr;
}

std::vector<TEventPointSeries*> TLiqHndlrEventSeries::PointSeriesList() const
{
    std::vector<TEventPointSeries*> list;
    // The pointers stay valid until FSeriesList is cleared or destroyed.
    for (int i = 0; i < FSeriesList.Count(); ++i) list.push_back(&FSeriesList.Items(i));
    return list;
}

void TLiqHndlrEventSeries::ClearEvents()
{
    for (TEventPointSeries* series : PointSeriesList()) series->ClearPoints();
    FEvents.clear();
}

void TLiqHndlrEventSeries::Clear()
{
    // The point series stay in FSeriesList with no chart. A later SetChart for the same chart
    // finds none attached to it and adds a new series.
    for (TEventPointSeries* series : PointSeriesList()) series->SetParentChart(nullptr);
    ClearEvents();
}

void TLiqHndlrEventSeries::AddEvent(const TLiqPgrmEvent& AnEvent)
{
    FEvents.push_back(AnEvent);
    const TColor color = EventColor(AnEvent);
    // Every point series gets one point per event, so each keeps the same count as FEvents.
    for (TEventPointSeries* series : PointSeriesList()) series->AddXY(0, 0, color);
}

void TLiqHndlrEventSeries::SetChart(IEventChart* AParentChart)
{
    // A null chart is ignored; unlike the multi-sensor kind, nothing is detached.
    if (AParentChart == nullptr) return;
    for (const TEventPointSeries* series : PointSeriesList()) {
        // A chart that already holds one of this series' point series gets no second one.
        if (series->ParentChart() == AParentChart) return;
    }
    TEventPointSeries& series = FSeriesList.AddSeries(AParentChart);
    SetUpPointSeries(series, kClassicPointSeriesTag);
    // The new series catches up with the existing events, one coloured point each.
    for (const TLiqPgrmEvent& event : FEvents) series.AddXY(0, 0, EventColor(event));
}

TColor TLiqHndlrEventSeries::EventColor(const TLiqPgrmEvent& AnEvent) const
{
    switch (AnEvent.EventType) {
        // A pump event for the final item takes the final-item colour; types with no case here are
        // black.
        case kLiqPgrmPump: return AnEvent.FinalItem ? FFinalItemColor : FPumpColor;
        case kLiqPgrmMoveTo:
        case kLiqPgrmMoveTo2: return FMoveToColor;
        case kLiqPgrmRinse: return FRinseColor;
        default: return clBlack;
    }
}

TSeriesPointerStyle TLiqHndlrEventSeries::EventPointerStyle(int Index) const
{
    const TLiqPgrmEvent& event = Event(Index);
    switch (event.EventType) {
        // A final-item pump event uses the final-item marker, while the pump show flag still
        // decides whether it is drawn.
        case kLiqPgrmPump: return Shown(FShowPumpEvents, event.FinalItem ? FFinalItemPointer : FPumpPointer);
        case kLiqPgrmMoveTo:
        case kLiqPgrmMoveTo2: return Shown(FShowMoveToEvents, FMoveToPointer);
        case kLiqPgrmRinse: return Shown(FShowRinseEvents, FRinsePointer);
        default: return TSeriesPointerStyle::psNothing;
    }
}

// The mark text is the stored caption, unchanged.
std::string TLiqHndlrEventSeries::EventText(int Index) const { return Event(Index).Caption; }

void TLiqHndlrEventSeries::ReadFromStream(TStream& Stream, bool AddEventsToSeries)
{
    // Series version 0 has no final-item settings, so these keep their current values.
    const std::uint16_t version = ReadBlockHeader(kLiqHndlrSeriesBlockID, kClassicSeriesVersion, Stream);
    FTimeOffset = ReadDouble(Stream);
    FTimeScale = ReadDouble(Stream);
    FMoveToColor = ReadColor(Stream);
    FPumpColor = ReadColor(Stream);
    FRinseColor = ReadColor(Stream);
    FShowPumpEvents = ReadBoolean(Stream);
    FShowRinseEvents = ReadBoolean(Stream);
    FShowMoveToEvents = ReadBoolean(Stream);
    FRinsePointer = ReadPointer(Stream);
    FMoveToPointer = ReadPointer(Stream);
    FPumpPointer = ReadPointer(Stream);
    if (version >= 1) {
        FFinalItemColor = ReadColor(Stream);
        FFinalItemPointer = ReadPointer(Stream);
    }

    ReadEventListHeader(Stream);
    // The count is checked at 45 bytes per event.
    const std::int32_t count = ReadCheckedCount(Stream, kMinClassicEventBytes);
    std::vector<TLiqPgrmEvent> events;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t eventVersion = ReadBlockHeader(kLiqPgrmEventBlockID, kClassicEventVersion, Stream);
        TLiqPgrmEvent event;
        // Stored as a word; the instrument's types fit a byte.
        event.EventType = static_cast<std::uint8_t>(ReadWord(Stream) & 0xFF);
        event.LimitValue = ReadDouble(Stream);
        event.LimitIsVolume = ReadBoolean(Stream);
        event.Speed = ReadDouble(Stream);
        event.Rack = ReadInteger(Stream);
        event.Row = ReadInteger(Stream);
        event.DoneTime = ReadDouble(Stream);
        // Event version 0 stores the caption as ANSI text; later versions store it in wide form.
        event.Caption = eventVersion == 0 ? ReadAnsiText(Stream) : ReadWideTextAsBytes(Stream);
        // Blocks older than version 2 leave FinalItem as a new TLiqPgrmEvent has it.
        if (eventVersion >= 2) event.FinalItem = ReadBoolean(Stream);
        events.push_back(std::move(event));
    }

    ClearEvents();
    for (const TLiqPgrmEvent& event : events) {
        if (AddEventsToSeries) AddEvent(event);
        else FEvents.push_back(event);
    }
}

void TLiqHndlrEventSeries::WriteToStream(TStream& Stream) const
{
    // Always writes series version 1 and event version 2, so older blocks are upgraded on write.
    WriteBlockHeader(kLiqHndlrSeriesBlockID, kClassicSeriesVersion, Stream);
    WriteDouble(FTimeOffset, Stream);
    WriteDouble(FTimeScale, Stream);
    WriteColor(FMoveToColor, Stream);
    WriteColor(FPumpColor, Stream);
    WriteColor(FRinseColor, Stream);
    WriteBoolean(FShowPumpEvents, Stream);
    WriteBoolean(FShowRinseEvents, Stream);
    WriteBoolean(FShowMoveToEvents, Stream);
    WritePointer(FRinsePointer, Stream);
    WritePointer(FMoveToPointer, Stream);
    WritePointer(FPumpPointer, Stream);
    WriteColor(FFinalItemColor, Stream);
    WritePointer(FFinalItemPointer, Stream);

    WriteEventListHeader(Count(), Stream);
    for (const TLiqPgrmEvent& event : FEvents) {
        WriteBlockHeader(kLiqPgrmEventBlockID, kClassicEventVersion, Stream);
        // Written as a word; the reader keeps only its low byte.
        WriteWord(event.EventType, Stream);
        WriteDouble(event.LimitValue, Stream);
        WriteBoolean(event.LimitIsVolume, Stream);
        WriteDouble(event.Speed, Stream);
        WriteInteger(event.Rack, Stream);
        WriteInteger(event.Row, Stream);
        WriteDouble(event.DoneTime, Stream);
        // Captions are always written in wide form, whatever form they were read in.
        WriteWideTextAsBytes(event.Caption, Stream);
        WriteBoolean(event.FinalItem, Stream);
    }
}

// ---- TCustomLiqHndlrEventSeriesList ----------------------------------------------------

TCustomLiqHndlrEventSeries& TCustomLiqHndlrEventSeriesList::Add(std::unique_ptr<TCustomLiqHndlrEventSeries> Series)
{
    // A null series is refused by the assertion before it is stored.
    KX_ASSERT(Series != nullptr, "Series assigned");
    FItems.push_back(std::move(Series));
    return *FItems.back();
}

TCustomLiqHndlrEventSeries& TCustomLiqHndlrEventSeriesList::Items(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Series index out of range");
    return *FItems[static_cast<std::size_t>(Index)];
}

void TCustomLiqHndlrEventSeriesList::Delete(int Index)
{
    KX_ASSERT(Index >= 0 && Index < Count(), "Series index out of range");
    // Erasing destroys the series, and its point series leave their charts in their own
    // destructors. Later series move down one index.
    FItems.erase(FItems.begin() + Index);
}

}  // namespace kelvix
