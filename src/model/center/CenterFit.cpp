// Rows to fit, the output columns, the fit command and clearing fit data.

#include <algorithm>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnection.h"
#include "core/document/GridData.h"
#include "model/center/ModelingCenter.h"

namespace kelvix {

namespace {

// Shared by the no-model case and the no-rows case of BuildRowsToFit, so both raise the same text.
constexpr char kNoDataToFit[] = "No data to fit or plot!";

// True only for a column-bound variable whose column has no value at the row; a variable bound to
// a value, or not bound, never lacks one.
bool ColumnLacksValue(const TCustomModelVariable& Variable, std::int32_t Row)
{
    return Variable.InAssignment() == mvaColumn && !Variable.InCol()->GetHasValue(Row);
}

}  // namespace

// Keeps each data row from 1 to the columns' row count that passes every filter below, in document
// order, and throws when none is left. A kept row carries a flag saying whether it gets a grid
// search.
TParamFitRows TModelingCenter::BuildRowsToFit()
{
    TParamFitRows rows;
    if (!FModel) throw Exception(kNoDataToFit);
    // Runs before any bound column is read below, as the other entry points here also do before
    // touching bound columns.
    FModel->UnbindStaleColumns();
    ForgetStalePlotXCol();
    TDataColumns& cols = FGridData.DataColumns();
    const bool fitting = FModel->FitParams().Count() > 0;
    const TCustomModelVariable* indep = FModel->IndepVar();
    // The x limits test the data plot's x column when one is set, else the independent variable's
    // own column; with neither, every row is skipped while limits are on.
    TDataColumn* xCol = FPlotXCol;
    if (xCol == nullptr && indep != nullptr && indep->InAssignment() == mvaColumn) xCol = indep->InCol();
    const std::int32_t rowCount = cols.RowCount();
    for (std::int32_t r = 1; r <= rowCount; ++r) {
        // FLastRow of 0 or less means no upper bound: FFirstRow 3 and FLastRow 0 keep rows 3 to
        // the row count, while FLastRow 7 keeps rows 3 to 7.
        if (r < FFirstRow || (FLastRow > 0 && r > FLastRow)) continue;
        if (cols.GetMasked(r)) continue;
        if (FFitOnlyMarkedRows && !cols.GetMarked(r)) continue;
        if (indep != nullptr && ColumnLacksValue(*indep, r)) continue;
        if (FLimitXValues) {
            if (xCol == nullptr || !xCol->GetHasValue(r)) continue;
            const double x = xCol->GetValueAsDouble(r);
            if (x < FLeftXLimit || x > FRightXLimit) continue;
        }
        bool missing = false;
        // With fitted parameters the row needs a value for each column-bound measured variable;
        // without them the run only evaluates the model, so each column-bound parameter needs one
        // instead.
        if (fitting) {
            for (const TModelVar* var : FModel->Vars()) missing = missing || ColumnLacksValue(*var, r);
        } else {
            for (const TModelParam* param : FModel->Params()) missing = missing || ColumnLacksValue(*param, r);
        }
        if (missing) continue;
        // Any option other than all rows or marked rows leaves the flag off here; the first row
        // still gets one below.
        bool grid = false;
        switch (FOptions.GridIncrOption) {
            case gioAllRows:
                grid = true;
                break;
            case gioFirstAndMarked:
                grid = cols.GetMarked(r);
                break;
            default:
                break;
        }
        rows.push_back({r, grid});
    }
    if (rows.empty()) throw Exception(kNoDataToFit);
    // Descending order reverses the list, so the fit runs from the highest data row down and that
    // row becomes the first.
    if (FOptions.DescendingIncrFit) std::reverse(rows.begin(), rows.end());
    // The first row fitted always gets a grid search, whatever the option says.
    rows.front().DoGridSearch = true;
    return rows;
}

std::string TModelingCenter::FitActionCaption(bool MarkedOnly) const
{
    // No model counts as not fitting and gives the Plot captions.
    const bool fitting = FModel && FModel->FitParams().Count() > 0;
    if (fitting) return MarkedOnly ? "Fit Marked" : "Fit All";
    return MarkedOnly ? "Plot Marked" : "Plot All";
}

// Each measured variable and each wanted fitted-parameter column not yet bound gets the column
// named in its table cell (or the default name), reusing an existing column of that name or
// creating one, and is bound to it. The chi-squared column follows when the model stores it.
void TModelingCenter::CreateOutputColumns()
{
    KX_ASSERT(FModel != nullptr, "Modeling center has no model");
    FModel->UnbindStaleColumns();
    // Refreshed first so the cell texts and available columns read below match the model after
    // stale columns were unbound.
    FTables.Refresh();
    TDataColumns& cols = FGridData.DataColumns();
    auto existing = [&cols](const std::string& Name) -> TDataColumn* {
        const std::int32_t index = cols.GetColumnIndex(Name);
        // Indexes start at 1; an index of 0 or less means no column has that name.
        return index > 0 ? cols.GetColumnByIndex(index) : nullptr;
    };

    // Measured variables: the name the "Fitted value(s)" cell shows.
    for (std::int32_t row = 1; row < FTables.RowCount(TBindTable::MeasData); ++row) {
        TModelVar* var = FTables.MeasVarAt(row);
        if (var == nullptr || var->OutAssignment() == mvaColumn) continue;
        std::string name = TrimText(FTables.Cell(TBindTable::MeasData, mdcFittedValue, row).Text);
        if (name.empty()) name = DefaultOutColumnName(cols, *var, FTables.AvailableColumns());
        TDataColumn* out = existing(name);
        if (out == nullptr) {
            TDataColumn* in = var->InAssignment() == mvaColumn ? var->InCol() : nullptr;
            // A new fitted column goes right after its measured column: an in-column at index 4
            // puts it at 5. Without an in-column it is appended.
            const std::int32_t at = in != nullptr ? cols.GetColumnIndex(in) + 1 : cols.ColCount() + 1;
            cols.InsertColumn(at);
            out = cols.GetColumnByIndex(at);
            out->SetName(name);
            // The measured column's scale, offset, units and format are copied so both read alike;
            // otherwise the variable's out side supplies scale and units.
            if (in != nullptr) {
                out->SetScale(in->Scale());
                out->SetOffset(in->Offset());
                out->SetUnits(in->Units());
                out->SetValueFormat(in->ValueFormat());
                out->SetDigits(in->Digits());
            } else {
                double scale = 1;
                std::string units;
                var->GetScaleAndUnits(TModelSide::msOut, scale, units);
                out->SetScale(scale);
                out->SetUnits(units);
            }
            out->SetModelingID(var->ID);
        }
        var->SetOutCol(out);
    }

    // Fitted parameters: the name of the "Col name" cell.
    for (std::int32_t row = 1; row < FTables.RowCount(TBindTable::FitParams); ++row) {
        TModelParam* param = FTables.FitParamAt(row);
        if (param == nullptr || param->OutAssignment() == mvaColumn) continue;
        // A fitted parameter gets a column only when it is a vector parameter or it asks for an
        // out-column.
        if (!param->Vctr() && !param->WantOutCol()) continue;
        std::string name = TrimText(FTables.Cell(TBindTable::FitParams, fpcColName, row).Text);
        if (name.empty()) name = DefaultOutColumnName(cols, *param, FTables.AvailableColumns());
        TDataColumn* out = existing(name);
        if (out == nullptr) {
            // Parameter columns are always appended at the end, unlike variable columns.
            cols.AddColumn();
            out = cols.GetColumnByIndex(cols.ColCount());
            out->SetName(name);
            out->SetUnits(param->Units);
            out->SetScale(param->Scale);
            out->SetValueFormat(param->ValueFormat);
            out->SetDigits(param->Digits);
            out->SetModelingID(param->ID);
        }
        param->SetOutCol(out);
    }

    if (FModel->StoreVectorChiSqr() && !FModel->HasChiSqrCol()) FModel->CreateChiSqrCol();
    // Refreshed again so the tables show the new bindings and the new columns leave the available
    // list.
    FTables.Refresh();
}

TFitProgressResult TModelingCenter::Fit(IFitRunner* Runner)
{
    KX_ASSERT(FModel != nullptr, "Modeling center has no model");
    // The analysis is cleared before preparation, so a preparation error leaves it empty.
    FAnalysis.Clear();
    // Preparation: an error here stops the fit before it starts.
    CreateOutputColumns();
    FModel->InitializeForFit();
    FRowsToFit = BuildRowsToFit();
    // Cleared only after the rows were built, so a failing preparation keeps the previous fit
    // data.
    if (FOptions.AutoClearFitDataBeforeDoingAFit) ClearFitData();

    // The given runner, else the default one, else a local direct runner that lives only for this
    // call.
    IFitRunner* runner = Runner != nullptr ? Runner : DefaultFitRunner();
    TDirectFitRunner direct;
    if (runner == nullptr) runner = &direct;
    TParamFitThread thread(*FModel, FRowsToFit);
    thread.SetUseRangeAsFitConstraints(FUseRangeAsFitConstraints);
    // Both flags are set before the run, so they hold even when it is aborted.
    FFitDataModified = true;
    // The fit changed the document: its next save must carry the model
    // that made the fitted columns, even when no setting was touched.
    FModelSettingsModified = true;
    FLastFitError.clear();
    // The previous grid search is dropped; KeepGridSearch refills it from the thread after the
    // run.
    FGridSearch = TGridSearchResult{};
    const TFitProgressResult result = runner->Run(thread);
    KeepGridSearch(thread);
    FFitResult = result;
    // The plot counts as valid for every result, aborted and cancelled runs included.
    FPlotValid = true;
    switch (result) {
        case TFitProgressResult::fprOK:
            FTotalChiSqr = thread.ChiSqr();
            // Without fitted parameters the run only evaluated the model, so no chi-squared is
            // shown.
            FChiSqrText = FModel->FitParams().Count() > 0
                              ? "Total ChiSqr: " + FloatToStrGeneral(FTotalChiSqr, 5, UserLocale().DecimalSeparator())
                              : "ChiSqr not calculated";
            break;
        case TFitProgressResult::fprAbort:
            FChiSqrText = "Fit aborted";
            FLastFitError = thread.ErrorMessage();
            break;
        // Any result other than OK or abort keeps the previous chi-squared text.
        default:
            break;
    }
    if (FConnection != nullptr) FConnection->UpdateGrid();
    FTables.Refresh();
    RebuildDataPlot();
    SetFitSeriesVisible(true);
    RebuildVectorPlot();
    // The analysis starts at the first row to fit.
    FAnalysis.Rebuild(*FModel, FRowsToFit, FPlotXCol, StdDevHidden());
    if (OnChanged) OnChanged();
    if (OnFitEnded) OnFitEnded();
    return result;
}

// Copies the vector grid search: per grid point k, each vector parameter's value in display units,
// plus that point's chi-squared.
void TModelingCenter::KeepGridSearch(const TParamFitThread& Thread)
{
    const TFitGrid& grid = Thread.VectorGrid();
    const TDoubleArray& chiSqrs = Thread.VectorGridChiSqrs();
    const std::vector<int>& indices = Thread.VectorParamIndices();
    // Nothing is kept unless there is one chi-squared per grid point and one value list per
    // parameter index.
    if (grid.Size <= 0 || static_cast<std::int64_t>(chiSqrs.size()) != grid.Size || indices.size() != grid.Values.size()) return;
    std::vector<double> scales;
    for (int index : indices) {
        // The indices point into the model's Params(), not into FitParams().
        const TModelParam& p = *FModel->Params()[index];
        scales.push_back(p.DisplayScale(TModelSide::msIn));
        FGridSearch.Params.push_back({p.GetCaption(TModelSide::msIn), p.Log, {}});
    }
    for (std::int64_t k = 0; k < grid.Size; ++k) {
        const std::vector<int> idx = grid.Indices(k);
        for (std::size_t i = 0; i < indices.size(); ++i)
            FGridSearch.Params[i].Values.push_back(grid.Values[i][static_cast<std::size_t>(idx[i])] / scales[i]);
    }
    FGridSearch.ChiSqrs.assign(chiSqrs.begin(), chiSqrs.end());
}

// Empties the fit curves, the vector plot, the chi-squared column and the fitted parameters'
// out-columns; the columns stay bound, and measured variables' fitted columns are left as they
// are.
void TModelingCenter::ClearFitData()
{
    FGridSearch = TGridSearchResult{};
    SetFitSeriesVisible(false);
    FPlot->ClearAllFitSeries(false);
    FVectorPlot->Clear();
    if (FModel) {
        FModel->UnbindStaleColumns();
        if (FModel->StoreVectorChiSqr() && FModel->HasChiSqrCol() && FModel->VectorChiSqrColumn() != nullptr) {
            FModel->VectorChiSqrColumn()->ClearAllRows();
            FModel->VectorChiSqrColumn()->MarkChanged();
        }
        for (TModelParam* param : FModel->FitParams()) {
            if (param->OutAssignment() != mvaColumn) continue;
            param->OutCol()->ClearAllRows();
            param->OutCol()->MarkChanged();
        }
    }
    if (FConnection != nullptr) FConnection->UpdateGrid();
    // Marked modified even when no column was bound.
    FFitDataModified = true;
}

}  // namespace kelvix
