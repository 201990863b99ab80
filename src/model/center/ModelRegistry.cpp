/*
 * Maps each model index (0 to 3) to a short name, a model form class and, through
 * kRegisteredModels, a stream block id, and answers which index a model settings file holds.
 * CreateRegisteredModel builds and creates the form for an index, and the name functions turn that
 * index into the default settings file path. That path is built from a process-wide folder, so
 * SetModelDefaultsFolder must run before any default file name is asked for.
 * GetModelSettingsModelIndex first reads the first text line of the file and then re-reads it from
 * the start as a binary tagged stream to reach the model's block id.
 */
#include "model/center/ModelRegistry.h"

#include <array>
#include <fstream>
#include <string>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "model/framework/CustomModel.h"
#include "model/kinetic/KineticModels.h"
#include "model/kinetic/UserModel.h"
#include "model/visco/ViscoModel.h"

namespace kelvix {

namespace {

// Indexed by model index, in the same order as the cases of CreateRegisteredModel.
constexpr std::array<const char*, kModelRegistryCount> kShortNames{"Viscoelastic", "Extended viscoelastic", "Kinetics", "User"};

// The blocks in front of the model's block id in a settings file.
constexpr std::uint16_t kFileBlockID = 70;
constexpr std::uint16_t kFileBlockVersion = 1;
constexpr std::uint16_t kSettingsBlockID = 71;
constexpr std::uint16_t kSettingsBlockMaxVersion = 4;

std::string& DefaultsFolder()
{
    // The one folder shared by SetModelDefaultsFolder and ModelDefaultsFolder; it starts empty.
    static std::string folder;
    return folder;
}

void CheckIndex(std::int32_t Index)
{
    // With a count of 4, an index of 4 or -1 raises ERangeError.
    if (Index < 0 || Index >= kModelRegistryCount) throw ERangeError("Model index " + std::to_string(Index) + " out of range");
}

[[noreturn]] void ThrowUnknownFormat(const std::string& FileName)
{
    throw Exception("The file \"" + FileName + "\" has an unknown file format");
}

}  // namespace

std::int32_t ModelRegistryCount()
{
    return kModelRegistryCount;
}

std::string ModelShortName(std::int32_t Index)
{
    CheckIndex(Index);
    return kShortNames[static_cast<std::size_t>(Index)];
}

std::int32_t ModelIndexOfBlockID(std::uint16_t BlockID)
{
    // A linear search where the first match wins, so a repeated block id would resolve to the
    // lowest index.
    for (std::size_t i = 0; i < kRegisteredModels.size(); ++i) {
        if (kRegisteredModels[i].StreamBlockID == BlockID) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t ModelIndexOf(const TCustomModelForm& Model)
{
    return ModelIndexOfBlockID(Model.StreamBlockID());
}

std::unique_ptr<TCustomModelForm> CreateRegisteredModel(std::int32_t Index)
{
    CheckIndex(Index);
    std::unique_ptr<TCustomModelForm> model;
    switch (Index) {
        case 0:
            model = std::make_unique<TViscoModelForm>();
            break;
        case 1:
            model = std::make_unique<TViscoModelExForm>();
            break;
        case 2:
            model = std::make_unique<TfrmKineticModels>();
            break;
        // Only index 3 reaches here, because CheckIndex rejects every index outside 0 to 3.
        default:
            model = std::make_unique<TfrmUserModel>();
            break;
    }
    // Create runs before the model is returned, so callers always get a created form.
    model->Create();
    return model;
}

void SetModelDefaultsFolder(const std::string& Folder)
{
    DefaultsFolder() = Folder;
}

const std::string& ModelDefaultsFolder()
{
    return DefaultsFolder();
}

std::string DefaultModelSettingsFileName(std::int32_t Index)
{
    std::string folder = ModelDefaultsFolder();
    // A bare name would land in the program's folder when written.
    if (folder.empty()) folder = "./";
    // For example, folder "/data" and index 2 give "/data/Default Kinetics model settings.kms".
    if (folder.back() != '/') folder += '/';
    return folder + "Default " + ModelShortName(Index) + " model settings." + kModelSettingsExt;
}

std::int32_t GetModelSettingsModelIndex(const std::string& FileName)
{
    // The extension test comes first, so a file with another extension is rejected without being
    // opened.
    if (!SameText(ExtractFileExt(FileName), std::string(".") + kModelSettingsExt)) ThrowUnknownFormat(FileName);
    std::string firstLine;
    {
        std::ifstream in(FileName, std::ios::binary);
        if (!in || !std::getline(in, firstLine)) ThrowUnknownFormat(FileName);
    }
    // Drops a trailing CR so that a file with CRLF line ends still matches the marker line.
    if (!firstLine.empty() && firstLine.back() == '\r') firstLine.pop_back();
    if (firstLine != "Created by Kelvix") {
        // A first line holding '=' is taken as the old text form, which callers read by another
        // path.
        if (firstLine.find('=') != std::string::npos) return -1;
        ThrowUnknownFormat(FileName);
    }
    std::int32_t index = -1;
    // The binary read starts again from the beginning of the file, through the file header, the
    // two file-block headers, the settings block header and its settings store.
    try {
        TFileStream stream(FileName, TFileStream::TMode::OpenRead);
        CheckFileHeader(stream, FileName, kKelvixFileHeader, kKelvixFileID);
        ReadBlockHeader(kFileBlockID, kFileBlockVersion, stream);
        ReadBlockHeader(kFileBlockID, kFileBlockVersion, stream);
        ReadBlockHeader(kSettingsBlockID, kSettingsBlockMaxVersion, stream);
        SkipSettingsStore(stream);
        // The word after the settings store is the model's block id, mapped back to a registry
        // index.
        index = ModelIndexOfBlockID(ReadWord(stream));
    } catch (const Exception&) {
        // Only Exception is turned into the format error; other exception types pass through
        // unchanged.
        ThrowUnknownFormat(FileName);
    }
    // A binary file of a model we do not know is no settings file we can
    // open; -1 would send it down the text path.
    if (index < 0) ThrowUnknownFormat(FileName);
    return index;
}

}  // namespace kelvix
