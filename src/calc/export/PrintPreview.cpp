/*
 * Holds the print preview's choices and forwards them to the grid, which keeps the font size,
 * orientation and current page. Layout places the page area and buttons from the window size.
 * Previous and Next step the page within the count the grid last computed. Print applies the font
 * floor and orientation, then prints either the selected cells or, after confirmation for long
 * grids, every page.
 */
#include "calc/export/PrintPreview.h"

#include <cmath>

#include "core/base/PromptService.h"

namespace kelvix {

namespace {

constexpr std::int32_t kFontItemCount = 12;
constexpr std::int32_t kMinPrintFontSize = 8;

std::int32_t HalfDown(std::int32_t Value)
{
    // Halves, rounding towards minus infinity: 57 gives 28 and -3 gives -2.
    return Value >= 0 ? Value / 2 : -((1 - Value) / 2);
}

// Rounding half to even, as the window library rounds.
std::int32_t RoundEven(double Value)
{
    // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int32_t>(std::nearbyint(Value));
}

}  // namespace

bool ConfirmPrintPages(IPromptService& Dialogs, std::int32_t Pages)
{
    if (Pages <= kPagesWithoutQuestion) return true;
    const TModalResult answer = Dialogs.ShowMessage(
        TMessageKind::Warning, "You are about to print " + std::to_string(Pages) + " pages. Do you want to continue?", TMessageButtons::YesNo);
    return answer == TModalResult::Yes;
}

TPrintPreview::TPrintPreview(IGridPrintTarget& Grid) : FGrid(Grid) {}

std::vector<std::string> TPrintPreview::FontItems()
{
    std::vector<std::string> items;
    for (std::int32_t size = 1; size <= kFontItemCount; ++size) items.push_back(std::to_string(size));
    return items;
}

std::int32_t TPrintPreview::FontItemIndex() const
{
    const std::int32_t size = FGrid.PrintFontSize();
    // Sizes outside 1..12 leave the list with no item chosen.
    return size >= 1 && size <= kFontItemCount ? size - 1 : -1;
}

bool TPrintPreview::SelectFontItem(std::int32_t ItemIndex)
{
    if (ItemIndex < 0 || ItemIndex >= kFontItemCount) return false;
    FGrid.SetPrintFontSize(ItemIndex + 1);
    return true;
}

TPrintPreviewLayout TPrintPreview::Layout(std::int32_t ClientWidth, std::int32_t ClientHeight, std::int32_t WindowWidth)
{
    TPrintPreviewLayout l;
    const std::int32_t w = ClientWidth;
    const std::int32_t h = ClientHeight;
    const std::int32_t p = kPanelHeight;
    // Example: a client area of 800 by 600 with the 33-pixel panel gives a 720 by 510 page area at
    // left 40 and top 33 + 28 = 61; the three buttons sit 100 pixels apart, counted from the
    // window's right edge.
    l.WallWidth = RoundEven(0.9 * w);
    l.WallHeight = RoundEven(0.9 * (h - p));
    l.WallLeft = HalfDown(w - l.WallWidth);
    l.WallTop = p + HalfDown(h - p - l.WallHeight);
    l.PrintLeft = WindowWidth - 300;
    l.LandscapeLeft = WindowWidth - 200;
    l.PortraitLeft = WindowWidth - 100;
    return l;
}

std::string TPrintPreview::PageLabel() const
{
    return "Page : " + std::to_string(FGrid.PreviewPage());
}

bool TPrintPreview::Previous()
{
    const std::int32_t page = FGrid.PreviewPage();
    if (page <= 1) return false;
    FGrid.SetPreviewPage(page - 1);
    return true;
}

bool TPrintPreview::Next()
{
    // Stops at the last page once the grid knows how many there are.
    const std::int32_t page = FGrid.PreviewPage();
    const std::int32_t count = FGrid.PrintPageCount();
    // A count below 1 means none has been computed yet, so the page advances without a check.
    if (count >= 1 && page >= count) return false;
    FGrid.SetPreviewPage(page + 1);
    return true;
}

std::optional<TGridRect> TPrintPreview::SelectedCells() const
{
    const TGridRect s = FGrid.Selection();
    if (s.Right - s.Left >= 2 && s.Bottom > s.Top) return s;
    return std::nullopt;
}

void TPrintPreview::ClickLandscape()
{
    // Clicking the checked box again unchecks it, leaving neither box checked; Print then uses
    // portrait.
    FLandscape = !FLandscape;
    FPortrait = false;
}

void TPrintPreview::ClickPortrait()
{
    FPortrait = !FPortrait;
    FLandscape = false;
}

bool TPrintPreview::Print(IPromptService& Dialogs)
{
    // The raised font size stays in the grid after printing.
    if (FGrid.PrintFontSize() < kMinPrintFontSize) FGrid.SetPrintFontSize(kMinPrintFontSize);
    FGrid.SetPrintOrientation(FLandscape ? kPrintOrientationLandscape : kPrintOrientationPortrait);
    // A selected block prints directly, without the page-count question.
    if (const std::optional<TGridRect> cells = SelectedCells()) {
        FGrid.PrintRect(*cells);
        return true;
    }
    if (!ConfirmPrintPages(Dialogs, FGrid.PrintPageCount())) return false;
    FGrid.PrintAll();
    return true;
}

}  // namespace kelvix
