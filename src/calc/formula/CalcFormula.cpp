#include "calc/formula/CalcFormula.h"

#include <algorithm>
#include <exception>

#include "calc/formula/FormulaParser.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"

namespace kelvix {

TFormulaHooks& FormulaHooks()
{
    static TFormulaHooks hooks;
    return hooks;
}

bool TCalcFormula::Execute()
{
    bool result = false;
    try {
        const std::string text = TrimText(FFormFormula->FormulaText());
        if (!text.empty()) result = Compute(text);
    } catch (...) {
        if (FFormFormula->AutomaticallyUpdatePlots() && FormulaHooks().UpdatePlots) FormulaHooks().UpdatePlots(FGridData);
        throw;
    }
    // Also after a failure: rows computed before a fault have changed.
    if (FFormFormula->AutomaticallyUpdatePlots() && FormulaHooks().UpdatePlots) FormulaHooks().UpdatePlots(FGridData);
    return result;
}

std::vector<std::int32_t> TCalcFormula::RowsToCompute()
{
    std::vector<std::int32_t> rows;
    const TGridRect selection = FGridData.GridSelection();
    if (selection.Left == 1 && selection.Right == FGridData.ColCount()) {
        // With rows hidden, the selected grid rows show document rows that
        // need not be adjacent; only those are computed, so that a hidden
        // row never changes behind the user's back.
        const std::int32_t top = std::max(selection.Top, 1);
        const std::int32_t bottom = std::min(selection.Bottom, FGridData.GridRowCount());
        for (std::int32_t g = top; g <= bottom; ++g) rows.push_back(FGridData.GridRowToDataRow(g));
        FRowStart = rows.empty() ? std::max(selection.Top, 1) : rows.front();
        FRowStop = rows.empty() ? FRowStart - 1 : rows.back();
    } else {
        FRowStart = 1;
        FRowStop = FGridData.DataRowCount();
        rows.reserve(static_cast<std::size_t>(std::max(FRowStop, 0)));
        for (std::int32_t r = FRowStart; r <= FRowStop; ++r) rows.push_back(r);
    }
    return rows;
}

bool TCalcFormula::Compute(const std::string& Formula)
{
    TFormulaParser parser;
    try {
        parser.ParseFormula(FGridData.DataColumns(), Formula, FResultColumn);
        FGridData.CloseCellEditor();
        FOrgColIndices = {FResultColumn};
        FOrgRowIndices = RowsToCompute();
        SetNewIndicesToOrg();
        CaptureUndoData();
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
        return false;
    }

    // The rows in runs of adjacent document rows, each computed in one go.
    const std::vector<std::int32_t>& rows = FOrgRowIndices;
    std::int32_t computed = 0;
    std::int32_t stopRow = FRowStop + 1;
    bool faulted = false;
    std::size_t begin = 0;
    while (begin < rows.size() && !faulted) {
        std::size_t end = begin + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
        const TFormulaRowsResult run = parser.ComputeRows(FResultColumn, rows[begin], rows[end - 1]);
        computed += run.ComputedRows;
        if (run.Faulted) {
            faulted = true;
            stopRow = run.StopRow;
        }
        begin = end;
    }

    if (computed > 0) FGridData.NotifyDataChanged();
    if (computed > 0 && !faulted) {
        FFormFormula->FormulaSucceeded();
    } else {
        std::string reason = faulted ? parser.FaultReason(stopRow) : std::string();
        if (!faulted) reason = "no row could be computed, as every row is masked or lacks a value in a column the formula uses";
        Prompts().ShowError("Formula failed on row " + std::to_string(stopRow) + (reason.empty() ? std::string() : ": " + reason + "."));
        FFormFormula->FormulaFailed();
    }
    // Kept also after a fault, so that the rows done before it can be undone.
    return true;
}

}  // namespace kelvix
