/*
 * Exercises the classic acquisition-file reader with byte streams built by hand through TBytes
 * helpers and with files made by the synthetic writer. The hand-built helpers (Header, FileInfo,
 * XtalData, Harmonic, NoTemperature, InstrumentBlock) each append to one TBytes and return it, so
 * they must be chained in the order the blocks appear in a file. Tests check the names, order,
 * scale, offset and units of the sensor, optical and temperature columns, the header, notes and
 * instrument records of each block version, and how cut or damaged files are reported and what of
 * them is kept. The fixture resets DocumentPreferences before each test and restores the saved
 * ones afterwards, so preference changes don't leak between tests. The last tests write temporary
 * files and open them through LoadDataFile, with fake prompts capturing the messages.
 */
#include "import/classic/KavelFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/Errors.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "core/stream/TaggedStream.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "support/Fakes.h"
#include "support/StreamBytes.h"

namespace kelvix {
namespace {

using testing::TBytes;

// Start of acquisition as a day count; the tests expect the scaled time offset to be kT0 * 86400
// seconds.
constexpr double kT0 = 45000.5;
// One second expressed in days, so i * kSecond places rows one second apart, which scaling turns
// into steps of 1.0 s.
constexpr double kSecond = 1.0 / 86400.0;

// Tests change the import preferences; every test starts from the defaults.
class KavelFileReaderTest : public ::testing::Test {
protected:
    // The default preferences scale automatically with time format 0, which the tests expect to
    // give seconds.
    void SetUp() override { DocumentPreferences() = TDocumentPreferences{}; }
    // FSaved was filled when the fixture was constructed, which gtest does before SetUp, so it
    // holds the preferences from before the reset.
    void TearDown() override { DocumentPreferences() = FSaved; }

    // Column indices start at 1, so a 0 index means the name is missing and is turned into an
    // exception. Where a name occurs twice (Time_1 in the optical test) the lookup picks only one,
    // so those tests fetch columns by position instead.
    TDataColumn& Col(const std::string& name)
    {
        const std::int32_t i = FDoc.DataColumns().GetColumnIndex(name);
        if (i == 0) throw std::runtime_error("no column " + name);
        return *FDoc.DataColumns().GetColumnByIndex(i);
    }
    // Names in column order, which is what the order checks compare against.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        FDoc.DataColumns().GetColumnNames(names);
        return names;
    }
    // Reads from a fresh memory stream over the built bytes into FDoc and returns the reader's
    // success flag.
    bool Load(const TBytes& bytes)
    {
        TMemoryStream stream = bytes.Stream();
        return LoadOvoKavelStream(FDoc, stream);
    }

    TGridData FDoc;

private:
    TDocumentPreferences FSaved = DocumentPreferences();
};

// ---- Hand-built files -------------------------------------------------------

struct THarmonic {
    // Harmonic index; its columns use overtone 2 * H + 1, e.g. H = 1 gives F_x:3 and D_x:3.
    std::int32_t H;
    // Each section is a 0-based start row and a length; values are taken from the arrays in
    // section order.
    std::vector<TAcqSection> Sections;
    // Parallel arrays of equal length: one time, frequency and dissipation per covered row.
    std::vector<double> Times, F, D;
};

// The text line and integer that come before the file information; tests that read the file
// information alone leave them out.
TBytes& Header(TBytes& b)
{
    return b.Raw("Created by Kavel\r\n").I32(40000);
}

TBytes& FileInfo(TBytes& b, std::uint16_t version, double start = kT0)
{
    // Chamber type 3 and instrument family 1 are what the header test expects back, followed by
    // block 2010 of the given version and the chamber ID.
    b.I32(3).I32(1).Block(2010, version).Ansi("Chamber-7");
    // Only versions below 6 store a start time; for version 6 the reader reports 0 and times are
    // measured from 0.
    if (version < 6) b.F64(start);
    // The trailing fields must be consumed exactly, which the header test checks by reading a
    // sentinel word after them.
    return b.U16(20).I32(2).Ansi("[Acq]").Ansi("Operator=x");
}

TBytes& Harmonic(TBytes& b, const THarmonic& h)
{
    // Block 2050 version 0, then harmonic index, value count and section count.
    b.Block(2050, 0).I32(h.H).I32(static_cast<std::int32_t>(h.Times.size())).I32(static_cast<std::int32_t>(h.Sections.size()));
    // Start and length of each section.
    for (const TAcqSection& s : h.Sections) b.I32(s.Start).I32(s.Length);
    // The arrays are written only when there is at least one section, so a section-less harmonic
    // carries no values.
    if (!h.Sections.empty()) b.Doubles(h.Times).Doubles(h.F).Doubles(h.D);
    return b;
}

// One section of n rows from row 1; value i of every array derives from i.
THarmonic Simple(std::int32_t h, std::int32_t n)
{
    // One section starting at row 0 and covering n rows.
    THarmonic r{h, {{0, n}}, {}, {}, {}};
    for (std::int32_t i = 0; i < n; ++i) {
        r.Times.push_back(kT0 + i * kSecond);
        // Frequency starts near (2h + 1) * 4.95e6 and falls by 6 per row; after division by the
        // overtone, h = 1 gives a shift of -2 per row.
        r.F.push_back((2 * h + 1) * 4.95e6 - 6.0 * i);
        // Dissipation rises by 0.5 per row from 100 + h.
        r.D.push_back(100.0 + h + 0.5 * i);
    }
    return r;
}

// Block 2020 (given version) with sensors whose blocks 2030 (version 1)
// hold the given harmonics.
TBytes& XtalData(TBytes& b, std::uint16_t version, std::int32_t rows, const std::vector<std::vector<THarmonic>>& sensors)
{
    // Sensor count comes first.
    b.Block(2020, version).I32(static_cast<std::int32_t>(sensors.size()));
    // Version 1 and later store the row count once, minus one: rows = 4 writes 3. Version 0 omits
    // it, and the rows then come from the sections.
    if (version >= 1) b.I32(rows - 1);
    // Sensor IDs 1 to n.
    for (std::size_t s = 0; s < sensors.size(); ++s) b.I32(static_cast<std::int32_t>(s + 1));
    for (const std::vector<THarmonic>& harmonics : sensors) {
        // Each sensor is a block 2030 version 1 with its harmonic count and no row count of its
        // own.
        b.Block(2030, 1).I32(static_cast<std::int32_t>(harmonics.size()));
        for (const THarmonic& h : harmonics) Harmonic(b, h);
    }
    return b;
}

TBytes& NoTemperature(TBytes& b)
{
    // Empty blocks 2012, 2013 and 2014, for files whose file-information version puts temperature
    // blocks after the sensor data, as version 1 and later do in these tests.
    return b.Block(2012, 0).Block(2013, 0).I32(0).Block(2014, 0).I32(0);
}

TEST_F(KavelFileReaderTest, TwoSensorsWithThreeHarmonicsGiveFourteenColumnsInOrder)
{
    TBytes b;
    FileInfo(Header(b), 0);
    // Two sensors, three harmonics each, four rows named once in block 2020 version 1.
    XtalData(b, 1, 4, {{Simple(0, 4), Simple(1, 4), Simple(2, 4)}, {Simple(0, 4), Simple(1, 4), Simple(2, 4)}});
    ASSERT_TRUE(Load(b));
    // Each sensor gets a time column followed by F/D pairs for overtones 1, 3 and 5.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Time_1", "F_1:1", "D_1:1", "F_1:3", "D_1:3", "F_1:5", "D_1:5", "Time_2", "F_2:1", "D_2:1",
                                                 "F_2:3", "D_2:3", "F_2:5", "D_2:5"}));
    EXPECT_EQ(FDoc.DataColumns().RowCount(), 4);
    // Columns 1-7 belong to sensor 1 and 8-14 to sensor 2.
    for (std::int32_t c = 1; c <= 14; ++c) {
        const TDataColumn& col = *FDoc.DataColumns().GetColumnByIndex(c);
        EXPECT_EQ(col.Xtal(), c <= 7 ? 1 : 2) << col.Name();
        EXPECT_EQ(col.ModelType(), 1) << col.Name();
    }
    // The modeling ID drops the sensor number: letter plus overtone, or just "Time".
    EXPECT_EQ(Col("D_2:5").ModelingID(), "D5");
    EXPECT_EQ(Col("F_1:3").ModelingID(), "F3");
    EXPECT_EQ(Col("Time_2").ModelingID(), "Time");
    EXPECT_EQ(Col("D_1:1").Units(), "u");
    EXPECT_EQ(Col("F_2:1").Units(), "Hz");
}

TEST_F(KavelFileReaderTest, ShiftsAreStoredPerOvertoneFromTheFirstValue)
{
    TBytes b;
    FileInfo(Header(b), 0);
    // Two rows 90 s apart; the frequency drops by 30 at overtone 3.
    THarmonic h{1, {{0, 2}}, {kT0, kT0 + 90 * kSecond}, {4.95E6, 4.95E6 - 30}, {10.0, 12.5}};
    // Block 2020 version 0 with rows 0: the row count comes from the section alone.
    XtalData(b, 0, 0, {{h}});
    ASSERT_TRUE(Load(b));

    const TDataColumn& f = Col("F_1:3");
    EXPECT_EQ(f.GetValueAsDouble(1), 0.0);
    // Frequencies are stored as shifts from the first value divided by the overtone: (4.95e6 - 30
    // - 4.95e6) / 3 = -10.
    EXPECT_EQ(f.GetValueAsDouble(2), -10.0);
    // The overtone is kept in Scale and the first frequency in Offset; the caption shows the scale
    // in its units.
    EXPECT_EQ(f.Scale(), 3.0);
    EXPECT_EQ(f.Offset(), 4.95E6);
    EXPECT_EQ(f.GetAxisCaption(), "F_1:3 [3 * Hz]");

    const TDataColumn& d = Col("D_1:3");
    EXPECT_EQ(d.GetValueAsDouble(1), 0.0);
    // Dissipation shifts are not divided: 12.5 - 10.0 = 2.5.
    EXPECT_EQ(d.GetValueAsDouble(2), 2.5);
    EXPECT_EQ(d.Scale(), 1E-6);
    // The dissipation offset is the first value times the 1e-6 scale.
    EXPECT_DOUBLE_EQ(d.Offset(), 10.0 * 1E-6);

    const TDataColumn& t = Col("Time_1");
    EXPECT_EQ(t.Units(), "s");
    EXPECT_EQ(t.Scale(), 1.0);
    EXPECT_DOUBLE_EQ(t.Offset(), kT0 * 86400.0);
    EXPECT_NEAR(t.GetValueAsDouble(1), 0.0, 1e-5);
    // The second time, 90 * kSecond days after the start, becomes 90 s.
    EXPECT_NEAR(t.GetValueAsDouble(2), 90.0, 1e-5);
    EXPECT_EQ(t.Xtal(), 1);
}

TEST_F(KavelFileReaderTest, WithoutAutoScalingValuesStayAsRead)
{
    DocumentPreferences().DoNotAutoScaleKavel401Files = true;
    // With scaling off, the time-format preference has no effect, as the "days" units below show.
    DocumentPreferences().DefaultKavel401TimeFormat = 1;  // ignored without scaling
    TBytes b;
    FileInfo(Header(b), 0);
    THarmonic h{1, {{0, 2}}, {kT0, kT0 + 0.5}, {4.95E6, 4.95E6 - 30}, {10.0, 12.5}};
    XtalData(b, 0, 0, {{h}});
    ASSERT_TRUE(Load(b));
    // Frequencies keep their read values with scale 1 and offset 0.
    EXPECT_EQ(Col("F_1:3").GetValueAsDouble(2), 4.95E6 - 30);
    EXPECT_EQ(Col("F_1:3").Scale(), 1.0);
    EXPECT_EQ(Col("F_1:3").Offset(), 0.0);
    EXPECT_EQ(Col("D_1:3").GetValueAsDouble(2), 12.5);
    // Dissipation keeps its 1e-6 scale even without auto scaling, but no offset.
    EXPECT_EQ(Col("D_1:3").Scale(), 1E-6);
    EXPECT_EQ(Col("D_1:3").Offset(), 0.0);
    EXPECT_EQ(Col("Time_1").GetValueAsDouble(2), kT0 + 0.5);
    EXPECT_EQ(Col("Time_1").Units(), "days");
    EXPECT_EQ(Col("Time_1").ModelingID(), "Time");
}

TEST_F(KavelFileReaderTest, TimeFormatFollowsThePreference)
{
    struct TCase {
        int Format;
        bool NoScaling;
        // The value shown for a time one hour after kT0 once the format is applied.
        double Shown;  // of t0 + 1 hour
        const char* Units;
        double Offset;
    };
    // Format 0 gives 3600 s, 1 gives 60 minutes, 2 gives 1 hour. Format 7 and the no-scaling case
    // leave the day count unchanged, the first with empty units and the second labelled "days".
    const TCase cases[] = {
        {0, false, 3600.0, "s", kT0 * 86400.0}, {1, false, 60.0, "minutes", kT0 * 1440.0},
        {2, false, 1.0, "hrs", kT0 * 24.0},     {7, false, kT0 + 1.0 / 24, "", 0.0},  // unknown unit: left as it is
        {0, true, kT0 + 1.0 / 24, "days", 0.0},
    };
    for (const TCase& c : cases) {
        DocumentPreferences().DefaultKavel401TimeFormat = c.Format;
        DocumentPreferences().DoNotAutoScaleKavel401Files = c.NoScaling;
        // A two-row column with only row 1 set, to show that empty rows are not converted.
        TDataColumn column("t", nullptr, 2);
        column.SetValueAsDouble(1, kT0 + 1.0 / 24);
        // Converts the time to elapsed time from kT0 in the chosen unit, e.g. (1 / 24) day * 1440
        // = 60 minutes, and stores kT0 in that unit as the offset.
        SetTimeFormatForKavel401File(column, kT0);
        EXPECT_NEAR(column.GetValueAsDouble(1), c.Shown, 1e-6) << c.Format;
        EXPECT_FALSE(column.GetHasValue(2)) << "empty rows stay empty";
        EXPECT_EQ(column.Units(), c.Units) << c.Format;
        // Scale stays 1 in every case; the unit factor is applied to the values and to the offset.
        EXPECT_EQ(column.Scale(), 1.0) << c.Format;
        EXPECT_DOUBLE_EQ(column.Offset(), c.Offset) << c.Format;
        EXPECT_EQ(column.ModelingID(), "Time");
        EXPECT_EQ(column.ModelType(), 1);
    }
}

TEST_F(KavelFileReaderTest, MinutesPreferenceOnALoadedFile)
{
    DocumentPreferences().DefaultKavel401TimeFormat = 1;
    TBytes b;
    FileInfo(Header(b), 0);
    // Second row one hour after the first, so in minutes it reads 60.
    XtalData(b, 0, 0, {{THarmonic{0, {{0, 2}}, {kT0, kT0 + 1.0 / 24}, {5e6, 5e6}, {1, 1}}}});
    ASSERT_TRUE(Load(b));
    EXPECT_NEAR(Col("Time_1").GetValueAsDouble(2), 60.0, 1e-6);
    EXPECT_EQ(Col("Time_1").Units(), "minutes");
}

TEST_F(KavelFileReaderTest, FileInformationOfEveryVersion)
{
    // Every supported file-information version from 0 to 6.
    for (std::uint16_t version = 0; version <= 6; ++version) {
        TBytes b;
        // No Header, because the function reads only the file-information block.
        FileInfo(b, version);
        b.U16(0xBEEF);  // what follows must not be touched
        TMemoryStream s = b.Stream();
        const TKavel401FileHeader header = ReadKavelFileInfoFromStream(s);
        EXPECT_EQ(header.Version, version);
        EXPECT_EQ(header.ChamberType, 3);
        EXPECT_EQ(header.InstrFamily, 1);
        EXPECT_EQ(header.ChamberID, "Chamber-7");
        // Versions below 6 carry the start time; version 6 yields 0.
        EXPECT_EQ(header.StartAcqTime, version < 6 ? kT0 : 0.0);
        // Reading the sentinel shows the reader stopped exactly at the end of the file
        // information.
        EXPECT_EQ(ReadWord(s), 0xBEEF);
    }
    TBytes b;
    // Version 7 is past the supported range and throws EFileParserException.
    FileInfo(b, 7);
    TMemoryStream s = b.Stream();
    EXPECT_THROW(ReadKavelFileInfoFromStream(s), EFileParserException);
}

TEST_F(KavelFileReaderTest, RowCountsOfBothSensorBlockForms)
{
    // 2020 v0 with 2030 v0: the sensor block names the row count; a later
    // block can only raise it.
    TBytes b;
    FileInfo(Header(b), 0);
    // Block 2020 version 0: two sensors, IDs 1 and 2, no row count.
    b.Block(2020, 0).I32(2).I32(1).I32(2);
    b.Block(2030, 0).I32(1).I32(5);  // 6 rows
    // The harmonic fills only 3 of sensor 1's 6 rows.
    Harmonic(b, Simple(0, 3));
    b.Block(2030, 0).I32(0).I32(1);  // 2 rows, no harmonics
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(FDoc.DataColumns().RowCount(), 6);
    // Sensor 2 has no harmonics, so it gets no columns, not even a time column.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Time_1", "F_1:1", "D_1:1"}));
    // Rows beyond the section stay empty.
    EXPECT_FALSE(Col("F_1:1").GetHasValue(4));

    // 2020 v1 names it once for all sensors.
    TGridData doc;
    TBytes c;
    FileInfo(Header(c), 0);
    // Nine rows are named once (written as 8), though the section covers only 3; the document
    // still has 9.
    XtalData(c, 1, 9, {{Simple(0, 3)}});
    TMemoryStream s = c.Stream();
    ASSERT_TRUE(LoadOvoKavelStream(doc, s));
    EXPECT_EQ(doc.DataColumns().RowCount(), 9);
}

TEST_F(KavelFileReaderTest, SectionsPlaceValuesAndLaterHarmonicsOnlyFillMissingTimes)
{
    TBytes b;
    FileInfo(Header(b), 0);
    // Harmonic 0 at rows 1-2 and 5; harmonic 1 at rows 2-4, its time of row
    // 2 differs and must not replace the first.
    const THarmonic h0{0, {{0, 2}, {3, 0}, {4, 1}}, {kT0, kT0 + 1 * kSecond, kT0 + 4 * kSecond}, {5e6, 5e6 - 1, 5e6 - 4}, {1, 2, 5}};
    // Harmonic 1 fills rows 2-4; its row-2 time is 1.5 s, unlike harmonic 0's 1 s.
    const THarmonic h1{1, {{1, 3}}, {kT0 + 1.5 * kSecond, kT0 + 2 * kSecond, kT0 + 3 * kSecond}, {15e6, 15e6 - 3, 15e6 - 6}, {7, 8, 9}};
    XtalData(b, 1, 5, {{h0, h1}});
    ASSERT_TRUE(Load(b));
    const TDataColumn& t = Col("Time_1");
    // Row r reads r - 1 s: rows 1, 2 and 5 come from harmonic 0 and rows 3-4 from harmonic 1,
    // whose row-2 time was not used.
    for (std::int32_t row = 1; row <= 5; ++row) EXPECT_NEAR(t.GetValueAsDouble(row), row - 1.0, 1e-5) << row;
    const TDataColumn& f1 = Col("F_1:1");
    // (5e6 - 1 - 5e6) / 1 = -1.
    EXPECT_EQ(f1.GetValueAsDouble(2), -1.0);
    // Row 3 is not covered by any section of harmonic 0.
    EXPECT_FALSE(f1.GetHasValue(3));
    EXPECT_EQ(f1.GetValueAsDouble(5), -4.0);
    const TDataColumn& f3 = Col("F_1:3");
    EXPECT_FALSE(f3.GetHasValue(1));
    EXPECT_EQ(f3.GetValueAsDouble(2), 0.0);
    // Shifts are relative to harmonic 1's own first value at row 2: (15e6 - 6 - 15e6) / 3 = -2 at
    // row 4.
    EXPECT_EQ(f3.GetValueAsDouble(4), -2.0);
    // 9 - 7 = 2.
    EXPECT_EQ(Col("D_1:3").GetValueAsDouble(4), 2.0);
}

TEST_F(KavelFileReaderTest, SectionsRaiseTheRowCountAndSurplusValuesAreSkipped)
{
    TBytes b;
    // File-information version 1 expects temperature blocks after the sensors, which NoTemperature
    // provides.
    FileInfo(Header(b), 1);
    // Sections cover 3 rows but the arrays hold 5 values.
    THarmonic h{0, {{0, 3}}, {kT0, kT0, kT0, kT0, kT0}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}};
    XtalData(b, 0, 0, {{h}});
    NoTemperature(b);
    ASSERT_TRUE(Load(b));
    // The rows come from the sections (3), not from the five array values.
    EXPECT_EQ(FDoc.DataColumns().RowCount(), 3);
    // Row 3 holds 3 - 1 = 2; values 4 and 5 are not placed, yet the load succeeds with the
    // temperature blocks after them, so they are still read past.
    EXPECT_EQ(Col("F_1:1").GetValueAsDouble(3), 2.0);
}

TEST_F(KavelFileReaderTest, HarmonicsWithoutSectionsAddNoColumns)
{
    TBytes b;
    FileInfo(Header(b), 0);
    // Sensor 1 has a section-less harmonic 0 and harmonic 2; sensor 2 has only a section-less
    // harmonic 1.
    XtalData(b, 0, 0, {{THarmonic{0, {}, {}, {}, {}}, Simple(2, 2)}, {THarmonic{1, {}, {}, {}, {}}}});
    ASSERT_TRUE(Load(b));
    // Only harmonic 2 of sensor 1 adds columns; sensor 2 gets no time column.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Time_1", "F_1:5", "D_1:5"}));
}

TEST_F(KavelFileReaderTest, OpticalSignalsFollowTheSensor)
{
    TBytes b;
    FileInfo(Header(b), 0);
    // Block 2020 version 1: one sensor, 3 rows (written as 2), ID 1.
    b.Block(2020, 1).I32(1).I32(2).I32(1);
    // Sensor block version 2 with one harmonic.
    b.Block(2030, 2).I32(1);
    Harmonic(b, Simple(0, 3));
    b.Block(2400, 0).I32(3).I32(1).I32(0).I32(3);
    b.Doubles({kT0, kT0 + 2 * kSecond, kT0 + 4 * kSecond});
    // Signal s holds s + 0.1, s + 0.2 and s + 0.3 for the three rows.
    for (int signal = 0; signal < 5; ++signal) b.Doubles({signal + 0.1, signal + 0.2, signal + 0.3});
    ASSERT_TRUE(Load(b));
    // The optical block adds its own Time_1 and five signal columns after the sensor columns.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Time_1", "F_1:1", "D_1:1", "Time_1", "PP", "PS", "XP", "XS", "Calc O3 Signal"}));
    // Fetched by position, since Time_1 appears twice.
    const TDataColumn& time = *FDoc.DataColumns().GetColumnByIndex(4);
    EXPECT_EQ(time.Units(), "s");
    EXPECT_EQ(time.ModelingID(), "Time");
    EXPECT_EQ(time.Xtal(), 1);
    EXPECT_DOUBLE_EQ(time.Offset(), kT0 * 86400.0);
    // The third optical time, 4 * kSecond days after kT0, reads 4 s.
    EXPECT_NEAR(time.GetValueAsDouble(3), 4.0, 1e-5);
    for (const char* name : {"PP", "PS", "XP", "XS", "Calc O3 Signal"}) {
        EXPECT_EQ(Col(name).ModelingID(), name);
        EXPECT_EQ(Col(name).Xtal(), 1);
        EXPECT_EQ(Col(name).ModelType(), 1);
        EXPECT_EQ(Col(name).Units(), std::string(name) == "Calc O3 Signal" ? "ng/cm2" : "a.u.");
    }
    // XP is signal 2, row 2: 2.2.
    EXPECT_EQ(Col("XP").GetValueAsDouble(2), 2.2);
    // The calculated signal is signal 4, row 3: 4.3.
    EXPECT_EQ(Col("Calc O3 Signal").GetValueAsDouble(3), 4.3);

    // Without scaling the optical times are seconds as well.
    DocumentPreferences().DoNotAutoScaleKavel401Files = true;
    TGridData doc;
    TMemoryStream s = b.Stream();
    ASSERT_TRUE(LoadOvoKavelStream(doc, s));
    // Optical row 2 is 2 s, while the sensor time column stays in days.
    EXPECT_NEAR(doc.DataColumns().GetColumnByIndex(4)->GetValueAsDouble(2), 2.0, 1e-5);
    EXPECT_EQ(doc.DataColumns().GetColumnByIndex(1)->Units(), "days");
}

TEST_F(KavelFileReaderTest, TemperatureBlocksOfEveryVersion)
{
    struct TCase {
        // Version of block 2013; Version is that of block 2014, which decides the temperature
        // layout.
        std::uint16_t TraceVersion;
        std::uint16_t Version;
        std::vector<std::string> Columns;
    };
    // Version 0 of block 2014 gives a fixed time and temperature pair; version 1 gives a time
    // column plus one column per named channel.
    const TCase cases[] = {
        {0, 0, {"Tact Time", "Tact"}},
        {1, 0, {"Tact Time", "Tact"}},
        {0, 1, {"Meas. Temp. Time", "TACT", "tset"}},
        {1, 1, {"Meas. Temp. Time", "TACT", "tset"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.TraceVersion) + "/" + std::to_string(c.Version));
        TBytes b;
        FileInfo(Header(b), 1);
        XtalData(b, 0, 0, {{Simple(0, 2)}});
        // The fields of block 2013, with an extra byte from version 1, must be read past; they add
        // no columns.
        b.Block(2012, 0).Block(2013, c.TraceVersion);
        if (c.TraceVersion >= 1) b.U8(1);
        b.I32(1).Doubles({0, 1}).Doubles({20, 21}).U16(12).I32(3).Raw("xyz");
        b.Block(2014, c.Version);
        const std::vector<double> times{kT0, kT0 + 10 * kSecond, kT0 + 20 * kSecond};
        if (c.Version == 0) {
            // Version 0: count, times, then temperatures.
            b.I32(3).Doubles(times).Doubles({22.5, 22.6, 22.7});
        } else {
            // Version 1: channel count, row count, times, one array per channel, then the channel
            // names.
            b.I32(2).I32(3).Doubles(times).Doubles({22.5, 22.6, 22.7}).Doubles({25, 25, 25}).Ansi("TACT").Ansi("tset");
        }
        TGridData doc;
        TMemoryStream s = b.Stream();
        ASSERT_TRUE(LoadOvoKavelStream(doc, s));
        // The whole stream must be consumed.
        EXPECT_EQ(s.Remaining(), 0);
        std::vector<std::string> names;
        doc.DataColumns().GetColumnNames(names);
        ASSERT_EQ(names.size(), 3 + c.Columns.size());
        // Temperature columns follow the three sensor columns.
        EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()), c.Columns);
        // The temperatures outnumber the sensor rows: the document grows.
        EXPECT_EQ(doc.DataColumns().RowCount(), 3);
        const TDataColumn& time = *doc.DataColumns().GetColumnByIndex(4);
        const TDataColumn& temp = *doc.DataColumns().GetColumnByIndex(5);
        // The third temperature time, 20 s after kT0, is scaled like the sensor times.
        EXPECT_NEAR(time.GetValueAsDouble(3), 20.0, 1e-5);
        EXPECT_EQ(time.Units(), "s");
        EXPECT_EQ(time.ModelType(), 1);
        EXPECT_DOUBLE_EQ(time.Offset(), kT0 * 86400.0);
        EXPECT_EQ(temp.GetValueAsDouble(2), 22.6);
        EXPECT_EQ(temp.ModelingID(), "ActTemp");
        EXPECT_EQ(temp.Units(), "Celsius");
        // Temperature columns carry Xtal 255 in both versions.
        EXPECT_EQ(temp.Xtal(), 255);
        EXPECT_EQ(temp.ModelType(), 1);
        if (c.Version == 0) {
            // Only the version-0 time column uses ModelingID "TempTime" and Xtal 255.
            EXPECT_EQ(time.ModelingID(), "TempTime");
            EXPECT_EQ(time.Xtal(), 255);
        } else {
            EXPECT_EQ(time.ModelingID(), "Time");
            const TDataColumn& setpoint = *doc.DataColumns().GetColumnByIndex(6);
            // The set-point channel gets an empty modeling ID.
            EXPECT_EQ(setpoint.ModelingID(), "");
            EXPECT_EQ(setpoint.GetValueAsDouble(1), 25.0);
            EXPECT_EQ(setpoint.Xtal(), 255);
        }
    }
}

TEST_F(KavelFileReaderTest, EmptyTemperatureBlocksAddNoColumns)
{
    for (std::uint16_t version : {0, 1}) {
        TBytes b;
        // File-information version 2, whose file continues with a notes block after the
        // temperatures.
        FileInfo(Header(b), 2);
        XtalData(b, 0, 0, {{Simple(0, 2)}});
        b.Block(2012, 0).Block(2013, 0).I32(0).Block(2014, version);
        if (version == 0)
            b.I32(0);
        else
            b.I32(2).I32(0).Ansi("TACT").Ansi("TSET");
        // Notes block 2100 version 3; the I64 before the text matches its byte length of 7.
        b.Block(2100, 3).U16(112).I64(7).Raw("Hello\r\n");
        TGridData doc;
        TMemoryStream s = b.Stream();
        ASSERT_TRUE(LoadOvoKavelStream(doc, s)) << version;
        // Only the three sensor columns remain.
        EXPECT_EQ(doc.DataColumns().ColCount(), 3) << version;
        // The notes are split into lines without the trailing CR LF.
        EXPECT_EQ(doc.Notes().Strings(), std::vector<std::string>{"Hello"}) << version;
    }
}

TBytes& InstrumentBlock(TBytes& b, std::uint16_t version, bool records)
{
    b.Block(2111, version);
    // From version 2 the version text is a U16 and a byte count followed by raw bytes; the
    // expected "v42" shows that the zero bytes are dropped.
    if (version >= 2)
        b.U16(10).I32(6).Raw(
            std::string("v\0"
                        "4\0"
                        "2\0",
                        6));
    else
        b.Ansi("v4.1");
    // From version 1 a flag byte says whether the records follow.
    if (version >= 1) b.U8(records ? 1 : 0);
    // Version 0 always carries the records.
    if (version == 0 || records) {
        // Two fixed 8-byte records.
        b.Raw({1, 2, 3, 4, 5, 6, 7, 8}).Raw({9, 9, 9, 9, 9, 9, 9, 9});
        // Four counted records; byte i of a record of size s is s + i, e.g. calibrate[123] = 124 +
        // 123 = 247 and bootstat[0] = 14.
        for (int size : {62, 124, 92, 14}) {
            b.I32(size);
            for (int i = 0; i < size; ++i) b.U8(static_cast<std::uint8_t>(size + i));
        }
    }
    return b;
}

TEST_F(KavelFileReaderTest, InstrumentInformationOfEveryVersion)
{
    struct TCase {
        std::uint16_t Version;
        bool Records;
        const char* Text;
    };
    for (const TCase& c : {TCase{0, true, "v4.1"}, TCase{1, true, "v4.1"}, TCase{1, false, "v4.1"}, TCase{2, true, "v42"}}) {
        SCOPED_TRACE(std::to_string(c.Version) + (c.Records ? " with records" : ""));
        TBytes b;
        FileInfo(Header(b), 3);
        XtalData(b, 0, 0, {{Simple(0, 2)}});
        NoTemperature(b);
        // Empty notes block version 4 so that the instrument block follows it.
        b.Block(2100, 4).I32(0).U16(112).I64(0);
        InstrumentBlock(b, c.Version, c.Records);
        TGridData doc;
        TMemoryStream s = b.Stream();
        ASSERT_TRUE(LoadOvoKavelStream(doc, s));
        // Every version and flag combination must be consumed to the end.
        EXPECT_EQ(s.Remaining(), 0);
        const TInstrumentInfo& info = doc.InstrumentInfo();
        EXPECT_EQ(info.FOpenedFileVersionString, c.Text);
        // Without records only the version text is checked.
        if (!c.Records) continue;
        EXPECT_EQ(info.FOpenedFileGetEpromBootVersion, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(info.FOpenedFileGetBootFileVersion, std::vector<std::uint8_t>(8, 9));
        ASSERT_EQ(info.FOpenedFileConfigEPROM.size(), 62U);
        ASSERT_EQ(info.FOpenedFileCalibrateEPROM.size(), 124U);
        ASSERT_EQ(info.FOpenedFileStatisticsEPROM.size(), 92U);
        ASSERT_EQ(info.FOpenedFileBootstatEPROM.size(), 14U);
        EXPECT_EQ(info.FOpenedFileCalibrateEPROM[123], 247);
        EXPECT_EQ(info.FOpenedFileBootstatEPROM[0], 14);
    }
}

TEST_F(KavelFileReaderTest, CountedRecordsOfOtherSizesAreCutOrPadded)
{
    TBytes b;
    // Version 0 instrument block: text, then the two 8-byte records.
    b.Block(2111, 0).Ansi("x").Raw(std::string(16, '\1'));
    b.I32(70).Raw(std::string(70, '\2'));  // longer than 62
    b.I32(2).Raw({3, 3});                  // shorter than 124
    // The last two records are at their expected sizes and a sentinel follows.
    b.I32(92).Raw(std::string(92, '\4')).I32(14).Raw(std::string(14, '\5')).U16(0xBEEF);
    TGridData doc;
    TMemoryStream s = b.Stream();
    // Reads the instrument block alone.
    ReadKavelInstrumentInfo(doc, s);
    // The sentinel shows that all 70 bytes of the long record were read, not only 62.
    EXPECT_EQ(ReadWord(s), 0xBEEF);
    // The long record keeps its first 62 bytes.
    EXPECT_EQ(doc.InstrumentInfo().FOpenedFileConfigEPROM, std::vector<std::uint8_t>(62, 2));
    std::vector<std::uint8_t> calibrate(124, 0);
    calibrate[0] = calibrate[1] = 3;
    // The short record is zero-padded to 124 bytes.
    EXPECT_EQ(doc.InstrumentInfo().FOpenedFileCalibrateEPROM, calibrate);
}

// ---- Files of the synthetic writer ---------------------------------------------

synth::TSynthRecording Recording(int sensors, std::vector<int> overtones, std::int64_t rows)
{
    // Synthetic recording with the given sensor count, overtone list and row count.
    synth::TSynthOptions o;
    o.Sensors = sensors;
    o.Overtones = std::move(overtones);
    o.Rows = rows;
    return synth::MakeRecording(o);
}

// Walks the columns in the order the reader creates them: per sensor a time column, then an F/D
// pair per harmonic.
void ExpectRecording(const TGridData& doc, const synth::TSynthRecording& rec, TDateTime t0)
{
    const TDataColumns& cols = doc.DataColumns();
    std::int32_t c = 1;
    for (std::size_t s = 0; s < rec.Sensors.size(); ++s) {
        const auto sensor = static_cast<std::int32_t>(s + 1);
        const TDataColumn& time = *cols.GetColumnByIndex(c++);
        EXPECT_EQ(time.Name(), KavelTimeColumnName(sensor));
        for (const synth::TSynthHarmonic& h : rec.Sensors[s].Harmonics) {
            const int n = 2 * h.HarmonicIndex + 1;
            const TDataColumn& f = *cols.GetColumnByIndex(c++);
            const TDataColumn& d = *cols.GetColumnByIndex(c++);
            ASSERT_EQ(f.Name(), KavelFColumnName(sensor, n));
            ASSERT_EQ(d.Name(), KavelDColumnName(sensor, n));
            for (std::size_t i = 0; i < h.Frequencies.size(); ++i) {
                const auto row = static_cast<std::int32_t>(i + 1);
                // Exact equality: the frequency shift from the first value divided by overtone n.
                ASSERT_EQ(f.GetValueAsDouble(row), (h.Frequencies[i] - h.Frequencies[0]) / n) << f.Name() << " " << row;
                // Dissipation shifts are not divided.
                ASSERT_EQ(d.GetValueAsDouble(row), h.Dissipations[i] - h.Dissipations[0]) << d.Name() << " " << row;
                // Times are (t - t0) days in seconds; t0 is 0 for files that store no start.
                ASSERT_NEAR(time.GetValueAsDouble(row), (h.Times[i] - t0) * 86400.0, 1e-4) << row;
            }
        }
    }
}

TEST_F(KavelFileReaderTest, ReadsEveryVersionTheSyntheticWriterWrites)
{
    const synth::TSynthRecording rec = Recording(2, {1, 3, 5}, 30);
    struct TCase {
        synth::TBlockVersions V;
        // Temperature columns the case's temperature-block versions produce: 2 or 3.
        std::size_t TempColumns;
    };
    // FileInfo, XtalData, XtalBlock, TempHeader, Temperature, Notes, Instrument, LiqHndlr, Sections
    const TCase cases[] = {
        {{0, 0, 0, 0, 0, 4, 0, 0, 1}, 0}, {{1, 1, 1, 0, 0, 4, 0, 0, 2}, 2}, {{2, 0, 2, 1, 1, 0, 0, 0, 1}, 3},
        {{2, 1, 0, 1, 0, 1, 0, 0, 3}, 2}, {{3, 1, 1, 0, 1, 2, 0, 0, 1}, 3}, {{3, 0, 2, 1, 0, 3, 1, 0, 2}, 2},
        {{4, 1, 2, 1, 1, 4, 2, 0, 1}, 3}, {{5, 1, 1, 0, 1, 4, 1, 2, 4}, 3}, {{5, 0, 0, 1, 0, 4, 2, 1, 1}, 2},
        {{6, 1, 2, 1, 1, 4, 2, 2, 1}, 3}, {{6, 0, 0, 0, 0, 3, 0, 0, 5}, 2},
    };
    for (const TCase& c : cases) {
        const synth::TBlockVersions& v = c.V;
        SCOPED_TRACE("file " + std::to_string(v.FileInfo) + " xtal " + std::to_string(v.XtalData) + "/" + std::to_string(v.XtalBlock) +
                     " temp " + std::to_string(v.TempHeader) + "/" + std::to_string(v.Temperature) + " notes " + std::to_string(v.Notes) +
                     " instr " + std::to_string(v.Instrument) + " lh " + std::to_string(v.LiqHndlr));
        synth::TKsdWriteOptions options;
        options.Versions = v;
        options.NotesLines = synth::SampleNotesLines("Film growth");
        TMemoryStream bytes;
        // The writer leaves the stream at its end, so it is rewound before reading.
        synth::WriteKsdBinary(rec, bytes, options);
        bytes.Seek(0);
        TGridData doc;
        ASSERT_TRUE(LoadOvoKavelStream(doc, bytes));
        // Every case must be read to the last byte.
        EXPECT_EQ(bytes.Remaining(), 0);
        EXPECT_EQ(doc.DataColumns().RowCount(), 30);
        // File-information version 6 stores no start time, so times are measured from 0.
        ExpectRecording(doc, rec, v.FileInfo < 6 ? rec.StartTime : 0.0);
        // Two sensors, each one time column plus three overtones of F and D: 2 * 7.
        const std::size_t xtalColumns = 2 * 7;
        // Temperature columns count only when the file-information version is 1 or more.
        EXPECT_EQ(static_cast<std::size_t>(doc.DataColumns().ColCount()), xtalColumns + (v.FileInfo >= 1 ? c.TempColumns : 0));
        // Notes are checked from file-information version 2, instrument data from 3 and
        // liquid-handler events from 4.
        if (v.FileInfo >= 2) {
            std::string notes;
            for (const std::string& line : doc.Notes().Strings()) notes += line;
            EXPECT_NE(notes.find("Film growth"), std::string::npos);
        }
        if (v.FileInfo >= 3) {
            EXPECT_EQ(doc.InstrumentInfo().FOpenedFileVersionString, "Acquisition 4.2.1");
            EXPECT_EQ(doc.InstrumentInfo().FOpenedFileConfigEPROM.at(1), 69);
        }
        const TLiqHndlrInfo& lh = doc.LiqHndlr();
        // LiqHndlr version 1 yields no event series; version 2 sets FLiqHndlrSeriesIsNorda and
        // gives two lists.
        if (v.FileInfo >= 4 && v.LiqHndlr != 1) {
            ASSERT_TRUE(lh.FHasLiqHndlrEventSeries);
            EXPECT_EQ(lh.FLiqHndlrSeriesIsNorda, v.LiqHndlr == 2);
            EXPECT_EQ(lh.FLiqHndlrEventSeriesList->Count(), v.LiqHndlr == 2 ? 2 : 1);
            // The first list holds one item per recorded event.
            EXPECT_EQ(lh.FLiqHndlrEventSeriesList->Items(0).Count(), static_cast<int>(rec.Events.size()));
        } else {
            EXPECT_FALSE(lh.FHasLiqHndlrEventSeries);
        }
    }
}

TEST_F(KavelFileReaderTest, TruncatedFilesGiveFalseAndKeepWhatWasRead)
{
    const synth::TSynthRecording rec = Recording(2, {1, 3}, 10);
    synth::TKsdWriteOptions options;
    options.Versions = synth::TBlockVersions{5, 1, 1, 1, 1, 4, 2, 0, 1};
    TMemoryStream full;
    synth::WriteKsdBinary(rec, full, options);
    const std::vector<std::uint8_t>& bytes = full.Bytes();

    // Inside the file information: nothing is read.
    {
        TGridData doc;
        // 40 bytes end inside the file information, so no column is created.
        TMemoryStream s(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40));
        EXPECT_FALSE(LoadOvoKavelStream(doc, s));
        EXPECT_EQ(doc.DataColumns().ColCount(), 0);
    }
    // Inside the times of sensor 2's first harmonic: sensor 1 is complete
    // and is all that stays.
    {
        const std::vector<std::uint8_t> sensorBlock{0xEE, 0x07, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00};  // 2030 v1, 2 harmonics
        // The first match is sensor 1's block and the second is sensor 2's.
        auto second = std::search(bytes.begin(), bytes.end(), sensorBlock.begin(), sensorBlock.end());
        second = std::search(second + 1, bytes.end(), sensorBlock.begin(), sensorBlock.end());
        ASSERT_NE(second, bytes.end());
        const auto cut = static_cast<std::size_t>(second - bytes.begin()) + 8 + 16 + 8 + 6 + 40;
        TGridData doc;
        TMemoryStream s(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(LoadOvoKavelStream(doc, s));
        // Sensor 1's time column plus F/D for overtones 1 and 3: 5 columns.
        ASSERT_EQ(doc.DataColumns().ColCount(), 5);
        EXPECT_EQ(doc.DataColumns().GetColumnByIndex(5)->Name(), "D_1:3");
        const synth::TSynthHarmonic& h = rec.Sensors[0].Harmonics[1];
        // The last row of sensor 1's last column is filled, so that sensor was read completely.
        EXPECT_EQ(doc.DataColumns().GetColumnByIndex(5)->GetValueAsDouble(10), h.Dissipations[9] - h.Dissipations[0]);
    }
    // Only the last byte missing: every column is there.
    {
        TGridData doc;
        TMemoryStream s(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
        EXPECT_FALSE(LoadOvoKavelStream(doc, s));
        // Losing the last byte still makes the load fail, but the ten sensor and three temperature
        // columns stay.
        EXPECT_EQ(doc.DataColumns().ColCount(), 13);
    }
}

TEST_F(KavelFileReaderTest, DamagedCountsAreRefusedBeforeAllocating)
{
    TBytes b;
    FileInfo(Header(b), 0);
    // A row count of 2e9 (stored minus one) must fail without growing the document.
    b.Block(2020, 1).I32(1).I32(2000000000).I32(1);
    EXPECT_FALSE(Load(b));
    EXPECT_EQ(FDoc.DataColumns().RowCount(), 0);

    TBytes c;
    FileInfo(Header(c), 0);
    // The second section claims 2e9 rows and must fail the same way.
    XtalData(c, 0, 0, {{THarmonic{0, {{0, 1}, {1, 2000000000}}, {kT0}, {1}, {1}}}});
    TGridData doc;
    TMemoryStream s = c.Stream();
    EXPECT_FALSE(LoadOvoKavelStream(doc, s));
    EXPECT_EQ(doc.DataColumns().RowCount(), 0);
}

// Offset of the n-th (from 0) header of block id with the given version.
std::size_t FindBlock(const std::vector<std::uint8_t>& bytes, std::uint16_t id, std::uint16_t version, int n)
{
    // Block header as it appears in the stream: ID then version, each 16 bits little-endian.
    const std::uint8_t header[4] = {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8),
                                    static_cast<std::uint8_t>(version & 0xFF), static_cast<std::uint8_t>(version >> 8)};
    auto it = bytes.begin();
    for (int i = 0; i <= n; ++i) {
        // Steps past the previous match so the next search does not find it again; n counts from
        // 0.
        if (i > 0) ++it;
        it = std::search(it, bytes.end(), std::begin(header), std::end(header));
        if (it == bytes.end()) throw std::runtime_error("block " + std::to_string(id) + " not found");
    }
    return static_cast<std::size_t>(it - bytes.begin());
}

void PutI32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    // Little-endian write; at() throws if the four bytes run past the buffer.
    for (int i = 0; i < 4; ++i) bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(u >> (8 * i));
}

// A damaged count used to be bounded only by the file's size, and raising
// the row count sizes every column: a few bytes asked for gigabytes, and the
// part that was read opened as if it were the whole file.
TEST_F(KavelFileReaderTest, DamagedCountsClaimingMoreThanTheFileHoldsOpenWhatWasReadWithTheMessage)
{
    // Per-process directory so that concurrent test runs don't share the file.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kelvix-damaged-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "damaged.ksd").string();
    constexpr std::int32_t kRows = 2000;
    const synth::TSynthRecording rec = Recording(2, {1, 3}, kRows);
    synth::TKsdWriteOptions options;
    options.Versions = synth::TBlockVersions{5, 1, 0, 1, 1, 4, 2, 0, 1};  // 2030 version 0 carries its own row count
    TMemoryStream full;
    synth::WriteKsdBinary(rec, full, options);
    const std::vector<std::uint8_t>& sound = full.Bytes();
    // The damaged values are derived from the file size, so each claims more than the file holds.
    const auto size = static_cast<std::int32_t>(sound.size());

    struct TCase {
        std::string What;
        std::size_t At;         // the count's offset
        std::int32_t Value;     // what the damage made of it
        std::int32_t Columns;   // the columns read before it
        std::string Message;    // the start of the error's text
    };
    // Counts stored minus one (block 2020, sensor block version 0) are reported plus one; section
    // lengths are reported as stored. Columns is what was complete before the count: nothing
    // before sensor 1, five after it, ten once both sensors are read.
    const std::vector<TCase> cases{
        {"rows of block 2020", FindBlock(sound, 2020, 1, 0) + 8, size / 2, 0, "Stream read error: row count " + std::to_string(size / 2 + 1)},
        {"rows of sensor 2", FindBlock(sound, 2030, 0, 1) + 8, size - 100, 5, "Stream read error: row count " + std::to_string(size - 99)},
        {"first section of sensor 1", FindBlock(sound, 2050, 0, 0) + 20, size / 3, 0, "Stream read error: row count " + std::to_string(size / 3)},
        {"second section of sensor 2", FindBlock(sound, 2050, 0, 3) + 20, size / 4, 5,
         "Stream read error: row count " + std::to_string(size / 4)},
        {"temperature channels", FindBlock(sound, 2014, 1, 0) + 4, 5000, 10, "Expected \"11\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::uint8_t> bytes = sound;
        PutI32(bytes, c.At, c.Value);
        {
            TFileStream out(file, TFileStream::TMode::Create);
            out.Write(bytes.data(), bytes.size());
            out.Close();
        }
        // Registers the acquisition readers so that LoadDataFile can open .ksd files.
        RegisterAcquisitionReaders();
        testing::TFakePrompts prompts;
        TGridData doc;
        std::string text;
        // When nothing was read LoadDataFile throws and no prompt appears; otherwise the document
        // opens and one error prompt carries the message.
        if (c.Columns == 0) {
            // Nothing read: the document does not open.
            try {
                doc.LoadDataFile(file, "", false);
                ADD_FAILURE() << "opened";
            } catch (const Exception& e) {
                text = e.what();
            }
            EXPECT_TRUE(prompts.Messages.empty());
        } else {
            doc.LoadDataFile(file, "", false);
            ASSERT_EQ(prompts.Messages.size(), 1U);
            EXPECT_EQ(prompts.Messages[0].Kind, TMessageKind::Error);
            text = prompts.Messages[0].Text;
        }
        // The message starts with the file name, followed by the reader's own text.
        const std::string prefix = "Could not open file \"" + file + "\". " + c.Message;
        EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
        // What was read before the damage stays, sized by the sound counts.
        EXPECT_LE(doc.DataColumns().RowCount(), kRows);
        EXPECT_EQ(doc.DataColumns().ColCount(), c.Columns);
        if (c.Columns > 0) {
            // The kept columns are sized by the undamaged counts: 2000 rows.
            EXPECT_EQ(doc.DataColumns().RowCount(), kRows);
            EXPECT_EQ(doc.DataColumns().GetColumnByIndex(2)->Name(), "F_1:1");
            EXPECT_EQ(doc.DataColumns().GetColumnByIndex(2)->GetValueAsDouble(kRows), (rec.Sensors[0].Harmonics[0].Frequencies[kRows - 1] -
                                                                                        rec.Sensors[0].Harmonics[0].Frequencies[0]));
        }
    }
    std::filesystem::remove_all(dir);
}

// A file cut off inside a sensor opened with that sensor's time column
// unnamed ("No name n") and still in days, its later overtones empty, and
// the message did not say what was missing; a file with nothing readable
// opened as an empty document.
TEST_F(KavelFileReaderTest, DamagedFileKeepsOnlyWholePartsAndSaysWhatWasRead)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kelvix-cut-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "cut.ksd").string();
    constexpr std::int32_t kRows = 300;
    const synth::TSynthRecording rec = Recording(2, {1, 3}, kRows);
    TMemoryStream full;
    // Default write options, whose file layout the offsets below are taken from.
    synth::WriteKsdBinary(rec, full, synth::TKsdWriteOptions{});
    const std::vector<std::uint8_t>& sound = full.Bytes();
    // The trailing part of the message that names what follows the sensors.
    const std::string later = "the temperatures, the notes, the instrument information and the liquid-handler events";

    struct TCase {
        std::string What;
        std::size_t Cut;                   // bytes kept
        std::vector<std::string> Columns;  // what the document holds; none: it does not open
        std::string Said;                  // the message's last line
    };
    const std::vector<TCase> cases{
        {"inside sensor 1's second overtone", FindBlock(sound, 2050, 0, 1) + 400, {},
         "The file is damaged; none of its data could be read."},
        {"inside sensor 2's first overtone", FindBlock(sound, 2050, 0, 2) + 400, {"Time_1", "F_1:1", "D_1:1", "F_1:3", "D_1:3"},
         "The file is damaged: only sensor 1 with 300 rows could be read; sensor 2, " + later + " could not."},
        {"inside the temperatures", FindBlock(sound, 2014, 1, 0) + 40,
         {"Time_1", "F_1:1", "D_1:1", "F_1:3", "D_1:3", "Time_2", "F_2:1", "D_2:1", "F_2:3", "D_2:3"},
         "The file is damaged: only sensors 1 and 2 with 300 rows could be read; " + later + " could not."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        {
            TFileStream out(file, TFileStream::TMode::Create);
            out.Write(sound.data(), c.Cut);
            out.Close();
        }
        RegisterAcquisitionReaders();
        testing::TFakePrompts prompts;
        TGridData doc;
        std::string text;
        // Either the document opens with one prompt or LoadDataFile throws, which is allowed only
        // when no columns are expected.
        try {
            doc.LoadDataFile(file, "", false);
            ASSERT_EQ(prompts.Messages.size(), 1U);
            text = prompts.Messages[0].Text;
        } catch (const Exception& e) {
            EXPECT_TRUE(c.Columns.empty()) << e.what();
            EXPECT_TRUE(prompts.Messages.empty());
            text = e.what();
        }
        // rfind from position 0 is a starts-with check.
        EXPECT_EQ(text.rfind("Could not open file \"" + file + "\". Stream read error: ", 0), 0U) << text;
        // The last line, after the first newline, says what could and could not be read.
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.Said);
        if (c.Columns.empty()) continue;

        std::vector<std::string> names;
        doc.DataColumns().GetColumnNames(names);
        EXPECT_EQ(names, c.Columns);
        EXPECT_EQ(doc.DataColumns().RowCount(), kRows);
        // Times are in the preferred unit, and no column was left unread.
        const TDataColumn& time = *doc.DataColumns().GetColumnByIndex(1);
        EXPECT_EQ(time.Units(), "s");
        // Kept time columns are converted to seconds from the start.
        EXPECT_NEAR(time.GetValueAsDouble(kRows), (rec.Sensors[0].Harmonics[0].Times[kRows - 1] - rec.StartTime) * 86400.0, 1e-3);
        for (std::int32_t col = 1; col <= doc.DataColumns().ColCount(); ++col) {
            // Every kept column has its last row filled, so no partly read sensor was kept.
            EXPECT_FALSE(IsEmptyValue(doc.DataColumns().GetColumnByIndex(col)->GetValueAsDouble(kRows))) << names[col - 1];
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(KavelFileReaderTest, LoadsFilesThroughTheDocumentHook)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kelvix-classic-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "run.ksd").string();
    const synth::TSynthRecording rec = Recording(1, {1, 3}, 12);
    synth::WriteKsdBinary(rec, file, synth::TKsdWriteOptions{});

    // Clears the hook so that registration is shown to set it.
    DocumentHooks().LoadAcquisitionBinary = nullptr;
    RegisterAcquisitionReaders();
    ASSERT_TRUE(DocumentHooks().LoadAcquisitionBinary);
    std::string error;
    // Loading through the hook succeeds and leaves the error text empty.
    EXPECT_TRUE(DocumentHooks().LoadAcquisitionBinary(FDoc, file, nullptr, error));
    EXPECT_EQ(error, "");
    ExpectRecording(FDoc, rec, rec.StartTime);

    TGridData missing;
    // A file that does not exist gives false.
    EXPECT_FALSE(LoadOvoKavelFile(missing, (dir / "none.ksd").string()));
    // A file of this program is not an acquisition file.
    {
        TFileStream out((dir / "other.ksd").string(), TFileStream::TMode::Create);
        // A file with this program's own header is not read as an acquisition file: loading gives
        // false and adds no columns.
        WriteFileHeader(out);
        out.Close();
    }
    EXPECT_FALSE(LoadOvoKavelFile(missing, (dir / "other.ksd").string()));
    EXPECT_EQ(missing.DataColumns().ColCount(), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvix
