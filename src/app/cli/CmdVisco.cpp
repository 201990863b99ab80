// kelvix-cli visco: the viscoelastic model's shifts for given parameter values.

#include <cmath>
#include <iostream>
#include <memory>

#include "app/cli/CliArgs.h"
#include "app/cli/CliModels.h"
#include "app/cli/Commands.h"
#include "app/cli/Json.h"
#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::cli {

// Prints the shifts the viscoelastic model predicts for one parameter set, as JSON on standard
// output. RunVisco picks the plain or extended model form and creates it. It checks the overtones,
// then applies the stack options followed by each --set assignment. InitializeForFit runs once
// after every parameter is set, and CalculateShifts then gives each overtone's frequency and
// dissipation shift.
const char* const kViscoHelp =
    "Usage: kelvix-cli visco [options]\n"
    "\n"
    "Computes the frequency and dissipation shifts that the viscoelastic model\n"
    "predicts for the given parameter values and prints them as JSON:\n"
    "  {\"overtones\": [{\"n\": 3, \"delta_f\": ..., \"delta_D\": ...}, ...]}\n"
    "delta_f is the frequency shift in Hz (not divided by n), delta_D the\n"
    "dissipation shift as a plain number (not in units of 1E-6).\n"
    "The stack is layer 1 on the sensor, layer 2 on top of it and the bulk fluid\n"
    "on top of both. Parameters not given keep the model's defaults.\n"
    "\n"
    "Options:\n"
    "  --f0 MHZ                 fundamental frequency, 0.1 to 70 (default 4.95)\n"
    "  --sensor TYPE            quartz or gallium-phosphate (default quartz)\n"
    "  --overtones N,N,...      odd overtones from 1 to 39 (default 3,5,7,9,11)\n"
    "  --layer1 KIND            voigt, maxwell or none (default voigt)\n"
    "  --layer2 KIND            voigt, maxwell or none (default none)\n"
    "  --fluid                  include the bulk fluid; its thickness is \"Fluid thick\"\n"
    "                           (set it to 1 for a semi-infinite fluid)\n"
    "  --relative-to-fluid DENS,VISC\n"
    "                           shifts relative to a semi-infinite bulk fluid of this\n"
    "                           density (kg/m3) and viscosity (kg/ms); includes the\n"
    "                           fluid, semi-infinite, with these values unless set\n"
    "  --mass                   layers by areal mass (\"Layer1 mass\", \"Layer2 mass\",\n"
    "                           kg/m2) instead of thickness\n"
    "  --extended linear|power  the layers' viscosity and shear modulus depend on the\n"
    "                           overtone through the frequency factors\n"
    "  --set \"ID=VALUE\"         a parameter value in SI units; repeatable. IDs:\n"
    "                           Fluid dens, Fluid visc, Fluid thick, Layer1 dens,\n"
    "                           Layer1 visc, Layer1 shear, Layer1 thick, Layer1 mass,\n"
    "                           and the same for Layer2; with --extended also\n"
    "                           Layer1 visc frequency factor, Layer1 shear frequency\n"
    "                           factor and the same for Layer2\n"
    "\n"
    "Unknown IDs, parameters the chosen stack does not use, and values that are\n"
    "not numbers are reported with exit status 1.\n";


int RunVisco(const std::vector<std::string>& rawArgs)
{
    const TArgs args(rawArgs, {"--f0", "--sensor", "--overtones", "--layer1", "--layer2", "--relative-to-fluid", "--extended", "--set"},
                     {"--fluid", "--mass", "--help"});
    if (args.Flag("--help")) {
        std::cout << kViscoHelp;
        return 0;
    }
    // Any positional argument is an error, and the message names the first one.
    if (!args.Positional().empty()) throw EUsage("visco takes no file; unexpected \"" + args.Positional()[0] + "\"");

    std::unique_ptr<TViscoModelForm> model;
    // When WantsExtendedViscoModel says so, the extended form is created. Both forms are then used
    // through the same TViscoModelForm reference.
    if (WantsExtendedViscoModel(args)) {
        model = std::make_unique<TViscoModelExForm>();
    } else {
        model = std::make_unique<TViscoModelForm>();
    }
    // Create comes before any option or parameter is applied.
    model->Create();
    TViscoModelForm& m = *model;

    const std::vector<int> overtones = args.IntegerList("--overtones", {3, 5, 7, 9, 11});
    // All overtones are checked before the model is configured, so a bad one stops the command
    // before any option is applied.
    for (int n : overtones)
        if (n < 1 || n > kViscoMaxOvertone || n % 2 == 0)
            throw Exception("--overtones: " + std::to_string(n) + " is not an odd overtone from 1 to 39");

    ApplyViscoOptions(m, args);
    // Assignments are applied after the stack options, in the order given, so they act on the
    // stack those options chose.
    for (const std::string& assignment : args.Values("--set")) SetModelParameter(m, assignment);

    // This is called once, after every parameter is set and before the first CalculateShifts.
    m.InitializeForFit();
    TJsonWriter json;
    // The output is one object with an "overtones" array and one entry per overtone, in the order
    // given.
    json.BeginObject().Key("overtones").BeginArray();
    for (int n : overtones) {
        double deltaF = 0;
        double deltaD = 0;
        // deltaF is in Hz, not divided by n, and deltaD is a plain number, as the help describes.
        m.CalculateShifts(n, deltaF, deltaD);
        json.BeginObject().Key("n").Integer(n).Key("delta_f").Number(deltaF).Key("delta_D").Number(deltaD).EndObject();
    }
    json.EndArray().EndObject();
    std::cout << json.Text() << '\n';
    return 0;
}

}  // namespace kelvix::cli
