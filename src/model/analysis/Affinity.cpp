/*
 * Fits a Langmuir isotherm to concentration and response pairs taken from two chosen columns of a
 * grid document, and yields Ka and Rmax texts plus a sampled fit curve. FitLangmuirIsotherm gets
 * start values from a straight-line regression of reciprocals, then refines both parameters with a
 * Levenberg-Marquardt fit. TAffinityAnalysis holds the chosen column indices, and each index
 * change rebuilds the measured points. Calculate and Plot redraw the fit line from 0 up to
 * FBottomAxisMax, which UpdatePoints sets from the points.
 */
#include "model/analysis/Affinity.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/fitting/LMFit.h"

namespace kelvix {

namespace {

// Uses the user's decimal separator, so Plot can read the Ka and Rmax texts back with
// LenientStrToFloat.
std::string GeneralText(double Value) { return FloatToStrGeneral(Value, 5, UserLocale().DecimalSeparator()); }

}  // namespace

// At Conc = 1/Ka the response is half of Rmax: Rmax 100, Ka 2 and Conc 0.5 give 100·1/(1+1) = 50.
double LangmuirResponse(double Rmax, double Ka, double Conc) { return Rmax * Ka * Conc / (1 + Ka * Conc); }

TLangmuirResult FitLangmuirIsotherm(const TDoubleArray& Conc, const TDoubleArray& Response)
{
    KX_ASSERT(Conc.size() == Response.size(), "One response per concentration is needed");
    if (Conc.size() < 2) throw Exception("Need at least two points to make a fit");

    // Double-reciprocal form: 1/R = 1/Rmax + 1/(Rmax·Ka) · 1/c, so the regression's offset is
    // 1/Rmax and its slope is 1/(Rmax·Ka).
    TDoubleArray invConc(Conc.size());
    TDoubleArray invResponse(Response.size());
    for (std::size_t i = 0; i < Conc.size(); ++i) {
        invConc[i] = 1 / Conc[i];
        invResponse[i] = 1 / Response[i];
    }
    double offset = 0;
    double slope = 0;
    TCustomLMFit::LinearRegression(invConc, invResponse, offset, slope);
    TLangmuirResult result;
    // Example: Rmax 100 and Ka 2 give offset 0.01 and slope 0.005, and 0.01/0.005 recovers Ka = 2.
    result.Rmax = 1 / offset;
    result.Ka = offset / slope;

    TLMFit fit;
    fit.SetFitFunc(2, TLMFitFunc(&TLMFit::LangmuirIsothermFunc));
    TDoubleArray params{result.Rmax, result.Ka};
    // Both parameters, indices 0 and 1, are varied. The result replaces the reciprocal estimates
    // only if Execute succeeds and both values are finite; otherwise Fitted stays false.
    if (fit.Execute(Conc, Response, TIntegerArray{0, 1}, params) && std::isfinite(params[0]) && std::isfinite(params[1])) {
        result.Rmax = params[0];
        result.Ka = params[1];
        result.Fitted = true;
    }
    return result;
}

// ---------------------------------------------------------------------------

void TAffinityAnalysis::Initialize(TGridData* AGridData)
{
    // Both indices are reset, so UpdatePoints empties the points and sets the axis maximum to 0.
    FGridData = AGridData;
    FResponseIndex = -1;
    FConcIndex = -1;
    FKaText.clear();
    FRmaxText.clear();
    FFitLineX.clear();
    FFitLineY.clear();
    UpdatePoints();
}

std::vector<std::string> TAffinityAnalysis::ColumnNames() const
{
    std::vector<std::string> names;
    if (FGridData != nullptr) FGridData->DataColumns().GetColumnNames(names);
    return names;
}

TDataColumn* TAffinityAnalysis::Column(std::int32_t Index) const
{
    // Indices are 0-based like ColumnNames, while the column store counts from 1.
    if (FGridData == nullptr || Index < 0 || Index >= FGridData->DataColumns().ColCount()) return nullptr;
    return FGridData->DataColumns().GetColumnByIndex(Index + 1);
}

void TAffinityAnalysis::SetResponseIndex(std::int32_t Index)
{
    // An index that names no column is stored as -1, which CanCalculate rejects.
    FResponseIndex = Column(Index) != nullptr ? Index : -1;
    UpdatePoints();
}

void TAffinityAnalysis::SetConcIndex(std::int32_t Index)
{
    FConcIndex = Column(Index) != nullptr ? Index : -1;
    UpdatePoints();
}

std::string TAffinityAnalysis::BottomAxisTitle() const { return ConcColumn() != nullptr ? ConcColumn()->Name() : std::string(); }

std::string TAffinityAnalysis::LeftAxisTitle() const { return ResponseColumn() != nullptr ? ResponseColumn()->Name() : std::string(); }

void TAffinityAnalysis::UpdatePoints()
{
    FPointsX.clear();
    FPointsY.clear();
    const TDataColumn* conc = ConcColumn();
    const TDataColumn* response = ResponseColumn();
    if (conc != nullptr && response != nullptr) {
        // Skipping rows without a value or with a value of 0 or less keeps every reciprocal in the
        // fit finite.
        for (std::int32_t row = 1; row <= FGridData->DataColumns().RowCount(); ++row) {
            if (!conc->GetHasValue(row) || !response->GetHasValue(row)) continue;
            const double x = conc->GetValueAsDouble(row);
            const double y = response->GetValueAsDouble(row);
            if (x > 0 && y > 0) {
                FPointsX.push_back(x);
                FPointsY.push_back(y);
            }
        }
    }
    // With no points the maximum is 0, and DrawFitLine then puts every point at c = 0.
    FBottomAxisMax = FPointsX.empty() ? 0 : *std::max_element(FPointsX.begin(), FPointsX.end());
}

TLangmuirResult TAffinityAnalysis::CalculateOrRaise()
{
    if (ConcColumn() == nullptr || ResponseColumn() == nullptr) throw Exception("Please choose a concentration and a response column.");
    if (FConcIndex == FResponseIndex) throw Exception("Concentration and response columns must be different");
    // The points are re-read because the document may have changed since the columns were chosen.
    UpdatePoints();
    const TLangmuirResult result = FitLangmuirIsotherm(FPointsX, FPointsY);
    FKaText = GeneralText(result.Ka);
    FRmaxText = GeneralText(result.Rmax);
    DrawFitLine(result.Rmax, result.Ka);
    return result;
}

void TAffinityAnalysis::Calculate(IPromptService& Prompts)
{
    try {
        CalculateOrRaise();
    } catch (const std::exception& e) {
        Prompts.ShowError(e.what());
        // A failure raises before DrawFitLine is reached, so only the texts are cleared and the
        // earlier fit line remains.
        FKaText.clear();
        FRmaxText.clear();
    }
}

void TAffinityAnalysis::Plot(IPromptService& Prompts)
{
    try {
        // A text that is not a number raises here, and the fit line is then left as it was.
        const double ka = LenientStrToFloat(FKaText);
        const double rmax = LenientStrToFloat(FRmaxText);
        DrawFitLine(rmax, ka);
    } catch (const std::exception& e) {
        Prompts.ShowError(e.what());
    }
}

void TAffinityAnalysis::DrawFitLine(double Rmax, double Ka)
{
    // Example: 301 points from 0 to FBottomAxisMax = 10 step by 10/300, so i = 150 gives c = 5.
    FFitLineX.assign(kAffinityFitLinePoints, 0);
    FFitLineY.assign(kAffinityFitLinePoints, 0);
    const std::int32_t last = kAffinityFitLinePoints - 1;
    for (std::int32_t i = 0; i <= last; ++i) {
        const double c = i * FBottomAxisMax / last;
        FFitLineX[static_cast<std::size_t>(i)] = c;
        FFitLineY[static_cast<std::size_t>(i)] = LangmuirResponse(Rmax, Ka, c);
    }
}

}  // namespace kelvix
