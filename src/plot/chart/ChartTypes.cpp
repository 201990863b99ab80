/*
 * Range checks between pen styles and their stored integer codes, with psAlternate as the last
 * valid code.
 */
#include "plot/chart/ChartTypes.h"

#include "core/base/Errors.h"

namespace kelvix {

namespace {
constexpr std::int32_t kLastPenStyleCode = static_cast<std::int32_t>(TPenStyle::psAlternate);
}

std::int32_t PenStyleToCode(TPenStyle Style)
{
    const auto code = static_cast<std::int32_t>(Style);
    if (code > kLastPenStyleCode) throw Exception("Unknown line style");
    return code;
}

TPenStyle PenStyleFromCode(std::int32_t Code)
{
    // Negative codes and codes past psAlternate raise.
    if (Code < 0 || Code > kLastPenStyleCode) throw Exception("Unknown line style");
    return static_cast<TPenStyle>(Code);
}

}  // namespace kelvix
