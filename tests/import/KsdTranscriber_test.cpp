/*
 * Tests a transcriber that renames, rescales, offsets, tags, deletes and adds columns of a grid
 * document according to a table of settings, and keeps named settings in a user store. The fixture
 * fills a TGridData with named columns, a TKsdTranscriber is built over that document and store,
 * its Settings() are edited, and Ok() applies them. The fake prompts record beeps, messages and
 * queued answers, so tests can check what the user would have seen. Column defaults are swapped in
 * SetUp and restored in TearDown, because the built-in table takes its width, digits and format
 * from them.
 */
#include "import/classic/KsdTranscriber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/SectionedStore.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "support/Fakes.h"

namespace kelvix {
namespace {

// Root section of the store. Setting n lives under kKey + "n\\", with one subsection per original
// column name and per new column below it, as StoredSettingsRoundTrip checks.
const std::string kKey = "Software\\Kardal\\Kelvix\\KsdTranscriber\\";

class KsdTranscriberTest : public ::testing::Test {
protected:
    // Start each test from an empty TColumnDefaults; TearDown puts the saved global defaults back
    // so later tests see them unchanged.
    void SetUp() override { SetColumnDefaults(TColumnDefaults{}); }
    void TearDown() override { SetColumnDefaults(FSavedDefaults); }

    // Appends a column holding values in rows 1..n. Rows and columns are 1-based, so after
    // AddColumn the new column sits at index ColCount().
    void Add(const std::string& name, const std::vector<double>& values)
    {
        TDataColumns& cols = FDoc.DataColumns();
        // The row count only grows, so a shorter column leaves its later rows unset.
        if (cols.RowCount() < static_cast<std::int32_t>(values.size())) cols.SetRowCount(static_cast<std::int32_t>(values.size()));
        cols.AddColumn();
        TDataColumn& c = *cols.GetColumnByIndex(cols.ColCount());
        c.SetName(name);
        for (std::size_t i = 0; i < values.size(); ++i) c.SetValueAsDouble(static_cast<std::int32_t>(i + 1), values[i]);
    }
    // Two overtone groups and the temperatures, as a text acquisition file
    // gives them.
    void AddTextColumns()
    {
        Add("AcqTime:1 (s)", {10, 70, 130});
        Add("F:1 (Hz)", {4.95e6, 4.95e6 - 5, 4.95e6 - 10});
        Add("D:1 (1E-6)", {20, 21, 22});
        Add("AcqTime:2 (s)", {10, 70, 130});
        Add("F:2 (Hz)", {14.85e6, 14.85e6 - 30, 14.85e6 - 60});
        Add("D:2 (1E-6)", {30, 31, 33});
        Add("Actual Temperature (Celsius)", {22.1, 22.2, 22.3});
        Add("Setpoint Temperature (Celsius)", {22, 22, 22});
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        FDoc.DataColumns().GetColumnNames(names);
        return names;
    }
    // GetColumnIndex gives 0 for an unknown name, so throwing here fails the test with the missing
    // name instead of using index 0.
    const TDataColumn& Col(const std::string& name) const
    {
        const std::int32_t i = FDoc.DataColumns().GetColumnIndex(name);
        if (i == 0) throw std::runtime_error("no column " + name);
        return *FDoc.DataColumns().GetColumnByIndex(i);
    }

    testing::TFakePrompts FPrompts;
    TMemoryUserStore FStore;
    TGridData FDoc;

private:
    // Initialised when the fixture is constructed, which is before SetUp replaces the defaults.
    TColumnDefaults FSavedDefaults = ColumnDefaults();
};

// The built-in table has four overtone groups of time, F and D (rows 0 to 11), each with an
// alternative name giving its frequency, followed by the two temperature rows.
TEST_F(KsdTranscriberTest, OriginalColumnsTable)
{
    const std::vector<TKsdOriginalColumn>& rows = KsdOriginalColumns();
    ASSERT_EQ(rows.size(), kKsdOriginalColumnCount);
    EXPECT_EQ(rows[0].Name, "AcqTime:1 (s)");
    EXPECT_EQ(rows[0].AltName, "AcqTime (5 MHz)");
    EXPECT_EQ(rows[4].Name, "F:2 (Hz)");
    EXPECT_EQ(rows[4].AltName, "F (15 MHz)");
    EXPECT_EQ(rows[11].Name, "D:4 (1E-6)");
    EXPECT_EQ(rows[11].AltName, "D (35 MHz)");
    EXPECT_EQ(rows[12].Name, "Actual Temperature (Celsius)");
    EXPECT_EQ(rows[13].Name, "Setpoint Temperature (Celsius)");
}

// Width and digits are copied into the table as text, and vfString falls back to "Exponent". Time
// is scaled by 60, the F of overtone n by n, offsets are applied only to the twelve overtone rows,
// and the time columns of overtones 3, 5 and 7 and the setpoint are deleted.
TEST_F(KsdTranscriberTest, BuiltInTableFollowsTheColumnDefaults)
{
    struct TCase {
        TValueFormat Format;
        const char* Text;
    };
    for (const TCase& c : {TCase{TValueFormat::vfFixed, "Fixed"}, TCase{TValueFormat::vfGeneral, "General"},
                           TCase{TValueFormat::vfExponent, "Exponent"}, TCase{TValueFormat::vfString, "Exponent"}}) {
        SetColumnDefaults({c.Format, 4, 80});
        const TKsdTranscriberSettings s = KsdBuiltInSettings();
        ASSERT_EQ(s.OldColumns.size(), kKsdOriginalColumnCount);
        for (const TKsdOldColumnRow& row : s.OldColumns) {
            EXPECT_EQ(row.Width, "80");
            EXPECT_EQ(row.Digits, "4");
            EXPECT_EQ(row.Format, c.Text);
        }
    }
    const TKsdTranscriberSettings s = KsdBuiltInSettings();
    const std::vector<std::string> names{"Time (min)", "F1 (Hz)",     "D1 (1E-6)",       "Time3 (min)",  "F3/3 (Hz)",
                                         "D3 (1E-6)",  "Time5 (min)", "F5/5 (Hz)",       "D5 (1E-6)",    "Time7 (min)",
                                         "F7/7 (Hz)",  "D7 (1E-6)",   "Temperature (C)", "Set Temp. (C)"};
    const std::vector<std::string> scales{"60", "1", "1", "60", "3", "1", "60", "5", "1", "60", "7", "1", "1", "1"};
    const std::vector<bool> deleted{false, false, false, true, false, false, true, false, false, true, false, false, false, true};
    for (std::size_t r = 0; r < kKsdOriginalColumnCount; ++r) {
        EXPECT_EQ(s.OldColumns[r].NewName, names[r]) << r;
        EXPECT_EQ(s.OldColumns[r].Scale, scales[r]) << r;
        EXPECT_EQ(s.OldColumns[r].Delete, deleted[r]) << r;
        EXPECT_EQ(s.OldColumns[r].Offset, r < 12) << r;
    }

    // Nothing stored yet: the built-in table and the default names.
    TKsdTranscriber t(FDoc, FStore);
    // With nothing stored, the transcriber starts from the built-in table, unchanged, with six
    // setting names and a resonance frequency of 5.
    EXPECT_EQ(t.Settings(), KsdBuiltInSettings());
    EXPECT_FALSE(t.IsChanged());
    EXPECT_EQ(t.SettingNames(), (std::vector<std::string>{"Default", "Setting 1", "Setting 2", "Setting 3", "Setting 4", "Setting 5"}));
    EXPECT_EQ(t.ResFreqText(), "5");
}

// Trace for time: the values 10, 70 and 130 get the first value, 10, as the offset and a scale of
// 60, giving (70-10)/60 = 1 and (130-10)/60 = 2. The deleted rows remove AcqTime:2 and the
// setpoint.
TEST_F(KsdTranscriberTest, OkRenamesRescalesAndTagsTheTextColumns)
{
    AddTextColumns();
    FDoc.SetName("Run 1");
    TKsdTranscriber t(FDoc, FStore);
    EXPECT_EQ(t.Caption(), "KSD File Transcriber  - Run 1");
    t.Ok();
    EXPECT_EQ(FPrompts.Beeps, 0);
    EXPECT_TRUE(FPrompts.Messages.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Time (min)", "F1 (Hz)", "D1 (1E-6)", "F3/3 (Hz)", "D3 (1E-6)", "Temperature (C)"}));

    const TDataColumn& time = Col("Time (min)");
    EXPECT_EQ(time.GetValueAsDouble(2), 1.0);
    EXPECT_EQ(time.GetValueAsDouble(3), 2.0);
    EXPECT_EQ(time.Scale(), 60.0);
    EXPECT_EQ(time.Offset(), 10.0);
    EXPECT_EQ(time.ModelingID(), "Time");
    // Units come from the parentheses of the original name.
    EXPECT_EQ(time.Units(), "s");

    const TDataColumn& f3 = Col("F3/3 (Hz)");
    EXPECT_EQ(f3.GetValueAsDouble(1), 0.0);
    // The offset is the first F value, 14.85e6, so the last row is (-60)/3 = -20.
    EXPECT_EQ(f3.GetValueAsDouble(3), -20.0);
    EXPECT_EQ(f3.Scale(), 3.0);
    EXPECT_EQ(f3.Offset(), 14.85e6);
    EXPECT_EQ(f3.ModelingID(), "F3");
    EXPECT_EQ(f3.Units(), "Hz");
    EXPECT_EQ(f3.GetAxisCaption(), "F3/3 (Hz) [3 * Hz]");

    const TDataColumn& d1 = Col("D1 (1E-6)");
    EXPECT_EQ(d1.GetValueAsDouble(3), 2.0);
    // The "(1E-6)" unit becomes the scale and leaves Units empty. The values 20 and 22 are read as
    // 20E-6 and 22E-6, so the offset is 20E-6 and the stored value is 2.
    EXPECT_EQ(d1.Scale(), 1E-6);
    EXPECT_DOUBLE_EQ(d1.Offset(), 20E-6);
    EXPECT_EQ(d1.ModelingID(), "D1");
    EXPECT_EQ(d1.Units(), "");
    EXPECT_EQ(Col("D3 (1E-6)").ModelingID(), "D3");

    const TDataColumn& temp = Col("Temperature (C)");
    EXPECT_EQ(temp.GetValueAsDouble(2), 22.2);
    EXPECT_EQ(temp.Offset(), 0.0);
    EXPECT_EQ(temp.Scale(), 1.0);
    EXPECT_EQ(temp.ModelingID(), "ActTemp");
    EXPECT_EQ(temp.Units(), "Celsius");
    EXPECT_EQ(temp.Xtal(), 0);

    // With the TColumnDefaults set in SetUp, every kept column gets width 110, 9 digits and
    // general format. All of them get model type 1, and only the overtone columns get Xtal 1.
    for (const std::string& name : Names()) {
        EXPECT_EQ(Col(name).ModelType(), 1) << name;
        EXPECT_EQ(Col(name).Width(), 110) << name;
        EXPECT_EQ(Col(name).Digits(), 9) << name;
        EXPECT_EQ(Col(name).ValueFormat(), TValueFormat::vfGeneral) << name;
        EXPECT_EQ(Col(name).Xtal(), name == "Temperature (C)" ? 0 : 1) << name;
    }
    // The table used is kept as setting 0.
    EXPECT_TRUE(FStore.ValueExists(kKey + "0\\", "ChangeKsdColumns"));
}

// Table cells are text. A row reads Delete, NewName, Offset, Scale, Width, Format, Digits, and the
// unknown format "Other" ends as general.
TEST_F(KsdTranscriberTest, TableRowsSetFormatWidthDigitsAndSetpointTags)
{
    Add("AcqTime:1 (s)", {0, 1});
    Add("F:1 (Hz)", {5e6, 5e6});
    Add("D:1 (1E-6)", {1, 2});
    Add("Setpoint Temperature (Celsius)", {25, 26});
    TKsdTranscriber t(FDoc, FStore);
    TKsdOldColumnRow& f = t.Settings().OldColumns[1];
    f.Width = "55";
    f.Digits = "3";
    f.Format = "Fixed";
    t.Settings().OldColumns[2].Format = "Exponent";
    t.Settings().OldColumns[13] = {false, "Set", true, "2", "40", "Other", "5"};
    t.Ok();
    EXPECT_EQ(Col("F1 (Hz)").Width(), 55);
    EXPECT_EQ(Col("F1 (Hz)").Digits(), 3);
    EXPECT_EQ(Col("F1 (Hz)").ValueFormat(), TValueFormat::vfFixed);
    EXPECT_EQ(Col("D1 (1E-6)").ValueFormat(), TValueFormat::vfExponent);
    const TDataColumn& set = Col("Set");
    EXPECT_EQ(set.ValueFormat(), TValueFormat::vfGeneral);
    // Offset 25 is the first value and the scale is 2, so the second row holds (26-25)/2 = 0.5.
    EXPECT_EQ(set.GetValueAsDouble(2), 0.5);
    EXPECT_EQ(set.Scale(), 2.0);
    EXPECT_EQ(set.Offset(), 25.0);
    EXPECT_EQ(set.ModelingID(), "SetTemp");
    EXPECT_EQ(set.Xtal(), 0);
}

// With ForceFrequencyDependence, a group's table rows are picked from its F values rather than
// from the ":1" in its names. At the default 5 MHz, 14.85e6 matches the third overtone. The empty
// first F cell does not stop the match.
TEST_F(KsdTranscriberTest, GroupsFoundByFrequency)
{
    // The first group of this file was recorded at the third overtone.
    Add("AcqTime:1 (s)", {0, 60});
    Add("F:1 (Hz)", {kEmptyValue, 14.85e6});
    Add("D:1 (1E-6)", {1, 2});
    {
        TKsdTranscriber t(FDoc, FStore);
        t.Settings().ForceFrequencyDependence = true;
        t.Ok();
        // Rows 4 to 6: the time column of the third overtone is deleted.
        EXPECT_EQ(Names(), (std::vector<std::string>{"F3/3 (Hz)", "D3 (1E-6)"}));
        EXPECT_EQ(Col("F3/3 (Hz)").ModelingID(), "F3");
    }
    // At a resonance frequency of 15 MHz it is the first group.
    TGridData doc;
    // Built by hand with a single row so that the only F value, in column 2 row 1, is 14.85e6.
    doc.DataColumns().SetRowCount(1);
    for (const char* name : {"AcqTime:1 (s)", "F:1 (Hz)", "D:1 (1E-6)"}) {
        doc.DataColumns().AddColumn();
        doc.DataColumns().GetColumnByIndex(doc.DataColumns().ColCount())->SetName(name);
    }
    doc.DataColumns().SetValueAsDouble(2, 1, 14.85e6);
    TKsdTranscriber t(doc, FStore);
    t.Settings().ForceFrequencyDependence = true;
    // SetResFreqText returns true once the text parses; at 15 MHz the same value counts as the
    // first group.
    ASSERT_TRUE(t.SetResFreqText("15"));
    t.Ok();
    std::vector<std::string> names;
    doc.DataColumns().GetColumnNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Time (min)", "F1 (Hz)", "D1 (1E-6)"}));
}

// The unparsable scale on the second group's F makes Ok beep once, without a message, and stop the
// column changes. The new columns are still created afterwards.
TEST_F(KsdTranscriberTest, FailedChangeBeepsEndsTheChangesAndStillCreatesNewColumns)
{
    AddTextColumns();
    TKsdTranscriber t(FDoc, FStore);
    t.Settings().OldColumns[4].Scale = "abc";  // F of the second group
    t.Settings().CreateNewColumns = true;
    t.Settings().NewColumns = {{"Extra", "70", "Fixed", "2"}};
    t.Ok();
    EXPECT_EQ(FPrompts.Beeps, 1);
    EXPECT_TRUE(FPrompts.Messages.empty());
    // The second group's D was changed before its F failed; its time column
    // and the temperatures stay as they were.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Time (min)", "F1 (Hz)", "D1 (1E-6)", "AcqTime:2 (s)", "F:2 (Hz)", "D3 (1E-6)",
                                                 "Actual Temperature (Celsius)", "Setpoint Temperature (Celsius)", "Extra"}));
    // The failed F keeps its name and its raw value, with no offset taken off.
    EXPECT_EQ(Col("F:2 (Hz)").GetValueAsDouble(1), 14.85e6);
    EXPECT_EQ(Col("Actual Temperature (Celsius)").ModelingID(), "");
    EXPECT_EQ(Col("Extra").Width(), 70);
    EXPECT_EQ(Col("Extra").Digits(), 2);
    EXPECT_EQ(Col("Extra").ValueFormat(), TValueFormat::vfFixed);
}

// The width "wide" cannot be parsed, so creation stops at B without a beep or message: A exists,
// while B and C do not.
TEST_F(KsdTranscriberTest, NewColumnErrorsEndThatStepSilently)
{
    Add("x", {1});
    TKsdTranscriber t(FDoc, FStore);
    t.Settings().ChangeKsdColumns = false;
    t.Settings().CreateNewColumns = true;
    t.Settings().NewColumns = {{"A", "90", "Exponent", "3"}, {"B", "wide", "Fixed", "3"}, {"C", "90", "Fixed", "3"}};
    t.Ok();
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "A"}));
    EXPECT_EQ(FPrompts.Beeps, 0);
    EXPECT_TRUE(FPrompts.Messages.empty());
}

// A name already in use used to end the step, so the columns after it were
// never created.
TEST_F(KsdTranscriberTest, TakenNewColumnNameKeepsTheDefaultNameAndTheRestAreCreated)
{
    Add("x", {1});
    TKsdTranscriber t(FDoc, FStore);
    t.Settings().ChangeKsdColumns = false;
    t.Settings().CreateNewColumns = true;
    t.Settings().NewColumns = {{"A", "90", "Exponent", "3"}, {"X", "80", "Fixed", "2"}, {"a", "70", "General", "1"}, {"C", "60", "Fixed", "4"}};
    t.Ok();
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 5U);
    EXPECT_EQ(names[0], "x");
    EXPECT_EQ(names[1], "A");
    EXPECT_EQ(names[2].rfind("No name ", 0), 0U) << names[2];
    EXPECT_EQ(names[3].rfind("No name ", 0), 0U) << names[3];
    EXPECT_NE(names[2], names[3]);
    EXPECT_EQ(names[4], "C");
    // The refused columns still get the rest of their row.
    const TDataColumn& refused = *FDoc.DataColumns().GetColumnByIndex(3);
    EXPECT_EQ(refused.Width(), 80);
    EXPECT_EQ(refused.Digits(), 2);
    EXPECT_EQ(refused.ValueFormat(), TValueFormat::vfFixed);
    EXPECT_EQ(Col("C").Width(), 60);
    ASSERT_EQ(FPrompts.Messages.size(), 2U);
    EXPECT_EQ(FPrompts.Messages[0].Text, "A column named \"X\" already exists.");
    EXPECT_EQ(FPrompts.Messages[1].Text, "A column named \"a\" already exists.");
    EXPECT_EQ(FPrompts.Beeps, 0);
}

// Bad text leaves ResFreq at its built-in 5 and reports an error naming the text. A comma is
// accepted as the decimal separator.
TEST_F(KsdTranscriberTest, ResonanceFrequencyMustBeANumber)
{
    TKsdTranscriber t(FDoc, FStore);
    EXPECT_FALSE(t.SetResFreqText("fifteen"));
    ASSERT_EQ(FPrompts.Messages.size(), 1U);
    EXPECT_EQ(FPrompts.Messages[0].Text, "fifteen is not a valid number!");
    EXPECT_EQ(FPrompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(t.Settings().ResFreq, 5.0);
    EXPECT_TRUE(t.SetResFreqText("4,95"));
    EXPECT_EQ(t.Settings().ResFreq, 4.95);
}

// Changes the options, ResFreq, one table row and the new columns, so one round trip covers
// booleans, floats, row strings and the new-column count.
TKsdTranscriberSettings ChangedSettings()
{
    TKsdTranscriberSettings s = KsdBuiltInSettings();
    s.ChangeKsdColumns = false;
    s.ForceFrequencyDependence = true;
    s.CreateNewColumns = true;
    s.Autoplot = true;
    s.SeperateFDPlots = true;
    s.OnePlotPerRes = true;
    s.PlotActTemp = true;
    s.ResFreq = 4.95;
    s.OldColumns[1] = {true, "Freq", false, "2.5", "50", "Fixed", "3"};
    s.NewColumns = {{"Mass", "60", "General", "4"}, {"Thickness", "70", "Exponent", "5"}};
    return s;
}

TEST_F(KsdTranscriberTest, StoredSettingsRoundTrip)
{
    {
        TKsdTranscriber t(FDoc, FStore);
        // Setting 3 has not been changed, so switching to it asks nothing.
        t.SelectSetting(3);  // unchanged: no question
        EXPECT_TRUE(FPrompts.Messages.empty());
        t.Settings() = ChangedSettings();
        EXPECT_TRUE(t.IsChanged());
        // Saving makes the stored copy the reference, so IsChanged turns false.
        t.SaveSetting();
        EXPECT_FALSE(t.IsChanged());
        EXPECT_TRUE(t.RenameSetting(3, "Water"));
        // Setting 0 ("Default") cannot be renamed.
        EXPECT_FALSE(t.RenameSetting(0, "Mine"));
    }
    // The registry layout.
    const std::string key = kKey + "3\\";
    for (const char* name : {"ChangeKsdColumns", "ForceFrequencyDependence", "CreateNewColumns", "Autoplot", "SeperateFDPlots",
                             "OnePlotPerRes", "PlotActTemp"}) {
        EXPECT_TRUE(FStore.ValueExists(key, name)) << name;
    }
    EXPECT_EQ(FStore.ReadFloat(key, "ResFreq", 0), 4.95);
    // New columns are stored as NewCol1, NewCol2, … and counted in NewColCount.
    EXPECT_EQ(FStore.ReadInteger(key, "NewColCount", 0), 2);
    EXPECT_FALSE(FStore.ReadBool(key, "ChangeKsdColumns", true));
    const std::string f1 = key + "F:1 (Hz)\\";
    EXPECT_TRUE(FStore.ReadBool(f1, "Delete", false));
    EXPECT_FALSE(FStore.ReadBool(f1, "Offset", true));
    EXPECT_EQ(FStore.ReadString(f1, "NewName", ""), "Freq");
    EXPECT_EQ(FStore.ReadString(f1, "Scale", ""), "2.5");
    EXPECT_EQ(FStore.ReadString(f1, "Width", ""), "50");
    EXPECT_EQ(FStore.ReadString(f1, "Format", ""), "Fixed");
    EXPECT_EQ(FStore.ReadString(f1, "Digits", ""), "3");
    EXPECT_EQ(FStore.ReadString(key + "Setpoint Temperature (Celsius)\\", "NewName", ""), "Set Temp. (C)");
    EXPECT_EQ(FStore.ReadString(key + "NewCol2\\", "Name", ""), "Thickness");
    EXPECT_EQ(FStore.ReadString(key + "NewCol2\\", "Digits", ""), "5");
    EXPECT_EQ(FStore.ReadString(kKey, "SettingsName3", ""), "Water");
    // Saving setting 3 writes nothing to setting 0.
    EXPECT_FALSE(FStore.ValueExists(kKey + "0\\", "ChangeKsdColumns"));

    TKsdTranscriber t(FDoc, FStore);
    EXPECT_EQ(t.SettingNames()[3], "Water");
    // A new transcriber starts on setting 0, which is still empty, so it shows the built-in table,
    // not the setting saved last.
    EXPECT_EQ(t.Settings(), KsdBuiltInSettings());
    t.SelectSetting(3);
    EXPECT_EQ(t.Settings(), ChangedSettings());

    // A shorter table drops the rows it no longer has.
    t.Settings().NewColumns.pop_back();
    // Saving the shorter list removes the NewCol2 section, so a later read does not bring back the
    // dropped column.
    t.SaveSetting();
    EXPECT_FALSE(FStore.SectionExists(key + "NewCol2\\"));
    TKsdTranscriberSettings read;
    ASSERT_TRUE(ReadKsdTranscriberSettings(FStore, 3, read));
    EXPECT_EQ(read.NewColumns.size(), 1U);
}

// Each unsaved change prompts once; Yes writes the old setting to the store before switching, and
// No discards the change.
TEST_F(KsdTranscriberTest, LeavingOrUsingAChangedSettingAsksToSaveIt)
{
    TKsdTranscriber t(FDoc, FStore);
    t.SelectSetting(1);
    t.Settings().ResFreq = 10;
    FPrompts.QueueAnswer(TModalResult::Yes);
    t.SelectSetting(2);
    ASSERT_EQ(FPrompts.Messages.size(), 1U);
    EXPECT_EQ(FPrompts.Messages[0].Text, "Do you want to save current settings?");
    EXPECT_EQ(FStore.ReadFloat(kKey + "1\\", "ResFreq", 0), 10.0);

    t.Settings().ResFreq = 20;
    FPrompts.QueueAnswer(TModalResult::No);
    t.SelectSetting(1);
    EXPECT_FALSE(FStore.ValueExists(kKey + "2\\", "ResFreq"));
    // Going back to setting 1 reloads it from the store, so it shows the 10 saved by the earlier
    // Yes.
    EXPECT_EQ(t.Settings().ResFreq, 10.0);

    // OK on a changed named setting asks too; the table becomes setting 0
    // whatever the answer.
    t.Settings().ResFreq = 30;
    FPrompts.QueueAnswer(TModalResult::No);
    t.Ok();
    // Ok added the third message: declining to save leaves setting 1 at 10, yet setting 0 still
    // takes 30.
    EXPECT_EQ(FPrompts.Messages.size(), 3U);
    EXPECT_EQ(FStore.ReadFloat(kKey + "1\\", "ResFreq", 0), 10.0);
    EXPECT_EQ(FStore.ReadFloat(kKey + "0\\", "ResFreq", 0), 30.0);

    // A changed "Default" is stored by OK without a question.
    TKsdTranscriber d(FDoc, FStore);
    // The new transcriber opens on setting 0, so it starts from the 30 that Ok stored.
    EXPECT_EQ(d.Settings().ResFreq, 30.0);
    d.Settings().ResFreq = 40;
    d.Ok();
    // No message was added, so the changed Default was saved by Ok without asking.
    EXPECT_EQ(FPrompts.Messages.size(), 3U);
    EXPECT_EQ(FStore.ReadFloat(kKey + "0\\", "ResFreq", 0), 40.0);
}

}  // namespace
}  // namespace kelvix
