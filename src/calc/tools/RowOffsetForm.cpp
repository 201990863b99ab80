/*
 * Holds the row offset dialog's contents and checks them. SetGridData fills one item per column,
 * proposing as offset the mean of that column over the selected grid rows, with every include box
 * cleared. ConfirmOffset checks the included entries when the user presses OK, and GetOffsets
 * turns the items into one number per column. TRowOffsetDialog::Execute builds a fresh form, hands
 * it to the ShowModal callback and reads the offsets only when that callback returns true.
 */
#include "calc/tools/RowOffsetForm.h"

#include "core/base/NumberText.h"
#include "core/base/PromptService.h"

namespace kelvix {

std::optional<double> TRowOffsetForm::MeanOfGridRows(const TGridData& GridData, std::int32_t Col, std::int32_t Top, std::int32_t Bottom)
{
    const TDataColumns& columns = GridData.DataColumns();
    double sum = 0;
    std::int32_t count = 0;
    // Each grid row is translated to its document row, so only rows the grid shows are averaged.
    // Cells without a value add nothing to either the sum or the count.
    for (std::int32_t g = Top; g <= Bottom; ++g) {
        const std::int32_t row = GridData.GridRowToDataRow(g);
        if (!columns.GetHasValue(Col, row)) continue;
        sum += columns.GetValueAsDouble(Col, row);
        ++count;
    }
    // Returning none instead of dividing keeps 0 / 0 out of the result.
    if (count == 0) return std::nullopt;
    return sum / count;
}

void TRowOffsetForm::SetGridData(const TGridData& GridData)
{
    FCaption = "Offset Columns - " + GridData.GetName();
    const TGridRect selection = GridData.GridSelection();
    const std::int32_t rows = GridData.GridRowCount();
    std::int32_t top = selection.Top;
    std::int32_t bottom = selection.Bottom;
    // A selection outside the grid, such as header row 0, falls back to row 1, and a bad Bottom
    // becomes a one-row range at Top. With 5 rows and a selection of 0..7, top becomes 1 and
    // bottom becomes 1.
    if (top < 1 || top > rows) top = 1;
    if (bottom < 1 || bottom > rows) bottom = top;
    // Without any shown row there is nothing to average.
    if (rows < 1) bottom = 0;

    FItems.clear();
    FSelectedItem = 0;
    for (std::int32_t c = 1; c <= GridData.ColCount(); ++c) {
        const std::optional<double> mean = MeanOfGridRows(GridData, c, top, bottom);
        // A column with no value in the range gets the text 0, so every column still has an entry
        // to edit.
        FItems.push_back({c, GridData.GetColName(c), false, mean ? FloatToStr(*mean) : "0"});
    }
}

void TRowOffsetForm::ExcludeAll()
{
    for (TRowOffsetItem& item : FItems) item.Include = false;
}

void TRowOffsetForm::IncludeAll()
{
    for (TRowOffsetItem& item : FItems) item.Include = true;
}

bool TRowOffsetForm::ConfirmOffset()
{
    bool any = false;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        // Left-out lines are never parsed, so their text may be anything.
        if (!FItems[i].Include) continue;
        any = true;
        double value = 0;
        if (!TryLenientStrToFloat(FItems[i].Offset, value)) {
            Prompts().ShowError("\"" + FItems[i].Offset + "\" is not a valid number!");
            // The index is stored 1-based, so 0 can keep meaning that no line is selected.
            FSelectedItem = static_cast<std::int32_t>(i + 1);
            return false;
        }
    }
    if (!any) {
        Prompts().ShowError("There are no columns selected to offset.");
        return false;
    }
    return true;
}

std::vector<double> TRowOffsetForm::GetOffsets() const
{
    std::vector<double> offsets;
    offsets.reserve(FItems.size());
    // Only included lines are parsed again here. ConfirmOffset has already accepted their text.
    for (const TRowOffsetItem& item : FItems) offsets.push_back(item.Include ? LenientStrToFloat(item.Offset) : 0.0);
    return offsets;
}

std::optional<std::vector<double>> TRowOffsetDialog::Execute(TGridData& GridData)
{
    TRowOffsetForm form;
    form.SetGridData(GridData);
    if (!FShowModal || !FShowModal(form)) return std::nullopt;
    return form.GetOffsets();
}

}  // namespace kelvix
