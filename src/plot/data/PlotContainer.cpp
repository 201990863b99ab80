/*
 * Implements the newer plot container on top of a TPlotEx that draws into the container's own
 * TChart. Files, templates and saving are passed on to the TPlotEx, while the X sets and the index
 * of the current set are kept here. Each curve is an entry of the TPlotEx's column series list
 * found by its (X column, Y column) pair, so adding, removing and moving curves all look them up
 * through GetColSeriesItemIndexFromCols. A plot opened from a file has no X sets (FXSeriesSets
 * null, FCurrentXSet -1), so most X-set methods return early or return false for it.
 * RegisterPlotContainers must run before the document set can create these containers.
 */
#include "plot/data/PlotContainer.h"

#include <algorithm>
#include <filesystem>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/document/GridData.h"
#include "plot/appearance/DefaultAppearance.h"

namespace kelvix {

namespace {

// An empty name is false without touching the file system. The error_code overload turns a missing
// or unreadable path into false instead of an exception, and a folder is false too.
bool FileExists(const std::string& FileName)
{
    std::error_code ec;
    return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

// The hook is optional; without it the file is not recorded anywhere.
void AddRecentPlotFile(const std::string& FileName)
{
    if (PlotFileHooks().AddRecentPlotFile) PlotFileHooks().AddRecentPlotFile(FileName);
}

}  // namespace

// FPlotEx is built on *FChart, which needs FChart to be declared before FPlotEx in the class so
// that it is already made.
TPlotContainer::TPlotContainer(TDataConnections& Owner)
    : FOwner(Owner), FChart(std::make_unique<TChart>()), FPlotEx(std::make_unique<TPlotEx>(*FChart))
{
    // Zeroing a sensor at a clicked row goes through its bundle's undo stack.
    FPlotEx->FGetUndoForGridData = [this](TGridData& GridData) -> TUndo* {
        // Connections are numbered from 1 to DataCount inclusive. The first bundle whose document
        // is this GridData supplies the undo stack; null means no open bundle owns it.
        for (std::int32_t i = 1; i <= FOwner.DataCount(); ++i) {
            TDataConnection* connection = FOwner.GetConnection(i);
            if (connection->GridData() == &GridData) return &connection->Undo();
        }
        return nullptr;
    };
}

TPlotContainer::~TPlotContainer() = default;

// ---- files ---------------------------------------------------------------------------

void TPlotContainer::OpenFile(const std::string& AFileName)
{
    // A plot file draws from its own columns: no X sets, no panel.
    FPanelVisible = false;
    // Without sets CurrentXSet is null, so the X-set methods leave this plot alone.
    FXSeriesSets.reset();
    FCurrentXSet = -1;
    FPlotEx->InitForm(false, std::string());
    FPlotEx->LoadFromFile(AFileName);
    FPlotInitialized = true;
    FInitiated = true;
    AddRecentPlotFile(AFileName);
}

bool TPlotContainer::Save()
{
    // An existing file is overwritten without a dialog. A plot with no file name, or whose file
    // has gone, goes through the dialog.
    if (FileExists(FFileName)) {
        FPlotEx->SaveToFile(FFileName);
        return true;
    }
    return SaveWithDialog();
}

bool TPlotContainer::SaveWithDialog()
{
    // A template written from this dialog leaves the plot as it was: not
    // saved, so a close that asked for the save must not go on.
    if (FPlotEx->SaveAsWithDialog(Prompts()) != TSavedAs::Plot) return false;
    // The caption follows the chosen file, and the window shows it when there is one.
    FFileName = FPlotEx->FFileName;
    FCaption = ExtractNameOnly(FFileName);
    if (FForm) FOwner.Host().SetCaption(*FForm, FCaption);
    AddRecentPlotFile(FFileName);
    return true;
}

bool TPlotContainer::SaveTemplateWithDialog()
{
    return FPlotEx->AskToSavePlotTemplate(Prompts());
}

bool TPlotContainer::ApplyTemplate(const std::string& AFileName)
{
    std::string name = AFileName;
    // A missing or empty name opens the dialog with the template filter. Cancelling or choosing
    // nothing returns false, and the plot is left untouched.
    if (!FileExists(name)) {
        TFileDialogOptions options;
        options.Filter = kApplyTemplateFilter;
        TFileDialogResult result;
        if (!Prompts().OpenFileDialog(options, result) || result.FileNames.empty()) return false;
        name = result.FileNames.front();
    }
    FPlotEx->LoadPlotTemplateEx(name);
    return true;
}

void TPlotContainer::UpdatePlot()
{
    // Walking from the last index down keeps the indices still to visit valid while Delete removes
    // entries. For example, with three curves where 0 and 2 are invalid, 2 goes first, then 0, and
    // the remaining curve ends at index 0.
    for (int i = FPlotEx->FColSeriesList.Count(); i-- > 0;) {
        if (!FPlotEx->FColSeriesList.Items(i).HasValidXYCols()) FPlotEx->Delete(i);
    }
    FPlotEx->UpdateForm(false);
}

TKColFastLineSeries* TPlotContainer::GetSeriesFromXYCol(const TDataColumn& AnXCol, const TDataColumn& AnYCol) const
{
    // A lookup of -1 (no curve for the pair) becomes null.
    const int index = FPlotEx->GetColSeriesItemIndexFromCols(AnXCol, AnYCol);
    return index >= 0 ? &FPlotEx->FColSeriesList.Items(index) : nullptr;
}

// ---- X sets ---------------------------------------------------------------------------

void TPlotContainer::InitializeNewPlot(const std::string& PlotTemplate, TDataConnection* ActiveCnctn)
{
    // The template is applied first. A set is made only when the active bundle has a document with
    // at least one column, and it starts on column 1.
    FPlotEx->InitForm(true, PlotTemplate);
    FXSeriesSets = std::make_unique<TXSeriesSets>();
    FCurrentXSet = -1;
    if (ActiveCnctn != nullptr && ActiveCnctn->GridData() != nullptr && ActiveCnctn->GridData()->ColCount() >= 1) {
        TDataColumns& columns = ActiveCnctn->GridData()->DataColumns();
        FXSeriesSets->New(columns.GetColumnByIndex(1), &columns);
        FCurrentXSet = 0;
    }
    FInitiated = true;
    FHasFocus = true;
    FPlotInitialized = true;
    // The flag is cleared last, so none of the setup steps above leave the new plot marked
    // modified.
    FPlotEx->FModified = false;
}

bool TPlotContainer::ContainsDataConnection(const TDataConnection& ADataConnection) const
{
    return FXSeriesSets != nullptr && FXSeriesSets->ContainsDataConnection(ADataConnection);
}

TXSeriesSet* TPlotContainer::CurrentXSet() const
{
    // Covers the -1 of a plot without a current set as well as an index left beyond the end.
    if (FXSeriesSets == nullptr || FCurrentXSet < 0 || FCurrentXSet >= FXSeriesSets->Count()) return nullptr;
    return &FXSeriesSets->GetItem(FCurrentXSet);
}

void TPlotContainer::AfterUserChangedXTabs(std::int32_t TabIndex)
{
    // Tabs before setup and out-of-range tabs leave the current set unchanged.
    if (!FInitiated || FXSeriesSets == nullptr || TabIndex < 0 || TabIndex >= FXSeriesSets->Count()) return;
    FCurrentXSet = TabIndex;
}

std::vector<TDataConnection*> TPlotContainer::DataChoices() const
{
    std::vector<TDataConnection*> result;
    for (std::int32_t i = 1; i <= FOwner.DataCount(); ++i) {
        TDataConnection* connection = FOwner.GetConnection(i);
        TGridData* doc = connection->GridData();
        if (doc == nullptr) continue;
        // Without X sets, any document with at least one column counts. With sets, a document
        // counts only when FirstFreeXColumn finds a column of it that no set uses as X.
        const bool free = FXSeriesSets == nullptr ? doc->ColCount() > 0 : FirstFreeXColumn(*FXSeriesSets, doc->DataColumns()) != nullptr;
        if (free) result.push_back(connection);
    }
    return result;
}

std::optional<TVertAxis> TPlotContainer::CurveAxis(const TDataColumn& Column) const
{
    const TXSeriesSet* set = CurrentXSet();
    if (set == nullptr || set->XColumn() == nullptr) return std::nullopt;
    const TKColFastLineSeries* curve = GetSeriesFromXYCol(*set->XColumn(), Column);
    if (curve == nullptr) return std::nullopt;
    return curve->VertAxis();
}

TKColFastLineSeries* TPlotContainer::AddYSeries(TDataColumn& Column, TVertAxis Axis, bool Refresh)
{
    TXSeriesSet* set = CurrentXSet();
    if (set == nullptr || set->XColumn() == nullptr) return nullptr;
    // The title is made from the number of sets, the column name and the current set's 1-based
    // number.
    const std::string title = CurveTitle(FXSeriesSets->Count(), Column.Name(), FCurrentXSet + 1);
    // Only the right axis maps to the right plot axis; any other value gives the left one.
    TKColFastLineSeries& curve = FPlotEx->AddColSeries(set->XColumn(), &Column, nullptr, title,
                                                       Axis == TVertAxis::aRightAxis ? TPlotVertAxis::aRightAxis : TPlotVertAxis::aLeftAxis);
    // Also a curve moved to the other axis: it looks as its column calls for there.
    FPlotEx->SetColSeriesPropsFromColModelType(curve);
    // The refresh also decides whether the X axis shows times.
    if (Refresh) {
        FPlotEx->UpdateForm(true);
    } else {
        FPlotEx->FModified = true;
    }
    return &curve;
}

void TPlotContainer::RemoveCurve(const TDataColumn& XCol, const TDataColumn& YCol)
{
    // When the pair has no curve, nothing is deleted and the modified mark is left as it was.
    if (FPlotEx->GetColSeriesItemIndexFromCols(XCol, YCol) < 0) return;
    FPlotEx->Delete(XCol, YCol);
    FPlotEx->FModified = true;
}

void TPlotContainer::RemoveYSeries(const TDataColumn& Column)
{
    const TXSeriesSet* set = CurrentXSet();
    if (set != nullptr && set->XColumn() != nullptr) RemoveCurve(*set->XColumn(), Column);
}

void TPlotContainer::SetColumnChecked(TDataColumn& Column, TVertAxis Axis, bool Checked)
{
    if (Checked)
        AddYSeries(Column, Axis);
    else
        RemoveYSeries(Column);
}

std::int32_t TPlotContainer::CurveCountOfSet(const TXSeriesSet& Set) const
{
    std::int32_t count = 0;
    if (Set.XColumn() == nullptr) return 0;
    // Counts only the Y choices of the set that have a curve against its X column.
    for (const TDataColumn* column : YColumnChoices(Set)) count += GetSeriesFromXYCol(*Set.XColumn(), *column) != nullptr ? 1 : 0;
    return count;
}

void TPlotContainer::RemoveCurvesOfSet(const TXSeriesSet& Set)
{
    if (Set.XColumn() == nullptr) return;
    for (const TDataColumn* column : YColumnChoices(Set)) RemoveCurve(*Set.XColumn(), *column);
}

void TPlotContainer::ChangeDataConnection(TDataConnection& ADataConnection, IPromptService& Ask)
{
    TXSeriesSet* set = CurrentXSet();
    TGridData* doc = ADataConnection.GridData();
    // Nothing happens without a current set or document, or when the set already draws from this
    // document.
    if (set == nullptr || doc == nullptr || set->DataColumns() == &doc->DataColumns()) return;
    TDataColumn* newX = FirstFreeXColumn(*FXSeriesSets, doc->DataColumns());
    if (newX == nullptr) return;  // such a document is not offered
    // With no curves the question is skipped and the set is moved to the new document. Yes keeps
    // the old set and its curves and makes a new current set on newX. Any other answer removes the
    // set's curves before moving it.
    if (CurveCountOfSet(*set) > 0 && Ask.AskYesNo(kNewXSetQuestion) == TModalResult::Yes) {
        FXSeriesSets->New(newX, &doc->DataColumns());
        FCurrentXSet = FXSeriesSets->Count() - 1;
    } else {
        RemoveCurvesOfSet(*set);
        set->SetDataColumns(&doc->DataColumns());
        set->SetXColumn(newX);
    }
    // In the moving branch the set's X column is already newX, so this call only rewires nothing
    // and then refreshes.
    ChangeCurrentXColumn(*newX);
}

void TPlotContainer::ChangeCurrentXColumn(TDataColumn& Column)
{
    TXSeriesSet* set = CurrentXSet();
    if (set == nullptr) return;
    TDataColumn* old = set->XColumn();
    // The (old, Column) curve is dropped before the rewiring, or it would become Column against
    // itself. For example, with X = A and curves A–B and A–C, switching to B drops A–B and turns
    // A–C into B–C.
    if (old != nullptr && old != &Column) {
        RemoveCurve(*old, Column);
        TKColFastLineSeriesList& curves = FPlotEx->FColSeriesList;
        // Every curve in the list whose X column is the old one is moved to the new column.
        for (int i = 0; i < curves.Count(); ++i) {
            if (curves.Items(i).XCol() == old) curves.Items(i).SetXCol(&Column);
        }
    }
    set->SetXColumn(&Column);
    FPlotEx->UpdateForm(true);
}

bool TPlotContainer::AddXSet()
{
    if (FXSeriesSets == nullptr) return false;
    // The first bundle in the document set's order with a free column wins.
    for (std::int32_t i = 1; i <= FOwner.DataCount(); ++i) {
        TGridData* doc = FOwner.GetConnection(i)->GridData();
        if (doc == nullptr) continue;
        if (TDataColumn* column = FirstFreeXColumn(*FXSeriesSets, doc->DataColumns())) {
            FXSeriesSets->New(column, &doc->DataColumns());
            FCurrentXSet = FXSeriesSets->Count() - 1;
            return true;
        }
    }
    return false;
}

bool TPlotContainer::DeleteXSet()
{
    // This never deletes the last remaining set, so a plot with X sets keeps at least one.
    if (FXSeriesSets == nullptr || FXSeriesSets->Count() <= 1 || CurrentXSet() == nullptr) return false;
    RemoveCurvesOfSet(*CurrentXSet());
    FXSeriesSets->Delete(FCurrentXSet);
    // The set before the deleted one becomes current. For example, deleting index 2 of three makes
    // index 1 current, and deleting index 0 leaves index 0, which is the former set 1.
    FCurrentXSet = std::max(FCurrentXSet - 1, 0);
    return true;
}

bool TPlotContainer::CanAutoplotXtal(std::int32_t XtalIndex) const
{
    const TXSeriesSet* set = CurrentXSet();
    if (set == nullptr || set->DataColumns() == nullptr) return false;
    // Only the result of GetXtalColumns matters here; the indices it fills are dropped.
    std::int32_t time = 0;
    std::vector<std::int32_t> f;
    std::vector<std::int32_t> d;
    return set->DataColumns()->GetXtalColumns(XtalIndex, time, f, d);
}

bool TPlotContainer::AutoplotXtal(std::int32_t XtalIndex)
{
    TXSeriesSet* set = CurrentXSet();
    if (set == nullptr || set->DataColumns() == nullptr) return false;
    TDataColumns& columns = *set->DataColumns();
    std::int32_t time = 0;
    std::vector<std::int32_t> f;
    std::vector<std::int32_t> d;
    if (!columns.GetXtalColumns(XtalIndex, time, f, d)) return false;
    TDataColumn* timeColumn = columns.GetColumnByIndex(time);
    std::int32_t found = -1;
    // If several sets use the sensor's time column as X, the last one is reused. With none, a new
    // set on that column becomes current.
    for (std::int32_t i = 0; i < FXSeriesSets->Count(); ++i) {
        if (FXSeriesSets->GetItem(i).XColumn() == timeColumn) found = i;
    }
    if (found >= 0) {
        FCurrentXSet = found;
    } else {
        FXSeriesSets->New(timeColumn, &columns);
        FCurrentXSet = FXSeriesSets->Count() - 1;
    }
    // F columns go to the left axis and D columns to the right, each without a refresh. The single
    // refresh after both loops covers them all.
    for (const std::int32_t c : f) AddYSeries(*columns.GetColumnByIndex(c), TVertAxis::aLeftAxis, false);
    for (const std::int32_t c : d) AddYSeries(*columns.GetColumnByIndex(c), TVertAxis::aRightAxis, false);
    FPlotEx->UpdateForm(true);
    return true;
}

void RegisterPlotContainers()
{
    // Each container is created for the document set that owns it.
    DocSetHooks().CreatePlotContainer = [](TDataConnections& Owner) -> std::unique_ptr<IPlotContainer> {
        return std::make_unique<TPlotContainer>(Owner);
    };
}

}  // namespace kelvix
