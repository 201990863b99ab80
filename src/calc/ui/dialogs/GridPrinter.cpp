/*
 * Lays out a data grid, or a rectangle of it, on A4 pages measured in points, for both the preview
 * and printing. MakeLayout measures column widths on the first rows, groups the columns into bands
 * that fit the page width and the rows into chunks that fit its height, and the resulting pages
 * follow band by band. Layout caches that result and rebuilds it only when the cells, font size,
 * orientation or grid size change. PaintLayoutPage scales one page into any target rectangle, and
 * PrintPages sends every page to a QPrinter with progress, discarding the job when an exception
 * stops it. PrintGrid chooses the cells and asks about long prints before Print runs the printer
 * set-up.
 */
#include "calc/ui/dialogs/GridPrinter.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "core/base/Clock.h"
#include "core/base/DateTime.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"
#include "core/document/GridData.h"
#include "core/ui/platform/Printing.h"

namespace kelvix::ui {

namespace {

// Page geometry in points (A4).
constexpr double kPageShort = 595.3;
constexpr double kPageLong = 841.9;
constexpr double kMargin = 36;
constexpr double kCellPadding = 3;
// Column widths are measured on the first rows only: long grids would take
// too long, and the first rows show the column's format well enough.
constexpr std::int32_t kMeasuredRows = 300;

// Stays empty until SetPrinterSetup fills it; Print then uses DefaultPrinterSetup.
TPrinterSetup& PrinterSetupHook()
{
    static TPrinterSetup hook;
    return hook;
}

bool DefaultPrinterSetup(QPrinter& Printer, QWidget* Parent)
{
    QPrintDialog dialog(&Printer, Parent);
    // The print dialog edits Printer in place, and cancelling it makes Print stop without
    // printing.
    return dialog.exec() == QDialog::Accepted;
}

QFont CellFont(std::int32_t Size)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Page units are points, so the pixel size is the point size.
    font.setPixelSize(std::max(1, Size));
    return font;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Ends a job that stopped part way: the printer drops it where it can, and
// a file being written is removed rather than left with some of the pages.
void DiscardJob(QPrinter& Printer, QPainter& Painter)
{
    Printer.abort();
    if (Painter.isActive()) Painter.end();
    const QString file = Printer.outputFileName();
    if (!file.isEmpty()) QFile::remove(file);
}

}  // namespace

void SetPrinterSetup(TPrinterSetup Setup) { PrinterSetupHook() = std::move(Setup); }

void SetDefaultGridPrintSettings(TGridPrintSettings& Settings, const TGridData& GridData)
{
    Settings.DefaultsSet = true;
    Settings.Orientation = kPrintOrientationLandscape;
    Settings.FontSize = 7;
    Settings.PreviewPage = 1;
    Settings.Title = "   " + GridData.GetName() + ": " + FormatDateTime("dd.mm.yyyy hh:nn:ss", Clock().Now());
}

// The first fields record the inputs the pages were made from, so Layout can tell whether the
// cached pages still fit. ColWidths is indexed by grid column number, so column c's width is
// ColWidths[c].
struct TGridPrinter::TLayout {
    // What the pages were laid out for.
    std::optional<TGridRect> Cells;
    std::int32_t FontSize = 0, Orientation = 0, ColCount = 0, GridRowCount = 0;

    QSizeF Page;
    QFont Font, TitleFont;
    double LineHeight = 0, TitleHeight = 0, FooterHeight = 0, FixedWidth = 0;
    std::vector<double> ColWidths;  // by grid column, index 0 unused
    std::vector<TGridPage> Pages;
};

TGridPrinter::TGridPrinter(TGridData& GridData, TGridPrintSettings& Settings, QSize WallSize)
    : FGridData(GridData), FSettings(Settings), FWallSize(WallSize)
{
    // Defaults are filled in only once per settings object, so font or orientation changes made
    // later are kept.
    if (!FSettings.DefaultsSet) SetDefaultGridPrintSettings(FSettings, FGridData);
}

TGridRect TGridPrinter::Selection() const { return FGridData.GridSelection(); }

QSizeF TGridPrinter::PageSize() const
{
    return FSettings.Orientation == kPrintOrientationPortrait ? QSizeF(kPageShort, kPageLong) : QSizeF(kPageLong, kPageShort);
}

// FLayout is a cache behind a const method. Handing out a shared_ptr keeps an older layout alive
// for a caller while a newer one replaces it.
std::shared_ptr<const TGridPrinter::TLayout> TGridPrinter::Layout(const std::optional<TGridRect>& Cells) const
{
    const auto sameCells = [&](const std::optional<TGridRect>& a) {
        if (a.has_value() != Cells.has_value()) return false;
        return !a || (a->Left == Cells->Left && a->Top == Cells->Top && a->Right == Cells->Right && a->Bottom == Cells->Bottom);
    };
    // Any difference rebuilds the layout: a changed orientation, font size or selection, or rows
    // or columns added to the grid.
    if (!FLayout || !sameCells(FLayout->Cells) || FLayout->FontSize != FSettings.FontSize || FLayout->Orientation != FSettings.Orientation ||
        FLayout->ColCount != FGridData.ColCount() || FLayout->GridRowCount != FGridData.GridRowCount()) {
        FLayout = std::make_shared<const TLayout>(MakeLayout(Cells));
    }
    return FLayout;
}

TGridPrinter::TLayout TGridPrinter::MakeLayout(const std::optional<TGridRect>& Cells) const
{
    // Counts the rebuilds.
    ++FLayoutPasses;
    TLayout layout;
    layout.Cells = Cells;
    layout.FontSize = FSettings.FontSize;
    layout.Orientation = FSettings.Orientation;
    layout.ColCount = FGridData.ColCount();
    layout.GridRowCount = FGridData.GridRowCount();
    layout.Page = PageSize();
    layout.Font = CellFont(FSettings.FontSize);
    layout.TitleFont = CellFont(FSettings.FontSize + 2);
    layout.TitleFont.setBold(true);
    const QFontMetricsF metrics(layout.Font);
    // The line height is rounded up; a font height of 8.2 plus 3 of padding gives 11.2, which
    // becomes 12. The title takes two lines of a bold font two points larger, and the footer takes
    // two lines of the cell font.
    layout.LineHeight = std::ceil(metrics.height() + kCellPadding);
    layout.TitleHeight = std::ceil(QFontMetricsF(layout.TitleFont).height() * 2);
    layout.FooterHeight = std::ceil(metrics.height() * 2);

    const std::int32_t cols = FGridData.ColCount();
    const std::int32_t rows = FGridData.GridRowCount();
    std::int32_t firstCol = 1, lastCol = cols, firstRow = 1, lastRow = rows;
    // The cells are clamped to the grid. Left 0 and Right 50 on a 10-column grid give columns 1 to
    // 10. Right and Bottom may clamp to 0, which leaves an empty range in which no loop runs.
    if (Cells) {
        firstCol = std::clamp(Cells->Left, 1, std::max(1, cols));
        lastCol = std::clamp(Cells->Right, 0, cols);
        firstRow = std::clamp(Cells->Top, 1, std::max(1, rows));
        lastRow = std::clamp(Cells->Bottom, 0, rows);
    }
    const double usableWidth = layout.Page.width() - 2 * kMargin;
    // One more line is taken off the height for the column-name row that heads every page.
    const double usableHeight = layout.Page.height() - 2 * kMargin - layout.TitleHeight - layout.FooterHeight - layout.LineHeight;

    // Starting at row 1, rows 1 to 300 are measured.
    const std::int32_t measuredLast = std::min(lastRow, firstRow + kMeasuredRows - 1);
    // The row names are measured on the last row's name, and the column is at least as wide as
    // "0000".
    layout.FixedWidth = metrics.horizontalAdvance(Q(FGridData.GetDataGridRowName(std::max(lastRow, 0)))) + 2 * kCellPadding;
    layout.FixedWidth = std::max(layout.FixedWidth, metrics.horizontalAdvance(QStringLiteral("0000")) + 2 * kCellPadding);
    layout.ColWidths.assign(static_cast<std::size_t>(std::max(cols, 0)) + 1, 0.0);
    // Caps a column so that it fits beside the row-name column on one page, with a floor of 20
    // points.
    const double maxWidth = std::max(20.0, usableWidth - layout.FixedWidth);
    for (std::int32_t c = firstCol; c <= lastCol; ++c) {
        // Row 0, the column name, counts toward the width.
        double width = metrics.horizontalAdvance(Q(FGridData.GetDataGridAsFormatedString(c, 0)));
        for (std::int32_t r = firstRow; r <= measuredLast; ++r) {
            width = std::max(width, metrics.horizontalAdvance(Q(FGridData.GetDataGridAsFormatedString(c, r))));
        }
        layout.ColWidths[static_cast<std::size_t>(c)] = std::min(maxWidth, width + 2 * kCellPadding);
    }

    // Column bands across, row chunks down.
    std::vector<std::pair<std::int32_t, std::int32_t>> bands;
    // Columns are added to a band while the total, starting with the row-name width, stays within
    // the usable width. A landscape page has 769.9 points of usable width; with a row-name width
    // of 30 and columns of 200, three columns use 630, and a fourth would reach 830, so the band
    // ends at three. A band always holds at least its first column.
    for (std::int32_t c = firstCol; c <= lastCol;) {
        double used = layout.FixedWidth;
        std::int32_t last = c;
        used += layout.ColWidths[static_cast<std::size_t>(c)];
        while (last + 1 <= lastCol && used + layout.ColWidths[static_cast<std::size_t>(last + 1)] <= usableWidth) {
            ++last;
            used += layout.ColWidths[static_cast<std::size_t>(last)];
        }
        bands.emplace_back(c, last);
        c = last + 1;
    }
    // A page holds at least one row, even when the font is too tall for the page.
    const auto rowsPerPage = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(usableHeight / layout.LineHeight)));
    for (const auto& band : bands) {
        // With no rows, each band still gets one page with LastRow = FirstRow - 1, so the column
        // names are printed.
        if (lastRow < firstRow) {
            layout.Pages.push_back({band.first, band.second, firstRow, firstRow - 1});
            continue;
        }
        // At 40 rows per page, rows 1 to 100 become pages of rows 1-40, 41-80 and 81-100 in each
        // band.
        for (std::int32_t r = firstRow; r <= lastRow; r += rowsPerPage) {
            layout.Pages.push_back({band.first, band.second, r, std::min(lastRow, r + rowsPerPage - 1)});
        }
    }
    // An empty grid still prints its title.
    if (layout.Pages.empty()) layout.Pages.push_back({firstCol, firstCol - 1, firstRow, firstRow - 1});
    return layout;
}

std::vector<TGridPage> TGridPrinter::Pages(const std::optional<TGridRect>& Cells) const { return Layout(Cells)->Pages; }

void TGridPrinter::PaintPage(QPainter& Painter, const QRectF& Target, const std::optional<TGridRect>& Cells, std::int32_t Page) const
{
    PaintLayoutPage(Painter, Target, *Layout(Cells), Page);
}

void TGridPrinter::PaintLayoutPage(QPainter& Painter, const QRectF& Target, const TLayout& layout, std::int32_t Page) const
{
    // The page keeps its proportions and is centred in the target. A 421 by 298 target for an
    // 841.9 by 595.3 page gives min(0.5, 0.5006) = 0.5. An empty target draws nothing.
    const double scale = std::min(Target.width() / layout.Page.width(), Target.height() / layout.Page.height());
    if (scale <= 0) return;
    const QRectF paper(Target.left() + (Target.width() - layout.Page.width() * scale) / 2,
                       Target.top() + (Target.height() - layout.Page.height() * scale) / 2, layout.Page.width() * scale,
                       layout.Page.height() * scale);
    Painter.save();
    Painter.fillRect(paper, Qt::white);
    Painter.translate(paper.topLeft());
    Painter.scale(scale, scale);
    // A width-0 pen is cosmetic, so the lines stay one device pixel wide at any scale.
    Painter.setPen(QPen(Qt::black, 0));

    // A page number out of range clamps: 0 shows the first page, and a number past the end shows
    // the last.
    const std::int32_t index = std::clamp(Page, 1, static_cast<std::int32_t>(layout.Pages.size())) - 1;
    const TGridPage& page = layout.Pages[static_cast<std::size_t>(index)];

    Painter.setFont(layout.TitleFont);
    Painter.drawText(QRectF(kMargin, kMargin, layout.Page.width() - 2 * kMargin, layout.TitleHeight), Qt::AlignLeft | Qt::AlignTop,
                     Q(FSettings.Title));

    Painter.setFont(layout.Font);
    double width = layout.FixedWidth;
    for (std::int32_t c = page.FirstCol; c <= page.LastCol; ++c) width += layout.ColWidths[static_cast<std::size_t>(c)];
    const std::int32_t rowCount = std::max(0, page.LastRow - page.FirstRow + 1);
    const double top = kMargin + layout.TitleHeight;
    const double left = kMargin;
    // The height counts the column-name row as well as the data rows.
    const double height = layout.LineHeight * (rowCount + 1);
    Painter.fillRect(QRectF(left, top, width, layout.LineHeight), QColor(230, 230, 230));
    Painter.fillRect(QRectF(left, top, layout.FixedWidth, height), QColor(230, 230, 230));

    auto cellRect = [&](double x, double w, std::int32_t line) {
        return QRectF(x + kCellPadding, top + line * layout.LineHeight, w - 2 * kCellPadding, layout.LineHeight);
    };
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::int32_t r = page.FirstRow + i;
        Painter.drawText(cellRect(left, layout.FixedWidth, i + 1), Qt::AlignRight | Qt::AlignVCenter, Q(FGridData.GetDataGridRowName(r)));
    }
    double x = left + layout.FixedWidth;
    for (std::int32_t c = page.FirstCol; c <= page.LastCol; ++c) {
        const double w = layout.ColWidths[static_cast<std::size_t>(c)];
        // Column names are drawn left-aligned and values right-aligned.
        Painter.drawText(cellRect(x, w, 0), Qt::AlignLeft | Qt::AlignVCenter, Q(FGridData.GetDataGridAsFormatedString(c, 0)));
        for (std::int32_t i = 0; i < rowCount; ++i) {
            Painter.drawText(cellRect(x, w, i + 1), Qt::AlignRight | Qt::AlignVCenter,
                             Q(FGridData.GetDataGridAsFormatedString(c, page.FirstRow + i)));
        }
        x += w;
    }
    // Single borders.
    for (std::int32_t line = 0; line <= rowCount + 1; ++line) {
        Painter.drawLine(QPointF(left, top + line * layout.LineHeight), QPointF(left + width, top + line * layout.LineHeight));
    }
    x = left;
    Painter.drawLine(QPointF(x, top), QPointF(x, top + height));
    x += layout.FixedWidth;
    Painter.drawLine(QPointF(x, top), QPointF(x, top + height));
    for (std::int32_t c = page.FirstCol; c <= page.LastCol; ++c) {
        x += layout.ColWidths[static_cast<std::size_t>(c)];
        Painter.drawLine(QPointF(x, top), QPointF(x, top + height));
    }

    // The number comes from the clamped index, so it names the page that is actually drawn.
    const QString number = QStringLiteral("Page %1 of %2").arg(index + 1).arg(layout.Pages.size());
    Painter.drawText(QRectF(kMargin, layout.Page.height() - kMargin - layout.FooterHeight, layout.Page.width() - 2 * kMargin, layout.FooterHeight),
                     Qt::AlignRight | Qt::AlignBottom, number);
    Painter.restore();
}

bool TGridPrinter::PrintPages(QPrinter& Printer, const std::optional<TGridRect>& Cells, IProgress* Progress) const
{
    Printer.setPageOrientation(FSettings.Orientation == kPrintOrientationPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    const std::shared_ptr<const TLayout> layout = Layout(Cells);
    QPainter painter;
    // If the painter cannot begin on the printer, no pages are printed and the result is false.
    if (!painter.begin(&Printer)) return false;
    const auto count = static_cast<std::int32_t>(layout->Pages.size());
    // The layout's page in points is scaled into the printer's device area.
    const QRectF target(0, 0, Printer.width(), Printer.height());
    try {
        for (std::int32_t page = 1; page <= count; ++page) {
            // Progress is reported before each page as the count of pages finished. Any exception,
            // such as the EOperationCancelled that Print catches, discards the job and is passed
            // on.
            CheckProgress(Progress, static_cast<std::uint64_t>(page - 1), static_cast<std::uint64_t>(count));
            // A new page is started before every page except the first, so the print does not
            // begin with a blank sheet.
            if (page > 1) Printer.newPage();
            PaintLayoutPage(painter, target, *layout, page);
        }
    } catch (...) {
        DiscardJob(Printer, painter);
        throw;
    }
    return painter.end();
}

bool TGridPrinter::Print(const std::optional<TGridRect>& Cells, QWidget* Parent) const
{
    // The program's printer: File, Print Setup... chose its paper.
    QPrinter& printer = ProgramPrinter();
    printer.setDocName(Q(FGridData.GetName()));
    // The orientation is set before the set-up runs, so the print dialog shows it.
    printer.setPageOrientation(FSettings.Orientation == kPrintOrientationPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    const TPrinterSetup& setup = PrinterSetupHook();
    if (!(setup ? setup(printer, Parent) : DefaultPrinterSetup(printer, Parent))) return false;
    // The progress lasts until Print returns, including when it is cancelled.
    const std::unique_ptr<IProgress> progress = ProgressService().Begin("Printing...");
    try {
        return PrintPages(printer, Cells, progress.get());
    } catch (const EOperationCancelled&) {
        return false;
    }
}

// Counts the pages for FPreviewCells.
std::int32_t TGridPrinter::PrintPageCount() const { return static_cast<std::int32_t>(Layout(FPreviewCells)->Pages.size()); }

void TGridPrinter::PrintAll()
{
    // FPrintCount counts requests whether or not the print went ahead.
    ++FPrintCount;
    Print(std::nullopt, FParent);
}

void TGridPrinter::PrintRect(const TGridRect& Cells)
{
    ++FPrintCount;
    Print(Cells, FParent);
}

bool PrintGrid(TGridData& GridData, TGridPrintSettings& Settings, QWidget* Parent)
{
    TGridPrinter printer(GridData, Settings);
    const TGridRect selection = GridData.GridSelection();
    std::optional<TGridRect> cells;
    // The selection counts only when it spans three or more columns and more than one row. Left 2
    // and Right 4 give 4 - 2 = 2, which qualifies; otherwise the whole grid is printed.
    if (selection.Right - selection.Left >= 2 && selection.Bottom > selection.Top) cells = selection;
    // Unlike the preview, the command shows no pages first, so a long print
    // asks before the printer dialog, whether it prints the grid or cells.
    Settings.PageCount = static_cast<std::int32_t>(printer.Pages(cells).size());
    if (!ConfirmPrintPages(Prompts(), Settings.PageCount)) return false;
    return printer.Print(cells, Parent);
}

}  // namespace kelvix::ui
