#pragma once
// The viscoelastic models: frequency and dissipation shifts of a thickness-
// shear sensor, per odd overtone, under up to two Voigt or Maxwell layers
// covered by a Newtonian bulk fluid. The extended model lets the layers'
// viscosity and shear modulus depend on the overtone.

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "model/framework/CustomModel.h"

namespace kelvix {

class ISectionedStore;

// Index of each parameter in AllParams.
enum TViscoParam : std::int32_t {
    vpFluidDens = 0,
    vpFluidVisc = 1,
    vpFluidThick = 2,
    vpL2Dens = 3,
    vpL2Visc = 4,
    vpL2Shear = 5,
    vpL2Thick = 6,
    vpL1Dens = 7,
    vpL1Visc = 8,
    vpL1Shear = 9,
    vpL1Thick = 10,
    vpL1Mass = 11,
    vpL2Mass = 12,
    vpL1ViscFreq = 13,
    vpL1ShearFreq = 14,
    vpL2ViscFreq = 15,
    vpL2ShearFreq = 16
};
inline constexpr std::int32_t kViscoParamCount = 13;
inline constexpr std::int32_t kViscoExParamCount = 17;
// Measured variables F1, D1, F3, D3, ... F39, D39.
inline constexpr std::int32_t kViscoMaxOvertone = 39;

// Layer representation: the values the settings keep.
inline constexpr std::int32_t kMaxwell = 0;
inline constexpr std::int32_t kVoigt = 1;
inline constexpr std::int32_t kRepresentationNotChosen = -1;

enum TViscoSensorType : std::int32_t { stQuartz = 0, stGalliumPhosphate = 1 };
struct TViscoSensor {
    const char* Name;
    double Density;   // kg/m3
    double Velocity;  // shear-wave velocity, m/s
};
inline constexpr std::array<TViscoSensor, 2> kViscoSensors{{
    {"Quartz", 2648.0, 3311.70659},
    {"Gallium phosphate", 3570.0, 2452.0},
}};

// Overtone dependence of the extended model.
enum TFreqDependence : std::int32_t { fdLinear = 0, fdPower = 1 };
inline constexpr std::array<const char*, 2> kFreqDependenceChoices{"Linear", "Power"};

// Fundamental frequencies accepted, in MHz (both ends included).
inline constexpr double kMinFundamentalFreqMHz = 0.1;
inline constexpr double kMaxFundamentalFreqMHz = 70.0;

// Rows of the bulk-fluid reference table.
enum TBulkFluidRow : std::int32_t { bfrDensity = 0, bfrViscosity = 1 };
inline constexpr std::array<const char*, 2> kBulkFluidRows{"Density", "Viscosity"};
// Rows of the included-layers table and the texts of its Type cells.
inline constexpr std::array<const char*, 3> kInclLayerRows{"Bulk fluid (Fld)", "Layer 2 (L2)", "Layer1 (L1)"};
inline constexpr std::array<const char*, 2> kLayerTypeChoices{"Voigt", "Maxwell"};

// One included overtone: its F and D variables (either may be excluded).
struct TViscoModelRes {
    std::int32_t Overtone = 0;
    TModelVar* F = nullptr;
    TModelVar* D = nullptr;
};

// Storage and loss moduli of both layers: rows G1', G1'', G2', G2'';
// columns the overtones 1, 3, ..., 13 of a 5 MHz sensor.
inline constexpr std::int32_t kModulusOvertoneCount = 7;
inline constexpr double kModulusFundamentalFreq = 5e6;
using TComplexShearModuli = std::array<std::array<double, kModulusOvertoneCount>, 4>;

class TViscoModelForm : public TCustomModelForm {
public:
    TViscoModelForm() = default;

    std::string RegName() const override { return "ViscoModelForm"; }
    std::string UniqueName() const override { return "Viscoelastic models for f and D"; }
    std::uint16_t StreamBlockID() const override { return 1000; }

    void CreateDefaultParameters() override;
    // The units of this model's parameters are fixed: the table's Unit
    // column is read-only.
    void TableToParameters() override;
    void ApplySettings() override;
    void RebuildIncludedLists() override;
    void Validate() override;
    void FillWarningsAndHints() override;
    void SetGridData(TGridData* Value) override;
    void Initialize(TGridData* AGridData) override;
    // Versions 1 and 2 carry the same settings store.
    void ReadFromStream(TStream& Stream) override;
    void UpdateModel() override;
    void InitializeForFit() override;
    double GetChiSqr(std::int32_t Row) override;
    void CalculateTheoreticalVarValues(std::int32_t Row) override;

    // Column matching; acquisition documents have rules of their own.
    bool ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable) override;
    void FindIndepVarInCol(TColumnList& Columns) override;
    void FindInAndOutColsOf(TCustomModelVariable& Variable, TColumnList& Columns) override;

    // The acoustic load impedance of the stack at FOvertone, from the
    // parameters' values (InitializeForFit gives the excluded ones their
    // neutral values).
    virtual std::complex<double> StackImpedance();
    // Storage and loss moduli of a layer of the representation.
    virtual void StorageAndLossModuli(std::int32_t Representation, double Visc, double Shear, double Omega, double& GStorage,
                                      double& GLoss) const;

    // Frequency shift (Hz, not divided by the overtone) and dissipation
    // shift at an overtone for the parameters' current values; relative to
    // the bulk-fluid reference when shifts are measured against it.
    // InitializeForFit must have run.
    void CalculateShifts(std::int32_t Overtone, double& DeltaF, double& DeltaD);

    // The moduli of both layers from the parameters' output values at Row.
    void CalculateComplexShearModulusValues(std::int32_t Row, TComplexShearModuli& GValues);
    // The settings section of an old text settings file.
    void ReadSettingsFromVersion1(const ISectionedStore& IniFile, const std::string& Section);

    // ---- options (the model's panel) ----------------------------------------
    bool IncludeLayer1() const { return FIncludeLayer1; }
    void SetIncludeLayer1(bool Value);
    bool IncludeLayer2() const { return FIncludeLayer2; }
    void SetIncludeLayer2(bool Value);
    bool IncludeLayerFluid() const { return FIncludeLayerFluid; }
    // Locked (and ignored) while shifts are measured relative to the fluid.
    void SetIncludeLayerFluid(bool Value);
    bool FluidBoxLocked() const { return FSubtractFluid; }
    bool UseMassInsteadOfThickness() const { return FUseMassInsteadOfThickness; }
    // Converts the coupled parameters from the old choice to the new one.
    void SetUseMassInsteadOfThickness(bool Value);
    bool SubtractFluid() const { return FSubtractFluid; }
    void SetSubtractFluid(bool Value);
    bool SyncFluidBulkProp() const { return FSyncFluidBulkProp; }
    // Enabled only while shifts are measured relative to the fluid.
    bool SyncBoxEnabled() const { return FSubtractFluid; }
    void SetSyncFluidBulkProp(bool Value) { FSyncFluidBulkProp = Value; }

    // Layer 1 or 2: kVoigt, kMaxwell (or kRepresentationNotChosen).
    std::int32_t LayerRepresentation(std::int32_t Layer) const;
    void SetLayerRepresentation(std::int32_t Layer, std::int32_t Value);
    // The Type cell: "Voigt" or "Maxwell"; another text is refused.
    std::string LayerTypeText(std::int32_t Layer) const;
    bool SetLayerTypeText(std::int32_t Layer, const std::string& Text);

    // The fundamental-frequency edit, in MHz.
    const std::string& FundamentalFreqText() const { return FFundamentalFreqText; }
    // A valid text sets f0; an invalid one turns the edit red and f0 stays.
    void SetFundamentalFreqText(const std::string& Text);
    bool FundamentalFreqValid() const { return FFundamentalFreqValid; }
    double NominalF() const { return FNominalF; }

    std::int32_t SensorType() const { return FSensorType; }
    void SetSensorType(std::int32_t Value);
    double SensDens() const { return FSensDens; }
    double SensVeloc() const { return FSensVeloc; }
    double XtalThickness() const { return FXtalThickness; }

    // Sensor numbers (1..20) present in the document, ascending.
    const std::vector<std::int32_t>& SensorIndices() const { return FSensorIndices; }
    std::int32_t SensorIndex() const { return FSensorIndex; }
    // Unbinds time and measured variables and binds them anew.
    void SetSensorIndex(std::int32_t Value);
    bool HasKavel401DataFormat() const { return FHasKavel401DataFormat; }

    // Bulk-fluid reference table (rows bfrDensity, bfrViscosity; column 0
    // the parameter's caption, column 1 the value in its scale).
    double ReferenceBulkFluidDens() const { return FReferenceBulkFluidDens; }
    double ReferenceBulkFluidVisc() const { return FReferenceBulkFluidVisc; }
    std::string BulkFluidCell(std::int32_t Col, std::int32_t Row) const;
    bool BulkFluidEditable() const { return FSubtractFluid; }
    // A value in the parameter's scale; taken when within its global bounds.
    bool EditBulkFluidValue(std::int32_t Row, const std::string& Text);
    // Showing the table: with both boxes checked the references go to the
    // fluid parameters.
    void DisplayBulkFluidTable();

    // The F or D variable of an overtone (1, 3, ..., 39).
    TModelVar& FVar(std::int32_t Overtone) const;
    TModelVar& DVar(std::int32_t Overtone) const;
    // A check box of the included f and D table.
    void SetVariableIncluded(TModelVar& Var, bool Value);
    TModelParam& Param(std::int32_t Index) const { return *FAllParams[Index]; }
    // Null when no parameter has the ID.
    TModelParam* FindParam(const std::string& AID) const;
    const std::vector<TViscoModelRes>& InclRes() const { return FInclRes; }
    const std::vector<std::int32_t>& InclParamsIndexes() const { return FInclParamsIndexes; }
    bool IsExtended() const { return FAllParams.Count() > kViscoParamCount; }

protected:
    // Every field, variable and parameter at its default.
    virtual void ResetToDefaults();
    // The options' settings keys.
    virtual void AddOptionsToSettings();
    // The extended model's parameters 13..16 (none here).
    virtual void CreateExtendedParams() {}
    // The included extended parameters (none here).
    virtual void IncludeExtendedParams() {}
    // X at overtone n for the factor k.
    double OvertoneDependence(double X, double k, std::int32_t n) const;
    void OptionsChanged();
    void ApplyFundamentalFreqText();
    void DetectColumnFormat(TGridData* AGridData);
    void FillSensorIndices(TGridData* AGridData);
    bool IsMeasuredVariable(const TCustomModelVariable& Variable) const;
    // Acquisition F_n:oo / D_n:oo names.
    bool AcquisitionColumnMatches(const std::string& ColumnName, const TCustomModelVariable& Variable) const;
    double MeasValue(const TModelVar& Var, std::int32_t& CachedIndex, std::int32_t Row) const;
    static void CopyDerived(TModelParam& Dest, const TModelParam& Source, double Factor);
    // Why an included layer (1 or 2) has a complex shear modulus of 0 with
    // its fixed values; empty when it has not.
    std::string ZeroModulusError(std::int32_t Layer) const;

    std::int32_t FSensorIndex = 1;
    std::int32_t FOvertone = 1;
    double FNominalF = 4.95e6;
    std::int32_t FSensorType = stQuartz;
    double FSensDens = kViscoSensors[0].Density;
    double FSensVeloc = kViscoSensors[0].Velocity;
    double FReferenceBulkFluidDens = -1;
    double FReferenceBulkFluidVisc = -1;
    double FReferenceBulkFluidDensViscProduct = 0;
    double FXtalThickness = kViscoSensors[0].Velocity / 2 / 4.95e6;
    std::vector<std::int32_t> FInclParamsIndexes;
    std::vector<TViscoModelRes> FInclRes;
    std::int32_t FL1Representation = kRepresentationNotChosen;
    std::int32_t FL2Representation = kRepresentationNotChosen;
    bool FHasKavel401DataFormat = false;

    // Panel state kept in the settings.
    std::string FFundamentalFreqText = "4.95";
    bool FFundamentalFreqValid = true;
    std::int32_t FModel = 0;  // hidden representation choice: 0 Voigt, 1 Maxwell
    bool FSubtractFluid = true;
    bool FSyncFluidBulkProp = true;
    bool FIncludeLayerFluid = true;
    bool FIncludeLayer1 = true;
    bool FIncludeLayer2 = false;
    bool FUseMassInsteadOfThickness = false;
    std::vector<std::int32_t> FSensorIndices;
    // Extended model.
    std::int32_t FFreqDependence = fdPower;
    // AllParams by index, for the inner loop.
    std::array<TModelParam*, kViscoExParamCount> FP{};

private:
    // Column index of each included measured variable's in-column at the
    // last read; a stale index is looked up again.
    struct TMeasCache {
        std::int32_t FIndex = 0;
        std::int32_t DIndex = 0;
    };
    std::vector<TMeasCache> FMeasCache;
    // Shifts of the reference fluid per overtone 1, 3, ..., 39, with the
    // values of the last InitializeForFit.
    struct TReferenceShift {
        double F = 0;
        double D = 0;
    };
    std::array<TReferenceShift, (kViscoMaxOvertone + 1) / 2> FReferenceShifts{};
    void ReferenceShift(std::int32_t Overtone, double& DeltaF, double& DeltaD) const;
};

class TViscoModelExForm : public TViscoModelForm {
public:
    std::string RegName() const override { return "ViscoModelExForm"; }
    std::string UniqueName() const override { return "Extended viscoelastic models for f and D"; }
    std::uint16_t StreamBlockID() const override { return 1001; }

    // A column name with FRQ belongs to a variable whose name has FRQ.
    bool ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable) override;

    bool IncludeL1ViscFreqDep() const { return FIncludeL1ViscFreqDep; }
    bool IncludeL1ShearFreqDep() const { return FIncludeL1ShearFreqDep; }
    bool IncludeL2ViscFreqDep() const { return FIncludeL2ViscFreqDep; }
    bool IncludeL2ShearFreqDep() const { return FIncludeL2ShearFreqDep; }
    void SetIncludeL1ViscFreqDep(bool Value);
    void SetIncludeL1ShearFreqDep(bool Value);
    void SetIncludeL2ViscFreqDep(bool Value);
    void SetIncludeL2ShearFreqDep(bool Value);
    // The frequency boxes of a layer are enabled while the layer is included.
    bool FreqDepBoxesEnabled(std::int32_t Layer) const { return Layer == 1 ? FIncludeLayer1 : FIncludeLayer2; }
    std::int32_t FreqDependence() const { return FFreqDependence; }
    void SetFreqDependence(std::int32_t Value);

protected:
    void ResetToDefaults() override;
    void AddOptionsToSettings() override;
    void CreateExtendedParams() override;
    void IncludeExtendedParams() override;

private:
    bool FIncludeL1ViscFreqDep = true;
    bool FIncludeL1ShearFreqDep = true;
    bool FIncludeL2ViscFreqDep = true;
    bool FIncludeL2ShearFreqDep = true;
};

}  // namespace kelvix
