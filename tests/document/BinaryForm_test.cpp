/*
 * Checks the binary form of a data document. Hand-built streams of block 60 in versions 1 to 4
 * must load, with the parts each version adds and the older parts left empty. A newer version, or
 * a model-settings length beyond the stream, must throw. A document with awkward values, tags,
 * notes, model settings, a stored placement and a liquid-handler event series must come back
 * unchanged from a save and load. A save to a stream must equal a save to a file without the file
 * header. Bytes are built with TBytes and read either through LoadDataFile from a file or through
 * ReadFromBinaryStream from memory.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "DocumentTestSupport.h"
#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"
#include "import/events/LiqHndlrEventSeries.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

// Column value arrays hold a slot before row 1, written as E here; the round trip compares that
// slot as well.
const double E = kEmptyValue;

class BinaryFormTest : public DocumentTest {
protected:
    // Block 60 of the given version: one column "Time" (stored ID and
    // creation ID), rows 1.5 marked and 2.5 masked, then what the version has.
    static TBytes GridDataBlock(std::uint16_t version)
    {
        // The header text and identifier come first, as in a file on disk; the stream tests below
        // skip them.
        TBytes b;
        b.Raw("Created by Kelvix\r\n").I32(kKelvixFileID);
        b.Block(60, version);
        b.Block(50, 1).I32(1).I32(2);
        b.Block(30, 1).Block(31, 3).U16(3);
        b.U8(1).Ansi("Time").U8(0).F64(40001.0).I32(5).U8(12).F64(40000.5).I32(77);
        b.Block(32, 2).Doubles({E, 1.5, 2.5});
        b.Block(40, 2).U16(13).I32(3).U8(0).U8(2).U8(1);
        b.U16(231).U16(2 | 4);  // marked and masked rows shown
        // Notes exist only from version 2, model settings from 3 and the stored placement from 4.
        if (version >= 2) b.Block(2100, 3).U16(112).I64(13).Raw("Hello notes\r\n");
        if (version >= 3) b.Block(71, 0).I32(3).Raw({7, 8, 9});
        // The four integers are read back as top 11, width 300, left 22 and height 200, in that
        // order.
        if (version >= 4) b.U8(1).I32(11).I32(300).I32(22).I32(200).U8(1);
        return b;
    }
};

TEST_F(BinaryFormTest, OlderVersionsLoad)
{
    // Each version is written to its own file and loaded into a fresh document.
    for (std::uint16_t version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        const std::string file = Path("v" + std::to_string(version) + ".ktd");
        WriteFile(file, GridDataBlock(version).Data());
        TGridData doc;
        doc.LoadDataFile(file, "", false);

        ASSERT_EQ(doc.ColCount(), 1);
        ASSERT_EQ(doc.DataRowCount(), 2);
        const TDataColumn& col = *doc.DataColumns().GetColumnByIndex(1);
        EXPECT_EQ(col.Name(), "Time");
        EXPECT_EQ(col.CreationID(), (TColumnID{40000.5, 77}));
        // Loading keeps the creation ID but gives the column a new ID instead of the stored one.
        EXPECT_FALSE(col.ID() == (TColumnID{40001.0, 5}));  // a fresh identity
        EXPECT_EQ(col.GetValueAsDouble(2), 2.5);
        EXPECT_EQ(doc.DataColumns().GetRowTag(1), TRowTag::rtMarked);
        EXPECT_EQ(doc.DataColumns().GetRowTag(2), TRowTag::rtMasked);
        EXPECT_TRUE(doc.RowVisibility() == (TRowTags{TRowTag::rtMarked, TRowTag::rtMasked}));
        EXPECT_EQ(doc.GridRowCount(), 2);
        // Whatever the version of block 60, the file is reported as format version 2, the binary
        // form.
        EXPECT_EQ(doc.FileFormat().Version, 2);
        EXPECT_FALSE(doc.IsChanged());

        // A part the version does not carry loads as empty.
        const std::vector<std::string> notes = version >= 2 ? std::vector<std::string>{"Hello notes"} : std::vector<std::string>{};
        const std::vector<std::uint8_t> model = version >= 3 ? std::vector<std::uint8_t>{7, 8, 9} : std::vector<std::uint8_t>{};
        EXPECT_EQ(doc.Notes().Strings(), notes);
        EXPECT_EQ(doc.ModelSettings(), model);
        EXPECT_EQ(doc.HasSavedModelSettings(), version >= 3);
        const TStoredFormProps& p = doc.StoredFormProps();
        EXPECT_EQ(p.FHasStoredFormProps, version >= 4);
        if (version >= 4) {
            EXPECT_EQ(p.frmTop, 11);
            EXPECT_EQ(p.frmWidth, 300);
            EXPECT_EQ(p.frmLeft, 22);
            EXPECT_EQ(p.frmHeight, 200);
            EXPECT_TRUE(p.frmMaximized);
        }
        EXPECT_FALSE(doc.LiqHndlr().FHasLiqHndlrEventSeries);
    }
}

TEST_F(BinaryFormTest, DamagedOrNewerBlocksRaise)
{
    TBytes newer;
    // Version 6 is one above the version 5 that a save writes, so the reader refuses it.
    newer.Block(60, 6);
    TMemoryStream s1 = newer.Stream();
    TGridData doc;
    EXPECT_THROW_TEXT(doc.ReadFromBinaryStream(s1), EFileParserException, "Unimplemented version");

    // A model-settings size beyond the stream must not allocate.
    std::vector<std::uint8_t> bytes = GridDataBlock(2).Data();
    bytes[25] = 3;  // block 60 of version 3, but a huge payload size
    TBytes tail;
    // The appended block announces int32 max bytes of model settings, far more than the stream
    // holds; reading must raise EReadError instead of reserving that much.
    tail.Block(71, 0).I32(std::numeric_limits<std::int32_t>::max());
    bytes.insert(bytes.end(), tail.Data().begin(), tail.Data().end());
    // Skips the first 23 bytes, which are the 19-character header text and the 4-byte identifier,
    // so the stream starts at block 60 as ReadFromBinaryStream expects.
    TMemoryStream s2(std::vector<std::uint8_t>(bytes.begin() + 23, bytes.end()));
    TGridData doc2;
    EXPECT_THROW(doc2.ReadFromBinaryStream(s2), EReadError);
}

TEST_F(BinaryFormTest, CurrentVersionRoundTrips)
{
    TGridData doc;
    Fill(doc, 3, 5);
    TDataColumns& cols = doc.DataColumns();
    // Signed zero, infinity, the smallest denormal, a NaN with payload bits, and the empty value.
    // The comparison below is by memcmp, so each bit pattern must survive the round trip.
    const double awkward[] = {-0.0, std::numeric_limits<double>::infinity(), 5e-324, std::bit_cast<double>(0x7FF4000000000ABCULL), E};
    for (std::int32_t r = 1; r <= 5; ++r) cols.SetValueAsDouble(2, r, awkward[r - 1]);
    TDataColumn& c3 = *cols.GetColumnByIndex(3);
    c3.SetUnits("\xC2\xB5m");
    c3.SetScale(3.0);
    c3.SetOffset(4.95e6);
    c3.SetModelingID("F3");
    c3.SetXtal(2);
    cols.SetRowTag(2, TRowTag::rtMarked);
    cols.SetRowTag(4, TRowTag::rtMasked);
    // Showing untagged and masked rows hides marked row 2, so the copy shows 4 of its 5 rows.
    doc.SetRowVisibility({TRowTag::rtNone, TRowTag::rtMasked});
    doc.Notes().SetStrings({"{\\rtf1 Notes}"});
    doc.Notes().SetTag(42);
    doc.SetModelSettings({1, 2, 3, 4});
    // Read back as: present, top 10, left 20, width 640, height 480, not maximized.
    doc.SetStoredFormProps({true, 10, 20, 640, 480, false});
    auto series = std::make_unique<TNordaLiqHndlrEventSeries>(kDefaultDeadPumpVolumeUl);
    TNordaLiqPgrmEvent event;
    event.EventTime = 45000.5;
    event.Caption = "Start";
    event.Xtal = 2;
    event.Speed = 0.05;
    series->AddEvent(event);
    doc.LiqHndlr().FLiqHndlrSeriesIsNorda = true;
    // The list must exist before the series can be added to it.
    doc.CreateLiqHndlrEventSeriesList(true);
    doc.LiqHndlr().FLiqHndlrEventSeriesList->Add(std::move(series));

    doc.SetFileName(Path("round.ktd"));
    // A save writes the model settings, after which the document reports them as saved.
    ASSERT_TRUE(doc.SaveData(nullptr, 2));
    EXPECT_TRUE(doc.HasSavedModelSettings());

    TGridData copy;
    copy.LoadDataFile(Path("round.ktd"), "", false);
    ASSERT_EQ(copy.ColCount(), 3);
    ASSERT_EQ(copy.DataRowCount(), 5);
    for (std::int32_t c = 1; c <= 3; ++c) {
        const TDataColumn& a = *cols.GetColumnByIndex(c);
        const TDataColumn& b = *copy.DataColumns().GetColumnByIndex(c);
        EXPECT_EQ(b.Name(), a.Name());
        EXPECT_EQ(b.CreationID(), a.CreationID());
        EXPECT_FALSE(b.ID() == a.ID());
        // Compares six doubles, slot 0 plus rows 1 to 5, bit for bit, so -0.0 and the NaN payload
        // must match exactly.
        EXPECT_EQ(std::memcmp(a.ValuesAsDouble().data(), b.ValuesAsDouble().data(), 6 * sizeof(double)), 0) << c;
    }
    const TDataColumn& b3 = *copy.DataColumns().GetColumnByIndex(3);
    EXPECT_EQ(b3.Units(), "\xC2\xB5m");
    EXPECT_EQ(b3.Scale(), 3.0);
    EXPECT_EQ(b3.Offset(), 4.95e6);
    EXPECT_EQ(b3.ModelingID(), "F3");
    EXPECT_EQ(b3.Xtal(), 2);
    EXPECT_TRUE(std::equal(cols.RowAttributes().begin(), cols.RowAttributes().end(), copy.DataColumns().RowAttributes().begin()));
    EXPECT_TRUE(copy.RowVisibility() == (TRowTags{TRowTag::rtNone, TRowTag::rtMasked}));
    EXPECT_EQ(copy.GridRowCount(), 4);
    EXPECT_EQ(copy.Notes().Strings(), doc.Notes().Strings());
    EXPECT_EQ(copy.Notes().Tag(), 42);
    EXPECT_EQ(copy.ModelSettings(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(copy.HasSavedModelSettings());
    const TStoredFormProps& p = copy.StoredFormProps();
    EXPECT_TRUE(p.FHasStoredFormProps);
    EXPECT_EQ(p.frmTop, 10);
    EXPECT_EQ(p.frmLeft, 20);
    EXPECT_EQ(p.frmWidth, 640);
    EXPECT_EQ(p.frmHeight, 480);
    EXPECT_FALSE(p.frmMaximized);
    ASSERT_TRUE(copy.LiqHndlr().FHasLiqHndlrEventSeries);
    EXPECT_TRUE(copy.LiqHndlr().FLiqHndlrSeriesIsNorda);
    ASSERT_EQ(copy.LiqHndlr().FLiqHndlrEventSeriesList->Count(), 1);
    const auto& events = dynamic_cast<const TNordaLiqHndlrEventSeries&>(copy.LiqHndlr().FLiqHndlrEventSeriesList->Items(0)).Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0], event);
    EXPECT_FALSE(copy.IsChanged());
}

TEST_F(BinaryFormTest, StreamFormHasNoHeaderAndFileHasOne)
{
    TGridData doc;
    Fill(doc, 1, 1);
    TMemoryStream embedded;
    // A save into a stream writes no file header.
    ASSERT_TRUE(doc.SaveData(&embedded, 2));
    TBytes start;
    // The stream starts with block 60 in version 5.
    start.Block(60, 5).Block(50, 1).I32(1).I32(1);
    ASSERT_GE(embedded.Bytes().size(), start.Data().size());
    EXPECT_TRUE(std::equal(start.Data().begin(), start.Data().end(), embedded.Bytes().begin()));
    // Without a window or a stored placement: flags, notes, empty model
    // settings, no placement, no events.
    TBytes end;
    end.U16(231).U16(7).Block(2100, 4).I32(0).U16(112).I64(0).Block(71, 0).I32(0).U8(0).Block(2324, 2).U8(0);
    // Compared from the end backwards, so the stream must end with exactly these bytes.
    EXPECT_TRUE(std::equal(end.Data().rbegin(), end.Data().rend(), embedded.Bytes().rbegin()));
    EXPECT_TRUE(Prompts.Messages.empty());

    doc.SetFileName(Path("file.ktd"));
    ASSERT_TRUE(doc.SaveData(nullptr, 2));
    const std::string file = ReadFile(Path("file.ktd"));
    TBytes header;
    header.Raw("Created by Kelvix\r\n").I32(kKelvixFileID);
    // The file is the header followed by exactly the bytes of the stream save.
    EXPECT_EQ(file, std::string(header.Data().begin(), header.Data().end()) + std::string(embedded.Bytes().begin(), embedded.Bytes().end()));
}

}  // namespace
}  // namespace kelvix::testing
