// The viscoelastic models as the modelling centre drives them: parameters,
// options, validation, column matching, chi-square and settings.

#include "model/visco/ViscoModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/document/GridData.h"
#include "core/settings/IniStore.h"
#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "model/ModelTestSupport.h"
#include "support/Expect.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

// Collects each parameter's ID in list order, so a whole included set can be compared with one
// vector equality and a mismatch prints every ID.
std::vector<std::string> IDs(const TModelParamList& List)
{
    std::vector<std::string> out;
    for (const TModelParam* p : List) out.push_back(p->ID);
    return out;
}

// Same as the parameter version, for model variables such as F3 or D3.
std::vector<std::string> IDs(const TModelVarList& List)
{
    std::vector<std::string> out;
    for (const TModelVar* v : List) out.push_back(v->ID);
    return out;
}

// Both the plain form M and the extended form X are created in the constructor, so every test
// starts from their defaults; only M is given the document in most tests, and X only where it is
// initialized explicitly.
class ViscoModel : public ModelTest {
protected:
    ViscoModel()
    {
        M.Create();
        X.Create();
    }
    // Document columns; returns the first new one.
    TDataColumn* DocColumns(const std::vector<std::string>& Names, std::int32_t Rows = 3)
    {
        // Sets the row count before adding columns; each new column is renamed right after
        // AddColumn, because the new column is the last one, at index ColCount.
        TDataColumns& cols = Grid.DataColumns();
        cols.SetRowCount(Rows);
        TDataColumn* first = nullptr;
        for (const std::string& n : Names) {
            cols.AddColumn();
            TDataColumn* c = cols.GetColumnByIndex(cols.ColCount());
            c->SetName(n);
            if (first == nullptr) first = c;
        }
        return first;
    }
    // Looks a column up by its name, so tests can compare the pointer the model matched with the
    // column they meant.
    TDataColumn* DocCol(const std::string& Name)
    {
        TDataColumns& cols = Grid.DataColumns();
        return cols.GetColumnByIndex(cols.GetColumnIndex(Name));
    }
    // Needs an exact match with one of M's error texts; a message with other words around it does
    // not count.
    bool HasError(const std::string& Text) const
    {
        for (const std::string& e : M.Errors())
            if (e == Text) return true;
        return false;
    }

    TGridData Grid;
    TViscoModelForm M;
    TViscoModelExForm X;
};

TEST_F(ViscoModel, ParametersAndVariablesStartAtTheirDefaults)
{
    // One row per parameter, in parameter-index order; Max is the expected GlobalMax, and Value is
    // checked on the plain form only.
    struct TExpect {
        const char* ID;
        const char* Name;
        const char* Units;
        double Value, Start, Stop;
        std::int32_t Steps;
        bool Log, Fit;
        double Max;
    };
    const TExpect expected[] = {
        {"Fluid dens", "Fld dens", "kg/m3", 1000, 800, 1500, 10, false, false, 30000},
        {"Fluid visc", "Fld visc", "kg/ms", 0.001, 0.0001, 0.01, 10, false, false, 1e14},
        {"Fluid thick", "Fld thick", "m", 1e-7, 1e-10, 1e-5, 15, true, false, 1},
        {"Layer2 dens", "L2 dens", "kg/m3", 1000, 800, 2000, 10, false, false, 30000},
        {"Layer2 visc", "L2 visc", "kg/ms", 0.0001, 1e-5, 0.1, 10, true, true, 1e14},
        {"Layer2 shear", "L2 shear", "Pa", 1e7, 1000, 1e8, 15, true, true, 1e14},
        {"Layer2 thick", "L2 thick", "m", 1e-8, 1e-10, 1e-6, 10, true, true, 1},
        {"Layer1 dens", "L1 dens", "kg/m3", 1000, 800, 2000, 10, false, false, 30000},
        {"Layer1 visc", "L1 visc", "kg/ms", 0.0001, 0.0005, 0.01, 15, true, true, 100},
        {"Layer1 shear", "L1 shear", "Pa", 1e7, 10000, 1e8, 10, true, true, 1e14},
        {"Layer1 thick", "L1 thick", "m", 1e-8, 1e-10, 1e-6, 15, true, true, 1},
        {"Layer1 mass", "L1 Mass", "kg/m2", 1e-8, 1e-10, 1e-6, 10, true, true, 1},
        {"Layer2 mass", "L2 Mass", "kg/m2", 1e-8, 1e-10, 1e-6, 10, true, true, 1},
    };
    // The extended form has the same 13 parameters plus four frequency factors, which is why the
    // loop below checks both forms against one table.
    ASSERT_EQ(M.AllParams().Count(), 13);
    ASSERT_EQ(X.AllParams().Count(), 17);
    for (std::int32_t i = 0; i < 13; ++i) {
        const TExpect& e = expected[i];
        // The static_cast of &X compiles only because the extended form derives from
        // TViscoModelForm, so the same index reaches the same parameter in both.
        for (TViscoModelForm* model : {static_cast<TViscoModelForm*>(&M), static_cast<TViscoModelForm*>(&X)}) {
            TModelParam& p = model->Param(i);
            SCOPED_TRACE(e.ID);
            EXPECT_EQ(p.ID, e.ID);
            EXPECT_EQ(p.name(), e.Name);
            EXPECT_EQ(p.Units, e.Units);
            EXPECT_EQ(p.Start, e.Start);
            EXPECT_EQ(p.Stop, e.Stop);
            EXPECT_EQ(p.Steps, e.Steps);
            EXPECT_EQ(p.Log, e.Log);
            EXPECT_EQ(p.Fit, e.Fit);
            // By default a parameter is a vector parameter exactly when it is fitted.
            EXPECT_EQ(p.Vctr(), e.Fit);
            EXPECT_TRUE(p.CanBeVctr());
            EXPECT_EQ(p.GlobalMin, 0);
            EXPECT_EQ(p.GlobalMax, e.Max);
        }
        EXPECT_EQ(M.Param(i).InValue, e.Value) << e.ID;
    }
    const char* const factors[] = {"Layer1 visc frequency factor", "Layer1 shear frequency factor", "Layer2 visc frequency factor",
                                   "Layer2 shear frequency factor"};
    const char* const factorNames[] = {"L1 viscfrq", "L1 shearfrq", "L2 viscfrq", "L2 shearfrq"};
    for (std::int32_t i = 13; i < 17; ++i) {
        TModelParam& p = X.Param(i);
        EXPECT_EQ(p.ID, factors[i - 13]);
        EXPECT_EQ(p.name(), factorNames[i - 13]);
        EXPECT_EQ(p.Units, "");
        EXPECT_EQ(p.InValue, 0);
        EXPECT_EQ(p.GlobalMin, -10);
        EXPECT_EQ(p.GlobalMax, 10);
        EXPECT_FALSE(p.Log);
        EXPECT_TRUE(p.Fit && p.Vctr());
        // Odd indexes 13 and 15 are the viscosity factors, with range -1 to 1; even indexes 14 and
        // 16 are the shear factors, with range 0 to 2.
        EXPECT_EQ(p.Start, i % 2 == 1 ? -1 : 0);
        EXPECT_EQ(p.Stop, i % 2 == 1 ? 1 : 2);
    }

    // FVar(1) and DVar(39) both exist, so the 40 variables are F and D for the twenty odd
    // overtones 1 to 39.
    ASSERT_EQ(M.AllVars().Count(), 40);
    EXPECT_EQ(M.FVar(5).ID, "F5");
    EXPECT_EQ(M.FVar(5).Units, "Hz");
    // The F variable of overtone 5 carries scale 5.
    EXPECT_EQ(M.FVar(5).Scale, 5);
    EXPECT_EQ(M.FVar(5).PlotAxisName(), "Frequency [Hz]");
    EXPECT_EQ(M.DVar(39).ID, "D39");
    EXPECT_EQ(M.DVar(39).PlotAxisName(), "Dissipation");
    EXPECT_EQ(M.DVar(39).YAxis(), aRightAxis);
    // By default only overtones 3 to 11 are included, listed as F then D for each overtone.
    EXPECT_EQ(IDs(M.Vars()), (std::vector<std::string>{"F3", "D3", "F5", "D5", "F7", "D7", "F9", "D9", "F11", "D11"}));
    EXPECT_EQ(M.IndepVar()->ID, "Time");
    EXPECT_EQ(M.IndepVar()->Units, "s");

    EXPECT_DOUBLE_EQ(M.NominalF(), 4.95e6);
    EXPECT_EQ(M.LayerRepresentation(1), kVoigt);
    EXPECT_EQ(M.LayerRepresentation(2), kVoigt);
    EXPECT_EQ(M.ReferenceBulkFluidDens(), 1000);
    EXPECT_EQ(M.ReferenceBulkFluidVisc(), 0.001);
    EXPECT_EQ(M.RegName(), "ViscoModelForm");
    EXPECT_EQ(X.UniqueName(), "Extended viscoelastic models for f and D");
    EXPECT_EQ(X.StreamBlockID(), 1001);
}

TEST_F(ViscoModel, IncludedParametersFollowTheOptions)
{
    // Relative to the fluid: no fluid thickness.
    EXPECT_EQ(IDs(M.Params()),
              (std::vector<std::string>{"Fluid dens", "Fluid visc", "Layer1 dens", "Layer1 visc", "Layer1 shear", "Layer1 thick"}));
    // Indexes 0 and 1 are fluid density and viscosity, 7 to 10 are layer 1's density, viscosity,
    // shear and thickness; fluid thickness (2) is left out while measuring relative to the fluid.
    EXPECT_EQ(M.InclParamsIndexes(), (std::vector<std::int32_t>{0, 1, 7, 8, 9, 10}));
    M.SetSubtractFluid(false);
    M.SetIncludeLayer2(true);
    M.SetUseMassInsteadOfThickness(true);
    // The order goes by group, not by index: fluid 0 to 2, then layer 1 with its mass 11 in place
    // of thickness 10, then layer 2 (3 to 5) with its mass 12.
    EXPECT_EQ(M.InclParamsIndexes(), (std::vector<std::int32_t>{0, 1, 2, 7, 8, 9, 11, 3, 4, 5, 12}));
    EXPECT_FALSE(M.Param(vpL1Thick).Included());
    M.SetIncludeLayerFluid(false);
    M.SetIncludeLayer1(false);
    EXPECT_EQ(M.InclParamsIndexes(), (std::vector<std::int32_t>{3, 4, 5, 12}));
    // Measuring relative to the fluid brings the fluid back and locks it.
    M.SetSubtractFluid(true);
    // SubtractFluid forces the fluid layer in and locks its box, so the request to drop it on the
    // next line has no effect.
    EXPECT_TRUE(M.IncludeLayerFluid() && M.FluidBoxLocked() && M.SyncBoxEnabled());
    M.SetIncludeLayerFluid(false);
    EXPECT_TRUE(M.IncludeLayerFluid());

    // The extended form adds layer 1's viscosity and shear factors (13, 14) after all layer
    // parameters.
    EXPECT_EQ(X.InclParamsIndexes(), (std::vector<std::int32_t>{0, 1, 7, 8, 9, 10, 13, 14}));
    X.SetIncludeLayer2(true);
    X.SetIncludeL1ShearFreqDep(false);
    // Factors still follow every layer: layer 2 brings 3 to 6 and factors 15 and 16, while 14 is
    // gone with layer 1's shear dependence switched off.
    EXPECT_EQ(X.InclParamsIndexes(), (std::vector<std::int32_t>{0, 1, 7, 8, 9, 10, 3, 4, 5, 6, 13, 15, 16}));
    EXPECT_FALSE(X.Param(vpL1ShearFreq).Included());
    X.SetIncludeLayer1(false);
    EXPECT_FALSE(X.FreqDepBoxesEnabled(1));
    // Dropping layer 1 removes 7 to 10 and its remaining factor 13 as well.
    EXPECT_EQ(X.InclParamsIndexes(), (std::vector<std::int32_t>{0, 1, 3, 4, 5, 6, 15, 16}));

    M.SetVariableIncluded(M.FVar(1), true);
    M.SetVariableIncluded(M.DVar(5), false);
    // Six resonances remain, overtones 1 to 11: overtone 5 stays because F5 is still included,
    // even though D5 is not.
    ASSERT_EQ(M.InclRes().size(), 6U);
    EXPECT_EQ(M.InclRes()[0].Overtone, 1);
    EXPECT_EQ(M.InclRes()[2].Overtone, 5);
    EXPECT_EQ(IDs(M.Vars()), (std::vector<std::string>{"F1", "F3", "D3", "F5", "F7", "D7", "F9", "D9", "F11", "D11"}));
}

TEST_F(ViscoModel, MassAndThicknessAreCoupledThroughTheDensity)
{
    M.SetIncludeLayer2(true);
    M.SetUseMassInsteadOfThickness(true);
    M.Param(vpL1Dens).InValue = 1000;
    M.Param(vpL1Mass).InValue = 1e-6;
    M.Param(vpL1Mass).Start = 2e-6;
    M.Param(vpL1Mass).Stop = 4e-6;
    M.Param(vpL1Mass).Steps = 7;
    M.Param(vpL1Mass).Log = false;
    M.Param(vpL1Mass).Fit = false;
    M.Param(vpL2Dens).InValue = 500;
    M.Param(vpL2Mass).InValue = 1e-6;
    // UpdateModel derives thickness as mass over density: 1e-6 / 1000 gives 1e-9 for layer 1, and
    // 1e-6 / 500 gives 2e-9 for layer 2; the range, steps, log and fit settings carry over
    // unchanged.
    M.UpdateModel();
    const TModelParam& t1 = M.Param(vpL1Thick);
    EXPECT_DOUBLE_EQ(t1.InValue, 1e-9);
    EXPECT_DOUBLE_EQ(t1.Start, 2e-9);
    EXPECT_DOUBLE_EQ(t1.Stop, 4e-9);
    EXPECT_EQ(t1.Steps, 7);
    EXPECT_FALSE(t1.Log);
    EXPECT_FALSE(t1.Fit);
    EXPECT_DOUBLE_EQ(M.Param(vpL2Thick).InValue, 2e-9);

    // Back to thickness: the masses follow the thicknesses from now on.
    M.SetUseMassInsteadOfThickness(false);
    EXPECT_DOUBLE_EQ(M.Param(vpL1Thick).InValue, 1e-9);
    M.Param(vpL1Thick).InValue = 3e-9;
    // The coupling now runs the other way, mass as thickness times density: 3e-9 × 1000 gives
    // 3e-6.
    M.UpdateModel();
    EXPECT_DOUBLE_EQ(M.Param(vpL1Mass).InValue, 3e-6);
}

TEST_F(ViscoModel, OvertoneDependenceScalesViscosityAndShear)
{
    X.SetIncludeLayer2(true);
    // The moduli come from the output values: scalars give their value.
    for (std::int32_t i : {vpL1Visc, vpL1Shear, vpL2Visc, vpL2Shear, vpL1ViscFreq, vpL1ShearFreq, vpL2ViscFreq, vpL2ShearFreq})
        X.Param(i).SetVctr(false);
    X.Param(vpL1Visc).InValue = 0.002;
    X.Param(vpL1Shear).InValue = 1e6;
    X.Param(vpL2Shear).InValue = 2e6;
    // Sets the dependence kind and all four factors to K, then computes row 1. g[0] and g[1] hold
    // layer 1's shear and viscous moduli and g[2] and g[3] layer 2's, with index j standing for
    // overtone 2j + 1.
    auto moduli = [this](double K, std::int32_t Dependence) {
        X.SetFreqDependence(Dependence);
        for (std::int32_t i = vpL1ViscFreq; i <= vpL2ShearFreq; ++i) X.Param(i).InValue = K;
        TComplexShearModuli g{};
        X.CalculateComplexShearModulusValues(1, g);
        return g;
    };
    const double w1 = 2 * std::numbers::pi * 5e6;
    // With power 0 every factor is 1: the shear stays 1e6 and the viscous part is the overtone's
    // angular frequency times 0.002.
    TComplexShearModuli g = moduli(0, fdPower);
    for (std::int32_t j = 0; j < 7; ++j) {
        EXPECT_DOUBLE_EQ(g[0][j], 1e6);
        EXPECT_DOUBLE_EQ(g[1][j], (2 * j + 1) * w1 * 0.002);
    }
    // Linear with K 1 triples both shears at overtone 3 (j 1): 1e6 becomes 3e6 and 2e6 becomes
    // 6e6, while overtone 1 keeps its value.
    g = moduli(1, fdLinear);
    EXPECT_DOUBLE_EQ(g[0][0], 1e6);
    EXPECT_DOUBLE_EQ(g[0][1], 3e6);
    EXPECT_DOUBLE_EQ(g[2][1], 6e6);
    // Power 2 at overtone 5 (j 2) multiplies by 25: shear 25e6, and the viscous part 25 × 5 × w1 ×
    // 0.002.
    g = moduli(2, fdPower);
    EXPECT_DOUBLE_EQ(g[0][2], 25e6);
    EXPECT_DOUBLE_EQ(g[1][2], 25 * 5 * w1 * 0.002);

    // A factor without a value counts as none; a value without one is none.
    X.Param(vpL1ShearFreq).SetInValueAndAssignment(std::numeric_limits<double>::quiet_NaN());
    X.Param(vpL1ShearFreq).SetVctr(false);
    X.Param(vpL1Visc).SetVctr(true);
    TComplexShearModuli h{};
    X.CalculateComplexShearModulusValues(1, h);
    // The factors are still power with K 2 from the last call, yet overtone 5 keeps 1e6 because
    // layer 1's shear factor has no value.
    EXPECT_DOUBLE_EQ(h[0][2], 1e6);
    // Layer 1's viscosity is now a vector parameter with no value to read, so its viscous modulus
    // comes out NaN.
    EXPECT_TRUE(std::isnan(h[1][2]));

    // The shifts of the extended model are those of the plain model with
    // the scaled values at each overtone.
    X.SetFreqDependence(fdPower);
    X.SetIncludeLayer2(false);
    X.Param(vpL1Visc).InValue = 0.002;
    X.Param(vpL1ViscFreq).InValue = -0.5;
    X.Param(vpL1ShearFreq).InValue = 0.8;
    X.InitializeForFit();
    double fx = 0, dx = 0;
    X.CalculateShifts(7, fx, dx);
    M.Param(vpL1Visc).InValue = 0.002 * std::pow(7.0, -0.5);
    M.Param(vpL1Shear).InValue = 1e6 * std::pow(7.0, 0.8);
    M.InitializeForFit();
    double fm = 0, dm = 0;
    M.CalculateShifts(7, fm, dm);
    // The relative tolerance of 1e-9 allows rounding differences between scaling inside the
    // extended model and scaling the inputs by hand.
    EXPECT_NEAR(fx, fm, 1e-9 * std::fabs(fm));
    EXPECT_NEAR(dx, dm, 1e-9 * std::fabs(dm));

    X.SetFreqDependence(2);
    X.InitializeForFit();
    // Dependence code 2 is taken by the setter and only refused once shifts are computed.
    EXPECT_THROW_TEXT(X.CalculateShifts(3, fx, dx), Exception, "Unimplemented frequency dependence");
}

TEST_F(ViscoModel, ComplexShearModuliReadTheOutputColumns)
{
    DocColumns({"Time", "F3", "D3", "L1 visc fit", "L1 shear fit"});
    M.SetLayerRepresentation(1, kMaxwell);
    M.Initialize(&Grid);
    ASSERT_EQ(M.Param(vpL1Visc).OutCol(), DocCol("L1 visc fit"));
    // Initialize matched "L1 visc fit" as the output column, so row 2's values there become the
    // Maxwell layer's viscosity and shear.
    DocCol("L1 visc fit")->SetValueAsUnscaledDouble(2, 0.01);
    DocCol("L1 shear fit")->SetValueAsUnscaledDouble(2, 1e6);
    TComplexShearModuli g{};
    M.CalculateComplexShearModulusValues(2, g);
    for (std::int32_t j = 0; j < 7; ++j) {
        const double we = 2 * std::numbers::pi * (2 * j + 1) * 5e6 * 0.01;
        // With we = ωη, the Maxwell moduli are G·we²/(G² + we²) and we·G²/(G² + we²); at overtone
        // 1, we ≈ 3.14e5, so the first is about 8.98e4 and the second about 2.86e5.
        EXPECT_DOUBLE_EQ(g[0][j], 1e6 * we * we / (1e12 + we * we));
        EXPECT_DOUBLE_EQ(g[1][j], we * 1e12 / (1e12 + we * we));
        // Layer 2 is excluded: its vector parameters have no values.
        EXPECT_TRUE(std::isnan(g[2][j]) && std::isnan(g[3][j]));
    }
}

TEST_F(ViscoModel, FundamentalFrequencyFrom0Point1To70MHz)
{
    DocColumns({"Time", "F3", "D3"});
    M.Initialize(&Grid);
    struct TCase {
        const char* Text;
        bool Valid;
        double F0;  // in use afterwards
    };
    // Each case starts from the state the previous one left: an invalid text keeps the last valid
    // frequency, as with 70.1 and 0.09 after 70. A comma is accepted as the decimal sign, and the
    // upper bound 70 is valid.
    const TCase cases[] = {{"70", true, 70e6},   {"70.1", false, 70e6}, {"0.09", false, 70e6},
                           {"0,1", true, 0.1e6}, {"abc", false, 0.1e6}, {"4.95", true, 4.95e6}};
    for (const TCase& c : cases) {
        M.SetFundamentalFreqText(c.Text);
        EXPECT_EQ(M.FundamentalFreqValid(), c.Valid) << c.Text;
        EXPECT_DOUBLE_EQ(M.NominalF(), c.F0) << c.Text;
        // The error quotes the text exactly as typed.
        EXPECT_EQ(HasError(std::string(c.Text) + " is not a valid fundamental frequency"), !c.Valid) << c.Text;
    }
}

TEST_F(ViscoModel, ValidationTexts)
{
    DocColumns({"Time", "F3", "D3"});
    M.Initialize(&Grid);
    EXPECT_TRUE(M.Errors().empty());
    // The Unit column is read-only here.
    EXPECT_TRUE(M.EditParameterCell(ptcUnit, 1, "g/cm3"));
    EXPECT_EQ(M.Param(vpFluidDens).Units, "kg/m3");
    EXPECT_EQ(M.ParameterTable().Cell(ptcUnit, 1), "kg/m3");
    M.Param(vpFluidDens).Fit = true;
    M.Param(vpFluidVisc).Fit = true;
    M.UpdateInfoStrings();
    EXPECT_TRUE(HasError("Cannot fit both bulk fluid density and viscosity"));
    M.Param(vpFluidVisc).Fit = false;

    // Five fitted parameters against ten measured values is fine; against
    // four it is not.
    M.Param(vpL1Dens).Fit = true;
    // Fitted here: fluid density plus layer 1's density, viscosity, shear and thickness, five in
    // all, against the ten included shifts.
    M.UpdateInfoStrings();
    EXPECT_FALSE(HasError("Number of parameters to fit must be less than number of input variables"));
    EXPECT_EQ(M.Warnings(), (std::vector<std::string>{"Fitting both layer density and thickness is normally not recommended"}));
    for (std::int32_t n : {7, 9, 11}) {
        M.SetVariableIncluded(M.FVar(n), false);
        M.SetVariableIncluded(M.DVar(n), false);
    }
    // SetVariableIncluded refreshes the messages itself: with only F3, D3, F5 and D5 left, five
    // fitted parameters against four values is refused.
    EXPECT_TRUE(HasError("Number of parameters to fit must be less than number of input variables"));
    for (std::int32_t n : {3, 5}) {
        M.SetVariableIncluded(M.FVar(n), false);
        M.SetVariableIncluded(M.DVar(n), false);
    }
    EXPECT_TRUE(HasError("No variables included in the model"));

    // Density with mass is not density with thickness.
    M.SetUseMassInsteadOfThickness(true);
    // The density warning concerns density with thickness, so with mass in use it disappears.
    EXPECT_TRUE(M.Warnings().empty());
    M.SetIncludeLayer1(false);
    M.SetIncludeLayer2(true);
    M.SetUseMassInsteadOfThickness(false);
    M.Param(vpL2Dens).Fit = true;
    M.UpdateInfoStrings();
    // Layer 2 alone, with thickness and density both fitted (thickness is fitted by default),
    // gives the same single warning.
    EXPECT_EQ(M.Warnings().size(), 1U);

    EXPECT_THROW_TEXT(M.SetSensorType(2), Exception, "Unknown sensor type");
    EXPECT_THROW_TEXT(M.EditBulkFluidValue(2, "1"), Exception, "Unsupported model parameter");
    EXPECT_THROW_TEXT(M.BulkFluidCell(1, -1), Exception, "Unsupported model parameter");
}

// A layer whose complex shear modulus is 0 has no wave number (it divides
// by 0): refused by validation and before a fit, instead of giving NaN.
TEST_F(ViscoModel, LayerWithoutShearModulusIsRefused)
{
    struct TCase {
        const char* Name;
        std::int32_t Layer;
        std::int32_t Representation;
        double Visc, Shear;
        bool Fitted;   // the viscosity and shear are fitted, not fixed
        bool Include;  // the layer is included
        std::string Error;
    };
    // A Voigt layer needs at least one of shear and viscosity nonzero; a Maxwell layer needs both.
    const std::string voigt1 = "Layer 1 (L1) cannot have both shear and viscosity 0";
    const std::string maxwell1 = "Maxwell layer 1 (L1) cannot have shear or viscosity 0";
    const TCase cases[] = {
        {"Voigt without both", 1, kVoigt, 0, 0, false, true, voigt1},
        {"Voigt without viscosity", 1, kVoigt, 0, 1e6, false, true, ""},
        {"Voigt without shear", 1, kVoigt, 1e-3, 0, false, true, ""},
        {"Maxwell without viscosity", 1, kMaxwell, 0, 1e6, false, true, maxwell1},
        {"Maxwell without shear", 1, kMaxwell, 1e-3, 0, false, true, maxwell1},
        {"Maxwell with both", 1, kMaxwell, 1e-3, 1e6, false, true, ""},
        {"layer 2 Voigt without both", 2, kVoigt, 0, 0, false, true, "Layer 2 (L2) cannot have both shear and viscosity 0"},
        {"layer 2 Maxwell without shear", 2, kMaxwell, 1e-3, 0, false, true, "Maxwell layer 2 (L2) cannot have shear or viscosity 0"},
        {"excluded layer", 2, kVoigt, 0, 0, false, false, ""},
        {"fitted values start from their grid", 1, kVoigt, 0, 0, true, true, ""},
    };
    DocColumns({"Time", "F3", "D3"});
    M.Initialize(&Grid);
    // One model serves every case, so each case resets includes, representation, fit flags and
    // values before validating.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        M.SetIncludeLayer1(c.Layer == 1 && c.Include);
        M.SetIncludeLayer2(c.Layer == 2 && c.Include);
        M.SetLayerRepresentation(c.Layer, c.Representation);
        TModelParam& visc = M.Param(c.Layer == 1 ? vpL1Visc : vpL2Visc);
        TModelParam& shear = M.Param(c.Layer == 1 ? vpL1Shear : vpL2Shear);
        for (TModelParam* p : {&visc, &shear}) {
            p->Fit = c.Fitted;
            // Not vector parameters, so the values set below are the ones the model uses.
            p->SetVctr(false);
        }
        visc.InValue = c.Visc;
        shear.InValue = c.Shear;
        M.UpdateInfoStrings();
        const bool listed = std::find(M.Errors().begin(), M.Errors().end(), c.Error) != M.Errors().end();
        if (c.Error.empty()) {
            // No "cannot have" message of any kind may appear when none is expected.
            for (const std::string& e : M.Errors()) EXPECT_EQ(e.find("cannot have"), std::string::npos) << e;
            M.InitializeForFit();
            // A fitted parameter's value comes from its start grid, so the fixed values set above
            // are not used in a shift calculation.
            if (c.Fitted) continue;
            double deltaF = 0;
            double deltaD = 0;
            M.CalculateShifts(3, deltaF, deltaD);
            EXPECT_TRUE(std::isfinite(deltaF) && std::isfinite(deltaD));
        } else {
            EXPECT_TRUE(listed);
            // The check before a fit throws the same text that validation lists.
            EXPECT_THROW_TEXT(M.InitializeForFit(), Exception, c.Error);
        }
    }
}

TEST_F(ViscoModel, BulkFluidReferenceTable)
{
    M.Param(vpFluidVisc).Scale = 0.001;
    // The table shows the value divided by the parameter's scale: 0.001 / 0.001 is "1", and
    // entering "1.5" stores 0.0015.
    EXPECT_EQ(M.BulkFluidCell(1, bfrViscosity), "1");
    EXPECT_TRUE(M.EditBulkFluidValue(bfrViscosity, "1.5"));
    EXPECT_DOUBLE_EQ(M.ReferenceBulkFluidVisc(), 0.0015);
    EXPECT_DOUBLE_EQ(M.Param(vpFluidVisc).InValue, 0.0015);
    // 30001 is above the density's global maximum of 30000 and -1 is below its minimum of 0; both
    // are refused and the reference stays 1000.
    EXPECT_FALSE(M.EditBulkFluidValue(bfrDensity, "30001"));  // beyond the global maximum
    EXPECT_FALSE(M.EditBulkFluidValue(bfrDensity, "-1"));
    EXPECT_EQ(M.ReferenceBulkFluidDens(), 1000);

    M.SetSyncFluidBulkProp(false);
    // With syncing off, the edit changes only the reference value, not the fluid density
    // parameter.
    EXPECT_TRUE(M.EditBulkFluidValue(bfrDensity, "1100"));
    EXPECT_EQ(M.Param(vpFluidDens).InValue, 1000);
    M.SetSyncFluidBulkProp(true);
    int fired = 0;
    M.OnParameterSettingsChanged = [&fired](TCustomModelForm&) { ++fired; };
    // With syncing back on, displaying the table copies the reference 1100 into the parameter and
    // fires the settings callback once.
    M.DisplayBulkFluidTable();
    EXPECT_EQ(M.Param(vpFluidDens).InValue, 1100);
    EXPECT_EQ(fired, 1);
    M.SetSubtractFluid(false);
    EXPECT_FALSE(M.EditBulkFluidValue(bfrDensity, "900"));
    M.DisplayBulkFluidTable();
    // With the fluid no longer subtracted, edits are refused, and a second display does not fire
    // the callback.
    EXPECT_EQ(fired, 1);
}

TEST_F(ViscoModel, AcquisitionColumnsAreMatchedBySensorAndOvertone)
{
    // Names have the form F_<sensor>:<overtone>; "F_1:31" must not be taken for overtone 3, and
    // "F_1:3 fit" is the output column of F3.
    DocColumns({"Time_1", "Time_2", "F_1:31", "F_1:3", "D_1:3", "F_1:3 fit", "F_2:3", "D_2:3", "F_1:5", "D_1:5"});
    DocCol("F_2:3")->SetXtal(2);
    DocCol("F_2:3")->SetModelingID("F3");
    DocCol("F_2:3")->SetModelType(kModelTypeIn);
    M.Initialize(&Grid);
    EXPECT_TRUE(M.HasKavel401DataFormat());
    // After F_2:3 is marked as sensor 2's F3 input, the sensor list is {2}, while the matches
    // below still use the _1 columns.
    EXPECT_EQ(M.SensorIndices(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(M.IndepVar()->InCol(), DocCol("Time_1"));
    EXPECT_EQ(M.FVar(3).InCol(), DocCol("F_1:3"));
    EXPECT_EQ(M.FVar(3).OutCol(), DocCol("F_1:3 fit"));
    EXPECT_EQ(M.DVar(3).InCol(), DocCol("D_1:3"));
    EXPECT_EQ(M.FVar(5).InCol(), DocCol("F_1:5"));
    EXPECT_EQ(M.FVar(7).InCol(), nullptr);
    // Parameters have no acquisition columns.
    EXPECT_EQ(M.Param(vpL1Visc).InCol(), nullptr);

    M.SetSensorIndex(2);
    EXPECT_EQ(M.IndepVar()->InCol(), DocCol("Time_2"));
    EXPECT_EQ(M.FVar(3).InCol(), DocCol("F_2:3"));
    EXPECT_EQ(M.DVar(3).InCol(), DocCol("D_2:3"));
    // Sensor 2 has no F_2:5 column, so F5 ends up unmatched.
    EXPECT_EQ(M.FVar(5).InCol(), nullptr);
}

TEST_F(ViscoModel, ExtendedFactorsOnlyTakeFrqColumns)
{
    // "L1 viscfrq" must go to the factor and not to the viscosity, though both names start with
    // "L1 visc"; the uppercase suffix "FIT" also marks an output column.
    DocColumns({"Time", "L1 viscfrq", "L1 visc", "L1 viscfrq FIT", "L1 visc FIT"});
    X.Initialize(&Grid);
    EXPECT_FALSE(X.HasKavel401DataFormat());
    EXPECT_EQ(X.Param(vpL1Visc).InCol(), DocCol("L1 visc"));
    EXPECT_EQ(X.Param(vpL1Visc).OutCol(), DocCol("L1 visc FIT"));
    EXPECT_EQ(X.Param(vpL1ViscFreq).InCol(), DocCol("L1 viscfrq"));
    EXPECT_EQ(X.Param(vpL1ViscFreq).OutCol(), DocCol("L1 viscfrq FIT"));
}

TEST_F(ViscoModel, ChiSqrWeighsEachIncludedShift)
{
    // Two rows; with overtones 7 to 11 and D5 excluded, only F3, D3 and F5 count.
    DocColumns({"Time", "F3", "D3", "F5", "D5"}, 2);
    M.SetVariableIncluded(M.FVar(7), false);
    M.SetVariableIncluded(M.DVar(7), false);
    M.SetVariableIncluded(M.FVar(9), false);
    M.SetVariableIncluded(M.DVar(9), false);
    M.SetVariableIncluded(M.FVar(11), false);
    M.SetVariableIncluded(M.DVar(11), false);
    M.SetVariableIncluded(M.DVar(5), false);
    M.Initialize(&Grid);
    ASSERT_EQ(M.FVar(3).InCol(), DocCol("F3"));
    M.InitializeForFit();
    // Computes the shifts of the default layer at row 1 into each included variable's CalcValue.
    M.CalculateTheoreticalVarValues(1);
    const double f3 = M.FVar(3).CalcValue();
    const double d3 = M.DVar(3).CalcValue();
    const double f5 = M.FVar(5).CalcValue();
    EXPECT_LT(f3, 0);
    EXPECT_GT(d3, 0);
    EXPECT_EQ(M.DVar(5).CalcValue(), 0);  // excluded: not computed

    DocCol("F3")->SetValueAsUnscaledDouble(1, f3 + 2);
    DocCol("D3")->SetValueAsUnscaledDouble(1, d3 - 3e-7);
    DocCol("F5")->SetValueAsUnscaledDouble(1, f5);
    M.FVar(3).SetStdDev(0.5);
    M.DVar(3).SetStdDev(1e-7);
    // Until F5 is given a standard deviation, GetChiSqr throws this error.
    EXPECT_THROW_TEXT(M.GetChiSqr(1), Exception, "Variable assignment has to be mvaValue or mvaColumn");
    M.FVar(5).SetStdDev(1);
    // Each term is the squared residual over the squared deviation: (2 / 0.5)² = 16 for F3, (3e-7
    // / 1e-7)² = 9 for D3, and 0 for F5.
    EXPECT_NEAR(M.GetChiSqr(1), 16 + 9, 1e-6);
    // The value is read afresh on every call.
    DocCol("F5")->SetValueAsUnscaledDouble(1, f5 + 1);
    EXPECT_NEAR(M.GetChiSqr(1), 16 + 9 + 1, 1e-6);
    // A measured column that left the document is not read.
    Grid.DataColumns().DeleteColumn(Grid.DataColumns().GetColumnIndex("F5"));
    // The text differs from the earlier one by its lowercase first letter.
    EXPECT_THROW_TEXT(M.GetChiSqr(1), Exception, "variable assignment has to be mvaValue or mvaColumn");
}

TEST_F(ViscoModel, SettingsBlockVersions1And2)
{
    auto block = [](std::uint16_t Version) {
        const std::vector<std::string> lines{"[Model selection]",
                                             "SensorType=1",
                                             "FundamentalFreq=10",
                                             "Model=1",
                                             "SubtractFluid=0",
                                             "IncludeLayer2=1",
                                             "Xtal=3",
                                             "[Model variables\\Layer2 mass]",
                                             "Included=1",
                                             "[Model variables\\F1]",
                                             "Included=1"};
        TBytes b;
        // Version, then a word of 20, then the line count, then each line as an ANSI string.
        b.U16(Version).U16(20).I32(static_cast<std::int32_t>(lines.size()));
        for (const std::string& l : lines) b.Ansi(l);
        return b;
    };
    for (std::uint16_t version : {1, 2}) {
        TViscoModelForm m;
        m.Create();
        TMemoryStream s = block(version).Stream();
        m.ReadFromStream(s);
        SCOPED_TRACE(version);
        // SensorType=1 selects gallium phosphate, with its density and velocity checked below.
        EXPECT_EQ(m.SensorType(), stGalliumPhosphate);
        EXPECT_EQ(m.SensDens(), 3570);
        EXPECT_EQ(m.SensVeloc(), 2452);
        EXPECT_EQ(m.NominalF(), 10e6);
        // Layers without a stored representation take the hidden choice.
        EXPECT_EQ(m.LayerRepresentation(1), kMaxwell);
        EXPECT_FALSE(m.SubtractFluid());
        // Layer2 mass is stored as included, so mass is used instead of thickness, which gives the
        // same include list as the options set at 545.
        EXPECT_TRUE(m.UseMassInsteadOfThickness());
        EXPECT_EQ(m.SensorIndex(), 3);
        EXPECT_EQ(m.InclParamsIndexes(), (std::vector<std::int32_t>{0, 1, 2, 7, 8, 9, 11, 3, 4, 5, 12}));
        EXPECT_TRUE(m.FVar(1).Included());
    }
    // The stream holds only the version word; version 3 is refused before anything else is read.
    TMemoryStream v3 = TBytes().U16(3).Stream();
    EXPECT_THROW_TEXT(M.ReadFromStream(v3), EFileParserException, "Unimplemented version");

    // What one model writes another reads.
    X.SetFreqDependence(fdLinear);
    X.SetLayerRepresentation(2, kMaxwell);
    X.SetFundamentalFreqText("14.3");
    X.SetSubtractFluid(false);
    X.Param(vpL1Shear).InValue = 3.5e6;
    TMemoryStream out;
    X.SaveToStream(out);
    out.Seek(0);
    TViscoModelExForm copy;
    copy.Create();
    // SaveToStream writes the block ID 1001 first, and ReadFromStream expects it to have been read
    // already.
    ReadBlockID(1001, out);
    copy.ReadFromStream(out);
    EXPECT_EQ(copy.FreqDependence(), fdLinear);
    EXPECT_EQ(copy.LayerRepresentation(2), kMaxwell);
    // Layer 1 keeps its default Voigt; only layer 2 was changed to Maxwell.
    EXPECT_EQ(copy.LayerRepresentation(1), kVoigt);
    EXPECT_DOUBLE_EQ(copy.NominalF(), 14.3e6);
    EXPECT_EQ(copy.Param(vpL1Shear).InValue, 3.5e6);
    EXPECT_EQ(copy.InclParamsIndexes(), X.InclParamsIndexes());
}

TEST_F(ViscoModel, LegacyTextSettings)
{
    TIniStore ini({"[Settings]", "FundamentalFreq=10000000", "ModelType=1", "LayerFluid_SubtractFromFit=0", "Layer1_IncludeInFit=1",
                   "Layer1_FitDensity=1", "Layer1_FitViscosity=0", "Layer1_ShearPrefix=1000000", "Layer1_ShearInput=2.5",
                   "Layer1_ThicknessPrefix=1E-9", "Layer1_ThicknessInput=20", "Layer1_ViscosityIncrFit=0", "Resonance1_Overtone=1",
                   "Resonance1_FIncluded=1", "Resonance1_DIncluded=0", "Resonance2_Overtone=3", "Resonance2_FIncluded=0",
                   "Resonance2_DIncluded=1"});
    M.SetIncludeLayer2(true);
    M.ReadSettingsFromVersion1(ini, "Settings");
    // The legacy file stores the frequency in Hz; it is read as 10 MHz and shown as "10".
    EXPECT_EQ(M.NominalF(), 10e6);
    EXPECT_EQ(M.FundamentalFreqText(), "10");
    EXPECT_EQ(M.LayerRepresentation(1), kMaxwell);
    EXPECT_FALSE(M.SubtractFluid());
    // The file has no layer 2 entry, and the earlier SetIncludeLayer2(true) does not survive the
    // read.
    EXPECT_FALSE(M.IncludeLayer2());
    EXPECT_TRUE(M.Param(vpL1Dens).Fit);
    EXPECT_FALSE(M.Param(vpL1Visc).Fit);
    EXPECT_FALSE(M.Param(vpL1Thick).Fit);  // the thickness goes with the viscosity
    EXPECT_FALSE(M.Param(vpL1Thick).Vctr());
    // The value is prefix times input, 1e6 × 2.5; the range runs from that value to twice it, 5e6.
    EXPECT_DOUBLE_EQ(M.Param(vpL1Shear).InValue, 2.5e6);
    EXPECT_DOUBLE_EQ(M.Param(vpL1Shear).Start, 2.5e6);
    EXPECT_DOUBLE_EQ(M.Param(vpL1Shear).Stop, 5e6);
    // 1e-9 × 20 gives 2e-8.
    EXPECT_DOUBLE_EQ(M.Param(vpL1Thick).InValue, 2e-8);
    // Resonance1 is overtone 1 with only F included; Resonance2 is overtone 3 with only D.
    EXPECT_TRUE(M.FVar(1).Included());
    EXPECT_FALSE(M.DVar(1).Included());
    EXPECT_FALSE(M.FVar(3).Included());
    EXPECT_TRUE(M.DVar(3).Included());

    TIniStore bad({"[Settings]", "ModelType=2"});
    // An unknown ModelType is reported with a general reading error rather than a specific text.
    EXPECT_THROW_TEXT(M.ReadSettingsFromVersion1(bad, "Settings"), Exception, "Error reading Model Settings file");
}

}  // namespace
}  // namespace kelvix::testing
