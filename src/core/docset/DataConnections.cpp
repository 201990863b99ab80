/*
 * Keeps the open document bundles and the plot containers, and routes opening, closing and lookups
 * through them. LoadFile first brings forward a window that already shows the file; otherwise the
 * extension decides between plot containers, older plot files, modelling files, the multi-sensor
 * reader and plain data documents. Data documents load into a new bundle at the front of the list,
 * and a classic acquisition file may be read again once per sensor, each copy keeping one sensor.
 * Closing a bundle closes its older plots, then every container showing its data, then the bundle
 * itself, and any refusal stops the rest. Lookups map the focused or topmost window to its bundle
 * through the window's kind and owner.
 */
#include "core/docset/DataConnections.h"

#include <algorithm>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumns.h"
#include "core/document/DocumentServices.h"

namespace kelvix {

namespace {

// Offset for the split copies: copy k moves 20·(k−1) pixels, so the third sensor's window moves
// 40.
constexpr std::int32_t kCascadePixels = 20;

// Passes every prompt on but shows an error text only once: a split reads
// the same file again for each sensor, and a damaged file would report its
// damage as often.
class TOnceShownErrors : public IPromptService {
public:
    // FTarget is bound before SetPrompts, so it holds the service that was current before; the
    // destructor puts that one back, so instances must end in the reverse order of their creation.
    TOnceShownErrors() : FTarget(Prompts()) { SetPrompts(this); }
    ~TOnceShownErrors() override { SetPrompts(&FTarget); }
    TOnceShownErrors(const TOnceShownErrors&) = delete;
    TOnceShownErrors& operator=(const TOnceShownErrors&) = delete;

    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override
    {
        // Only error messages with a lone Ok button are filtered, by exact text; a repeat returns
        // Ok without showing anything. Every other kind or button set always reaches the target.
        if (kind == TMessageKind::Error && buttons == TMessageButtons::Ok) {
            if (std::find(FShown.begin(), FShown.end(), text) != FShown.end()) return TModalResult::Ok;
            FShown.push_back(text);
        }
        return FTarget.ShowMessage(kind, text, buttons);
    }
    bool OpenFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) override
    {
        return FTarget.OpenFileDialog(options, result);
    }
    bool SaveFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) override
    {
        return FTarget.SaveFileDialog(options, result);
    }
    void Beep() override { FTarget.Beep(); }

private:
    IPromptService& FTarget;
    // Texts already shown; searched linearly and kept for the object's whole life.
    std::vector<std::string> FShown;
};

}  // namespace

TDataConnections::TDataConnections(IWindowHost& Host) : FHost(Host) {}

// ReleasePlotContainer may throw; the catch pops the last entry, so each pass shrinks the list and
// the loop ends.
TDataConnections::~TDataConnections()
{
    // Containers draw columns of the bundles: they go first.
    while (!FPlotExList.empty()) {
        try {
            ReleasePlotContainer(FPlotExList.size() - 1);
        } catch (...) {
            FPlotExList.pop_back();
        }
    }
    while (!FDataList.empty()) FDataList.pop_back();
}

// ---- Bundles ----------------------------------------------------------------------------------

std::unique_ptr<TDataConnection> TDataConnections::CreateDataConnection(bool CloseWithPlot)
{
    auto connection = std::make_unique<TDataConnection>(FHost);
    // With CloseWithPlot set, ClosePlot also closes this bundle once its plot has closed.
    connection->SetCloseWithPlot(CloseWithPlot);
    // Plots see column edits through the change counters; this makes them
    // look. The bundle, and so its stack, never outlives the set.
    TDataConnection* bundle = connection.get();
    connection->Undo().OnDataChanged = [this, bundle] { UpdateAllPlotsWithDataConnection(bundle); };
    return connection;
}

// The reference is taken before the move, because the unique_ptr is empty afterwards. At the
// front, the bundle becomes GetConnection(1).
TDataConnection& TDataConnections::InsertDataConnection(std::unique_ptr<TDataConnection> ADataConnection, bool AtFront)
{
    KX_ASSERT(ADataConnection != nullptr, "Data connection is not assigned");
    TDataConnection& added = *ADataConnection;
    if (AtFront)
        FDataList.insert(FDataList.begin(), std::move(ADataConnection));
    else
        FDataList.push_back(std::move(ADataConnection));
    return added;
}

// Erasing frees the bundle without calling Close, so nothing is asked and nothing is saved.
bool TDataConnections::RemoveDataConnection(TDataConnection* ADataConnection)
{
    if (ADataConnection == nullptr) return false;
    auto it = std::find_if(FDataList.begin(), FDataList.end(), [ADataConnection](const auto& c) { return c.get() == ADataConnection; });
    if (it == FDataList.end()) return false;
    FDataList.erase(it);
    return true;
}

// Ownership moves out before the erase, so the bundle stays alive through Close and is freed at
// the end of this scope, whether Close succeeded, refused or threw. An unknown pointer does
// nothing.
void TDataConnections::DiscardDataConnection(TDataConnection* ADataConnection)
{
    auto it = std::find_if(FDataList.begin(), FDataList.end(), [ADataConnection](const auto& c) { return c.get() == ADataConnection; });
    if (it == FDataList.end()) return;
    std::unique_ptr<TDataConnection> connection = std::move(*it);
    FDataList.erase(it);
    try {
        connection->Close(nullptr, false, false);
    } catch (...) {
        // The load's own error is the one to report.
    }
}

// The counter rises before use and never falls, so the first new document gets index 1 and numbers
// of closed documents are not reused. New documents go to the back, loads to the front.
TDataConnection& TDataConnections::New()
{
    ++FNewDataIndex;
    std::unique_ptr<TDataConnection> connection = CreateDataConnection(false);
    connection->New(FNewDataIndex);
    return InsertDataConnection(std::move(connection), false);
}

// ---- Opening files ------------------------------------------------------------------------------

bool TDataConnections::BringForwardIfOpen(const std::string& sFilename)
{
    // An empty name never matches. For each bundle the document file is checked first, then its
    // plots from 1, then the modelling centre's fit data file; the first match returns true even
    // when there is no window to show.
    if (sFilename.empty()) return false;
    for (const auto& connection : FDataList) {
        if (connection->GetFileName() == sFilename) {
            if (const auto form = connection->DataForm()) {
                FHost.Show(*form);
                FHost.BringToFront(*form);
            }
            return true;
        }
        for (std::int32_t i = 1; i <= connection->GetNoOfPlotData(); ++i) {
            IBundlePlot* plot = connection->GetPlotData(i);
            if (plot->FileName() != sFilename) continue;
            if (const auto form = plot->Form()) {
                FHost.Show(*form);
                FHost.BringToFront(*form);
            }
            return true;
        }
        if (connection->ModelingCenter() != nullptr && connection->GetModelingCenterFitDataFileName() == sFilename) {
            connection->ShowModelingCenter();
            return true;
        }
    }
    return false;
}

bool TDataConnections::LoadFile(const std::string& sFilename, const std::string& sName, bool bTempFile)
{
    // Nothing is loaded when the file is already open. The pointers taken below let a cancel find
    // the bundles this load added.
    if (BringForwardIfOpen(sFilename)) return true;
    BeginNewOpening();
    const std::unique_ptr<IProgress> progress = ProgressService().Begin("Opening " + ExtractNameOnly(sFilename) + ExtractFileExt(sFilename));
    std::vector<const TDataConnection*> before;
    before.reserve(FDataList.size());
    for (const auto& connection : FDataList) before.push_back(connection.get());
    // Only a cancel is caught here; every other error passes to the caller.
    try {
        return LoadByExtension(sFilename, sName, bTempFile, progress.get());
    } catch (const EOperationCancelled&) {
        // A cancelled open leaves nothing of itself behind: every bundle it
        // made (a split's parts, a multi-sensor file's runs) goes again.
        std::vector<TDataConnection*> made;
        // New bundles are collected first and discarded afterwards, because discarding erases from
        // FDataList.
        for (const auto& connection : FDataList) {
            if (std::find(before.begin(), before.end(), connection.get()) == before.end()) made.push_back(connection.get());
        }
        for (TDataConnection* connection : made) DiscardDataConnection(connection);
        return false;
    }
}

// Only the multi-sensor reader can make this false; every other branch returns true or throws.
bool TDataConnections::LoadByExtension(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress)
{
    const std::string ext = ExtractFileExt(sFilename);
    if (SameText(ext, ".ktp")) {
        // Version 2 goes to a plot container; any other version needs the older-plot hook, and
        // without it the open fails.
        if (GetPlotFileVersion(sFilename) == 2) {
            OpenPlotEx(sFilename);
        } else {
            const auto& legacyReader = DocSetHooks().LoadLegacyPlotFile;
            if (!legacyReader) ThrowNotAvailable("Opening older plot files");
            legacyReader(*this, sFilename);
        }
        return true;
    }
    if (SameText(ext, ".kmd")) {
        LoadModelFile(sFilename, true);
        return true;
    }
    if (SameText(ext, ".kms")) {
        LoadModelFile(sFilename, false);
        return true;
    }
    if (SameText(ext, ".ksod")) return LoadKavelNordaDataFile(sFilename, sName, bTempFile, Progress);
    LoadDataDocument(sFilename, sName, bTempFile, Progress);
    return true;
}

// A new blank bundle is appended first and the centre loads into it. Fit data marks the bundle to
// close with its model; settings do not. On any error the bundle is discarded and the error passes
// on.
void TDataConnections::LoadModelFile(const std::string& sFilename, bool FitData)
{
    TDataConnection& connection = New();
    connection.SetCloseWithModel(FitData);
    try {
        if (FitData)
            connection.LoadModelFitData(sFilename);
        else
            connection.LoadModelSettings(sFilename);
    } catch (...) {
        DiscardDataConnection(&connection);
        throw;
    }
}

TDataConnection& TDataConnections::LoadIntoNewBundle(const std::string& sFilename, const std::string& sName, bool bTempFile,
                                                     IProgress* Progress)
{
    // The temporary-file flag becomes CloseWithPlot, so a bundle loaded from a temporary file
    // closes with its plot. The bundle is already in the list while its file loads.
    TDataConnection& connection = InsertDataConnection(CreateDataConnection(bTempFile), true);
    try {
        connection.LoadDataFile(sFilename, sName, bTempFile, Progress);
    } catch (...) {
        DiscardDataConnection(&connection);
        throw;
    }
    return connection;
}

void TDataConnections::LoadDataDocument(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress)
{
    // Lives across every reload of a split, so an error repeated by each reload is shown once.
    const TOnceShownErrors onceShown;
    TDataConnection* connection = &LoadIntoNewBundle(sFilename, sName, bTempFile, Progress);
    // -1 for any other file, which never splits.
    const std::int32_t sensors = connection->GetXtalCountIfKavel401Data();
    const TDocumentPreferences& preferences = DocumentPreferences();
    // The user is asked only when splitting is on, there are at least two sensors and asking is
    // on.
    const bool split =
        preferences.SplitKavel401Files && sensors > 1 && (!preferences.AskBeforeSplitKavel401File || GetOkToSplitKavel401File());
    if (!split) return;
    // The file is read once per sensor; each copy keeps one sensor.
    for (std::int32_t k = 1; k <= sensors; ++k) {
        connection->MoveFormBy(kCascadePixels * (k - 1));
        connection->RemoveOtherXtals(k);
        connection->UpdateNames();
        if (k < sensors) connection = &LoadIntoNewBundle(sFilename, sName, bTempFile, Progress);
    }
}

bool TDataConnections::LoadKavelNordaDataFile(const std::string& sFilename, const std::string& sName, bool bTempFile, IProgress* Progress)
{
    // A missing reader throws an error naming the file; otherwise the reader's result is passed
    // on.
    const auto& reader = DocumentHooks().LoadKavelNordaDataFile;
    if (!reader) throw Exception("No reader for multi-sensor acquisition files is installed; cannot open \"" + sFilename + "\"");
    return reader(*this, sFilename, sName, bTempFile, Progress);
}

bool TDataConnections::GetOkToSplitKavel401File()
{
    // Only Yes counts; No or any other answer means no split.
    return Prompts().AskYesNo(kSplitKavelFileQuestion) == TModalResult::Yes;
}

// ---- Plot containers ------------------------------------------------------------------------------

IPlotContainer& TDataConnections::AddPlotContainer(const std::string& What)
{
    // A missing hook fails with the caller's text. The container owns its window before it is
    // appended last, which is why callers undo a failure by releasing position size()−1.
    const auto& create = DocSetHooks().CreatePlotContainer;
    if (!create) ThrowNotAvailable(What);
    std::unique_ptr<IPlotContainer> container = create(*this);
    KX_ASSERT(container != nullptr, "Plot container is not assigned");
    const TWindowId form = FHost.CreateChild(TWindowKind::Plot, std::string(), container.get());
    container->SetForm(form);
    FPlotExList.push_back(std::move(container));
    return *FPlotExList.back();
}

IPlotContainer& TDataConnections::NewPlotEx(TDataConnection* ActiveCnctn, const std::string& PlotTemplate)
{
    IPlotContainer& container = AddPlotContainer("Plot windows");
    try {
        // A failed set-up releases the container just added, so nothing of it stays.
        container.InitNewPlot(ActiveCnctn, PlotTemplate);
    } catch (...) {
        ReleasePlotContainer(FPlotExList.size() - 1);
        throw;
    }
    // AddPlotContainer set the window, so the optional holds a value here.
    const TWindowId form = *container.Form();
    FHost.Show(form);
    // The counter rises only after a successful set-up, so failed attempts take no number.
    ++FNewPlotExIndex;
    const std::string caption = "New Plot (" + std::to_string(FNewPlotExIndex) + ")";
    container.SetCaption(caption);
    FHost.SetCaption(form, caption);
    return container;
}

IPlotContainer& TDataConnections::OpenPlotEx(const std::string& FileName)
{
    IPlotContainer& container = AddPlotContainer("Opening plot files");
    try {
        // A file that cannot be opened releases the container just added and the error passes on.
        container.OpenFile(FileName);
    } catch (...) {
        ReleasePlotContainer(FPlotExList.size() - 1);
        throw;
    }
    const TWindowId form = *container.Form();
    FHost.Show(form);
    const std::string caption = ExtractNameOnly(FileName);
    container.SetCaption(caption);
    FHost.SetCaption(form, caption);
    return container;
}

void TDataConnections::ReleasePlotContainer(std::size_t Position)
{
    // Moved out and erased first, so the list no longer holds the container while its window goes.
    // Position must be valid; it is not checked.
    std::unique_ptr<IPlotContainer> container = std::move(FPlotExList[Position]);
    FPlotExList.erase(FPlotExList.begin() + static_cast<std::ptrdiff_t>(Position));
    // The window first: it presents the container until it is gone.
    if (const std::optional<TWindowId> form = container->Form()) FHost.Release(*form);
    container.reset();
}

IPlotContainer* TDataConnections::GetActivePlotCntr() const
{
    // Without a focused window there is no active container; a container without a window never
    // matches.
    const std::optional<TWindowId> focused = FHost.FocusedChild();
    if (!focused) return nullptr;
    for (const auto& container : FPlotExList) {
        if (container->Form() == focused) return container.get();
    }
    return nullptr;
}

IPlotContainer* TDataConnections::GetPlotEx(std::int32_t nIndex) const
{
    // Numbered from 1; out of range gives null.
    if (nIndex < 1 || nIndex > PlotExCount()) return nullptr;
    return FPlotExList[static_cast<std::size_t>(nIndex) - 1].get();
}

bool TDataConnections::ClosePlotEx(IPlotContainer* PlotContainer, bool AskBeforeClose)
{
    auto it = std::find_if(FPlotExList.begin(), FPlotExList.end(), [PlotContainer](const auto& c) { return c.get() == PlotContainer; });
    // Containers not in the list are refused without asking.
    if (it == FPlotExList.end()) return false;
    // A question comes only when asked for and modified. Yes saves through a dialog and a failed
    // or cancelled save refuses the close; No closes unsaved; Cancel or any other answer refuses.
    if (AskBeforeClose && PlotContainer->IsModified()) {
        switch (Prompts().AskYesNoCancel("Do you want to save plot before closing? (" + PlotContainer->Caption() + ")")) {
            case TModalResult::Yes:
                if (!PlotContainer->SaveWithDialog()) return false;
                break;
            case TModalResult::No:
                break;
            default:
                return false;
        }
    }
    ReleasePlotContainer(static_cast<std::size_t>(it - FPlotExList.begin()));
    // The hook, when installed, runs after the window is released.
    if (const auto& process = DocSetHooks().ProcessMessages) process();
    return true;
}

bool TDataConnections::CloseAllPlotsExWithDataConnection(TDataConnection* ADataConnection, IPromptService* /*SaveDialog*/,
                                                         bool AskBeforeClose)
{
    if (ADataConnection == nullptr) return true;
    // Walks from the last container to the first. A close may remove more than one container, so
    // indices past the end are skipped. The first refusal returns false and containers already
    // closed stay closed.
    for (std::size_t i = FPlotExList.size(); i-- > 0;) {
        if (i >= FPlotExList.size()) continue;  // a close may have taken more than one
        IPlotContainer* container = FPlotExList[i].get();
        if (container->ShowsDataOf(*ADataConnection) && !ClosePlotEx(container, AskBeforeClose)) return false;
    }
    return true;
}

void TDataConnections::UpdateAllPlotsWithDataConnection(TDataConnection* ADataConnection)
{
    if (ADataConnection == nullptr) return;
    // Older plots of the bundle first, then every container showing its data.
    ADataConnection->UpdatePlot();
    UpdateAllPlotsExWithDataConnection(ADataConnection);
}

void TDataConnections::UpdateAllPlotsExWithDataConnection(TDataConnection* ADataConnection)
{
    if (ADataConnection == nullptr) return;
    for (const auto& container : FPlotExList) {
        if (container->ShowsDataOf(*ADataConnection)) container->UpdatePlots();
    }
}

// ---- Closing ------------------------------------------------------------------------------------------

bool TDataConnections::ClosePlot(IBundlePlot* PlotData, IPromptService* SaveDialog, bool AskBeforeClose)
{
    KX_ASSERT(PlotData != nullptr, "Plot data is not assigned");
    // The loop does not stop at a match, so the last bundle holding the plot is the owner.
    TDataConnection* owner = nullptr;
    for (const auto& connection : FDataList) {
        if (connection->HoldsPlot(PlotData)) owner = connection.get();
    }
    KX_ASSERT(owner != nullptr, "Plot data is not assigned");
    if (!owner->ClosePlot(PlotData, SaveDialog, AskBeforeClose)) return false;
    // The whole bundle then closes too, with its file name remembered; its result is not checked,
    // so once the plot has closed the result is true.
    if (owner->CloseWithPlot()) CloseDataConnection(owner, SaveDialog, true, AskBeforeClose);
    return true;
}

bool TDataConnections::CloseDataConnection(TDataConnection* ADataConnection, IPromptService* SaveDialog, bool RememberFileName,
                                           bool AskBeforeClose)
{
    // Order: older plots, containers with its data, then the document, notes and centre through
    // Close; removal frees the bundle. A refusal at any step returns false and what was closed
    // stays closed.
    if (ADataConnection == nullptr) return false;
    if (!ADataConnection->CloseAllPlots(SaveDialog, AskBeforeClose)) return false;
    if (!CloseAllPlotsExWithDataConnection(ADataConnection, SaveDialog, AskBeforeClose)) return false;
    if (!ADataConnection->Close(SaveDialog, AskBeforeClose, RememberFileName)) return false;
    RemoveDataConnection(ADataConnection);
    return true;
}

bool TDataConnections::CloseActive(IPromptService* SaveDialog, bool AskBeforeClose)
{
    // No focused bundle gives false.
    return CloseDataConnection(GetActive(), SaveDialog, true, AskBeforeClose);
}

bool TDataConnections::CloseAll(IPromptService* SaveDialog, bool AskBeforeClose, bool RememberFileName)
{
    // Always takes the front bundle, which removal replaces; the first refusal returns false and
    // later bundles stay open. The bundle's own plots close inside Close.
    while (!FDataList.empty()) {
        TDataConnection* connection = FDataList.front().get();
        // Closing a plot must not close this bundle a second time.
        connection->SetCloseWithPlot(false);
        if (!CloseAllPlotsExWithDataConnection(connection, SaveDialog, AskBeforeClose)) return false;
        if (!connection->Close(SaveDialog, AskBeforeClose, RememberFileName)) return false;
        RemoveDataConnection(connection);
    }
    return true;
}

bool TDataConnections::SaveActive(IPromptService* SaveDialog)
{
    // No focused bundle gives false.
    TDataConnection* connection = GetActive();
    return connection != nullptr && connection->Save(SaveDialog);
}

bool TDataConnections::SaveActiveAs(IPromptService* SaveDialog)
{
    TDataConnection* connection = GetActive();
    return connection != nullptr && connection->SaveAs(SaveDialog);
}

// ---- Lookups ------------------------------------------------------------------------------------------

TDataConnection* TDataConnections::FindConnectionOfOwner(TWindowKind Kind, const void* Owner) const
{
    // What owns a window depends on its kind: the document for data windows, the document's notes
    // for notes windows, the plot for older plots and the centre for the modelling centre. Any
    // other kind returns null at once.
    if (Owner == nullptr) return nullptr;
    for (const auto& connection : FDataList) {
        const TGridData* grid = connection->GridData();
        switch (Kind) {
            case TWindowKind::Data:
                if (grid == Owner) return connection.get();
                break;
            case TWindowKind::Notes:
                if (grid != nullptr && &grid->Notes() == Owner) return connection.get();
                break;
            case TWindowKind::LegacyPlot:
                for (std::int32_t i = 1; i <= connection->GetNoOfPlotData(); ++i) {
                    if (static_cast<const void*>(connection->GetPlotData(i)) == Owner) return connection.get();
                }
                break;
            case TWindowKind::ModelingCenter:
                if (connection->ModelingCenter() != nullptr && static_cast<const void*>(connection->ModelingCenter()) == Owner) {
                    return connection.get();
                }
                break;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

TDataConnection* TDataConnections::GetActive() const
{
    // Container windows have a kind not handled by FindConnectionOfOwner, so they give no active
    // bundle.
    const std::optional<TWindowId> focused = FHost.FocusedChild();
    if (!focused) return nullptr;
    return FindConnectionOfOwner(FHost.KindOf(*focused), FHost.OwnerOf(*focused));
}

TDataConnection* TDataConnections::GetTopMostDataConnection() const
{
    // The first data window in the host's order decides; later ones are not tried, even when its
    // owner matches no bundle.
    for (const TWindowId form : FHost.ZOrder()) {
        if (FHost.KindOf(form) == TWindowKind::Data) return FindConnectionOfOwner(TWindowKind::Data, FHost.OwnerOf(form));
    }
    return nullptr;
}

TDataConnection* TDataConnections::GetConnectionFromForm(TWindowId Form) const
{
    for (const auto& connection : FDataList) {
        if (connection->IncludesForm(Form)) return connection.get();
    }
    return nullptr;
}

TDataConnection* TDataConnections::GetConnectionFromColumn(const TDataColumn* DataColumn) const
{
    if (DataColumn == nullptr) return nullptr;
    for (const auto& connection : FDataList) {
        const TGridData* grid = connection->GridData();
        // A nonzero index means the column belongs to that document.
        if (grid != nullptr && grid->DataColumns().GetColumnIndex(DataColumn) != 0) return connection.get();
    }
    return nullptr;
}

TDataConnection* TDataConnections::GetConnectionFromGridData(const TGridData* GridData) const
{
    if (GridData == nullptr) return nullptr;
    for (const auto& connection : FDataList) {
        if (connection->GridData() == GridData) return connection.get();
    }
    return nullptr;
}

TDataConnection* TDataConnections::GetConnection(std::int32_t nIndex) const
{
    // Numbered from 1; out of range gives null.
    if (nIndex < 1 || nIndex > DataCount()) return nullptr;
    return FDataList[static_cast<std::size_t>(nIndex) - 1].get();
}

}  // namespace kelvix
