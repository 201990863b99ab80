#pragma once
// A small model for exercising the framework and the fit thread without the
// physical models: an exponential decay in one variable x,
//
//     Signal = Amplitude * exp(-x / Tau) + Offset
//     Slope  = dSignal/dx = -Amplitude / Tau * exp(-x / Tau)
//
// The slope is a second measured variable, included on request, so that a
// single row can determine two vector parameters.

#include <cstdint>
#include <string>

#include "model/framework/CustomModel.h"

namespace kelvix {

class TExpDecayModel : public TCustomModelForm {
public:
    static constexpr char kIndepVarID[] = "x";
    static constexpr char kAmplitudeID[] = "Amplitude";
    static constexpr char kTauID[] = "Tau";
    static constexpr char kOffsetID[] = "Offset";
    static constexpr char kSignalID[] = "Signal";
    static constexpr char kSlopeID[] = "Slope";
    static constexpr std::uint16_t kStreamBlockID = 1090;

    static double SignalAt(double Amplitude, double Tau, double Offset, double x);
    static double SlopeAt(double Amplitude, double Tau, double x);

    void CreateDefaultParameters() override;
    void ApplySettings() override;
    void RebuildIncludedLists() override;
    std::string RegName() const override { return "ExpDecayModel"; }
    std::string UniqueName() const override { return "Exponential decay"; }
    std::uint16_t StreamBlockID() const override { return kStreamBlockID; }
    // Sum over the included measured variables of ((measured - model) / sd)²;
    // a variable without a positive standard deviation weighs 1.
    double GetChiSqr(std::int32_t Row) override;
    void CalculateTheoreticalVarValues(std::int32_t Row) override;

    bool IncludeSlope() const { return FIncludeSlope; }
    void SetIncludeSlope(bool Value);

    TModelParam& Amplitude() const { return *FAmplitude; }
    TModelParam& Tau() const { return *FTau; }
    TModelParam& Offset() const { return *FOffset; }
    TModelVar& Signal() const { return *FSignal; }
    TModelVar& Slope() const { return *FSlope; }

private:
    static double Weight(const TModelVar& Var, std::int32_t Row);

    bool FIncludeSlope = false;
    TModelParam* FAmplitude = nullptr;
    TModelParam* FTau = nullptr;
    TModelParam* FOffset = nullptr;
    TModelVar* FSignal = nullptr;
    TModelVar* FSlope = nullptr;
};

}  // namespace kelvix
