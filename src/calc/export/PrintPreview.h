#pragma once
// The print preview without its window: page navigation, font and
// orientation choices, the layout of the page area and the print command.
// The grid component lays out, draws and prints the pages itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/document/GridData.h"

namespace kelvix {

class IPromptService;

// What the preview needs of the data window's grid and its print settings.
class IGridPrintTarget {
public:
    virtual ~IGridPrintTarget() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    virtual TGridRect Selection() const = 0;
    virtual std::int32_t PrintFontSize() const = 0;
    virtual void SetPrintFontSize(std::int32_t Size) = 0;
    // 0 portrait, 1 landscape.
    virtual std::int32_t PrintOrientation() const = 0;
    virtual void SetPrintOrientation(std::int32_t Orientation) = 0;
    virtual std::int32_t PreviewPage() const = 0;
    virtual void SetPreviewPage(std::int32_t Page) = 0;
    // The page count the last preview computed.
    virtual std::int32_t PrintPageCount() const = 0;
    virtual void PrintAll() = 0;
    virtual void PrintRect(const TGridRect& Cells) = 0;
};

inline constexpr std::int32_t kPrintOrientationPortrait = 0;
inline constexpr std::int32_t kPrintOrientationLandscape = 1;

// Printing more than this many pages asks first.
inline constexpr std::int32_t kPagesWithoutQuestion = 10;
// True when Pages may be printed: at most kPagesWithoutQuestion, or the user
// answered Yes to "You are about to print <n> pages. Do you want to continue?".
bool ConfirmPrintPages(IPromptService& Dialogs, std::int32_t Pages);

struct TPrintPreviewLayout {
    std::int32_t WallLeft = 0, WallTop = 0, WallWidth = 0, WallHeight = 0;
    std::int32_t PrintLeft = 0, LandscapeLeft = 0, PortraitLeft = 0;
    friend bool operator==(const TPrintPreviewLayout&, const TPrintPreviewLayout&) = default;
};

class TPrintPreview {
public:
    static constexpr std::int32_t kPanelHeight = 33;
    static constexpr std::int32_t kHelpContext = 208000;
    static constexpr std::int32_t kMinWidth = 350;
    static constexpr std::int32_t kMinHeight = 100;

    explicit TPrintPreview(IGridPrintTarget& Grid);

    // The page area's size before the first layout: the grid's.
    std::int32_t InitialWallWidth() const { return FGrid.Width(); }
    std::int32_t InitialWallHeight() const { return FGrid.Height(); }

    // The font list: sizes "1" to "12"; the item of the print font, or -1
    // when its size is not in the list.
    static std::vector<std::string> FontItems();
    std::int32_t FontItemIndex() const;
    // A choice in the font list; true when the preview must be redrawn.
    bool SelectFontItem(std::int32_t ItemIndex);

    // ClientWidth/ClientHeight: the window's client area; WindowWidth: its
    // outer width, which places the buttons.
    static TPrintPreviewLayout Layout(std::int32_t ClientWidth, std::int32_t ClientHeight, std::int32_t WindowWidth);

    std::string PageLabel() const;
    // Both return true when the page changed and the preview must be redrawn.
    bool Previous();
    bool Next();

    // The cells the preview shows and Print prints: the selection when it
    // spans at least three columns and more than one row, else the whole
    // grid (no value).
    std::optional<TGridRect> SelectedCells() const;

    // A click on either box unchecks the other.
    void ClickLandscape();
    void ClickPortrait();
    bool Landscape() const { return FLandscape; }
    bool Portrait() const { return FPortrait; }

    // False when the user declined printing a long grid.
    bool Print(IPromptService& Dialogs);

private:
    IGridPrintTarget& FGrid;
    bool FLandscape = true;
    bool FPortrait = false;
};

}  // namespace kelvix
