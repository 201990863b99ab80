#pragma once
// The registered models by index (the index used in files, the per-user
// store and menus), their default settings files, and the model index that
// a model settings file holds.

#include <cstdint>
#include <memory>
#include <string>

namespace kelvix {

class TCustomModelForm;

inline constexpr std::int32_t kModelRegistryCount = 4;
inline constexpr char kModelSettingsExt[] = "kms";
inline constexpr char kModelFitDataExt[] = "kmd";
inline constexpr char kModelingDataPlotTemplate[] = "Modeling data plot template.kpt";
inline constexpr char kModelingVectorPlotTemplate[] = "Modeling vector plot template.kpt";

std::int32_t ModelRegistryCount();
// "Viscoelastic", "Extended viscoelastic", "Kinetics", "User".
std::string ModelShortName(std::int32_t Index);
// -1 when no registered model has the block id.
std::int32_t ModelIndexOfBlockID(std::uint16_t BlockID);
std::int32_t ModelIndexOf(const TCustomModelForm& Model);
// A new model of the index, created (defaults, settings applied), not yet
// bound to a document. Raises for an index outside the registry.
std::unique_ptr<TCustomModelForm> CreateRegisteredModel(std::int32_t Index);

// The folder of the default settings files and the modelling plot
// templates: the program sets it at start (the user's data folder); empty
// means the current folder.
void SetModelDefaultsFolder(const std::string& Folder);
const std::string& ModelDefaultsFolder();
// Folder + "Default " + short name + " model settings.kms".
std::string DefaultModelSettingsFileName(std::int32_t Index);

// The model index stored in a ".kms" file: -1 for the old text form; raises
// "The file "name" has an unknown file format" for anything else.
std::int32_t GetModelSettingsModelIndex(const std::string& FileName);

}  // namespace kelvix
