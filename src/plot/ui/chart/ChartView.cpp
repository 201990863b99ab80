/*
 * Shows a TChart inside a QCustomPlot widget. The chart model keeps the ranges, series and
 * drawing, while QCustomPlot supplies layout, axes and painting. It is fed through a ticker that
 * takes steps and labels from the chart's axes, a layerable that calls the chart's drawing, an
 * overlay for the frame and zoom band, and a legend element with a check box per series. Each
 * layout sizes the chart, lets it compute ranges, updates titles, legend and axis visibility, then
 * pushes ranges until the axis rectangle settles. Mouse input runs a small drag state machine
 * (colour line, zoom, pan), and the output methods render the same layout to images, SVG, PDF,
 * clipboard or printer.
 */
#include "plot/ui/chart/ChartView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/base/Errors.h"
#include "core/ui/platform/Printing.h"
#include "plot/chart/ChartSeries.h"
#include "plot/series/ChartPanelSeries.h"
#include "plot/ui/chart/ChartCursors.h"
#include "plot/ui/chart/QtChartCanvas.h"

namespace kelvix::ui {

namespace {

// Labels 50 pixels apart, as the chart layer counts its label increment.
constexpr double kLabelSpacing = 50.0;
// A press that moved less than this is a click.
constexpr int kClickSlop = 3;
// A rubber band smaller than this in a zoomed direction zooms nothing.
constexpr int kMinZoomPixels = 4;
// Pixels on either side of a colour line within which a press grabs it.
constexpr int kLineGrip = 3;

// QFont rejects point sizes below 1, so a zero or negative stored size is drawn at 1 point.
QFont ToQFont(const TChartFont& Font)
{
    QFont font(QString::fromStdString(Font.Name));
    font.setPointSize(std::max(Font.Size, 1));
    font.setBold(Font.Bold);
    return font;
}

QPen ToQPen(const TChartPen& Pen)
{
    // Hidden and clear pens both draw nothing; any other pen is at least one pixel wide.
    if (!Pen.Visible || Pen.Style == TPenStyle::psClear) return QPen(Qt::NoPen);
    QPen pen(ToQColor(Pen.Color), std::max(Pen.Width, 1));
    pen.setStyle(ToQtPenStyle(Pen.Style));
    return pen;
}

TShiftState ToShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    // Merges Qt's keyboard modifiers and held mouse buttons into the chart's single flag set,
    // which the chart hooks receive.
    TShiftState s = 0;
    if (Modifiers & Qt::ShiftModifier) s |= ShiftState::ssShift;
    if (Modifiers & Qt::AltModifier) s |= ShiftState::ssAlt;
    if (Modifiers & Qt::ControlModifier) s |= ShiftState::ssCtrl;
    if (Buttons & Qt::LeftButton) s |= ShiftState::ssLeft;
    if (Buttons & Qt::RightButton) s |= ShiftState::ssRight;
    if (Buttons & Qt::MiddleButton) s |= ShiftState::ssMiddle;
    return s;
}

// 1, 2 or 5 times a power of ten, not below Raw.
double NiceStep(double Raw)
{
    // Non-positive, NaN or infinite input gives 1. Example: Raw 0.03 has magnitude 0.01; 0.01 and
    // 0.02 are too small, so the result is 0.05. The 1e-12 allowance stops a raw value that
    // already sits on a nice step, but is off by rounding, from jumping to the next step.
    if (!(Raw > 0.0) || !std::isfinite(Raw)) return 1.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(Raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        if (f * magnitude >= Raw * (1.0 - 1e-12)) return f * magnitude;
    }
    return 10.0 * magnitude;
}

// The chart's own text of a label: as many significant digits as the step
// needs to tell neighbouring labels apart, at least four.
std::string DefaultLabelText(double Value, double Step, double Span)
{
    // A tick that is only a rounding error away from zero, such as 1e-17 left after adding steps,
    // is printed as 0.
    if (Step > 0.0 && std::abs(Value) < Step * 1e-9) Value = 0.0;
    int digits = 4;
    if (Step > 0.0 && Span > 0.0) {
        const double big = std::max(std::abs(Value), Span);
        // Digits run from the largest value's decade down to the step's. Example: value 1000, step
        // 0.5, span 10 give 3 − (−1) + 1 = 5 digits, so 1000.5 is shown in full. The result is
        // kept within 4 to 15.
        digits = std::clamp(static_cast<int>(std::floor(std::log10(big)) - std::floor(std::log10(Step))) + 1, 4, 15);
    }
    return QString::number(Value, 'g', digits).toStdString();
}

// QCustomPlot keeps the pictures of 16 tick labels per axis; a wide axis
// with labels 50 pixels apart has more, and each replot would draw them
// afresh. The cache is protected: reached through member pointers, the
// one lawful door into a base's protected members.
struct TAxisPainterAccess : QCPAxis {
    using TPainterField = QCPAxisPainterPrivate* QCPAxis::*;
    // Naming the member through this derived class is allowed and yields a pointer to a QCPAxis
    // member, which can then be applied to any QCPAxis.
    static TPainterField Painter() { return &TAxisPainterAccess::mAxisPainter; }
};
struct TLabelCacheAccess : QCPAxisPainterPrivate {
    using TCacheField = QCache<QString, CachedLabel> QCPAxisPainterPrivate::*;
    static TCacheField Cache() { return &TLabelCacheAccess::mLabelCache; }
};

void GrowLabelCache(QCPAxis& Axis, int Labels)
{
    QCPAxisPainterPrivate* painter = Axis.*TAxisPainterAccess::Painter();
    // An axis without a painter is left alone; otherwise the cache capacity is raised, to 128 per
    // axis from the constructor.
    if (painter != nullptr) (painter->*TLabelCacheAccess::Cache()).setMaxCost(Labels);
}

}  // namespace

// ---- axis ticks and labels ---------------------------------------------------------

class TChartAxisTicker : public QCPAxisTicker {
public:
    // The chart axis is held by reference, so it must outlive the ticker, which the QCustomPlot
    // axis keeps through a shared pointer.
    explicit TChartAxisTicker(TChartAxis& Axis) : FAxis(Axis) {}

protected:
    double getTickStep(const QCPRange& Range) override;
    int getSubTickCount(double TickStep) override;
    QString getTickLabel(double Tick, const QLocale& Locale, QChar FormatChar, int Precision) override;
    QVector<double> createTickVector(double TickStep, const QCPRange& Range) override;

private:
    double ChartIncrement() const;

    TChartAxis& FAxis;
    // The step last chosen by getTickStep; getTickLabel uses it to decide how many digits a label
    // needs.
    double FStep = 1.0;
};

// The nice step that gives one label per 50 pixels. Example: a span of 100 over 500 pixels gives
// 100 × 50 / 500 = 10, which stays 10. A size below one pixel counts as one, so the division is
// never by zero.
double TChartAxisTicker::ChartIncrement() const
{
    const double span = FAxis.Maximum() - FAxis.Minimum();
    const int pixels = std::max(FAxis.PixelSize(), 1);
    return NiceStep(std::abs(span) * kLabelSpacing / pixels);
}

// QCustomPlot's range is ignored; the step comes from the chart axis' own minimum and maximum. A
// hook answer is used when it is positive and finite. Without a hook, a fixed Increment counts
// only when it is coarser than the computed one, so it never crowds the labels.
double TChartAxisTicker::getTickStep(const QCPRange& /*Range*/)
{
    const double chartIncrement = ChartIncrement();
    double step = chartIncrement;
    if (FAxis.OnGetIncrement) {
        const double asked = FAxis.OnGetIncrement(FAxis, chartIncrement);
        if (asked > 0.0 && std::isfinite(asked)) step = asked;
    } else if (FAxis.Increment > 0.0 && FAxis.Increment > chartIncrement) {
        step = FAxis.Increment;
    }
    // Never more labels than pixels: a tiny increment on a wide range
    // would stall the layout.
    const double span = std::abs(FAxis.Maximum() - FAxis.Minimum());
    if (span / step > std::max(FAxis.PixelSize(), 1)) step = chartIncrement;
    // Example of the guard above: a span of 1000 over 500 pixels with step 0.1 would need 10000
    // labels, so the computed increment of 100 is used instead.
    FStep = step;
    return step;
}

int TChartAxisTicker::getSubTickCount(double TickStep)
{
    // Logarithmic axes get no sub-ticks; linear axes keep QCustomPlot's count.
    if (FAxis.LogarithmicInForce()) return 0;
    return QCPAxisTicker::getSubTickCount(TickStep);
}

QVector<double> TChartAxisTicker::createTickVector(double TickStep, const QCPRange& Range)
{
    QVector<double> ticks;
    const double lo = FAxis.Minimum();
    const double hi = FAxis.Maximum();
    // Powers of the base are used only when the range covers at least one factor of the base.
    // Example: base 10, range 2 to 500, 300 pixels: powers 10^0 to 10^3, every max(1, 3 / 10) = 1,
    // and the filter below then keeps 10 and 100.
    if (FAxis.LogarithmicInForce() && hi / lo >= FAxis.LogarithmicBase) {
        const double base = FAxis.LogarithmicBase;
        const double lb = std::log(base);
        const int first = static_cast<int>(std::floor(std::log(lo) / lb));
        const int last = static_cast<int>(std::ceil(std::log(hi) / lb));
        const int every = std::max(1, (last - first) / std::max(1, FAxis.PixelSize() / 30));
        for (int k = first; k <= last; k += every) ticks.append(std::pow(base, k));
    } else {
        ticks = QCPAxisTicker::createTickVector(TickStep, Range);
    }
    // Labels only between the axis' ends, as the chart counts them (the
    // QCustomPlot range runs a little beyond them).
    const double tolerance = std::abs(hi - lo) * 1e-9;
    QVector<double> inside;
    inside.reserve(ticks.size());
    for (double t : ticks) {
        if (t >= std::min(lo, hi) - tolerance && t <= std::max(lo, hi) + tolerance) inside.append(t);
    }
    return inside;
}

// QCustomPlot's locale, format and precision give way to the chart's own text. The label hook
// edits that text in place. A std::exception thrown by the hook falls back to the chart's text;
// other exceptions pass on.
QString TChartAxisTicker::getTickLabel(double Tick, const QLocale& /*Locale*/, QChar /*FormatChar*/, int /*Precision*/)
{
    const std::string own = DefaultLabelText(Tick, FStep, std::abs(FAxis.Maximum() - FAxis.Minimum()));
    if (!FAxis.OnGetLabel) return QString::fromStdString(own);
    std::string text = own;
    try {
        FAxis.OnGetLabel(FAxis, Tick, text);
    } catch (const std::exception&) {
        text = own;
    }
    return QString::fromStdString(text);
}

// ---- the layer that draws the chart's series -----------------------------------------

class TChartSeriesLayer : public QCPLayerable {
public:
    // Draws on QCustomPlot's main layer, without antialiasing, clipped to the axis rectangle so
    // that curves stop at its edge.
    explicit TChartSeriesLayer(TChartView& View) : QCPLayerable(&View, QStringLiteral("main")), FView(View) {}

protected:
    QRect clipRect() const override { return FView.PlotRect(); }
    void applyDefaultAntialiasingHint(QCPPainter* Painter) const override { Painter->setAntialiasing(false); }
    void draw(QCPPainter* Painter) override { FView.DrawChart(*Painter); }

private:
    TChartView& FView;
};

// The rubber band of a zoom, on top of everything.
class TChartOverlayLayer : public QCPLayerable {
public:
    // Lives on the overlay layer, so the frame and the zoom band are painted after the series.
    explicit TChartOverlayLayer(TChartView& View) : QCPLayerable(&View, QStringLiteral("overlay")), FView(View) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* Painter) const override { Painter->setAntialiasing(false); }
    void draw(QCPPainter* Painter) override { FView.DrawOverlay(*Painter); }

private:
    TChartView& FView;
};

// ---- the legend with a check box per series ---------------------------------------------

class TChartLegendElement : public QCPLayoutElement {
public:
    // Painted on QCustomPlot's legend layer.
    explicit TChartLegendElement(TChartView& View) : QCPLayoutElement(&View), FView(View) { setLayer(QStringLiteral("legend")); }

    // Rect is the item's row as last drawn, in widget pixels. Mouse presses are matched against
    // it, so it stays empty until the first draw.
    struct TItem {
        TChartSeries* Series = nullptr;
        QString Title;
        QRect Rect;
    };

    // The listed series, taken from the chart before each layout.
    void Refresh()
    {
        FItems.clear();
        // While hidden or empty, the size hint stays 0 × 0 and the legend takes no room in the
        // layout.
        FHint = {0, 0};
        if (!FView.FLegendVisible) return;
        TChart& chart = FView.Chart();
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            TChartSeries& s = chart.Series(i);
            if (s.ShowInLegend) FItems.push_back({&s, QString::fromStdString(s.Title), {}});
        }
        if (FItems.empty()) return;
        // Measured once per layout: the layout asks for the size repeatedly.
        const QFontMetrics fm(Font());
        int text = 0;
        for (const TItem& item : FItems) text = std::max(text, fm.horizontalAdvance(item.Title));
        // Example: a widest title of 60 pixels gives 4 + 11 + 4 + 18 + 4 + 60 + 4 + 6 = 111 pixels
        // of width. Three rows of 17 pixels give 3 × 17 + 8 = 59 pixels of height.
        FHint = {kPad + kBox + kGap + kSample + kGap + text + kPad + kOuter, static_cast<int>(FItems.size()) * RowHeight() + 2 * kPad};
    }

    const std::vector<TItem>& Items() const { return FItems; }
    QRect Box() const { return FBox; }

    QSize minimumOuterSizeHint() const override { return FHint; }
    // Beside the axis rectangle the legend is as wide as its texts; above
    // or below it, as high as its rows.
    QSize maximumOuterSizeHint() const override
    {
        return FBand ? QSize(QWIDGETSIZE_MAX, FHint.height()) : QSize(FHint.width(), QWIDGETSIZE_MAX);
    }
    // Set by TChartView::PlaceLegend; true for the top and bottom alignments.
    bool FBand = false;

protected:
    void draw(QCPPainter* Painter) override
    {
        // Cleared first so that InLegend finds nothing when no items are drawn.
        FBox = QRect();
        if (FItems.empty()) return;
        const QSize size = minimumOuterSizeHint();
        const int height = size.height();
        // In a band the box is centred across the cell. Beside the axis rectangle it starts kOuter
        // pixels in, a gap the size hint already includes.
        const int left = FBand ? mRect.left() + std::max(0, (mRect.width() - size.width()) / 2) : mRect.left() + kOuter;
        FBox = QRect(left, mRect.top() + std::max(0, (mRect.height() - height) / 2), size.width() - kOuter, height);
        Painter->setPen(FFrameVisible ? FFramePen : QPen(Qt::NoPen));
        Painter->setBrush(FColor);
        // Drawing one pixel smaller keeps the one-pixel frame inside FBox.
        Painter->drawRect(FBox.adjusted(0, 0, -1, -1));
        Painter->setFont(Font());
        const int rowHeight = RowHeight();
        const QFontMetrics fm(Font());
        int y = FBox.top() + kPad;
        for (TItem& item : FItems) {
            item.Rect = QRect(FBox.left() + 1, y, FBox.width() - 2, rowHeight);
            const int mid = y + rowHeight / 2;
            const QRect box(FBox.left() + kPad, mid - kBox / 2, kBox, kBox);
            Painter->setPen(QPen(Qt::black, 1));
            Painter->setBrush(Qt::white);
            Painter->drawRect(box.adjusted(0, 0, -1, -1));
            // An active series gets a two-stroke check mark in its box.
            if (item.Series->Active()) {
                Painter->drawLine(QLineF(box.left() + 2, mid, box.left() + 4, box.bottom() - 2));
                Painter->drawLine(QLineF(box.left() + 4, box.bottom() - 2, box.right() - 2, box.top() + 2));
            }
            QPen sample(ToQColor(item.Series->Color), 2);
            if (const auto* line = dynamic_cast<const TChartLineSeries*>(item.Series)) {
                sample.setWidth(std::max(line->LinePen.Width, 2));
                // The swatch is at least 2 pixels wide, and a clear line pen is drawn solid so the
                // series' colour still shows.
                sample.setStyle(line->LinePen.Style == TPenStyle::psClear ? Qt::SolidLine : ToQtPenStyle(line->LinePen.Style));
            }
            Painter->setPen(sample);
            const int sx = box.right() + kGap;
            Painter->drawLine(QLineF(sx, mid, sx + kSample, mid));
            Painter->setPen(FTextColor);
            // The baseline is shifted so the text's visible middle sits on the row's middle.
            Painter->drawText(QPoint(sx + kSample + kGap, mid + (fm.ascent() - fm.descent()) / 2), item.Title);
            y += rowHeight;
        }
    }

private:
    static constexpr int kPad = 4;
    static constexpr int kBox = 11;
    static constexpr int kGap = 4;
    static constexpr int kSample = 18;
    static constexpr int kOuter = 6;

public:
    void SetLook(const QFont& TextFont, const QColor& TextColor, bool FrameVisible, const QPen& FramePen, const QColor& Color)
    {
        FFont = TextFont;
        // Once a look has been set, the legend uses this font instead of the view's.
        FHasFont = true;
        FTextColor = TextColor;
        FFrameVisible = FrameVisible;
        FFramePen = FramePen;
        FColor = Color;
    }

private:
    QFont Font() const { return FHasFont ? FFont : FView.font(); }
    // A row is at least as tall as the check box, plus 3 pixels between rows.
    int RowHeight() const { return std::max(QFontMetrics(Font()).height(), kBox) + 3; }

    TChartView& FView;
    std::vector<TItem> FItems;
    QSize FHint{0, 0};
    QRect FBox;
    QFont FFont;
    bool FHasFont = false;
    QColor FTextColor = Qt::black;
    bool FFrameVisible = true;
    QPen FFramePen{Qt::black, 1};
    QColor FColor = Qt::white;
};

// ---- the view --------------------------------------------------------------------------------

TChartView::TChartView(TChart& Chart, QWidget* Parent) : QCustomPlot(Parent), FChart(Chart)
{
    // Mouse tracking delivers moves with no button held, which the hover cursor needs.
    setMouseTracking(true);
    // QCustomPlot's own dragging and zooming are off; the mouse handlers below do both on the
    // chart's axes.
    setInteractions(QCP::Interactions());
    FTitleFont = font();
    FTitleFont.setBold(true);
    plotLayout()->setMargins(QMargins(5, 5, 5, 5));
    plotLayout()->setColumnSpacing(0);
    xAxis2->setVisible(false);
    QCPAxis* axes[3] = {xAxis, yAxis, yAxis2};
    TChartAxis* chartAxes[3] = {&FChart.BottomAxis(), &FChart.LeftAxis(), &FChart.RightAxis()};
    for (int i = 0; i < 3; ++i) {
        axes[i]->grid()->setVisible(false);
        axes[i]->grid()->setSubGridVisible(false);
        // The QCustomPlot axis owns the ticker through the shared pointer; FTickers keeps plain
        // pointers to the same objects.
        auto ticker = QSharedPointer<TChartAxisTicker>::create(*chartAxes[i]);
        FTickers[i] = ticker.data();
        axes[i]->setTicker(ticker);
        GrowLabelCache(*axes[i], 128);
        // Curves keep clear of the plotting rectangle's edges.
        chartAxes[i]->StartPosition = 2.0;
        chartAxes[i]->EndPosition = 98.0;
    }
    // One paint buffer for all layers: a replot clears and a repaint copies
    // one full-size buffer instead of two; the rubber band then replots the
    // whole chart, which is fast enough for a mouse move.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    FSeriesLayer = new TChartSeriesLayer(*this);
    FOverlayLayer = new TChartOverlayLayer(*this);
    FLegend = new TChartLegendElement(*this);
    // Title and footer rows span the body: the axis rectangle with the
    // legend beside, above or below it.
    QCPAxisRect* rect = axisRect();
    // The axis rectangle moves from the top grid into FBody at (0, 0), with the legend at (0, 1).
    // The legend column's tiny stretch factor keeps it at its minimum width.
    plotLayout()->take(rect);
    plotLayout()->simplify();
    FBody = new QCPLayoutGrid;
    plotLayout()->addElement(0, 0, FBody);
    FBody->setAutoMargins(QCP::msNone);
    FBody->setMargins(QMargins(0, 0, 0, 0));
    FBody->setColumnSpacing(0);
    FBody->setRowSpacing(0);
    FBody->addElement(0, 0, rect);
    FBody->addElement(0, 1, FLegend);
    FBody->setColumnStretchFactor(1, 0.01);
    // Each chart change queues a replot, and queued replots merge into one on the event loop. The
    // destructor clears this hook so the chart never calls into a destroyed view.
    FChart.OnInvalidate = [this] { replot(QCustomPlot::rpQueuedReplot); };
    replot(QCustomPlot::rpQueuedReplot);
}

TChartView::~TChartView()
{
    FChart.OnInvalidate = nullptr;
}

QRect TChartView::PlotRect() const
{
    // The axis rectangle in widget pixels, which is also the series layer's clip.
    return axisRect()->rect();
}

bool TChartView::InPlotRect(int X, int Y) const
{
    return PlotRect().contains(X, Y);
}

bool TChartView::InLegend(int X, int Y) const
{
    return FLegend->Box().contains(X, Y);
}

QRect TChartView::LegendItemRect(const TChartSeries& Series) const
{
    // An empty rectangle for a series that was not in the legend's last refresh.
    for (const auto& item : FLegend->Items()) {
        if (item.Series == &Series) return item.Rect;
    }
    return {};
}

void TChartView::SetLegendVisible(bool Value)
{
    // No replot is queued when the value is unchanged.
    if (FLegendVisible == Value) return;
    FLegendVisible = Value;
    replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::SetChartCursor(TChartCursor Cursor)
{
    FChartCursor = Cursor;
    // During a drag the shown cursor stays; the new one appears at the next hover update.
    if (FDrag == TDrag::None) setCursor(ToQCursor(Cursor));
}

TChartColorLine& TChartView::AddColorLine(double Value)
{
    // The view owns each line through a unique pointer, so references handed out stay valid as the
    // vector grows.
    FColorLines.push_back(std::make_unique<TChartColorLine>());
    FColorLines.back()->Value = Value;
    replot(QCustomPlot::rpQueuedReplot);
    return *FColorLines.back();
}

TChartColorLine& TChartView::ColorLine(int Index) const
{
    KX_ASSERT(Index >= 0 && Index < ColorLineCount(), "Colour line index out of range");
    return *FColorLines[static_cast<std::size_t>(Index)];
}

void TChartView::SetPanels(const TChartPanelSeries* Panels, bool ShowCaptions)
{
    // DrawChart draws the panels through this pointer on every paint, so it has to stay valid
    // until it is replaced; null draws no panels.
    FPanels = Panels;
    FShowPanelCaptions = ShowCaptions;
    replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::ApplyAppearance(const TChartAppearance& Appearance)
{
    // An equal appearance changes nothing and queues no replot. The copy kept here later supplies
    // the footer and the frame.
    if (FAppearance != nullptr && *FAppearance == Appearance) return;
    FAppearance = std::make_unique<TChartAppearance>(Appearance);
    FTitleVisible = Appearance.TitleVisible;
    FTitleFont = ToQFont(Appearance.TitleFont);
    FTitleColor = ToQColor(Appearance.TitleFont.Color);
    QCPAxis* axes[3] = {xAxis, yAxis, yAxis2};
    for (int i = 0; i < kChartAxisCount; ++i) {
        const TChartAxisAppearance& a = Appearance.Axes[static_cast<std::size_t>(i)];
        QCPAxis& axis = *axes[i];
        axis.setLabelFont(ToQFont(a.TitleFont));
        axis.setLabelColor(ToQColor(a.TitleFont.Color));
        axis.setTickLabelFont(ToQFont(a.LabelsFont));
        axis.setTickLabelColor(ToQColor(a.LabelsFont.Color));
        axis.grid()->setVisible(a.GridVisible);
        axis.grid()->setPen(ToQPen(a.GridPen));
        const QPen axisPen = ToQPen(a.AxisPen);
        axis.setBasePen(axisPen);
        axis.setTickPen(axisPen);
        axis.setSubTickPen(axisPen);
    }
    const TChartLegendAppearance& look = Appearance.Legend;
    FLegendVisible = look.Visible;
    FLegend->SetLook(ToQFont(look.Font), ToQColor(look.Font.Color), look.FrameVisible, ToQPen(look.FramePen), ToQColor(look.Color));
    const TChartFrameAppearance& frame = Appearance.Frame;
    setBackground(QBrush(ToQColor(frame.PanelColor)));
    axisRect()->setBackground(QBrush(ToQColor(frame.BackColor)));
    // The frame's margins become the outer layout's margins.
    plotLayout()->setMargins(QMargins(frame.MarginLeft, frame.MarginTop, frame.MarginRight, frame.MarginBottom));
    PlaceLegend(look.Alignment);
    replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::PlaceLegend(TLegendAlignment Alignment)
{
    // An unchanged alignment leaves the grid as it is.
    if (Alignment == FLegendAlignment) return;
    FLegendAlignment = Alignment;
    // The legend is taken out and simplify removes the emptied row or column. laLeft then inserts
    // column 0, which moves the axis rectangle to column 1. laTop inserts row 0. laRight and
    // laBottom use the free cell after the axis rectangle.
    FBody->take(FLegend);
    FBody->simplify();
    int row = 0;
    int column = 0;
    switch (Alignment) {
        case TLegendAlignment::laRight:
            column = 1;
            break;
        case TLegendAlignment::laLeft:
            FBody->insertColumn(0);
            break;
        case TLegendAlignment::laTop:
            FBody->insertRow(0);
            break;
        case TLegendAlignment::laBottom:
            row = 1;
            break;
    }
    FBody->addElement(row, column, FLegend);
    // The legend's cell gets a tiny stretch factor and every other cell gets 1, so the axis
    // rectangle takes the spare room. A single row or column keeps factor 1.
    for (int c = 0; c < FBody->columnCount(); ++c) FBody->setColumnStretchFactor(c, c == column && FBody->columnCount() > 1 ? 0.01 : 1.0);
    for (int r = 0; r < FBody->rowCount(); ++r) FBody->setRowStretchFactor(r, r == row && FBody->rowCount() > 1 ? 0.01 : 1.0);
    FLegend->FBand = Alignment == TLegendAlignment::laTop || Alignment == TLegendAlignment::laBottom;
}

// ---- layout -----------------------------------------------------------------------------------

void TChartView::UpdateLayoutElements()
{
    // When shown, the title takes a new top row; its row is removed again when the title is empty
    // or hidden. The footer is appended below the last row. simplify drops any emptied row.
    const QString title = QString::fromStdString(FChart.Title);
    const bool showTitle = !title.isEmpty() && FTitleVisible;
    if (showTitle && FTitle == nullptr) {
        plotLayout()->insertRow(0);
        FTitle = new QCPTextElement(this, title, FTitleFont);
        plotLayout()->addElement(0, 0, FTitle);
    } else if (!showTitle && FTitle != nullptr) {
        plotLayout()->remove(FTitle);
        plotLayout()->simplify();
        FTitle = nullptr;
    }
    if (FTitle != nullptr) {
        FTitle->setText(title);
        FTitle->setFont(FTitleFont);
        FTitle->setTextColor(FTitleColor);
    }
    const QString footer = FAppearance != nullptr ? QString::fromStdString(FAppearance->Footer) : QString();
    if (!footer.isEmpty() && FFooter == nullptr) {
        FFooter = new QCPTextElement(this, footer, font());
        plotLayout()->addElement(plotLayout()->rowCount(), 0, FFooter);
    } else if (footer.isEmpty() && FFooter != nullptr) {
        plotLayout()->remove(FFooter);
        plotLayout()->simplify();
        FFooter = nullptr;
    }
    if (FFooter != nullptr) {
        FFooter->setText(footer);
        FFooter->setFont(ToQFont(FAppearance->FooterFont));
        FFooter->setTextColor(ToQColor(FAppearance->FooterFont.Color));
    }
    // The legend's items and size hint must be current before QCustomPlot lays the elements out.
    FLegend->Refresh();

    // Active series decide the vertical axes. The left axis shows with an active left series, or
    // when no active series uses the right axis, so an empty chart keeps its left axis. The right
    // axis shows only with an active right series.
    bool anyLeft = false;
    bool anyRight = false;
    for (int i = 0; i < FChart.SeriesCount(); ++i) {
        const TChartSeries& s = FChart.Series(i);
        if (!s.Active()) continue;
        (s.VertAxis() == TVertAxis::aRightAxis ? anyRight : anyLeft) = true;
    }
    ApplyAxis(*xAxis, FChart.BottomAxis(), FChart.BottomAxis().Visible);
    ApplyAxis(*yAxis, FChart.LeftAxis(), FChart.LeftAxis().Visible && (anyLeft || !anyRight));
    ApplyAxis(*yAxis2, FChart.RightAxis(), FChart.RightAxis().Visible && anyRight);
}

void TChartView::ApplyAxis(QCPAxis& Target, TChartAxis& Source, bool Visible)
{
    Target.setVisible(Visible);
    Target.setLabel(QString::fromStdString(Source.Title));
    Target.setScaleType(Source.LogarithmicInForce() ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
}

// The chart's axes run from StartPosition to EndPosition percent of the
// plotting rectangle; QCustomPlot's range spans the whole rectangle, so it
// is the chart's range extended to the rectangle's edges. Both then map a
// value to the same pixel.
void TChartView::PushRanges()
{
    // The chart learns the axis rectangle first, since CalcPosPoint maps pixels through it.
    const QRect r = axisRect()->rect();
    FChart.SetChartRect({r.left(), r.bottom() - r.height(), r.left() + r.width(), r.bottom()});
    const TChartRect& cr = FChart.ChartRect();
    auto push = [](QCPAxis& target, const TChartAxis& axis, int atLower, int atUpper) {
        double lo = axis.CalcPosPoint(atLower);
        double hi = axis.CalcPosPoint(atUpper);
        if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
            // A collapsed range cannot be shown; any valid range will do.
            const double mid = std::isfinite(axis.Minimum()) ? axis.Minimum() : 0.0;
            const double half = mid == 0.0 ? 1.0 : std::abs(mid) * 0.01;
            lo = mid - half;
            hi = mid + half;
            // A logarithmic axis cannot show values at or below zero, so it turns linear for this
            // range.
            if (target.scaleType() == QCPAxis::stLogarithmic && lo <= 0.0) target.setScaleType(QCPAxis::stLinear);
        }
        target.setRange(lo, hi);
    };
    push(*xAxis, FChart.BottomAxis(), cr.Left, cr.Right);
    // For the vertical axes the bottom pixel maps to the lower value.
    push(*yAxis, FChart.LeftAxis(), cr.Bottom, cr.Top);
    push(*yAxis2, FChart.RightAxis(), cr.Bottom, cr.Top);
}

void TChartView::updateLayout()
{
    // The chart gets the viewport size before it computes its ranges.
    FChart.SetSize(viewport().width(), viewport().height());
    // The owner's range hook may also switch curves on or off: the legend
    // and the axes' visibility follow afterwards.
    FChart.CalcAxisRanges();
    UpdateLayoutElements();
    // The axis labels' widths decide the rectangle and the rectangle the
    // ranges: settle it in a few rounds (one once the size stops changing).
    for (int round = 0; round < 3; ++round) {
        const QRect before = axisRect()->rect();
        PushRanges();
        QCustomPlot::updateLayout();
        // The increment hook may retitle an axis (a time axis) while ticks are made.
        const bool retitled = RefreshAxisTitles();
        if (!retitled && axisRect()->rect() == before) break;
    }
    // Ranges are pushed once more for the rectangle the last layout left, including when all three
    // rounds were used.
    PushRanges();
}

// True when any axis label changed, which makes updateLayout run another round.
bool TChartView::RefreshAxisTitles()
{
    bool changed = false;
    auto refresh = [&changed](QCPAxis& Target, const TChartAxis& Source) {
        const QString title = QString::fromStdString(Source.Title);
        if (Target.label() == title) return;
        Target.setLabel(title);
        changed = true;
    };
    refresh(*xAxis, FChart.BottomAxis());
    refresh(*yAxis, FChart.LeftAxis());
    refresh(*yAxis2, FChart.RightAxis());
    return changed;
}

void TChartView::SyncAxes()
{
    // Lays out at once, so the chart's axes map pixels correctly before the next paint.
    updateLayout();
}

// ---- drawing -------------------------------------------------------------------------------------

void TChartView::DrawChart(QCPPainter& Painter)
{
    // The canvas draws through QCustomPlot's painter. The order is: active series prepare their
    // points, then panels go beneath everything, then the before-series hook, each series, the
    // event series, and finally the colour lines on top, each a vertical line across the chart
    // rectangle at its bottom-axis value.
    TQtChartCanvas canvas(Painter);
    // Ranges and layout are settled: only the series prepare their points.
    const int count = FChart.SeriesCount();
    std::vector<TChartSeries*> series;
    series.reserve(static_cast<std::size_t>(count));
    // Pointers are collected once, so preparing and drawing both walk the same list.
    for (int i = 0; i < count; ++i) series.push_back(&FChart.Series(i));
    for (TChartSeries* s : series) {
        if (s->Active()) s->PrepareForDraw();
    }
    if (FPanels != nullptr) FPanels->DrawPanelsOnChart(FChart, canvas, FShowPanelCaptions);
    if (FChart.OnBeforeDrawSeries) FChart.OnBeforeDrawSeries(canvas);
    for (TChartSeries* s : series) FChart.DrawSeries(*s, canvas);
    for (int i = 0; i < FChart.EventSeriesCount(); ++i) FChart.DrawEventSeries(FChart.EventSeries(i), canvas);

    const TChartRect& r = FChart.ChartRect();
    for (const auto& line : FColorLines) {
        if (!line->Active) continue;
        canvas.SetPen(line->Pen);
        const int x = FChart.BottomAxis().CalcPosValue(line->Value);
        canvas.MoveTo(x, r.Top);
        canvas.LineTo(x, r.Bottom);
    }
}

QRect TChartView::ZoomBand() const
{
    // The band runs from the press to the current point. A horizontal zoom stretches it over the
    // plot's full height, and a vertical zoom over its full width.
    const QRect plot = PlotRect();
    QRect band = QRect(FPressPos, FDragPos).normalized();
    if (ZoomDirection == TZoomDirection::tzdHorizontal) band = QRect(band.left(), plot.top(), band.width(), plot.height());
    if (ZoomDirection == TZoomDirection::tzdVertical) band = QRect(plot.left(), band.top(), plot.width(), band.height());
    return band;
}

void TChartView::DrawOverlay(QCPPainter& Painter)
{
    // The frame around the plotting rectangle, over the curves' ends.
    if (FAppearance == nullptr || FAppearance->Frame.FrameVisible) {
        Painter.setPen(FAppearance != nullptr ? ToQPen(FAppearance->Frame.FramePen) : QPen(Qt::black, 1));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(PlotRect().adjusted(0, 0, -1, -1));
    }
    // The band appears only once a zoom drag has moved past the click slop.
    if (FDrag != TDrag::Zoom || !FMoved) return;
    Painter.setPen(QPen(ZoomPenColor, 1));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(ZoomBand());
}

// ---- mouse -----------------------------------------------------------------------------------------

int TChartView::ColorLineAt(int X, int Y) const
{
    // A press above or below the chart rectangle hits no line. Lines are tried from last to first,
    // so the one drawn on top wins, and only active, draggable lines count. Example: a press at x
    // 100 hits a line drawn at x 102, since 2 ≤ 3.
    const TChartRect& r = FChart.ChartRect();
    if (Y < r.Top || Y > r.Bottom) return -1;
    for (int i = ColorLineCount() - 1; i >= 0; --i) {
        const TChartColorLine& line = *FColorLines[static_cast<std::size_t>(i)];
        if (!line.Active || !line.AllowDrag) continue;
        if (std::abs(FChart.BottomAxis().CalcPosValue(line.Value) - X) <= kLineGrip) return i;
    }
    return -1;
}

void TChartView::UpdateHoverCursor(int X, int Y)
{
    // Precedence: a grabbable colour line first, then the arrow outside the plot, then the cursor
    // of a series under the mouse unless it is crDefault, and otherwise the chart's cursor.
    if (ColorLineAt(X, Y) >= 0) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    if (!InPlotRect(X, Y)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    int valueIndex = -1;
    const TChartSeries* series = FChart.SeriesAt(X, Y, valueIndex);
    setCursor(ToQCursor(series != nullptr && series->Cursor != crDefault ? series->Cursor : FChartCursor));
}

void TChartView::mousePressEvent(QMouseEvent* Event)
{
    // All drag state is reset before the press hook runs, so the hook sees a view with no drag.
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ToShiftState(Event->modifiers(), Event->buttons());
    FPressButton = Event->button();
    FPressPos = pos;
    FDragPos = pos;
    FMoved = false;
    FDrag = TDrag::None;
    FIgnoreRelease = false;
    if (OnChartMouseDown) OnChartMouseDown(Event->button(), shift, pos.x(), pos.y());

    if (Event->button() == Qt::LeftButton) {
        // The legend and colour lines respond to the left button only. Items date from the last
        // layout, so a series removed since then is skipped through IndexOfSeries.
        for (const auto& item : FLegend->Items()) {
            if (!item.Rect.contains(pos) || FChart.IndexOfSeries(item.Series) < 0) continue;
            item.Series->SetActive(!item.Series->Active());
            if (OnLegendCheck) OnLegendCheck(*item.Series);
            // The release of this press is swallowed, so the toggle does not also count as a chart
            // click.
            FIgnoreRelease = true;
            replot(QCustomPlot::rpQueuedReplot);
            return;
        }
        FDragLine = ColorLineAt(pos.x(), pos.y());
        if (FDragLine >= 0) {
            FDrag = TDrag::Line;
            return;
        }
    }
    // Zoom and pan start only inside the plot rectangle; zoom wins when both use the same button.
    if (!InPlotRect(pos.x(), pos.y())) return;
    if (ZoomEnabled && Event->button() == ZoomButton) {
        FDrag = TDrag::Zoom;
    } else if (PanEnabled && Event->button() == PanButton) {
        FDrag = TDrag::Pan;
        TChartAxis* axes[3] = {&FChart.BottomAxis(), &FChart.LeftAxis(), &FChart.RightAxis()};
        for (int i = 0; i < 3; ++i) {
            // The ranges at the press are kept, so each move pans from them rather than from the
            // previous move.
            FPanStart[i][0] = axes[i]->Minimum();
            FPanStart[i][1] = axes[i]->Maximum();
        }
    }
}

void TChartView::ApplyPan(const QPoint& To, TShiftState Shift)
{
    TChartAxis* axes[3] = {&FChart.BottomAxis(), &FChart.LeftAxis(), &FChart.RightAxis()};
    for (int i = 0; i < 3; ++i) {
        TChartAxis& axis = *axes[i];
        const bool horizontal = axis.Horizontal();
        // Axes across PanDirection are skipped, and the hook can veto an axis for the keys held.
        if (horizontal && PanDirection == TZoomDirection::tzdVertical) continue;
        if (!horizontal && PanDirection == TZoomDirection::tzdHorizontal) continue;
        if (OnAllowPanAxis && !OnAllowPanAxis(axis.Kind(), Shift)) continue;
        const int size = axis.PixelSize();
        // An axis with no pixels cannot map a mouse move.
        if (size <= 0) continue;
        // Dragging moves the values along with the mouse.
        const double f =
            horizontal ? static_cast<double>(FPressPos.x() - To.x()) / size : static_cast<double>(To.y() - FPressPos.y()) / size;
        // f is the mouse travel as a fraction of the axis length; its sign makes the values follow
        // the mouse, with y reversed because pixels grow downward. Example: a linear axis from 0
        // to 10 over 500 pixels, dragged 50 pixels right, gives f = −0.1 and a range of −1 to 9. A
        // logarithmic axis from 1 to 100 with f = 0.5 scales both ends by 10, giving 10 to 1000.
        const double lo = FPanStart[i][0];
        const double hi = FPanStart[i][1];
        if (axis.LogarithmicInForce()) {
            const double factor = std::pow(hi / lo, f);
            FixRange(axis, lo * factor, hi * factor);
        } else {
            FixRange(axis, lo + f * (hi - lo), hi + f * (hi - lo));
        }
    }
    // Panning counts as zooming, so UndoZoom restores the ranges saved before the pan.
    FZoomed = true;
    replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ToShiftState(Event->modifiers(), Event->buttons());
    // FMoved turns true once the mouse has gone more than 3 pixels (Manhattan distance) from the
    // press, and stays true until the release.
    if (FDrag != TDrag::None && (pos - FPressPos).manhattanLength() > kClickSlop) FMoved = true;
    FDragPos = pos;
    switch (FDrag) {
        case TDrag::Line: {
            TChartColorLine& line = *FColorLines[static_cast<std::size_t>(FDragLine)];
            const TChartAxis& axis = FChart.BottomAxis();
            // The dragged line takes the value under the mouse, held within the bottom axis' range
            // unless NoLimitDrag is set.
            double value = axis.CalcPosPoint(pos.x());
            if (!line.NoLimitDrag)
                value = std::clamp(value, std::min(axis.Minimum(), axis.Maximum()), std::max(axis.Minimum(), axis.Maximum()));
            line.Value = value;
            replot(QCustomPlot::rpQueuedReplot);
            break;
        }
        case TDrag::Zoom:
            if (FMoved) replot(QCustomPlot::rpQueuedReplot);
            break;
        case TDrag::Pan:
            if (FMoved) {
                // Saves the unzoomed state before the first pan move; once FZoomed is set, it does
                // nothing.
                RememberUnzoomed();
                ApplyPan(pos, shift);
            }
            break;
        case TDrag::None:
            UpdateHoverCursor(pos.x(), pos.y());
            break;
    }
    // The move hook runs on every move, whatever the drag state.
    if (OnChartMouseMove) OnChartMouseMove(shift, pos.x(), pos.y());
}

void TChartView::ApplyZoom(const QPoint& From, const QPoint& To)
{
    // A band too small in any zoomed direction does nothing. Example: a horizontal zoom only 3
    // pixels wide is ignored, whatever its height.
    const bool horizontal = ZoomDirection != TZoomDirection::tzdVertical;
    const bool vertical = ZoomDirection != TZoomDirection::tzdHorizontal;
    if (horizontal && std::abs(To.x() - From.x()) < kMinZoomPixels) return;
    if (vertical && std::abs(To.y() - From.y()) < kMinZoomPixels) return;
    RememberUnzoomed();
    if (horizontal) {
        TChartAxis& axis = FChart.BottomAxis();
        FixRange(axis, axis.CalcPosPoint(std::min(From.x(), To.x())), axis.CalcPosPoint(std::max(From.x(), To.x())));
    }
    if (vertical) {
        for (TChartAxis* axis : {&FChart.LeftAxis(), &FChart.RightAxis()}) {
            // The larger y is the lower pixel, so it gives the minimum. Both vertical axes take
            // the same band.
            FixRange(*axis, axis->CalcPosPoint(std::max(From.y(), To.y())), axis->CalcPosPoint(std::min(From.y(), To.y())));
        }
    }
    FZoomed = true;
    if (OnZoom) OnZoom();
    replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ToShiftState(Event->modifiers(), Event->buttons());
    // The drag state is cleared first, so the hooks called below see no drag.
    const TDrag drag = FDrag;
    FDrag = TDrag::None;
    // After a legend toggle or a double click the whole release is swallowed, including the
    // mouse-up hook.
    if (FIgnoreRelease) {
        FIgnoreRelease = false;
        return;
    }
    switch (drag) {
        case TDrag::Line:
            // The end-drag hook receives the line only while the index is in range.
            if (FDragLine >= 0 && FDragLine < ColorLineCount()) {
                TChartColorLine& line = *FColorLines[static_cast<std::size_t>(FDragLine)];
                if (OnColorLineEndDrag) OnColorLineEndDrag(line);
            }
            FDragLine = -1;
            replot(QCustomPlot::rpQueuedReplot);
            break;
        case TDrag::Zoom:
            if (FMoved) {
                // The band goes with the replot the zoom asks for (or this one).
                replot(QCustomPlot::rpQueuedReplot);
                ApplyZoom(FPressPos, pos);
            }
            break;
        case TDrag::Pan:
            if (FMoved && OnPan) OnPan();
            break;
        case TDrag::None:
            break;
    }
    // A release without movement inside the plot, other than the end of a line drag, is a click.
    // The chart handles it first, and OnChartClick fires only when the chart does not.
    if (!FMoved && drag != TDrag::Line && InPlotRect(pos.x(), pos.y())) {
        if (!FChart.ClickAt(pos.x(), pos.y()) && OnChartClick) OnChartClick(Event->button(), shift, pos.x(), pos.y());
    }
    FMoved = false;
    if (OnChartMouseUp) OnChartMouseUp(Event->button(), shift, pos.x(), pos.y());
}

void TChartView::mouseDoubleClickEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    // The press that belongs to a double click starts nothing.
    FDrag = TDrag::None;
    // Swallows the release that follows the double click.
    FIgnoreRelease = true;
    if (OnChartDblClick) OnChartDblClick(pos.x(), pos.y(), InLegend(pos.x(), pos.y()), InPlotRect(pos.x(), pos.y()));
}

void TChartView::FixRange(TChartAxis& Axis, double Minimum, double Maximum)
{
    // With the automatic flags off, later range calculations keep this fixed range.
    Axis.SetMinMax(Minimum, Maximum);
    Axis.Automatic = false;
    Axis.AutomaticMinimum = false;
    Axis.AutomaticMaximum = false;
}

void TChartView::RememberUnzoomed()
{
    // Only the state before the first zoom or pan is saved, so an undo returns there however many
    // zooms followed.
    if (FZoomed) return;
    TChartAxis* axes[3] = {&FChart.BottomAxis(), &FChart.LeftAxis(), &FChart.RightAxis()};
    for (int i = 0; i < 3; ++i) {
        FUnzoomed[i] = {axes[i]->Automatic, axes[i]->AutomaticMinimum, axes[i]->AutomaticMaximum, axes[i]->Minimum(), axes[i]->Maximum()};
    }
}

void TChartView::UndoZoom()
{
    TChartAxis* axes[3] = {&FChart.BottomAxis(), &FChart.LeftAxis(), &FChart.RightAxis()};
    for (int i = 0; i < 3; ++i) {
        TChartAxis& axis = *axes[i];
        // When nothing has been saved, an undo puts every axis on automatic ranges.
        if (!FZoomed) {
            axis.Automatic = true;
            continue;
        }
        const TAxisState& was = FUnzoomed[i];
        axis.Automatic = was.Automatic;
        axis.AutomaticMinimum = was.AutomaticMinimum;
        axis.AutomaticMaximum = was.AutomaticMaximum;
        axis.SetMinMax(was.Minimum, was.Maximum);
    }
    FZoomed = false;
    if (OnUndoZoom) OnUndoZoom();
    replot(QCustomPlot::rpQueuedReplot);
}

// ---- output ------------------------------------------------------------------------------------------

void TChartView::PaintChart(QCPPainter& Painter, int Width, int Height, bool Vectorized)
{
    // Vectorized mode is used for SVG, PDF and printers, so their output is not a pixel image.
    if (Vectorized) Painter.setMode(QCPPainter::pmVectorized);
    // toPainter lays the plot out at Width × Height for this output.
    toPainter(&Painter, Width, Height);
    // Back to the screen's layout, so that mouse positions map again.
    updateLayout();
}

QImage TChartView::RenderImage(int Width, int Height)
{
    // Filled with white, so unpainted areas do not come out transparent.
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    PaintChart(painter, Width, Height, false);
    painter.end();
    return image;
}

QByteArray TChartView::RenderBytes(TChartImageFormat Format, int Width, int Height)
{
    // Zero or negative sizes are rejected before any output device is created.
    if (Width <= 0 || Height <= 0) {
        throw Exception("The plot image needs a positive size, not " + std::to_string(Width) + " x " + std::to_string(Height) + ".");
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (Format) {
        case TChartImageFormat::cifBitmap:
        case TChartImageFormat::cifJpeg: {
            QImage image = RenderImage(Width, Height);
            const bool jpeg = Format == TChartImageFormat::cifJpeg;
            // JPEG has no alpha, so the image is first converted to RGB32. JPEG is saved at
            // quality 90, and PNG at the writer's default.
            if (jpeg) image = image.convertToFormat(QImage::Format_RGB32);
            // ExportResolution is in dots per inch. Example: 96 dpi gives 96 / 0.0254 ≈ 3780 dots
            // per metre.
            const int dotsPerMeter = static_cast<int>(std::lround(ExportResolution / 0.0254));
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
            if (!image.save(&buffer, jpeg ? "JPG" : "PNG", jpeg ? 90 : -1)) {
                throw Exception(jpeg ? "The plot could not be written as a JPEG image." : "The plot could not be written as a PNG image.");
            }
            break;
        }
        case TChartImageFormat::cifSvg: {
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(QSize(Width, Height));
            generator.setViewBox(QRect(0, 0, Width, Height));
            generator.setTitle(QStringLiteral("Plot"));
            generator.setResolution(ExportResolution);
            QCPPainter painter(&generator);
            PaintChart(painter, Width, Height, true);
            painter.end();
            break;
        }
        case TChartImageFormat::cifPdf: {
            QPdfWriter writer(&buffer);
            writer.setResolution(ExportResolution);
            // The page is the image's size in points, with no margins. Example: 800 × 600 pixels
            // at 96 dpi make a page of 600 × 450 points.
            writer.setPageSize(QPageSize(QSizeF(Width * 72.0 / ExportResolution, Height * 72.0 / ExportResolution), QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setTitle(QStringLiteral("Plot"));
            QCPPainter painter(&writer);
            PaintChart(painter, Width, Height, true);
            painter.end();
            break;
        }
    }
    buffer.close();
    // An empty buffer means nothing was written, which is reported as an error.
    if (bytes.isEmpty()) throw Exception("The plot image came out empty.");
    return bytes;
}

void TChartView::SaveToFile(const QString& Path, int Width, int Height)
{
    // The format follows the lower-cased extension, so .PNG and .JPEG work too.
    const QString suffix = QFileInfo(Path).suffix().toLower();
    TChartImageFormat format;
    if (suffix == QLatin1String("png"))
        format = TChartImageFormat::cifBitmap;
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = TChartImageFormat::cifJpeg;
    else if (suffix == QLatin1String("svg"))
        format = TChartImageFormat::cifSvg;
    else if (suffix == QLatin1String("pdf"))
        format = TChartImageFormat::cifPdf;
    else {
        throw Exception("Cannot save a plot as \"" + Path.toStdString() + "\": use the extension .png, .jpg, .svg or .pdf.");
    }
    // The image is rendered before the file is opened, so a render failure leaves the file
    // untouched. QSaveFile writes to a temporary file that commit moves into place.
    const QByteArray bytes = RenderBytes(format, Width, Height);
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw Exception("Cannot write the plot to \"" + Path.toStdString() + "\": " + file.errorString().toStdString());
    }
}

void TChartView::CopyToClipboard(TChartImageFormat Format)
{
    // The view's size, but at least 100 × 100 pixels.
    const int w = std::max(width(), 100);
    const int h = std::max(height(), 100);
    auto* mime = new QMimeData;
    switch (Format) {
        case TChartImageFormat::cifBitmap:
            mime->setImageData(RenderImage(w, h));
            break;
        case TChartImageFormat::cifJpeg:
            mime->setData(QStringLiteral("image/jpeg"), RenderBytes(Format, w, h));
            break;
        case TChartImageFormat::cifSvg:
            mime->setData(QStringLiteral("image/svg+xml"), RenderBytes(Format, w, h));
            break;
        case TChartImageFormat::cifPdf:
            mime->setData(QStringLiteral("application/pdf"), RenderBytes(Format, w, h));
            break;
    }
    // The clipboard takes ownership of the MIME data.
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The chart fills the page's width at the screen's proportions (never
// taller than the page), drawn at the view's pixel size and scaled, so
// that texts keep their size relative to the curves.
void TChartView::PrintTo(QPrinter& Printer)
{
    // The view counts as at least 400 × 300 pixels. Example: a page of 2000 × 3000 pixels and a
    // view of 800 × 600 give a scale of min(2.5, 5) = 2.5.
    const QRectF page = Printer.pageLayout().paintRectPixels(Printer.resolution());
    const int w = std::max(width(), 400);
    const int h = std::max(height(), 300);
    const double scale = std::min(page.width() / w, page.height() / h);
    QCPPainter painter(&Printer);
    painter.scale(scale, scale);
    PaintChart(painter, w, h, true);
    painter.end();
}

void TChartView::Print()
{
    PrintWithDialog(this, QStringLiteral("Plot"), [this](QPrinter& printer) { PrintTo(printer); });
}

std::unique_ptr<QPrintPreviewDialog> TChartView::MakePrintPreviewDialog()
{
    // The program's shared printer; the preview repaints through PrintTo whenever it needs a page.
    QPrinter& printer = ProgramPrinter();
    printer.setDocName(QStringLiteral("Plot"));
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, this);
    dialog->setWindowTitle(QStringLiteral("Plot Print Preview"));
    connect(dialog.get(), &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
    return dialog;
}

void TChartView::PrintPreview()
{
    // Runs the preview modally; the dialog is destroyed when exec returns.
    MakePrintPreviewDialog()->exec();
}

// ---- headless rendering ---------------------------------------------------------------------------------

void RenderChartToFile(TChart& Chart, int Width, int Height, const std::string& Path, const TChartExportOptions& Options)
{
    // QT_QPA_PLATFORM is set only when it is empty, so a platform chosen by the environment is
    // kept. argc and argv are static because QApplication keeps references to them.
    if (QCoreApplication::instance() == nullptr) {
        // The command line has no application of its own: one on the
        // offscreen platform lives until the program ends.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kelvix";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
    // A Qt application that is not a QApplication cannot host the widget, so drawing is refused.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw Exception("Plots can only be drawn in a program that runs the widget application.");
    }
    // The view takes the chart's invalidation hook for its lifetime.
    auto previous = Chart.OnInvalidate;
    try {
        TChartView view(Chart);
        if (Options.Appearance != nullptr) view.ApplyAppearance(*Options.Appearance);
        // At least 1 dpi, because the resolution divides the PDF page size and the image's dots
        // per metre.
        view.ExportResolution = std::max(Options.Resolution, 1);
        view.resize(Width, Height);
        // Not shown, the widget gets no resize event: the layout left
        // behind is the file's, as with a view of that size.
        view.setViewport(QRect(0, 0, Width, Height));
        view.SaveToFile(QString::fromStdString(Path), Width, Height);
    } catch (...) {
        Chart.OnInvalidate = previous;
        throw;
    }
    Chart.OnInvalidate = previous;
}

}  // namespace kelvix::ui
