#pragma once
// A document bundle: one data document with the windows drawn from it
// (data window, notes window, plots of the older kind, modelling centre)
// and its undo history. Windows are made and released only through the
// window host, which must outlive the bundle.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/WindowHost.h"
#include "core/docset/DocSetSeams.h"
#include "core/document/GridData.h"
#include "core/stream/Stream.h"
#include "core/undo/Undo.h"

namespace kelvix {

class IPromptService;
class IProgress;
class INotesEditor;

class TDataConnection {
public:
    explicit TDataConnection(IWindowHost& Host);
    // Releases the windows still open; asks nothing.
    ~TDataConnection();
    TDataConnection(const TDataConnection&) = delete;
    TDataConnection& operator=(const TDataConnection&) = delete;

    // ---- document ---------------------------------------------------------
    // Names the document "New " + Index and shows it (an empty document
    // gets 3 columns and 100 rows).
    bool New(std::int32_t Index);
    // Loads the file into the document and shows it; a text acquisition
    // file then goes through the acquisition file manager. Load errors pass on.
    bool LoadDataFile(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress = nullptr);
    // Sets up the document and creates its data window when it has none.
    bool SetupGrid();
    bool Save(IPromptService* SaveDialog);
    bool SaveAs(IPromptService* SaveDialog);
    bool SaveToBinaryStream(TStream& Stream);
    // Plots (last first), modelling centre, notes window, data document;
    // stops at the first refusal. The document is freed when it closed.
    bool Close(IPromptService* SaveDialog, bool AskBeforeClose, bool RememberFileName);
    // -1 unless the document came from a binary classic acquisition file.
    std::int32_t GetXtalCountIfKavel401Data() const;
    void RemoveOtherXtals(std::int32_t XtalIndexNotToRemove);

    // ---- notes window -----------------------------------------------------
    void ShowNotesForm();
    void CloseNotesForm();
    bool NotesFormShowing() const { return FNotesForm.has_value(); }
    std::optional<TWindowId> NotesForm() const { return FNotesForm; }

    // ---- modelling centre ---------------------------------------------------
    bool NewModelingCenter(IPromptService* SaveDialog, std::int32_t ModelIndex);
    bool NewModel(IPromptService* SaveDialog, std::int32_t ModelIndex) { return NewModelingCenter(SaveDialog, ModelIndex); }
    void ShowModelingCenter();
    bool CloseModelingCenter(IPromptService* SaveDialog);
    bool ModelingCenterReadyForFit() const;
    bool OpenModelSettings(const std::string& FileName, IPromptService* OpenDialog, IPromptService* SaveDialog);
    void LoadModelSettings(const std::string& FileName);
    bool SaveModelingCenterSettings(IPromptService* SaveDialog);
    bool SaveModelingCenterSettingsAs(IPromptService* SaveDialog);
    bool SaveModelingCenterToFile(const std::string& FileName);
    // True when a file was loaded.
    bool OpenModelFitData(const std::string& FileName, IPromptService* OpenDialog, IPromptService* SaveDialog);
    void LoadModelFitData(const std::string& FileName);
    std::string GetModelingCenterFitDataFileName() const;
    IModelingCenter* ModelingCenter() const { return FModelingCenter.get(); }

    // ---- plots of the older kind (numbered from 1) ---------------------------
    bool NewPlot(std::int32_t nPlotType);
    bool LoadPlotSettings(const std::string& sFilename, const std::string& sName);
    bool ClosePlot(IBundlePlot* PlotData, IPromptService* SaveDialog, bool AskBeforeClose);
    // Last first; a refusal beeps and stops.
    bool CloseAllPlots(IPromptService* SaveDialog, bool AskBeforeClose);
    IBundlePlot* GetActivePlotData() const;
    std::int32_t GetNoOfPlotData() const { return static_cast<std::int32_t>(FPlotDatas.size()); }
    IBundlePlot* GetPlotData(std::int32_t nIndex) const;
    bool HoldsPlot(const IBundlePlot* PlotData) const;
    // That plot, or every plot when none is given.
    void UpdatePlot(IBundlePlot* PlotData = nullptr);
    bool SaveActivePlotSettings(IPromptService* SaveDialog);
    bool SaveActivePlotSettingsAs(IPromptService* SaveDialog);
    bool SaveActivePlotSettingsToStream(TStream& Stream);
    bool SaveActivePlotPropertiesToStream(TStream& Stream);
    std::string GetActivePlotName() const;
    void SetActivePlotName(const std::string& sName);
    std::string GetPlotFileName(std::int32_t Index) const;
    std::string GetActivePlotFileName() const;

    // ---- undo -----------------------------------------------------------------
    TUndo& Undo() { return *FUndo; }
    bool UndoLastOperation() { return FUndo->UndoLastOperation(); }
    bool RedoLastOperation() { return FUndo->RedoLastOperation(); }
    std::string UndoCaption() { return FUndo->UndoCaption(); }
    std::string RedoCaption() { return FUndo->RedoCaption(); }

    // ---- names, windows, lookups -------------------------------------------------
    // The data document; none after a successful Close.
    TGridData* GridData() const { return FGridData.get(); }
    // The document when its data window has the focus.
    TGridData* GetActiveGridData() const;
    std::optional<TWindowId> DataForm() const;
    void UpdateGrid();
    // Renews the captions of the data window and the notes window.
    void UpdateNames();
    // The document's name, with " [n]" when its plot n > 1 has the focus.
    std::string GetName() const;
    std::string GetFileName() const;
    std::string GetNotesName() const;
    // These need the data window to have the focus.
    std::string GetGridName() const;
    std::string GetGridFileName() const;
    void SetGridName(const std::string& sName);
    bool IncludesForm(TWindowId Form) const;
    // Moves the data window down and right.
    void MoveFormBy(std::int32_t Pixels);

    bool CloseWithPlot() const;
    bool CloseWithModel() const;
    void SetCloseWithPlot(bool Value) { FCloseWithPlot = Value; }
    void SetCloseWithModel(bool Value) { FCloseWithModel = Value; }

    IWindowHost& Host() const { return FHost; }

private:
    std::string DocumentName() const;
    IModelingCenter& RequireModelingCenter() const;
    // The centre's model settings into the document, before a save.
    void StoreModelSettings();
    std::unique_ptr<IBundlePlot> CreatePlot();
    // Gives the plot its window and sets it up; a plot that cannot be set
    // up is dropped again.
    bool AddPlot(std::unique_ptr<IBundlePlot> Plot);
    void ReleaseForm(std::optional<TWindowId> Form);
    void ReleaseAllForms();

    IWindowHost& FHost;
    std::unique_ptr<TGridData> FGridData;
    std::optional<TWindowId> FNotesForm;
    std::vector<std::unique_ptr<IBundlePlot>> FPlotDatas;
    bool FCloseWithPlot = false;
    bool FCloseWithModel = false;
    std::unique_ptr<IModelingCenter> FModelingCenter;
    std::unique_ptr<TUndo> FUndo;
    // Holds the notes text while the notes window has no editor of its own.
    std::unique_ptr<INotesEditor> FOwnNotesEditor;
};

}  // namespace kelvix
