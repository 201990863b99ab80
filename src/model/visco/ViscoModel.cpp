/*
 * Computes the frequency and dissipation shifts of a resonator sensor loaded by up to two
 * viscoelastic layers under a Newtonian fluid, and fits them to measured F and D columns per odd
 * overtone. CreateDefaultParameters builds every parameter and variable once. The option setters
 * and ApplySettings use RebuildIncludedLists to decide which of them the fit sees, and the
 * matching methods bind variables to document columns. InitializeForFit gives excluded parameters
 * neutral values and precomputes the crystal thickness and bulk-fluid reference shifts. GetChiSqr
 * then evaluates StackBeta for each included overtone per row. TViscoModelExForm adds
 * overtone-dependent factors for the layer moduli.
 */
#include "model/visco/ViscoModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/base/SectionedStore.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kModelSection = "Model selection";
// Beyond this many decay lengths the fluid counts as semi-infinite.
constexpr double kSemiInfiniteFluid = 32.0;

// Defaults of one parameter: FitAndVctr sets both Fit and Vctr, and GlobalMin and GlobalMax are,
// for instance, the bounds EditBulkFluidValue checks.
struct TParamDefault {
    const char* ID;
    const char* Name;
    const char* Units;
    double Value;
    double Start;
    double Stop;
    std::int32_t Steps;
    bool Log;
    bool FitAndVctr;
    double GlobalMin;
    double GlobalMax;
};

// Entries follow the parameter index order: ResetToDefaults reads entry i for FAllParams[i]. The
// first kViscoParamCount entries belong to the base model and the rest to the extended one.
constexpr std::array<TParamDefault, kViscoExParamCount> kParamDefaults{{
    {"Fluid dens", "Fld dens", "kg/m3", 1000, 800, 1500, 10, false, false, 0, 30000},
    {"Fluid visc", "Fld visc", "kg/ms", 0.001, 0.0001, 0.01, 10, false, false, 0, 1e14},
    {"Fluid thick", "Fld thick", "m", 1e-7, 1e-10, 1e-5, 15, true, false, 0, 1},
    {"Layer2 dens", "L2 dens", "kg/m3", 1000, 800, 2000, 10, false, false, 0, 30000},
    {"Layer2 visc", "L2 visc", "kg/ms", 0.0001, 1e-5, 0.1, 10, true, true, 0, 1e14},
    {"Layer2 shear", "L2 shear", "Pa", 1e7, 1000, 1e8, 15, true, true, 0, 1e14},
    {"Layer2 thick", "L2 thick", "m", 1e-8, 1e-10, 1e-6, 10, true, true, 0, 1},
    {"Layer1 dens", "L1 dens", "kg/m3", 1000, 800, 2000, 10, false, false, 0, 30000},
    {"Layer1 visc", "L1 visc", "kg/ms", 0.0001, 0.0005, 0.01, 15, true, true, 0, 100},
    {"Layer1 shear", "L1 shear", "Pa", 1e7, 10000, 1e8, 10, true, true, 0, 1e14},
    {"Layer1 thick", "L1 thick", "m", 1e-8, 1e-10, 1e-6, 15, true, true, 0, 1},
    {"Layer1 mass", "L1 Mass", "kg/m2", 1e-8, 1e-10, 1e-6, 10, true, true, 0, 1},
    {"Layer2 mass", "L2 Mass", "kg/m2", 1e-8, 1e-10, 1e-6, 10, true, true, 0, 1},
    {"Layer1 visc frequency factor", "L1 viscfrq", "", 0, -1, 1, 10, false, true, -10, 10},
    {"Layer1 shear frequency factor", "L1 shearfrq", "", 0, 0, 2, 10, false, true, -10, 10},
    {"Layer2 visc frequency factor", "L2 viscfrq", "", 0, -1, 1, 10, false, true, -10, 10},
    {"Layer2 shear frequency factor", "L2 shearfrq", "", 0, 0, 2, 10, false, true, -10, 10},
}};

// Values that make an excluded parameter drop out of the stack: no fluid,
// layers of zero thickness, no overtone dependence.
constexpr std::array<double, kViscoExParamCount> kNeutralValues{0, 0.001, 1, 1, 0.001, 1000, 0, 1, 0.001, 1000, 0, 0, 0, 0, 0, 0, 0};

std::string UpperCase(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Text;
}

bool Contains(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

void RemoveColumn(TCustomModelForm::TColumnList& Columns, std::size_t Index)
{
    Columns.erase(Columns.begin() + static_cast<std::ptrdiff_t>(Index));
}

// ---------------------------------------------------------------------------
// Complex arithmetic of the inner loop, inline and without the library's
// infinity and NaN recovery (the operands here are finite in every
// physically meaningful case).

struct TCx {
    double re;
    double im;
};

inline TCx operator+(TCx a, TCx b)
{
    return {a.re + b.re, a.im + b.im};
}
inline TCx operator-(TCx a, TCx b)
{
    return {a.re - b.re, a.im - b.im};
}
inline TCx operator*(TCx a, TCx b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline TCx operator*(double a, TCx b)
{
    return {a * b.re, a * b.im};
}
inline TCx operator/(TCx a, TCx b)
{
    const double inv = 1.0 / (b.re * b.re + b.im * b.im);
    return {(a.re * b.re + a.im * b.im) * inv, (a.im * b.re - a.re * b.im) * inv};
}

// The principal square root; sqrt(0) = 0.
inline TCx Sqrt(TCx z)
{
    // Zero returns its own imaginary part, which keeps the sign of a negative zero.
    if (z.re == 0 && z.im == 0) return {0, z.im};
    const double ar = std::fabs(z.re);
    const double ai = std::fabs(z.im);
    // Squares of components this large come near the end of the double range, so hypot takes over.
    const double modulus = (ar > 1e150 || ai > 1e150) ? std::hypot(z.re, z.im) : std::sqrt(z.re * z.re + z.im * z.im);
    // t is the larger component of the root, and the other follows as abs(im) / (2t). For -4: ar =
    // 4, modulus 4, t = 2, so the root is 0 + 2i. For 3 + 4i: t = 2, giving 2 + 1i.
    const double t = std::sqrt((ar + modulus) * 0.5);
    if (z.re >= 0) return {t, z.im / (2 * t)};
    // With a negative real part, t becomes the imaginary part and takes the sign of z.im, so the
    // root keeps a non-negative real part.
    return {ai / (2 * t), std::copysign(t, z.im)};
}

// exp(-2 xi h); exactly 1 for h = 0.
inline TCx DecayFactor(TCx xi, double h)
{
    // A zero thickness skips the exponential and trigonometry and gives exactly 1, which makes the
    // layer drop out of StackBeta.
    if (h == 0) return {1, 0};
    const double m = std::exp(-2 * h * xi.re);
    const double phase = -2 * h * xi.im;
    return {m * std::cos(phase), m * std::sin(phase)};
}

// tanh(x + iy) = (sinh 2x + i sin 2y) / (cosh 2x + cos 2y)
inline TCx Tanh(TCx z)
{
    // The caller passes only real parts below 32, so cosh and sinh of 2x stay finite.
    const double d = std::cosh(2 * z.re) + std::cos(2 * z.im);
    return {std::sinh(2 * z.re) / d, std::sin(2 * z.im) / d};
}

// Density, storage and loss moduli and thickness of one layer.
struct TLayer {
    double Dens;
    double GStorage;
    double GLoss;
    double Thick;
};

// The wave number xi = sqrt(-w^2 rho / G) of a layer and its characteristic
// impedance xi * eta*, with the complex viscosity eta* = -i G / w.
inline void LayerWave(const TLayer& L, double Omega, TCx& Xi, TCx& Z)
{
    // Dividing by the squared modulus writes 1 / G as conj(G) / abs(G)^2, so the radicand is -k
    // (G' - i G''). A layer with G' = G'' = 0 divides by zero here.
    const double g2 = L.GStorage * L.GStorage + L.GLoss * L.GLoss;
    const double k = Omega * Omega * L.Dens / g2;
    Xi = Sqrt({-k * L.GStorage, k * L.GLoss});
    // eta* = -i (G' + i G'') / w = (G'' - i G') / w, which is the pair multiplied in.
    Z = Xi * TCx{L.GLoss / Omega, -L.GStorage / Omega};
}

// The load impedance at the sensor surface of layer 1 under layer 2 under
// a Newtonian fluid.
TCx StackBeta(double Omega, const TLayer& L1, const TLayer& L2, double FluidDens, double FluidVisc, double FluidThick)
{
    // Fluid: xi3 = sqrt(i a), a = w rho / eta, on the diagonal of the plane.
    const double a = Omega * FluidDens / FluidVisc;
    TCx xi3{0, 0};
    if (a != 0) {
        // For a > 0, sqrt(i a) = sqrt(a / 2) (1 + i), and a negative a gives sqrt(abs(a) / 2) (1 -
        // i). A fluid density of 0 makes a = 0 and leaves xi3 at 0.
        const double s = std::sqrt(std::fabs(a) * 0.5);
        xi3 = {s, a > 0 ? s : -s};
    }
    TCx t{1, 0};
    // Beyond 32 decay lengths tanh is taken as 1. With xi3 = 0, Tanh(0) = 0 and a3 vanishes, so no
    // fluid loads the stack.
    if (!(FluidThick * xi3.re >= kSemiInfiniteFluid)) t = Tanh(FluidThick * xi3);
    const TCx a3 = FluidVisc * (xi3 * t);

    TCx xi1;
    TCx z1;
    TCx xi2;
    TCx z2;
    LayerWave(L1, Omega, xi1, z1);
    LayerWave(L2, Omega, xi2, z2);

    // The stack is folded from the fluid down: r2 carries the fluid load across layer 2 through
    // its decay factor e2, and r1 carries that result across layer 1.
    const TCx r2 = (z2 + a3) / (z2 - a3);
    const TCx e2 = DecayFactor(xi2, L2.Thick);
    const TCx p = z1 * (r2 + e2);
    const TCx q = z2 * (e2 - r2);
    const TCx r1 = (p - q) / (p + q);
    const TCx e1 = DecayFactor(xi1, L1.Thick);
    // With both thicknesses 0, e1 = e2 = 1, the algebra gives r1 = (z1 + a3) / (z1 - a3) and a
    // result of -a3: the layers vanish and only the fluid remains.
    return z1 * ((e1 - r1) / (e1 + r1));
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and settings

void TViscoModelForm::CreateDefaultParameters()
{
    // Creation order fixes the indexes everything else relies on: parameters in kParamDefaults
    // order, then F and D alternating per odd overtone, which FVar and DVar assume.
    NewIndepVar("Time");
    for (std::int32_t i = 0; i < kViscoParamCount; ++i) NewParam(kParamDefaults[static_cast<std::size_t>(i)].ID);
    CreateExtendedParams();
    for (std::int32_t n = 1; n <= kViscoMaxOvertone; n += 2) {
        NewVar("F" + std::to_string(n));
        NewVar("D" + std::to_string(n));
    }
    // FP gives access by the vp constants to every parameter, included or not.
    for (std::int32_t i = 0; i < FAllParams.Count(); ++i) FP[static_cast<std::size_t>(i)] = FAllParams[i];
    ResetToDefaults();
    // Registration comes after ResetToDefaults, so each Add receives the reset value as its
    // TVariant.
    for (TModelParam* p : FAllParams) p->AddToSettings(Settings());
    for (TModelVar* v : FAllVars) v->AddToSettings(Settings());
    IndepVar()->AddToSettings(Settings());
    AddOptionsToSettings();
}

void TViscoModelForm::ResetToDefaults()
{
    for (std::int32_t i = 0; i < FAllParams.Count(); ++i) {
        const TParamDefault& d = kParamDefaults[static_cast<std::size_t>(i)];
        TModelParam& p = *FAllParams[i];
        p.Setname(d.Name);
        p.Units = d.Units;
        p.Scale = 1.0;
        p.ValueFormat = TValueFormat::vfGeneral;
        p.Digits = 5;
        p.SetPlotAxisName("");
        p.SetWantOutCol(false);
        p.SetWantOutColName("");
        p.InValue = d.Value;
        p.Start = d.Start;
        p.Stop = d.Stop;
        p.Steps = d.Steps;
        p.Log = d.Log;
        p.Fit = d.FitAndVctr;
        p.GlobalMin = d.GlobalMin;
        p.GlobalMax = d.GlobalMax;
        p.SetCanBeVctr(true);
        // SetCanBeVctr(true) comes first, since Vctr() needs both flags; the vector flag then
        // follows the default fit flag.
        p.SetVctr(d.FitAndVctr);
        // The extended parameters start included; the rebuild decides.
        p.SetIncluded(i >= kViscoParamCount);
    }
    for (std::int32_t n = 1; n <= kViscoMaxOvertone; n += 2) {
        // Overtones 3 to 11 start included; overtone 1 and those above 11 start excluded.
        const bool included = n >= 3 && n <= 11;
        TModelVar& f = FVar(n);
        f.Setname(f.ID);
        f.Units = "Hz";
        f.Scale = n;
        f.SetPlotAxisName("Frequency [" + f.Units + "]");
        f.SetYAxis(aLeftAxis);
        f.SetCanBeVctr(true);
        f.SetVctr(true);
        f.SetIncluded(included);
        TModelVar& d = DVar(n);
        d.Setname(d.ID);
        d.Units = "";
        d.Scale = 1.0;
        d.SetPlotAxisName("Dissipation");
        d.SetYAxis(aRightAxis);
        d.SetCanBeVctr(true);
        d.SetVctr(true);
        d.SetIncluded(included);
    }
    TCustomModelVariable& time = *IndepVar();
    time.Setname("Time");
    time.Units = "s";
    time.SetCanBeVctr(true);
    time.SetVctr(true);

    FSensorType = stQuartz;
    FFundamentalFreqText = "4.95";
    FModel = 0;
    // Unchosen representations and a reference fluid of -1 mark values that ApplySettings derives
    // later: the layer types from FModel, the reference from the fluid parameters.
    FL1Representation = kRepresentationNotChosen;
    FL2Representation = kRepresentationNotChosen;
    FSubtractFluid = true;
    FSyncFluidBulkProp = true;
    FReferenceBulkFluidDens = -1;
    FReferenceBulkFluidVisc = -1;
    FIncludeLayerFluid = true;
    FIncludeLayer1 = true;
    FIncludeLayer2 = false;
    FUseMassInsteadOfThickness = false;
    FSensorIndex = 1;
    FFreqDependence = fdPower;
}

void TViscoModelForm::AddOptionsToSettings()
{
    TSettings& s = Settings();
    s.Add(FSensorType, "SensorType", TVariant(FSensorType), kModelSection);
    s.Add(FFundamentalFreqText, "FundamentalFreq", TVariant(FFundamentalFreqText), kModelSection);
    s.Add(FModel, "Model", TVariant(FModel), kModelSection);
    s.Add(FL1Representation, "Layer1Representation", TVariant(FL1Representation));
    s.Add(FL2Representation, "Layer2Representation", TVariant(FL2Representation));
    s.Add(FSubtractFluid, "SubtractFluid", TVariant(FSubtractFluid), kModelSection);
    s.Add(FSyncFluidBulkProp, "SyncFluidBulkProp", TVariant(FSyncFluidBulkProp), kModelSection);
    s.Add(FReferenceBulkFluidDens, "ReferenceFluidBulkDens", TVariant(FReferenceBulkFluidDens), kModelSection);
    s.Add(FReferenceBulkFluidVisc, "ReferenceFluidBulkVisc", TVariant(FReferenceBulkFluidVisc), kModelSection);
    s.Add(FIncludeLayerFluid, "IncludeLayerFluid", TVariant(FIncludeLayerFluid), kModelSection);
    s.Add(FIncludeLayer1, "IncludeLayer1", TVariant(FIncludeLayer1), kModelSection);
    s.Add(FIncludeLayer2, "IncludeLayer2", TVariant(FIncludeLayer2), kModelSection);
    s.Add(FSensorIndex, "Xtal", TVariant(FSensorIndex), kModelSection);
}

void TViscoModelForm::TableToParameters()
{
    // The units of the included parameters are saved before the base reads the table and put back
    // after it, so a table read leaves them as they were.
    std::vector<std::string> units;
    for (const TModelParam* p : FParams) units.push_back(p->Units);
    TCustomModelForm::TableToParameters();
    for (std::int32_t i = 0; i < FParams.Count(); ++i) FParams[i]->Units = units[static_cast<std::size_t>(i)];
}

void TViscoModelForm::ApplySettings()
{
    // Loaded settings only fill fields; this derives the rest: sensor density and velocity, the
    // nominal frequency, and unset references and representations.
    SetSensorType(FSensorType);
    ApplyFundamentalFreqText();
    if (FReferenceBulkFluidDens < 0) FReferenceBulkFluidDens = FP[vpFluidDens]->InValue;
    if (FReferenceBulkFluidVisc < 0) FReferenceBulkFluidVisc = FP[vpFluidVisc]->InValue;
    // FModel 0 gives unset layers the Voigt form; any other value gives them Maxwell.
    const std::int32_t fromGroup = FModel == 0 ? kVoigt : kMaxwell;
    if (FL1Representation == kRepresentationNotChosen) FL1Representation = fromGroup;
    if (FL2Representation == kRepresentationNotChosen) FL2Representation = fromGroup;
    // The mass box is not stored: the included mass parameters tell it.
    FUseMassInsteadOfThickness = FP[vpL1Mass]->Included() || FP[vpL2Mass]->Included();
    // Subtracting the fluid needs the fluid layer, so a loaded include flag of false is
    // overridden.
    if (FSubtractFluid) FIncludeLayerFluid = true;
    RebuildIncludedLists();
    // Before Initialize the table and info strings are left alone.
    if (FInitialized) {
        FillParameterTable();
        UpdateInfoStrings();
    }
}

void TViscoModelForm::ReadFromStream(TStream& Stream)
{
    ReadBlockVersion(2, Stream);
    FSettings->ReadSettingsFromStream(Stream);
    ApplySettings();
}

void TViscoModelForm::ReadSettingsFromVersion1(const ISectionedStore& IniFile, const std::string& Section)
{
    // Keys missing from the old file keep their defaults, since every read falls back to the
    // current value.
    ResetToDefaults();
    const ISectionedStore& ini = IniFile;
    // The old file gives the frequency in Hz, the text is in MHz: 4.95e6 becomes 4.95.
    const double f0 = ini.ReadFloat(Section, "FundamentalFreq", 4.95e6);
    FFundamentalFreqText = FloatToStr(f0 / 1e6);
    const std::int32_t modelType = ini.ReadInteger(Section, "ModelType", 0);
    // Only model types 0 and 1 are accepted; any other value aborts the import.
    if (modelType != 0 && modelType != 1) throw Exception("Error reading Model Settings file");
    FModel = modelType;
    FSubtractFluid = ini.ReadBool(Section, "LayerFluid_SubtractFromFit", true);
    FIncludeLayerFluid = ini.ReadBool(Section, "LayerFluid_IncludeInFit", true);
    FIncludeLayer1 = ini.ReadBool(Section, "Layer1_IncludeInFit", false);
    FIncludeLayer2 = ini.ReadBool(Section, "Layer2_IncludeInFit", false);

    struct TLegacyParam {
        std::int32_t Index;
        const char* Prefix;    // layer prefix of the keys
        const char* Quantity;  // quantity of the value keys
        const char* FitKey;    // quantity of the fit and vector keys
    };
    static constexpr std::array<TLegacyParam, 11> kLegacy{{
        {vpFluidDens, "LayerFluid", "Density", "Density"},
        {vpFluidVisc, "LayerFluid", "Viscosity", "Viscosity"},
        {vpFluidThick, "LayerFluid", "Thickness", "Thickness"},
        {vpL1Dens, "Layer1", "Density", "Density"},
        {vpL1Visc, "Layer1", "Viscosity", "Viscosity"},
        {vpL1Shear, "Layer1", "Shear", "Shear"},
        {vpL1Thick, "Layer1", "Thickness", "Viscosity"},
        {vpL2Dens, "Layer2", "Density", "Density"},
        {vpL2Visc, "Layer2", "Viscosity", "Viscosity"},
        {vpL2Shear, "Layer2", "Shear", "Shear"},
        {vpL2Thick, "Layer2", "Thickness", "Viscosity"},
    }};
    for (const TLegacyParam& l : kLegacy) {
        TModelParam& p = *FP[static_cast<std::size_t>(l.Index)];
        const std::string layer = l.Prefix;
        p.Fit = ini.ReadBool(Section, layer + "_Fit" + l.FitKey, p.Fit);
        const std::string input = layer + "_" + l.Quantity + "Input";
        // A value is imported only when its Input key exists: value = Prefix times Input, and the
        // range becomes value to 2 times value. A prefix of 1e-9 and an input of 20 give 2e-8,
        // Start 2e-8 and Stop 4e-8.
        if (ini.ValueExists(Section, input)) {
            const double value =
                ini.ReadFloat(Section, layer + "_" + l.Quantity + "Prefix", 1.0) * ini.ReadFloat(Section, input, p.InValue);
            p.InValue = value;
            p.Start = value;
            p.Stop = 2 * value;
        }
        p.SetVctr(ini.ReadBool(Section, layer + "_" + l.FitKey + "IncrFit", p.Vctr()));
    }
    for (std::int32_t i = 1; i <= 4; ++i) {
        const std::string key = "Resonance" + std::to_string(i);
        const std::int32_t n = ini.ReadInteger(Section, key + "_Overtone", 0);
        // Four resonance slots name their overtone; a slot with no overtone, an even one or one
        // past kViscoMaxOvertone is skipped.
        if (n <= 0 || n > kViscoMaxOvertone || n % 2 == 0) continue;
        FVar(n).SetIncluded(ini.ReadBool(Section, key + "_FIncluded", FVar(n).Included()));
        DVar(n).SetIncluded(ini.ReadBool(Section, key + "_DIncluded", DVar(n).Included()));
    }
    // ApplySettings rebuilds the included lists from the imported flags before listeners are told.
    ApplySettings();
    if (FInitialized) {
        ParameterSettingsChanged();
        VariableSettingsChanged();
    }
}

// ---------------------------------------------------------------------------
// Included lists and options

void TViscoModelForm::RebuildIncludedLists()
{
    // The push order here becomes the order of FParams.
    FInclParamsIndexes.clear();
    auto include = [this](std::int32_t Index) { FInclParamsIndexes.push_back(Index); };
    if (FIncludeLayerFluid) {
        include(vpFluidDens);
        include(vpFluidVisc);
        // With the fluid subtracted only its density and viscosity are included; its thickness is
        // not.
        if (!FSubtractFluid) include(vpFluidThick);
    }
    if (FIncludeLayer1) {
        include(vpL1Dens);
        include(vpL1Visc);
        include(vpL1Shear);
        // Mass replaces thickness per layer when the mass option is set; the other one of the pair
        // is derived in UpdateModel.
        include(FUseMassInsteadOfThickness ? vpL1Mass : vpL1Thick);
    }
    if (FIncludeLayer2) {
        include(vpL2Dens);
        include(vpL2Visc);
        include(vpL2Shear);
        include(FUseMassInsteadOfThickness ? vpL2Mass : vpL2Thick);
    }
    IncludeExtendedParams();

    // Each parameter's Included flag is brought in line with the list. SetIncluded is called only
    // on a change, since excluding unbinds columns.
    for (std::int32_t i = 0; i < FAllParams.Count(); ++i) {
        const bool wanted = std::find(FInclParamsIndexes.begin(), FInclParamsIndexes.end(), i) != FInclParamsIndexes.end();
        if (FAllParams[i]->Included() != wanted) FAllParams[i]->SetIncluded(wanted);
    }
    FParams.Clear();
    for (std::int32_t i : FInclParamsIndexes) FParams.Add(FAllParams[i]);

    FVars.Clear();
    FInclRes.clear();
    for (std::int32_t n = 1; n <= kViscoMaxOvertone; n += 2) {
        TModelVar& f = FVar(n);
        TModelVar& d = DVar(n);
        if (f.Included()) FVars.Add(&f);
        if (d.Included()) FVars.Add(&d);
        // A resonance enters FInclRes when its F or its D is included; GetChiSqr checks each side
        // on its own.
        if (f.Included() || d.Included()) FInclRes.push_back({n, &f, &d});
    }
    // FMeasCache is positional to FInclRes, so its cached column indexes are reset whenever the
    // resonance list is rebuilt.
    FMeasCache.assign(FInclRes.size(), {});
    if (FInitialized) FindInAndOutCols();
}

void TViscoModelForm::OptionsChanged()
{
    // Each option setter ends here: the lists are rebuilt at once, while the table and listeners
    // are updated only after Initialize.
    RebuildIncludedLists();
    if (FInitialized) {
        FillParameterTable();
        ParameterSettingsChanged();
    }
}

void TViscoModelForm::SetIncludeLayer1(bool Value)
{
    FIncludeLayer1 = Value;
    OptionsChanged();
}

void TViscoModelForm::SetIncludeLayer2(bool Value)
{
    FIncludeLayer2 = Value;
    OptionsChanged();
}

void TViscoModelForm::SetIncludeLayerFluid(bool Value)
{
    // While the fluid is subtracted, the fluid layer stays included and this setter does nothing.
    if (FSubtractFluid) return;
    FIncludeLayerFluid = Value;
    OptionsChanged();
}

void TViscoModelForm::SetSubtractFluid(bool Value)
{
    FSubtractFluid = Value;
    if (Value) FIncludeLayerFluid = true;
    OptionsChanged();
}

void TViscoModelForm::SetUseMassInsteadOfThickness(bool Value)
{
    if (Value == FUseMassInsteadOfThickness) return;
    // The representation in use so far is the source of the other one.
    UpdateModel();
    FUseMassInsteadOfThickness = Value;
    OptionsChanged();
}

std::int32_t TViscoModelForm::LayerRepresentation(std::int32_t Layer) const
{
    KX_ASSERT(Layer == 1 || Layer == 2, "Layer must be 1 or 2");
    return Layer == 1 ? FL1Representation : FL2Representation;
}

void TViscoModelForm::SetLayerRepresentation(std::int32_t Layer, std::int32_t Value)
{
    KX_ASSERT(Layer == 1 || Layer == 2, "Layer must be 1 or 2");
    (Layer == 1 ? FL1Representation : FL2Representation) = Value;
    OptionsChanged();
}

std::string TViscoModelForm::LayerTypeText(std::int32_t Layer) const
{
    // Any representation other than kVoigt reads as the second choice.
    return LayerRepresentation(Layer) == kVoigt ? kLayerTypeChoices[0] : kLayerTypeChoices[1];
}

bool TViscoModelForm::SetLayerTypeText(std::int32_t Layer, const std::string& Text)
{
    if (Text == kLayerTypeChoices[0]) {
        SetLayerRepresentation(Layer, kVoigt);
    } else if (Text == kLayerTypeChoices[1]) {
        SetLayerRepresentation(Layer, kMaxwell);
    } else {
        return false;
    }
    return true;
}

void TViscoModelForm::ApplyFundamentalFreqText()
{
    double value = 0;
    FFundamentalFreqValid =
        TryLenientStrToFloat(FFundamentalFreqText, value) && value >= kMinFundamentalFreqMHz && value <= kMaxFundamentalFreqMHz;
    // An invalid text leaves FNominalF at its last valid value, and Validate reports the text.
    if (FFundamentalFreqValid) FNominalF = value * 1e6;
}

void TViscoModelForm::SetFundamentalFreqText(const std::string& Text)
{
    FFundamentalFreqText = Text;
    ApplyFundamentalFreqText();
    VariableSettingsChanged();
}

void TViscoModelForm::SetSensorType(std::int32_t Value)
{
    // The index must lie inside kViscoSensors; it fixes the sensor density and velocity the shift
    // formulas use.
    if (Value < 0 || Value >= static_cast<std::int32_t>(kViscoSensors.size())) throw Exception("Unknown sensor type");
    FSensorType = Value;
    FSensDens = kViscoSensors[static_cast<std::size_t>(Value)].Density;
    FSensVeloc = kViscoSensors[static_cast<std::size_t>(Value)].Velocity;
}

void TViscoModelForm::SetSensorIndex(std::int32_t Value)
{
    FSensorIndex = Value;
    // Previous columns are cleared too, so rebinding for the new sensor cannot restore the old
    // sensor's columns.
    IndepVar()->ClearAllColumnAssociations();
    for (TModelVar* v : FAllVars) v->ClearAllColumnAssociations();
    if (FInitialized) FindInAndOutCols();
    VariableSettingsChanged();
}

TModelVar& TViscoModelForm::FVar(std::int32_t Overtone) const
{
    KX_ASSERT(Overtone >= 1 && Overtone <= kViscoMaxOvertone && Overtone % 2 == 1, "Overtone must be odd, 1 to 39");
    // With F and D created alternately per odd overtone, F of overtone n sits at index n - 1 and D
    // at n: overtone 3 gives indexes 2 and 3.
    return *FAllVars[Overtone - 1];
}

TModelVar& TViscoModelForm::DVar(std::int32_t Overtone) const
{
    KX_ASSERT(Overtone >= 1 && Overtone <= kViscoMaxOvertone && Overtone % 2 == 1, "Overtone must be odd, 1 to 39");
    return *FAllVars[Overtone];
}

void TViscoModelForm::SetVariableIncluded(TModelVar& Var, bool Value)
{
    Var.SetIncluded(Value);
    RebuildIncludedLists();
    VariableSettingsChanged();
}

TModelParam* TViscoModelForm::FindParam(const std::string& AID) const
{
    for (TModelParam* p : FAllParams)
        if (p->ID == AID) return p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Bulk-fluid reference

std::string TViscoModelForm::BulkFluidCell(std::int32_t Col, std::int32_t Row) const
{
    // Only the density and viscosity rows exist. Column 0 is the caption, and any other column is
    // the reference value divided by the fluid parameter's scale.
    if (Row != bfrDensity && Row != bfrViscosity) throw Exception("Unsupported model parameter");
    const TModelParam& p = *FP[Row == bfrDensity ? vpFluidDens : vpFluidVisc];
    if (Col == 0) return p.GetCaption(TModelSide::msIn);
    return p.DoubleToFormatedStr((Row == bfrDensity ? FReferenceBulkFluidDens : FReferenceBulkFluidVisc) / p.Scale);
}

bool TViscoModelForm::EditBulkFluidValue(std::int32_t Row, const std::string& Text)
{
    if (Row != bfrDensity && Row != bfrViscosity) throw Exception("Unsupported model parameter");
    // The reference can be edited only while the fluid is subtracted.
    if (!FSubtractFluid) return false;
    TModelParam& p = *FP[Row == bfrDensity ? vpFluidDens : vpFluidVisc];
    double value = 0;
    if (!TryLenientStrToFloat(Text, value)) return false;
    // The text is in display units, so it is multiplied back by the scale: with a scale of 1000,
    // "1.2" becomes 1200, inside the default density bounds 0 to 30000.
    value *= p.Scale;
    if (!(value >= p.GlobalMin && value <= p.GlobalMax)) return false;
    (Row == bfrDensity ? FReferenceBulkFluidDens : FReferenceBulkFluidVisc) = value;
    // With syncing on, the fluid parameter takes the same value and listeners are told.
    if (FSyncFluidBulkProp) {
        p.InValue = value;
        ParameterSettingsChanged();
    }
    return true;
}

void TViscoModelForm::DisplayBulkFluidTable()
{
    // The references are copied into the fluid parameters only while the fluid is both subtracted
    // and synced.
    if (!FSubtractFluid || !FSyncFluidBulkProp) return;
    FP[vpFluidDens]->InValue = FReferenceBulkFluidDens;
    FP[vpFluidVisc]->InValue = FReferenceBulkFluidVisc;
    if (OnParameterSettingsChanged) OnParameterSettingsChanged(*this);
}

// ---------------------------------------------------------------------------
// Validation

void TViscoModelForm::Validate()
{
    TCustomModelForm::Validate();
    // Fitting needs more variables than fitted parameters: 2 fitted parameters against F3 and D3
    // alone, 2 variables, are refused.
    if (FitParams().Count() >= FVars.Count()) FErrors.push_back("Number of parameters to fit must be less than number of input variables");
    const TModelParam& dens = *FP[vpFluidDens];
    const TModelParam& visc = *FP[vpFluidVisc];
    if (dens.Included() && dens.Fit && visc.Included() && visc.Fit) FErrors.push_back("Cannot fit both bulk fluid density and viscosity");
    if (!FFundamentalFreqValid) FErrors.push_back(FFundamentalFreqText + " is not a valid fundamental frequency");
    if (FVars.Count() == 0) FErrors.push_back("No variables included in the model");
    for (std::int32_t layer = 1; layer <= 2; ++layer) {
        const std::string error = ZeroModulusError(layer);
        if (!error.empty()) FErrors.push_back(error);
    }
}

std::string TViscoModelForm::ZeroModulusError(std::int32_t Layer) const
{
    // An excluded layer is not checked; InitializeForFit gives it nonzero neutral viscosity and
    // shear.
    if (!(Layer == 1 ? FIncludeLayer1 : FIncludeLayer2)) return {};
    // Only a fixed value is known before the fit; fitted values start from
    // their grid and column values change from row to row.
    auto fixedZero = [](const TModelParam& P) { return !P.Fit && P.InAssignment() != mvaColumn && P.InValue == 0; };
    const bool viscZero = fixedZero(*FP[static_cast<std::size_t>(Layer == 1 ? vpL1Visc : vpL2Visc)]);
    const bool shearZero = fixedZero(*FP[static_cast<std::size_t>(Layer == 1 ? vpL1Shear : vpL2Shear)]);
    const std::string number = std::to_string(Layer);
    // A Voigt layer needs one of the two, a Maxwell layer both (its modulus
    // is their series combination).
    if (LayerRepresentation(Layer) == kVoigt) {
        if (viscZero && shearZero) return "Layer " + number + " (L" + number + ") cannot have both shear and viscosity 0";
    } else if (viscZero || shearZero) {
        return "Maxwell layer " + number + " (L" + number + ") cannot have shear or viscosity 0";
    }
    return {};
}

void TViscoModelForm::FillWarningsAndHints()
{
    auto fitted = [this](std::int32_t Index) {
        return FP[static_cast<std::size_t>(Index)]->Included() && FP[static_cast<std::size_t>(Index)]->Fit;
    };
    if ((fitted(vpL1Dens) && fitted(vpL1Thick)) || (fitted(vpL2Dens) && fitted(vpL2Thick)))
        FWarnings.push_back("Fitting both layer density and thickness is normally not recommended");
}

// ---------------------------------------------------------------------------
// Document and column matching

void TViscoModelForm::DetectColumnFormat(TGridData* AGridData)
{
    FHasKavel401DataFormat = false;
    if (AGridData == nullptr) return;
    const TDataColumns& cols = AGridData->DataColumns();
    bool hasF = false;
    bool hasD = false;
    // Column indexes run from 1 to ColCount. The acquisition format needs at least one name
    // starting with F_ and one starting with D_.
    for (std::int32_t i = 1; i <= cols.ColCount(); ++i) {
        const std::string& name = cols.GetColumnByIndex(i)->Name();
        hasF = hasF || name.rfind("F_", 0) == 0;
        hasD = hasD || name.rfind("D_", 0) == 0;
    }
    FHasKavel401DataFormat = hasF && hasD;
}

void TViscoModelForm::FillSensorIndices(TGridData* AGridData)
{
    FSensorIndices.clear();
    if (AGridData == nullptr) return;
    const TDataColumns& cols = AGridData->DataColumns();
    // Sensor numbers 1 to 20 that any column carries are listed once each, in ascending order.
    for (std::int32_t x = 1; x <= 20; ++x)
        for (std::int32_t i = 1; i <= cols.ColCount(); ++i)
            if (cols.GetColumnByIndex(i)->Xtal() == x) {
                FSensorIndices.push_back(x);
                break;
            }
}

void TViscoModelForm::SetGridData(TGridData* Value)
{
    // The format and sensor list are recomputed only for a different grid, and before the base
    // call.
    if (Value != FGridData) {
        DetectColumnFormat(Value);
        FillSensorIndices(Value);
    }
    TCustomModelForm::SetGridData(Value);
}

void TViscoModelForm::Initialize(TGridData* AGridData)
{
    DetectColumnFormat(AGridData);
    FillSensorIndices(AGridData);
    // The format and sensors are known before the base initialization runs.
    TCustomModelForm::Initialize(AGridData);
    if (FSubtractFluid) FIncludeLayerFluid = true;
    RebuildIncludedLists();
    FillParameterTable();
    ParameterSettingsChanged();
    VariableSettingsChanged();
}

bool TViscoModelForm::IsMeasuredVariable(const TCustomModelVariable& Variable) const
{
    // Only TModelVar instances count as measured, so TModelParam parameters do not.
    return dynamic_cast<const TModelVar*>(&Variable) != nullptr;
}

bool TViscoModelForm::AcquisitionColumnMatches(const std::string& ColumnName, const TCustomModelVariable& Variable) const
{
    const std::string& id = Variable.ID;
    if (id.size() < 2 || (id[0] != 'F' && id[0] != 'D')) return false;
    // The pattern is the ID's letter, an underscore, the sensor index, a colon and the overtone:
    // F5 on sensor 2 gives F_2:5.
    const std::string pattern = std::string(1, id[0]) + "_" + std::to_string(FSensorIndex) + ":" + id.substr(1);
    const std::string name = UpperCase(ColumnName);
    if (!Contains(name, pattern)) return false;
    // The character at the pattern's length in the upper-cased name must not be a digit: F_1:1 is
    // contained in F_1:13, but the 3 there rejects it for F1.
    return !(name.size() > pattern.size() && std::isdigit(static_cast<unsigned char>(name[pattern.size()])));
}

bool TViscoModelForm::ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable)
{
    // In the acquisition format only measured variables can match a name, and only by that
    // pattern.
    if (FHasKavel401DataFormat) return IsMeasuredVariable(Variable) && AcquisitionColumnMatches(ColumnName, Variable);
    return TCustomModelForm::ColumnMatchesVariable(ColumnName, Variable);
}

void TViscoModelForm::FindIndepVarInCol(TColumnList& Columns)
{
    if (!FHasKavel401DataFormat) {
        TCustomModelForm::FindIndepVarInCol(Columns);
        return;
    }
    TCustomModelVariable& v = *IndepVar();
    // A bound column that left the document is dropped first; a binding that is still valid is
    // kept.
    if (v.InCol() != nullptr && !v.IsDocumentColumn(v.InCol())) v.SetInCol(nullptr);
    if (v.InCol() != nullptr) return;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        const TDataColumn* c = Columns[i].second;
        // Stamped columns win over names: an in column stamped with the time variable's ID, for
        // this sensor or with Xtal 255.
        if (c->ModelType() == kModelTypeIn && c->ModelingID() == v.ID && (c->Xtal() == FSensorIndex || c->Xtal() == 255)) {
            v.SetInCol(Columns[i].second);
            // A taken column is removed from the candidates, so no later variable can claim it.
            RemoveColumn(Columns, i);
            return;
        }
    }
    // Otherwise the first column whose upper-cased name starts with TIME_ and the sensor index,
    // such as TIME_1, is taken.
    const std::string prefix = "TIME_" + std::to_string(FSensorIndex);
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (UpperCase(Columns[i].first).rfind(prefix, 0) == 0) {
            v.SetInCol(Columns[i].second);
            RemoveColumn(Columns, i);
            return;
        }
}

void TViscoModelForm::FindInAndOutColsOf(TCustomModelVariable& Variable, TColumnList& Columns)
{
    if (!FHasKavel401DataFormat) {
        TCustomModelForm::FindInAndOutColsOf(Variable, Columns);
        return;
    }
    // An excluded variable loses both columns; the setters keep them as previous columns for a
    // later restore.
    if (!Variable.Included()) {
        Variable.SetInCol(nullptr);
        Variable.SetOutCol(nullptr);
        return;
    }
    if (Variable.InCol() != nullptr && !Variable.IsDocumentColumn(Variable.InCol())) Variable.SetInCol(nullptr);
    if (Variable.OutCol() != nullptr && !Variable.IsDocumentColumn(Variable.OutCol())) Variable.SetOutCol(nullptr);
    // restore succeeds only if the previous column is still among the candidates, that is, no
    // other variable has taken it; it then removes the column from the list.
    auto restore = [&Columns](TDataColumn* Previous) -> bool {
        for (std::size_t i = 0; Previous != nullptr && i < Columns.size(); ++i)
            if (Columns[i].second == Previous) {
                RemoveColumn(Columns, i);
                return true;
            }
        return false;
    };
    if (Variable.InCol() == nullptr && restore(Variable.PreviousInCol())) Variable.SetInCol(Variable.PreviousInCol());
    if (Variable.OutCol() == nullptr && restore(Variable.PreviousOutCol())) Variable.SetOutCol(Variable.PreviousOutCol());

    const bool measured = IsMeasuredVariable(Variable);
    auto missing = [&Variable] { return Variable.InCol() == nullptr || Variable.OutCol() == nullptr; };
    // First pass, by stamp. For an in column, only measured variables must match the sensor or
    // carry Xtal 255; an out column must match the sensor exactly. The index advances only when
    // nothing was removed.
    for (std::size_t i = 0; i < Columns.size() && missing();) {
        TDataColumn* c = Columns[i].second;
        if (c->ModelingID() == Variable.ID) {
            if (c->ModelType() == kModelTypeIn && Variable.InCol() == nullptr &&
                (!measured || c->Xtal() == FSensorIndex || c->Xtal() == 255)) {
                Variable.SetInCol(c);
                RemoveColumn(Columns, i);
                continue;
            }
            if (c->ModelType() == kModelTypeOut && Variable.OutCol() == nullptr && c->Xtal() == FSensorIndex) {
                Variable.SetOutCol(c);
                RemoveColumn(Columns, i);
                continue;
            }
        }
        ++i;
    }
    // Second pass, by name: a name containing FIT fills the out column, any other fills the in
    // column. A matching column is removed even when its slot was already filled.
    for (std::size_t i = 0; i < Columns.size() && missing();) {
        if (ColumnMatchesVariable(Columns[i].first, Variable)) {
            TDataColumn* c = Columns[i].second;
            if (Contains(UpperCase(Columns[i].first), "FIT")) {
                if (Variable.OutCol() == nullptr) Variable.SetOutCol(c);
            } else if (Variable.InCol() == nullptr) {
                Variable.SetInCol(c);
            }
            RemoveColumn(Columns, i);
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Model

void TViscoModelForm::CopyDerived(TModelParam& Dest, const TModelParam& Source, double Factor)
{
    // Value and range are scaled by Factor and the fit settings copied; names, units and bounds
    // stay.
    Dest.InValue = Source.InValue * Factor;
    Dest.Start = Source.Start * Factor;
    Dest.Stop = Source.Stop * Factor;
    Dest.Fit = Source.Fit;
    Dest.Steps = Source.Steps;
    Dest.Log = Source.Log;
}

void TViscoModelForm::UpdateModel()
{
    // Mass per area is thickness times density: 1e-8 m at 1000 kg/m3 gives 1e-5 kg/m2, and 1 / rho
    // converts back. The parameter in use is the source and the other is overwritten.
    const double rho1 = FP[vpL1Dens]->InValue;
    const double rho2 = FP[vpL2Dens]->InValue;
    if (FUseMassInsteadOfThickness) {
        CopyDerived(*FP[vpL1Thick], *FP[vpL1Mass], 1 / rho1);
        CopyDerived(*FP[vpL2Thick], *FP[vpL2Mass], 1 / rho2);
    } else {
        CopyDerived(*FP[vpL1Mass], *FP[vpL1Thick], rho1);
        CopyDerived(*FP[vpL2Mass], *FP[vpL2Thick], rho2);
    }
}

void TViscoModelForm::InitializeForFit()
{
    // A layer without shear modulus: its wave number would divide by 0.
    for (std::int32_t layer = 1; layer <= 2; ++layer) {
        const std::string error = ZeroModulusError(layer);
        if (!error.empty()) throw Exception(error);
    }
    // Excluded parameters take values that make them vanish from the stack: a thickness of 0 for
    // an excluded layer, and frequency factors of 0, so n^0 = 1.
    for (std::int32_t i = 0; i < FAllParams.Count(); ++i)
        if (!FAllParams[i]->Included()) FAllParams[i]->InValue = kNeutralValues[static_cast<std::size_t>(i)];
    // The reference shifts need only the product rho eta of the reference fluid.
    FReferenceBulkFluidDensViscProduct = FReferenceBulkFluidDens * FReferenceBulkFluidVisc;
    // The crystal is half a wavelength thick at the fundamental: h = v / (2 f0).
    FXtalThickness = FSensVeloc / 2 / FNominalF;
    FMeasCache.assign(FInclRes.size(), {});
    // Slot k holds overtone 2k + 1, which CalculateShifts reads back at Overtone / 2, so overtone
    // 5 is in slot 2.
    for (std::size_t k = 0; k < FReferenceShifts.size(); ++k) {
        ReferenceShift(static_cast<std::int32_t>(2 * k + 1), FReferenceShifts[k].F, FReferenceShifts[k].D);
    }
}

void TViscoModelForm::ReferenceShift(std::int32_t Overtone, double& DeltaF, double& DeltaD) const
{
    const double rhoEta = FReferenceBulkFluidDensViscProduct;
    // These are the shifts of a semi-infinite Newtonian fluid. Both grow with sqrt(rho eta); the
    // frequency shift grows with sqrt(n) and the dissipation shift with 1 / sqrt(n).
    DeltaF = -std::sqrt(Overtone * FNominalF * rhoEta * kPi) / (2 * kPi * FSensDens * FXtalThickness);
    DeltaD = std::sqrt(rhoEta / kPi / FNominalF / Overtone) / FXtalThickness / FSensDens;
}

double TViscoModelForm::OvertoneDependence(double X, double k, std::int32_t n) const
{
    // Factor k sets how X grows with overtone n, and k = 0 leaves X unchanged in both forms. For n
    // = 3 and k = 0.5, linear gives 2X and power about 1.73X.
    switch (FFreqDependence) {
        case fdLinear:
            return X * (k * (n - 1) + 1);
        case fdPower:
            return X * std::pow(static_cast<double>(n), k);
        default:
            throw Exception("Unimplemented frequency dependence");
    }
}

void TViscoModelForm::StorageAndLossModuli(std::int32_t Representation, double Visc, double Shear, double Omega, double& GStorage,
                                           double& GLoss) const
{
    const double we = Omega * Visc;
    // Voigt: G = mu + i w eta, so the shear is the storage part and w eta the loss part.
    if (Representation == kVoigt) {
        GStorage = Shear;
        GLoss = we;
        return;
    }
    // Maxwell: the series combination mu i w eta / (mu + i w eta). With mu = w eta = 1e7, G' = G''
    // = 5e6; either term being 0 makes both 0.
    const double d = Shear * Shear + we * we;
    GStorage = Shear * we * we / d;
    GLoss = we * Shear * Shear / d;
}

std::complex<double> TViscoModelForm::StackImpedance()
{
    // FOvertone is set by CalculateShifts beforehand; omega is the angular frequency of that
    // overtone.
    const std::int32_t n = FOvertone;
    const double omega = 2 * kPi * n * FNominalF;
    double visc1 = FP[vpL1Visc]->InValue;
    double shear1 = FP[vpL1Shear]->InValue;
    double visc2 = FP[vpL2Visc]->InValue;
    double shear2 = FP[vpL2Shear]->InValue;
    // The extended model scales viscosity and shear per overtone before the moduli are formed.
    if (IsExtended()) {
        visc1 = OvertoneDependence(visc1, FP[vpL1ViscFreq]->InValue, n);
        shear1 = OvertoneDependence(shear1, FP[vpL1ShearFreq]->InValue, n);
        visc2 = OvertoneDependence(visc2, FP[vpL2ViscFreq]->InValue, n);
        shear2 = OvertoneDependence(shear2, FP[vpL2ShearFreq]->InValue, n);
    }
    TLayer l1{FP[vpL1Dens]->InValue, 0, 0, 0};
    TLayer l2{FP[vpL2Dens]->InValue, 0, 0, 0};
    // In mass mode the thickness is mass / density, computed here rather than read from the
    // derived thickness parameter.
    l1.Thick = FUseMassInsteadOfThickness ? FP[vpL1Mass]->InValue / l1.Dens : FP[vpL1Thick]->InValue;
    l2.Thick = FUseMassInsteadOfThickness ? FP[vpL2Mass]->InValue / l2.Dens : FP[vpL2Thick]->InValue;
    StorageAndLossModuli(FL1Representation, visc1, shear1, omega, l1.GStorage, l1.GLoss);
    StorageAndLossModuli(FL2Representation, visc2, shear2, omega, l2.GStorage, l2.GLoss);
    const TCx beta = StackBeta(omega, l1, l2, FP[vpFluidDens]->InValue, FP[vpFluidVisc]->InValue, FP[vpFluidThick]->InValue);
    return {beta.re, beta.im};
}

void TViscoModelForm::CalculateShifts(std::int32_t Overtone, double& DeltaF, double& DeltaD)
{
    // Set first, since StackImpedance reads it.
    FOvertone = Overtone;
    const std::complex<double> beta = StackImpedance();
    const double rhoQ = FSensDens;
    const double hQ = FXtalThickness;
    // Delta F comes from the imaginary part of the load and Delta D from its real part, scaled by
    // the crystal's density, thickness and wave velocity. FXtalThickness and FReferenceShifts come
    // from InitializeForFit, which must have run.
    DeltaF = beta.imag() / (2 * kPi * rhoQ * hQ);
    DeltaD = -2 * beta.real() / (kPi * Overtone * rhoQ * FSensVeloc);
    if (FSubtractFluid) {
        double refF = 0;
        double refD = 0;
        // Odd overtones within range use the precomputed references; any other overtone computes
        // its own.
        if (Overtone >= 1 && Overtone <= kViscoMaxOvertone && Overtone % 2 == 1) {
            refF = FReferenceShifts[static_cast<std::size_t>(Overtone / 2)].F;
            refD = FReferenceShifts[static_cast<std::size_t>(Overtone / 2)].D;
        } else {
            ReferenceShift(Overtone, refF, refD);
        }
        // Subtraction makes the result relative to the reference fluid. Bare layers of zero
        // thickness under a semi-infinite fluid with the reference's rho eta give exactly the
        // reference shifts, so both results become 0.
        DeltaF -= refF;
        DeltaD -= refD;
    }
}

double TViscoModelForm::MeasValue(const TModelVar& Var, std::int32_t& CachedIndex, std::int32_t Row) const
{
    TDataColumn* c = Var.InCol();
    // Fast path: the cached index still holds the bound column, so no search is needed.
    if (c != nullptr && FDataColumns != nullptr && CachedIndex > 0 && CachedIndex <= FDataColumns->ColCount() &&
        FDataColumns->GetColumnByIndex(CachedIndex) == c)
        return c->GetValueAsUnscaledDouble(Row);
    // The full check raises for a column that left the document.
    const double value = Var.GetMeasValue(Row);
    // The index is stored in the caller's FMeasCache slot for the next row.
    CachedIndex = FDataColumns->GetColumnIndex(c);
    return value;
}

double TViscoModelForm::GetChiSqr(std::int32_t Row)
{
    // The cache is resized if the resonance list has changed since it was last filled.
    if (FMeasCache.size() != FInclRes.size()) FMeasCache.assign(FInclRes.size(), {});
    double chiSqr = 0;
    for (std::size_t i = 0; i < FInclRes.size(); ++i) {
        const TViscoModelRes& res = FInclRes[i];
        double deltaF = 0;
        double deltaD = 0;
        // One impedance evaluation per resonance serves both F and D.
        CalculateShifts(res.Overtone, deltaF, deltaD);
        if (res.F->Included()) {
            // Each residual is measured minus model, divided by the standard deviation: 10
            // measured, 8 computed and a deviation of 0.5 give r = 4, which adds 16.
            const double r = (MeasValue(*res.F, FMeasCache[i].FIndex, Row) - deltaF) / res.F->GetFitStdDev(Row);
            chiSqr += r * r;
        }
        if (res.D->Included()) {
            const double r = (MeasValue(*res.D, FMeasCache[i].DIndex, Row) - deltaD) / res.D->GetFitStdDev(Row);
            chiSqr += r * r;
        }
    }
    return chiSqr;
}

void TViscoModelForm::CalculateTheoreticalVarValues(std::int32_t /*Row*/)
{
    // Row is not used: the shifts depend only on the parameters' current InValue.
    for (const TViscoModelRes& res : FInclRes) {
        double deltaF = 0;
        double deltaD = 0;
        CalculateShifts(res.Overtone, deltaF, deltaD);
        if (res.F->Included()) res.F->SetCalcValue(deltaF);
        if (res.D->Included()) res.D->SetCalcValue(deltaD);
    }
}

void TViscoModelForm::CalculateComplexShearModulusValues(std::int32_t Row, TComplexShearModuli& GValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The result of a parameter: its value when scalar, the out column's row when bound, and NaN
    // when unassigned.
    auto outValue = [Row, nan](const TModelParam& p) {
        switch (p.OutAssignment()) {
            case mvaValue:
                return p.InValue;
            case mvaColumn:
                return p.OutCol()->GetValueAsUnscaledDouble(Row);
            default:
                return nan;
        }
    };
    auto factor = [&outValue](const TModelParam& p) {
        const double k = outValue(p);
        // A missing frequency factor counts as 0, which leaves the modulus unchanged in either
        // dependence.
        return std::isnan(k) ? 0.0 : k;
    };
    const bool extended = IsExtended();
    for (std::int32_t j = 0; j < kModulusOvertoneCount; ++j) {
        const std::int32_t n = 2 * j + 1;
        // These moduli use kModulusFundamentalFreq, not the sensor's nominal frequency.
        const double omega = 2 * kPi * n * kModulusFundamentalFreq;
        for (std::int32_t layer = 1; layer <= 2; ++layer) {
            double visc = outValue(*FP[layer == 1 ? vpL1Visc : vpL2Visc]);
            double shear = outValue(*FP[layer == 1 ? vpL1Shear : vpL2Shear]);
            if (extended) {
                visc = OvertoneDependence(visc, factor(*FP[layer == 1 ? vpL1ViscFreq : vpL2ViscFreq]), n);
                shear = OvertoneDependence(shear, factor(*FP[layer == 1 ? vpL1ShearFreq : vpL2ShearFreq]), n);
            }
            // Rows 0 and 1 of GValues take layer 1's storage and loss moduli, rows 2 and 3 layer
            // 2's; column j holds overtone 2j + 1.
            const std::size_t row = layer == 1 ? 0 : 2;
            StorageAndLossModuli(LayerRepresentation(layer), visc, shear, omega, GValues[row][static_cast<std::size_t>(j)],
                                 GValues[row + 1][static_cast<std::size_t>(j)]);
        }
    }
}

// ---------------------------------------------------------------------------
// Extended model

void TViscoModelExForm::CreateExtendedParams()
{
    // The frequency-factor parameters come after the base ones, matching their kParamDefaults
    // entries.
    for (std::int32_t i = kViscoParamCount; i < kViscoExParamCount; ++i) NewParam(kParamDefaults[static_cast<std::size_t>(i)].ID);
}

void TViscoModelExForm::ResetToDefaults()
{
    TViscoModelForm::ResetToDefaults();
    FIncludeL1ViscFreqDep = true;
    FIncludeL1ShearFreqDep = true;
    FIncludeL2ViscFreqDep = true;
    FIncludeL2ShearFreqDep = true;
    FFreqDependence = fdPower;
}

void TViscoModelExForm::AddOptionsToSettings()
{
    TViscoModelForm::AddOptionsToSettings();
    TSettings& s = Settings();
    s.Add(FIncludeL1ViscFreqDep, "IncludeL1ViscFreqDep", TVariant(FIncludeL1ViscFreqDep), kModelSection);
    s.Add(FIncludeL1ShearFreqDep, "IncludeL1ShearFreqDep", TVariant(FIncludeL1ShearFreqDep), kModelSection);
    s.Add(FIncludeL2ViscFreqDep, "IncludeL2ViscFreqDep", TVariant(FIncludeL2ViscFreqDep), kModelSection);
    s.Add(FIncludeL2ShearFreqDep, "IncludeL2ShearFreqDep", TVariant(FIncludeL2ShearFreqDep), kModelSection);
    s.Add(FFreqDependence, "FreqDependence", TVariant(FFreqDependence), kModelSection);
}

void TViscoModelExForm::IncludeExtendedParams()
{
    // A frequency factor is included only when both its layer and its own option are on; it is
    // added after the base parameters.
    if (FIncludeLayer1 && FIncludeL1ViscFreqDep) FInclParamsIndexes.push_back(vpL1ViscFreq);
    if (FIncludeLayer1 && FIncludeL1ShearFreqDep) FInclParamsIndexes.push_back(vpL1ShearFreq);
    if (FIncludeLayer2 && FIncludeL2ViscFreqDep) FInclParamsIndexes.push_back(vpL2ViscFreq);
    if (FIncludeLayer2 && FIncludeL2ShearFreqDep) FInclParamsIndexes.push_back(vpL2ShearFreq);
}

bool TViscoModelExForm::ColumnMatchesVariable(const std::string& ColumnName, TCustomModelVariable& Variable)
{
    if (!TViscoModelForm::ColumnMatchesVariable(ColumnName, Variable)) return false;
    // A column whose name contains FRQ matches only a variable whose name also contains FRQ, so L1
    // visc cannot claim it while L1 viscfrq can.
    return !Contains(UpperCase(ColumnName), "FRQ") || Contains(UpperCase(Variable.name()), "FRQ");
}

void TViscoModelExForm::SetIncludeL1ViscFreqDep(bool Value)
{
    FIncludeL1ViscFreqDep = Value;
    OptionsChanged();
}

void TViscoModelExForm::SetIncludeL1ShearFreqDep(bool Value)
{
    FIncludeL1ShearFreqDep = Value;
    OptionsChanged();
}

void TViscoModelExForm::SetIncludeL2ViscFreqDep(bool Value)
{
    FIncludeL2ViscFreqDep = Value;
    OptionsChanged();
}

void TViscoModelExForm::SetIncludeL2ShearFreqDep(bool Value)
{
    FIncludeL2ShearFreqDep = Value;
    OptionsChanged();
}

void TViscoModelExForm::SetFreqDependence(std::int32_t Value)
{
    FFreqDependence = Value;
    OptionsChanged();
}

}  // namespace kelvix
