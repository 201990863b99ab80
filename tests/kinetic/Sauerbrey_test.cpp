/*
 * Tests for the Sauerbrey calculation: the free functions that turn a frequency shift into areal
 * mass and thickness, the checks that recognize a frequency column and read its harmonic and
 * fundamental, and the TSauerbrey calculator. The calculator is driven in order: Initialize fills
 * its input and output lists from a document and picks an input column, then setters change its
 * options. InputErrorStr and CanCalculate judge those options, and Calculate writes mass and
 * thickness columns, asking through the prompts object before overwriting an existing column.
 * ReadSettings and WriteSettings carry the options through the user store.
 */
#include "model/analysis/Sauerbrey.h"

#include <filesystem>

#include "core/settings/Settings.h"
#include "core/settings/UserStore.h"
#include "kinetic/KineticTestSupport.h"

namespace kelvix::testing {
namespace {

// Resonance in Hz used by the worked examples; it reads back as 4.95 MHz from the acquisition
// column.
constexpr double kF0 = 4.95e6;

// Fixture that adds acquisition-style columns and reads back the fake prompts' message texts.
class Sauerbrey : public DocumentTest {
protected:
    // Time, a dissipation column and the overtone-3 frequency column of an
    // acquisition file: shifts stored divided by 3, the resonance as offset.
    void AddAcquisitionColumns(const std::vector<double>& Shifts)
    {
        std::vector<double> stored;
        // With column scale 3, each stored value scales back to the given shift, so -10 Hz is
        // stored as -10/3.
        for (double s : Shifts) stored.push_back(s / 3);
        std::vector<double> time;
        for (std::size_t i = 0; i < Shifts.size(); ++i) time.push_back(static_cast<double>(i));
        AddColumn("Time_1", time, "s");
        AddColumn("D_1:3", time, "u", 1e-6);
        AddColumn("F_1:3", stored, "Hz", 3, 3 * kF0);
    }
    // Returns an empty string past the end, so a missing message fails an equality check instead
    // of reading out of range.
    std::string Message(std::size_t Index) const { return Index < Prompts.Messages.size() ? Prompts.Messages[Index].Text : ""; }

    TSauerbrey Calc;
};

// Worked example: a -10 Hz shift at harmonic 3 on 4.95 MHz gives about 5.965e-7 kg/m². Times 1e8
// that is 59.65 ng/cm², and divided by a density of 1000 kg/m³ it is 5.965e-10 m, or 0.5965 nm.
TEST(SauerbreyRelation, AreaMassAndThicknessOfTenHertzAtTheThirdHarmonic)
{
    const double m = SauerbreyArealMass(-10, kQuartzMassSensitivity, kF0, 3);
    EXPECT_NEAR(m, 5.96497e-7, 1e-11);  // kg/m2
    EXPECT_NEAR(ArealMassToNgPerCm2(m), 59.65, 0.005);
    EXPECT_NEAR(ArealMassToThicknessNm(m, 1000), 0.5965, 0.00005);
    // Gallium phosphate is a little more sensitive.
    EXPECT_LT(SauerbreyArealMass(-10, kGalliumPhosphateMassSensitivity, kF0, 3), m);
}

// By these cases, units of exactly "Hz" qualify, while "hz" and "MHz" do not. Without units, a
// name such as "F:3" or one containing "(Hz)" qualifies, but "f:3" does not.
TEST_F(Sauerbrey, FrequencyColumnsByUnitsOrName)
{
    const struct {
        const char* Name;
        const char* Units;
        bool Frequency;
    } cases[] = {
        {"Shift", "Hz", true},  {"F:3", "", true},       {"Delta f (Hz)", "", true}, {"f:3", "", false},
        {"Shift", "hz", false}, {"Freq", "MHz", false},  {"Time", "s", false},
    };
    for (const auto& c : cases) {
        TDataColumn* col = AddColumn(c.Name, {1}, c.Units);
        EXPECT_EQ(IsFrequencyColumn(*col), c.Frequency) << c.Name << " [" << c.Units << "]";
    }
}

TEST_F(Sauerbrey, FrequencyColumnTellsHarmonicAndFundamental)
{
    AddAcquisitionColumns({0});
    const TDataColumn& f = *Col("F_1:3");
    // The harmonic index counts odd harmonics from zero: 0 is 1, 1 is 3 and 15 is 31, while 16 has
    // no text.
    EXPECT_EQ(ColumnHarmonicIndex(f), 1);
    EXPECT_EQ(TSauerbrey::HarmonicText(ColumnHarmonicIndex(f)), "3");
    // Equals the column's offset over its scale: 3 × 4.95e6 / 3 Hz = 4.95 MHz.
    EXPECT_DOUBLE_EQ(ColumnFundFreqMHz(f), 4.95);
    EXPECT_EQ(TSauerbrey::HarmonicText(0), "1");
    EXPECT_EQ(TSauerbrey::HarmonicText(15), "31");
    EXPECT_EQ(TSauerbrey::HarmonicText(16), "");

    // Initialize chooses it: the harmonic box shows 3 and the edit 4.95.
    Calc.Initialize(&Doc);
    EXPECT_EQ(Calc.InputColumn(), Col("F_1:3"));
    EXPECT_EQ(Calc.OvertoneIndex(), 1);
    EXPECT_EQ(Calc.FundFreqText(), "4.95");

    // A harmonic the box does not have leaves the box alone.
    TDataColumn* f99 = AddColumn("F_1:99", {0}, "Hz", 99, 99 * 5e6);
    Calc.Initialize(&Doc);
    Calc.SetInputIndex(1);
    ASSERT_EQ(Calc.InputColumn(), f99);
    EXPECT_EQ(Calc.OvertoneIndex(), 1);
    EXPECT_EQ(Calc.FundFreqText(), "5");
}

TEST_F(Sauerbrey, ListsFillAsTheDialogShowsThem)
{
    AddAcquisitionColumns({0, 0});
    AddColumn("Sauerbrey mass", {0, 0});
    Calc.Initialize(&Doc);
    // By default only frequency columns are offered as input, while every column is offered as
    // output. Both outputs start off and density is disabled.
    EXPECT_TRUE(Calc.ListOnlyFreqCols());
    EXPECT_EQ(Calc.InputColumnNames(), (std::vector<std::string>{"F_1:3"}));
    EXPECT_EQ(Calc.OutputColumnNames(), (std::vector<std::string>{"Time_1", "D_1:3", "F_1:3", "Sauerbrey mass"}));
    EXPECT_EQ(Calc.ArealMassColText(), "Sauerbrey mass");
    EXPECT_EQ(Calc.ThicknessColText(), "Sauerbrey thick.");
    EXPECT_FALSE(Calc.InclArealMass());
    EXPECT_FALSE(Calc.InclThickness());
    EXPECT_FALSE(Calc.DensityEnabled());
    EXPECT_EQ(Calc.DensityText(), "1000");

    Calc.SetListOnlyFreqCols(false);
    EXPECT_EQ(Calc.InputColumnNames().size(), 4U);
    // Widening the input list keeps the chosen column rather than resetting the choice.
    EXPECT_EQ(Calc.InputColumn(), Col("F_1:3"));  // the choice stays

    // Without a frequency column the second entry is chosen, with harmonic 1
    // and 4.95 MHz.
    TGridData other;
    other.DataColumns().SetRowCount(1);
    for (const char* name : {"Time", "Mass", "Other"}) {
        other.DataColumns().AddColumn();
        other.DataColumns().GetColumnByIndex(other.DataColumns().ColCount())->SetName(name);
    }
    TSauerbrey all;
    all.SetListOnlyFreqCols(false);
    all.Initialize(&other);
    // With all columns listed and none a frequency column, index 1 (Mass) is chosen, with harmonic
    // index 0 and 4.95 MHz.
    EXPECT_EQ(all.InputIndex(), 1);
    EXPECT_EQ(all.InputColumn()->Name(), "Mass");
    EXPECT_EQ(all.OvertoneIndex(), 0);
    EXPECT_EQ(all.FundFreqText(), "4.95");
    TSauerbrey onlyFreq;
    onlyFreq.Initialize(&other);
    // With only frequency columns listed, the input list is empty, so no column is chosen and the
    // input is invalid.
    EXPECT_TRUE(onlyFreq.InputColumns().empty());
    EXPECT_EQ(onlyFreq.InputColumn(), nullptr);
    EXPECT_EQ(onlyFreq.InputErrorStr(), "Invalid input");
}

// With both outputs off the check reports "Nothing to calculate".
TEST_F(Sauerbrey, InputCheckMessages)
{
    AddAcquisitionColumns({-10});
    Calc.Initialize(&Doc);
    EXPECT_EQ(Calc.InputErrorStr(), "Nothing to calculate");
    EXPECT_FALSE(Calc.CanCalculate());

    const struct {
        bool Mass, Thickness;
        const char* MassCol;
        const char* ThicknessCol;
        const char* Density;
        const char* FundFreq;
        const char* Expected;
    } cases[] = {
        {true, false, "M", "T", "1000", "4.95", ""},
        {true, true, "M", "T", "1000", "4,95", ""},
        {true, false, "M", "T", "oops", "4.95", ""},  // density only counts for a thickness
        {true, true, "M", "T", "oops", "4.95", "Invalid input"},
        {true, false, "M", "T", "1000", "", "Invalid input"},
        {true, false, "M", "T", "1000", "0", "Invalid input"},
        {false, true, "M", "T", "-5", "4.95", "Invalid input"},
        {true, false, "  ", "T", "1000", "4.95", "Error: No areal mass output column"},
        {true, true, "M", " ", "1000", "4.95", "Error: No thickness output column"},
        {false, true, "", "T", "1000", "4.95", ""},
        {true, true, "Same", " same ", "1000", "4.95", "Error: Thickness and areal mass columns cannot be the same"},
        {false, false, "M", "T", "1000", "4.95", "Nothing to calculate"},
    };
    // Each case sets all six options, so the cases do not depend on one another. Names of only
    // spaces count as missing, and names are matched ignoring case and surrounding spaces ("Same"
    // against " same "). Density is checked only when thickness is included, and a fundamental
    // that is empty or 0 is rejected.
    for (const auto& c : cases) {
        Calc.SetInclArealMass(c.Mass);
        Calc.SetInclThickness(c.Thickness);
        Calc.SetArealMassColText(c.MassCol);
        Calc.SetThicknessColText(c.ThicknessCol);
        Calc.SetDensityText(c.Density);
        Calc.SetFundFreqText(c.FundFreq);
        EXPECT_EQ(Calc.InputErrorStr(), c.Expected) << c.MassCol << "|" << c.ThicknessCol << "|" << c.Density << "|" << c.FundFreq;
        // CanCalculate must be true exactly when the message is empty.
        EXPECT_EQ(Calc.CanCalculate(), std::string(c.Expected).empty());
    }
    Calc.SetFundFreqText("5");
    // Index -1 matches no harmonic, so the input is invalid and Calculate returns false.
    Calc.SetOvertoneIndex(-1);
    EXPECT_EQ(Calc.InputErrorStr(), "Invalid input");
    EXPECT_FALSE(Calc.Calculate(Prompts));
}

// Shifts of -10 Hz, empty and 20 Hz. Row 1 gives 59.65 ng/cm² and 0.5965 nm, the empty row stays
// empty, and +20 Hz gives -2 × 59.65, since mass has the opposite sign to the shift.
TEST_F(Sauerbrey, CalculatesMassAndThicknessColumns)
{
    AddAcquisitionColumns({-10, kNoValue, 20});
    Calc.Initialize(&Doc);
    Calc.SetInclArealMass(true);
    Calc.SetInclThickness(true);
    ASSERT_TRUE(Calc.CanCalculate()) << Calc.InputErrorStr();
    EXPECT_DOUBLE_EQ(Calc.FundFreq(), kF0);
    EXPECT_EQ(Calc.Overtone(), 3);
    EXPECT_EQ(Calc.Density(), 1000);
    ASSERT_TRUE(Calc.Calculate(Prompts));
    EXPECT_TRUE(Prompts.Messages.empty());

    TDataColumn* mass = Col("Sauerbrey mass");
    TDataColumn* thick = Col("Sauerbrey thick.");
    ASSERT_NE(mass, nullptr);
    ASSERT_NE(thick, nullptr);
    // The two new columns follow the three existing ones at 1-based indices 4 and 5.
    EXPECT_EQ(Doc.DataColumns().GetColumnIndex(mass), 4);
    EXPECT_EQ(Doc.DataColumns().GetColumnIndex(thick), 5);
    EXPECT_EQ(mass->Units(), "ng/cm2");
    EXPECT_EQ(thick->Units(), "nm");
    EXPECT_EQ(thick->Scale(), 1);
    EXPECT_NEAR(mass->GetValueAsUnscaledDouble(1), 59.65, 0.005);
    EXPECT_NEAR(thick->GetValueAsUnscaledDouble(1), 0.5965, 0.00005);
    EXPECT_FALSE(mass->GetHasValue(2));
    EXPECT_FALSE(thick->GetHasValue(2));
    EXPECT_NEAR(mass->GetValueAsUnscaledDouble(3), -2 * 59.65, 0.01);

    // Density 2000 halves the thickness; gallium phosphate changes the mass.
    Calc.SetDensityText("2000");
    Calc.SetSensorTypeIndex(1);
    EXPECT_EQ(Calc.Sensitivity(), kGalliumPhosphateMassSensitivity);
    Calc.SetInclArealMass(false);
    // The second run writes into the thickness column the first run created, so it warns once
    // about overwriting, and the queued Ok lets it go on.
    Prompts.QueueAnswer(TModalResult::Ok);
    ASSERT_TRUE(Calc.Calculate(Prompts));
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Warning);
    EXPECT_NEAR(thick->GetValueAsUnscaledDouble(1), 0.5965 / 2 * 4376820 / 4384699.52516, 0.00005);
}

TEST_F(Sauerbrey, NewOutputColumnsComeFromTheAppendHook)
{
    AddAcquisitionColumns({-10, 20});
    AddColumn("Film", {1, 2});
    std::vector<std::int32_t> appended;
    // The hook receives the number of columns needed and must append them to the document itself.
    Calc.AppendColumns = [&](std::int32_t Count) {
        appended.push_back(Count);
        Doc.AddColumns(Count);
    };
    Calc.Initialize(&Doc);
    Calc.SetInclArealMass(true);
    Calc.SetInclThickness(true);
    Calc.SetThicknessColText("Film");
    Prompts.QueueAnswer(TModalResult::Ok);
    ASSERT_TRUE(Calc.Calculate(Prompts));
    // Only the new mass column is appended; "Film" is overwritten in place.
    EXPECT_EQ(appended, std::vector<std::int32_t>{1});
    // Four existing columns, so the single appended mass column lands at index 5.
    EXPECT_EQ(Doc.DataColumns().GetColumnIndex(Col("Sauerbrey mass")), 5);
    EXPECT_NEAR(Col("Film")->GetValueAsUnscaledDouble(1), 0.5965, 0.00005);
}

// The thickness target "old" matches the existing "Old" column regardless of case, which makes
// Calculate ask before overwriting it.
TEST_F(Sauerbrey, OverwritingAColumnAsksFirst)
{
    AddAcquisitionColumns({-10, -20});
    TDataColumn* old = AddColumn("Old", {7, 8}, "g", 2);
    Calc.Initialize(&Doc);
    Calc.SetInclArealMass(true);
    Calc.SetInclThickness(true);
    Calc.SetArealMassColText("New mass");
    Calc.SetThicknessColText("old");

    Prompts.QueueAnswer(TModalResult::Cancel);
    // The one warning comes before the new mass column would be appended, so Cancel leaves the
    // document as it was.
    EXPECT_FALSE(Calc.Calculate(Prompts));
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Message(0), "All data in column \"old\" will be overwritten. This operation cannot be undone!");
    EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::OkCancel);
    // Nothing changed, not even the new mass column.
    EXPECT_EQ(Doc.ColCount(), 4);
    EXPECT_EQ(old->GetValueAsDouble(1), 7);

    Prompts.QueueAnswer(TModalResult::Ok);
    ASSERT_TRUE(Calc.Calculate(Prompts));
    EXPECT_EQ(Doc.ColCount(), 5);
    // Overwriting also replaces the old column's units and scale with nm and 1, not only its
    // values.
    EXPECT_EQ(old->Units(), "nm");
    EXPECT_EQ(old->Scale(), 1);
    EXPECT_NEAR(old->GetValueAsDouble(1), 0.5965, 0.00005);
    EXPECT_NEAR(Col("New mass")->GetValueAsDouble(2), 2 * 59.65, 0.01);

    // The names used become the defaults of the next calculation.
    Calc.Initialize(&Doc);
    EXPECT_EQ(Calc.ArealMassColText(), "New mass");
    EXPECT_EQ(Calc.ThicknessColText(), "old");
}

// A file-backed user store in the temp directory stands in for the user settings within the block.
// A fresh calculator reads the defaults; after one calculation, WriteSettings stores six values
// under the dialog's key, and a new calculator reads them back.
TEST_F(Sauerbrey, SettingsLiveInTheDialogsKey)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kelvix-sauerbrey-test.conf";
    // Removed first so that values left by an earlier run cannot pass for ones written here.
    std::filesystem::remove(file);
    {
        TFileUserStore store(file.string());
        TScopedUserStore scoped(store);
        TSauerbrey fresh;
        fresh.ReadSettings();
        EXPECT_TRUE(fresh.ListOnlyFreqCols());
        EXPECT_EQ(fresh.DensityText(), "1000");

        AddAcquisitionColumns({-10});
        Calc.Initialize(&Doc);
        Calc.SetInclThickness(true);
        Calc.SetDensityText("1100");
        Calc.SetThicknessColText("Film");
        Calc.SetListOnlyFreqCols(false);
        ASSERT_TRUE(Calc.Calculate(Prompts));
        Calc.WriteSettings();
        const std::string key = "Software\\Kardal\\Kelvix\\frmSauerbrey\\Settings";
        for (const char* name :
             {"InclArealMass", "InclThickness", "DefaultThicknessColName", "DefaultArealMassColName", "Density", "InclOnlyFreqColsAsInput"})
            EXPECT_TRUE(store.ValueExists(key, name)) << name;

        TSauerbrey next;
        next.ReadSettings();
        next.Initialize(&Doc);
        // Initialize after ReadSettings keeps the stored flags and names instead of the built-in
        // defaults.
        EXPECT_TRUE(next.InclThickness());
        EXPECT_FALSE(next.InclArealMass());
        EXPECT_EQ(next.DensityText(), "1100");
        EXPECT_EQ(next.ThicknessColText(), "Film");
        EXPECT_FALSE(next.ListOnlyFreqCols());
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace kelvix::testing
