// The centre's data plot (measured and fitted curves) and vector plot.

#include "core/columns/DataColumn.h"
#include "model/center/ModelingCenter.h"

namespace kelvix {

namespace {

TPlotVertAxis AxisOf(const TCustomModelVariable& Variable)
{
    switch (Variable.YAxis()) {
        case aRightAxis:
            return TPlotVertAxis::aRightAxis;
        case aBothVertAxis:
            return TPlotVertAxis::aBothVertAxis;
        default:
            return TPlotVertAxis::aLeftAxis;
    }
}

bool SameDocument(const TDataColumn* A, const TDataColumn* B)
{
    return A != nullptr && B != nullptr && A->Owner() == B->Owner();
}

}  // namespace

void TModelingCenter::ApplyXLimitsToPlot()
{
    FPlot->SetUseShades(FLimitXValues);
    FPlot->SetLeftShadeValue(FLeftXLimit);
    FPlot->SetRightShadeValue(FRightXLimit);
}

void TModelingCenter::SetFitSeriesVisible(bool Visible)
{
    FFitSeriesVisible = Visible;
    FPlot->SetAllSeriesVisibility(false, true, Visible);
}

void TModelingCenter::RebuildDataPlot()
{
    ForgetStalePlotXCol();
    FPlot->Clear();
    if (FModel && FPlotXCol != nullptr && FPlotsEnabled) {
        FModel->UnbindStaleColumns();
        // Curves are named after their columns (the measured and the fitted
        // one differ only there) and look as curves of their kind do in
        // every plot: F on the left in blues, D on the right in reds, fits
        // with symbols.
        for (TModelVar* var : FModel->Vars()) {
            if (var->InAssignment() == mvaColumn && SameDocument(FPlotXCol, var->InCol())) {
                FPlot->SetColSeriesPropsFromColModelType(
                    FPlot->AddColSeries(FPlotXCol, var->InCol(), nullptr, var->InCol()->Name(), AxisOf(*var)));
            }
            if (var->OutAssignment() == mvaColumn && SameDocument(FPlotXCol, var->OutCol())) {
                FPlot->SetColSeriesPropsFromColModelType(
                    FPlot->AddColSeries(FPlotXCol, var->OutCol(), nullptr, var->OutCol()->Name(), AxisOf(*var)));
            }
        }
    }
    FPlot->SetAllSeriesVisibility(false, true, FFitSeriesVisible);
    ApplyXLimitsToPlot();
}

void TModelingCenter::RebuildVectorPlot()
{
    ForgetStalePlotXCol();
    FVectorPlot->Clear();
    if (!FModel || FPlotXCol == nullptr || !FPlotsEnabled) return;
    for (TModelParam* param : FModel->FitParams()) {
        if (!param->Vctr() || param->OutAssignment() != mvaColumn || !SameDocument(FPlotXCol, param->OutCol())) continue;
        FVectorPlot->SetColSeriesPropsFromColModelType(
            FVectorPlot->AddColSeries(FPlotXCol, param->OutCol(), nullptr, param->OutCol()->Name(), TPlotVertAxis::aLeftAxis));
    }
}

}  // namespace kelvix
