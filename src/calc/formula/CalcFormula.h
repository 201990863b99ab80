#pragma once
// Running a column formula on a data document as an undoable operation.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/undo/DataWindowOperations.h"

namespace kelvix {

// The formula window as the formula operation uses it.
class IFormulaWindow {
public:
    virtual ~IFormulaWindow() = default;
    virtual std::string FormulaText() const = 0;
    // At least one row was computed and none faulted: the window keeps the
    // text in its current stored-formula slot.
    virtual void FormulaSucceeded() = 0;
    // The failure was reported; the formula text takes the focus.
    virtual void FormulaFailed() = 0;
    virtual bool AutomaticallyUpdatePlots() const = 0;
};

struct TFormulaHooks {
    // Redraws every plot of the document; set by the document set.
    std::function<void(TGridData& Document)> UpdatePlots;
};

TFormulaHooks& FormulaHooks();

class TCalcFormula : public TDataWindowOperation {
public:
    TCalcFormula(TGridData& GridData, IFormulaWindow& FormFormula) : TDataWindowOperation(GridData), FFormFormula(&FormFormula) {}
    std::string GetOperationName() const override { return "Compute Formula"; }
    bool Execute() override;

    std::int32_t ResultColumn() const { return FResultColumn; }
    std::int32_t RowStart() const { return FRowStart; }
    std::int32_t RowStop() const { return FRowStop; }

private:
    bool Compute(const std::string& Formula);
    // The document rows to compute: those shown at the selected grid rows
    // when whole rows are selected, else every row of the document.
    std::vector<std::int32_t> RowsToCompute();

    IFormulaWindow* FFormFormula;
    std::int32_t FResultColumn = 0;
    std::int32_t FRowStart = 0, FRowStop = 0;
};

}  // namespace kelvix
