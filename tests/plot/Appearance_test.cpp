// Default curve appearances: the groups and their colours, the look a new
// curve takes from its column's model information, applying and taking
// appearances, their stream form, and the legacy template tag codes.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "PlotTestSupport.h"
#include "core/stream/TaggedStream.h"
#include "plot/appearance/AppearanceColours.h"
#include "plot/appearance/DefaultAppearance.h"
#include "plot/appearance/KSeriesSettingsEx.h"
#include "plot/appearance/LegacyTemplateTags.h"
#include "plot/appearance/ResColModelInfo.h"
#include "plot/series/KLineSeries.h"

namespace kelvix {
namespace {

using testing::TFakeChart;
using testing::TPlotDocument;
using PS = TSeriesPointerStyle;

// Listed rows of the frequency and dissipation gradients are checked against fixed colours. The
// same row numbers, 0 to 12, index the F and D appearance groups below.
TEST(AppearanceColoursTest, GradientRowsAsListed)
{
    struct TRow {
        int Row;
        TColor Color;
    };
    const TRow f[] = {{0, RGBColor(14, 2, 183)}, {1, RGBColor(6, 13, 200)}, {2, RGBColor(11, 38, 214)},
                      {6, RGBColor(78, 156, 230)}, {12, RGBColor(195, 236, 233)}};
    const TRow d[] = {{0, RGBColor(255, 0, 0)}, {1, RGBColor(254, 32, 14)}, {6, RGBColor(252, 148, 78)}, {12, RGBColor(251, 234, 153)}};
    for (const TRow& r : f) EXPECT_EQ(FrequencySeriesColor(r.Row), r.Color) << "F row " << r.Row;
    for (const TRow& r : d) EXPECT_EQ(DissipationSeriesColor(r.Row), r.Color) << "D row " << r.Row;

    // Halves of the gradient steps go to the even integer.
    const THSL step = HSLGradientStep({0, 0, 0}, {6, 18, 30}, 1, 13);
    EXPECT_EQ(step.Hue, 0);          // 0.5
    EXPECT_EQ(step.Saturation, 2);   // 1.5
    EXPECT_EQ(step.Luminance, 2);    // 2.5
    // With zero saturation the hue has no effect and the result is a grey.
    EXPECT_EQ(HSLToColor({100, 0, 120}), RGBColor(128, 128, 128));

    EXPECT_EQ(NormalSeriesColor(0), RGBColor(255, 0, 0));
    EXPECT_EQ(NormalSeriesColor(8), RGBColor(75, 0, 130));
    // Indices 7 and 11 give the same colour, so the normal colours are not all distinct.
    EXPECT_EQ(NormalSeriesColor(7), NormalSeriesColor(11));
    EXPECT_EQ(NormalSeriesColor(19), RGBColor(166, 202, 240));
}

// The normal group holds 20 appearances with IDs counted from 1000 and titles "Default series N"
// counted from 1, so index 4 is ID 1004 and "Default series 5".
TEST(SeriesSettingsTest, GroupsAreBuiltAsTabled)
{
    TKSeriesSettingsEx settings;
    ASSERT_EQ(settings.Normals().size(), 20u);
    const TKCustomLineSeries& n4 = *settings.Normals()[4];
    EXPECT_EQ(n4.Title, "Default series 5");
    EXPECT_EQ(n4.ID(), 1004);
    EXPECT_EQ(n4.Color, RGBColor(0, 0, 128));
    EXPECT_TRUE(n4.LinePen.Visible);
    EXPECT_EQ(n4.LinePen.Style, TPenStyle::psSolid);
    EXPECT_TRUE(n4.Pointer.Visible);
    EXPECT_EQ(n4.Pointer.Style, PS::psNothing);
    EXPECT_EQ(n4.SymbolCount(), 10);

    struct TGroupCase {
        TAppearanceGroup Group;
        const char* Prefix;
        std::int32_t FirstID;
        bool Line;
        std::int32_t Symbols;
        bool IsF;
    };
    // Each F and D group holds 13 appearances. The title suffix is 2n+1, so entry 12 is "F_25",
    // and the ID is the group's first ID plus n. Plain groups draw a solid line with symbols
    // thinned to 10. Fit groups draw no line and put a symbol on every point, shown as count 0.
    const TGroupCase groups[] = {
        {TAppearanceGroup::agFreqs, "F_", 2000, true, 10, true},
        {TAppearanceGroup::agFreqFits, "F_Fit_", 3000, false, 0, true},
        {TAppearanceGroup::agDs, "D_", 4000, true, 10, false},
        {TAppearanceGroup::agDFits, "D_Fit_", 5000, false, 0, false},
    };
    // The first ten entries run through nine pointer shapes and then none, and entries 10 to 12
    // repeat the first three.
    const PS pointers[13] = {PS::psStar,      PS::psRectangle,     PS::psCircle,         PS::psTriangle, PS::psCross,
                             PS::psDownTriangle, PS::psDiamond,    PS::psLeftTriangle,   PS::psRightTriangle, PS::psNothing,
                             PS::psStar,      PS::psRectangle,     PS::psCircle};
    for (const TGroupCase& g : groups) {
        const auto& group = settings.Group(g.Group);
        ASSERT_EQ(group.size(), 13u);
        for (int n = 0; n < 13; ++n) {
            const TKCustomLineSeries& a = *group[static_cast<std::size_t>(n)];
            EXPECT_EQ(a.Title, g.Prefix + std::to_string(2 * n + 1));
            EXPECT_EQ(a.ID(), g.FirstID + n);
            EXPECT_EQ(a.Color, g.IsF ? FrequencySeriesColor(n) : DissipationSeriesColor(n));
            EXPECT_EQ(a.LinePen.Visible, g.Line);
            EXPECT_EQ(a.LinePen.Style, g.Line ? TPenStyle::psSolid : TPenStyle::psClear);
            EXPECT_EQ(a.Pointer.Style, pointers[n]);
            EXPECT_TRUE(a.Pointer.Visible);
            EXPECT_EQ(a.SymbolCount(), g.Symbols);
            EXPECT_FALSE(a.ShowMarkText());
            EXPECT_EQ(a.MarkText(), "");
        }
    }
}

// A resonance modelling ID is F or D followed by one or two digits giving the overtone. So "F03"
// is overtone 3, while "F", "F123", "Fx" and "G3" are rejected.
TEST(ResColModelInfoTest, ModelingIDsAndOvertoneEntries)
{
    struct TCase {
        const char* ID;
        bool IsRes;
        std::int32_t Overtone;
    };
    const TCase cases[] = {{"F3", true, 3}, {"D11", true, 11}, {"F03", true, 3}, {"F", false, 0}, {"F123", false, 0},
                           {"Fx", false, 0}, {"Time", false, 0}, {"G3", false, 0}, {"", false, 0}};
    for (const TCase& c : cases) {
        std::int32_t overtone = 0;
        EXPECT_EQ(IsResModelingID(c.ID, overtone), c.IsRes) << c.ID;
        if (c.IsRes) {
            EXPECT_EQ(overtone, c.Overtone) << c.ID;
        }
    }
    // Odd overtones 1 to 25 map to (overtone - 1) / 2, for example 25 to 12. Overtone 27 and the
    // even values 0 and 2 give entry 0.
    const std::pair<int, int> entries[] = {{1, 0}, {3, 1}, {5, 2}, {25, 12}, {27, 0}, {0, 0}, {2, 0}, {-5, -3}};
    for (auto [overtone, entry] : entries) EXPECT_EQ(OvertoneEntry(overtone), entry) << overtone;

    // A column tagged "D5" with model type 2 reads as a dissipation fit of overtone 5 on sensor 2.
    // These fields choose the group, the entry and the line style of a new curve.
    TPlotDocument doc(1, 1);
    doc.Col(1).SetModelingID("D5");
    doc.Col(1).SetXtal(2);
    doc.Col(1).SetModelType(2);
    const TResColModelInfo info = GetResColModelInfo(doc.Col(1));
    EXPECT_TRUE(info.IsResCol);
    EXPECT_FALSE(info.IsF);
    EXPECT_TRUE(info.IsFit);
    EXPECT_EQ(info.Overtone, 5);
    EXPECT_EQ(info.Xtal, 2);
}

// A plot window in miniature: its chart, its curves and its appearances.
class DefaultAppearanceTest : public ::testing::Test {
protected:
    DefaultAppearanceTest() : Doc(12, 3) {}

    // Each new curve plots the given column against column 1 and takes the column name unless a
    // title is given. It joins the chart and is added to the list before its default appearance is
    // chosen from the column's model information.
    TKColFastLineSeries& AddCurve(std::int32_t ycol, const std::string& title = {})
    {
        auto s = std::make_unique<TKColFastLineSeries>();
        s->SetXYColumns(&Doc.Col(1), &Doc.Col(ycol));
        s->Title = title.empty() ? Doc.Col(ycol).Name() : title;
        s->SetParentChart(&Chart);
        TKColFastLineSeries& curve = Curves.Add(std::move(s));
        SetColSeriesPropsFromColModelType(Settings, Curves, curve);
        return curve;
    }
    void Tag(std::int32_t col, const char* id, std::int32_t xtal, std::int32_t modelType = 0)
    {
        Doc.Col(col).SetModelingID(id);
        Doc.Col(col).SetXtal(xtal);
        Doc.Col(col).SetModelType(modelType);
    }

    TPlotDocument Doc;
    TFakeChart Chart{100, 100};
    TKColFastLineSeriesList Curves;
    TKSeriesSettingsEx Settings;
};

// Untagged columns take the first normal code no curve uses: 1000, then 1001. Once the curve
// holding 1000 is deleted, the next curve reuses 1000.
TEST_F(DefaultAppearanceTest, PlainCurvesTakeTheFirstUnusedNormalAppearance)
{
    TKColFastLineSeries& first = AddCurve(2, "mine");
    EXPECT_EQ(first.ID(), 1000);
    EXPECT_EQ(first.Title, "mine");  // the curve keeps its title
    EXPECT_EQ(first.Color, RGBColor(255, 0, 0));
    EXPECT_TRUE(first.LinePen.Visible);
    EXPECT_EQ(first.Pointer.Style, PS::psNothing);
    TKColFastLineSeries& second = AddCurve(3);
    EXPECT_EQ(second.ID(), 1001);
    EXPECT_EQ(second.Color, RGBColor(0, 128, 0));
    Curves.Delete(0);
    TKColFastLineSeries& third = AddCurve(4);
    EXPECT_EQ(third.ID(), 1000);

    // Explicit indices wrap around the 20 appearances.
    TKCustomLineSeries loose;
    // 23 - 20 = 3, so entry 3 and ID 1003.
    Settings.AssignNormalSeries(loose, 23);
    EXPECT_EQ(loose.ID(), 1003);
    // All 20 codes in use: a random one.
    for (std::int32_t c = 5; c <= 12; ++c) AddCurve(c);
    std::vector<std::unique_ptr<TKLineSeries>> more;
    for (int i = 0; i < 10; ++i) {
        more.push_back(std::make_unique<TKLineSeries>());
        more.back()->SetParentChart(&Chart);
        Settings.AssignNormalSeries(*more.back(), -1);
    }
    std::set<std::int32_t> ids;
    for (int k = 0; k < Chart.SeriesCount(); ++k) ids.insert(dynamic_cast<TKCustomLineSeries&>(Chart.Series(k)).ID());
    EXPECT_EQ(ids.size(), 20u);
    TKLineSeries extra;
    extra.SetParentChart(&Chart);
    Settings.AssignNormalSeries(extra, -1);
    EXPECT_GE(extra.ID(), 1000);
    EXPECT_LE(extra.ID(), 1019);
}

// Overtone 5 selects entry (5 - 1) / 2 = 2 of the F group: ID 2002, the row 2 gradient colour and
// the circle pointer. A second F5 curve on sensor 2 gets the same code but a dashed line. The
// first curve keeps its solid line and its right axis.
TEST_F(DefaultAppearanceTest, FrequencyCurvesTakeTheirOvertoneAndSensorLook)
{
    Tag(2, "F5", 1);
    Tag(3, "F5", 2);
    TKColFastLineSeries& s1 = AddCurve(2);
    s1.SetVertAxis(TVertAxis::aRightAxis);
    EXPECT_EQ(s1.ID(), 2002);
    EXPECT_EQ(s1.Color, RGBColor(11, 38, 214));
    EXPECT_EQ(s1.Pointer.Style, PS::psCircle);
    EXPECT_EQ(s1.SymbolCount(), 10);
    EXPECT_EQ(s1.LinePen.Style, TPenStyle::psSolid);

    TKColFastLineSeries& s2 = AddCurve(3);
    EXPECT_EQ(s2.ID(), 2002);
    EXPECT_EQ(s2.LinePen.Style, TPenStyle::psDash);
    EXPECT_EQ(s1.LinePen.Style, TPenStyle::psSolid);
    EXPECT_EQ(s1.VertAxis(), TVertAxis::aRightAxis);

    // A fit of F3: symbols at every point, no line, rectangles.
    Tag(4, "F3", 1, 2);
    TKColFastLineSeries& fit = AddCurve(4);
    EXPECT_EQ(fit.ID(), 3001);
    EXPECT_EQ(fit.SymbolCount(), 0);
    EXPECT_FALSE(fit.LinePen.Visible);
    EXPECT_EQ(fit.Pointer.Style, PS::psRectangle);

    // Overtone 27 uses the entry of overtone 1; D columns the D groups.
    Tag(5, "D27", 1);
    EXPECT_EQ(AddCurve(5).ID(), 4000);
}

// With the overtone given as 3, only the sensor number and the fit flag change the line style in
// the table below. Fits keep a style but hide the line.
TEST_F(DefaultAppearanceTest, SensorsAreToldApartByLineStyle)
{
    struct TCase {
        bool Fit;
        std::int32_t Xtal;
        TPenStyle Style;
    };
    const TCase cases[] = {
        {false, 1, TPenStyle::psDash},  {false, 2, TPenStyle::psDash}, {false, 3, TPenStyle::psDot},
        {false, 4, TPenStyle::psDashDot}, {false, 5, TPenStyle::psDashDotDot}, {false, 6, TPenStyle::psSolid},
        {true, 1, TPenStyle::psSolid},
        {true, 2, TPenStyle::psDash},   {true, 4, TPenStyle::psDashDot}, {true, 6, TPenStyle::psDash},
        {false, 0, TPenStyle::psSolid},  // no sensor: the appearance's own style
    };
    for (const TCase& c : cases) {
        TKCustomLineSeries curve;
        Settings.AssignResSeries(curve, 3, c.Xtal, true, c.Fit, true);
        EXPECT_EQ(curve.LinePen.Style, c.Style) << c.Fit << " sensor " << c.Xtal;
        EXPECT_EQ(curve.LinePen.Visible, !c.Fit);
    }
    TKCustomLineSeries untouched;
    untouched.SetID(77);
    // A negative overtone leaves the series as it was, including the ID set before.
    Settings.AssignResSeries(untouched, -5, 1, true, false, false);
    EXPECT_EQ(untouched.ID(), 77);
}

// Both curves carry code 2001, the ID of entry 1 of the F group, "F_3". Applying copies colour and
// line style from the appearance with the same code and leaves the curve's title alone. With two
// curves sharing that code, only a, the earlier one, is changed.
TEST_F(DefaultAppearanceTest, ApplyingAndTakingAppearancesGoByCode)
{
    TKColFastLineSeries& a = AddCurve(2, "a");
    TKColFastLineSeries& b = AddCurve(3, "b");
    a.SetID(2001);
    b.SetID(2001);
    a.Color = b.Color = clBlack;
    TKCustomLineSeries& f3 = *Settings.Freqs()[1];
    f3.Color = RGBColor(1, 1, 1);
    f3.LinePen.Style = TPenStyle::psDot;

    Settings.ApplySettingsToPlottedSeries(Chart);
    EXPECT_EQ(a.Color, RGBColor(1, 1, 1));
    EXPECT_EQ(a.LinePen.Style, TPenStyle::psDot);
    EXPECT_EQ(a.Title, "a");
    EXPECT_EQ(b.Color, clBlack);

    // Taking: the last curve bearing a code wins; the appearance keeps its
    // title.
    a.Color = RGBColor(2, 2, 2);
    b.Color = RGBColor(3, 3, 3);
    TKColFastLineSeries& plain = AddCurve(4, "plain");
    // A curve with ID 0 carries no code and is skipped. b, added after a, supplies the colour 3,
    // 3, 3, and the appearance keeps its ID 2001 as well as its title.
    plain.SetID(0);
    Settings.GetSettingsFromPlottedSeries(Chart);
    EXPECT_EQ(f3.Color, RGBColor(3, 3, 3));
    EXPECT_EQ(f3.Title, "F_3");
    EXPECT_EQ(f3.ID(), 2001);
}

// Saving and reading back gives the changed entries again. With false as the second argument,
// stored titles replace the current ones, so "kept?" becomes the saved "Default series 1".
TEST(SeriesSettingsStreamTest, RoundTripAndPartialGroups)
{
    TKSeriesSettingsEx written;
    written.Normals()[3]->Color = RGBColor(9, 8, 7);
    written.DFits()[12]->SetSymbolCount(5);
    TMemoryStream stream;
    written.SaveToStream(stream);
    stream.Seek(0);
    TKSeriesSettingsEx read;
    read.Normals()[0]->Title = "kept?";
    read.ReadFromStream(stream, false);
    EXPECT_EQ(stream.Remaining(), 0);
    EXPECT_EQ(read.Normals()[3]->Color, RGBColor(9, 8, 7));
    EXPECT_EQ(read.DFits()[12]->SymbolCount(), 5);
    EXPECT_EQ(read.Normals()[0]->Title, "Default series 1");

    // A normal group of 5 changes only the first 5 appearances.
    TMemoryStream partial;
    WriteBlockHeader(2322, 0, partial);
    WriteBlockHeader(2333, 0, partial);
    WriteInteger(5, partial);
    TKCustomLineSeries dark;
    dark.Color = clBlack;
    dark.SetID(1000);
    dark.Title = "dark";
    for (int i = 0; i < 5; ++i) dark.SaveToStream(partial);
    for (int g = 1; g < 5; ++g) {
        WriteBlockHeader(2333, 0, partial);
        WriteInteger(0, partial);
    }
    partial.Seek(0);
    TKSeriesSettingsEx target;
    // With true, the current titles are kept, so the five entries turn black but keep "Default
    // series N".
    target.ReadFromStream(partial, true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(target.Normals()[static_cast<std::size_t>(i)]->Color, clBlack);
        EXPECT_EQ(target.Normals()[static_cast<std::size_t>(i)]->Title, "Default series " + std::to_string(i + 1));
    }
    EXPECT_EQ(target.Normals()[5]->Color, NormalSeriesColor(5));
    EXPECT_EQ(target.Normals()[5]->ID(), 1005);

    // More appearances than the group holds are read past.
    TMemoryStream surplus;
    WriteBlockHeader(2322, 0, surplus);
    WriteBlockHeader(2333, 0, surplus);
    WriteInteger(21, surplus);
    for (int i = 0; i < 21; ++i) dark.SaveToStream(surplus);
    for (int g = 1; g < 5; ++g) {
        WriteBlockHeader(2333, 0, surplus);
        WriteInteger(0, surplus);
    }
    surplus.Seek(0);
    target.ReadFromStream(surplus, false);
    EXPECT_EQ(surplus.Remaining(), 0);
    EXPECT_EQ(target.Normals()[19]->Title, "dark");

    TMemoryStream wrong;
    // An outer header whose second field is 1 instead of 0 is refused with an "Unimplemented
    // version" exception.
    WriteBlockHeader(2322, 1, wrong);
    wrong.Seek(0);
    EXPECT_THROW_TEXT(target.ReadFromStream(wrong, false), EFileParserException, "Unimplemented version");
}

// A tag packs kind, fit, axis and index as decimal digits: kind 2, fit 1, axis 1, index 2 give
// 21102. The double-Y slot is fit * 10 + axis * 5 + index, so 17. For the other kinds the slot is
// fit * 10 + index, so 10004 gives 4. Out-of-range parts and unknown tags give -99.
TEST(LegacyTemplateTagsTest, CodesAndSlots)
{
    EXPECT_EQ(LegacyTemplateTag(kLegacyDoubleYKind, 1, 1, 2), 21102);
    EXPECT_EQ(LegacyTemplateSlot(21102), 17);
    EXPECT_EQ(LegacyTemplateTag(kLegacyScatterKind, 0, 0, 4), 10004);
    EXPECT_EQ(LegacyTemplateSlot(10004), 4);
    EXPECT_EQ(LegacyTemplateTag(kLegacyLineKind, 0, 0, 100), -99);
    EXPECT_EQ(LegacyTemplateTag(10, 0, 0, 1), -99);
    EXPECT_EQ(LegacyTemplateTag(0, 0, 10, 1), -99);
    // 1107 reads as kind 0, fit 1, axis 1, index 7, so the slot is 10 + 7 = 17.
    EXPECT_EQ(LegacyTemplateSlot(1107), 17);   // line kind: the axis digit is ignored
    EXPECT_EQ(LegacyTemplateSlot(2003), -99);  // fit digit 2
    EXPECT_EQ(LegacyTemplateSlot(30001), -99); // kind 3
    EXPECT_EQ(LegacyTemplateSlot(-99), -99);
    // Every slot of the three templates survives the round trip.
    for (int kind = 0; kind <= 2; ++kind) {
        for (int slot = 0; slot < 20; ++slot) {
            const int fit = slot / 10;
            const int axis = kind == kLegacyDoubleYKind ? slot % 10 / 5 : 0;
            const int index = kind == kLegacyDoubleYKind ? slot % 5 : slot % 10;
            EXPECT_EQ(LegacyTemplateSlot(LegacyTemplateTag(kind, fit, axis, index)), slot) << kind << " " << slot;
        }
    }
}

}  // namespace
}  // namespace kelvix
