#pragma once
// A chart of the chart layer shown on QCustomPlot. The view never owns the
// chart nor copies column data: before each replot it lets the chart settle
// its ranges and pixel layout, hands the ranges, titles and labels to
// QCustomPlot's axes, and draws the series through a canvas on QCustomPlot's
// painter from the points they reduced per pixel. Zoom, panning, the legend
// with check boxes, draggable colour lines, printing, copying and saving are
// the view's; what they mean for a plot is decided by whoever owns the chart,
// through the callbacks.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <qcustomplot.h>
#include <string>
#include <vector>

#include "plot/chart/Chart.h"
#include "plot/files/ChartAppearance.h"

class QPrintPreviewDialog;
class QPrinter;

namespace kelvix {
class TChartPanelSeries;
class TChartSeries;
}  // namespace kelvix

namespace kelvix::ui {

class TChartAxisTicker;
class TChartLegendElement;
class TChartSeriesLayer;
class TChartOverlayLayer;

enum class TZoomDirection : std::uint8_t { tzdHorizontal, tzdVertical, tzdBoth };

// Clipboard and file formats of a copied or saved chart.
enum class TChartImageFormat : std::uint8_t { cifBitmap, cifJpeg, cifSvg, cifPdf };

// A vertical line at an X value that the user may drag.
struct TChartColorLine {
    double Value = 0.0;
    TChartPen Pen{clRed, 1, TPenStyle::psSolid, true};
    bool Active = true;
    bool AllowDrag = true;
    // Dragging may leave the bottom axis' range.
    bool NoLimitDrag = true;
};

class TChartView : public QCustomPlot {
    Q_OBJECT
public:
    explicit TChartView(TChart& Chart, QWidget* Parent = nullptr);
    ~TChartView() override;

    TChart& Chart() const { return FChart; }

    // ---- zoom and panning -------------------------------------------------
    bool ZoomEnabled = true;
    Qt::MouseButton ZoomButton = Qt::LeftButton;
    TZoomDirection ZoomDirection = TZoomDirection::tzdBoth;
    bool PanEnabled = true;
    Qt::MouseButton PanButton = Qt::RightButton;
    TZoomDirection PanDirection = TZoomDirection::tzdBoth;
    QColor ZoomPenColor = Qt::black;
    // Asked for each axis a drag would move; false keeps that axis still.
    std::function<bool(TAxisKind Axis, TShiftState Shift)> OnAllowPanAxis;
    // After a zoom by the rubber band and after a pan (once, at release).
    std::function<void()> OnZoom;
    std::function<void()> OnPan;
    std::function<void()> OnUndoZoom;
    // The axes are back to what they were before the first zoom or pan
    // (automatic ranges, unless the owner had fixed some).
    void UndoZoom();
    // The user zoomed or panned since the last undo.
    bool Zoomed() const { return FZoomed; }
    // The owner undid the zoom itself: the next zoom starts afresh.
    void ForgetZoom() { FZoomed = false; }

    // ---- mouse, in the chart's pixel coordinates --------------------------------
    // Every press, before the view starts a zoom, pan or drag.
    std::function<void(Qt::MouseButton Button, TShiftState Shift, int X, int Y)> OnChartMouseDown;
    std::function<void(TShiftState Shift, int X, int Y)> OnChartMouseMove;
    std::function<void(Qt::MouseButton Button, TShiftState Shift, int X, int Y)> OnChartMouseUp;
    // A click (press and release in place) that no series took.
    std::function<void(Qt::MouseButton Button, TShiftState Shift, int X, int Y)> OnChartClick;
    std::function<void(int X, int Y, bool InLegend, bool InPlotRect)> OnChartDblClick;
    // The pixel is inside the plotting rectangle.
    bool InPlotRect(int X, int Y) const;
    bool InLegend(int X, int Y) const;

    // The cursor over the plotting rectangle where no series sets its own.
    void SetChartCursor(TChartCursor Cursor);
    TChartCursor ChartCursor() const { return FChartCursor; }

    // ---- legend ---------------------------------------------------------------
    void SetLegendVisible(bool Value);
    bool LegendVisible() const { return FLegendVisible; }
    // After a legend check box turned a series on or off.
    std::function<void(TChartSeries& Series)> OnLegendCheck;
    // The legend row of a series, in widget pixels (empty when not listed).
    QRect LegendItemRect(const TChartSeries& Series) const;

    // ---- colour lines and panels ----------------------------------------------------
    TChartColorLine& AddColorLine(double Value);
    int ColorLineCount() const { return static_cast<int>(FColorLines.size()); }
    TChartColorLine& ColorLine(int Index) const;
    std::function<void(TChartColorLine& Line)> OnColorLineEndDrag;
    bool DraggingColorLine() const { return FDrag == TDrag::Line; }
    // Range panels drawn under the series (not owned; null removes them).
    void SetPanels(const TChartPanelSeries* Panels, bool ShowCaptions);

    // ---- appearance ------------------------------------------------------------------
    // Fonts, colours, grids, legend and frame as plot files keep them (the
    // chart itself holds titles and ranges); taken at the next replot.
    void ApplyAppearance(const TChartAppearance& Appearance);

    // ---- drawing and output ---------------------------------------------------------
    // Chart ranges and pixel layout into QCustomPlot's axes for the present
    // viewport; replot runs it itself.
    void SyncAxes();
    // The chart at Width x Height on any painter (image, printer, SVG, PDF);
    // the view's own buffers are left as they are.
    void PaintChart(QCPPainter& Painter, int Width, int Height, bool Vectorized);
    QImage RenderImage(int Width, int Height);
    // The file's contents in a format; throws Exception on failure.
    QByteArray RenderBytes(TChartImageFormat Format, int Width, int Height);
    // By extension: .png, .jpg/.jpeg, .svg, .pdf; throws Exception.
    void SaveToFile(const QString& Path, int Width, int Height);
    // Dots per inch written into image, SVG and PDF files (a PDF page is
    // the pixel size at this resolution).
    int ExportResolution = 96;
    // The view's size, as shown.
    void CopyToClipboard(TChartImageFormat Format);
    void Print();
    // The page the print dialog and the preview print.
    void PrintTo(QPrinter& Printer);
    // Made by PrintPreview; tests look at it before it runs.
    std::unique_ptr<QPrintPreviewDialog> MakePrintPreviewDialog();
    void PrintPreview();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    // Every replot and export lays out here: the chart settles its ranges
    // and QCustomPlot's axes take them for the rectangle they end up with.
    void updateLayout() override;

private:
    friend class TChartSeriesLayer;
    friend class TChartOverlayLayer;
    friend class TChartLegendElement;

    enum class TDrag : std::uint8_t { None, Zoom, Pan, Line };

    void UpdateLayoutElements();
    void PlaceLegend(TLegendAlignment Alignment);
    void PushRanges();
    // True when a title had changed since the axes were applied.
    bool RefreshAxisTitles();
    void ApplyAxis(QCPAxis& Target, TChartAxis& Source, bool Visible);
    void UpdateTitle();
    void DrawChart(QCPPainter& Painter);
    void DrawOverlay(QCPPainter& Painter);
    QRect PlotRect() const;
    int ColorLineAt(int X, int Y) const;
    void UpdateHoverCursor(int X, int Y);
    void ApplyZoom(const QPoint& From, const QPoint& To);
    void ApplyPan(const QPoint& To, TShiftState Shift);
    QRect ZoomBand() const;

    TChart& FChart;
    TChartSeriesLayer* FSeriesLayer = nullptr;
    TChartOverlayLayer* FOverlayLayer = nullptr;
    TChartLegendElement* FLegend = nullptr;
    QCPTextElement* FTitle = nullptr;
    QCPTextElement* FFooter = nullptr;
    // The axis rectangle and the legend, placed by the legend's alignment.
    QCPLayoutGrid* FBody = nullptr;
    TLegendAlignment FLegendAlignment = TLegendAlignment::laRight;
    TChartAxisTicker* FTickers[3] = {nullptr, nullptr, nullptr};
    bool FLegendVisible = true;
    bool FZoomed = false;
    TChartCursor FChartCursor = crDefault;
    std::vector<std::unique_ptr<TChartColorLine>> FColorLines;
    const TChartPanelSeries* FPanels = nullptr;
    std::unique_ptr<TChartAppearance> FAppearance;
    bool FTitleVisible = true;
    QFont FTitleFont;
    QColor FTitleColor = Qt::black;
    bool FShowPanelCaptions = false;

    TDrag FDrag = TDrag::None;
    Qt::MouseButton FPressButton = Qt::NoButton;
    QPoint FPressPos;
    QPoint FDragPos;
    bool FMoved = false;
    int FDragLine = -1;
    bool FIgnoreRelease = false;
    double FPanStart[3][2] = {};
    // The axes before the first zoom or pan, for the undo.
    struct TAxisState {
        bool Automatic = true, AutomaticMinimum = true, AutomaticMaximum = true;
        double Minimum = 0.0, Maximum = 0.0;
    };
    TAxisState FUnzoomed[3];
    void RememberUnzoomed();
    static void FixRange(TChartAxis& Axis, double Minimum, double Maximum);
};

struct TChartExportOptions {
    // Fonts, grids, legend and frame of the plot; the view's defaults without.
    const TChartAppearance* Appearance = nullptr;
    int Resolution = 96;  // dots per inch
};

// The chart drawn into a file by extension (.png, .jpg, .svg, .pdf) at
// Width x Height pixels, without any window shown; needs no display (the
// offscreen platform is used when no application runs yet). Throws
// Exception with the reason on failure.
void RenderChartToFile(TChart& Chart, int Width, int Height, const std::string& Path, const TChartExportOptions& Options = {});

}  // namespace kelvix::ui
