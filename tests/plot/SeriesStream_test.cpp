// The stream form of series: block 31234 with the appearance record and
// the trailing line style, the drawing style code of column-bound series,
// and the reading of older and foreign blocks.

#include <gtest/gtest.h>

#include <cstring>

#include "PlotTestSupport.h"
#include "core/stream/TaggedStream.h"
#include "plot/PlotTypes.h"
#include "plot/series/KColFastLineSeries.h"
#include "plot/series/KCustomLineSeries.h"
#include "support/StreamBytes.h"

namespace kelvix {
namespace {

using testing::TBytes;

// A series that differs from the defaults in every stored property.
void Dress(TKCustomLineSeries& s)
{
    // The title's bytes above 0x7F make the round trip carry it through the wide-string kind that
    // Title uses in the block (kind 3 in the version 0 test), not just plain ASCII.
    s.Title = "F3 \xC3\xA4";  // not ASCII
    s.Color = RGBColor(10, 20, 30);
    s.SetActive(false);
    s.ShowInLegend = false;
    s.SetVertAxis(TVertAxis::aRightAxis);
    s.XValuesOrdered = false;
    s.LinePen = {RGBColor(1, 2, 3), 4, TPenStyle::psDashDot, false};
    s.Pointer.Visible = true;
    s.Pointer.Style = TSeriesPointerStyle::psDiamond;
    s.Pointer.HorizSize = 6;
    s.Pointer.VertSize = 7;
    s.Pointer.Pen = {RGBColor(4, 5, 6), 2, TPenStyle::psDot, false};
    s.Pointer.Brush = {RGBColor(7, 8, 9), TBrushStyle::bsCross};
    s.Marks = {true, 12, 90};
    // 4.25 is exact in binary, so the round trip can be checked with EXPECT_EQ on the double.
    s.SetPickDistance(4.25);
    s.SetSymbolCount(17);
    s.SetShowMarkText(true);
    s.SetID(4003);
    s.SetMarkText("mark");
}

// Compares every property Dress sets, so a property lost on either the write or the read side
// fails here.
void ExpectSameAppearance(const TKCustomLineSeries& a, const TKCustomLineSeries& b)
{
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(a.Active(), b.Active());
    EXPECT_EQ(a.ShowInLegend, b.ShowInLegend);
    EXPECT_EQ(a.VertAxis(), b.VertAxis());
    EXPECT_EQ(a.XValuesOrdered, b.XValuesOrdered);
    EXPECT_EQ(a.LinePen, b.LinePen);
    EXPECT_EQ(a.Pointer, b.Pointer);
    EXPECT_EQ(a.Marks, b.Marks);
    EXPECT_EQ(a.PickDistance(), b.PickDistance());
    EXPECT_EQ(a.SymbolCount(), b.SymbolCount());
    EXPECT_EQ(a.ShowMarkText(), b.ShowMarkText());
    EXPECT_EQ(a.ID(), b.ID());
    EXPECT_EQ(a.MarkText(), b.MarkText());
}

TEST(SeriesStreamTest, RoundTripKeepsTheAppearance)
{
    // Both a dressed and a default series are written, and the reader is always dressed first with
    // another title, so each value must come from the stream; in the default case this includes
    // defaults overwriting non-default values.
    for (bool dressed : {true, false}) {
        TKCustomLineSeries written;
        if (dressed) Dress(written);
        TMemoryStream stream;
        written.SaveToStream(stream);
        stream.Seek(0);
        TKCustomLineSeries read;
        Dress(read);
        read.Title = "other";
        read.ReadFromStream(stream, false);
        ExpectSameAppearance(read, written);
        // Nothing left unread means the reader consumed the whole block, including the trailing
        // line style.
        EXPECT_EQ(stream.Remaining(), 0);
    }
}

TEST(SeriesStreamTest, PreserveTitleKeepsTheCurrentTitle)
{
    TKCustomLineSeries written;
    written.Title = "stored";
    TMemoryStream stream;
    written.SaveToStream(stream);
    stream.Seek(0);
    TKCustomLineSeries read;
    read.Title = "mine";
    // With the preserve flag set, the stored title is read but not applied, so the current one
    // stays.
    read.ReadFromStream(stream, true);
    EXPECT_EQ(read.Title, "mine");
}

// Version 0: no trailing line style; the record's style stands, absent
// properties take their defaults, unknown ones are skipped.
TEST(SeriesStreamTest, VersionZeroLeavesTheRecordsLineStyle)
{
    // Block 31234 at version 0 holds four properties, each a name, a kind byte and a value: kind 0
    // carries an I32, kind 1 an F64 and kind 3 a wide string; the unknown "Bogus" must be skipped
    // by the size its kind implies.
    const TBytes bytes = TBytes()
                             .Block(31234, 0)
                             .I32(4)
                             .Ansi("LinePen.Style").U8(0).I32(1)
                             .Ansi("Bogus").U8(1).F64(3.5)
                             .Ansi("ID").U8(0).I32(2002)
                             .Ansi("Title").U8(3).Wide("F5");
    // SymbolCount and Pointer.Visible are set away from their defaults but are absent from the
    // block, so the expected 0 and false show that absent properties are reset rather than kept.
    TKCustomLineSeries s;
    s.SetSymbolCount(10);
    s.Pointer.Visible = true;
    TMemoryStream stream = bytes.Stream();
    s.ReadFromStream(stream, false);
    // Line style code 1 from the record maps to psDash.
    EXPECT_EQ(s.LinePen.Style, TPenStyle::psDash);
    EXPECT_EQ(s.ID(), 2002);
    EXPECT_EQ(s.Title, "F5");
    EXPECT_EQ(s.SymbolCount(), 0);
    EXPECT_FALSE(s.Pointer.Visible);
    EXPECT_EQ(stream.Remaining(), 0);

    // Version 1 ends with the line style, which wins over the record's.
    const TBytes v1 = TBytes().Block(31234, 1).I32(1).Ansi("LinePen.Style").U8(0).I32(1).I32(2);
    TMemoryStream s1 = v1.Stream();
    // The record's code 1 alone would give psDash, but the trailing code 2 replaces it and yields
    // psDot.
    s.ReadFromStream(s1, false);
    EXPECT_EQ(s.LinePen.Style, TPenStyle::psDot);
}

TEST(SeriesStreamTest, LineStyleCodes)
{
    // Each code from 0 to 8 goes through PenStyleFromCode and must come back as the last four
    // bytes the writer emits.
    for (std::int32_t code = 0; code <= 8; ++code) {
        TKCustomLineSeries s;
        s.LinePen.Style = PenStyleFromCode(code);
        TMemoryStream stream;
        s.SaveToStream(stream);
        const auto& b = stream.Bytes();
        std::int32_t last = 0;
        // memcpy reads the trailing int32 in host byte order, with no alignment requirement on the
        // buffer.
        std::memcpy(&last, b.data() + b.size() - 4, 4);
        EXPECT_EQ(last, code);
    }
    TKCustomLineSeries s;
    // Version 1, zero properties, then trailing code 9, one past the range accepted above.
    const TBytes bad = TBytes().Block(31234, 1).I32(0).I32(9);
    TMemoryStream stream = bad.Stream();
    EXPECT_THROW_TEXT(s.ReadFromStream(stream, false), Exception, "Unknown line style");
    // The writer also refuses a style value for which it has no code, rather than writing a number
    // that could not be read back.
    s.LinePen.Style = static_cast<TPenStyle>(12);
    TMemoryStream out;
    EXPECT_THROW_TEXT(s.SaveToStream(out), Exception, "Unknown line style");
}

TEST(SeriesStreamTest, ForeignBlocksAreRefused)
{
    TKCustomLineSeries s;
    // Version 2 is above the highest version read here, so it is refused even though the bytes
    // after it are well-formed.
    TMemoryStream later = TBytes().Block(31234, 2).I32(0).I32(0).Stream();
    EXPECT_THROW_TEXT(s.ReadFromStream(later, false), EFileParserException, "Unimplemented version");
    // A block number other than 31234 is refused as well.
    TMemoryStream other = TBytes().Block(31235, 1).Stream();
    EXPECT_THROW(s.ReadFromStream(other, false), EFileParserException);
    // An unknown kind byte fails with a parser error, whereas an unknown property name (Bogus
    // above) is only skipped.
    TMemoryStream badKind = TBytes().Block(31234, 1).I32(1).Ansi("ID").U8(7).I32(0).Stream();
    EXPECT_THROW(s.ReadFromStream(badKind, false), EFileParserException);
}

TEST(SeriesStreamTest, ColumnBoundSeriesWriteTheirDrawingStyleFirst)
{
    // Column-bound series write an int32 drawing-style code ahead of the series block.
    TKColFastLineSeries written;
    written.SetSameXPixDrawingStyle(TSameXPixDrawingStyle::sxpdMinAndMax);
    written.Title = "D3";
    TMemoryStream stream;
    written.SaveToStream(stream);
    // Codes are the ordinal plus one, so sxpdMinAndMax is written as 4; only the stream's first
    // byte is checked.
    EXPECT_EQ(stream.Bytes()[0], 4);  // ordinal 3 + 1
    stream.Seek(0);
    TKColFastLineSeries read;
    read.ReadFromStream(stream, false);
    EXPECT_EQ(read.StoredSameXPixDrawingStyle(), TSameXPixDrawingStyle::sxpdMinAndMax);
    EXPECT_EQ(read.Title, "D3");

    // Valid codes are 1 to 5, so 0, 6 and a negative code are each refused before any block is
    // read.
    for (std::int32_t code : {0, 6, -1}) {
        TMemoryStream bad = TBytes().I32(code).Stream();
        EXPECT_THROW_TEXT(read.ReadFromStream(bad, false), Exception, "Unimplemented drawing style");
    }
    // Every valid code survives conversion to the enum and back unchanged.
    for (std::int32_t code = 1; code <= 5; ++code) EXPECT_EQ(DrawingStyleToCode(DrawingStyleFromCode(code)), code);
    // Ordinal 5 would need code 6, which lies outside 1 to 5, so converting it to a code throws.
    EXPECT_THROW_TEXT(DrawingStyleToCode(static_cast<TSameXPixDrawingStyle>(5)), Exception, "Unimplemented drawing style");
}

}  // namespace
}  // namespace kelvix
