#pragma once
// Small value types of the chart layer: pixel geometry, pens, brushes,
// fonts, point symbols and cursors.

#include <cstdint>
#include <string>

#include "core/base/Types.h"
#include "import/events/EventChart.h"

namespace kelvix {

struct TChartPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TChartPoint&, const TChartPoint&) = default;
};

// Pixel rectangle; Right and Bottom are the far edges.
struct TChartRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TChartRect&, const TChartRect&) = default;
};

// Pen styles; the ordinals are the stored line-style codes.
enum class TPenStyle : std::uint8_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6,
    psUserStyle = 7,
    psAlternate = 8,
};

// Stored code of a pen style and back; both raise "Unknown line style"
// outside the nine styles.
std::int32_t PenStyleToCode(TPenStyle Style);
TPenStyle PenStyleFromCode(std::int32_t Code);

enum class TBrushStyle : std::uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross,
};

struct TChartPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    bool Visible = true;
    friend bool operator==(const TChartPen&, const TChartPen&) = default;
};

struct TChartBrush {
    TColor Color = 0xFFFFFF;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const TChartBrush&, const TChartBrush&) = default;
};

struct TChartFont {
    std::string Name = "Arial";
    int Size = 8;  // points
    bool Bold = false;
    TColor Color = clBlack;
    friend bool operator==(const TChartFont&, const TChartFont&) = default;
};

// The point symbol of a series; sizes are half-sizes in pixels.
struct TSeriesPointer {
    TSeriesPointerStyle Style = TSeriesPointerStyle::psRectangle;
    bool Visible = false;
    int HorizSize = 4;
    int VertSize = 4;
    TChartPen Pen;
    TChartBrush Brush;
    friend bool operator==(const TSeriesPointer&, const TSeriesPointer&) = default;
};

// Mouse cursors: the platform's own (negative) and the application's
// cursors loaded by the main window (positive).
using TChartCursor = int;
inline constexpr TChartCursor crDefault = 0;
inline constexpr TChartCursor crCross = -3;
inline constexpr TChartCursor crSizeAll = -22;
inline constexpr TChartCursor crAdd = 1;
inline constexpr TChartCursor crRemove = 2;
inline constexpr TChartCursor crZoom = 3;
inline constexpr TChartCursor crOffsetToZero = 6;

// Keys and mouse buttons held during a mouse event.
using TShiftState = std::uint8_t;
namespace ShiftState {
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;
}  // namespace ShiftState

inline constexpr TColor RGBColor(int R, int G, int B)
{
    return static_cast<TColor>(R & 0xFF) | (static_cast<TColor>(G & 0xFF) << 8) | (static_cast<TColor>(B & 0xFF) << 16);
}

}  // namespace kelvix
