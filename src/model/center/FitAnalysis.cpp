/*
 * Keeps a copy of the rows of the last fit and an index into them, and turns the model's values at
 * the current data row into texts for a parameter table and a variable table. Rebuild and Clear
 * set the state; SetCurrentIndex, StepUp, StepDown and SelectNearestX move the index. The table
 * and text getters read the bound columns each time they are called, so they follow later data
 * changes. A missing row, an empty cell or an unbound side shows as N/A.
 */
#include "model/center/FitAnalysis.h"

#include <cmath>
#include <limits>

#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "model/framework/CustomModel.h"

namespace kelvix {

namespace {

// NaN marks "no value" through the helpers below; Formatted turns it into the N/A text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The unscaled value of a column at a row; NaN for an empty cell.
double ColumnValue(const TDataColumn& Column, std::int32_t Row)
{
    if (!Column.GetHasValue(Row)) return kNaN;
    return Column.GetValueAsUnscaledDouble(Row);
}

// A fixed value, the column's value at the row, or NaN when the input is not bound.
double InValueAt(const TCustomModelVariable& V, std::int32_t Row)
{
    switch (V.InAssignment()) {
        case mvaValue:
            return V.InValue;
        case mvaColumn:
            return ColumnValue(*V.InCol(), Row);
        default:
            return kNaN;
    }
}

// The out side reads its out-column at the row; an unbound out side gives NaN.
double OutValueAt(const TCustomModelVariable& V, std::int32_t Row)
{
    switch (V.OutAssignment()) {
        case mvaValue:
            return V.InValue;
        case mvaColumn:
            return ColumnValue(*V.OutCol(), Row);
        default:
            return kNaN;
    }
}

// Values are unscaled; dividing by the display scale gives the shown units, e.g. 2000 with scale
// 1000 is formatted as 2.
std::string Formatted(const TCustomModelVariable& V, double Value, double Scale)
{
    if (std::isnan(Value)) return kNotAvailableValue;
    return V.DoubleToFormatedStr(Value / Scale);
}

std::string General5(double Value)
{
    return FloatToStrGeneral(Value, 5, UserLocale().DecimalSeparator());
}

}  // namespace

void TFitAnalysis::Rebuild(TCustomModelForm& Model, const TParamFitRows& Rows, TDataColumn* PlotXCol, bool HideLastColumn)
{
    FModel = &Model;
    FRows = Rows;
    FPlotXCol = PlotXCol;
    FHideLastColumn = HideLastColumn;
    // The first row to fit, which after a descending fit is the highest data row.
    FCurrentIndex = FRows.empty() ? -1 : 0;
}

void TFitAnalysis::Clear()
{
    FModel = nullptr;
    FRows.clear();
    FPlotXCol = nullptr;
    FHideLastColumn = false;
    FCurrentIndex = -1;
}

std::int32_t TFitAnalysis::CurrentDataRow() const
{
    // -1 when there are no rows or the index is out of range.
    if (FCurrentIndex < 0 || FCurrentIndex >= static_cast<std::int32_t>(FRows.size())) return -1;
    return FRows[static_cast<std::size_t>(FCurrentIndex)].DataRow;
}

void TFitAnalysis::SetCurrentIndex(std::int32_t Index)
{
    // Out-of-range indices are ignored, not clamped.
    if (Index >= 0 && Index < static_cast<std::int32_t>(FRows.size())) FCurrentIndex = Index;
}

void TFitAnalysis::StepUp()
{
    // The rows to fit run either way through the document: the neighbour
    // with the higher data row.
    const std::int32_t row = CurrentDataRow();
    // Only the two list neighbours are tried. With rows 9, 7, 5 and current row 7, index 2 (row 5)
    // is not higher, so index 0 (row 9) is chosen. At the top nothing changes.
    for (const std::int32_t i : {FCurrentIndex + 1, FCurrentIndex - 1}) {
        if (i >= 0 && i < static_cast<std::int32_t>(FRows.size()) && FRows[static_cast<std::size_t>(i)].DataRow > row) {
            FCurrentIndex = i;
            return;
        }
    }
}

void TFitAnalysis::StepDown()
{
    const std::int32_t row = CurrentDataRow();
    // Mirrors StepUp: with rows 9, 7, 5 and current row 7, index 2 (row 5) is chosen.
    for (const std::int32_t i : {FCurrentIndex + 1, FCurrentIndex - 1}) {
        if (i >= 0 && i < static_cast<std::int32_t>(FRows.size()) && FRows[static_cast<std::size_t>(i)].DataRow < row) {
            FCurrentIndex = i;
            return;
        }
    }
}

bool TFitAnalysis::SelectNearestX(double X)
{
    if (FModel == nullptr || FModel->IndepVar() == nullptr || FModel->IndepVar()->InAssignment() != mvaColumn) return false;
    const TDataColumn* xCol = XColumn();
    std::int32_t best = -1;
    double bestDistance = 0;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const std::int32_t row = FRows[i].DataRow;
        if (!xCol->GetHasValue(row)) continue;
        const double distance = std::fabs(xCol->GetValueAsDouble(row) - X);
        // On equal distances the lower data row wins, whatever the list order: x values 1 and 3 at
        // rows 4 and 8 with X 2 pick row 4.
        const bool earlier = best >= 0 && row < FRows[static_cast<std::size_t>(best)].DataRow;
        if (best < 0 || distance < bestDistance || (distance == bestDistance && earlier)) {
            best = static_cast<std::int32_t>(i);
            bestDistance = distance;
        }
    }
    // False when no row has an x value or the nearest row is already current.
    if (best < 0 || best == FCurrentIndex) return false;
    FCurrentIndex = best;
    return true;
}

const TDataColumn* TFitAnalysis::XColumn() const
{
    // The plot's x column may have been deleted since (and freed): only
    // its address is compared then.
    const TCustomModelVariable& x = *FModel->IndepVar();
    const TDataColumns* columns = FModel->DataColumns();
    // An index above 0 means the plot column is still in the document.
    if (FPlotXCol != nullptr && columns != nullptr && columns->GetColumnIndex(FPlotXCol) > 0) return FPlotXCol;
    // Callers check first that the independent variable is column-bound.
    return x.InCol();
}

std::vector<TFitAnalysisRow> TFitAnalysis::ParameterRows() const
{
    // The header row is there even without a model.
    std::vector<TFitAnalysisRow> rows{{"Parameter", {"Value"}}};
    if (FModel == nullptr) return rows;
    const std::int32_t row = CurrentDataRow();
    for (TModelParam* p : FModel->Params()) {
        // Fitted parameters show their out side, the fitted value; fixed ones show their in side.
        // Each uses that side's caption and scale.
        const TModelSide side = p->Fit ? TModelSide::msOut : TModelSide::msIn;
        const double value = row < 0 ? kNaN : (p->Fit ? OutValueAt(*p, row) : InValueAt(*p, row));
        rows.push_back({p->GetCaption(side), {Formatted(*p, value, p->DisplayScale(side))}});
    }
    const TDataColumn* chiSqr = FModel->VectorChiSqrColumn();
    // Shown only while vector chi-squared is stored and its column exists.
    if (FModel->StoreVectorChiSqr() && chiSqr != nullptr) {
        const double value = row < 0 ? kNaN : ColumnValue(*chiSqr, row);
        rows.push_back({"Vector ChiSqr", {std::isnan(value) ? std::string(kNotAvailableValue) : General5(value)}});
    }
    return rows;
}

std::vector<TFitAnalysisRow> TFitAnalysis::VariableRows() const
{
    std::vector<TFitAnalysisRow> rows{{"Variable", {"Measured", "Modeled", "Meas. - Mod.", "(Meas. - Mod.) / StdDev"}}};
    if (FModel == nullptr) return rows;
    const std::int32_t row = CurrentDataRow();
    for (TModelVar* v : FModel->Vars()) {
        const double scale = v->DisplayScale(TModelSide::msIn);
        double measured = kNaN;
        double modeled = kNaN;
        double sigma = kNaN;
        if (row >= 0) {
            measured = InValueAt(*v, row);
            if (v->OutAssignment() == mvaColumn)
                modeled = ColumnValue(*v->OutCol(), row);
            else if (v->OutAssignment() == mvaValue)
                modeled = v->CalcValue();
            // A failing standard deviation lookup gives N/A in the last column instead of stopping
            // the table.
            try {
                sigma = v->GetFitStdDev(row);
            } catch (const std::exception&) {
                sigma = kNaN;
            }
        }
        // NaN on either side makes the difference NaN, which shows as N/A.
        const double difference = measured - modeled;
        std::string normalised = kNotAvailableValue;
        // Measured 5, modelled 4.5 and sigma 0.25 give 2; a zero sigma gives N/A.
        if (!std::isnan(measured) && !std::isnan(modeled) && !std::isnan(sigma) && sigma != 0) normalised = General5(difference / sigma);
        rows.push_back({v->GetCaption(TModelSide::msIn),
                        {Formatted(*v, measured, scale), Formatted(*v, modeled, scale), Formatted(*v, difference, scale), normalised}});
    }
    return rows;
}

std::string TFitAnalysis::CurrentRowText() const
{
    const std::int32_t row = CurrentDataRow();
    return row < 0 ? std::string() : std::to_string(row);
}

std::string TFitAnalysis::CurrentXValueText() const
{
    if (FModel == nullptr || FModel->IndepVar() == nullptr) return {};
    const TCustomModelVariable& x = *FModel->IndepVar();
    const std::int32_t row = CurrentDataRow();
    if (x.InAssignment() == mvaColumn) {
        const TDataColumn* column = XColumn();
        // The row is checked against the x column actually read, which may be the plot's column.
        if (row < 1 || row > column->RowCount()) return {};
        return column->GetValueAsFormatedString(row);
    }
    // An x without a column shows its fixed value.
    return x.DoubleToFormatedStr(x.InValue);
}

}  // namespace kelvix
