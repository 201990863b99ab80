/*
 * Backs the offset-and-scale dialog: Initialize records the column's current scale and offset and
 * fills the three boxes, Confirm parses and checks the boxes into a new scale and offset, and
 * CreateOperation builds the TOffsetAndScale operation from those values. CreateOperation asserts
 * that a Confirm has succeeded, since the modal result stays 0 until then.
 */
#include "calc/tools/OffsetAndScaleForm.h"

#include <cmath>

#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"

namespace kelvix {

std::string ScaleRelativeText(double Value, double Scale)
{
    const double ratio = Value / Scale;
    // Only ratios strictly between 1 and 100 in magnitude qualify: 2.5e-3 at scale 1e-3 gives
    // ratio 2.5 and "2.5E-3", while a ratio of 0.5, or a scale of 0 with its infinite ratio, falls
    // back to the plain value.
    if (std::fabs(ratio) > 1 && std::fabs(ratio) < 100) {
        for (int k = -18; k <= 18; ++k) {
            // A scale of exactly 1 never matches, so values beside it are always shown plain.
            if (k == 0) continue;
            const double power = std::pow(10.0, k);
            // The tolerance is relative to the power of ten, which accepts scales like 1e-6 that
            // are not held exactly in binary.
            if (std::fabs(Scale - power) <= 1e-13 * power) return FloatToStr(ratio) + "E" + std::to_string(k);
        }
    }
    return FloatToStr(Value);
}

void TOffsetAndScaleForm::Initialize(bool FocusOnOffset, TGridData& GridData, double DeltaOffset, std::int32_t Column)
{
    KX_ASSERT(Column >= 1 && Column <= GridData.ColCount(), "Invalid column for offset and scale");
    FFocusOnOffset = FocusOnOffset;
    FGridData = &GridData;
    FCol = Column;
    FOldScale = GridData.GetColScale(Column);
    FOldOffset = GridData.GetColOffset(Column);
    FNewScale = FOldScale;
    FNewOffset = FOldOffset;
    FDeltaOffset = DeltaOffset;
    // Reset so that a Confirm from an earlier use of the form cannot stand.
    FModalResult = 0;
    FCaption = "Offset and scale - " + GridData.GetColName(Column);
    // Only the scale box is plain; the offset and delta boxes use the scale-relative notation.
    ledtScale = FloatToStr(FOldScale);
    ledtOffset = ScaleRelativeText(FOldOffset, FOldScale);
    ledtDeltaOffset = ScaleRelativeText(DeltaOffset, FOldScale);
}

std::int32_t TOffsetAndScaleForm::Confirm(bool Recalculate)
{
    double scale = 0, offset = 0, delta = 0;
    // "NAN" reads as a number, but a NaN or infinite scale or offset would
    // wipe out every value of the column.
    if (!TryLenientStrToFloat(ledtScale, scale) || !TryLenientStrToFloat(ledtOffset, offset) ||
        !TryLenientStrToFloat(ledtDeltaOffset, delta) || !std::isfinite(scale) || !std::isfinite(offset) || !std::isfinite(delta)) {
        Prompts().ShowError("Invalid number");
        return 0;
    }
    // Zero is refused separately, after the finite check, with its own message.
    if (scale == 0) {
        Prompts().ShowError("Scale cannot be zero!");
        return 0;
    }
    FNewScale = scale;
    FDeltaOffset = delta;
    // The delta is folded into the new offset: offset 2 and delta 0.5 give 2.5, while FDeltaOffset
    // keeps the 0.5.
    FNewOffset = offset + delta;
    FModalResult = Recalculate ? kMrRecalculate : kMrSet;
    return FModalResult;
}

std::unique_ptr<TOffsetAndScale> TOffsetAndScaleForm::CreateOperation() const
{
    KX_ASSERT(FGridData != nullptr && FModalResult != 0, "Offset and scale not confirmed");
    // The recalculate choice reaches the operation as a bool taken from the modal result.
    return std::make_unique<TOffsetAndScale>(*FGridData, FModalResult == kMrRecalculate, FNewScale, FNewOffset, FCol);
}

}  // namespace kelvix
