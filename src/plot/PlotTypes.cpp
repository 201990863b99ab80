/*
 * Converts drawing styles to and from their stored int32 codes, which are the enumeration's
 * ordinal plus one; both directions reject codes outside 1..kLastDrawingStyleCode.
 */
#include "plot/PlotTypes.h"

#include "core/base/Errors.h"

namespace kelvix {

namespace {
// This is the code of sxpdFirstValue, the last enumerator: ordinal 4 + 1 = 5, so valid codes run
// from 1 to 5.
constexpr std::int32_t kLastDrawingStyleCode = static_cast<std::int32_t>(TSameXPixDrawingStyle::sxpdFirstValue) + 1;
}

std::int32_t DrawingStyleToCode(TSameXPixDrawingStyle Style)
{
    const std::int32_t code = static_cast<std::int32_t>(Style) + 1;
    if (code < 1 || code > kLastDrawingStyleCode) throw Exception("Unimplemented drawing style");
    return code;
}

TSameXPixDrawingStyle DrawingStyleFromCode(std::int32_t Code)
{
    if (Code < 1 || Code > kLastDrawingStyleCode) throw Exception("Unimplemented drawing style");
    return static_cast<TSameXPixDrawingStyle>(Code - 1);
}

}  // namespace kelvix
