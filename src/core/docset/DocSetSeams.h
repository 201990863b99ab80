#pragma once
// What the document set needs from the windows of the layers above it:
// plots of the older kind, plot containers and the modelling centre, seen
// through small interfaces, and the hooks that create them. The plot and
// model layers register their factories here at program start; until they
// do, the operations that need them raise a "not available yet" error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/WindowHost.h"
#include "core/stream/Stream.h"

namespace kelvix {

class IPromptService;
class INotesEditor;
class TDataConnection;
class TDataConnections;

// A plot document of the older kind, drawn from one bundle's data. Its
// window is created and released by the bundle through the window host.
class IBundlePlot {
public:
    virtual ~IBundlePlot() = default;

    // The number given at creation: the plots the bundle had + 1.
    virtual std::int32_t Index() const = 0;
    virtual std::optional<TWindowId> Form() const = 0;
    virtual void SetForm(std::optional<TWindowId> Form) = 0;

    virtual void ResetToDefaults() = 0;
    virtual void SetPlotType(std::int32_t nPlotType) = 0;
    // Plot settings from a file; false when they cannot be read.
    virtual bool LoadSettings(const std::string& sFilename, const std::string& sName) = 0;
    // Builds the plot in its window; false when it cannot be shown.
    virtual bool Setup(TDataConnection& DataConnection) = 0;
    virtual void Update() = 0;

    virtual bool IsModified() const = 0;  // the plot's settings changed
    virtual std::string ShortName() const = 0;
    virtual std::string Name() const = 0;
    virtual void SetName(const std::string& sName) = 0;
    virtual std::string FileName() const = 0;

    // Writes the plot file (asking for a name when it has none); false when
    // it failed or was cancelled.
    virtual bool SaveSettings(IPromptService* SaveDialog) = 0;
    virtual bool SaveSettingsAs(IPromptService* SaveDialog) = 0;
    virtual bool SaveSettingsToStream(TStream& Stream) = 0;
    virtual bool SavePropertiesToStream(TStream& Stream) = 0;
    // The plot document's own close; false refuses.
    virtual bool Close() = 0;
};

// The modelling centre window of a bundle, bound to its data document.
class IModelingCenter {
public:
    virtual ~IModelingCenter() = default;

    virtual std::optional<TWindowId> Form() const = 0;
    virtual void SetForm(std::optional<TWindowId> Form) = 0;

    virtual void NewModel(std::int32_t ModelIndex) = 0;
    virtual bool ModelSettingsModified() const = 0;
    // Stores the model settings in the bound data document.
    virtual void WriteModelSettingsToData() = 0;
    virtual void PrepareToClose() = 0;
    virtual bool ReadyForFit() const = 0;

    // The complete-modelling file (".kmd") it was read from, else empty.
    virtual std::string FitDataFileName() const = 0;
    virtual void SetFitDataFileName(const std::string& FileName) = 0;
    // The model settings file (".kms") it was loaded from or saved to.
    virtual std::string SettingsFileName() const = 0;
    virtual void LoadSettingsFromFile(const std::string& FileName) = 0;
    virtual void SaveSettingsToFile(const std::string& FileName) = 0;
    // The modelling part of a complete-modelling file, after the data.
    virtual void ReadFromStream(TStream& Stream) = 0;
};

// A plot window of the newer kind, which may draw columns of several
// bundles. The document set owns it and its window.
class IPlotContainer {
public:
    virtual ~IPlotContainer() = default;

    virtual std::optional<TWindowId> Form() const = 0;
    virtual void SetForm(std::optional<TWindowId> Form) = 0;
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& Caption) = 0;

    virtual bool IsModified() const = 0;
    // Saves through the container's own save dialog; false when it failed
    // or was cancelled.
    virtual bool Save() = 0;
    // Always through the dialog, even when the plot has a file (closing).
    virtual bool SaveWithDialog() = 0;
    virtual bool ShowsDataOf(const TDataConnection& DataConnection) const = 0;
    virtual void UpdatePlots() = 0;

    virtual void InitNewPlot(TDataConnection* ActiveCnctn, const std::string& PlotTemplate) = 0;
    virtual void OpenFile(const std::string& FileName) = 0;
};

struct TDocSetHooks {
    std::function<std::unique_ptr<IBundlePlot>(TDataConnection& Owner, std::int32_t nIndex)> CreateBundlePlot;
    std::function<std::unique_ptr<IModelingCenter>(TDataConnection& Owner)> CreateModelingCenter;
    std::function<std::unique_ptr<IPlotContainer>(TDataConnections& Owner)> CreatePlotContainer;
    // The reader of older plot files: loads their data (as a temporary data
    // file) and their plot into the set.
    std::function<void(TDataConnections& Connections, const std::string& FileName)> LoadLegacyPlotFile;
    // The model index stored in a model settings file.
    std::function<std::int32_t(const std::string& FileName)> GetModelSettingsModelIndex;
    // The data window settings stored in a complete-modelling file.
    std::function<void(TDataConnection& DataConnection, TStream& Stream)> ReadDataWindowSettings;
    // Shown modally after a text acquisition file was loaded.
    std::function<void(TDataConnection& DataConnection)> ShowAcquisitionFileManager;
    // The rich-text editor of a notes window the host created. The editor's
    // Release must leave the window alone: the bundle releases it through
    // the host. Without the hook the bundle keeps the text itself.
    std::function<INotesEditor*(IWindowHost& Host, TWindowId NotesWindow)> NotesEditorOf;
    std::function<void(const std::string& FileName)> AddRecentModelDataFile;
    std::function<void(const std::string& FileName)> AddRecentModelSettingsFile;
    // Lets pending window messages run (after a plot container closed).
    std::function<void()> ProcessMessages;
};

TDocSetHooks& DocSetHooks();

// The data window's settings block inside a complete-modelling file: a
// window reads it (ReadDataWindowSettings); without one it is passed over.
inline constexpr std::uint16_t kDataWindowSettingsBlockID = 80;
void SkipDataWindowSettings(TStream& Stream);

// Raises Exception(Feature + " is not available yet"), for the operations
// whose layer has not registered itself.
[[noreturn]] void ThrowNotAvailable(const std::string& Feature);

}  // namespace kelvix
