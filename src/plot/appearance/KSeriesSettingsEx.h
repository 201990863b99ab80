#pragma once
// The default curve appearances of a plot window: 20 for plain curves and
// 13 per overtone group for frequencies, dissipations and their fits. A
// curve takes one by its Y column's model information and keeps its code.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/stream/Stream.h"
#include "plot/series/KCustomLineSeries.h"

namespace kelvix {

class TChart;

inline constexpr std::uint16_t kSeriesSettingsBlockID = 2322;
inline constexpr std::uint16_t kSeriesSettingsGroupBlockID = 2333;

// The five groups in their stored order.
enum class TAppearanceGroup : std::uint8_t { agNormals, agFreqs, agFreqFits, agDs, agDFits };
inline constexpr int kAppearanceGroupCount = 5;

// Codes of the first appearance of each group.
inline constexpr std::int32_t kNormalAppearanceID = 1000;
inline constexpr std::int32_t kFreqAppearanceID = 2000;
inline constexpr std::int32_t kFreqFitAppearanceID = 3000;
inline constexpr std::int32_t kDAppearanceID = 4000;
inline constexpr std::int32_t kDFitAppearanceID = 5000;

class TKSeriesSettingsEx {
public:
    using TGroup = std::vector<std::unique_ptr<TKCustomLineSeries>>;

    TKSeriesSettingsEx();
    TKSeriesSettingsEx(const TKSeriesSettingsEx&) = delete;
    TKSeriesSettingsEx& operator=(const TKSeriesSettingsEx&) = delete;

    const TGroup& Group(TAppearanceGroup Which) const { return FGroups[static_cast<std::size_t>(Which)]; }
    const TGroup& Normals() const { return Group(TAppearanceGroup::agNormals); }
    const TGroup& Freqs() const { return Group(TAppearanceGroup::agFreqs); }
    const TGroup& FreqFits() const { return Group(TAppearanceGroup::agFreqFits); }
    const TGroup& Ds() const { return Group(TAppearanceGroup::agDs); }
    const TGroup& DFits() const { return Group(TAppearanceGroup::agDFits); }

    // ToSeries takes normal appearance Index mod 20, keeping its title and
    // vertical axis. A negative Index picks the first appearance whose code
    // no series of ToSeries' chart bears (a random one when all are in use).
    void AssignNormalSeries(TKCustomLineSeries& ToSeries, int Index);
    // ToSeries takes the overtone's entry in the group that Freq and Fit
    // choose, keeping its title and vertical axis; with UseXtalIndex its
    // line style then tells the sensors apart.
    void AssignResSeries(TKCustomLineSeries& ToSeries, std::int32_t Overtone, std::int32_t Xtal, bool Freq, bool Fit,
                         bool UseXtalIndex);

    // The first curve in chart order that bears an appearance's code takes
    // that appearance.
    void ApplySettingsToPlottedSeries(TChart& AChart);
    // Appearances take the look of the curves that bear their codes (the
    // last such curve in chart order).
    void GetSettingsFromPlottedSeries(const TChart& AChart);

    // Block 2322 with one block 2333 per group.
    void SaveToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream, bool PreserveTitle);

private:
    TKCustomLineSeries* FindInGroup(TAppearanceGroup Which, std::int32_t ID) const;

    std::array<TGroup, kAppearanceGroupCount> FGroups;
};

}  // namespace kelvix
