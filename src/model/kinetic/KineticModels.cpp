/*
 * Computes a concentration over time with six kinetic equations: decays, rises, or rises in the
 * square root of time, each with one or two exponential terms plus an offset.
 * CreateDefaultParameters registers the time, the variable C and six scalar parameters in the
 * settings. The equation index picks which parameters are included. UpdateModel derives each
 * parameter's scale and units from those of C and of time. Per row, ModelValue feeds the time
 * value and the parameters' InValues into KineticEquationValue, and GetChiSqr compares the result
 * with the measured C.
 */
#include "model/kinetic/KineticModels.h"

#include <algorithm>
#include <cmath>

#include "core/base/Errors.h"
#include "core/settings/Settings.h"

namespace kelvix {

namespace {

// One parameter's defaults; Start and Stop bound the start-value grid a fit searches.
struct TKineticParamDefault {
    const char* ID;
    const char* Name;
    double GlobalMin;
    double GlobalMax;
    double Start;
    double Stop;
};

// Only the rates k_a and k_b have a lower global bound of 0; every other parameter may be
// negative.
constexpr std::array<TKineticParamDefault, 6> kParamDefaults{{
    {"A", "A", -1e30, 1e30, 1, 300},
    {"k_a", "k_a", 0, 1e30, 1, 300},
    {"B", "B", -1e30, 1e30, 1, 300},
    {"k_b", "k_b", 0, 1e30, 1, 300},
    {"Offset", "Offset", -1e30, 1e30, -300, 300},
    {"T_0", "Time zero", -1e30, 1e30, -300, 300},
}};

void CheckEquationIndex(std::int32_t Index)
{
    // Every public entry that takes an index goes through this check, so an out-of-range index
    // throws rather than reading past kKineticEquationTexts.
    if (Index < 0 || Index >= kKineticEquationCount) throw Exception("Undefined equation index");
}

}  // namespace

bool KineticEquationHasSecondTerm(std::int32_t EquationIndex)
{
    CheckEquationIndex(EquationIndex);
    // The odd indices 1, 3 and 5 are the two-term forms that use B and k_b; for example 3 % 2 ==
    // 1.
    return EquationIndex % 2 == 1;
}

double KineticEquationValue(std::int32_t EquationIndex, double t, const TKineticParams& P)
{
    // Nothing happens before the start time.
    const double tau = std::max(t - P.T_0, 0.0);
    // Before T_0, tau is 0. For example, t = 2 and T_0 = 5 give A + Offset for case 0 and just
    // Offset for case 2.
    switch (EquationIndex) {
        case 0:
            return P.A * std::exp(-P.k_a * tau) + P.Offset;
        case 1:
            return P.A * std::exp(-P.k_a * tau) + P.B * std::exp(-P.k_b * tau) + P.Offset;
        case 2:
            return P.A * (1 - std::exp(-P.k_a * tau)) + P.Offset;
        case 3:
            return P.A * (1 - std::exp(-P.k_a * tau)) + P.B * (1 - std::exp(-P.k_b * tau)) + P.Offset;
        case 4:
            // Cases 4 and 5 use the square root of tau, which is why UpdateModel gives the rates
            // units of 1/Sqrt(time) for indices of 4 and up.
            return P.A * (1 - std::exp(-P.k_a * std::sqrt(tau))) + P.Offset;
        case 5: {
            const double root = std::sqrt(tau);
            return P.A * (1 - std::exp(-P.k_a * root)) + P.B * (1 - std::exp(-P.k_b * root)) + P.Offset;
        }
        default:
            throw Exception("Undefined equation index");
    }
}

const char* TfrmKineticModels::EquationText(std::int32_t Index)
{
    CheckEquationIndex(Index);
    return kKineticEquationTexts[static_cast<std::size_t>(Index)];
}

void TfrmKineticModels::CreateDefaultParameters()
{
    // The loop in RebuildIncludedLists compares AllParams positions with piB and pik_b, so the
    // order of creation here matters.
    TCustomModelVariable& time = NewIndepVar("Time");
    time.Setname("Time");
    time.Units = "s";
    time.SetCanBeVctr(true);
    time.SetVctr(true);
    time.SetIncluded(true);
    time.AddToSettings(Settings());

    TModelVar& c = NewVar("C");
    c.Setname("C");
    c.SetCanBeVctr(true);
    c.SetVctr(true);
    c.SetIncluded(true);
    c.SetStdDev(1.0);
    c.AddToSettings(Settings());

    for (const TKineticParamDefault& d : kParamDefaults) {
        TModelParam& p = NewParam(d.ID);
        p.Setname(d.Name);
        p.SetCanBeVctr(false);
        p.SetIncluded(true);
        // No parameter is fitted by default; each only holds InValue 0 until edited.
        p.Fit = false;
        p.Steps = 10;
        // A log grid cannot cross zero: the offset and start-time ranges are
        // searched linearly.
        p.Log = d.Start > 0 || d.Stop < 0;
        p.InValue = 0;
        p.GlobalMin = d.GlobalMin;
        p.GlobalMax = d.GlobalMax;
        p.Start = d.Start;
        p.Stop = d.Stop;
        p.AddToSettings(Settings());
    }
    // Index 0, the single-term decay, is the default equation.
    Settings().Add(FEquationIndex, "EquationIndex", TVariant(std::int32_t{0}), "Model selection");
}

void TfrmKineticModels::ApplySettings()
{
    RebuildIncludedLists();
    FillParameterTable();
    UpdateModel();
    UpdateInfoStrings();
}

void TfrmKineticModels::RebuildIncludedLists()
{
    const bool twoTerms = KineticEquationHasSecondTerm(FEquationIndex);
    FParams.Clear();
    FVars.Clear();
    for (std::int32_t i = 0; i < AllParams().Count(); ++i) {
        TModelParam& p = *AllParams()[i];
        // Single-term equations drop B and k_b from Params, so they also leave the parameter
        // table.
        const bool included = twoTerms || (i != piB && i != pik_b);
        p.SetIncluded(included);
        if (included) FParams.Add(&p);
    }
    C().SetIncluded(true);
    FVars.Add(&C());
    // Column search only runs once Initialize has given the model its document.
    if (FInitialized) FindInAndOutCols();
}

void TfrmKineticModels::SetEquationIndex(std::int32_t Value)
{
    CheckEquationIndex(Value);
    // Pending table edits belong to the rows of the old list.
    if (FInitialized) TableToParameters();
    FEquationIndex = Value;
    RebuildIncludedLists();
    FillParameterTable();
    UpdateModel();
    ParameterSettingsChanged();
}

void TfrmKineticModels::ParameterSettingsChanged()
{
    if (!FInitialized) return;
    TCustomModelForm::ParameterSettingsChanged();
    // Units and scales are the model's: a table edit of them does not stay.
    UpdateModel();
}

void TfrmKineticModels::VariableSettingsHook() { UpdateModel(); }

void TfrmKineticModels::Initialize(TGridData* AGridData)
{
    SetGridData(AGridData);
    FillParameterTable();
    // A null grid leaves the model uninitialized, and the following ParameterSettingsChanged then
    // returns at once.
    FInitialized = AGridData != nullptr;
    ParameterSettingsChanged();
}

void TfrmKineticModels::UpdateModel()
{
    double cScale = 1.0;
    std::string cUnits;
    C().GetScaleAndUnits(TModelSide::msIn, cScale, cUnits);
    double tScale = 1.0;
    std::string tUnits;
    IndepVar()->GetScaleAndUnits(TModelSide::msIn, tScale, tUnits);
    std::string rateUnits;
    // Rate units stay empty when time has no units; with "s" and index 4 they become "1/Sqrt(s)".
    if (!tUnits.empty()) rateUnits = FEquationIndex >= 4 ? "1/Sqrt(" + tUnits + ")" : "1/(" + tUnits + ")";

    bool changed = false;
    // The table is refilled and listeners are told only when some scale or unit really differs.
    auto apply = [&changed](TModelParam& p, double AScale, const std::string& AUnits) {
        if (p.Scale == AScale && p.Units == AUnits) return;
        p.Scale = AScale;
        p.Units = AUnits;
        changed = true;
    };
    apply(Param(piA), cScale, cUnits);
    apply(Param(piB), cScale, cUnits);
    apply(Param(piOffset), cScale, cUnits);
    apply(Param(piT_0), tScale, tUnits);
    apply(Param(pik_a), 1.0, rateUnits);
    apply(Param(pik_b), 1.0, rateUnits);
    if (!changed) return;
    FillParameterTable();
    if (OnParameterSettingsChanged) OnParameterSettingsChanged(*this);
}

double TfrmKineticModels::ModelValue(std::int32_t Row) const
{
    TKineticParams p;
    p.A = Param(piA).InValue;
    p.k_a = Param(pik_a).InValue;
    p.B = Param(piB).InValue;
    p.k_b = Param(pik_b).InValue;
    p.Offset = Param(piOffset).InValue;
    p.T_0 = Param(piT_0).InValue;
    return KineticEquationValue(FEquationIndex, IndepVar()->GetMeasValue(Row), p);
}

void TfrmKineticModels::CalculateTheoreticalVarValues(std::int32_t Row) { C().SetCalcValue(ModelValue(Row)); }

double TfrmKineticModels::GetChiSqr(std::int32_t Row)
{
    CalculateTheoreticalVarValues(Row);
    const TModelVar& c = C();
    // Squared normalized residual: measured 5, calculated 3 and std. dev. 2 give 1.
    const double d = (c.GetMeasValue(Row) - c.CalcValue()) / c.GetFitStdDev(Row);
    return d * d;
}

bool TfrmKineticModels::ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable)
{
    // A parameter that cannot be a vector is never bound to a column.
    if (!Variable.CanBeVctr() && dynamic_cast<TModelParam*>(&Variable) != nullptr) return false;
    return TCustomModelForm::ColumnMatchesVariable(ColumnName, Variable);
}

}  // namespace kelvix
