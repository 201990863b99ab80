// Stream forms of the liquid-handler events: the liquid-handler block, the
// series blocks of both kinds, their older versions and corrupt input.

#include <gtest/gtest.h>

#include <string>

#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"
#include "import/events/LiqHndlrInfo.h"
#include "support/StreamBytes.h"

namespace kelvix {
namespace {

using testing::TBytes;
using PS = TSeriesPointerStyle;
using NT = TNordaLiqPgrmEventType;

// ---- Hand-built pieces ----------------------------------------------------------

// Tag 10 with a byte count and UTF-16LE (ASCII only).
TBytes& WideAsBytes(TBytes& b, const std::string& ascii)
{
    // The length field is in bytes, twice the character count, since each ASCII character becomes
    // one 16-bit unit: "Go" is written as a length of 4 followed by two units.
    b.U16(10).I32(static_cast<std::int32_t>(2 * ascii.size()));
    // Each char becomes one code unit unchanged, so only 7-bit characters come out as valid
    // UTF-16LE; callers pass plain ASCII only.
    for (char c : ascii) b.U16(static_cast<std::uint16_t>(c));
    return b;
}

// Holds the fields of one multi-sensor event block in the order NordaEvent writes them, so the
// read tests and the expected-bytes tests can share one event.
struct TNordaEventBytes {
    std::uint16_t Type;
    double Time;
    std::string Caption;
    std::int32_t Xtal;
    double Speed;
    std::int32_t Rack;
    char Row;
    std::int32_t Col;
    bool Final;
};

TBytes& NordaEvent(TBytes& b, const TNordaEventBytes& e)
{
    // Event block 4324 at version 1. The order is type, time, caption, xtal, speed, rack, row,
    // column and final flag. The row is written as a one-character wide string, and the final flag
    // as a single byte of 0 or 1.
    return b.Block(4324, 1)
        .U16(e.Type)
        .F64(e.Time)
        .Wide(e.Caption)
        .I32(e.Xtal)
        .F64(e.Speed)
        .I32(e.Rack)
        .Wide(std::string(1, e.Row))
        .I32(e.Col)
        .U8(e.Final ? 1 : 0);
}

// Type 1, time 41500.5, rack 1, row 'B', column 7, final item set. The version-2 test and the
// layout test compare against events built with these same values, so the values must stay in
// step.
const TNordaEventBytes kStopEvent{1, 41500.5, "Stop", 2, 0.0, 1, 'B', 7, true};

// A multi-sensor series of version 2 with one stop event.
TBytes& NordaSeriesV2(TBytes& b)
{
    // Series block 4323 at version 2 has no dead-pump-volume field, so a reader keeps its
    // constructor default. The block ends in list block 4325, which announces exactly one event.
    b.Block(4323, 2)
        .F64(41500.0)  // time offset
        .F64(1440.0)   // time scale
        .U8(0)         // show pump events
        .U16(4)        // start pump marker: cross
        .I32(0x111111)
        .U16(77)  // stop pump marker: unknown
        .I32(0x222222)
        .U8(0)    // show rinse events
        .U16(6)   // rinse marker: star
        .I32(0x333333)
        .I32(0x444444)  // final item colour
        .U16(12)        // final item marker: hexagon
        .Block(4325, 0)
        .I32(1);
    // The one event follows the count of 1, so ReadNorda's check that no bytes remain holds only
    // if the whole event is consumed.
    return NordaEvent(b, kStopEvent);
}

TBytes& ClassicSeriesHead(TBytes& b, std::uint16_t version)
{
    // Classic series header: offset, scale, three colours, three show flags and three marker
    // ordinals. Every version writes these in this order.
    b.Block(4323, version)
        .F64(2.0)   // time offset
        .F64(24.0)  // time scale
        .I32(0x0A0A0A)  // move to colour
        .I32(0x0B0B0B)  // pump colour
        .I32(0x0C0C0C)  // rinse colour
        .U8(0)          // show pump
        .U8(1)          // show rinse
        .U8(0)          // show move to
        .U16(2)         // rinse marker: triangle
        .U16(5)         // move to marker: diagonal cross
        .U16(8);        // pump marker: small dot
    // From version 1 on, the header also holds the final-item colour and marker (ordinal 1, read
    // back as a circle). Version 0 stops before them, so readers keep the defaults.
    if (version >= 1) b.I32(0x0D0D0D).U16(1);
    return b;
}

// Classic event numbers before the caption.
TBytes& ClassicEventHead(TBytes& b, std::uint16_t version, std::uint16_t type)
{
    // These are the fixed classic event fields: type, limit 1.5, a limit-is-volume byte of 1,
    // speed 0.25, rack 3, row 4 and done time 41000.75. The caller appends the caption itself.
    // Version 0 uses 8-bit text, version 1 wide text, and version 2 wide text plus a final-item
    // byte.
    return b.Block(4324, version).U16(type).F64(1.5).U8(1).F64(0.25).I32(3).I32(4).F64(41000.75);
}

// Reads one multi-sensor series and requires that every byte was consumed. A reader that stops
// short or reads into the next block fails here.
std::unique_ptr<TNordaLiqHndlrEventSeries> ReadNorda(const TBytes& bytes)
{
    // Older versions leave the dead volume at this constructor argument, which the version tests
    // expect to read back as 10.0.
    auto s = std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl);
    TMemoryStream stream = bytes.Stream();
    s->ReadFromStream(stream, true);
    EXPECT_EQ(stream.Remaining(), 0);
    return s;
}

// expectedRest lets a test assert how much of the block was left unread. For example, an
// acquisition-file block dated too early stops after its flag.
void ReadInfo(TLiqHndlrInfo& info, const TBytes& bytes, bool isKavelFile, TDateTime fileDate, std::int64_t expectedRest = 0)
{
    TMemoryStream stream = bytes.Stream();
    info.ReadLiqHndlrInfoFromStream(stream, isKavelFile, fileDate);
    EXPECT_EQ(stream.Remaining(), expectedRest);
}

// Runs the action and requires exactly an E whose what() matches the message. Another exception
// type propagates and fails the test, and no exception at all is reported as a failure.
template <class E, class F>
void ExpectError(F&& action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// ---- Series built in code for round trips -------------------------------------------

std::unique_ptr<TNordaLiqHndlrEventSeries> MakeNorda(double deadVolume, int events)
{
    // Every setting here differs from the constructor defaults seen in the layout test, so a round
    // trip that loses a field shows up as a mismatch.
    auto s = std::make_unique<TNordaLiqHndlrEventSeries>(deadVolume);
    s->SetTimeOffset(41000.25);
    s->SetTimeScale(86400);
    s->FShowPumpEvents = false;
    s->FStartPumpPointer = PS::psHexagon;
    s->FStartPumpColor = 0x123456;
    s->FStopPumpPointer = PS::psCross;
    s->FStopPumpColor = 0x654321;
    s->FShowRinseEvents = false;
    s->FRinsePointer = PS::psStar;
    s->FRinseColor = 0x0A0B0C;
    s->FFinalItemColor = 0x00FF00;
    s->FFinalItemPointer = PS::psDiamond;
    for (int i = 0; i < events; ++i) {
        TNordaLiqPgrmEvent e;
        // With eight events, the types run 0 to 6 and then 9, so i == 7 is the only one swapped.
        e.EventType = static_cast<NT>(i == 7 ? 9 : i);  // every type, and one this program does not know
        e.EventTime = 41000.5 + i / 24.0;
        // The caption mixes multi-byte UTF-8 sequences with ASCII, so the wide-text writer and
        // reader must convert in both directions without loss.
        e.Caption = "Probe \xC2\xB5 " + std::to_string(i) + " \xE2\x80\x93 \xC3\xA4";
        e.Xtal = i + 1;
        e.Speed = 0.05 * (i + 1);
        e.Rack = 2;
        // Row is a UTF-16 unit: 'A' for event 0 up to 'H' for event 7.
        e.Row = static_cast<char16_t>(u'A' + i);
        e.Col = 10 - i;
        // Only event 1 is final, so a flag written against the wrong event would show up in the
        // comparison.
        e.FinalItem = (i == 1);
        s->AddEvent(e);
    }
    return s;
}

void ExpectSameNorda(const TNordaLiqHndlrEventSeries& a, const TNordaLiqHndlrEventSeries& b)
{
    // The dead volume is compared too, because the newest series version writes it as the first
    // field of the block.
    EXPECT_EQ(a.FDeadPumpVolumeUl, b.FDeadPumpVolumeUl);
    EXPECT_EQ(a.TimeOffset(), b.TimeOffset());
    EXPECT_EQ(a.TimeScale(), b.TimeScale());
    EXPECT_EQ(a.FShowPumpEvents, b.FShowPumpEvents);
    EXPECT_EQ(a.FStartPumpPointer, b.FStartPumpPointer);
    EXPECT_EQ(a.FStartPumpColor, b.FStartPumpColor);
    EXPECT_EQ(a.FStopPumpPointer, b.FStopPumpPointer);
    EXPECT_EQ(a.FStopPumpColor, b.FStopPumpColor);
    EXPECT_EQ(a.FShowRinseEvents, b.FShowRinseEvents);
    EXPECT_EQ(a.FRinsePointer, b.FRinsePointer);
    EXPECT_EQ(a.FRinseColor, b.FRinseColor);
    EXPECT_EQ(a.FFinalItemColor, b.FFinalItemColor);
    EXPECT_EQ(a.FFinalItemPointer, b.FFinalItemPointer);
    EXPECT_EQ(a.Events(), b.Events());
}

std::unique_ptr<TLiqHndlrEventSeries> MakeClassic()
{
    // Every setting differs from the classic defaults written in the layout test. The six events
    // cover several types, alternating limit kinds and one final item.
    auto s = std::make_unique<TLiqHndlrEventSeries>();
    s->SetTimeOffset(-3.5);
    s->SetTimeScale(1440);
    s->FMoveToColor = 0x010203;
    s->FPumpColor = 0x040506;
    s->FRinseColor = 0x070809;
    s->FShowPumpEvents = false;
    s->FShowRinseEvents = false;
    s->FShowMoveToEvents = false;
    s->FRinsePointer = PS::psTriangle;
    s->FMoveToPointer = PS::psSmallDot;
    s->FPumpPointer = PS::psNothing;
    s->FFinalItemColor = 0x0A0B0C;
    s->FFinalItemPointer = PS::psLeftTriangle;
    // Type 0 appears first and last, so the event list has to hold two events of the same type in
    // their original order.
    const std::uint8_t types[] = {0, 1, 2, 6, 9, 0};
    for (int i = 0; i < 6; ++i) {
        TLiqPgrmEvent e;
        e.EventType = types[i];
        e.LimitValue = 1.25 * i;
        e.LimitIsVolume = (i % 2) == 0;
        e.Speed = 0.5 + i;
        e.Rack = i;
        e.Row = 8 - i;
        e.DoneTime = 41001.0 + i / 100.0;
        // Only event 2 has a caption with multi-byte UTF-8. Version 2 writes it as wide text, so
        // it must survive the conversion.
        e.Caption = i == 2 ? "Sp\xC3\xBClen \xE2\x82\xAC" : "Step " + std::to_string(i);
        e.FinalItem = (i == 5);
        s->AddEvent(e);
    }
    return s;
}

void ExpectSameClassic(const TLiqHndlrEventSeries& a, const TLiqHndlrEventSeries& b)
{
    EXPECT_EQ(a.TimeOffset(), b.TimeOffset());
    EXPECT_EQ(a.TimeScale(), b.TimeScale());
    EXPECT_EQ(a.FMoveToColor, b.FMoveToColor);
    EXPECT_EQ(a.FPumpColor, b.FPumpColor);
    EXPECT_EQ(a.FRinseColor, b.FRinseColor);
    EXPECT_EQ(a.FShowPumpEvents, b.FShowPumpEvents);
    EXPECT_EQ(a.FShowRinseEvents, b.FShowRinseEvents);
    EXPECT_EQ(a.FShowMoveToEvents, b.FShowMoveToEvents);
    EXPECT_EQ(a.FRinsePointer, b.FRinsePointer);
    EXPECT_EQ(a.FMoveToPointer, b.FMoveToPointer);
    EXPECT_EQ(a.FPumpPointer, b.FPumpPointer);
    EXPECT_EQ(a.FFinalItemColor, b.FFinalItemColor);
    EXPECT_EQ(a.FFinalItemPointer, b.FFinalItemPointer);
    EXPECT_EQ(a.Events(), b.Events());
}

TLiqHndlrInfo NordaInfo()
{
    // Three multi-sensor series: a full one with eight events, one at all defaults with no events,
    // and one with two events and a zero dead volume. Together they make empty series and zero
    // values pass through the writer and the reader.
    TLiqHndlrInfo info;
    info.CreateLiqHndlrEventSeriesList(true);
    info.FLiqHndlrSeriesIsNorda = true;
    info.FLiqHndlrEventSeriesList->Add(MakeNorda(12.5, 8));
    info.FLiqHndlrEventSeriesList->Add(std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl));
    info.FLiqHndlrEventSeriesList->Add(MakeNorda(0.0, 2));
    return info;
}

std::vector<std::uint8_t> Written(const TLiqHndlrInfo& info)
{
    TMemoryStream stream;
    // Serialises only the liquid-handler block into a fresh stream and returns its bytes.
    info.WriteLiqHndlrInfoToStream(stream);
    return stream.TakeBytes();
}

// ---- Round trips ------------------------------------------------------------------------

TEST(LiqHndlrInfoRoundTrip, MultiSensorSeriesComeBackWithTheirEventsAndSettings)
{
    const TLiqHndlrInfo source = NordaInfo();
    TLiqHndlrInfo read;
    TMemoryStream stream(Written(source));
    // With false and a date of 0.0, the data-file rules apply.
    read.ReadLiqHndlrInfoFromStream(stream, false, 0.0);
    EXPECT_EQ(stream.Remaining(), 0);

    EXPECT_TRUE(read.FHasLiqHndlrEventSeries);
    EXPECT_TRUE(read.FLiqHndlrSeriesIsNorda);
    ASSERT_NE(read.FLiqHndlrEventSeriesList, nullptr);
    ASSERT_EQ(read.FLiqHndlrEventSeriesList->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // The source list holds only multi-sensor series, so the reference cast cannot fail there.
        // On the read side, a pointer cast turns a series of the wrong kind into an assertion
        // failure.
        const auto& a = dynamic_cast<const TNordaLiqHndlrEventSeries&>(source.FLiqHndlrEventSeriesList->Items(i));
        const auto* b = dynamic_cast<const TNordaLiqHndlrEventSeries*>(&read.FLiqHndlrEventSeriesList->Items(i));
        ASSERT_NE(b, nullptr);
        ExpectSameNorda(a, *b);
        // Read series get their points at once.
        EXPECT_EQ(b->DefaultLineSeries()->Count(), b->Count());
    }
}

TEST(LiqHndlrInfoRoundTrip, ClassicSeriesComesBackWithItsEventsAndSettings)
{
    TLiqHndlrInfo source;
    source.CreateLiqHndlrEventSeriesList(true);
    source.FLiqHndlrEventSeriesList->Add(MakeClassic());
    TLiqHndlrInfo read;
    // Starting from true shows that reading a classic block clears the flag instead of leaving the
    // caller's value.
    read.FLiqHndlrSeriesIsNorda = true;  // the block decides the kind
    TMemoryStream stream(Written(source));
    read.ReadLiqHndlrInfoFromStream(stream, false, 0.0);
    EXPECT_EQ(stream.Remaining(), 0);

    EXPECT_TRUE(read.FHasLiqHndlrEventSeries);
    EXPECT_FALSE(read.FLiqHndlrSeriesIsNorda);
    ASSERT_EQ(read.FLiqHndlrEventSeriesList->Count(), 1);
    const auto* b = dynamic_cast<const TLiqHndlrEventSeries*>(&read.FLiqHndlrEventSeriesList->Items(0));
    ASSERT_NE(b, nullptr);
    ExpectSameClassic(dynamic_cast<const TLiqHndlrEventSeries&>(source.FLiqHndlrEventSeriesList->Items(0)), *b);
}

TEST(LiqHndlrSeriesCopy, CopyFromGivesTheSameSettingsAndEvents)
{
    const auto norda = MakeNorda(33.0, 5);
    TNordaLiqHndlrEventSeries nordaCopy(kDefaultDeadPumpVolumeUl);
    // This event must be dropped. The later comparison and the count of five would both fail if
    // CopyFrom appended to it.
    nordaCopy.AddEvent({});  // replaced, not appended to
    nordaCopy.CopyFrom(*norda);
    ExpectSameNorda(*norda, nordaCopy);
    // The copy's line series gets one point for each copied event.
    EXPECT_EQ(nordaCopy.DefaultLineSeries()->Count(), 5);

    const auto classic = MakeClassic();
    TLiqHndlrEventSeries classicCopy;
    classicCopy.CopyFrom(*classic);
    ExpectSameClassic(*classic, classicCopy);

    // Copying a multi-sensor series into a classic one is refused with EAssertionFailed.
    EXPECT_THROW(classicCopy.CopyFrom(*norda), EAssertionFailed);
}

// ---- Written layout ---------------------------------------------------------------------------

TEST(LiqHndlrStreamLayout, WritersProduceTheNewestBlockVersions)
{
    TLiqHndlrInfo info;
    info.CreateLiqHndlrEventSeriesList(true);
    info.FLiqHndlrSeriesIsNorda = true;
    auto norda = std::make_unique<TNordaLiqHndlrEventSeries>(12.0);
    norda->AddEvent({NT::npetStopSampleFlow, 41500.5, "Stop", 2, 0.0, 1, u'B', 7, true});
    info.FLiqHndlrEventSeriesList->Add(std::move(norda));

    TBytes expected;
    // Info block at version 2 for a multi-sensor list: has-series flag, multi-sensor flag, then
    // the series count.
    expected.Block(2324, 2).U8(1).U8(1).I32(1);
    // Series version 3 begins with the dead volume of 12.0 given to the constructor. Every later
    // setting is a constructor default.
    expected.Block(4323, 3)
        .F64(12.0)
        .F64(0.0)
        .F64(1.0)
        .U8(1)
        .U16(11)  // right triangle
        .I32(0x008000)
        .U16(10)  // left triangle
        .I32(0x0000FF)
        .U8(1)
        .U16(1)  // circle
        .I32(0x00FFFF)
        .I32(0x0000FF)
        .U16(0)  // rectangle
        .Block(4325, 0)
        .I32(1);
    // The event added above carries the same values as kStopEvent, so its bytes match.
    NordaEvent(expected, kStopEvent);
    EXPECT_EQ(Written(info), expected.Data());

    TLiqHndlrInfo classicInfo;
    classicInfo.CreateLiqHndlrEventSeriesList(true);
    auto classic = std::make_unique<TLiqHndlrEventSeries>();
    // Fields in order: type 9, limit 1.5, limit-is-volume, speed 0.25, rack 3, row 4, done time
    // 41000.75, caption and final flag. They match ClassicEventHead's fixed bytes.
    classic->AddEvent({9, 1.5, true, 0.25, 3, 4, 41000.75, "Go", true});
    classicInfo.FLiqHndlrEventSeriesList->Add(std::move(classic));

    TBytes expectedClassic;
    // A classic list has no series count in the info block. Its series block follows the two flags
    // directly.
    expectedClassic.Block(2324, 2).U8(1).U8(0);
    // The newest classic series version is 1, which adds the final-item colour and marker after
    // the three markers.
    expectedClassic.Block(4323, 1)
        .F64(0.0)
        .F64(1.0)
        .I32(0xC0C0C0)
        .I32(0x008000)
        .I32(0x00FFFF)
        .U8(1)
        .U8(1)
        .U8(1)
        .U16(1)   // rinse: circle
        .U16(11)  // move to: right triangle
        .U16(3)   // pump: down triangle
        .I32(0x0000FF)
        .U16(0)
        .Block(4325, 0)
        .I32(1);
    // Classic events are written at version 2: a wide caption followed by the final-item byte.
    ClassicEventHead(expectedClassic, 2, 9);
    WideAsBytes(expectedClassic, "Go").U8(1);
    EXPECT_EQ(Written(classicInfo), expectedClassic.Data());
}

TEST(LiqHndlrStreamLayout, NoSeriesIsWrittenAsAFalseFlag)
{
    TLiqHndlrInfo info;
    // With no series, only the block header and a zero flag are written.
    const std::vector<std::uint8_t> none = TBytes().Block(2324, 2).U8(0).Data();
    EXPECT_EQ(Written(info), none);
    // A flag whose list is missing or empty announces nothing.
    info.FHasLiqHndlrEventSeries = true;
    EXPECT_EQ(Written(info), none);
    // An empty list with the flag set still writes just the zero flag, so readers never meet a
    // count of 0 from this writer.
    info.CreateLiqHndlrEventSeriesList(true);
    EXPECT_EQ(Written(info), none);
}

TEST(LiqHndlrStreamLayout, MarkerShapesAreStoredAsOrdinals)
{
    // Ordinals are fixed numbers, separate from the enum's own values. An unknown style writes as
    // 99, and reading 13 or 99 gives psNothing.
    EXPECT_EQ(PointerStyleToOrdinal(PS::psRectangle), 0);
    EXPECT_EQ(PointerStyleToOrdinal(PS::psNothing), 9);
    EXPECT_EQ(PointerStyleToOrdinal(PS::psHexagon), 12);
    EXPECT_EQ(PointerStyleToOrdinal(static_cast<PS>(40)), 99);
    EXPECT_EQ(PointerStyleFromOrdinal(7), PS::psDiamond);
    EXPECT_EQ(PointerStyleFromOrdinal(13), PS::psNothing);
    EXPECT_EQ(PointerStyleFromOrdinal(99), PS::psNothing);
}

// ---- Older versions -----------------------------------------------------------------------------

TEST(NordaSeriesVersions, Version2KeepsTheDefaultDeadVolume)
{
    TBytes b;
    NordaSeriesV2(b);
    const auto s = ReadNorda(b);
    // Version 2 has no dead-volume field, so the constructor default stays.
    EXPECT_EQ(s->FDeadPumpVolumeUl, 10.0);
    EXPECT_EQ(s->TimeOffset(), 41500.0);
    EXPECT_EQ(s->TimeScale(), 1440.0);
    EXPECT_FALSE(s->FShowPumpEvents);
    EXPECT_EQ(s->FStartPumpPointer, PS::psCross);
    EXPECT_EQ(s->FStartPumpColor, 0x111111U);
    EXPECT_EQ(s->FStopPumpPointer, PS::psNothing);  // unknown ordinal
    EXPECT_EQ(s->FStopPumpColor, 0x222222U);
    EXPECT_FALSE(s->FShowRinseEvents);
    EXPECT_EQ(s->FRinsePointer, PS::psStar);
    EXPECT_EQ(s->FRinseColor, 0x333333U);
    EXPECT_EQ(s->FFinalItemColor, 0x444444U);
    EXPECT_EQ(s->FFinalItemPointer, PS::psHexagon);
    ASSERT_EQ(s->Count(), 1);
    // The event read at version 1 must equal the shared stop event in every field.
    const TNordaLiqPgrmEvent expected{NT::npetStopSampleFlow, 41500.5, "Stop", 2, 0.0, 1, u'B', 7, true};
    EXPECT_EQ(s->Event(0), expected);
}

TEST(NordaSeriesVersions, Versions0And1SkipTheirUnusedFields)
{
    for (std::uint16_t version : {0, 1}) {
        SCOPED_TRACE(version);
        TBytes b;
        // Versions 0 and 1 use the classic header's layout, then a final-item pair and the event
        // list. Only the rinse colour, both show flags, the rinse marker and the final-item pair
        // are kept. The other fields are read and discarded.
        b.Block(4323, version)
            .F64(3.0)
            .F64(60.0)
            .I32(-1)
            .I32(-1)  // skipped
            .I32(0x0000AA)  // rinse colour
            .U8(0)          // show pump
            .U8(1)          // show rinse
            .U8(0)          // skipped
            .U16(3)         // rinse marker: down triangle
            .U16(0xFFFF)
            .U16(0xFFFF)  // skipped
            .I32(0x0000BB)
            .U16(2)
            .Block(4325, 0)
            .I32(0);
        const auto s = ReadNorda(b);
        EXPECT_EQ(s->FDeadPumpVolumeUl, 10.0);
        EXPECT_EQ(s->TimeOffset(), 3.0);
        EXPECT_EQ(s->TimeScale(), 60.0);
        EXPECT_EQ(s->FRinseColor, 0x0000AAU);
        EXPECT_FALSE(s->FShowPumpEvents);
        EXPECT_TRUE(s->FShowRinseEvents);
        EXPECT_EQ(s->FRinsePointer, PS::psDownTriangle);
        EXPECT_EQ(s->FFinalItemColor, 0x0000BBU);
        EXPECT_EQ(s->FFinalItemPointer, PS::psTriangle);
        // Not in these versions: the defaults stay.
        EXPECT_EQ(s->FStartPumpColor, clGreen);
        EXPECT_EQ(s->FStopPumpPointer, PS::psLeftTriangle);
        EXPECT_EQ(s->Count(), 0);
    }
}

TEST(ClassicSeriesVersions, Version0WithEventsOfVersions0And1)
{
    TBytes b;
    // A classic series at version 0 has no final-item pair. Its list announces two events.
    ClassicSeriesHead(b, 0).Block(4325, 0).I32(2);
    // The reader converts this 8-bit caption, so the expected caption below is a different byte
    // sequence.
    ClassicEventHead(b, 0, 6).Ansi("Sp\xFClen");  // 8-bit text in the user's code page
    // A version-1 event stores its caption as wide text instead.
    WideAsBytes(ClassicEventHead(b, 1, 2), "Rinse");

    TLiqHndlrEventSeries s;
    TMemoryStream stream = b.Stream();
    s.ReadFromStream(stream, true);
    EXPECT_EQ(stream.Remaining(), 0);

    EXPECT_EQ(s.TimeOffset(), 2.0);
    EXPECT_EQ(s.TimeScale(), 24.0);
    EXPECT_EQ(s.FMoveToColor, 0x0A0A0AU);
    EXPECT_EQ(s.FPumpColor, 0x0B0B0BU);
    EXPECT_EQ(s.FRinseColor, 0x0C0C0CU);
    EXPECT_FALSE(s.FShowPumpEvents);
    EXPECT_TRUE(s.FShowRinseEvents);
    EXPECT_FALSE(s.FShowMoveToEvents);
    EXPECT_EQ(s.FRinsePointer, PS::psTriangle);
    EXPECT_EQ(s.FMoveToPointer, PS::psDiagCross);
    EXPECT_EQ(s.FPumpPointer, PS::psSmallDot);
    EXPECT_EQ(s.FFinalItemColor, clRed);  // not in version 0
    EXPECT_EQ(s.FFinalItemPointer, PS::psRectangle);

    ASSERT_EQ(s.Count(), 2);
    // Neither event version carries a final-item byte, so both events read back as not final.
    const TLiqPgrmEvent first{6, 1.5, true, 0.25, 3, 4, 41000.75, "Sp\xC3\xBClen", false};
    const TLiqPgrmEvent second{2, 1.5, true, 0.25, 3, 4, 41000.75, "Rinse", false};
    EXPECT_EQ(s.Event(0), first);
    EXPECT_EQ(s.Event(1), second);
}

// ---- The liquid-handler block -------------------------------------------------------------------

TEST(LiqHndlrInfoVersions, DataFileVersion0SkipsItsBytesBeforeAClassicSeries)
{
    TBytes b;
    // Info block version 0: flag, a byte count, then that many bytes, which the reader skips
    // before the series starts.
    b.Block(2324, 0).U8(1).I32(3).Raw({0xDE, 0xAD, 0x00});
    // The series is at version 1 here, so the final-item colour 0x0D0D0D and the circle marker can
    // be checked after the skip.
    ClassicSeriesHead(b, 1).Block(4325, 0).I32(1);
    ClassicEventHead(b, 0, 0).Ansi("Pump");

    TLiqHndlrInfo info;
    ReadInfo(info, b, false, 0.0);
    ASSERT_TRUE(info.FHasLiqHndlrEventSeries);
    EXPECT_FALSE(info.FLiqHndlrSeriesIsNorda);
    const auto& s = dynamic_cast<const TLiqHndlrEventSeries&>(info.FLiqHndlrEventSeriesList->Items(0));
    EXPECT_EQ(s.FFinalItemColor, 0x0D0D0DU);
    EXPECT_EQ(s.FFinalItemPointer, PS::psCircle);
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Event(0).Caption, "Pump");
}

TEST(LiqHndlrInfoVersions, DataFileVersion1HoldsOneClassicSeries)
{
    TBytes b;
    // In a data file, version 1 holds the flag followed by exactly one classic series, with no
    // count.
    b.Block(2324, 1).U8(1);
    ClassicSeriesHead(b, 1).Block(4325, 0).I32(0);
    TLiqHndlrInfo info;
    ReadInfo(info, b, false, 0.0);
    EXPECT_TRUE(info.FHasLiqHndlrEventSeries);
    EXPECT_FALSE(info.FLiqHndlrSeriesIsNorda);
    ASSERT_EQ(info.FLiqHndlrEventSeriesList->Count(), 1);
    EXPECT_NE(dynamic_cast<const TLiqHndlrEventSeries*>(&info.FLiqHndlrEventSeriesList->Items(0)), nullptr);

    // Without the flag nothing follows.
    TLiqHndlrInfo none;
    ReadInfo(none, TBytes().Block(2324, 1).U8(0), false, 0.0);
    EXPECT_FALSE(none.FHasLiqHndlrEventSeries);
    EXPECT_EQ(none.FLiqHndlrEventSeriesList, nullptr);
}

TEST(LiqHndlrInfoVersions, AcquisitionFileVersion1HoldsSeriesOnlyAfterMay2013)
{
    TBytes b;
    // An acquisition file at version 1: the reader ignores this flag and uses the file date to
    // decide whether a count and series follow.
    b.Block(2324, 1).U8(0).I32(1);  // the flag does not matter
    NordaSeriesV2(b);
    // When the date rules out series, the reader stops after the first five bytes, so the count
    // and the whole series stay unread.
    const auto blockRest = static_cast<std::int64_t>(b.Data().size()) - 5;

    struct TCase {
        TDateTime FileDate;
        bool HasSeries;
    } cases[] = {{41400.0, false}, {41399.0, false}, {41400.001, true}, {45000.0, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FileDate);
        TLiqHndlrInfo info;
        ReadInfo(info, b, true, c.FileDate, c.HasSeries ? 0 : blockRest);
        EXPECT_EQ(info.FHasLiqHndlrEventSeries, c.HasSeries);
        EXPECT_EQ(info.FLiqHndlrEventSeriesList != nullptr, c.HasSeries);
        // The multi-sensor flag is set only in the cases where series were read.
        EXPECT_EQ(info.FLiqHndlrSeriesIsNorda, c.HasSeries);
        if (c.HasSeries) {
            const auto& s = dynamic_cast<const TNordaLiqHndlrEventSeries&>(info.FLiqHndlrEventSeriesList->Items(0));
            EXPECT_EQ(s.FDeadPumpVolumeUl, 10.0);
            EXPECT_EQ(s.Count(), 1);
        }
    }

    // In a data file, version 1 means a classic series.
    TBytes data;
    // Read as a data file, the same version ignores the date and reads one classic series after
    // the flag.
    data.Block(2324, 1).U8(1);
    ClassicSeriesHead(data, 0).Block(4325, 0).I32(0);
    TLiqHndlrInfo info;
    ReadInfo(info, data, false, 45000.0);
    ASSERT_TRUE(info.FHasLiqHndlrEventSeries);
    EXPECT_NE(dynamic_cast<const TLiqHndlrEventSeries*>(&info.FLiqHndlrEventSeriesList->Items(0)), nullptr);
}

TEST(LiqHndlrInfoVersions, AcquisitionFileVersion2AlwaysHoldsMultiSensorSeries)
{
    TBytes b;
    // In an acquisition file, version 2 has no kind flag: the count follows the one flag byte, and
    // every series is multi-sensor.
    b.Block(2324, 2).U8(0).I32(2);
    NordaSeriesV2(b);
    NordaSeriesV2(b);
    TLiqHndlrInfo info;
    ReadInfo(info, b, true, 0.0);
    EXPECT_TRUE(info.FHasLiqHndlrEventSeries);
    EXPECT_TRUE(info.FLiqHndlrSeriesIsNorda);
    EXPECT_EQ(info.FLiqHndlrEventSeriesList->Count(), 2);
}

TEST(LiqHndlrInfoVersions, AcquisitionFileVersion0HoldsOneSeriesOfTheCallersKind)
{
    TBytes norda;
    // Version 0 skips its counted bytes in both file kinds. The series kind then comes from the
    // flag set before reading.
    norda.Block(2324, 0).U8(1).I32(2).Raw({1, 2});
    NordaSeriesV2(norda);
    TLiqHndlrInfo nordaInfo;
    nordaInfo.FLiqHndlrSeriesIsNorda = true;
    ReadInfo(nordaInfo, norda, true, 0.0);
    EXPECT_TRUE(nordaInfo.FLiqHndlrSeriesIsNorda);
    ASSERT_EQ(nordaInfo.FLiqHndlrEventSeriesList->Count(), 1);
    EXPECT_NE(dynamic_cast<const TNordaLiqHndlrEventSeries*>(&nordaInfo.FLiqHndlrEventSeriesList->Items(0)), nullptr);

    TBytes classic;
    // A byte count of 0 skips nothing. With the flag left false, the series is read as classic.
    classic.Block(2324, 0).U8(1).I32(0);
    ClassicSeriesHead(classic, 1).Block(4325, 0).I32(0);
    TLiqHndlrInfo classicInfo;
    ReadInfo(classicInfo, classic, true, 0.0);
    EXPECT_FALSE(classicInfo.FLiqHndlrSeriesIsNorda);
    ASSERT_EQ(classicInfo.FLiqHndlrEventSeriesList->Count(), 1);
    EXPECT_NE(dynamic_cast<const TLiqHndlrEventSeries*>(&classicInfo.FLiqHndlrEventSeriesList->Items(0)), nullptr);
}

TEST(LiqHndlrInfoVersions, AnnouncedSeriesThatEndUpEmptyReadAsNone)
{
    TLiqHndlrInfo info = NordaInfo();  // what was there goes
    // A data file announcing multi-sensor series with a count of 0. The previous list is dropped
    // and the flag cleared, instead of keeping an empty list.
    ReadInfo(info, TBytes().Block(2324, 2).U8(1).U8(1).I32(0), false, 0.0);
    EXPECT_FALSE(info.FHasLiqHndlrEventSeries);
    EXPECT_EQ(info.FLiqHndlrEventSeriesList, nullptr);

    TLiqHndlrInfo acquisition;
    // The acquisition form has one flag byte before the count and gives the same result for a
    // count of 0.
    ReadInfo(acquisition, TBytes().Block(2324, 2).U8(1).I32(0), true, 0.0);
    EXPECT_FALSE(acquisition.FHasLiqHndlrEventSeries);
    EXPECT_EQ(acquisition.FLiqHndlrEventSeriesList, nullptr);
}

TEST(LiqHndlrInfo, CreateListKeepsAnExistingListAndSetsTheFlagOnlyWhenAsked)
{
    TLiqHndlrInfo info;
    // With false, the list is created but the has-series flag stays clear.
    info.CreateLiqHndlrEventSeriesList(false);
    ASSERT_NE(info.FLiqHndlrEventSeriesList, nullptr);
    EXPECT_FALSE(info.FHasLiqHndlrEventSeries);
    info.FLiqHndlrEventSeriesList->Add(std::make_unique<TLiqHndlrEventSeries>());
    const TCustomLiqHndlrEventSeriesList* list = info.FLiqHndlrEventSeriesList.get();
    // A second call keeps the existing list and its series, and only sets the flag.
    info.CreateLiqHndlrEventSeriesList(true);
    EXPECT_EQ(info.FLiqHndlrEventSeriesList.get(), list);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(info.FHasLiqHndlrEventSeries);
}

// ---- Errors and corrupt input -------------------------------------------------------------------

TEST(LiqHndlrStreamErrors, MultiSensorEventOfVersion0IsRefused)
{
    TBytes b;
    // A valid version-3 header and a list of one event, but the event block is at version 0, which
    // the multi-sensor reader refuses.
    b.Block(4323, 3).F64(10).F64(0).F64(1).U8(1).U16(0).I32(0).U16(0).I32(0).U8(1).U16(0).I32(0).I32(0).U16(0);
    b.Block(4325, 0).I32(1).Block(4324, 0);
    TNordaLiqHndlrEventSeries s(kDefaultDeadPumpVolumeUl);
    ExpectError<EFileParserException>(
        [&] {
            TMemoryStream stream = b.Stream();
            s.ReadFromStream(stream, true);
        },
        "Too low version in reading LiqPgrmEvent. This should not happen...");
}

TEST(LiqHndlrStreamErrors, VersionsBeyondTheReadersAreUnimplemented)
{
    TBytes nordaEventList;
    // Each case below is valid up to one block whose version is past what its reader knows: series
    // 4, list 1, event 2, classic series 2 and classic event 3.
    nordaEventList.Block(4323, 2).F64(0).F64(1).U8(1).U16(0).I32(0).U16(0).I32(0).U8(1).U16(0).I32(0).I32(0).U16(0);
    // The copy is taken before the list is appended, so the two multi-sensor cases share this
    // header and differ only in what follows it.
    TBytes nordaEvent = nordaEventList;
    nordaEventList.Block(4325, 1).I32(0);
    nordaEvent.Block(4325, 0).I32(1).Block(4324, 2);
    TBytes classicEvent;
    ClassicSeriesHead(classicEvent, 1).Block(4325, 0).I32(1);
    ClassicEventHead(classicEvent, 3, 0).Ansi("x");

    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Classic;
    } cases[] = {
        {"norda series v4", TBytes().Block(4323, 4), false},
        {"norda event list v1", nordaEventList, false},
        {"norda event v2", nordaEvent, false},
        {"classic series v2", TBytes().Block(4323, 2), true},
        {"classic event v3", classicEvent, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TCustomLiqHndlrEventSeries> s;
        if (c.Classic) s = std::make_unique<TLiqHndlrEventSeries>();
        else s = std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl);
        ExpectError<EFileParserException>(
            [&] {
                TMemoryStream stream = c.Bytes.Stream();
                s->ReadFromStream(stream, true);
            },
            "Unimplemented version");
    }
    TLiqHndlrInfo info;
    // Info block version 3 is past the newest one, 2.
    ExpectError<EFileParserException>([&] { ReadInfo(info, TBytes().Block(2324, 3).U8(0), false, 0.0); }, "Unimplemented version");
    // A wrong block tag is reported with both the expected tag and the tag found.
    ExpectError<EFileParserException>([&] { ReadInfo(info, TBytes().Block(2323, 2).U8(0), false, 0.0); },
                                      "Expected \"2324\" but read \"2323\" when parsing stream");
}

TEST(LiqHndlrStreamErrors, CountsBeyondTheDataAreRefusedBeforeAnythingIsBuilt)
{
    const std::string endOfData = "Stream read error: unexpected end of data";
    TLiqHndlrInfo info;
    // A count of 0x7FFFFFFF with nothing behind it fails as an end of data.
    ExpectError<EReadError>([&] { ReadInfo(info, TBytes().Block(2324, 2).U8(1).U8(1).I32(0x7FFFFFFF), false, 0.0); }, endOfData);
    // A negative count is reported with its own message naming the value.
    ExpectError<EReadError>([&] { ReadInfo(info, TBytes().Block(2324, 2).U8(0).I32(-5), true, 0.0); },
                            "Stream read error: negative item count -5");
    // In version 0, the count of bytes to skip is checked the same way: 1000 are announced and two
    // are present.
    ExpectError<EReadError>([&] { ReadInfo(info, TBytes().Block(2324, 0).U8(1).I32(1000).Raw({1, 2}), false, 0.0); }, endOfData);
    ExpectError<EReadError>([&] { ReadInfo(info, TBytes().Block(2324, 0).U8(1).I32(-1), false, 0.0); },
                            "Stream read error: negative item count -1");

    TBytes classic;
    // The classic event count is checked too: 0x40000000 events are announced and none are
    // present.
    ClassicSeriesHead(classic, 1).Block(4325, 0).I32(0x40000000);
    TLiqHndlrEventSeries s;
    ExpectError<EReadError>(
        [&] {
            TMemoryStream stream = classic.Stream();
            s.ReadFromStream(stream, true);
        },
        endOfData);
}

TEST(LiqHndlrStreamErrors, EveryTruncationFailsAndLeavesTheDocumentAsItWas)
{
    TLiqHndlrInfo classicSource;
    classicSource.CreateLiqHndlrEventSeriesList(true);
    classicSource.FLiqHndlrEventSeriesList->Add(MakeClassic());
    // One multi-sensor and one classic block, so every read path is cut off at each possible
    // length.
    const std::vector<std::uint8_t> blocks[] = {Written(NordaInfo()), Written(classicSource)};
    for (const auto& full : blocks) {
        // Every prefix, from empty to one byte short, must throw.
        for (std::size_t n = 0; n < full.size(); ++n) {
            // A fresh full document for each cut lets the checks below show that the failed read
            // left the flags and all three series in place.
            TLiqHndlrInfo info = NordaInfo();
            TMemoryStream stream(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
            EXPECT_THROW(info.ReadLiqHndlrInfoFromStream(stream, false, 0.0), Exception) << n;
            EXPECT_TRUE(info.FHasLiqHndlrEventSeries);
            EXPECT_TRUE(info.FLiqHndlrSeriesIsNorda);
            ASSERT_NE(info.FLiqHndlrEventSeriesList, nullptr);
            EXPECT_EQ(info.FLiqHndlrEventSeriesList->Count(), 3);
        }
    }
}

TEST(LiqHndlrStreamErrors, WritingAListOfTheWrongKindIsAContractViolation)
{
    TLiqHndlrInfo info;
    info.CreateLiqHndlrEventSeriesList(true);
    // The flag says multi-sensor while the list holds a classic series, so writing must fail on
    // the assertion.
    info.FLiqHndlrSeriesIsNorda = true;
    info.FLiqHndlrEventSeriesList->Add(std::make_unique<TLiqHndlrEventSeries>());
    TMemoryStream stream;
    EXPECT_THROW(info.WriteLiqHndlrInfoToStream(stream), EAssertionFailed);
}

}  // namespace
}  // namespace kelvix
