#pragma once
// The kinetic model: one of six exponential rate laws for a quantity C(t)
// after a start time T_0. A window only presents it.

#include <array>
#include <cstdint>
#include <string>

#include "model/framework/CustomModel.h"

namespace kelvix {

inline constexpr std::array<const char*, 6> kKineticEquationTexts{
    "A Exp[ -k_a (t - T_0) ] + Offset",
    "A Exp[ -k_a (t - T_0) ] + B Exp[ -k_b (t - T_0) ] + Offset",
    "A { 1 - Exp[ -k_a (t - T_0) ] } + Offset",
    "A { 1 - Exp[ -k_a (t - T_0) ] } + B { 1 - Exp[ -k_b (t - T_0) ] }  + Offset",
    "A { 1 - Exp[ -k_a Sqrt(t - T_0) ] } + Offset",
    "A { 1 - Exp[ -k_a Sqrt(t - T_0) ] } + B { 1 - Exp[ -k_b Sqrt(t - T_0) ] }  + Offset",
};
inline constexpr std::int32_t kKineticEquationCount = static_cast<std::int32_t>(kKineticEquationTexts.size());

// Parameter values of the rate laws.
struct TKineticParams {
    double A = 0;
    double k_a = 0;
    double B = 0;
    double k_b = 0;
    double Offset = 0;
    double T_0 = 0;
};

// C(t) of equation EquationIndex; raises "Undefined equation index" for an
// index outside 0..5.
double KineticEquationValue(std::int32_t EquationIndex, double t, const TKineticParams& P);
// Whether the equation has a second term (B and k_b).
bool KineticEquationHasSecondTerm(std::int32_t EquationIndex);

class TfrmKineticModels : public TCustomModelForm {
public:
    // Indices into AllParams.
    enum TParamIndex : std::int32_t { piA = 0, pik_a = 1, piB = 2, pik_b = 3, piOffset = 4, piT_0 = 5 };

    std::string RegName() const override { return "frmKineticModels"; }
    std::string UniqueName() const override { return "Kinetic models"; }
    std::uint16_t StreamBlockID() const override { return 1010; }

    void CreateDefaultParameters() override;
    void ApplySettings() override;
    void RebuildIncludedLists() override;
    void ParameterSettingsChanged() override;
    void VariableSettingsHook() override;
    void Initialize(TGridData* AGridData) override;
    void UpdateModel() override;
    double GetChiSqr(std::int32_t Row) override;
    void CalculateTheoreticalVarValues(std::int32_t Row) override;
    // Parameters cannot be vectors here: a column is never theirs by name,
    // only by its model tags (so "Coverage" stays free for C).
    bool ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable) override;

    // The equation box; choosing one is a parameter-settings change.
    std::int32_t EquationIndex() const { return FEquationIndex; }
    void SetEquationIndex(std::int32_t Value);
    static const char* EquationText(std::int32_t Index);
    static const char* EquationHint() { return "Select which kinetic equation should be used."; }
    // The model sets units and scales; the table does not edit them.
    static bool IsReadOnlyColumn(std::int32_t Col) { return Col == ptcID || Col == ptcUnit || Col == ptcScale; }

    // C at the row for the current parameter values.
    double ModelValue(std::int32_t Row) const;

    TModelParam& Param(TParamIndex Index) const { return *AllParams()[Index]; }
    TModelVar& C() const { return *AllVars()[0]; }

private:
    std::int32_t FEquationIndex = 0;
};

}  // namespace kelvix
