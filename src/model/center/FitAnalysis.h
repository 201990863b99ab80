#pragma once
// The fit analysis of one data row at a time: each included parameter's
// fitted or fixed value and each measured variable's measured value,
// modelled value, difference and normalised residual, as texts.

#include <cstdint>
#include <string>
#include <vector>

#include "model/thread/ParamFitThread.h"

namespace kelvix {

class TCustomModelForm;
class TDataColumn;

inline constexpr char kNotAvailableValue[] = "N/A";

struct TFitAnalysisRow {
    std::string Caption;
    std::vector<std::string> Values;  // parameter table: one value; variable table: four
};

class TFitAnalysis {
public:
    // Rebuilds from the model and the rows to fit; the current row becomes
    // the first row to fit. PlotXCol is the data plot's x column (may be
    // null). HideLastColumn: "Only use StdDev when fitting more than one
    // variable" with a single measured variable.
    void Rebuild(TCustomModelForm& Model, const TParamFitRows& Rows, TDataColumn* PlotXCol, bool HideLastColumn);
    void Clear();

    // Index into the rows to fit (-1 without rows).
    std::int32_t CurrentIndex() const { return FCurrentIndex; }
    std::int32_t CurrentDataRow() const;
    void SetCurrentIndex(std::int32_t Index);
    // The up-down control: towards higher or lower data rows.
    void StepUp();
    void StepDown();
    // The row to fit whose x value is nearest to X (the earlier on ties);
    // false when nothing changed or the independent variable has no column.
    bool SelectNearestX(double X);

    // Header row "Parameter" / "Variable" first.
    std::vector<TFitAnalysisRow> ParameterRows() const;
    std::vector<TFitAnalysisRow> VariableRows() const;
    bool LastColumnHidden() const { return FHideLastColumn; }
    std::string CurrentRowText() const;     // ledtCurrentRow
    std::string CurrentXValueText() const;  // ledtCurrentXValue

private:
    // The data plot's x column while it is in the document, else the
    // independent variable's column; the latter must be bound.
    const TDataColumn* XColumn() const;

    TCustomModelForm* FModel = nullptr;
    TParamFitRows FRows;
    TDataColumn* FPlotXCol = nullptr;
    bool FHideLastColumn = false;
    std::int32_t FCurrentIndex = -1;
};

}  // namespace kelvix
