/*
 * Implements the exponential-decay test model on top of the model framework: one independent x,
 * the parameters Amplitude, Tau and Offset, and the measured variables Signal and Slope. Slope is
 * always calculated, but it joins the included variables and the chi-square only while
 * IncludeSlope is set. RebuildIncludedLists rebuilds the framework's parameter and variable lists
 * from the Included flags, so any change to IncludeSlope has to go through it. Every value is
 * computed from the parameters' InValue, which the fit writes.
 */
#include "model/testmodel/ExpDecayModel.h"

#include <cmath>

namespace kelvix {

double TExpDecayModel::SignalAt(double Amplitude, double Tau, double Offset, double x)
{
    return Amplitude * std::exp(-x / Tau) + Offset;
}

// The derivative of SignalAt with respect to x; Offset drops out.
double TExpDecayModel::SlopeAt(double Amplitude, double Tau, double x) { return -Amplitude / Tau * std::exp(-x / Tau); }

void TExpDecayModel::CreateDefaultParameters()
{
    TCustomModelVariable& x = NewIndepVar(kIndepVarID);
    x.SetCanBeVctr(true);
    x.SetVctr(true);
    x.SetIncluded(true);
    x.AddToSettings(Settings());

    // Each parameter gets a one-point range (Start = Stop = Value, Steps = 1) and starts at that
    // value.
    auto param = [this](const char* AID, double Value, double Min, double Max) -> TModelParam& {
        TModelParam& p = NewParam(AID);
        p.InValue = Value;
        p.Start = Value;
        p.Stop = Value;
        p.Steps = 1;
        p.GlobalMin = Min;
        p.GlobalMax = Max;
        p.SetCanBeVctr(true);
        p.SetIncluded(true);
        p.AddToSettings(Settings());
        return p;
    };
    FAmplitude = &param(kAmplitudeID, 1.0, -1e6, 1e6);
    // Tau's lower bound is positive so that x / Tau never divides by zero or flips sign within the
    // bounds.
    FTau = &param(kTauID, 1.0, 1e-6, 1e6);
    FOffset = &param(kOffsetID, 0.0, -1e6, 1e6);

    auto var = [this](const char* AID, bool Included) -> TModelVar& {
        TModelVar& v = NewVar(AID);
        v.SetCanBeVctr(true);
        v.SetVctr(true);
        v.SetIncluded(Included);
        v.AddToSettings(Settings());
        return v;
    };
    FSignal = &var(kSignalID, true);
    FSlope = &var(kSlopeID, false);
    // IncludeSlope is read from the settings and defaults to false.
    Settings().Add(FIncludeSlope, "IncludeSlope", TVariant(false), "Model");
}

void TExpDecayModel::ApplySettings() { RebuildIncludedLists(); }

void TExpDecayModel::SetIncludeSlope(bool Value)
{
    FIncludeSlope = Value;
    RebuildIncludedLists();
}

void TExpDecayModel::RebuildIncludedLists()
{
    // The Slope flag is set first so that the loops below pick up its new state.
    FSlope->SetIncluded(FIncludeSlope);
    FParams.Clear();
    FVars.Clear();
    for (TModelParam* p : AllParams())
        if (p->Included()) FParams.Add(p);
    for (TModelVar* v : AllVars())
        if (v->Included()) FVars.Add(v);
    if (FInitialized) FindInAndOutCols();
}

double TExpDecayModel::Weight(const TModelVar& Var, std::int32_t Row)
{
    const TModelVariableAssignment a = Var.StdDevAssignment();
    // Only a standard deviation given as a value or a column weighs anything; any other
    // assignment, or an sd that is not positive, weighs 1. With sd 0.5 the weight is 2, so a
    // residual of 0.3 adds 0.36.
    if (a != mvaValue && a != mvaColumn) return 1.0;
    const double sd = Var.GetFitStdDev(Row);
    return sd > 0 ? 1.0 / sd : 1.0;
}

double TExpDecayModel::GetChiSqr(std::int32_t Row)
{
    const double x = IndepVar()->GetMeasValue(Row);
    double chiSqr = 0.0;
    // Parameters are read from InValue, the same values the fit writes before each call.
    const double r = (FSignal->GetMeasValue(Row) - SignalAt(FAmplitude->InValue, FTau->InValue, FOffset->InValue, x)) *
                     Weight(*FSignal, Row);
    chiSqr += r * r;
    if (FIncludeSlope) {
        // The slope residual is added only while IncludeSlope is set.
        const double s = (FSlope->GetMeasValue(Row) - SlopeAt(FAmplitude->InValue, FTau->InValue, x)) * Weight(*FSlope, Row);
        chiSqr += s * s;
    }
    return chiSqr;
}

void TExpDecayModel::CalculateTheoreticalVarValues(std::int32_t Row)
{
    const double x = IndepVar()->GetMeasValue(Row);
    FSignal->SetCalcValue(SignalAt(FAmplitude->InValue, FTau->InValue, FOffset->InValue, x));
    // Slope is calculated even while excluded, so its column can still be filled.
    FSlope->SetCalcValue(SlopeAt(FAmplitude->InValue, FTau->InValue, x));
}

}  // namespace kelvix
