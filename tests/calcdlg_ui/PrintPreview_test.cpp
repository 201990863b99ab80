// The grid's pages, the preview window and printing.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>

#include "../export/ExportTestSupport.h"
#include "support_ui/DialogTestSupport.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "calc/ui/dialogs/GridPrinter.h"
#include "core/base/DateTime.h"

namespace kelvix::testing {
namespace {

using ui::TGridPrinter;
using ui::TGridPrintSettings;

class PrintPreviewWindowTest : public ExportTest {
protected:
    PrintPreviewWindowTest()
    {
        MakeFilledDocument(3, 100);
        Doc.SetName("Run7");
        ui::SetPrinterSetup([this](QPrinter& printer, QWidget*) {
            ++Setups;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(Path("print" + std::to_string(Setups) + ".pdf")));
            return true;
        });
    }
    ~PrintPreviewWindowTest() override { ui::SetPrinterSetup({}); }

    bool Printed(int n) const { return std::filesystem::file_size(Path("print" + std::to_string(n) + ".pdf")) > 0; }

    TFakePrompts Prompts;
    TGridPrintSettings Settings;
    int Setups = 0;
};

TEST_F(PrintPreviewWindowTest, PagesFollowFontOrientationAndCells)
{
    TGridPrinter printer(Doc, Settings);
    EXPECT_TRUE(Settings.DefaultsSet);
    EXPECT_EQ(Settings.Title, "   Run7: " + FormatDateTime("dd.mm.yyyy hh:nn:ss", 45000.25));
    const auto pages = printer.Pages(std::nullopt);
    ASSERT_GE(pages.size(), 2u);
    // Rows run down the pages without gaps or overlaps.
    EXPECT_EQ(pages.front().FirstRow, 1);
    for (std::size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(pages[i].FirstRow, pages[i - 1].LastRow + 1);
    EXPECT_EQ(pages.back().LastRow, 100);

    Settings.FontSize = 12;
    EXPECT_GT(printer.Pages(std::nullopt).size(), pages.size());
    // Landscape pages hold more columns, portrait pages more rows.
    MakeFilledDocument(30, 100);
    const auto landscape = printer.Pages(std::nullopt);
    Settings.Orientation = kPrintOrientationPortrait;
    const auto portrait = printer.Pages(std::nullopt);
    Settings.Orientation = kPrintOrientationLandscape;
    EXPECT_GT(landscape.front().LastCol, portrait.front().LastCol);
    EXPECT_LT(landscape.front().LastRow, portrait.front().LastRow);
    // Down first, then across.
    EXPECT_EQ(landscape[1].FirstCol, 1);
    EXPECT_EQ(landscape[1].FirstRow, landscape[0].LastRow + 1);

    const auto cells = printer.Pages(TGridRect{2, 10, 3, 20});
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].FirstCol, 2);
    EXPECT_EQ(cells[0].LastCol, 3);
    EXPECT_EQ(cells[0].FirstRow, 10);
    EXPECT_EQ(cells[0].LastRow, 20);
}

TEST_F(PrintPreviewWindowTest, PreviewPagesThroughAndPrints)
{
    Settings.DefaultsSet = true;
    Settings.FontSize = 7;
    OnModal([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Preview"));
        auto& label = Child<QLabel>(dialog, "Label1");
        EXPECT_EQ(label.text(), QStringLiteral("Page : 1"));
        EXPECT_EQ(Child<QComboBox>(dialog, "ComboBoxFont").currentText(), QStringLiteral("7"));
        EXPECT_TRUE(Child<QCheckBox>(dialog, "CheckBoxLandscape").isChecked());
        Click(dialog, "ButtonPreview");
        EXPECT_EQ(label.text(), QStringLiteral("Page : 1"));
        Click(dialog, "ButtonNext");
        EXPECT_EQ(label.text(), QStringLiteral("Page : 2"));
        Click(dialog, "CheckBoxPortrait");
        EXPECT_FALSE(Child<QCheckBox>(dialog, "CheckBoxLandscape").isChecked());
        dialog.resize(900, 640);
        QDir().mkpath(QFileInfo(ScreenshotPath(QStringLiteral("x"))).absolutePath());
        EXPECT_TRUE(dialog.grab().save(ScreenshotPath(QStringLiteral("print_preview.png"))));
        Click(dialog, "ButtonPrint");
        EXPECT_EQ(Setups, 1);
    });
    ui::ShowPrintPreview(Doc, Settings, nullptr);
    EXPECT_EQ(Settings.FontSize, 8);  // raised for printing
    EXPECT_EQ(Settings.Orientation, kPrintOrientationPortrait);
    EXPECT_TRUE(Printed(1));
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(PrintPreviewWindowTest, LongGridAsksBeforePrinting)
{
    MakeFilledDocument(3, 2000);
    TGridPrinter printer(Doc, Settings);
    Settings.FontSize = 8;
    const std::int32_t pages = printer.PrintPageCount();
    ASSERT_GT(pages, 10);
    Prompts.QueueAnswer(TModalResult::No);
    OnModal([&](QWidget& dialog) { Click(dialog, "ButtonPrint"); });
    ui::ShowPrintPreview(Doc, Settings, nullptr);
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "You are about to print " + std::to_string(pages) + " pages. Do you want to continue?");
    EXPECT_EQ(Setups, 0);
}

TEST_F(PrintPreviewWindowTest, PrintCommandTakesWideSelectionsOnly)
{
    Doc.SetGridSelection({1, 1, 2, 50});  // two columns: the whole grid
    ASSERT_TRUE(ui::PrintGrid(Doc, Settings, nullptr));
    Doc.SetGridSelection({1, 1, 3, 5});
    ASSERT_TRUE(ui::PrintGrid(Doc, Settings, nullptr));
    // The whole grid needs more paper than five rows.
    EXPECT_GT(std::filesystem::file_size(Path("print1.pdf")), std::filesystem::file_size(Path("print2.pdf")));
    ui::SetPrinterSetup([](QPrinter&, QWidget*) { return false; });
    EXPECT_FALSE(ui::PrintGrid(Doc, Settings, nullptr));
}

}  // namespace
}  // namespace kelvix::testing
