/*
 * Binds one model to one grid document and keeps its tables, plots, options and modified flags in
 * step. The constructor registers the options under the "Settings" section, reads them from the
 * per-user store, clamps them, and applies any plot templates found in the defaults folder. A
 * model arrives through CreateNewModel, which either reads the document's stored settings or goes
 * through GetANewDefaultModel to AssignNewModel; that path creates the form, wires its
 * notifications, optionally estimates standard deviations, initialises the model on the data and
 * binds the tables. Table edits and option setters mark the settings modified and call RefreshAll.
 * Model notifications are compared against a serialized snapshot, and TOwnModelChange suspends
 * that comparison while the centre itself builds the model.
 */
#include "model/center/ModelingCenter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "core/base/Errors.h"
#include "core/base/Progress.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/center/ModelRegistry.h"
#include "model/center/StdDevEstimate.h"

namespace kelvix {

namespace {

// Texts for the note that AutoEstimateSensorStdDevs leaves behind; InfoLines shows them as hints.
constexpr char kStdDevsCalculated[] = "f and D standard deviations were calculated automatically";
constexpr char kStdDevsTerminated[] = "Automatic f and D standard deviation calculation was terminated by user";
constexpr char kChiSqrColumnHint[] = "A ChiSqr column will be created.";

bool FileExists(const std::string& FileName)
{
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path return false instead of throwing,
    // and an empty name is rejected before any lookup.
    return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

}  // namespace

TModelingCenter::TModelingCenter(TGridData& Data, TDataConnection* Connection)
    : FGridData(Data),
      FConnection(Connection),
      FSettings(std::make_unique<TSettings>("Settings")),
      FChart(std::make_unique<TChart>()),
      FVectorChart(std::make_unique<TChart>())
{
    // The plots are built on the charts, so they are made here once both charts exist.
    FPlot = std::make_unique<TPlotEx>(*FChart);
    FVectorPlot = std::make_unique<TPlotEx>(*FVectorChart);
    TModelingCenterOptions& o = FOptions;
    // A fresh options object supplies the default for each setting that the store does not hold.
    const TModelingCenterOptions d;
    TSettings& s = *FSettings;
    s.Add(o.HideStdDevIfMoreThanOne, "HideStdDevIfMoreThanOne", TVariant(d.HideStdDevIfMoreThanOne), "Settings");
    s.Add(o.StdDevRowCount, "StdDevRowCount", d.StdDevRowCount);
    s.Add(o.StdDevPolynomial, "StdDevPolynomial", d.StdDevPolynomial);
    s.Add(o.AskBeforeStdDevAccept, "AskBeforeStdDevAccept", TVariant(d.AskBeforeStdDevAccept));
    s.Add(o.GridCellDisplayCount, "GridCellDisplayCount", d.GridCellDisplayCount);
    s.Add(o.GridCellFitCount, "GridCellFitCount", d.GridCellFitCount);
    s.Add(o.DescendingIncrFit, "DescendingIncrFit", TVariant(d.DescendingIncrFit));
    s.Add(o.GridIncrOption, "GridIncrOption", d.GridIncrOption);
    s.Add(o.AutoClearFitDataBeforeDoingAFit, "AutoClearFitDataBeforeDoingAFit", TVariant(d.AutoClearFitDataBeforeDoingAFit));
    s.Add(o.RegistryModelIndex, "RegistryModelIndex", d.RegistryModelIndex);
    s.ReadAllFromReg(kModelingCenterRegKey);
    // Values read from the store may lie outside the controls' ranges, so they are clamped before
    // first use.
    ClampOptions();
    // The user's own look of the centre's plots, when there is one.
    for (auto [plot, name] :
         {std::pair{FPlot.get(), kModelingDataPlotTemplate}, std::pair{FVectorPlot.get(), kModelingVectorPlotTemplate}}) {
        // With an empty defaults folder the bare template name is used, which resolves against the
        // current folder.
        const std::string file = ModelDefaultsFolder().empty() ? std::string(name) : ModelDefaultsFolder() + "/" + name;
        if (!FileExists(file)) continue;
        try {
            plot->InitForm(false, file);
        } catch (const Exception&) {
            // A damaged template leaves the plot as it is.
        }
    }
}

void TModelingCenter::ForgetStalePlotXCol()
{
    // A column index of 0 is taken to mean the column is no longer in the document, so the pointer
    // is dropped before anyone dereferences it.
    if (FPlotXCol != nullptr && FGridData.DataColumns().GetColumnIndex(FPlotXCol) == 0) FPlotXCol = nullptr;
}

void TModelingCenter::ClampOptions()
{
    TModelingCenterOptions& o = FOptions;
    o.StdDevRowCount = std::clamp(o.StdDevRowCount, kMinStdDevRowCount, kMaxStdDevRowCount);
    o.StdDevPolynomial = std::clamp(o.StdDevPolynomial, 0, kMaxStdDevPolynomial);
    // For example, a stored GridIncrOption of 5 falls back to gioFirstRowOnly, and a stored
    // RegistryModelIndex of 4 falls back to 0.
    if (o.GridIncrOption < gioFirstRowOnly || o.GridIncrOption > gioAllRows) o.GridIncrOption = gioFirstRowOnly;
    if (o.RegistryModelIndex < 0 || o.RegistryModelIndex >= ModelRegistryCount()) o.RegistryModelIndex = 0;
}

TModelingCenter::~TModelingCenter()
{
    // The plots hold series bound to the document's columns: they go first.
    FAnalysis.Clear();
    FTables.SetModel(nullptr);
    FPlot.reset();
    FVectorPlot.reset();
}

std::int32_t TModelingCenter::ModelIndex() const
{
    return FModel ? ModelIndexOf(*FModel) : -1;
}

std::string TModelingCenter::Caption() const
{
    return "Modeling center - " + FGridData.GetName();
}

void TModelingCenter::PrepareToClose()
{
    if (FModel) FModel->Close();
    // The options are written back to the per-user store only here; between construction and close
    // they live only in memory.
    FSettings->WriteAllToReg(kModelingCenterRegKey);
}

bool TModelingCenter::ReadyForFit() const
{
    return FInitialized && FModel != nullptr;
}

// ---- the model ---------------------------------------------------------------------------

void TModelingCenter::CreateNewModel(std::int32_t AModelIndex)
{
    // Index -1 together with stored document settings restores that model, including its x-limits.
    if (AModelIndex == -1 && !FGridData.ModelSettings().empty()) {
        TMemoryStream stream(FGridData.ModelSettings());
        stream.Seek(0);
        ReadModelSettingsFromStream(stream, true);
    } else {
        std::int32_t index = AModelIndex;
        // For example, with -1, no stored settings and a Kinetics model present, index 2 is used;
        // with no model at all, the remembered RegistryModelIndex is used.
        if (index < 0) index = FModel ? ModelIndex() : FOptions.RegistryModelIndex;
        if (index < 0 || index >= ModelRegistryCount()) index = 0;
        GetANewDefaultModel(index);
    }
    RefreshAll();
    // Building or loading a model is not a user edit, so both flags are cleared and the snapshot
    // is retaken.
    SetNotModifiedModelSettings();
    FFitDataModified = false;
}

void TModelingCenter::ConnectModel()
{
    // A model's own changes (its panel, its parameter table) show in the
    // tables, the info panel and the plot.
    // Changes made in the model's panel are changes of the model settings,
    // which the document must save.
    auto refresh = [this](TCustomModelForm&) {
        // ModelNotified runs before RefreshAll so that OnChanged, called from RefreshAll, already
        // sees the updated modified flag.
        ModelNotified();
        RefreshAll();
    };
    FModel->OnVariableSettingsChanged = refresh;
    FModel->OnParameterSettingsChanged = refresh;
    FModel->OnIndepVarSettingsChanged = [this](TCustomModelForm&) {
        // The plot's x column follows the independent variable unless the
        // user chose another one.
        TCustomModelVariable* indep = FModel ? FModel->IndepVar() : nullptr;
        // The x column follows the independent variable when none is chosen, when it was that
        // variable's previous column, or when it has become stale.
        if (indep != nullptr && indep->InAssignment() == mvaColumn &&
            (FPlotXCol == nullptr || FPlotXCol == indep->PreviousInCol() || FGridData.DataColumns().GetColumnIndex(FPlotXCol) == 0)) {
            FPlotXCol = indep->InCol();
        }
        ModelNotified();
        RefreshAll();
    };
}

std::vector<std::uint8_t> TModelingCenter::ModelSettingsBytes() const
{
    if (!FModel) return {};
    TMemoryStream stream;
    FModel->SaveToStream(stream);
    return stream.TakeBytes();
}

void TModelingCenter::TakeModelSnapshot()
{
    try {
        FModelSnapshot = ModelSettingsBytes();
    } catch (const std::exception&) {
        // An empty snapshot compares unequal with any non-empty settings, so the next user
        // notification marks the settings modified.
        FModelSnapshot.clear();
    }
}

void TModelingCenter::ModelNotified()
{
    // No serialization happens while the centre itself changes the model, or once the settings are
    // already marked modified.
    if (FOwnModelChange > 0 || FModelSettingsModified) return;
    const std::vector<std::uint8_t> now = ModelSettingsBytes();
    if (now != FModelSnapshot) {
        FModelSettingsModified = true;
        FModelSnapshot = now;
    }
}

void TModelingCenter::AutoEstimateSensorStdDevs()
{
    std::unique_ptr<IProgress> progress = ProgressService().Begin("Estimating standard deviations");
    bool completed = false;
    try {
        // A user cancel arrives as EOperationCancelled and counts as not completed; the note
        // records either outcome.
        completed = EstimateSensorStdDevs(FGridData, FOptions.StdDevRowCount, FOptions.StdDevPolynomial, progress.get());
    } catch (const EOperationCancelled&) {
        completed = false;
    }
    FStdDevNote = completed ? kStdDevsCalculated : kStdDevsTerminated;
}

void TModelingCenter::AssignNewModel(std::int32_t NewModelIndex)
{
    // Notifications raised below are not user changes, and when the outermost guard ends the
    // snapshot is retaken.
    const TOwnModelChange own(*this);
    // With the same index the existing model is kept and only re-initialised on the data.
    if (FModel && ModelIndex() == NewModelIndex) {
        FModel->Initialize(&FGridData);
    } else {
        // The new model is created before the old one is torn down, so a failure here leaves the
        // old model in place.
        std::unique_ptr<TCustomModelForm> model = CreateRegisteredModel(NewModelIndex);
        // The analysis and the tables let go of the old model before it is closed and destroyed.
        FAnalysis.Clear();
        FTables.SetModel(nullptr);
        if (FModel) {
            FModel->Close();
            FModel.reset();
        }
        FModel = std::move(model);
        ConnectModel();
        FModel->SetStoreVectorChiSqr(FStoreChiSqr);
        // The remembered index reaches the per-user store at PrepareToClose.
        FOptions.RegistryModelIndex = NewModelIndex;
        FStdDevNote.clear();
        // Estimated first, so that the variables bound below take the
        // columns' new standard deviations.
        if (AutoEstimateStdDevs && AutoEstimateStdDevs()) AutoEstimateSensorStdDevs();
        FModel->Initialize(&FGridData);
        FTables.SetModel(FModel.get());
        if (OnModelReplaced) OnModelReplaced();
    }
    // In both branches the plot's x column is reset to the independent variable's column when it
    // is bound to one.
    if (FModel->IndepVar() && FModel->IndepVar()->InAssignment() == mvaColumn) FPlotXCol = FModel->IndepVar()->InCol();
    FInitialized = true;
}

void TModelingCenter::GetANewDefaultModel(std::int32_t NewModelIndex)
{
    const TOwnModelChange own(*this);
    const std::string defaults = DefaultModelSettingsFileName(NewModelIndex);
    // With last-settings mode, the model is built, a missing defaults file is written once, and
    // then the stored per-model settings are applied and the model initialised again. Otherwise an
    // existing defaults file is read, and if there is none the model is built and the file
    // written.
    if (NewModelsUseLastSettings && NewModelsUseLastSettings()) {
        AssignNewModel(NewModelIndex);
        if (!FileExists(defaults)) {
            try {
                WriteSettingsFile(defaults);
            } catch (const Exception&) {
                // The defaults are a convenience: a folder we cannot write
                // must not stop the new model.
            }
        }
        FModel->ReadAllSettingsFromReg(kModelRegRoot + FModel->RegName());
        FModel->Initialize(&FGridData);
    } else if (FileExists(defaults)) {
        ReadSettingsFile(defaults);
    } else {
        AssignNewModel(NewModelIndex);
        try {
            WriteSettingsFile(defaults);
        } catch (const Exception&) {
        }
    }
}

// ---- options -------------------------------------------------------------------------------

void TModelingCenter::SetFitOnlyMarkedRows(bool Value)
{
    // Unlike the other setters, this does not mark the settings modified or refresh anything.
    FFitOnlyMarkedRows = Value;
}

void TModelingCenter::SetUseRangeAsFitConstraints(bool Value)
{
    // The early return makes only a real change set the modified flag.
    if (FUseRangeAsFitConstraints == Value) return;
    FUseRangeAsFitConstraints = Value;
    FModelSettingsModified = true;
}

bool TModelingCenter::StoreChiSqr() const
{
    return FStoreChiSqr;
}

void TModelingCenter::SetStoreChiSqr(bool Value)
{
    if (FStoreChiSqr == Value) return;
    FStoreChiSqr = Value;
    if (FModel) FModel->SetStoreVectorChiSqr(Value);
    FModelSettingsModified = true;
    RefreshAll();
}

void TModelingCenter::SetXLimits(bool Limit, double Left, double Right)
{
    // For example, Left 5 and Right 2 are stored as 2 to 5.
    if (Left > Right) std::swap(Left, Right);
    FLimitXValues = Limit;
    FLeftXLimit = Left;
    FRightXLimit = Right;
    ApplyXLimitsToPlot();
    FModelSettingsModified = true;
    if (OnChanged) OnChanged();
}

void TModelingCenter::ResetXLimits()
{
    double lo = 0;
    double hi = 0;
    ForgetStalePlotXCol();
    if (FPlotXCol != nullptr) {
        // The range starts empty (+inf, -inf) and widens over rows 1 to RowCount that have a
        // value; for x values 3, 1 and 7 it becomes 1 to 7. With no valued row, lo > hi and the
        // range collapses to 0 to 0.
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        const std::int32_t rows = FGridData.DataColumns().RowCount();
        for (std::int32_t r = 1; r <= rows; ++r) {
            if (!FPlotXCol->GetHasValue(r)) continue;
            const double x = FPlotXCol->GetValueAsDouble(r);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        if (lo > hi) lo = hi = 0;
    }
    // Limiting is switched off, but the computed range is stored for the next time it is switched
    // on.
    SetXLimits(false, lo, hi);
}

void TModelingCenter::SetPlotXCol(TDataColumn* Column)
{
    if (FPlotXCol == Column) return;
    FPlotXCol = Column;
    FModelSettingsModified = true;
    RebuildDataPlot();
    RebuildVectorPlot();
}

// ---- tables and info panel -------------------------------------------------------------------

bool TModelingCenter::EditCell(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& Text)
{
    // The column is captured before the edit, so the code can tell whether the x column was
    // following the old binding.
    const TDataColumn* indepCol = FModel && FModel->IndepVar() ? FModel->IndepVar()->InCol() : nullptr;
    if (!FTables.EditCell(Table, Col, Row, Text)) return false;
    // The plot's x column follows the independent variable when it was its
    // column, or when there was none.
    if (Table == TBindTable::IndepVar && FModel && FModel->IndepVar() && (FPlotXCol == nullptr || FPlotXCol == indepCol)) {
        TCustomModelVariable& indep = *FModel->IndepVar();
        if (indep.InAssignment() == mvaColumn) FPlotXCol = indep.InCol();
    }
    // After any accepted edit the fit curves no longer match the bindings, so they are hidden.
    SetFitSeriesVisible(false);
    FModelSettingsModified = true;
    RefreshAll();
    return true;
}

bool TModelingCenter::SetChecked(TBindTable Table, std::int32_t Col, std::int32_t Row, bool Checked)
{
    if (!FTables.SetChecked(Table, Col, Row, Checked)) return false;
    SetFitSeriesVisible(false);
    FModelSettingsModified = true;
    RefreshAll();
    return true;
}

bool TModelingCenter::DropColumn(TBindTable Table, std::int32_t Col, std::int32_t Row, const std::string& ColumnName)
{
    if (!FTables.DropColumn(Table, Col, Row, ColumnName)) return false;
    SetFitSeriesVisible(false);
    FModelSettingsModified = true;
    RefreshAll();
    return true;
}

std::vector<TInfoLine> TModelingCenter::InfoLines() const
{
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> hints;
    if (FModel) {
        errors = FModel->Errors();
        warnings = FModel->Warnings();
        hints = FModel->Hints();
        const TBindingMessages messages = FTables.Messages();
        errors.insert(errors.end(), messages.Errors.begin(), messages.Errors.end());
        warnings.insert(warnings.end(), messages.Warnings.begin(), messages.Warnings.end());
        hints.insert(hints.end(), messages.Hints.begin(), messages.Hints.end());
        // The hint appears only when the chi-square column is asked for and the model has none
        // yet.
        if (FStoreChiSqr && !FModel->HasChiSqrCol()) hints.push_back(kChiSqrColumnHint);
    }
    if (!FStdDevNote.empty()) hints.push_back(FStdDevNote);
    std::vector<TInfoLine> lines;
    auto add = [&lines](std::vector<std::string>& texts, TInfoLine::TKind kind) {
        // Each group is sorted with std::string's operator<, which compares byte by byte.
        std::sort(texts.begin(), texts.end());
        for (std::string& t : texts) lines.push_back({kind, std::move(t)});
    };
    add(errors, TInfoLine::ikError);
    add(warnings, TInfoLine::ikWarning);
    add(hints, TInfoLine::ikHint);
    return lines;
}

void TModelingCenter::RefreshAll()
{
    FTables.SetHideStdDev(FOptions.HideStdDevIfMoreThanOne);
    // Stale column bindings are dropped first, so the tables and the plot never show deleted
    // columns.
    if (FModel) FModel->UnbindStaleColumns();
    ForgetStalePlotXCol();
    FTables.Refresh();
    RebuildDataPlot();
    if (OnChanged) OnChanged();
}

// ---- standard deviations -----------------------------------------------------------------------

std::vector<std::string> TModelingCenter::EstimateStdDevs(bool OnlyUnspecified, const std::function<bool(TModelVar&, double)>& Accept)
{
    std::vector<std::string> failed;
    if (!FModel) return failed;
    ForgetStalePlotXCol();
    for (TModelVar* var : FModel->Vars()) {
        // Only the measured curves of the data plot; a variable with its
        // own standard-deviation column needs no estimate.
        if (var->InAssignment() != mvaColumn || var->StdDevAssignment() == mvaColumn) continue;
        // OnlyUnspecified also skips variables with any standard-deviation assignment other than
        // none.
        if (OnlyUnspecified && var->StdDevAssignment() != mvaNone) continue;
        double estimate = 0;
        // Without an x column every candidate is reported as failed.
        if (FPlotXCol == nullptr ||
            !EstimateColumnStdDev(*FPlotXCol, *var->InCol(), FOptions.StdDevRowCount, FOptions.StdDevPolynomial, estimate)) {
            failed.push_back(var->GetCaption(TModelSide::msIn));
            continue;
        }
        // Accept is consulted only when the option is on and a callback is given; a refusal skips
        // the variable without counting it as failed.
        if (FOptions.AskBeforeStdDevAccept && Accept && !Accept(*var, estimate)) continue;
        var->SetStdDev(estimate);
        // Standard deviations belong to the fit data, not the model settings.
        FFitDataModified = true;
    }
    RefreshAll();
    return failed;
}

void TModelingCenter::SetManualStdDev(TModelVar& Var, double Value)
{
    // The negated test rejects negative values and NaN alike.
    if (!(Value >= 0)) return;
    Var.SetStdDev(Value);
    FFitDataModified = true;
    RefreshAll();
}

bool TModelingCenter::StdDevHidden() const
{
    // The standard deviation is hidden only when the option is on and the model has exactly one
    // variable.
    return FOptions.HideStdDevIfMoreThanOne && FModel && FModel->Vars().Count() == 1;
}

// ---- default settings ----------------------------------------------------------------------------

void TModelingCenter::LoadDefaultParameters()
{
    // Without a model, the remembered index chooses the defaults file.
    const std::int32_t index = FModel ? ModelIndex() : FOptions.RegistryModelIndex;
    const std::string name = DefaultModelSettingsFileName(index);
    if (!FileExists(name)) throw Exception("Could not find the default file \"" + name + "\"");
    ReadSettingsFile(name);
    // The loaded defaults differ from what the document holds, so they are marked modified for
    // saving.
    FModelSettingsModified = true;
    RefreshAll();
}

void TModelingCenter::SaveCurrentSettingsAsDefault()
{
    // ModelIndex would give -1 without a model, and that is not a valid index for the file name.
    KX_ASSERT(FModel != nullptr, "Modeling center has no model");
    WriteSettingsFile(DefaultModelSettingsFileName(ModelIndex()));
}

}  // namespace kelvix
