/*
 * Drives a chart from a plot's rows: a fixed pool of line series slots for 2D curves, a
 * colour-scatter series for 3D and an arrow series for marked rows. InitForm loads the template
 * and a companion chart file, sets the axes, then BuildCurves assigns slots to Y columns and
 * FillCurves reads the rows into them; UpdateForm repeats the last two. A click passes through
 * ClickAt to the chart, whose handlers mark or unmark data rows, but only while ArmClick has
 * allowed it and until TakeChange disarms it. Describe gathers the chart back into a description
 * for saving.
 */
#include "plot/data/LegacyPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/base/Clock.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/appearance/LegacyTemplateTags.h"
#include "plot/data/PlotData.h"
#include "plot/data/PlotDefaults.h"

namespace fs = std::filesystem;

namespace kelvix {

namespace {

// Per-kind limit in a single-Y plot: normal curves take slots 0 to 9, fit curves 10 to 19.
constexpr int kNormalSlots = 10;
// Double Y: left normal slots 0 to 4, right normal 5 to 9, left fit 10 to 14, right fit 15 to 19.
constexpr int kDoubleYGroup = 5;
constexpr TColor kArrowColor = RGBColor(0, 255, 0);

std::string General5(double Value)
{
    char buffer[32];
    // Five significant digits: 1234.567 gives "1234.6", 0.000012345 gives "1.2345e-05"; the dot
    // then becomes the user's decimal separator.
    std::snprintf(buffer, sizeof buffer, "%.5g", Value);
    std::string text = buffer;
    if (UserLocale().DecimalSeparator() != '.') std::replace(text.begin(), text.end(), '.', UserLocale().DecimalSeparator());
    return text;
}

}  // namespace

std::string LegacyMouseActionText(TLegacyMouseAction Action)
{
    // lmaNone falls through to the empty text.
    switch (Action) {
        case TLegacyMouseAction::lmaMarkRow:
            return "Add";
        case TLegacyMouseAction::lmaUnmarkRow:
            return "Remove";
        case TLegacyMouseAction::lmaZoom:
            return "Zoom";
        case TLegacyMouseAction::lmaScroll:
            return "Scroll";
        case TLegacyMouseAction::lmaNone:
            break;
    }
    return {};
}

// ---- 3D as a coloured scatter -----------------------------------------------------------------

int TLegacyColorScatterSeries::AddXYZ(std::int32_t Row, double X, double Y, double Z)
{
    // The Z range grows with each value; the first value sets both ends, and Clear empties
    // FZValues so the next add starts afresh.
    if (FZValues.empty()) {
        FZMin = FZMax = Z;
    } else {
        FZMin = std::min(FZMin, Z);
        FZMax = std::max(FZMax, Z);
    }
    FZValues.push_back(Z);
    // Z is kept in its own list, so FZValues[i] belongs to point i only because this series never
    // reorders its points.
    return AddDataRow(Row, X, Y);
}

TColor TLegacyColorScatterSeries::ColorOfZ(double Z) const
{
    // t scales Z into 0..1: range 0..10 and Z 2.5 give t 0.25, red 64 and blue 191; equal ends
    // give t 0.5, so every point gets red and blue 128.
    const double t = FZMax > FZMin ? std::clamp((Z - FZMin) / (FZMax - FZMin), 0.0, 1.0) : 0.5;
    return RGBColor(static_cast<int>(std::lround(255 * t)), 0, static_cast<int>(std::lround(255 * (1.0 - t))));
}

void TLegacyColorScatterSeries::Clear()
{
    // Both lists are cleared together to stay parallel.
    TKLineSeries::Clear();
    FZValues.clear();
}

void TLegacyColorScatterSeries::DrawValues(TChartCanvas& Canvas)
{
    // Draws only symbols, each coloured by its Z; no line and no marks.
    for (int i = 0; i < Count(); ++i) {
        const TColor color = ColorOfZ(FZValues[static_cast<std::size_t>(i)]);
        const TChartPen pen{color, 1, TPenStyle::psSolid, true};
        const TChartBrush brush{color, TBrushStyle::bsSolid};
        const TSeriesPointerStyle style =
            Pointer.Style == TSeriesPointerStyle::psNothing ? TSeriesPointerStyle::psRectangle : Pointer.Style;
        DrawPointerShape(Canvas, style, CalcXPos(i), CalcYPos(i), std::max(Pointer.HorizSize, 2), std::max(Pointer.VertSize, 2), pen,
                         brush);
    }
}

// ---- the plot ------------------------------------------------------------------------------------

TLegacyPlot::TLegacyPlot(TPlotData& Plot) : FPlot(Plot), FPlotType(Plot.PlotSettings().PlotType())
{
    // The slots are created once and reused by every rebuild, keeping their handlers and template
    // settings.
    for (auto& slot : FSlots) slot = std::make_unique<TKLineSeries>();
    FSurface = std::make_unique<TLegacyColorScatterSeries>();
    // Points keep the order of the rows, as their rows and colours do.
    FSurface->XValuesOrdered = false;
    FArrows = std::make_unique<TArrowSeries>();
    FChart.LeftAxis().OnGetLabel = &ZeroLabel;
    FChart.RightAxis().OnGetLabel = &ZeroLabel;
    FChart.BottomAxis().OnGetLabel = &ZeroLabel;
    // The arrows run across the left axis' whole range at their X.
    FChart.OnBeforeDrawSeries = [this](TChartCanvas&) {
        // Runs just before drawing, so the arrows span the axis range as finally settled, not the
        // one current when ReplotArrows ran.
        const double top = FChart.LeftAxis().Maximum();
        const double bottom = FChart.LeftAxis().Minimum();
        for (int i = 0; i < FArrows->Count(); ++i) {
            TChartArrow arrow = FArrows->Arrow(i);
            arrow.StartY = top;
            arrow.EndY = bottom;
            FArrows->SetArrow(i, arrow);
        }
    };
    for (auto& slot : FSlots) {
        slot->OnClick = [this](TChartSeries& Series, int ValueIndex) { OnPointClick(Series, ValueIndex); };
    }
    FArrows->OnClick = [this](TChartSeries&, int ValueIndex) { OnArrowClick(ValueIndex); };
}

TLegacyPlot::~TLegacyPlot()
{
    // Detaches every series so none keeps a link to this chart.
    ClearChart();
}

bool TLegacyPlot::Is3D() const
{
    return FPlotType == k3DPlot;
}

bool TLegacyPlot::IsDoubleY() const
{
    return FPlotType == kDoubleYPlot;
}

std::string TLegacyPlot::Caption() const
{
    return "Plot - " + FPlot.GetName();
}

void TLegacyPlot::ClearChart()
{
    while (FChart.SeriesCount() > 0) FChart.Series(FChart.SeriesCount() - 1).SetParentChart(nullptr);
    FCurves.clear();
}

void TLegacyPlot::ApplyTemplate(const TLegacyChartDescription& Template)
{
    // The whole template is kept, including what no chart object holds, so Describe can write it
    // back.
    FDescription = Template;
    if (Is3D()) {
        // A 3D plot uses only the first series description, for the surface.
        if (!Template.Series.empty()) ApplySeriesDescription(Template.Series.front(), *FSurface);
        return;
    }
    // The first 20 series fill the slots in order; the others stay plain.
    for (int i = 0; i < kLegacySlotCount && i < static_cast<int>(Template.Series.size()); ++i) {
        ApplySeriesDescription(Template.Series[static_cast<std::size_t>(i)], *FSlots[static_cast<std::size_t>(i)]);
    }
}

void TLegacyPlot::ApplyCompanion(const TLegacyChartDescription& Companion)
{
    // The companion replaces titles, footer and axes, and slot settings only for the series it
    // lists.
    FDescription.Title = Companion.Title;
    FDescription.Footer = Companion.Footer;
    for (int a = 0; a < kLegacyAxisCount; ++a) FDescription.Axes[a] = Companion.Axes[a];
    if (Is3D()) {
        if (!Companion.Series.empty()) ApplySeriesDescription(Companion.Series.front(), *FSurface);
        return;
    }
    for (const TLegacySeriesDescription& s : Companion.Series) {
        // Companion series find their slot by tag, not by position; tags outside the slot range
        // are skipped.
        const int slot = LegacyTemplateSlot(s.Tag);
        if (slot >= 0 && slot < kLegacySlotCount) ApplySeriesDescription(s, *FSlots[static_cast<std::size_t>(slot)]);
    }
}

void TLegacyPlot::InitForm(const std::string& TemplateFolder)
{
    ClearChart();
    try {
        ApplyTemplate(LoadLegacyTemplate(TemplateFolder, FPlotType));
    } catch (const Exception& e) {
        Prompts().ShowError(e.what());
        FDescription = TLegacyChartDescription{};
    }
    const std::string companion = FPlot.PlotSettings().GetPlotPropertiesFileName();
    bool read = false;
    try {
        ApplyCompanion(ReadLegacyChartFile(companion, TLegacyChartSource::Settings));
        read = true;
    } catch (const Exception&) {
        read = false;
    }
    // The temporary copy of an opened plot file is read once.
    if (SameText(ExtractFileExt(companion), ".~pp")) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing.
        fs::remove(companion, ec);
    }
    // Without a companion the footer becomes the document name as ExtractNameOnly gives it, a
    // colon and the current date and time, and the title is cleared.
    if (!read) {
        const TGridData* doc = FPlot.PlotDataInterface().GridData();
        FDescription.Footer =
            (doc != nullptr ? ExtractNameOnly(doc->GetName()) : std::string()) + ": " + UserLocale().FormatDateTimeText(Clock().Now());
        FDescription.Title.clear();
    }
    FChart.Title = FDescription.Title;
    // Description axes 0 to 2 are bottom, left and right; axis 3 holds the 3D Z title and has no
    // chart axis.
    TChartAxis* axes[] = {&FChart.BottomAxis(), &FChart.LeftAxis(), &FChart.RightAxis()};
    for (int a = 0; a < 3; ++a) {
        const TLegacyAxisDescription& d = FDescription.Axes[a];
        axes[a]->Title = d.Title;
        axes[a]->Automatic = d.Automatic;
        axes[a]->AutomaticMinimum = d.Automatic;
        axes[a]->AutomaticMaximum = d.Automatic;
        // A fixed range is only set when the axis is not automatic.
        if (!d.Automatic) axes[a]->SetMinMax(d.Minimum, d.Maximum);
    }
    FChart.RightAxis().Visible = IsDoubleY() || Is3D();
    FArrows->Title = kMarkedXValuesTitle;
    FArrows->ShowInLegend = false;
    FArrows->SetVertAxis(TVertAxis::aLeftAxis);
    FArrows->ArrowHeight = 18;
    FArrows->ArrowWidth = 16;
    FArrows->Color = kArrowColor;
    // Arrows start hidden until ShowMarked or a mark or unmark mouse action turns them on.
    FArrows->SetActive(false);
    // BuildCurves must come first: FillCurves pairs each FCurves entry with a Y or Y2 column
    // position.
    BuildCurves();
    FillCurves();
    FPlot.PlotSettings().SetChanged();
    SetMouseAction(TLegacyMouseAction::lmaNone);
}

void TLegacyPlot::UpdateForm()
{
    // Arrow visibility survives the rebuild, but is forced off for 3D.
    const bool arrows = FArrows->Active();
    ClearChart();
    BuildCurves();
    FillCurves();
    FArrows->SetActive(arrows && !Is3D());
    FPlot.PlotSettings().SetChanged();
}

void TLegacyPlot::BuildCurves()
{
    // Clears again so BuildCurves also works when called on its own.
    ClearChart();
    if (Is3D()) {
        FSurface->SetParentChart(&FChart);
        // 3D plots get only the surface; the arrows stay detached.
        FCurves.push_back(FSurface.get());
        return;
    }
    const TPlotSettings& settings = FPlot.PlotSettings();
    const auto take = [this](int Slot) {
        TKLineSeries& s = *FSlots[static_cast<std::size_t>(Slot)];
        // Points keep row order, so a point's index matches the data rows AddDataRow records in
        // order.
        s.XValuesOrdered = false;
        s.SetParentChart(&FChart);
        FCurves.push_back(&s);
    };
    // Every Y (then Y2) column gets an entry, null when its group is full,
    // so that entry k stands for list position k while filling.
    const auto place = [&take, this](bool Fit, int Group, int& Used, int Limit) {
        if (Used < Limit) {
            // Slot index: the right side's third fit column in a double-Y plot gives 10 + 5 + 2 =
            // 17.
            take((Fit ? 10 : 0) + Group + Used);
        } else {
            // A column past its group's limit gets a null entry but still uses up a position.
            FCurves.push_back(nullptr);
        }
        ++Used;
    };
    if (IsDoubleY()) {
        for (int side = 0; side < 2; ++side) {
            int normal = 0;
            int fit = 0;
            for (const std::int32_t col : side == 0 ? settings.YColumns() : settings.Y2Columns()) {
                const bool isFit = side == 0 ? settings.GetFitY(col) : settings.GetFitY2(col);
                // The counter of the column's kind is passed by reference, so normal and fit
                // columns fill separately.
                place(isFit, side * kDoubleYGroup, isFit ? fit : normal, kDoubleYGroup);
            }
        }
    } else {
        int normal = 0;
        int fit = 0;
        for (const std::int32_t col : settings.YColumns()) {
            const bool isFit = settings.GetFitY(col);
            place(isFit, 0, isFit ? fit : normal, kNormalSlots);
        }
    }
    // Arrows join after the curves, at the end of the chart's list.
    FArrows->Clear();
    FArrows->SetParentChart(&FChart);
}

void TLegacyPlot::FillCurves()
{
    TPlotDataInterface& rows = FPlot.PlotDataInterface();
    const TPlotSettings& settings = FPlot.PlotSettings();
    const std::int32_t x = settings.XColumn();
    // Paired with UnPreparePlot at the end; ReplotArrows sees the plot already prepared and leaves
    // it so.
    rows.PreparePlot();
    TChartAxis& bottom = FChart.BottomAxis();
    // The X column name titles the bottom axis only when neither template nor companion gave one.
    if (bottom.Title.empty()) bottom.Title = rows.GetName(x);
    const std::int32_t n = rows.NumOfRows();
    if (Is3D()) {
        FSurface->Clear();
        // 3D: the first Y2 column is the vertical axis and the first Y column is Z, the colour;
        // rows lacking any of X, Y or Y2 are skipped.
        if (FChart.LeftAxis().Title.empty() && rows.NumOfY2Columns() > 0) FChart.LeftAxis().Title = rows.GetName(rows.GetY2Column(1));
        if (FDescription.Axes[3].Title.empty() && rows.NumOfYColumns() > 0) FDescription.Axes[3].Title = rows.GetName(rows.GetYColumn(1));
        FSurface->Title = rows.NumOfYColumns() > 0 ? rows.GetName(rows.GetYColumn(1)) : std::string();
        for (std::int32_t r = 1; r <= n; ++r) {
            if (!rows.GetHasXValue(r) || !rows.GetHasYValue(1, r) || !rows.GetHasY2Value(1, r)) continue;
            FSurface->AddXYZ(rows.DataRow(r), rows.GetXValueDouble(r), rows.GetY2ValueDouble(1, r), rows.GetYValueDouble(1, r));
        }
    } else {
        // Curve k draws list entry k: the Y columns, then (double Y) the Y2 columns.
        struct TSource {
            TKLineSeries* Curve;
            bool Y2;
            std::int32_t Index;
        };
        std::vector<TSource> sources;
        const std::int32_t ny = static_cast<std::int32_t>(settings.YColumns().size());
        for (std::size_t k = 0; k < FCurves.size(); ++k) {
            const auto index = static_cast<std::int32_t>(k);
            const bool y2 = index >= ny;
            // Entries past the Y columns are Y2 columns; Index is 1-based within its list, so with
            // 3 Y columns entry 4 reads Y2 column 2.
            sources.push_back({FCurves[k], y2, y2 ? index - ny + 1 : index + 1});
        }
        for (const TSource& s : sources) {
            if (s.Curve == nullptr) continue;
            s.Curve->Clear();
            s.Curve->Title = rows.GetName(s.Y2 ? rows.GetY2Column(s.Index) : rows.GetYColumn(s.Index));
        }
        TChartAxis& left = FChart.LeftAxis();
        TChartAxis& right = FChart.RightAxis();
        for (const TSource& s : sources) {
            if (s.Curve == nullptr) continue;
            // The first curve on each side titles its axis when that title is empty.
            if (!s.Y2 && left.Title.empty()) left.Title = s.Curve->Title;
            if (s.Y2 && right.Title.empty()) right.Title = s.Curve->Title;
        }
        for (std::int32_t r = 1; r <= n; ++r) {
            if (!rows.GetHasXValue(r)) continue;
            const double xv = rows.GetXValueDouble(r);
            const std::int32_t dataRow = rows.DataRow(r);
            for (const TSource& s : sources) {
                if (s.Curve == nullptr) continue;
                if (s.Y2) {
                    // A point is added only where the row has a value, so point indices and rows
                    // differ; AddDataRow records the data row for clicks.
                    if (rows.GetHasY2Value(s.Index, r)) s.Curve->AddDataRow(dataRow, xv, rows.GetY2ValueDouble(s.Index, r));
                } else if (rows.GetHasYValue(s.Index, r)) {
                    s.Curve->AddDataRow(dataRow, xv, rows.GetYValueDouble(s.Index, r));
                }
            }
        }
        // Only drawn curves stay in the list.
        FCurves.erase(std::remove(FCurves.begin(), FCurves.end(), nullptr), FCurves.end());
    }
    ReplotArrows();
    rows.UnPreparePlot();
    ++FFills;
    FChart.Invalidate();
}

// ---- marked rows ----------------------------------------------------------------------------------

void TLegacyPlot::ReplotArrows()
{
    // Arrows and FArrowRows are cleared together so arrow i always belongs to FArrowRows[i].
    FArrows->Clear();
    FArrowRows.clear();
    if (Is3D()) return;
    const TGridData* doc = FPlot.PlotDataInterface().GridData();
    if (doc == nullptr) return;
    const TPlotDataInterface& rows = FPlot.PlotDataInterface();
    // Prepares only if nobody has yet, and unprepares only what it prepared.
    const bool prepared = rows.PlotPrepared();
    if (!prepared) FPlot.PlotDataInterface().PreparePlot();
    for (std::int32_t r = 1; r <= rows.NumOfRows(); ++r) {
        if (!rows.GetMarked(r) || !rows.GetHasXValue(r)) continue;
        const double x = rows.GetXValueDouble(r);
        if (std::isnan(x)) continue;
        // The arrow spans the left axis' current range; OnBeforeDrawSeries stretches it again
        // before each draw.
        FArrows->AddArrow(x, FChart.LeftAxis().Maximum(), x, FChart.LeftAxis().Minimum());
        FArrowRows.push_back(r);
    }
    // The arrow keeps the data row, not the plot row: that is what a click changes.
    for (std::int32_t& r : FArrowRows) r = rows.DataRow(r);
    if (!prepared) FPlot.PlotDataInterface().UnPreparePlot();
}

std::int32_t TLegacyPlot::ArrowRow(int ArrowIndex) const
{
    // An out-of-range arrow gives row 0, which MarkDataRow rejects.
    if (ArrowIndex < 0 || ArrowIndex >= static_cast<int>(FArrowRows.size())) return 0;
    return FArrowRows[static_cast<std::size_t>(ArrowIndex)];
}

void TLegacyPlot::ShowMarked()
{
    if (Is3D()) return;
    FArrows->SetActive(true);
    FChart.Invalidate();
}

void TLegacyPlot::HideMarked()
{
    FArrows->SetActive(false);
    // Mark and unmark modes act on arrows and points, so hiding the arrows also leaves those
    // modes.
    if (FMouseAction == TLegacyMouseAction::lmaMarkRow || FMouseAction == TLegacyMouseAction::lmaUnmarkRow) {
        SetMouseAction(TLegacyMouseAction::lmaNone);
    }
    FChart.Invalidate();
}

void TLegacyPlot::SetMouseAction(TLegacyMouseAction Action)
{
    // In 3D these modes are ignored, keeping the previous action and cursors.
    if (Is3D() && (Action == TLegacyMouseAction::lmaMarkRow || Action == TLegacyMouseAction::lmaUnmarkRow)) return;
    // Every cursor goes back to the cross first, then the chosen mode overrides some of them.
    for (auto& slot : FSlots) slot->Cursor = crCross;
    FSurface->Cursor = crCross;
    FArrows->Cursor = crCross;
    FMouseAction = Action;
    if (Action == TLegacyMouseAction::lmaMarkRow) {
        FArrows->SetActive(true);
        // Marking: curves show the add cursor, arrows the default one, the surface keeps the
        // cross.
        for (auto& slot : FSlots) slot->Cursor = crAdd;
        FArrows->Cursor = crDefault;
    } else if (Action == TLegacyMouseAction::lmaUnmarkRow) {
        FArrows->SetActive(true);
        FArrows->Cursor = crRemove;
    }
    FChart.Invalidate();
}

bool TLegacyPlot::MarkDataRow(std::int32_t Row, bool Marked)
{
    TGridData* doc = FPlot.PlotDataInterface().GridData();
    // Row is a 1-based data row.
    if (doc == nullptr || Row < 1 || Row > doc->DataRowCount()) return false;
    // Only a marked row is unmarked (a masked one stays masked).
    if (Marked == (doc->DataColumns().GetRowTag(Row) == TRowTag::rtMarked)) return false;
    // A masked row being marked gets rtMarked, replacing its mask.
    doc->DataColumns().SetRowTag(Row, Marked ? TRowTag::rtMarked : TRowTag::rtNone);
    // The arrows are rebuilt from the new tags.
    doc->Update();
    ReplotArrows();
    FChart.Invalidate();
    return true;
}

void TLegacyPlot::OnPointClick(TChartSeries& Series, int ValueIndex)
{
    // Acts only inside an armed click in mark mode.
    if (!FClickAllowed || FMouseAction != TLegacyMouseAction::lmaMarkRow) return;
    auto* curve = dynamic_cast<TKLineSeries*>(&Series);
    if (curve == nullptr || ValueIndex < 0 || ValueIndex >= curve->Count()) return;
    // The row the point was read from: rows without a value have no point.
    FChanged = MarkDataRow(curve->GetDataRows(ValueIndex), true) || FChanged;
}

void TLegacyPlot::OnArrowClick(int ArrowIndex)
{
    if (!FClickAllowed || FMouseAction != TLegacyMouseAction::lmaUnmarkRow) return;
    // Unmarks the data row the arrow was built from.
    FChanged = MarkDataRow(ArrowRow(ArrowIndex), false) || FChanged;
}

bool TLegacyPlot::ClickAt(int X, int Y, bool LeftButtonWithoutModifier)
{
    // The chart calls the click handlers during FChart.ClickAt, so they only act between ArmClick
    // and TakeChange.
    ArmClick(LeftButtonWithoutModifier);
    if (!Is3D()) FChart.ClickAt(X, Y);
    return TakeChange();
}

void TLegacyPlot::ArmClick(bool LeftButtonWithoutModifier)
{
    // Only a plain left click arms, and never in 3D.
    FClickAllowed = LeftButtonWithoutModifier && !Is3D();
    FChanged = false;
}

bool TLegacyPlot::TakeChange()
{
    FClickAllowed = false;
    const bool changed = FChanged;
    FChanged = false;
    return changed;
}

std::vector<std::string> TLegacyPlot::ReadOut(int X, int Y) const
{
    std::vector<std::string> texts;
    if (Is3D()) return texts;
    const TChartRect& r = FChart.ChartRect();
    // Outside the plot rectangle, edges included as inside, nothing is read out.
    if (X < r.Left || X > r.Right || Y < r.Top || Y > r.Bottom) return texts;
    // CalcPosPoint turns the pixel back into an axis value.
    texts.push_back("X = " + General5(FChart.BottomAxis().CalcPosPoint(X)));
    texts.push_back("Y1 = " + General5(FChart.LeftAxis().CalcPosPoint(Y)));
    // The Y2 value reads the same pixel row on the right axis.
    if (IsDoubleY()) texts.push_back("Y2 = " + General5(FChart.RightAxis().CalcPosPoint(Y)));
    return texts;
}

// ---- chart files ------------------------------------------------------------------------------------

TLegacyChartDescription TLegacyPlot::Describe() const
{
    // Starting from the stored description carries over what the chart does not hold, such as axis
    // 3.
    TLegacyChartDescription d = FDescription;
    d.Title = FChart.Title;
    const TChartAxis* axes[] = {&FChart.BottomAxis(), &FChart.LeftAxis(), &FChart.RightAxis()};
    for (int a = 0; a < 3; ++a) {
        d.Axes[a].Title = axes[a]->Title;
        d.Axes[a].Automatic = axes[a]->Automatic;
        d.Axes[a].Minimum = axes[a]->Minimum();
        d.Axes[a].Maximum = axes[a]->Maximum();
        d.Axes[a].Visible = axes[a]->Visible;
    }
    // The footer is kept to one line.
    const std::size_t eol = d.Footer.find_first_of("\r\n");
    // "a\r\nb" keeps just "a".
    if (eol != std::string::npos) d.Footer.resize(eol);
    d.Series.clear();
    if (Is3D()) {
        d.Series.push_back(DescribeSeries(*FSurface));
    } else {
        // All slots are written, used or not, so positions match the order ApplyTemplate reads.
        for (const auto& slot : FSlots) d.Series.push_back(DescribeSeries(*slot));
    }
    return d;
}

bool TLegacyPlot::SaveChartToFile(const std::string& FileName) const
{
    // A blank name is rejected and write errors become false.
    if (TrimText(FileName).empty()) return false;
    try {
        WriteLegacyChartFile(Describe(), FileName);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TLegacyPlot::SaveChartToStream(TStream& Stream) const
{
    // Errors from writing propagate here instead of becoming false.
    WriteLegacyChartToStream(Describe(), Stream);
    return true;
}

void TLegacyPlot::ZeroLabel(const TChartAxis& Axis, double Value, std::string& Text)
{
    // Logarithmic axes keep their labels.
    if (Axis.Logarithmic) return;
    const double hi = Axis.Maximum();
    const double lo = Axis.Minimum();
    // Only ranges that span zero are changed.
    if (!(hi > 0.0 && lo < 0.0)) return;
    const double a = std::fabs(Value);
    // Noise near zero shows as "0": range -1..1 and Value 2e-16 pass both tests, since 2e-16 <
    // 1e-14 and < 2e-14; an exact 0 is left alone.
    if (a > 0.0 && a < 1e-14 && a < (hi - lo) / 1e14) Text = "0";
}

}  // namespace kelvix
