#pragma once
// Tag codes of the series in the legacy default chart templates:
// kind * 10000 + fit * 1000 + axis * 100 + index.

#include <cstdint>

namespace kelvix {

// Kinds of the legacy templates.
inline constexpr int kLegacyLineKind = 0;
inline constexpr int kLegacyScatterKind = 1;
inline constexpr int kLegacyDoubleYKind = 2;
inline constexpr std::int32_t kInvalidLegacyTag = -99;

// -99 when Index is 100 or more or another part is above 9.
std::int32_t LegacyTemplateTag(int Kind, int Fit, int Axis, int Index);
// The series slot 0..19 a tag stands for: index + 10 * fit for line and
// scatter (the axis digit ignored), index + 10 * fit + 5 * axis for double
// Y; -99 for a fit digit above 1, a kind above 2 or a negative tag.
int LegacyTemplateSlot(std::int32_t Tag);

}  // namespace kelvix
