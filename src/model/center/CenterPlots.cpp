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
    if (FModel && FPlotXCol != nullptr) {
        FModel->UnbindStaleColumns();
        for (TModelVar* var : FModel->Vars()) {
            const std::string caption = var->GetCaption(TModelSide::msIn);
            if (var->InAssignment() == mvaColumn && SameDocument(FPlotXCol, var->InCol())) {
                FPlot->AddColSeries(FPlotXCol, var->InCol(), nullptr, caption, AxisOf(*var));
            }
            if (var->OutAssignment() == mvaColumn && SameDocument(FPlotXCol, var->OutCol())) {
                FPlot->AddColSeries(FPlotXCol, var->OutCol(), nullptr, var->GetCaption(TModelSide::msOut), AxisOf(*var));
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
    if (!FModel || FPlotXCol == nullptr) return;
    for (TModelParam* param : FModel->FitParams()) {
        if (!param->Vctr() || param->OutAssignment() != mvaColumn || !SameDocument(FPlotXCol, param->OutCol())) continue;
        FVectorPlot->AddColSeries(FPlotXCol, param->OutCol(), nullptr, param->GetCaption(TModelSide::msOut), TPlotVertAxis::aLeftAxis);
    }
}

}  // namespace kelvix
