#pragma once
// Enumerations shared by the whole plotting subsystem.

#include <cstdint>

namespace kelvix {

// How a column-bound series draws several points that fall on one
// horizontal pixel.
enum class TSameXPixDrawingStyle : std::uint8_t {
    sxpdAll,
    sxpdAverage,
    sxpdMinOrMax,
    sxpdMinAndMax,
    sxpdFirstValue,
};

// What a mouse action in the plot does.
enum class TPlotCursorState : std::uint8_t {
    pcsMarkRow,
    pcsCrop,
    pcsZoom,
    pcsScroll,
    pcsNone,
    pcsEditText,
    pcsCustom,
    pcsOffsetFnD,
};

// The stored int32 code of a drawing style: its ordinal plus one. Both
// directions raise "Unimplemented drawing style" outside the enumeration.
std::int32_t DrawingStyleToCode(TSameXPixDrawingStyle Style);
TSameXPixDrawingStyle DrawingStyleFromCode(std::int32_t Code);

}  // namespace kelvix
