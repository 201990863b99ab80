/*
 * Checks the multi-sensor .ksod reader on files from synth::WriteKsod and on byte-for-byte files
 * built with TBytes. Tests cover the prime-run preference, the split question asked once per file,
 * the one document per run or per run and sensor, the cascade of window positions, and per-sensor
 * notes and event series. They also check older run lists named by index, the blocks the reader
 * steps over, truncated files that keep the runs read before the damage and say how many, and
 * CopyKavelNordaXtalData choosing one sensor's columns. Names() and Bundle(i) list documents last
 * opened first.
 */
#include "import/multisensor/KavelNordaReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/notes/RtfDocument.h"
#include "core/notes/RtfReader.h"
#include "docset/DocSetTestSupport.h"
#include "import/events/LiqHndlrEventSeries.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

// Exact information text expected when every run in the file is a prime run.
constexpr const char* kOnlyPrimeData =
    "Data file did not contain any measurement run data (only prime data). If you want to open prime data, please change the user "
    "preference for prime data (File menu -> Preferences).";

struct TRunPlan {
    std::string Name;
    bool Prime = false;
};

class KavelNordaTest : public DocSetTest {
protected:
    // Each run gets a 12-row recording for all sensors, with the seed raised per run so the runs
    // differ, common notes "Common of <name>." and for each sensor s the notes "Sensor s gold.".
    std::string WriteKsod(const std::string& name, const std::vector<TRunPlan>& plans, int sensors,
                          const synth::TKsodWriteOptions& options = {}) const
    {
        std::vector<synth::TKsodRun> runs;
        std::uint32_t seed = 1;
        for (const TRunPlan& plan : plans) {
            synth::TKsodRun run;
            run.Name = plan.Name;
            run.Prime = plan.Prime;
            run.Recording = Recording(sensors, 12, seed++);
            run.CommonNotes = synth::SampleNotesLines("Common of " + plan.Name + ".");
            for (int s = 1; s <= sensors; ++s) run.SensorNotes.push_back(synth::SampleNotesLines("Sensor " + std::to_string(s) + " gold."));
            runs.push_back(std::move(run));
        }
        const std::string file = Path(name);
        synth::WriteKsod(runs, file, options);
        return file;
    }

    // Converts RTF note lines to plain text for substring and order checks.
    static std::string Text(const TNotes& notes) { return RtfPlainText(ReadRtfLines(notes.Strings())); }

    // Tags of the per-sensor notes in stored order; the tests expect each tag to be the sensor
    // number.
    static std::vector<std::int32_t> NotesTags(TGridData& doc)
    {
        std::vector<std::int32_t> tags;
        for (const auto& n : doc.MeaRunXtalNotes()) tags.push_back(n->Tag());
        return tags;
    }
};

TEST_F(KavelNordaTest, PrimeRunsAreDiscardedOnlyWhenThePreferenceSaysSo)
{
    // The prime run sits between two measurement runs, so discarding it must not disturb the order
    // of the others.
    const std::string file = WriteKsod("f.ksod", {{"Run 1"}, {"Prime 2", true}, {"Run 3"}}, 1);
    struct TCase {
        bool Discard;
        std::vector<std::string> Names;  // list order: the last opened first
    };
    for (const TCase& c : {TCase{true, {"f Run 3", "f Run 1"}}, TCase{false, {"f Run 3", "f Prime 2", "f Run 1"}}}) {
        SCOPED_TRACE(c.Discard);
        DocumentPreferences().DiscardNordaPrimeData = c.Discard;
        RecentFiles.clear();
        ASSERT_TRUE(Set->LoadFile(file, "", false));
        EXPECT_EQ(Names(), c.Names);
        // Each document opened adds the file to the recent list once.
        EXPECT_EQ(RecentFiles, std::vector<std::string>(c.Names.size(), file));
        EXPECT_TRUE(Prompts.Messages.empty());
        const auto count = static_cast<std::int32_t>(c.Names.size());
        for (std::int32_t i = 1; i <= count; ++i) {
            const TDataConnection& b = Bundle(i);
            // A document's file name is its own name plus .ksod, not the path of the file read.
            EXPECT_EQ(b.GetFileName(), c.Names[static_cast<std::size_t>(i) - 1] + ".ksod");
            EXPECT_FALSE(b.GridData()->IsChanged());
            // Later documents cascade 20 px further: with three runs, bundles 1, 2 and 3 sit at
            // 40, 20 and 0.
            EXPECT_EQ(Placement(b).Left, 20 * (count - i));
            EXPECT_EQ(Host.Window(*b.DataForm()).Caption, c.Names[static_cast<std::size_t>(i) - 1]);
        }
        // The instrument block after the runs belongs to the last run.
        EXPECT_FALSE(Bundle(1).GridData()->InstrumentInfo().FOpenedFileVersionString.empty());
        // Bundle(count) is the first run opened.
        EXPECT_TRUE(Bundle(count).GridData()->InstrumentInfo().FOpenedFileVersionString.empty());
        ASSERT_TRUE(Set->CloseAll(&Prompts, true, false));
    }
}

TEST_F(KavelNordaTest, AFileOfPrimeRunsOnlyOpensNothingAndSaysWhy)
{
    // Loading still returns true even though no document opens; only the message below explains
    // why.
    ASSERT_TRUE(Set->LoadFile(WriteKsod("p.ksod", {{"Prime 1", true}, {"Prime 2", true}}, 2), "", false));
    EXPECT_EQ(Set->DataCount(), 0);
    EXPECT_TRUE(Host.Windows.empty());
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Information);
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::Ok);
    EXPECT_EQ(Prompts.Messages[0].Text, kOnlyPrimeData);
}

TEST_F(KavelNordaTest, SplittingAsksOncePerFileAndCascadesEverySensorDocument)
{
    const std::string file = WriteKsod("f.ksod", {{"Run 1"}, {"Run 2"}}, 4);
    Prompts.QueueAnswer(TModalResult::Yes);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    // One question covers every run in the file.
    EXPECT_EQ(Questions(), std::vector<std::string>{kSplitKavelFileQuestion});
    ASSERT_EQ(Set->DataCount(), 8);

    // The i-th document opened is bundle 9 - i and sits 20 * i px down and right.
    for (std::int32_t i = 1; i <= 8; ++i) {
        // For i = 5 this gives run 2, sensor 1, named "f Run 2 (S1)" and held in bundle 4.
        const std::int32_t run = (i - 1) / 4 + 1;
        const std::int32_t sensor = (i - 1) % 4 + 1;
        const std::string name = "f Run " + std::to_string(run) + " (S" + std::to_string(sensor) + ")";
        SCOPED_TRACE(name);
        const TDataConnection& b = Bundle(9 - i);
        TGridData& doc = *b.GridData();
        EXPECT_EQ(doc.GetName(), name);
        EXPECT_EQ(doc.GetFileName(), name + ".ksod");
        EXPECT_EQ(Host.Window(*b.DataForm()).Caption, name);
        EXPECT_EQ(Placement(b).Left, 20 * i);
        EXPECT_EQ(Placement(b).Top, 20 * i);
        EXPECT_EQ(doc.DataRowCount(), 12);
        EXPECT_EQ(doc.GetXtalCount(), 1);
        // The single sensor kept is the sensor this document was split for.
        EXPECT_EQ(doc.GetXtalToKeep(1), sensor);
        EXPECT_EQ(NotesTags(doc), std::vector<std::int32_t>{sensor});
        EXPECT_NE(Text(doc.Notes()).find("Common notes"), std::string::npos);
        EXPECT_NE(Text(doc.Notes()).find("Common of Run " + std::to_string(run) + "."), std::string::npos);
        const TLiqHndlrInfo& events = doc.LiqHndlr();
        ASSERT_TRUE(events.FHasLiqHndlrEventSeries);
        EXPECT_TRUE(events.FLiqHndlrSeriesIsNorda);
        ASSERT_EQ(events.FLiqHndlrEventSeriesList->Count(), 1);
        // The document keeps one event series with four items, the same for every sensor.
        EXPECT_EQ(events.FLiqHndlrEventSeriesList->Items(0).Count(), 4);
    }

    // A split document keeps the common columns and the temperature time.
    const TDataColumns& columns = Bundle(1).GridData()->DataColumns();
    std::vector<std::string> names;
    columns.GetColumnNames(names);
    // Bundle(1) is run 2, sensor 4; it keeps its own sensor columns plus the common temperature
    // columns.
    EXPECT_EQ(names, (std::vector<std::string>{"Time_4", "F_4:1", "D_4:1", "F_4:3", "D_4:3", "Meas. Temp. Time", "TACT", "TSET"}));
    // Column 7, TACT, keeps Xtal 255 from the source.
    EXPECT_EQ(columns.GetColumnByIndex(7)->Xtal(), 255);
    // Row 12 has a value in every column, so no column was cut short by the split.
    for (std::int32_t c = 1; c <= columns.ColCount(); ++c) EXPECT_TRUE(columns.GetColumnByIndex(c)->GetHasValue(12)) << c;

    // Its notes window shows the sensor's notes after the document's own.
    Bundle(2).ShowNotesForm();
    const std::string shown = Text(Bundle(2).GridData()->Notes());
    EXPECT_LT(shown.find("Common of Run 2."), shown.find("Notes for sensor 3"));
    EXPECT_LT(shown.find("Notes for sensor 3"), shown.find("Sensor 3 gold."));
    // Another sensor's notes are absent from the split document.
    EXPECT_EQ(shown.find("Sensor 2 gold."), std::string::npos);
}

TEST_F(KavelNordaTest, RunsStayWholeWhenTheAnswerIsNo)
{
    const std::string file = WriteKsod("f.ksod", {{"Run 1"}, {"Run 2"}}, 4);
    Prompts.QueueAnswer(TModalResult::No);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    EXPECT_EQ(Questions().size(), 1U);
    EXPECT_EQ(Names(), (std::vector<std::string>{"f Run 2", "f Run 1"}));
    // Without splitting, run 2 opens second and sits 20 px right of run 1.
    EXPECT_EQ(Placement(Bundle(1)).Left, 20);
    EXPECT_EQ(Placement(Bundle(2)).Left, 0);
    TGridData& doc = *Bundle(1).GridData();
    EXPECT_EQ(doc.GetXtalCount(), 4);
    EXPECT_EQ(NotesTags(doc), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(doc.LiqHndlr().FLiqHndlrSeriesIsNorda);
    EXPECT_EQ(doc.LiqHndlr().FLiqHndlrEventSeriesList->Count(), 4);

    // The notes window shows every sensor's notes; that changes nothing.
    Bundle(1).ShowNotesForm();
    const std::string shown = Text(doc.Notes());
    // Walks the text in order: common notes, then for each sensor its header followed by its
    // notes.
    std::size_t at = shown.find("Common of Run 2.");
    for (int sensor = 1; sensor <= 4; ++sensor) {
        const std::size_t header = shown.find("Notes for sensor " + std::to_string(sensor));
        EXPECT_LT(at, header) << sensor;
        at = shown.find("Sensor " + std::to_string(sensor) + " gold.");
        EXPECT_LT(header, at) << sensor;
    }
    // Building the notes view does not mark the document changed.
    EXPECT_FALSE(doc.IsChanged());
}

TEST_F(KavelNordaTest, OlderRunListNamesRunsByIndexAndReadsEightSensorNotes)
{
    // Splitting and the question are both off, so each run opens whole and no answer needs
    // queuing.
    DocumentPreferences().SplitKavel401Files = false;
    DocumentPreferences().AskBeforeSplitKavel401File = false;
    struct TCase {
        std::uint16_t FileInfo;
        std::uint16_t RunList;
    };
    // FileInfo 6 with run list 0, and FileInfo 5 with run list 1.
    for (const TCase& c : {TCase{6, 0}, TCase{5, 1}}) {
        SCOPED_TRACE(c.FileInfo);
        synth::TKsodWriteOptions options;
        options.Versions.FileInfo = c.FileInfo;
        options.RunListVersion = c.RunList;
        const std::string file = WriteKsod("old" + std::to_string(c.FileInfo) + ".ksod", {{"A"}, {"B", true}}, 2, options);
        ASSERT_TRUE(Set->LoadFile(file, "", false));
        const std::string stem = "old" + std::to_string(c.FileInfo);
        // Runs of the older form are never prime runs.
        EXPECT_EQ(Names(), (std::vector<std::string>{stem + "_M2", stem + "_M1"}));
        TGridData& doc = *Bundle(2).GridData();
        EXPECT_EQ(NotesTags(doc), (std::vector<std::int32_t>{1, 2}));
        // Index 1 holds sensor 2's notes, the second of the two tags.
        EXPECT_EQ(Text(*doc.MeaRunXtalNotes()[1]), "Sensor 2 gold.");
        EXPECT_EQ(Text(doc.Notes()), "Common of A.");
        ASSERT_TRUE(Set->CloseAll(&Prompts, true, false));
    }
}

// ---- Hand-built files: runs without sensors, every way of stepping over
// the parts this program does not use.

TBytes& FileStart(TBytes& b, std::uint16_t fileInfoVersion)
{
    // Header shared by the hand-built files; versions below 6 add one F64 after the name.
    b.Raw("Created by Kavel\r\n").I32(40000);
    b.I32(3).I32(1).Block(2010, fileInfoVersion).Ansi("Chamber-7");
    if (fileInfoVersion < 6) b.F64(45000.5);
    return b.U16(20).I32(0);
}

TBytes& EmptyNotes(TBytes& b, std::int32_t tag = 0)
{
    // A notes block with the given tag and empty content.
    return b.Block(2100, 4).I32(tag).U16(112).I64(0);
}

// No sensors, no temperature channels, empty common notes.
TBytes& EmptyRunBody(TBytes& b, double startTime)
{
    // The start time comes first; the callers give each run its own.
    b.F64(startTime);
    b.Block(2020, 1).I32(0).I32(0);
    b.Block(2012, 0).Block(2013, 1).U8(0).I32(0).Block(2014, 1).I32(0).I32(0);
    return EmptyNotes(b);
}

// Version 2 of the block always holds a list of series, here empty.
TBytes& NoEvents(TBytes& b)
{
    return b.Block(2324, 2).U8(0).I32(0);
}

TBytes& Instrument(TBytes& b)
{
    // Instrument block whose version string "Acq 1.0" must end up on the last run opened.
    return b.Block(2111, 1).Ansi("Acq 1.0").U8(0);
}

TEST_F(KavelNordaTest, RunHeadingsAndSkippedBlocksOfEveryForm)
{
    TBytes named;
    FileStart(named, 6).Block(2500, 0).I32(0).Block(2501, 1).I32(3);
    // The second flag byte is 1 exactly where block 2070 follows the heading; run A has none.
    named.I32(1).I32(99).Wide("A").U8(0).U8(0);  // no block 2070
    EmptyRunBody(named, 45000.5).I32(0);
    NoEvents(named);
    named.I32(2).I32(99).Wide("B").U8(0).U8(1).Block(2070, 0).U8(0).I32(0);  // block 2070 without arrays
    // Run B carries one extra notes block, tagged 7, that the reader must step over.
    EmptyRunBody(named, 45000.6).I32(1).I32(1);
    EmptyNotes(named, 7);
    NoEvents(named);
    // Run C's block 2070 holds arrays, which are skipped as well.
    named.I32(3).I32(99).Wide("C").U8(0).U8(1).Block(2070, 0).U8(1).I32(5).I32(1).Doubles({1}).Doubles({2});
    EmptyRunBody(named, 45000.7).I32(0);
    Instrument(NoEvents(named));

    TBytes older;
    // The older form has a block 2500 with four raw bytes to skip, then each run is headed by its
    // own block 2501.
    FileStart(older, 5).Block(2500, 0).I32(4).Raw("abcd").Block(2501, 2);
    for (std::uint16_t r = 0; r < 2; ++r) {
        older.Block(2501, static_cast<std::uint16_t>(r + 4)).U8(0).U8(1);
        EmptyRunBody(older, 45000.5 + r);
        // Eight empty notes blocks follow each older run body, whatever the sensor count.
        for (int n = 0; n < 8; ++n) EmptyNotes(older);
        NoEvents(older);
    }
    Instrument(older);

    struct TCase {
        const char* File;
        const TBytes* Bytes;
        std::vector<std::string> Names;
    };
    for (const TCase& c :
         {TCase{"named.ksod", &named, {"named C", "named B", "named A"}}, TCase{"older.ksod", &older, {"older_M6", "older_M5"}}}) {
        SCOPED_TRACE(c.File);
        const std::vector<std::uint8_t>& data = c.Bytes->Data();
        std::ofstream(Path(c.File), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Every run loads only if each skipped part was consumed byte for byte; the instrument
        // block read last proves the reader reached the end.
        ASSERT_TRUE(Set->LoadFile(Path(c.File), "", false));
        EXPECT_EQ(Names(), c.Names);
        EXPECT_EQ(Bundle(1).GridData()->InstrumentInfo().FOpenedFileVersionString, "Acq 1.0");
        ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
    }
}

TEST_F(KavelNordaTest, AReadErrorEndsTheLoadAndKeepsTheRunsBeforeIt)
{
    const std::string whole = WriteKsod("whole.ksod", {{"Run 1"}, {"Run 2"}, {"Run 3"}}, 1);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = Path("cut.ksod");
    // The file header and three runs of equal size: 55 % lies in the second run.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 55 / 100));

    // The load fails, but the first run's document stays open and one message is shown.
    EXPECT_FALSE(Set->LoadFile(cut, "", false));
    EXPECT_EQ(Names(), std::vector<std::string>{"cut Run 1"});
    EXPECT_EQ(Host.Windows.size(), 1U);
    EXPECT_EQ(Prompts.Messages.size(), 1U);

    // A file holding only the header text fails too, and the earlier document stays the only one
    // open.
    std::ofstream(Path("junk.ksod"), std::ios::binary) << "Created by Kavel\r\n";
    EXPECT_FALSE(Set->LoadFile(Path("junk.ksod"), "", false));
    EXPECT_EQ(Set->DataCount(), 1);
}

// A damaged file opened the runs before the damage without a word: the
// user could take them for the whole file.
TEST_F(KavelNordaTest, ADamagedFileSaysSoAndHowManyRunsWereRead)
{
    const std::string whole = WriteKsod("whole.ksod", {{"Run 1"}, {"Run 2"}, {"Run 3"}}, 2);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct TCase {
        std::size_t Percent;  // of the file kept; the runs are of equal size
        std::vector<std::string> Names;
        std::string Said;
    };
    // Cutting at 20 % ends inside the first run, 55 % inside the second and 90 % inside the third,
    // so zero, one or two runs are complete.
    const TCase cases[] = {
        {20, {}, "The file is damaged; none of its runs could be read."},
        {55, {"cut Run 1 (S2)", "cut Run 1 (S1)"}, "The file is damaged: only the first of its 3 runs could be read."},
        {90,
         {"cut Run 2 (S2)", "cut Run 2 (S1)", "cut Run 1 (S2)", "cut Run 1 (S1)"},
         "The file is damaged: only the first 2 of its 3 runs could be read."},
    };
    // Splitting is still on, so each complete run opens as two sensor documents without a
    // question.
    DocumentPreferences().AskBeforeSplitKavel401File = false;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Percent);
        const std::string cut = Path("cut.ksod");
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * c.Percent / 100));
        Prompts.Messages.clear();
        EXPECT_FALSE(Set->LoadFile(cut, "", false));
        EXPECT_EQ(Names(), c.Names);
        ASSERT_EQ(Prompts.Messages.size(), 1U);
        EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
        const std::string& text = Prompts.Messages[0].Text;
        // rfind from position 0 tests that the message starts with the file prefix.
        EXPECT_EQ(text.rfind("Could not open file \"" + cut + "\". ", 0), 0U) << text;
        // The part after the first line break must be exactly the damage sentence for that case.
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.Said);
        ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
    }
}

TEST_F(KavelNordaTest, SensorCopyTakesTheSensorsCommonAndTemperatureTimeColumns)
{
    TGridData source;
    TDataColumns& from = source.DataColumns();
    struct TCol {
        const char* Name;
        std::int32_t Xtal;
    };
    // Time_1 belongs to sensor 1 and "Other" has Xtal 0 without the temperature-time name, so
    // neither should be copied for sensor 2.
    const std::vector<TCol> cols = {{"Time_1", 1}, {"F_2:3", 2}, {"Meas. Temp. Time", 0}, {"Other", 0}, {"TACT", 255}, {"D_2:3", 2}};
    from.SetRowCount(3);
    for (const TCol& c : cols) {
        from.AddColumn();
        TDataColumn& col = *from.GetColumnByIndex(from.ColCount());
        col.SetName(c.Name);
        col.SetXtal(c.Xtal);
        col.SetScale(2.5);
        col.SetOffset(-1.0);
        col.SetUnits("Hz");
        col.SetModelType(1);
        col.SetModelingID(std::string("id ") + c.Name);
        col.SetDigits(9);
        col.SetWidth(77);
        col.SetStdDev(0.5);
        col.SetValueFormat(TValueFormat::vfExponent);
        // Each cell holds column index times 10 plus row, for example 23 for column 2, row 3, so
        // every value is unique.
        for (std::int32_t r = 1; r <= 3; ++r) col.SetValueAsUnscaledDouble(r, from.ColCount() * 10 + r);
    }
    TGridData target;
    // Copies sensor 2's columns, Meas. Temp. Time and TACT, in source order.
    CopyKavelNordaXtalData(target, source, 2);

    const TDataColumns& to = target.DataColumns();
    std::vector<std::string> names;
    to.GetColumnNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"F_2:3", "Meas. Temp. Time", "TACT", "D_2:3"}));
    EXPECT_EQ(to.RowCount(), 3);
    // A new column supplies the defaults: digits, width, standard deviation and value format are
    // not copied, unlike scale, offset, units, model type, ID and Xtal.
    TGridData fresh;
    fresh.DataColumns().AddColumn();
    const TDataColumn& defaults = *fresh.DataColumns().GetColumnByIndex(1);
    for (std::int32_t c = 1; c <= to.ColCount(); ++c) {
        const TDataColumn& col = *to.GetColumnByIndex(c);
        const TDataColumn& src = *from.GetColumnByIndex(from.GetColumnIndex(col.Name()));
        SCOPED_TRACE(col.Name());
        EXPECT_EQ(col.Xtal(), src.Xtal());
        EXPECT_EQ(col.Scale(), 2.5);
        EXPECT_EQ(col.Offset(), -1.0);
        EXPECT_EQ(col.Units(), "Hz");
        EXPECT_EQ(col.ModelType(), 1);
        EXPECT_EQ(col.ModelingID(), src.ModelingID());
        EXPECT_EQ(col.Digits(), defaults.Digits());
        EXPECT_EQ(col.Width(), defaults.Width());
        EXPECT_EQ(col.StdDev(), defaults.StdDev());
        EXPECT_EQ(col.ValueFormat(), defaults.ValueFormat());
        for (std::int32_t r = 1; r <= 3; ++r) EXPECT_EQ(col.GetValueAsUnscaledDouble(r), src.GetValueAsUnscaledDouble(r));
    }
}

}  // namespace
}  // namespace kelvix::testing
