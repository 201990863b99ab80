/*
 * Checks that TPlotExModel writes plots and templates to disk and reads them back, and how it
 * reads older and damaged streams. A plot file is read as an appearance block
 * (ReadAllPropertiesFromStream) followed by a plot data block (ReadPlotDataFromStream) holding
 * copies of the documents the curves draw from, then the curves with the identities of their
 * columns; a template is the appearance block alone. The round-trip tests save a model built on
 * the fixture document and load it into a second model on a fresh chart. Later tests feed byte
 * streams built with TBytes, so each stored version and each error is reached directly, and the
 * last test drives the save dialogs through scripted prompts.
 */
#include "plot/files/PlotFile.h"

#include <gtest/gtest.h>

#include "PlotDataTestSupport.h"
#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"
#include "plot/chart/Chart.h"

namespace kelvix::testing {
namespace {

class PlotFileTest : public PlotDataTest {
protected:
    // Six rows in five columns; "Other" carries no tag, and "F3 fit" shares the F3 tag with model
    // type 2, and its curve counts as a fit curve.
    PlotFileTest() { Fill(Doc, {{"Time", "Time"}, {"F3", "F3"}, {"Other"}, {"D3", "D3"}, {"F3 fit", "F3", 2}}, 6); }

    // The plot of F3 (left) and D3 (right) against Time.
    void PlotFAndD(TPlotExModel& model)
    {
        model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3"), TVertAxis::aLeftAxis);
        // Only this curve gets a title of its own.
        model.AddCurve(Col(Doc, "Time"), Col(Doc, "D3"), TVertAxis::aRightAxis, "Dissipation");
    }

    TGridData Doc;
    TChart Chart;
};

std::vector<std::string> ColumnNames(const TDataColumns& columns)
{
    std::vector<std::string> names;
    // Column indices run from 1 to ColCount.
    for (std::int32_t c = 1; c <= columns.ColCount(); ++c) names.push_back(columns.GetName(c));
    return names;
}

TEST_F(PlotFileTest, PlotFileHoldsExactlyTheColumnsOfItsCurves)
{
    TPlotExModel model(Chart);
    PlotFAndD(model);
    const std::string file = Path("plot.ktp");
    // Saving clears the modified flag and records the name it saved under.
    model.SaveToFile(file);
    EXPECT_FALSE(model.FModified);
    EXPECT_EQ(model.FFileName, file);

    // Past the header and the appearance block: one document holding Time,
    // F3 and D3 in document order, with every row and the stored identities.
    auto stream = OpenTaggedFile(file);
    // The appearance block has to be read through before the plot data block can be reached.
    TChart otherChart;
    TPlotExModel reader(otherChart);
    reader.ReadAllPropertiesFromStream(*stream);
    // The plot data block is read at version 3 and holds one document.
    EXPECT_EQ(ReadBlockHeader(3211, 3, *stream), 3);
    EXPECT_EQ(ReadInteger(*stream), 1);
    TGridData copy;
    copy.DataColumns().ReadFromStream(*stream, true, true);
    // Other and F3 fit are left out because no curve draws them.
    EXPECT_EQ(ColumnNames(copy.DataColumns()), (std::vector<std::string>{"Time", "F3", "D3"}));
    EXPECT_EQ(copy.DataRowCount(), 6);
    for (const char* name : {"Time", "F3", "D3"}) {
        EXPECT_TRUE(Col(copy, name).IsIdentical(Col(Doc, name).ID())) << name;
    }
}

TEST_F(PlotFileTest, ReopenedPlotDrawsAllRowsOfItsOwnCopies)
{
    TPlotExModel model(Chart);
    // Row 5 is marked and the selection covers rows 2 and 3, so before saving each curve draws
    // only 2 rows.
    Doc.DataColumns().SetRowTag(5, TRowTag::rtMarked);
    Doc.SetGridSelection({1, 2, Doc.ColCount(), 3});  // rows 2..3 over all columns
    PlotFAndD(model);
    ASSERT_EQ(model.FColSeriesList.Items(0).IncludedRowsCount(), 2);
    // Every setting below differs from its default, so each one shows whether it survived the
    // round trip.
    model.FUseTimeFormatForXAxis = true;
    model.FAutoSortSeriesOrder = false;
    model.FCopyPlotStyle = 3;
    model.FFitSeriesEnabled = false;
    model.FUseCrop = true;
    // Wide crop limits with a Y2 minimum of -5; only the stored values are compared after loading.
    model.FCropXMax = model.FCropY1Max = model.FCropY2Max = 1e9;
    model.FCropXMin = model.FCropY1Min = -1e9;
    model.FCropY2Min = -5;
    model.FSameXPixDrawingStyle = TSameXPixDrawingStyle::sxpdMinAndMax;
    model.FColSeriesList.Items(1).Color = 0x123456;
    model.FColSeriesSettings.AssignResSeries(model.FColSeriesList.Items(0), 3, 1, true, false, false);
    model.FColSeriesList.Items(1).SetSameXPixDrawingStyle(TSameXPixDrawingStyle::sxpdFirstValue);
    model.SaveToFile(Path("plot.ktp"));

    TChart chart2;
    TPlotExModel loaded(chart2);
    loaded.LoadFromFile(Path("plot.ktp"));
    EXPECT_FALSE(loaded.FModified);
    EXPECT_TRUE(loaded.FSavedPlot);
    EXPECT_TRUE(loaded.FFileName.empty());  // its first Save asks for a name
    ASSERT_EQ(loaded.FGridDataList.size(), 1u);
    ASSERT_EQ(loaded.StoredGridData().size(), 1u);
    TGridData& copy = *loaded.FGridDataList[0];
    // The curves bind to a new document read from the file, not to the one that was plotted.
    EXPECT_NE(&copy, &Doc);
    // The marked tag of row 5 is stored with the copy.
    EXPECT_TRUE(copy.DataColumns().GetMarked(5));

    ASSERT_EQ(loaded.FColSeriesList.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TKColFastLineSeries& before = model.FColSeriesList.Items(i);
        const TKColFastLineSeries& after = loaded.FColSeriesList.Items(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(after.GridData(), &copy);
        EXPECT_TRUE(after.XCol()->IsIdentical(before.XColID()));
        EXPECT_TRUE(after.YCol()->IsIdentical(before.YColID()));
        EXPECT_EQ(after.Title, before.Title);
        EXPECT_EQ(after.Color, before.Color);
        EXPECT_EQ(after.ID(), before.ID());
        EXPECT_EQ(after.LinePen, before.LinePen);
        EXPECT_EQ(after.Pointer, before.Pointer);
        EXPECT_EQ(after.VertAxis(), before.VertAxis());
        EXPECT_EQ(after.StoredSameXPixDrawingStyle(), before.StoredSameXPixDrawingStyle());
        EXPECT_EQ(after.ParentChart(), &chart2);
        // Values are compared row by row over all 6 rows.
        for (std::int32_t r = 1; r <= 6; ++r) EXPECT_EQ(after.YCol()->GetValueAsDouble(r), before.YCol()->GetValueAsDouble(r));
        // Every row of the stored document, whatever the selection was.
        EXPECT_EQ(after.IncludedRowsCount(), 6);
    }
    EXPECT_TRUE(loaded.FUseTimeFormatForXAxis);
    EXPECT_FALSE(loaded.FAutoSortSeriesOrder);
    EXPECT_EQ(loaded.FCopyPlotStyle, 3);
    EXPECT_FALSE(loaded.FFitSeriesEnabled);
    // Not set before saving, so it keeps its default.
    EXPECT_TRUE(loaded.FNormalSeriesEnabled);
    EXPECT_TRUE(loaded.FUseCrop);
    EXPECT_EQ(loaded.FCropXMax, 1e9);
    EXPECT_EQ(loaded.FCropY2Min, -5);
    EXPECT_EQ(loaded.FSameXPixDrawingStyle, TSameXPixDrawingStyle::sxpdMinAndMax);

    // A model that already shows documents cannot take a plot file.
    auto again = OpenTaggedFile(Path("plot.ktp"));
    loaded.ReadAllPropertiesFromStream(*again);
    EXPECT_THROW_TEXT(loaded.ReadPlotDataFromStream(*again), EAssertionFailed, "The plot must not hold any data yet (FPlotEx)");
}

TEST_F(PlotFileTest, CurvesOfTwoDocumentsBindToTheirOwnCopies)
{
    TGridData second;
    // Three rows named "Data 2", plotted before the fixture document so that it becomes the first
    // stored document.
    Fill(second, {{"t"}, {"y"}}, 3, "Data 2");
    TPlotExModel model(Chart);
    model.AddCurve(Col(second, "t"), Col(second, "y"), TVertAxis::aLeftAxis);
    PlotFAndD(model);
    model.SaveToFile(Path("two.ktp"));

    TChart chart2;
    TPlotExModel loaded(chart2);
    loaded.LoadFromFile(Path("two.ktp"));
    // Documents are stored in the order their first curve was added.
    ASSERT_EQ(loaded.FGridDataList.size(), 2u);
    EXPECT_EQ(ColumnNames(loaded.FGridDataList[0]->DataColumns()), (std::vector<std::string>{"t", "y"}));
    EXPECT_EQ(ColumnNames(loaded.FGridDataList[1]->DataColumns()), (std::vector<std::string>{"Time", "F3", "D3"}));
    ASSERT_EQ(loaded.FColSeriesList.Count(), 3);
    EXPECT_EQ(loaded.FColSeriesList.Items(0).GridData(), loaded.FGridDataList[0]);
    EXPECT_EQ(loaded.FColSeriesList.Items(1).GridData(), loaded.FGridDataList[1]);
    // The third curve, D3 against Time, still comes from the copy of the fixture document.
    EXPECT_EQ(loaded.FColSeriesList.Items(2).YCol()->Name(), "D3");
}

TEST_F(PlotFileTest, AppearanceAndTemplateRoundTrip)
{
    TPlotExModel model(Chart);
    // Each change below lives in the appearance block, so each shows whether the template carries
    // it.
    model.SetWindowRect({11, 22, 333, 444});
    Chart.Title = "Shifts";
    Chart.LeftAxis().Automatic = false;
    Chart.LeftAxis().SetMinMax(-50, 10);
    Chart.BottomAxis().Logarithmic = true;
    Chart.RightAxis().Title = "D";
    model.FChartAppearance.Legend.Visible = false;
    model.FChartAppearance.Legend.Alignment = TLegendAlignment::laBottom;
    model.FChartAppearance.TitleFont = {"Courier", 14, false, clRed};
    model.FChartAppearance.Axis(TAxisKind::akLeft).GridVisible = true;
    model.FChartAppearance.Axis(TAxisKind::akLeft).GridPen = {clGreen, 2, TPenStyle::psDashDot, true};
    model.FChartAppearance.Frame.MarginTop = 17;
    // Normal series style 0, later given to the target's curve through AssignNormalSeries.
    model.FColSeriesSettings.Normals()[0]->Color = 0xABCDEF;
    model.FColSeriesSettings.DFits()[12]->Pointer.HorizSize = 9;
    // Arrows show only beside a curve.
    model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3"), TVertAxis::aLeftAxis);
    model.FMarkedRowsSeries.SetVisible(true);
    ASSERT_TRUE(model.FMarkedRowsSeries.GetVisible());
    // Saving a template records its name as the model's template.
    model.SavePlotTemplateEx(Path("look.kpt"));
    EXPECT_EQ(model.FPlotTemplate, Path("look.kpt"));

    // A template is the appearance block alone.
    {
        auto stream = OpenTaggedFile(Path("look.kpt"));
        TChart c;
        TPlotExModel probe(c);
        probe.ReadAllPropertiesFromStream(*stream);
        // Nothing follows the appearance block in a template.
        EXPECT_EQ(stream->Remaining(), 0);
    }

    // Applying it keeps the curves and their columns and changes only their
    // look: the plain curve bears code 1000.
    TChart chart2;
    TPlotExModel target(chart2);
    TKColFastLineSeries& curve = target.AddCurve(Col(Doc, "Time"), Col(Doc, "Other"), TVertAxis::aLeftAxis);
    target.FColSeriesSettings.AssignNormalSeries(curve, 0);
    // Cleared so that the flag seen after loading comes from the template alone.
    target.FModified = false;
    target.LoadPlotTemplateEx(Path("look.kpt"));
    EXPECT_TRUE(target.FModified);
    EXPECT_EQ(target.FPlotTemplate, Path("look.kpt"));
    ASSERT_EQ(target.FColSeriesList.Count(), 1);
    // The curve still draws the same column of the fixture document.
    EXPECT_EQ(target.FColSeriesList.Items(0).YCol(), &Col(Doc, "Other"));
    // The colour comes from normal series style 0 of the template.
    EXPECT_EQ(curve.Color, 0xABCDEFu);
    // The template leaves the curve's title as it was.
    EXPECT_EQ(curve.Title, "Other");
    EXPECT_EQ(target.WindowRect(), (TPlotWindowRect{11, 22, 333, 444}));
    EXPECT_EQ(chart2.Title, "Shifts");
    EXPECT_FALSE(chart2.LeftAxis().Automatic);
    EXPECT_EQ(chart2.LeftAxis().Minimum(), -50);
    EXPECT_EQ(chart2.LeftAxis().Maximum(), 10);
    EXPECT_TRUE(chart2.BottomAxis().Logarithmic);
    EXPECT_EQ(chart2.RightAxis().Title, "D");
    EXPECT_EQ(target.FChartAppearance, model.FChartAppearance);
    EXPECT_EQ(target.FColSeriesSettings.DFits()[12]->Pointer.HorizSize, 9);
    EXPECT_TRUE(target.FMarkedRowsSeries.GetVisible());
    // Arrows are visible after the load, so marked rows are not hidden.
    EXPECT_FALSE(target.FHideMarkedRows);

    // A new plot from the template starts without curves, modified.
    TChart chart3;
    TPlotExModel fresh(chart3);
    // With true the template is loaded: the chart takes its title, and the model counts as
    // modified, initialised and asking for a template name on save.
    fresh.InitForm(true, Path("look.kpt"));
    EXPECT_TRUE(fresh.FModified && fresh.FInitialized && fresh.FAskForFileNameWhenSavingPlotTemplate);
    EXPECT_EQ(chart3.Title, "Shifts");
    TChart chart4;
    TPlotExModel empty(chart4);
    // A missing template leaves the chart at its defaults, but its name is still kept.
    empty.InitForm(false, Path("missing.kpt"));
    EXPECT_EQ(chart4.Title, "");
    EXPECT_EQ(empty.FPlotTemplate, Path("missing.kpt"));
}

TEST_F(PlotFileTest, OneCurvePerColumnPair)
{
    TGridData other;
    Fill(other, {{"t"}}, 2);
    TPlotExModel model(Chart);
    TKColFastLineSeries& first = model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3"), TVertAxis::aLeftAxis);
    // Adding the same pair again returns the existing curve and moves it to the new axis rather
    // than adding a second one.
    TKColFastLineSeries& again = model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3"), TVertAxis::aRightAxis);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(model.FColSeriesList.Count(), 1);
    EXPECT_EQ(first.VertAxis(), TVertAxis::aRightAxis);
    // -1 for a pair that has no curve.
    EXPECT_EQ(model.GetColSeriesItemIndexFromCols(Col(Doc, "Time"), Col(Doc, "D3")), -1);
    EXPECT_FALSE(first.IsFit());
    // Unlike the F3 curve, the curve of F3 fit counts as a fit curve.
    EXPECT_TRUE(model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3 fit"), TVertAxis::aLeftAxis).IsFit());
    // X from one document and Y from another is refused.
    EXPECT_THROW_TEXT(model.AddCurve(Col(other, "t"), Col(Doc, "F3"), TVertAxis::aLeftAxis), EAssertionFailed,
                      "X and Y columns must come from the same data window (FPlotEx)");
}

// ---- older versions and damaged files, from hand-built bytes ----------------------------------

// An appearance block with the window block, a chart block of the version
// (with its appearance record) and the default appearances with no
// stored appearance (every group count 0).
TBytes AppearanceBytes(std::uint16_t chartVersion, bool arrowsVisible, const std::string& title)
{
    TBytes b;
    // The window block stores the rectangle 1, 2, 300, 200, read back as the model's window
    // rectangle.
    b.Block(5325, 0).Block(5327, 0).I32(1).I32(2).I32(300).I32(200);
    b.Block(5323, chartVersion);
    // Only chart blocks from version 1 on hold the arrows flag, so version 0 stores nothing here.
    if (chartVersion >= 1) b.U8(arrowsVisible ? 1 : 0);
    // Each font is a name, a size, a flag byte and an integer; each pen is three integers and a
    // flag byte.
    auto font = [&b](const std::string& name, std::int32_t size) { b.Wide(name).I32(size).U8(0).I32(0); };
    auto pen = [&b]() { b.I32(0).I32(1).I32(0).U8(1); };
    b.Block(5324, 0).Wide(title).U8(1);
    font("Arial", 10);
    b.Wide("");
    font("Arial", 8);
    // Three axis records; the second carries the title "F (Hz)", is not automatic and spans -30 to
    // 5, and the reader gives it to the left axis.
    for (int axis = 0; axis < 3; ++axis) {
        b.U8(1).Wide(axis == 1 ? "F (Hz)" : "");
        font("Arial", 8);
        font("Arial", 8);
        b.U8(axis != 1).U8(1).U8(1).F64(axis == 1 ? -30.0 : 0.0).F64(axis == 1 ? 5.0 : 0.0);
        b.U8(0).F64(10.0).U8(0);
        pen();
        pen();
        b.Wide("g:4:1").F64(2.0).F64(98.0);
    }
    b.U8(1).I32(0);
    font("Arial", 8);
    b.U8(1).U8(1);
    pen();
    b.I32(0xFFFFFF);
    b.I32(0xFFFFFF).I32(0xFFFFFF).U8(1);
    pen();
    b.I32(5).I32(5).I32(5).I32(5);
    b.Block(2322, 0);
    // Five appearance groups, each with a count of 0.
    for (int group = 0; group < 5; ++group) b.Block(2333, 0).I32(0);
    return b;
}

struct TPlotDataBytes {
    // Identities of the two stored columns; the curve's columns block names them again so the
    // reader can bind the curve.
    TColumnID TimeID{40000.5, 7};
    TColumnID FID{40000.5, 8};
};

// Plot data of the version: one document (Time, F3 of 3 rows), crop off,
// both kinds enabled, style average, what the version adds, one curve F3
// against Time with an appearance record holding only its title.
TBytes PlotDataBytes(std::uint16_t version, const TPlotDataBytes& ids, std::int32_t style = 2, std::int32_t copyFormat = 4)
{
    TBytes b;
    // Version of the plot data block, then one document.
    b.Block(3211, version).I32(1);
    PlotDataTest::AddColumnSet(b, {{"Time", ids.TimeID, {0, 1, 2}}, {"F3", ids.FID, {-1, -2, -3}}});
    // Crop flag off, then six crop limits of 0.
    b.U8(0);
    for (int i = 0; i < 6; ++i) b.F64(0);
    // Normal and fit curves enabled, then the drawing style; the default 2 is read as sxpdAverage.
    b.U8(1).U8(1).I32(style);
    // Each later version appends one field: the time-format flag (1, so on), the automatic sort
    // flag (0, so off) and the copy format.
    if (version >= 1) b.U8(1);
    if (version >= 2) b.U8(0);
    if (version >= 3) b.I32(copyFormat);
    // One curve, then its appearance record and its columns block.
    b.I32(1);
    b.I32(5).Block(31234, 1).I32(1).Ansi("Title").U8(3).Wide("F3 curve").I32(1);
    b.Block(3212, 0).F64(ids.TimeID.Time).I32(ids.TimeID.Index).F64(ids.FID.Time).I32(ids.FID.Index);
    return b;
}

TEST_F(PlotFileTest, OlderPlotDataVersionsKeepTheWindowsSettings)
{
    for (std::uint16_t version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        TBytes bytes = PlotDataBytes(version, {});
        TMemoryStream stream = bytes.Stream();
        TChart chart;
        TPlotExModel model(chart);
        // Each of these is overwritten only by a version that stores it, so older versions keep
        // the values set here.
        model.FUseTimeFormatForXAxis = false;
        model.FAutoSortSeriesOrder = true;
        model.FCopyPlotStyle = 1;
        model.ReadPlotDataFromStream(stream);
        EXPECT_EQ(stream.Remaining(), 0);
        EXPECT_TRUE(model.FModified);
        // Version 0 leaves false; from version 1 on the stored 1 sets it.
        EXPECT_EQ(model.FUseTimeFormatForXAxis, version >= 1);
        EXPECT_EQ(model.FAutoSortSeriesOrder, version < 2);
        EXPECT_EQ(model.FCopyPlotStyle, version >= 3 ? 4 : 1);
        EXPECT_EQ(model.FSameXPixDrawingStyle, TSameXPixDrawingStyle::sxpdAverage);
        ASSERT_EQ(model.FColSeriesList.Count(), 1);
        const TKColFastLineSeries& curve = model.FColSeriesList.Items(0);
        EXPECT_EQ(curve.Title, "F3 curve");
        // Stored per curve in its record, apart from the model's sxpdAverage.
        EXPECT_EQ(curve.StoredSameXPixDrawingStyle(), TSameXPixDrawingStyle::sxpdFirstValue);
        EXPECT_EQ(curve.XCol()->Name(), "Time");
        EXPECT_EQ(curve.YCol()->Name(), "F3");
        // Row 3 of the stored F3 values -1, -2, -3.
        EXPECT_EQ(curve.YCol()->GetValueAsDouble(3), -3);
    }
}

TEST_F(PlotFileTest, ChartBlockVersionZeroHidesTheArrows)
{
    struct TCase {
        std::uint16_t Version;
        bool Visible;
    } cases[] = {{0, true}, {1, false}, {1, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Version);
        // Version 0 paired with arrows meant visible shows that the flag is not read at all.
        TBytes bytes = AppearanceBytes(c.Version, c.Visible, "Old");
        TMemoryStream stream = bytes.Stream();
        TChart chart;
        TPlotExModel model(chart);
        model.AddCurve(Col(Doc, "Time"), Col(Doc, "F3"), TVertAxis::aLeftAxis);
        // Set visible first, so a hidden result can only come from the stream.
        model.FMarkedRowsSeries.SetVisible(true);
        model.ReadAllPropertiesFromStream(stream);
        EXPECT_EQ(stream.Remaining(), 0);
        const bool shown = c.Version >= 1 && c.Visible;
        EXPECT_EQ(model.FMarkedRowsSeries.GetVisible(), shown);
        // FHideMarkedRows ends as the inverse of the arrows' visibility in every case.
        EXPECT_EQ(model.FHideMarkedRows, !shown);
        EXPECT_EQ(chart.Title, "Old");
        EXPECT_EQ(chart.LeftAxis().Title, "F (Hz)");
        EXPECT_FALSE(chart.LeftAxis().Automatic);
        EXPECT_EQ(chart.LeftAxis().Minimum(), -30.0);
        EXPECT_EQ(model.WindowRect(), (TPlotWindowRect{1, 2, 300, 200}));
    }
}

TEST_F(PlotFileTest, DamagedPlotFilesRaiseTheStreamErrors)
{
    const TPlotDataBytes ids;
    struct TCase {
        const char* What;
        std::vector<std::uint8_t> Bytes;
        const char* Text;
    };
    // Copies the stream and replaces one byte at a fixed offset, counted from the start or the end
    // of a good version 3 stream.
    auto patched = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    const std::vector<std::uint8_t> good = PlotDataBytes(3, ids).Data();
    // The curve's columns block names an identity that is not stored.
    std::vector<std::uint8_t> unknown = good;
    unknown[unknown.size() - 4] = 99;
    const TCase cases[] = {
        {"newer plot data", patched(good, 2, 4), "Unimplemented version"},
        {"other block", patched(good, 0, 0x8A), "Expected \"3211\" but read \"3210\" when parsing stream"},
        {"unknown curve column", unknown, "A curve of the plot refers to a column that is not in the file"},
        {"drawing style", PlotDataBytes(3, ids, 6).Data(), "Unimplemented drawing style"},
        {"newer curve columns", patched(good, good.size() - 26, 1), "Unimplemented version"},
        {"line style", patched(good, good.size() - 32, 9), "Unknown line style"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream stream(c.Bytes);
        TChart chart;
        TPlotExModel model(chart);
        // The model keeps no curve or document from a stream it could not read.
        EXPECT_THROW_TEXT(model.ReadPlotDataFromStream(stream), Exception, c.Text);
        EXPECT_EQ(model.FColSeriesList.Count(), 0);
        EXPECT_TRUE(model.FGridDataList.empty());
    }

    // A version 1 appearance stream with arrows visible, patched one byte at a time below.
    const std::vector<std::uint8_t> look = AppearanceBytes(1, true, "").Data();
    const TCase appearance[] = {
        {"newer appearance block", patched(look, 2, 1), "Unimplemented version"},
        {"newer window block", patched(look, 6, 1), "Unimplemented version"},
        {"newer chart block", patched(look, 26, 2), "Unimplemented version"},
        {"newer chart record", patched(look, 31, 1), "Unimplemented version"},
    };
    for (const TCase& c : appearance) {
        SCOPED_TRACE(c.What);
        TMemoryStream stream(c.Bytes);
        TChart chart;
        TPlotExModel model(chart);
        // Errors in the appearance block come as EFileParserException.
        EXPECT_THROW_TEXT(model.ReadAllPropertiesFromStream(stream), EFileParserException, c.Text);
    }

    // Header checks of the file itself.
    TBytes notOurs;
    // The file ID is right but the header text is not, so the text alone causes the format error.
    notOurs.Raw("Created by Kelvin\r\n").I32(kKelvixFileID);
    WriteFile(Path("bad.ktp"), notOurs.Data());
    TChart chart;
    TPlotExModel model(chart);
    EXPECT_THROW_TEXT(model.LoadFromFile(Path("bad.ktp")), Exception, "\"" + Path("bad.ktp") + "\" does not have the proper format!");
    TBytes otherID;
    // The right header text with another file ID gives the FileID error instead.
    otherID.Raw("Created by Kelvix\r\n").I32(40000);
    WriteFile(Path("id.kpt"), otherID.Data());
    EXPECT_THROW_TEXT(model.LoadPlotTemplateEx(Path("id.kpt")), Exception, "\"" + Path("id.kpt") + "\" does not have the proper FileID");
}

TEST_F(PlotFileTest, StoredCopyFormatOutOfRangeFallsBackToTheDefault)
{
    const struct {
        std::int32_t Stored;
        std::int32_t Used;
    } cases[] = {{0, 0}, {4, 4}, {5, 0}, {-1, 0}, {0x7FFFFFFF, 0}, {-0x7FFFFFFF - 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TBytes bytes = PlotDataBytes(3, {}, 2, c.Stored);
        TMemoryStream stream = bytes.Stream();
        TChart chart;
        TPlotExModel model(chart);
        // Starts at 2 so that a reset to 0 can be told apart from the value left unchanged.
        model.FCopyPlotStyle = 2;
        model.ReadPlotDataFromStream(stream);
        EXPECT_EQ(model.FCopyPlotStyle, c.Used);
        EXPECT_EQ(model.FColSeriesList.Count(), 1);  // the rest of the plot is read as usual
    }
}

TEST_F(PlotFileTest, SaveDialogsChooseThePlotOrTheTemplate)
{
    TPlotExModel model(Chart);
    PlotFAndD(model);
    // The dialog starts at the current file name.
    model.FFileName = Path("old.ktp");
    // Filter index 1 chooses the plot, and the typed name gets the ktp extension added.
    Prompts.QueueSaveFile(Path("typed"), 1);
    EXPECT_TRUE(model.AskToSaveAs(Prompts));
    ASSERT_EQ(Prompts.DialogRequests.size(), 1u);
    const TFileDialogOptions& asked = Prompts.DialogRequests[0];
    EXPECT_EQ(asked.Filter, "Kelvix plot|*.ktp|Kelvix plot template|*.kpt");
    EXPECT_EQ(asked.FilterIndex, 1);
    EXPECT_EQ(asked.DefaultExt, "ktp");
    EXPECT_EQ(asked.Title, "Save plot");
    EXPECT_EQ(asked.FileName, Path("old.ktp"));
    EXPECT_TRUE(asked.OverwritePrompt);
    EXPECT_EQ(model.FFileName, Path("typed.ktp"));
    // The saved file reports plot file version 2.
    EXPECT_EQ(GetPlotFileVersion(Path("typed.ktp")), 2);

    // Filter index 2 saves a template under typed.kpt, leaving the plot's file name and modified
    // flag as they were.
    Prompts.QueueSaveFile(Path("typed"), 2);
    model.FModified = true;
    EXPECT_EQ(model.SaveAsWithDialog(Prompts), TSavedAs::Template);
    EXPECT_EQ(model.FPlotTemplate, Path("typed.kpt"));
    EXPECT_EQ(model.FFileName, Path("typed.ktp"));
    EXPECT_TRUE(model.FModified);
    Prompts.QueueSaveFile(Path("again"), 1);
    EXPECT_EQ(model.SaveAsWithDialog(Prompts), TSavedAs::Plot);
    EXPECT_EQ(model.FFileName, Path("again.ktp"));
    // A cancelled dialog saves nothing.
    Prompts.QueueDialogCancel();
    EXPECT_EQ(model.SaveAsWithDialog(Prompts), TSavedAs::Nothing);

    model.FModified = true;
    Prompts.QueueSaveFile(Path("only"), 1);
    // The template dialog starts at the current template name and offers only the template filter.
    EXPECT_TRUE(model.AskToSavePlotTemplate(Prompts));
    const TFileDialogOptions& tpl = Prompts.DialogRequests.back();
    EXPECT_EQ(tpl.Filter, "Kelvix plot template|*.kpt");
    EXPECT_EQ(tpl.DefaultExt, "kpt");
    EXPECT_EQ(tpl.Title, "Save plot template");
    EXPECT_EQ(tpl.FileName, Path("typed.kpt"));
    EXPECT_EQ(model.FPlotTemplate, Path("only.kpt"));
    EXPECT_TRUE(model.FModified);  // saving a template changes nothing of the plot

    Prompts.QueueDialogCancel();
    // Cancelling returns false.
    EXPECT_FALSE(model.AskToSavePlotTemplate(Prompts));

    EXPECT_EQ(std::string(kSaveTemplateChangesQuestion), "Do you want to save template changes?");
    // Only the file's own name, without its folders, goes into the question.
    EXPECT_EQ(SaveTemplateChangesToQuestion("/a/b/Mine.kpt"), "Do you want to save template changes to \"Mine.kpt\"?");
}

}  // namespace
}  // namespace kelvix::testing
