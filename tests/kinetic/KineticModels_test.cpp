/*
 * Tests for the kinetic-model form. They cover how it creates its six parameters and its measured
 * variable C, and how the chosen equation changes both the parameter table and the value and
 * chi-square computed per row. They also check how parameter units follow the time and measured
 * columns, how columns are matched to C and to parameters, and how the equation and values survive
 * a save and reload. The fixture calls Create before any test body runs. Tests that need data add
 * columns to the fixture's document, then call Initialize so the form binds Time and C to those
 * columns.
 */
#include "model/kinetic/KineticModels.h"

#include <cmath>

#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "kinetic/KineticTestSupport.h"
#include "support/Expect.h"

namespace kelvix::testing {
namespace {

// Fixture owning one form, created in the constructor so every test starts from the default
// parameters and equation 0.
class KineticModel : public DocumentTest {
protected:
    KineticModel() { Model.Create(); }

    // Time 0, 5, 10, 14, 20 s and a measured column.
    void AddTimeAndCoverage(const std::string& TimeUnits = "s", const std::string& CUnits = "", double CScale = 1)
    {
        AddColumn("Time", {0, 5, 10, 14, 20}, TimeUnits);
        // Row 4 (t = 14) holds 2 and row 1 holds 3; the chi-square test compares against these.
        AddColumn("Coverage", {3, 2.5, 1, 2, 2.5}, CUnits, CScale);
    }
    // Writes only InValue, the value ModelValue uses, and leaves Fit, Start, Stop and Log at their
    // defaults.
    void SetParams(double A, double k_a, double B, double k_b, double Offset, double T_0)
    {
        Model.Param(TfrmKineticModels::piA).InValue = A;
        Model.Param(TfrmKineticModels::pik_a).InValue = k_a;
        Model.Param(TfrmKineticModels::piB).InValue = B;
        Model.Param(TfrmKineticModels::pik_b).InValue = k_b;
        Model.Param(TfrmKineticModels::piOffset).InValue = Offset;
        Model.Param(TfrmKineticModels::piT_0).InValue = T_0;
    }
    std::vector<std::string> TableIDs() const
    {
        std::vector<std::string> ids;
        // Starts at row 1 because the parameter rows begin there; with all six shown, row 6 is
        // T_0.
        for (std::int32_t row = 1; row < Model.ParameterTable().RowCount(); ++row) ids.push_back(Model.ParameterTable().Cell(ptcID, row));
        return ids;
    }
    std::string TableUnit(std::int32_t Row) const { return Model.ParameterTable().Cell(ptcUnit, Row); }

    TfrmKineticModels Model;
};

// Checks the form's names and stream block ID, Time as the vector independent variable in seconds,
// C as an included vector with a fixed standard deviation of 1, and the defaults of all six
// parameters in AllParams order.
TEST_F(KineticModel, CreatesItsVariablesAndParameters)
{
    EXPECT_EQ(Model.RegName(), "frmKineticModels");
    EXPECT_EQ(Model.UniqueName(), "Kinetic models");
    EXPECT_EQ(Model.StreamBlockID(), 1010);

    const TCustomModelVariable& time = *Model.IndepVar();
    EXPECT_EQ(time.ID, "Time");
    EXPECT_EQ(time.Units, "s");
    EXPECT_TRUE(time.Vctr());
    TModelVar& c = Model.C();
    EXPECT_EQ(c.name(), "C");
    EXPECT_TRUE(c.Included());
    EXPECT_TRUE(c.Vctr());
    EXPECT_EQ(c.StdDevAssignment(), mvaValue);
    EXPECT_EQ(c.StdDev(), 1.0);

    const struct {
        const char* ID;
        const char* Name;
        double Min, Max, Start, Stop;
    } expected[] = {
        {"A", "A", -1e30, 1e30, 1, 300},          {"k_a", "k_a", 0, 1e30, 1, 300},
        {"B", "B", -1e30, 1e30, 1, 300},          {"k_b", "k_b", 0, 1e30, 1, 300},
        {"Offset", "Offset", -1e30, 1e30, -300, 300}, {"T_0", "Time zero", -1e30, 1e30, -300, 300},
    };
    // AllParams always holds all six, although the table under equation 0 shows only four.
    ASSERT_EQ(Model.AllParams().Count(), 6);
    for (std::int32_t i = 0; i < 6; ++i) {
        TModelParam& p = *Model.AllParams()[i];
        const auto& e = expected[i];
        EXPECT_EQ(p.ID, e.ID);
        EXPECT_EQ(p.name(), e.Name);
        EXPECT_EQ(p.GlobalMin, e.Min) << e.ID;
        EXPECT_EQ(p.GlobalMax, e.Max) << e.ID;
        EXPECT_EQ(p.Start, e.Start) << e.ID;
        EXPECT_EQ(p.Stop, e.Stop) << e.ID;
        EXPECT_FALSE(p.CanBeVctr());
        EXPECT_FALSE(p.Fit);
        EXPECT_EQ(p.Steps, 10);
        // Log grids where the range stays on one side of zero.
        EXPECT_EQ(p.Log, e.Start > 0) << e.ID;
        EXPECT_EQ(p.InValue, 0);
    }
    // Equation 0 by default: no second term.
    EXPECT_EQ(Model.EquationIndex(), 0);
    // B and k_b are left out of the table while the one-term equation 0 is active.
    EXPECT_EQ(TableIDs(), (std::vector<std::string>{"A", "k_a", "Offset", "T_0"}));
}

// The text order fixes each index's meaning: odd indices add a B, k_b term, 0 and 1 decay, 2 and 3
// rise, 4 and 5 rise in Sqrt(t - T_0).
TEST_F(KineticModel, EquationTextsAndTheirRange)
{
    const char* texts[] = {
        "A Exp[ -k_a (t - T_0) ] + Offset",
        "A Exp[ -k_a (t - T_0) ] + B Exp[ -k_b (t - T_0) ] + Offset",
        "A { 1 - Exp[ -k_a (t - T_0) ] } + Offset",
        "A { 1 - Exp[ -k_a (t - T_0) ] } + B { 1 - Exp[ -k_b (t - T_0) ] }  + Offset",
        "A { 1 - Exp[ -k_a Sqrt(t - T_0) ] } + Offset",
        "A { 1 - Exp[ -k_a Sqrt(t - T_0) ] } + B { 1 - Exp[ -k_b Sqrt(t - T_0) ] }  + Offset",
    };
    for (std::int32_t i = 0; i < kKineticEquationCount; ++i) EXPECT_STREQ(TfrmKineticModels::EquationText(i), texts[i]);
    EXPECT_STREQ(TfrmKineticModels::EquationHint(), "Select which kinetic equation should be used.");
    // Both values just outside 0 to 5 are rejected, by the form's setter and by the free function
    // alike.
    for (std::int32_t bad : {-1, 6}) {
        EXPECT_THROW_TEXT(Model.SetEquationIndex(bad), Exception, "Undefined equation index");
        EXPECT_THROW_TEXT(KineticEquationValue(bad, 1, {}), Exception, "Undefined equation index");
    }
    // A rejected index leaves the previous choice in place.
    EXPECT_EQ(Model.EquationIndex(), 0);
}

// A = 2, k_a = 0.7, B = -3, k_b = 0.2, Offset = 1, T_0 = 10.
TEST_F(KineticModel, EquationValuesAfterAndBeforeTheStartTime)
{
    AddTimeAndCoverage();
    Model.Initialize(&Doc);
    ASSERT_EQ(Model.IndepVar()->InCol(), Col("Time"));
    SetParams(2, 0.7, -3, 0.2, 1, 10);
    // At t = 14, t - T_0 = 4, so k_a (t - T_0) = 2.8 and k_b (t - T_0) = 0.8. Rows 1 to 3 (t = 0,
    // 5, 10) lie at or before T_0, and each gives the equation's value at t = T_0: A + Offset = 3
    // for equation 0, 2 - 3 + 1 = 0 for equation 1, and Offset = 1 for every rise.
    const struct {
        std::int32_t Equation;
        double AtTau4;   // row 4: t = 14
        double AtStart;  // rows 1 to 3: t <= T_0
    } cases[] = {
        {0, 2 * std::exp(-2.8) + 1, 3},
        {1, 2 * std::exp(-2.8) - 3 * std::exp(-0.8) + 1, 0},
        {2, 2 * (1 - std::exp(-2.8)) + 1, 1},
        {3, 2 * (1 - std::exp(-2.8)) - 3 * (1 - std::exp(-0.8)) + 1, 1},
        // k_a Sqrt(4) = 2 k_a.
        {4, 2 * (1 - std::exp(-2 * 0.7)) + 1, 1},
        {5, 2 * (1 - std::exp(-1.4)) - 3 * (1 - std::exp(-0.4)) + 1, 1},
    };
    for (const auto& c : cases) {
        Model.SetEquationIndex(c.Equation);
        for (std::int32_t row = 1; row <= 3; ++row) EXPECT_DOUBLE_EQ(Model.ModelValue(row), c.AtStart) << c.Equation << " row " << row;
        EXPECT_DOUBLE_EQ(Model.ModelValue(4), c.AtTau4) << c.Equation;
        // Computing through the variable must store the same result in C's CalcValue as ModelValue
        // returns.
        Model.CalculateTheoreticalVarValues(4);
        EXPECT_DOUBLE_EQ(Model.C().CalcValue(), c.AtTau4);
    }
}

// Row 4 has measured 2 and model 2(1 - e^-2.8) + 1 ≈ 2.878. The chi-square is the squared residual
// divided by the squared standard deviation, so StdDev 0.5 multiplies it by 4.
TEST_F(KineticModel, ChiSqrOfARowUsesTheStandardDeviation)
{
    AddTimeAndCoverage();
    Model.Initialize(&Doc);
    ASSERT_EQ(Model.C().InCol(), Col("Coverage"));
    Model.SetEquationIndex(2);
    SetParams(2, 0.7, 0, 0, 1, 10);
    const double model = 2 * (1 - std::exp(-2.8)) + 1;
    // GetChiSqr also leaves the row's model value in C's CalcValue, checked on the next line.
    EXPECT_DOUBLE_EQ(Model.GetChiSqr(4), (2 - model) * (2 - model));
    EXPECT_DOUBLE_EQ(Model.C().CalcValue(), model);
    Model.C().SetStdDev(0.5);
    EXPECT_DOUBLE_EQ(Model.GetChiSqr(4), (2 - model) * (2 - model) * 4);
    EXPECT_DOUBLE_EQ(Model.GetChiSqr(1), 4.0 * 4);  // (3 - Offset) / 0.5
}

// A two-term equation adds B and k_b in equation order and fires OnParameterSettingsChanged. Going
// back to equation 0 removes them from Params and from the table and marks them not included,
// without raising errors.
TEST_F(KineticModel, SwitchingToOneTermDropsBAndk_b)
{
    AddTimeAndCoverage();
    Model.Initialize(&Doc);
    int changes = 0;
    Model.OnParameterSettingsChanged = [&changes](TCustomModelForm&) { ++changes; };
    Model.SetEquationIndex(1);
    EXPECT_EQ(TableIDs(), (std::vector<std::string>{"A", "k_a", "B", "k_b", "Offset", "T_0"}));
    EXPECT_EQ(Model.ParameterTable().Cell(ptcName, 6), "Time zero");
    // At least once, since one index change may notify more than once.
    EXPECT_GE(changes, 1);
    Model.SetEquationIndex(0);
    EXPECT_EQ(TableIDs(), (std::vector<std::string>{"A", "k_a", "Offset", "T_0"}));
    EXPECT_FALSE(Model.Param(TfrmKineticModels::piB).Included());
    EXPECT_FALSE(Model.Param(TfrmKineticModels::pik_b).Included());
    EXPECT_EQ(Model.Params().Count(), 4);
    EXPECT_TRUE(Model.Errors().empty());
}

// Amplitude and offset parameters take the measured column's units and scale. k_a and k_b take 1
// over the time units, and T_0 takes the time units; the Sqrt equations turn the rate units into
// 1/Sqrt(...).
TEST_F(KineticModel, UnitsFollowTheTimeAndMeasuredColumns)
{
    AddTimeAndCoverage("s", "Hz", 3);
    Model.Initialize(&Doc);
    TModelParam& A = Model.Param(TfrmKineticModels::piA);
    EXPECT_EQ(Model.Param(TfrmKineticModels::pik_a).Units, "1/(s)");
    EXPECT_EQ(Model.Param(TfrmKineticModels::pik_a).Scale, 1);
    EXPECT_EQ(A.Units, "Hz");
    EXPECT_EQ(A.Scale, 3);
    EXPECT_EQ(Model.Param(TfrmKineticModels::piOffset).Units, "Hz");
    EXPECT_EQ(Model.Param(TfrmKineticModels::piB).Scale, 3);
    EXPECT_EQ(Model.Param(TfrmKineticModels::piT_0).Units, "s");
    EXPECT_EQ(TableUnit(1), "Hz");
    EXPECT_EQ(Model.ParameterTable().Cell(ptcScale, 1), "3");
    EXPECT_EQ(TableUnit(2), "1/(s)");

    Model.SetEquationIndex(4);
    EXPECT_EQ(Model.Param(TfrmKineticModels::pik_a).Units, "1/Sqrt(s)");
    EXPECT_EQ(Model.Param(TfrmKineticModels::pik_b).Units, "1/Sqrt(s)");
    EXPECT_EQ(TableUnit(2), "1/Sqrt(s)");

    // The table does not change what the model sets.
    EXPECT_TRUE(TfrmKineticModels::IsReadOnlyColumn(ptcUnit));
    EXPECT_TRUE(TfrmKineticModels::IsReadOnlyColumn(ptcScale));
    EXPECT_FALSE(TfrmKineticModels::IsReadOnlyColumn(ptcName));
    // Edits to read-only columns are dropped, so both the parameter and its table cell keep Hz and
    // 3.
    Model.EditParameterCell(ptcUnit, 1, "kg");
    Model.EditParameterCell(ptcScale, 1, "1000");
    EXPECT_EQ(A.Units, "Hz");
    EXPECT_EQ(A.Scale, 3);
    EXPECT_EQ(TableUnit(1), "Hz");

    // A time column in minutes, then one without units.
    Col("Time")->SetUnits("minutes");
    // The changed column units reach the parameters once VariableSettingsChanged is called.
    Model.VariableSettingsChanged();
    EXPECT_EQ(Model.Param(TfrmKineticModels::pik_a).Units, "1/Sqrt(minutes)");
    EXPECT_EQ(Model.Param(TfrmKineticModels::piT_0).Units, "minutes");
    Col("Time")->SetUnits("");
    Model.VariableSettingsChanged();
    // With no time units the rate parameter gets empty units, not a bracketed empty unit.
    EXPECT_EQ(Model.Param(TfrmKineticModels::pik_a).Units, "");
}

// Before Initialize, units come from the variables' defaults: Time in seconds and C without units.
// Initialize with a null document leaves the form uninitialized.
TEST_F(KineticModel, UnitsWithoutADocumentComeFromTheVariables)
{
    EXPECT_EQ(Model.Param(TfrmKineticModels::pik_a).Units, "1/(s)");
    EXPECT_EQ(Model.Param(TfrmKineticModels::piT_0).Units, "s");
    EXPECT_EQ(Model.Param(TfrmKineticModels::piA).Units, "");
    EXPECT_FALSE(Model.Initialized());
    Model.Initialize(nullptr);
    EXPECT_FALSE(Model.Initialized());
}

TEST_F(KineticModel, ParametersDoNotTakeColumnsByName)
{
    // "OFFSET DATA" and "COVERAGE" both contain "A", which is a parameter's
    // name; the measured C must still get its columns.
    AddColumn("Time", {0, 1, 2});
    AddColumn("Offset data", {1, 2, 3});
    AddColumn("Coverage", {1, 2, 3});
    AddColumn("Coverage fit", {1, 2, 3});
    Model.Initialize(&Doc);
    EXPECT_EQ(Model.C().InCol(), Col("Coverage"));
    // The column named "Coverage fit" becomes C's out-column, the one the fit tests later fill.
    EXPECT_EQ(Model.C().OutCol(), Col("Coverage fit"));
    for (TModelParam* p : Model.Params()) {
        EXPECT_EQ(p->InCol(), nullptr) << p->ID;
        EXPECT_EQ(p->OutCol(), nullptr) << p->ID;
    }
    // A column tagged for a parameter is still its out-column.
    AddColumn("A per row", {1, 2, 3});
    Col("A per row")->SetModelingID("A");
    Col("A per row")->SetModelType(kModelTypeOut);
    // FindInAndOutCols rescans the document, so the tagged column is found without another
    // Initialize.
    Model.FindInAndOutCols();
    EXPECT_EQ(Model.Param(TfrmKineticModels::piA).OutCol(), Col("A per row"));
}

// Saves a two-term equation and a changed k_b, then loads it into a fresh form that has no
// document. k_b's units in the copy are the seconds-based default.
TEST_F(KineticModel, EquationAndValuesSurviveTheModelBlock)
{
    Model.SetEquationIndex(3);
    Model.Param(TfrmKineticModels::pik_b).InValue = 0.25;
    TMemoryStream stream;
    Model.SaveToStream(stream);
    stream.Seek(0);

    TfrmKineticModels copy;
    copy.Create();
    // The block ID must be read off the stream before ReadFromStream reads the body; 1010 is the
    // form's StreamBlockID checked above.
    ASSERT_EQ(ReadBlockID(1010, stream), 1010);
    copy.ReadFromStream(stream);
    EXPECT_EQ(copy.EquationIndex(), 3);
    EXPECT_EQ(copy.Params().Count(), 6);
    EXPECT_EQ(copy.Param(TfrmKineticModels::pik_b).InValue, 0.25);
    EXPECT_EQ(copy.Param(TfrmKineticModels::pik_b).Units, "1/(s)");
}

}  // namespace
}  // namespace kelvix::testing
