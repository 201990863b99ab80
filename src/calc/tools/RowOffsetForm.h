#pragma once
// The row offset dialog's behaviour: one line per column with the mean of
// the selected rows as the proposed offset, the include boxes, and the
// check made when the user confirms.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/undo/DataWindowOperations.h"

namespace kelvix {

inline constexpr std::int32_t kRowOffsetHelpContext = 205000;

struct TRowOffsetItem {
    std::int32_t Col = 0;
    std::string Name;
    bool Include = false;
    std::string Offset;  // as typed
};

class TRowOffsetForm {
public:
    // Fills one line per column: the mean of the column's values at the
    // selected grid rows that have one (0 when none has).
    void SetGridData(const TGridData& GridData);
    const std::string& Caption() const { return FCaption; }

    std::vector<TRowOffsetItem>& Items() { return FItems; }
    const std::vector<TRowOffsetItem>& Items() const { return FItems; }
    void ExcludeAll();
    void IncludeAll();

    // "Offset": true when the dialog may close with OK; otherwise the
    // reason was shown and the offending line is selected.
    bool ConfirmOffset();
    // The selected line, 1-based; 0 when none.
    std::int32_t SelectedItem() const { return FSelectedItem; }

    // One offset per column, column 1 first; 0 for a column left out.
    std::vector<double> GetOffsets() const;

    // The mean of the column's values at the document rows shown by grid
    // rows Top..Bottom; none when no row has a value.
    static std::optional<double> MeanOfGridRows(const TGridData& GridData, std::int32_t Col, std::int32_t Top, std::int32_t Bottom);

private:
    std::string FCaption;
    std::vector<TRowOffsetItem> FItems;
    std::int32_t FSelectedItem = 0;
};

// The row offset operation's dialog: the form is filled from the document
// and handed to ShowModal, which returns true when the user confirmed.
class TRowOffsetDialog : public IRowOffsetDialog {
public:
    using TShowModal = std::function<bool(TRowOffsetForm& Form)>;
    explicit TRowOffsetDialog(TShowModal ShowModal) : FShowModal(std::move(ShowModal)) {}
    std::optional<std::vector<double>> Execute(TGridData& GridData) override;

private:
    TShowModal FShowModal;
};

}  // namespace kelvix
