/*
 * TDataConnection ties one document's grid data to the windows that show it: the data window, the
 * notes window, at most one modelling centre and the plots of the older kind, each created, shown
 * and released through the IWindowHost. Optional parts come from DocSetHooks; a missing hook
 * either throws through ThrowNotAvailable or falls back, as with the headless notes editor or
 * skipped window settings. FGridData is made by the constructor and is only reset by a successful
 * Close, and FPlotDatas keeps plots in creation order, numbered from 1. Closing runs plots first,
 * then the centre, then notes, then the grid. Saving first writes the model settings into the
 * document.
 */
#include "core/docset/DataConnection.h"

#include <algorithm>
#include <filesystem>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/document/DocumentServices.h"
#include "core/notes/Notes.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// ReadBlockHeader checks these at the start of a .kmd file, before the grid data is read.
constexpr std::uint16_t kModelFitDataBlockID = 70;
constexpr std::uint16_t kModelFitDataBlockVersion = 1;

// Filter in the "description|pattern" form; open and save-as of model settings share it, so both
// dialogs offer the same files.
constexpr const char* kModelSettingsFilter = "Model settings without data (*.kms)|*.kms";

// The notes text while the notes window has no editor of the platform:
// the bundle keeps it here, so that notes behave alike with and without one.
class THeadlessNotesEditor : public INotesEditor {
public:
    // Lines returns a copy, and setting lines does not touch FModified: only SetModified changes
    // it. Release does nothing because the bundle owns this editor through FOwnNotesEditor.
    std::vector<std::string> Lines() const override { return FLines; }
    void SetLines(const std::vector<std::string>& lines) override { FLines = lines; }
    bool Modified() const override { return FModified; }
    void SetModified(bool value) override { FModified = value; }
    void Release() override {}

private:
    std::vector<std::string> FLines;
    bool FModified = false;
};

// An empty name gives false without a filesystem call; the error_code overload turns a failing
// query into false instead of an exception, and a directory also gives false.
bool FileExists(const std::string& FileName)
{
    std::error_code ec;
    return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

}  // namespace

// The host must outlive the connection. Grid data and undo exist from here on, so FGridData is
// non-null until Close resets it; plots are held by unique_ptr, so growing past the reserved ten
// moves only pointers.
TDataConnection::TDataConnection(IWindowHost& Host)
    : FHost(Host), FGridData(std::make_unique<TGridData>()), FUndo(std::make_unique<TUndo>())
{
    FPlotDatas.reserve(10);
}

TDataConnection::~TDataConnection()
{
    // Unlike Close, this asks nothing and saves nothing; it only releases windows.
    try {
        ReleaseAllForms();
    } catch (...) {
        // A host that fails while the program tears down must not end it.
    }
}

void TDataConnection::ReleaseForm(std::optional<TWindowId> Form)
{
    if (Form) FHost.Release(*Form);
}

// Windows go in the order notes, plots newest first, centre, data window; the grid data itself is
// kept, only its window id is cleared.
void TDataConnection::ReleaseAllForms()
{
    CloseNotesForm();
    for (auto it = FPlotDatas.rbegin(); it != FPlotDatas.rend(); ++it) ReleaseForm((*it)->Form());
    FPlotDatas.clear();
    if (FModelingCenter) ReleaseForm(FModelingCenter->Form());
    FModelingCenter.reset();
    if (FGridData) {
        ReleaseForm(FGridData->GetForm());
        FGridData->SetForm(std::nullopt);
    }
}

// ---- Document ----------------------------------------------------------------------------

bool TDataConnection::New(std::int32_t Index)
{
    // The index becomes the name, so New(3) gives the document "New 3".
    FGridData->New(Index);
    // The document keeps the name until it is saved under a file name.
    FGridData->SetName("New " + std::to_string(Index));
    return SetupGrid();
}

// The window is created whatever Setup returns, and only once: a later call finds HasForm true and
// only reruns Setup. The caption is the document name at creation time.
bool TDataConnection::SetupGrid()
{
    const bool ok = FGridData->Setup(this);
    if (!FGridData->HasForm()) {
        const TWindowId form = FHost.CreateChild(TWindowKind::Data, DocumentName(), FGridData.get());
        FGridData->SetForm(form);
        FHost.Show(form);
    }
    return ok;
}

bool TDataConnection::LoadDataFile(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress)
{
    FGridData->LoadDataFile(sFilename, sName, bTempFile, Progress);
    // The result of SetupGrid is dropped; this method returns true whenever the load does not
    // throw.
    SetupGrid();
    const TKFileFormat& format = FGridData->FileFormat();
    // Only version 1 of the Kavel data format opens the acquisition file manager, and only when
    // that hook is set.
    if (format.FileType == TKFileType::kftKavelData && format.Version == 1) {
        if (const auto& manager = DocSetHooks().ShowAcquisitionFileManager) manager(*this);
    }
    // After loading from a temporary file the columns are marked as not changed.
    if (bTempFile) FGridData->DataColumns().SetNotChanged();
    return true;
}

void TDataConnection::StoreModelSettings()
{
    // Model settings go into the document so that they are saved with it,
    // also those of a new model never edited: the columns it fitted must
    // reopen with the model that made them. A centre without a model
    // (ReadyForFit is false then) has nothing to store.
    if (FModelingCenter && FModelingCenter->ReadyForFit()) FModelingCenter->WriteModelSettingsToData();
}

bool TDataConnection::Save(IPromptService* SaveDialog)
{
    StoreModelSettings();
    const bool saved = FGridData->Save(SaveDialog);
    // Captions are refreshed only after a successful save, because saving may give the document a
    // file name and so a new name.
    if (saved) UpdateNames();
    return saved;
}

bool TDataConnection::SaveAs(IPromptService* SaveDialog)
{
    StoreModelSettings();
    const bool saved = FGridData->SaveAs(SaveDialog);
    if (saved) UpdateNames();
    return saved;
}

bool TDataConnection::SaveToBinaryStream(TStream& Stream)
{
    return FGridData->SaveDataAsBinary(&Stream);
}

bool TDataConnection::Close(IPromptService* SaveDialog, bool AskBeforeClose, bool RememberFileName)
{
    // Each step can stop the close: plots go first, so refusing to close a plot leaves the centre,
    // notes and grid untouched. The centre and notes close without asking, so a later refusal by
    // the grid leaves them already closed.
    if (!CloseAllPlots(SaveDialog, AskBeforeClose)) return false;
    CloseModelingCenter(SaveDialog);
    CloseNotesForm();
    if (!FGridData) return true;
    // The window id is taken before the grid closes and released only if it did, so a cancelled
    // close keeps the data window.
    const std::optional<TWindowId> form = FGridData->GetForm();
    if (!FGridData->Close(SaveDialog, AskBeforeClose, RememberFileName)) return false;
    ReleaseForm(form);
    FGridData.reset();
    return true;
}

std::int32_t TDataConnection::GetXtalCountIfKavel401Data() const
{
    // -1 for no grid, for a blank file name (a document never saved) and for every format other
    // than version 2 Kavel data and the foreign table.
    if (!FGridData || TrimText(FGridData->GetFileName()).empty()) return -1;
    const TKFileFormat& format = FGridData->FileFormat();
    if (format.FileType == TKFileType::kftKavelData && format.Version == 2) return FGridData->GetXtalCount();
    // An export of several sensors splits like a binary acquisition file.
    if (format.FileType == TKFileType::kftForeignTable) return FGridData->GetXtalCount();
    return -1;
}

void TDataConnection::RemoveOtherXtals(std::int32_t XtalIndexNotToRemove)
{
    KX_ASSERT(FGridData != nullptr, "Grid data is not assigned");
    FGridData->RemoveOtherXtals(XtalIndexNotToRemove);
}

// ---- Notes window ---------------------------------------------------------------------------

void TDataConnection::ShowNotesForm()
{
    // The window is built once; later calls only bring it to the front. The platform's editor is
    // used when the hook supplies one, otherwise the bundle owns a headless one.
    if (!FNotesForm) {
        TNotes& notes = FGridData->Notes();
        const TWindowId form = FHost.CreateChild(TWindowKind::Notes, GetNotesName(), &notes);
        INotesEditor* editor = nullptr;
        if (const auto& editorOf = DocSetHooks().NotesEditorOf) editor = editorOf(FHost, form);
        if (editor == nullptr) {
            FOwnNotesEditor = std::make_unique<THeadlessNotesEditor>();
            editor = FOwnNotesEditor.get();
        }
        FNotesForm = form;
        notes.SetNotesEditorForm(editor);
        // The notes of each sensor of a measurement run are shown with the
        // document's own; they become part of its text only when it is kept.
        for (const auto& sensorNotes : FGridData->MeaRunXtalNotes()) {
            notes.AddNotes(*sensorNotes, "Notes for sensor " + std::to_string(sensorNotes->Tag()));
        }
        FHost.Show(form);
    }
    FHost.BringToFront(*FNotesForm);
}

void TDataConnection::CloseNotesForm()
{
    // FNotesForm is cleared before anything is released, so a call reached again during release
    // returns here at once.
    if (!FNotesForm) return;
    const TWindowId form = *FNotesForm;
    FNotesForm.reset();
    // The notes let go of their editor before FOwnNotesEditor is destroyed, so they never hold a
    // freed editor.
    if (FGridData && FGridData->Notes().HasForm()) FGridData->Notes().CloseNotesEditorForm();
    FOwnNotesEditor.reset();
    FHost.Release(form);
}

// ---- Modelling centre ---------------------------------------------------------------------------

IModelingCenter& TDataConnection::RequireModelingCenter() const
{
    // Callers of the settings-file methods below must have a centre; there is no fallback.
    KX_ASSERT(FModelingCenter != nullptr, "Modeling center is not assigned");
    return *FModelingCenter;
}

bool TDataConnection::NewModelingCenter(IPromptService* SaveDialog, std::int32_t ModelIndex)
{
    // The hook is checked before the current centre closes, so a missing feature leaves an open
    // centre in place.
    const auto& create = DocSetHooks().CreateModelingCenter;
    if (!create) ThrowNotAvailable("The modeling center");
    CloseModelingCenter(SaveDialog);
    std::unique_ptr<IModelingCenter> center = create(*this);
    KX_ASSERT(center != nullptr, "Modeling center is not assigned");
    const TWindowId form = FHost.CreateChild(TWindowKind::ModelingCenter, DocumentName(), center.get());
    center->SetForm(form);
    FModelingCenter = std::move(center);
    try {
        // ModelIndex -1 (from ShowModelingCenter) still calls NewModel; -2 (from LoadModelFitData)
        // skips it so the stream can fill the centre. If NewModel throws, the window is released
        // and the centre dropped, but the previous centre is already closed.
        if (ModelIndex >= -1) FModelingCenter->NewModel(ModelIndex);
    } catch (...) {
        FHost.Release(form);
        FModelingCenter.reset();
        throw;
    }
    // The host creates windows hidden; a centre nobody sees looks like a
    // command that did nothing.
    FHost.Show(form);
    FHost.BringToFront(form);
    return true;
}

void TDataConnection::ShowModelingCenter()
{
    // A missing centre is made with a new model of index -1; the centre's window is then shown and
    // raised only if it has one.
    if (!FModelingCenter) NewModelingCenter(nullptr, -1);
    if (const auto form = FModelingCenter->Form()) {
        FHost.Show(*form);
        FHost.BringToFront(*form);
    }
}

bool TDataConnection::CloseModelingCenter(IPromptService* /*SaveDialog*/)
{
    if (!FModelingCenter) return true;
    // Settings are written into the document only when modified, unlike StoreModelSettings, which
    // writes whenever the centre is ready for a fit. This always returns true.
    if (FModelingCenter->ModelSettingsModified()) FModelingCenter->WriteModelSettingsToData();
    FModelingCenter->PrepareToClose();
    // The window presents the centre: it goes first.
    ReleaseForm(FModelingCenter->Form());
    FModelingCenter.reset();
    return true;
}

bool TDataConnection::ModelingCenterReadyForFit() const
{
    return FModelingCenter && FModelingCenter->ReadyForFit();
}

bool TDataConnection::OpenModelSettings(const std::string& FileName, IPromptService* OpenDialog, IPromptService* SaveDialog)
{
    // An existing file with another extension shows an error and returns false with the centre
    // kept. A missing or empty name with no dialog returns false, and a cancelled dialog also
    // keeps the current centre.
    if (FileExists(FileName)) {
        if (!SameText(ExtractFileExt(FileName), ".kms")) {
            Prompts().ShowError("The file \"" + FileName + "\" is not a Model Settings file");
            return false;
        }
        CloseModelingCenter(SaveDialog);
        LoadModelSettings(FileName);
        return true;
    }
    if (OpenDialog == nullptr) return false;
    TFileDialogOptions options;
    options.Filter = kModelSettingsFilter;
    options.DefaultExt = "kms";
    TFileDialogResult result;
    if (!OpenDialog->OpenFileDialog(options, result) || result.FileNames.empty()) return false;
    CloseModelingCenter(SaveDialog);
    LoadModelSettings(result.FileNames.front());
    return true;
}

void TDataConnection::LoadModelSettings(const std::string& FileName)
{
    const auto& modelIndexOf = DocSetHooks().GetModelSettingsModelIndex;
    if (!modelIndexOf || !DocSetHooks().CreateModelingCenter) ThrowNotAvailable("Opening model settings");
    // The index read from the file decides the new centre's model only when no centre exists;
    // OpenModelSettings closes the centre first, so there it always does.
    const std::int32_t modelIndex = modelIndexOf(FileName);
    if (!FModelingCenter) NewModelingCenter(nullptr, modelIndex);
    FModelingCenter->LoadSettingsFromFile(FileName);
    if (const auto& recent = DocSetHooks().AddRecentModelSettingsFile) recent(FileName);
}

bool TDataConnection::SaveModelingCenterSettings(IPromptService* SaveDialog)
{
    // An existing settings file is overwritten directly; an empty or missing name goes through
    // Save As.
    const std::string file = RequireModelingCenter().SettingsFileName();
    if (FileExists(file)) return SaveModelingCenterToFile(file);
    return SaveModelingCenterSettingsAs(SaveDialog);
}

bool TDataConnection::SaveModelingCenterSettingsAs(IPromptService* SaveDialog)
{
    if (SaveDialog == nullptr) return false;
    TFileDialogOptions options;
    options.Filter = kModelSettingsFilter;
    options.DefaultExt = "kms";
    // The suggested name is the current settings file name reduced by ExtractNameOnly.
    options.FileName = ExtractNameOnly(RequireModelingCenter().SettingsFileName());
    TFileDialogResult result;
    if (!SaveDialog->SaveFileDialog(options, result) || result.FileNames.empty()) return false;
    return SaveModelingCenterToFile(result.FileNames.front());
}

bool TDataConnection::SaveModelingCenterToFile(const std::string& FileName)
{
    RequireModelingCenter().SaveSettingsToFile(FileName);
    return true;
}

bool TDataConnection::OpenModelFitData(const std::string& FileName, IPromptService* OpenDialog, IPromptService* /*SaveDialog*/)
{
    if (FileExists(FileName)) {
        // Unlike OpenModelSettings, a wrong extension throws instead of showing an error, and the
        // open centre is not closed but reused for the loaded data.
        if (!SameText(ExtractFileExt(FileName), ".kmd")) throw Exception("The file \"" + FileName + "\" is not a Fit Data file");
        LoadModelFitData(FileName);
        return true;
    }
    if (OpenDialog == nullptr) return false;
    TFileDialogOptions options;
    options.Filter = "Complete modeling data (*.kmd)|*.kmd";
    options.DefaultExt = "kmd";
    TFileDialogResult result;
    if (!OpenDialog->OpenFileDialog(options, result) || result.FileNames.empty()) return false;
    LoadModelFitData(result.FileNames.front());
    return true;
}

void TDataConnection::LoadModelFitData(const std::string& FileName)
{
    if (!DocSetHooks().CreateModelingCenter) ThrowNotAvailable("Opening complete modeling data");
    // The file is read in a fixed order: block header, grid data, a flag, window settings if the
    // flag is set, then the centre. Settings are skipped when the hook is missing so the centre
    // still starts at the right position.
    const std::unique_ptr<TFileStream> stream = OpenTaggedFile(FileName);
    ReadBlockHeader(kModelFitDataBlockID, kModelFitDataBlockVersion, *stream);
    FGridData->ReadFromBinaryStream(*stream);
    FGridData->SetFileName(FileName);
    // The name comes from the file from now on.
    FGridData->SetName("");
    FGridData->SetNotChanged();
    if (ReadBoolean(*stream)) {
        const auto& readSettings = DocSetHooks().ReadDataWindowSettings;
        if (readSettings) {
            readSettings(*this, *stream);
        } else {
            SkipDataWindowSettings(*stream);
        }
    }
    // Captions are updated before the centre is made, so a new centre's window takes the name from
    // the file; -2 makes it without a new model.
    UpdateNames();
    if (!FModelingCenter) NewModelingCenter(nullptr, -2);
    FModelingCenter->ReadFromStream(*stream);
    FModelingCenter->SetFitDataFileName(FileName);
    if (const auto& recent = DocSetHooks().AddRecentModelDataFile) recent(FileName);
}

std::string TDataConnection::GetModelingCenterFitDataFileName() const
{
    return FModelingCenter ? FModelingCenter->FitDataFileName() : std::string();
}

// ---- Plots of the older kind ---------------------------------------------------------------------

bool TDataConnection::NewPlot(std::int32_t nPlotType)
{
    // The type is set after CreatePlot has reset the plot to defaults, so defaults do not
    // overwrite it.
    std::unique_ptr<IBundlePlot> plot = CreatePlot();
    plot->SetPlotType(nPlotType);
    return AddPlot(std::move(plot));
}

bool TDataConnection::LoadPlotSettings(const std::string& sFilename, const std::string& sName)
{
    std::unique_ptr<IBundlePlot> plot = CreatePlot();
    if (!plot->LoadSettings(sFilename, sName)) return false;
    return AddPlot(std::move(plot));
}

std::unique_ptr<IBundlePlot> TDataConnection::CreatePlot()
{
    const auto& create = DocSetHooks().CreateBundlePlot;
    if (!create) ThrowNotAvailable("Plots");
    // The index is the count plus one, so a plot's number equals its position right after AddPlot
    // appends it.
    std::unique_ptr<IBundlePlot> plot = create(*this, GetNoOfPlotData() + 1);
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    plot->ResetToDefaults();
    return plot;
}

bool TDataConnection::AddPlot(std::unique_ptr<IBundlePlot> Plot)
{
    IBundlePlot& added = *FPlotDatas.emplace_back(std::move(Plot));
    const std::string name = DocumentName();
    // The first plot takes the plain document name; the third of "Run A" is captioned "Run A [3]".
    const std::string caption = added.Index() > 1 ? name + " [" + std::to_string(added.Index()) + "]" : name;
    const TWindowId form = FHost.CreateChild(TWindowKind::LegacyPlot, caption, &added);
    added.SetForm(form);
    bool ok = false;
    // On a throw or a false Setup the plot is removed and its window released, so FPlotDatas only
    // holds plots that were set up. pop_back is right because the plot was just appended.
    try {
        ok = added.Setup(*this);
    } catch (...) {
        FPlotDatas.pop_back();
        FHost.Release(form);
        throw;
    }
    if (!ok) {
        FPlotDatas.pop_back();
        FHost.Release(form);
        return false;
    }
    FHost.Show(form);
    return true;
}

bool TDataConnection::ClosePlot(IBundlePlot* PlotData, IPromptService* SaveDialog, bool AskBeforeClose)
{
    KX_ASSERT(PlotData != nullptr, "Plot data is not assigned");
    auto it = std::find_if(FPlotDatas.begin(), FPlotDatas.end(), [PlotData](const auto& p) { return p.get() == PlotData; });
    KX_ASSERT(it != FPlotDatas.end(), "Plot data is not assigned");
    // Yes saves first and stops if that fails, No closes without saving, Cancel or any other
    // answer keeps the plot. Without a SaveDialog the global Prompts asks.
    if (AskBeforeClose && PlotData->IsModified()) {
        IPromptService& ask = SaveDialog != nullptr ? *SaveDialog : Prompts();
        switch (ask.AskYesNoCancel("Do you want to save changes made to plot \"" + PlotData->ShortName() + "\" before closing?")) {
            case TModalResult::Yes:
                if (!PlotData->SaveSettings(SaveDialog)) return false;
                break;
            case TModalResult::No:
                break;
            default:
                return false;
        }
    }
    if (!PlotData->Close()) return false;
    const std::optional<TWindowId> form = PlotData->Form();
    PlotData->SetForm(std::nullopt);
    ReleaseForm(form);
    // GetPlotData counts positions, so after an erase the later plots move down one place while
    // keeping the Index they were made with.
    FPlotDatas.erase(it);
    return true;
}

bool TDataConnection::CloseAllPlots(IPromptService* SaveDialog, bool AskBeforeClose)
{
    // Newest first; the first refusal beeps and stops, leaving the remaining plots open.
    while (!FPlotDatas.empty()) {
        if (!ClosePlot(FPlotDatas.back().get(), SaveDialog, AskBeforeClose)) {
            (SaveDialog != nullptr ? *SaveDialog : Prompts()).Beep();
            return false;
        }
    }
    return true;
}

IBundlePlot* TDataConnection::GetActivePlotData() const
{
    // The active plot is the one whose window has host focus; focus on the data window or
    // elsewhere gives null.
    const std::optional<TWindowId> focused = FHost.FocusedChild();
    if (!focused) return nullptr;
    for (const auto& plot : FPlotDatas) {
        if (plot->Form() == focused) return plot.get();
    }
    return nullptr;
}

IBundlePlot* TDataConnection::GetPlotData(std::int32_t nIndex) const
{
    // Positions count from 1: 0, negatives and values past the count give null.
    if (nIndex < 1 || nIndex > GetNoOfPlotData()) return nullptr;
    return FPlotDatas[static_cast<std::size_t>(nIndex) - 1].get();
}

bool TDataConnection::HoldsPlot(const IBundlePlot* PlotData) const
{
    return std::any_of(FPlotDatas.begin(), FPlotDatas.end(), [PlotData](const auto& p) { return p.get() == PlotData; });
}

void TDataConnection::UpdatePlot(IBundlePlot* PlotData)
{
    // A null argument updates every plot instead of one.
    if (PlotData != nullptr) {
        PlotData->Update();
        return;
    }
    for (const auto& plot : FPlotDatas) plot->Update();
}

bool TDataConnection::SaveActivePlotSettings(IPromptService* SaveDialog)
{
    IBundlePlot* plot = GetActivePlotData();
    // These methods assert an active plot, so they are only for use while a plot window has focus.
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    return plot->SaveSettings(SaveDialog);
}

bool TDataConnection::SaveActivePlotSettingsAs(IPromptService* SaveDialog)
{
    IBundlePlot* plot = GetActivePlotData();
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    return plot->SaveSettingsAs(SaveDialog);
}

bool TDataConnection::SaveActivePlotSettingsToStream(TStream& Stream)
{
    IBundlePlot* plot = GetActivePlotData();
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    return plot->SaveSettingsToStream(Stream);
}

bool TDataConnection::SaveActivePlotPropertiesToStream(TStream& Stream)
{
    IBundlePlot* plot = GetActivePlotData();
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    return plot->SavePropertiesToStream(Stream);
}

std::string TDataConnection::GetActivePlotName() const
{
    IBundlePlot* plot = GetActivePlotData();
    KX_ASSERT(plot != nullptr, "No active plot data to get name from");
    return plot->Name();
}

void TDataConnection::SetActivePlotName(const std::string& sName)
{
    IBundlePlot* plot = GetActivePlotData();
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    plot->SetName(sName);
}

std::string TDataConnection::GetPlotFileName(std::int32_t Index) const
{
    IBundlePlot* plot = GetPlotData(Index);
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    return plot->FileName();
}

std::string TDataConnection::GetActivePlotFileName() const
{
    IBundlePlot* plot = GetActivePlotData();
    KX_ASSERT(plot != nullptr, "Plot data is not assigned");
    return plot->FileName();
}

// ---- Names, windows, lookups ---------------------------------------------------------------------

std::string TDataConnection::DocumentName() const
{
    return FGridData ? FGridData->GetName() : std::string();
}

std::optional<TWindowId> TDataConnection::DataForm() const
{
    return FGridData ? FGridData->GetForm() : std::nullopt;
}

TGridData* TDataConnection::GetActiveGridData() const
{
    const std::optional<TWindowId> form = DataForm();
    if (!form) return nullptr;
    // The grid counts as active only while its own window has focus; the grid-name methods below
    // assert this.
    return FHost.FocusedChild() == form ? FGridData.get() : nullptr;
}

void TDataConnection::UpdateGrid()
{
    if (FGridData) FGridData->Update();
}

void TDataConnection::UpdateNames()
{
    if (!FGridData) return;
    // The grid renames itself first, so both captions read the new name.
    FGridData->UpdateName();
    if (const auto form = FGridData->GetForm()) FHost.SetCaption(*form, DocumentName());
    if (FNotesForm) FHost.SetCaption(*FNotesForm, GetNotesName());
}

std::string TDataConnection::GetName() const
{
    // With plot 2 focused the name is "Run A [2]"; otherwise, and for plot 1, it is the document
    // name.
    if (const IBundlePlot* plot = GetActivePlotData(); plot != nullptr && plot->Index() > 1) {
        return DocumentName() + " [" + std::to_string(plot->Index()) + "]";
    }
    return DocumentName();
}

std::string TDataConnection::GetFileName() const
{
    return FGridData ? FGridData->GetFileName() : std::string();
}

std::string TDataConnection::GetNotesName() const
{
    return "Notes - " + DocumentName();
}

std::string TDataConnection::GetGridName() const
{
    const TGridData* grid = GetActiveGridData();
    KX_ASSERT(grid != nullptr, "Grid data is not assigned");
    return grid->GetName();
}

std::string TDataConnection::GetGridFileName() const
{
    const TGridData* grid = GetActiveGridData();
    KX_ASSERT(grid != nullptr, "Grid data is not assigned");
    return grid->GetFileName();
}

void TDataConnection::SetGridName(const std::string& sName)
{
    TGridData* grid = GetActiveGridData();
    KX_ASSERT(grid != nullptr, "Grid data is not assigned");
    grid->SetName(sName);
    UpdateNames();
}

bool TDataConnection::IncludesForm(TWindowId Form) const
{
    if (DataForm() == Form) return true;
    return std::any_of(FPlotDatas.begin(), FPlotDatas.end(), [Form](const auto& p) { return p->Form() == Form; });
}

void TDataConnection::MoveFormBy(std::int32_t Pixels)
{
    const std::optional<TWindowId> form = DataForm();
    // Left and top move by the same amount, so 20 shifts the window 20 pixels on both axes; no
    // data window or zero does nothing.
    if (!form || Pixels == 0) return;
    TWindowRect rect = FHost.Placement(*form);
    rect.Left += Pixels;
    rect.Top += Pixels;
    FHost.Move(*form, rect);
}

bool TDataConnection::CloseWithPlot() const
{
    // True only when the flag is set, the document has no file name, no plot is open and no
    // modelling centre exists; CloseWithModel below does not check the centre.
    return FCloseWithPlot && TrimText(GetFileName()).empty() && FPlotDatas.empty() && !FModelingCenter;
}

bool TDataConnection::CloseWithModel() const
{
    return FCloseWithModel && TrimText(GetFileName()).empty() && FPlotDatas.empty();
}

}  // namespace kelvix
