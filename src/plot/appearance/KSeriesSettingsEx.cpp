/*
 * Keeps the default curve appearances in groups: plain ones, plus per-overtone frequency,
 * frequency-fit, dissipation and dissipation-fit ones. These are applied to chart series matched
 * by ID. Appearances are copied onto series through AssignEx, and series on a chart can be copied
 * back into the groups by ID. The groups are streamed as one block with a sub-block per group,
 * each holding a count followed by its appearances.
 */
#include "plot/appearance/KSeriesSettingsEx.h"

#include <random>
#include <string>

#include "core/stream/TaggedStream.h"
#include "plot/appearance/AppearanceColours.h"
#include "plot/appearance/ResColModelInfo.h"
#include "plot/chart/Chart.h"

namespace kelvix {

namespace {

// Pointer style of each overtone row 0..12, where row n is overtone 2n + 1. Rows 10..12 repeat the
// styles of rows 0..2.
constexpr TSeriesPointerStyle kOvertonePointers[kOvertoneAppearanceCount] = {
    TSeriesPointerStyle::psStar,        TSeriesPointerStyle::psRectangle,    TSeriesPointerStyle::psCircle,
    TSeriesPointerStyle::psTriangle,    TSeriesPointerStyle::psCross,        TSeriesPointerStyle::psDownTriangle,
    TSeriesPointerStyle::psDiamond,     TSeriesPointerStyle::psLeftTriangle, TSeriesPointerStyle::psRightTriangle,
    TSeriesPointerStyle::psNothing,     TSeriesPointerStyle::psStar,         TSeriesPointerStyle::psRectangle,
    TSeriesPointerStyle::psCircle,
};

// The line, pen and pointer brush all share Color. A line-less appearance gets a clear pen style
// as well as an invisible pen.
std::unique_ptr<TKCustomLineSeries> MakeAppearance(const std::string& Title, std::int32_t ID, TColor Color, bool Line,
                                                   TSeriesPointerStyle Pointer, std::int32_t SymbolCount)
{
    auto s = std::make_unique<TKCustomLineSeries>();
    s->Title = Title;
    s->SetID(ID);
    s->Color = Color;
    s->LinePen.Color = Color;
    s->LinePen.Visible = Line;
    s->LinePen.Style = Line ? TPenStyle::psSolid : TPenStyle::psClear;
    s->Pointer.Visible = true;
    s->Pointer.Style = Pointer;
    s->Pointer.Brush.Color = Color;
    s->SetSymbolCount(SymbolCount);
    s->SetShowMarkText(false);
    s->SetMarkText({});
    s->XValuesOrdered = false;
    return s;
}

// Takes an appearance but keeps the series' own title and vertical axis
// (AssignEx does both).
void TakeAppearance(TKCustomLineSeries& ToSeries, const TKCustomLineSeries& Appearance) { ToSeries.AssignEx(Appearance); }

// A single generator is seeded once from random_device. It is used only when every plain
// appearance is already on the chart.
int RandomNormalIndex()
{
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, kNormalAppearanceCount - 1)(generator);
}

}  // namespace

TKSeriesSettingsEx::TKSeriesSettingsEx()
{
    TGroup& normals = FGroups[static_cast<std::size_t>(TAppearanceGroup::agNormals)];
    for (int n = 0; n < kNormalAppearanceCount; ++n) {
        // IDs run from kNormalAppearanceID + 0 to + 19, which are the values AssignNormalSeries
        // searches the chart for.
        normals.push_back(MakeAppearance("Default series " + std::to_string(n + 1), kNormalAppearanceID + n, NormalSeriesColor(n), true,
                                         TSeriesPointerStyle::psNothing, 10));
    }
    // Rows 0..12 cover overtones 1..25. Fit appearances draw no line and get a symbol count of 0,
    // while measured ones draw a solid line.
    for (int n = 0; n < kOvertoneAppearanceCount; ++n) {
        const std::string overtone = std::to_string(2 * n + 1);
        const TSeriesPointerStyle pointer = kOvertonePointers[n];
        const TColor f = FrequencySeriesColor(n);
        const TColor d = DissipationSeriesColor(n);
        FGroups[1].push_back(MakeAppearance("F_" + overtone, kFreqAppearanceID + n, f, true, pointer, 10));
        FGroups[2].push_back(MakeAppearance("F_Fit_" + overtone, kFreqFitAppearanceID + n, f, false, pointer, 0));
        FGroups[3].push_back(MakeAppearance("D_" + overtone, kDAppearanceID + n, d, true, pointer, 10));
        FGroups[4].push_back(MakeAppearance("D_Fit_" + overtone, kDFitAppearanceID + n, d, false, pointer, 0));
    }
}

void TKSeriesSettingsEx::AssignNormalSeries(TKCustomLineSeries& ToSeries, int Index)
{
    // A negative Index asks for the first plain appearance whose ID no series on the chart
    // carries. A series with no chart sees none in use, so it gets appearance 0.
    if (Index < 0) {
        const TChart* chart = ToSeries.ParentChart();
        Index = -1;
        for (int i = 0; i < kNormalAppearanceCount && Index < 0; ++i) {
            bool used = false;
            for (int k = 0; chart != nullptr && k < chart->SeriesCount() && !used; ++k) {
                const auto* s = dynamic_cast<const TKCustomLineSeries*>(&chart->Series(k));
                used = s != nullptr && s->ID() == kNormalAppearanceID + i;
            }
            if (!used) Index = i;
        }
        // When all 20 are in use, a random one is picked, so two curves can end up sharing a look.
        if (Index < 0) Index = RandomNormalIndex();
    }
    // The modulo keeps a caller's Index of 20 or more inside the table; for example, 23 takes
    // appearance 3.
    TakeAppearance(ToSeries, *Normals()[static_cast<std::size_t>(Index % kNormalAppearanceCount)]);
}

void TKSeriesSettingsEx::AssignResSeries(TKCustomLineSeries& ToSeries, std::int32_t Overtone, std::int32_t Xtal, bool Freq, bool Fit,
                                         bool UseXtalIndex)
{
    const int entry = OvertoneEntry(Overtone);
    // A negative overtone has no entry: the curve keeps its look.
    if (entry < 0) return;
    // Freq and Fit together select one of the four overtone groups.
    const TGroup& group = Freq ? (Fit ? FreqFits() : Freqs()) : (Fit ? DFits() : Ds());
    TakeAppearance(ToSeries, *group[static_cast<std::size_t>(entry)]);
    if (!UseXtalIndex) return;
    // Sensors are told apart by line style: solid, dash, dot, dash-dot,
    // dash-dot-dot, skipping the appearance's own style for sensor 1.
    const int own = static_cast<int>(ToSeries.LinePen.Style);
    // p is the sensor number minus one, except when that equals the appearance's own style
    // ordinal, in which case the sensor number itself is used.
    const int p = Xtal - 1 == own ? Xtal : Xtal - 1;
    // Sensor 0 (unknown) gives no style; the line keeps the appearance's.
    if (p < 0) return;
    // The modulo wraps sensors beyond five; for example, p = 6 gives style 6 % 5 = 1.
    ToSeries.LinePen.Style = static_cast<TPenStyle>(p % 5);
}

// For each appearance, only the first series on the chart with its ID takes it; the break leaves
// any later series with the same ID unchanged.
void TKSeriesSettingsEx::ApplySettingsToPlottedSeries(TChart& AChart)
{
    for (const TGroup& group : FGroups) {
        for (const auto& appearance : group) {
            for (int k = 0; k < AChart.SeriesCount(); ++k) {
                auto* s = dynamic_cast<TKCustomLineSeries*>(&AChart.Series(k));
                if (s != nullptr && s->ID() == appearance->ID()) {
                    TakeAppearance(*s, *appearance);
                    break;
                }
            }
        }
    }
}

// Linear search of one group; returns null when no appearance in it has the ID, and the pointer is
// owned by the group.
TKCustomLineSeries* TKSeriesSettingsEx::FindInGroup(TAppearanceGroup Which, std::int32_t ID) const
{
    for (const auto& appearance : Group(Which)) {
        if (appearance->ID() == ID) return appearance.get();
    }
    return nullptr;
}

void TKSeriesSettingsEx::GetSettingsFromPlottedSeries(const TChart& AChart)
{
    // Every chart series whose ID is found in a group is copied back into that appearance. As
    // TakeAppearance does, the appearance keeps its own title and axis.
    for (int g = 0; g < kAppearanceGroupCount; ++g) {
        for (int k = 0; k < AChart.SeriesCount(); ++k) {
            const auto* s = dynamic_cast<const TKCustomLineSeries*>(&AChart.Series(k));
            if (s == nullptr) continue;
            TKCustomLineSeries* appearance = FindInGroup(static_cast<TAppearanceGroup>(g), s->ID());
            if (appearance != nullptr) TakeAppearance(*appearance, *s);
        }
    }
}

void TKSeriesSettingsEx::SaveToStream(TStream& Stream) const
{
    // The layout is a block header, then for each group a group header, its count and its
    // appearances in order. ReadFromStream relies on exactly this order.
    WriteBlockHeader(kSeriesSettingsBlockID, 0, Stream);
    for (const TGroup& group : FGroups) {
        WriteBlockHeader(kSeriesSettingsGroupBlockID, 0, Stream);
        WriteInteger(static_cast<std::int32_t>(group.size()), Stream);
        for (const auto& appearance : group) appearance->SaveToStream(Stream);
    }
}

// Groups are read in the same order as SaveToStream writes them. An appearance beyond the stored
// count keeps its current values, and PreserveTitle is passed on to each stored appearance.
void TKSeriesSettingsEx::ReadFromStream(TStream& Stream, bool PreserveTitle)
{
    ReadBlockHeader(kSeriesSettingsBlockID, 0, Stream);
    for (TGroup& group : FGroups) {
        ReadBlockHeader(kSeriesSettingsGroupBlockID, 0, Stream);
        const std::int32_t n = ReadInteger(Stream);
        for (std::int32_t k = 0; k < n; ++k) {
            if (static_cast<std::size_t>(k) < group.size()) {
                group[static_cast<std::size_t>(k)]->ReadFromStream(Stream, PreserveTitle);
            } else {
                // More than the group holds (never written by this program):
                // read and dropped, so the stream stays in step.
                TKCustomLineSeries surplus;
                // PreserveTitle does not matter here, since the surplus series is discarded.
                surplus.ReadFromStream(Stream, false);
            }
        }
    }
}

}  // namespace kelvix
