#pragma once
// The offset and scale dialog's behaviour: the boxes filled in the
// scale-relative notation, the checks of Set and Recalculate, and the
// operation they lead to.

#include <cstdint>
#include <memory>
#include <string>

#include "calc/undo/DataWindowOperations.h"

namespace kelvix {

// Modal results of the dialog.
inline constexpr std::int32_t kMrRecalculate = 1001;
inline constexpr std::int32_t kMrSet = 1002;

// A value as the dialog shows it next to a scale that is a power of ten:
// "50E-6" for 5e-5 at scale 1e-6; the plain value otherwise.
std::string ScaleRelativeText(double Value, double Scale);

class TOffsetAndScaleForm {
public:
    void Initialize(bool FocusOnOffset, TGridData& GridData, double DeltaOffset, std::int32_t Column);
    const std::string& Caption() const { return FCaption; }
    // The focus goes to the delta-offset box, else to the scale box.
    bool FocusOnOffset() const { return FFocusOnOffset; }

    // The edit boxes.
    std::string ledtScale, ledtOffset, ledtDeltaOffset;

    // "Recalculate" (true) or "Set": reads the boxes; the modal result
    // (kMrRecalculate or kMrSet), or 0 after showing why not.
    std::int32_t Confirm(bool Recalculate);
    std::int32_t ModalResult() const { return FModalResult; }

    double OldScale() const { return FOldScale; }
    double OldOffset() const { return FOldOffset; }
    double NewScale() const { return FNewScale; }
    double NewOffset() const { return FNewOffset; }
    double DeltaOffset() const { return FDeltaOffset; }
    std::int32_t Col() const { return FCol; }

    // The operation the data window runs after a confirmed dialog.
    std::unique_ptr<TOffsetAndScale> CreateOperation() const;

private:
    std::int32_t FCol = 0;
    TGridData* FGridData = nullptr;
    double FOldScale = 1, FOldOffset = 0, FNewScale = 1, FNewOffset = 0, FDeltaOffset = 0;
    bool FFocusOnOffset = false;
    std::int32_t FModalResult = 0;
    std::string FCaption;
};

}  // namespace kelvix
