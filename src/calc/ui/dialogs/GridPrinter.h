#pragma once
// The data grid as printed pages: the header row and the row-name column on
// every page, columns split across pages, rows down them; a title at the
// top and the page number at the bottom right. Pages run down first, then
// across.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "calc/export/PrintPreview.h"
#include "calc/ui/dialogs/CalcDialogs.h"

class QPainter;
class QPrinter;

namespace kelvix {
class IProgress;
}

namespace kelvix::ui {

struct TGridPage {
    std::int32_t FirstCol = 1, LastCol = 0;  // grid columns
    std::int32_t FirstRow = 1, LastRow = 0;  // grid rows
};

class TGridPrinter : public kelvix::IGridPrintTarget {
public:
    // WallSize: the size of the data window's grid, which the preview's
    // page area starts with.
    TGridPrinter(kelvix::TGridData& GridData, TGridPrintSettings& Settings, QSize WallSize = QSize(800, 600));

    // The pages of the whole grid (no cells) or of a rectangle of cells.
    std::vector<TGridPage> Pages(const std::optional<kelvix::TGridRect>& Cells) const;
    // A page's size in points for the current orientation.
    QSizeF PageSize() const;
    // Paints page Page (1-based) scaled into Target, keeping its proportions.
    void PaintPage(QPainter& Painter, const QRectF& Target, const std::optional<kelvix::TGridRect>& Cells, std::int32_t Page) const;
    // Prints every page on the printer (no set-up) from one layout, stepping
    // Progress before each page; false when it could not start. A cancel (or
    // any failure part way) aborts the job, removes a partly written output
    // file and passes the exception on: EOperationCancelled for a cancel.
    bool PrintPages(QPrinter& Printer, const std::optional<kelvix::TGridRect>& Cells, kelvix::IProgress* Progress = nullptr) const;
    // Runs the printer set-up, then prints with the program's progress;
    // false when the set-up or the progress was cancelled.
    bool Print(const std::optional<kelvix::TGridRect>& Cells, QWidget* Parent) const;

    // What the preview shows: the cells of TPrintPreview's rule.
    void SetPreviewCells(std::optional<kelvix::TGridRect> Cells) { FPreviewCells = Cells; }
    void SetParentWidget(QWidget* Parent) { FParent = Parent; }

    // IGridPrintTarget.
    std::int32_t Width() const override { return FWallSize.width(); }
    std::int32_t Height() const override { return FWallSize.height(); }
    kelvix::TGridRect Selection() const override;
    std::int32_t PrintFontSize() const override { return FSettings.FontSize; }
    void SetPrintFontSize(std::int32_t Size) override { FSettings.FontSize = Size; }
    std::int32_t PrintOrientation() const override { return FSettings.Orientation; }
    void SetPrintOrientation(std::int32_t Orientation) override { FSettings.Orientation = Orientation; }
    std::int32_t PreviewPage() const override { return FSettings.PreviewPage; }
    void SetPreviewPage(std::int32_t Page) override { FSettings.PreviewPage = Page; }
    // The pages of what the preview shows with the current font and orientation.
    std::int32_t PrintPageCount() const override;
    void PrintAll() override;
    void PrintRect(const kelvix::TGridRect& Cells) override;

    // The number of prints made (for tests).
    std::int32_t PrintCount() const { return FPrintCount; }
    // The number of times the pages were laid out (for tests).
    std::int32_t LayoutPasses() const { return FLayoutPasses; }

private:
    struct TLayout;
    // The pages for Cells with the current font and orientation. Kept until
    // one of those or the grid's size changes: the preview repaints, counts
    // and prints the same pages, and a print needs them once, not per page.
    // Shared, so that a print keeps its pages while the preview repaints.
    std::shared_ptr<const TLayout> Layout(const std::optional<kelvix::TGridRect>& Cells) const;
    TLayout MakeLayout(const std::optional<kelvix::TGridRect>& Cells) const;
    void PaintLayoutPage(QPainter& Painter, const QRectF& Target, const TLayout& PageLayout, std::int32_t Page) const;

    kelvix::TGridData& FGridData;
    TGridPrintSettings& FSettings;
    QSize FWallSize;
    std::optional<kelvix::TGridRect> FPreviewCells;
    QWidget* FParent = nullptr;
    std::int32_t FPrintCount = 0;
    mutable std::shared_ptr<const TLayout> FLayout;
    mutable std::int32_t FLayoutPasses = 0;
};

}  // namespace kelvix::ui
