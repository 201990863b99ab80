#pragma once
// The line series that every series of the program derives from: symbols
// and mark texts thinned along the X range, hit testing with a cache, the
// code of the default appearance it took, and its stream form.

#include <cstdint>
#include <string>

#include "core/stream/Stream.h"
#include "plot/chart/ChartSeries.h"

namespace kelvix {

inline constexpr std::uint16_t kSeriesBlockID = 31234;
inline constexpr std::uint16_t kSeriesBlockVersion = 1;
inline constexpr double kDefaultPickDistance = 2.5;

class TKCustomLineSeries : public TChartLineSeries {
public:
    // X values are kept in the order added; the pick distance is 2.5.
    TKCustomLineSeries();

    // Takes Source's appearance but keeps its own title and vertical axis;
    // also the pick distance, symbol count, show-mark-text flag, ID, mark
    // text and line pen style.
    void AssignEx(const TKCustomLineSeries& Source);

    // The code of the default appearance the series is or last took
    // (1000 + n, 2000 + n, ...); 0 until it takes one.
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t Value) { FID = Value; }
    // Symbols per visible X range: 0 = a symbol at every point, below 0 no
    // symbols. Repaints when it changes.
    std::int32_t SymbolCount() const { return FSymbolCount; }
    void SetSymbolCount(std::int32_t Value);
    bool ShowMarkText() const { return FShowMarkText; }
    void SetShowMarkText(bool Value) { FShowMarkText = Value; }
    const std::string& MarkText() const { return FMarkText; }
    void SetMarkText(const std::string& Value) { FMarkText = Value; }
    // Hit distance in pixels; a change drops the hit cache.
    double PickDistance() const { return FPickDistance; }
    void SetPickDistance(double Value);

    // 1-based order in which the series was added to its plot.
    std::int32_t FListIndex = 0;
    bool DrawingValues() const { return FDrawingValues; }

    // Called before each draw with the bottom axis range: restarts the
    // thinning of symbols and mark texts.
    void OnBeforeDrawSeriesEx(double XMax, double XMin);

    // Hit testing in pixels, cached per mouse position until the next draw
    // or a change of the pick distance.
    void ClickedDistance(const TChartPoint& ClickedPoint, int& ClosestValueIndex, double& Distance);
    // The value index under (X, Y), -1 when no point is within the pick
    // distance.
    int Clicked(int X, int Y) override;
    void MinDistanceFromPointToSeriesLines(const TChartPoint& APoint, int& ValueIndex, double& Distance) const;
    void MinDistanceFromPointToSeriesPoints(const TChartPoint& APoint, int& ValueIndex, double& Distance) const;

    // Block 31234: the appearance record, then the line style code.
    virtual void SaveToStream(TStream& AStream) const;
    virtual void ReadFromStream(TStream& AStream, bool PreserveTitle);

    TSeriesPointerStyle GetPointerStyle(int ValueIndex) override;
    std::string GetMarkText(int ValueIndex) override;
    void BeforeDrawValues() override;
    void AfterDrawValues() override;

protected:
    // A column-bound series whose X values are not sorted lets every point
    // have its symbol and mark.
    virtual bool ThinsAlongX() const { return true; }
    void InvalidateClickCache() { FClickedValid = false; }

    std::int32_t FSymbolCount = 0;
    double FSymbolXIncrement = 0.0;
    double FSymbolXStart = 0.0;
    double FNextSymbolXValue = 0.0;
    double FNextMarkTextXValue = 0.0;
    std::string FMarkText;
    bool FShowMarkText = false;
    std::int32_t FID = 0;
    double FPickDistance = kDefaultPickDistance;
    bool FClickedValid = false;
    TChartPoint FLastClickedPoint;
    double FLastClickedDistance = 0.0;
    int FLastClosestClickedValueIndex = -1;
    bool FDrawingValues = false;
};

}  // namespace kelvix
