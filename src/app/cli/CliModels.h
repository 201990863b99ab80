#pragma once
// Model options shared by the commands that build a model (visco, fit).

#include <cstdint>
#include <string>

namespace kelvix {
class TCustomModelForm;
class TViscoModelForm;
}  // namespace kelvix

namespace kelvix::cli {

class TArgs;

// The viscoelastic options' valued and flag names, for TArgs.
inline constexpr const char* kViscoValuedOptions[] = {"--f0", "--sensor", "--layer1", "--layer2", "--relative-to-fluid", "--extended"};
inline constexpr const char* kViscoFlagOptions[] = {"--fluid", "--mass"};

// "--extended linear|power" asks for the extended model; raises for
// another value.
bool WantsExtendedViscoModel(const TArgs& args);
// --f0, --sensor, --layer1, --layer2, --mass, --fluid, --relative-to-fluid
// and the overtone dependence of --extended (the model must then be the
// extended one).
void ApplyViscoOptions(TViscoModelForm& model, const TArgs& args);

// "ID=VALUE": the parameter's value in SI units. Unknown IDs, parameters
// the model does not use and values that are not numbers raise.
void SetModelParameter(TCustomModelForm& model, const std::string& assignment, const std::string& option = "--set");

// A number option's value; raises with Where in the message.
double ParseCliNumber(const std::string& text, const std::string& where);

}  // namespace kelvix::cli
