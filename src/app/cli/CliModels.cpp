/*
 * Turns model options of the command line into settings of a viscoelastic model form and into
 * values of its parameters. ApplyViscoOptions sets the overtone dependence first, then fundamental
 * frequency, sensor, layers, mass and fluid handling, refusing any value outside the listed words.
 * WantsExtendedViscoModel can be asked before the model is built, so that the extended form can be
 * chosen; ApplyViscoOptions then requires that form. Numbers are always read with '.' as the
 * decimal separator and must be finite.
 */
#include "app/cli/CliModels.h"

#include <cmath>

#include "app/cli/CliArgs.h"
#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/base/FileNames.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::cli {

namespace {

// -1 for none.
std::int32_t ParseLayer(const std::string& Option, const std::string& Text)
{
    // Only these exact lower-case words are accepted; "Voigt" throws.
    if (Text == "voigt") return kVoigt;
    if (Text == "maxwell") return kMaxwell;
    if (Text == "none") return -1;
    throw Exception(Option + ": \"" + Text + "\" is not one of voigt, maxwell, none");
}

std::string KnownIDs(const TCustomModelForm& Model)
{
    std::string ids;
    // Lists every parameter ID in AllParams order, separated by ", ", for the error about an
    // unknown ID.
    for (const TModelParam* p : Model.AllParams()) ids += (ids.empty() ? "" : ", ") + p->ID;
    return ids;
}

}  // namespace

double ParseCliNumber(const std::string& Text, const std::string& Where)
{
    double value = 0;
    // Where is appended in parentheses, so the message says which option the bad number came from.
    if (!TryStrToFloat(Text, value, '.') || !std::isfinite(value)) throw Exception("\"" + Text + "\" is not a number (" + Where + ")");
    return value;
}

bool WantsExtendedViscoModel(const TArgs& args)
{
    // Without the option the plain model is wanted; the value is checked here, before any model
    // exists.
    const auto extended = args.Value("--extended");
    if (!extended) return false;
    if (*extended != "linear" && *extended != "power") throw Exception("--extended: \"" + *extended + "\" is not one of linear, power");
    return true;
}

void ApplyViscoOptions(TViscoModelForm& m, const TArgs& args)
{
    if (WantsExtendedViscoModel(args)) {
        // The assert holds the rule that --extended needs the extended form to have been built by
        // the caller.
        auto* ex = dynamic_cast<TViscoModelExForm*>(&m);
        KX_ASSERT(ex != nullptr, "--extended needs the extended viscoelastic model");
        ex->SetFreqDependence(*args.Value("--extended") == "linear" ? fdLinear : fdPower);
    }

    // The default 4.95 is passed as text like a typed value; the form parses it and validity is
    // checked only after setting.
    const std::string f0 = args.Value("--f0").value_or("4.95");
    m.SetFundamentalFreqText(f0);
    if (!m.FundamentalFreqValid()) throw Exception(f0 + " is not a valid fundamental frequency");

    const std::string sensor = args.Value("--sensor").value_or("quartz");
    if (sensor == "quartz") {
        m.SetSensorType(stQuartz);
    } else if (sensor == "gallium-phosphate") {
        m.SetSensorType(stGalliumPhosphate);
    } else {
        throw Exception("--sensor: \"" + sensor + "\" is not one of quartz, gallium-phosphate");
    }

    // Defaults are one Voigt layer and no second layer; "none" gives -1, which switches the layer
    // off and leaves its representation untouched.
    const std::int32_t layer1 = ParseLayer("--layer1", args.Value("--layer1").value_or("voigt"));
    const std::int32_t layer2 = ParseLayer("--layer2", args.Value("--layer2").value_or("none"));
    m.SetIncludeLayer1(layer1 >= 0);
    m.SetIncludeLayer2(layer2 >= 0);
    if (layer1 >= 0) m.SetLayerRepresentation(1, layer1);
    if (layer2 >= 0) m.SetLayerRepresentation(2, layer2);
    m.SetUseMassInsteadOfThickness(args.Flag("--mass"));

    if (const auto reference = args.Value("--relative-to-fluid")) {
        // The split is at the first comma: "1000,0.001" gives density 1000 and viscosity 0.001 in
        // SI units.
        const std::size_t comma = reference->find(',');
        if (comma == std::string::npos) throw Exception("--relative-to-fluid needs DENS,VISC, as in 1000,0.001");
        const double dens = ParseCliNumber(reference->substr(0, comma), "density of --relative-to-fluid");
        const double visc = ParseCliNumber(reference->substr(comma + 1), "viscosity of --relative-to-fluid");
        m.SetSubtractFluid(true);
        m.SetSyncFluidBulkProp(true);
        // The SI values are divided by each parameter's Scale and written with 17 digits to reach
        // the form's units without losing precision; the viscosity is not edited when the density
        // is refused.
        if (!m.EditBulkFluidValue(bfrDensity, FloatToStrGeneral(dens / m.Param(vpFluidDens).Scale, 17, '.')) ||
            !m.EditBulkFluidValue(bfrViscosity, FloatToStrGeneral(visc / m.Param(vpFluidVisc).Scale, 17, '.')))
            throw Exception("--relative-to-fluid: " + *reference + " lies outside the fluid parameters' bounds");
    } else {
        // Without a reference fluid nothing is subtracted, and --fluid only decides whether the
        // fluid layer is included.
        m.SetSubtractFluid(false);
        m.SetIncludeLayerFluid(args.Flag("--fluid"));
    }
}

void SetModelParameter(TCustomModelForm& Model, const std::string& Assignment, const std::string& Option)
{
    // The split is at the first '=', and the ID is trimmed: "Layer1 visc=0.001" gives ID "Layer1
    // visc".
    const std::size_t eq = Assignment.find('=');
    if (eq == std::string::npos)
        throw Exception(Option + " needs ID=VALUE, as in \"Layer1 visc=0.001\"; got \"" + Assignment + "\"");
    const std::string id = TrimText(Assignment.substr(0, eq));
    TModelParam* param = nullptr;
    for (TModelParam* p : Model.AllParams())
        if (SameText(p->ID, id)) param = p;
    if (param == nullptr) throw Exception("unknown parameter ID \"" + id + "\"; the IDs are: " + KnownIDs(Model));
    if (!param->Included())
        throw Exception("parameter \"" + id + "\" is not used by the chosen model (see the model options in --help)");
    // Only InValue is set, to the number exactly as given in SI units; bounds are not checked
    // here.
    param->InValue = ParseCliNumber(TrimText(Assignment.substr(eq + 1)), "in " + Option + " \"" + Assignment + "\"");
}

}  // namespace kelvix::cli
