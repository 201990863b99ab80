// The print preview's rules, against a scripted grid.

#include "calc/export/PrintPreview.h"

#include <gtest/gtest.h>

#include "support/Fakes.h"

namespace kelvix::testing {
namespace {

// Fake grid that keeps font size, orientation, page and selection in plain fields that tests set
// directly. It reports a fixed 640 by 480 size and records each print in Printed.
class TFakeGrid : public IGridPrintTarget {
public:
    std::int32_t Width() const override { return 640; }
    std::int32_t Height() const override { return 480; }
    TGridRect Selection() const override { return FSelection; }
    std::int32_t PrintFontSize() const override { return FFontSize; }
    void SetPrintFontSize(std::int32_t Size) override { FFontSize = Size; }
    std::int32_t PrintOrientation() const override { return FOrientation; }
    void SetPrintOrientation(std::int32_t Orientation) override { FOrientation = Orientation; }
    std::int32_t PreviewPage() const override { return FPage; }
    void SetPreviewPage(std::int32_t Page) override { FPage = Page; }
    std::int32_t PrintPageCount() const override { return FPageCount; }
    void PrintAll() override { Printed.push_back("all"); }
    // Recorded as Left,Top,Right,Bottom, so the cell box {2, 3, 4, 4} appears as "2,3,4,4".
    void PrintRect(const TGridRect& Cells) override
    {
        Printed.push_back(std::to_string(Cells.Left) + "," + std::to_string(Cells.Top) + "," + std::to_string(Cells.Right) + "," +
                          std::to_string(Cells.Bottom));
    }

    // The defaults are a one-cell selection, font size 10, portrait, and page 1 of 3.
    TGridRect FSelection{1, 1, 1, 1};
    std::int32_t FFontSize = 10;
    std::int32_t FOrientation = kPrintOrientationPortrait;
    std::int32_t FPage = 1;
    std::int32_t FPageCount = 3;
    std::vector<std::string> Printed;
};

class PrintPreviewTest : public ::testing::Test {
protected:
    TFakeGrid Grid;
    // Preview is declared after Grid, so Grid is constructed first and already exists when Preview
    // is built on it.
    TPrintPreview Preview{Grid};
    // Scripted prompts: answers are queued with QueueAnswer and every message shown is kept in
    // Messages.
    TFakePrompts Dialogs;
};

// The font list runs from "1" to "12", so FontItemIndex is size minus one, and size 7 gives index
// 6. Printing raises size 7 to 8, and selecting index 2 sets size 3. Size 14 is not in the list
// and gives -1.
TEST_F(PrintPreviewTest, FontListAndSmallFontsPrintedAtEight)
{
    const std::vector<std::string> items = TPrintPreview::FontItems();
    ASSERT_EQ(items.size(), 12U);
    EXPECT_EQ(items.front(), "1");
    EXPECT_EQ(items.back(), "12");
    Grid.FFontSize = 7;
    EXPECT_EQ(items.at(static_cast<std::size_t>(Preview.FontItemIndex())), "7");
    EXPECT_TRUE(Preview.Print(Dialogs));
    EXPECT_EQ(Grid.FFontSize, 8);
    EXPECT_EQ(Grid.FOrientation, kPrintOrientationLandscape);  // checked at first

    EXPECT_TRUE(Preview.SelectFontItem(2));
    EXPECT_EQ(Grid.FFontSize, 3);
    Grid.FFontSize = 14;
    EXPECT_EQ(Preview.FontItemIndex(), -1);
}

// A selection counts only from three columns and two rows up. {2, 3, 3, 9} spans columns 2 to 3,
// which is two columns, so the whole grid is printed.
TEST_F(PrintPreviewTest, SelectionShownAndPrintedOnlyWhenWideAndTallEnough)
{
    const struct {
        TGridRect Selection;
        const char* Printed;
    } cases[] = {
        {{2, 3, 3, 9}, "all"},      // two columns
        {{2, 3, 4, 3}, "all"},      // one row
        {{2, 3, 4, 4}, "2,3,4,4"},  // three columns, two rows
    };
    for (const auto& c : cases) {
        Grid.FSelection = c.Selection;
        // Forty pages is past the ten-page limit. Only a whole-grid print asks, so a Yes is queued
        // just for the "all" cases.
        Grid.FPageCount = 40;  // a selection prints without the question
        Grid.Printed.clear();
        // The expected output doubles as the flag for whether the selection should be used.
        const bool selected = std::string(c.Printed) != "all";
        EXPECT_EQ(Preview.SelectedCells().has_value(), selected);
        if (!selected) Dialogs.QueueAnswer(TModalResult::Yes);
        EXPECT_TRUE(Preview.Print(Dialogs));
        EXPECT_EQ(Grid.Printed, std::vector<std::string>{c.Printed});
    }
}

// Ten pages prints without a prompt, and eleven asks Yes/No first. A No makes Print return false
// and adds nothing to Printed.
TEST_F(PrintPreviewTest, LongGridAsksFirst)
{
    Grid.FPageCount = 10;
    EXPECT_TRUE(Preview.Print(Dialogs));
    EXPECT_TRUE(Dialogs.Messages.empty());

    Grid.FPageCount = 11;
    Dialogs.QueueAnswer(TModalResult::No);
    EXPECT_FALSE(Preview.Print(Dialogs));
    ASSERT_EQ(Dialogs.Messages.size(), 1U);
    EXPECT_EQ(Dialogs.Messages[0].Text, "You are about to print 11 pages. Do you want to continue?");
    EXPECT_EQ(Dialogs.Messages[0].Buttons, TMessageButtons::YesNo);
    EXPECT_EQ(Grid.Printed, std::vector<std::string>{"all"});  // only the ten-page print

    Dialogs.QueueAnswer(TModalResult::Yes);
    EXPECT_TRUE(Preview.Print(Dialogs));
    EXPECT_EQ(Grid.Printed.size(), 2U);
}

// Page moves stay between 1 and PrintPageCount (3). A move past either end returns false and
// leaves the page as it was.
TEST_F(PrintPreviewTest, PagesAndOrientation)
{
    EXPECT_EQ(Preview.PageLabel(), "Page : 1");
    EXPECT_FALSE(Preview.Previous());
    EXPECT_TRUE(Preview.Next());
    EXPECT_TRUE(Preview.Next());
    EXPECT_EQ(Preview.PageLabel(), "Page : 3");
    EXPECT_FALSE(Preview.Next());  // the last page
    EXPECT_TRUE(Preview.Previous());
    EXPECT_EQ(Preview.PageLabel(), "Page : 2");

    EXPECT_TRUE(Preview.Landscape());
    // The orientation chosen in the preview is only given to the grid when Print runs.
    Preview.ClickPortrait();
    EXPECT_TRUE(Preview.Portrait());
    EXPECT_FALSE(Preview.Landscape());
    Preview.Print(Dialogs);
    EXPECT_EQ(Grid.FOrientation, kPrintOrientationPortrait);
    Preview.ClickLandscape();
    EXPECT_TRUE(Preview.Landscape());
    EXPECT_FALSE(Preview.Portrait());
    Preview.Print(Dialogs);
    EXPECT_EQ(Grid.FOrientation, kPrintOrientationLandscape);
}

TEST_F(PrintPreviewTest, Layout)
{
    // The initial wall is the grid's own 640 by 480 size.
    EXPECT_EQ(Preview.InitialWallWidth(), 640);
    EXPECT_EQ(Preview.InitialWallHeight(), 480);
    // 0.9 * 800 = 720, 0.9 * (600 - 33) = 510.3; a half rounds to even.
    EXPECT_EQ(TPrintPreview::Layout(800, 600, 816), (TPrintPreviewLayout{40, 33 + 28, 720, 510, 516, 616, 716}));
    EXPECT_EQ(TPrintPreview::Layout(5, 38, 21).WallWidth, 4);  // 4.5
    EXPECT_EQ(TPrintPreview::Layout(5, 38, 21).WallLeft, 0);   // (5 - 4) / 2 rounded down
    EXPECT_EQ(TPrintPreview::Layout(5, 38, 21).WallTop, 33);   // 0.9 * 5 = 4.5 -> 4; 33 + 1 / 2
}

}  // namespace
}  // namespace kelvix::testing
