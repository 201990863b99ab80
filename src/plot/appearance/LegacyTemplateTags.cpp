/*
 * Packs the four digits of a legacy template tag and unpacks them again to find the series slot
 * the tag stands for.
 */
#include "plot/appearance/LegacyTemplateTags.h"

namespace kelvix {

std::int32_t LegacyTemplateTag(int Kind, int Fit, int Axis, int Index)
{
    if (Index >= 100 || Kind > 9 || Fit > 9 || Axis > 9) return kInvalidLegacyTag;
    return Kind * 10000 + Fit * 1000 + Axis * 100 + Index;
}

int LegacyTemplateSlot(std::int32_t Tag)
{
    if (Tag < 0) return kInvalidLegacyTag;
    const int index = Tag % 100;
    const int axis = Tag / 100 % 10;
    const int fit = Tag / 1000 % 10;
    const int kind = Tag / 10000 % 10;
    if (fit > 1 || kind > 2) return kInvalidLegacyTag;
    // Double Y tag 21103 reads as index 3, axis 1, fit 1, kind 2, giving slot 3 + 10 + 5 = 18.
    if (kind == kLegacyDoubleYKind) return index + 10 * fit + 5 * axis;
    return index + 10 * fit;
}

}  // namespace kelvix
