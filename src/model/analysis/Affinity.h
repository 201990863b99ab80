#pragma once
// Affinity analysis: a Langmuir isotherm fitted to equilibrium responses
// against concentrations. The state of the affinity dialog without its
// window, which only presents it.

#include <cstdint>
#include <string>
#include <vector>

#include "model/fitting/FitTypes.h"

namespace kelvix {

class IPromptService;
class TDataColumn;
class TGridData;

inline constexpr std::int32_t kAffinityFitLinePoints = 301;

struct TLangmuirResult {
    double Rmax = 0;  // maximum response
    double Ka = 0;    // affinity constant
    // The Levenberg-Marquardt fit succeeded; otherwise the values are the
    // double-reciprocal estimates.
    bool Fitted = false;
};

// R = Rmax Ka c / (1 + Ka c).
double LangmuirResponse(double Rmax, double Ka, double Conc);
// Start values from the straight line of 1/response against
// 1/concentration, then an unweighted fit of both parameters. Raises
// "Need at least two points to make a fit" with fewer than two points.
TLangmuirResult FitLangmuirIsotherm(const TDoubleArray& Conc, const TDoubleArray& Response);

class TAffinityAnalysis {
public:
    // Lists every column in both boxes, none chosen.
    void Initialize(TGridData* AGridData);

    std::vector<std::string> ColumnNames() const;
    // Indices into ColumnNames; -1 when none is chosen.
    std::int32_t ResponseIndex() const { return FResponseIndex; }
    void SetResponseIndex(std::int32_t Index);
    std::int32_t ConcIndex() const { return FConcIndex; }
    void SetConcIndex(std::int32_t Index);
    // "Calculate" is enabled only for two different columns.
    bool CanCalculate() const { return ResponseColumn() != nullptr && ConcColumn() != nullptr && FResponseIndex != FConcIndex; }

    // The measured points: rows where both columns have values greater than 0.
    const TDoubleArray& PointsX() const { return FPointsX; }
    const TDoubleArray& PointsY() const { return FPointsY; }
    // Axis titles: the column names.
    std::string BottomAxisTitle() const;
    std::string LeftAxisTitle() const;
    // Largest x of the bottom axis: the largest concentration shown, unless
    // the chart sets its own.
    double BottomAxisMax() const { return FBottomAxisMax; }
    void SetBottomAxisMax(double Value) { FBottomAxisMax = Value; }

    // The "Calculate" button: fills the Ka and Max response edits and the
    // fit line; a failure shows its message and clears both edits.
    void Calculate(IPromptService& Prompts);
    // The same, raising instead of showing.
    TLangmuirResult CalculateOrRaise();
    // The "Plot" button: the fit line from the texts of the two edits; a
    // text that is not a number shows the error message.
    void Plot(IPromptService& Prompts);

    const std::string& KaText() const { return FKaText; }
    void SetKaText(const std::string& Text) { FKaText = Text; }
    const std::string& RmaxText() const { return FRmaxText; }
    void SetRmaxText(const std::string& Text) { FRmaxText = Text; }
    const TDoubleArray& FitLineX() const { return FFitLineX; }
    const TDoubleArray& FitLineY() const { return FFitLineY; }

private:
    TDataColumn* Column(std::int32_t Index) const;
    TDataColumn* ResponseColumn() const { return Column(FResponseIndex); }
    TDataColumn* ConcColumn() const { return Column(FConcIndex); }
    void UpdatePoints();
    void DrawFitLine(double Rmax, double Ka);

    TGridData* FGridData = nullptr;
    std::int32_t FResponseIndex = -1;
    std::int32_t FConcIndex = -1;
    TDoubleArray FPointsX, FPointsY;
    double FBottomAxisMax = 0;
    std::string FKaText;
    std::string FRmaxText;
    TDoubleArray FFitLineX, FFitLineY;
};

}  // namespace kelvix
