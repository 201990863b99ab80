// The grid's pages, the preview window and printing.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>

#include "../export/ExportTestSupport.h"
#include "support_ui/DialogTestSupport.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "calc/ui/dialogs/GridPrinter.h"
#include "core/base/DateTime.h"

namespace kelvix::testing {
namespace {

using ui::TGridPrinter;
using ui::TGridPrintSettings;

// Each test starts from a three-column, hundred-row document named Run7. The printer setup hook is
// swapped for one that counts its calls and sends print N to printN.pdf, so every print can be
// matched to its file.
class PrintPreviewWindowTest : public ExportTest {
protected:
    PrintPreviewWindowTest()
    {
        MakeFilledDocument(3, 100);
        Doc.SetName("Run7");
        ui::SetPrinterSetup([this](QPrinter& printer, QWidget*) {
            ++Setups;
            // PDF output lets the tests inspect what was printed without a printer.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(Path("print" + std::to_string(Setups) + ".pdf")));
            return true;
        });
    }
    // Removes the fake setup hook so later tests get the default.
    ~PrintPreviewWindowTest() override { ui::SetPrinterSetup({}); }

    // Checks that print n wrote content; std::filesystem::file_size throws if the file is missing.
    bool Printed(int n) const { return std::filesystem::file_size(Path("print" + std::to_string(n) + ".pdf")) > 0; }
    bool Exists(int n) const { return std::filesystem::exists(Path("print" + std::to_string(n) + ".pdf")); }
    // The pages of a printed PDF file: its page objects.
    std::size_t PdfPages(int n) const
    {
        const std::string pdf = ReadFile(Path("print" + std::to_string(n) + ".pdf"));
        // The character after "/Page" must not be "s", so page objects are counted but the "/Type
        // /Pages" tree node is not.
        static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page[^s])"));
        std::size_t count = 0;
        // Latin-1 turns each byte into exactly one character, so binary streams in the PDF cannot
        // break the scan.
        for (auto it = page.globalMatch(QString::fromLatin1(pdf.data(), static_cast<qsizetype>(pdf.size()))); it.hasNext(); it.next()) ++count;
        return count;
    }
    // Rows on one page with the current settings.
    std::int32_t RowsPerPage()
    {
        // This replaces the document with 1000 rows, so callers build their own document
        // afterwards. The first page starts at row 1, so its LastRow is the number of rows per
        // page.
        MakeFilledDocument(3, 1000);
        return TGridPrinter(Doc, Settings).Pages(std::nullopt).front().LastRow;
    }

    TFakePrompts Prompts;
    // Shared by every printer and preview in a test; the first test shows that a printer fills in
    // defaults when DefaultsSet is false.
    TGridPrintSettings Settings;
    int Setups = 0;
};

TEST_F(PrintPreviewWindowTest, PagesFollowFontOrientationAndCells)
{
    TGridPrinter printer(Doc, Settings);
    EXPECT_TRUE(Settings.DefaultsSet);
    // The title must be three spaces, the document name, a colon, a space and the time in this
    // format.
    EXPECT_EQ(Settings.Title, "   Run7: " + FormatDateTime("dd.mm.yyyy hh:nn:ss", 45000.25));
    const auto pages = printer.Pages(std::nullopt);
    ASSERT_GE(pages.size(), 2u);
    // Rows run down the pages without gaps or overlaps.
    EXPECT_EQ(pages.front().FirstRow, 1);
    // Each page starts one row after the previous page ends, so no row is skipped or printed
    // twice.
    for (std::size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(pages[i].FirstRow, pages[i - 1].LastRow + 1);
    EXPECT_EQ(pages.back().LastRow, 100);

    Settings.FontSize = 12;
    // The printer is not rebuilt, so it reads the font size from Settings at the time Pages is
    // called, and a larger font means more pages.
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

    // The rectangle runs first column, first row, last column, last row; here it fits on one page
    // that covers exactly columns 2 to 3 and rows 10 to 20.
    const auto cells = printer.Pages(TGridRect{2, 10, 3, 20});
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].FirstCol, 2);
    EXPECT_EQ(cells[0].LastCol, 3);
    EXPECT_EQ(cells[0].FirstRow, 10);
    EXPECT_EQ(cells[0].LastRow, 20);
}

TEST_F(PrintPreviewWindowTest, PreviewPagesThroughAndPrints)
{
    // With DefaultsSet already true, the printer keeps font size 7 instead of putting in its
    // defaults.
    Settings.DefaultsSet = true;
    Settings.FontSize = 7;
    OnModal([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Preview"));
        auto& label = Child<QLabel>(dialog, "Label1");
        EXPECT_EQ(label.text(), QStringLiteral("Page : 1"));
        EXPECT_EQ(Child<QComboBox>(dialog, "ComboBoxFont").currentText(), QStringLiteral("7"));
        EXPECT_TRUE(Child<QCheckBox>(dialog, "CheckBoxLandscape").isChecked());
        // Preview redraws but stays on page 1; only Next moves on.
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
    // 2000 rows at font 8 need more than ten pages, so printing asks first. Answering No means the
    // setup hook is never called.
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
    // PrintGrid takes the selection only when it spans all three columns; rows 1 to 5 across the
    // grid then print just those cells.
    ASSERT_TRUE(ui::PrintGrid(Doc, Settings, nullptr));
    Doc.SetGridSelection({1, 1, 3, 5});
    ASSERT_TRUE(ui::PrintGrid(Doc, Settings, nullptr));
    // The whole grid needs more paper than five rows.
    EXPECT_GT(std::filesystem::file_size(Path("print1.pdf")), std::filesystem::file_size(Path("print2.pdf")));
    // A setup that is turned down makes PrintGrid report false.
    ui::SetPrinterSetup([](QPrinter&, QWidget*) { return false; });
    EXPECT_FALSE(ui::PrintGrid(Doc, Settings, nullptr));
}

TEST_F(PrintPreviewWindowTest, SmallGridPrintsItsPagesWithProgress)
{
    // The progress fake records each run started while it lives: caption, steps, totals and
    // whether it ended.
    TFakeProgressService progress;
    TGridPrinter printer(Doc, Settings);
    const std::size_t pages = printer.Pages(std::nullopt).size();
    ASSERT_GE(pages, 2u);
    ASSERT_TRUE(ui::PrintGrid(Doc, Settings, nullptr));
    // The PDF has exactly as many pages as the layout found, and that count is also written back
    // into Settings.PageCount.
    EXPECT_EQ(PdfPages(1), pages);
    EXPECT_EQ(Settings.PageCount, static_cast<std::int32_t>(pages));
    ASSERT_EQ(progress.Runs.size(), 1u);
    EXPECT_EQ(progress.Runs[0].Caption, "Printing...");
    EXPECT_EQ(progress.Runs[0].Steps, pages);
    EXPECT_EQ(progress.Runs[0].LastTotal, pages);
    EXPECT_TRUE(progress.Runs[0].Ended);

    Doc.SetGridSelection({1, 1, 3, 5});
    ASSERT_TRUE(ui::PrintGrid(Doc, Settings, nullptr));
    // Three columns by five rows fit on one page.
    EXPECT_EQ(PdfPages(2), 1u);
    EXPECT_TRUE(Prompts.Messages.empty());
}

// Every page used to lay out all pages again: printing was quadratic in pages.
TEST_F(PrintPreviewWindowTest, PrintLaysOutPagesOncePerPrint)
{
    MakeFilledDocument(3, 2000);
    {
        TGridPrinter printer(Doc, Settings);
        // Printing directly does not ask, whatever the page count.
        ASSERT_TRUE(printer.Print(std::nullopt, nullptr));
        EXPECT_GT(PdfPages(1), 10u);
        // LayoutPasses counts how often the printer laid out its pages; one print must take
        // exactly one pass.
        EXPECT_EQ(printer.LayoutPasses(), 1);
    }
    {
        // The preview counts the pages for its question and prints the same ones.
        TGridPrinter printer(Doc, Settings);
        // The preview uses this same printer, so the page count it asks about and the pages it
        // prints come from one layout.
        TPrintPreview preview(printer);
        Prompts.QueueAnswer(TModalResult::Yes);
        ASSERT_TRUE(preview.Print(Prompts));
        EXPECT_TRUE(Printed(2));
        EXPECT_EQ(printer.LayoutPasses(), 1);
        // Another font lays out anew.
        printer.SetPrintFontSize(10);
        printer.PrintPageCount();
        EXPECT_EQ(printer.LayoutPasses(), 2);
    }
}

// The data window's Print printed any number of pages without asking.
TEST_F(PrintPreviewWindowTest, DataWindowPrintAsksBeforeMoreThanTenPages)
{
    // RowsPerPage rebuilds the document, and each case below rebuilds it again.
    const std::int32_t perPage = RowsPerPage();
    struct TCase {
        std::int32_t Rows;
        std::optional<TGridRect> Selection;
        std::optional<TModalResult> Answer;  // none: no question expected
        bool Prints;
    };
    // Exactly ten pages' worth of rows prints without asking, and one more row needs an eleventh
    // page.
    const std::vector<TCase> cases = {
        {10 * perPage, std::nullopt, std::nullopt, true},
        {10 * perPage + 1, std::nullopt, TModalResult::No, false},
        {10 * perPage + 1, std::nullopt, TModalResult::Cancel, false},
        {10 * perPage + 1, std::nullopt, TModalResult::Yes, true},
        // Selecting all cells prints a rectangle of as many pages.
        {10 * perPage + 1, TGridRect{1, 1, 3, 10 * perPage + 1}, TModalResult::No, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rows);
        MakeFilledDocument(3, c.Rows);
        // A single-cell selection means the whole grid; the last case selects every cell
        // explicitly.
        Doc.SetGridSelection(c.Selection.value_or(TGridRect{1, 1, 1, 1}));
        Prompts.Messages.clear();
        const int setups = Setups;
        if (c.Answer) Prompts.QueueAnswer(*c.Answer);
        EXPECT_EQ(ui::PrintGrid(Doc, Settings, nullptr), c.Prints);
        if (c.Answer) {
            ASSERT_EQ(Prompts.Messages.size(), 1u);
            // Every case that asks covers 10 × perPage + 1 rows, which is eleven pages.
            EXPECT_EQ(Prompts.Messages[0].Text, "You are about to print " + std::to_string(11) + " pages. Do you want to continue?");
            EXPECT_EQ(Prompts.Messages[0].Buttons, TMessageButtons::YesNo);
        } else {
            EXPECT_TRUE(Prompts.Messages.empty());
        }
        // Declining comes before the printer dialog: nothing is set up or written.
        EXPECT_EQ(Setups, setups + (c.Prints ? 1 : 0));
        if (c.Prints) {
            // The printed file must hold every page: eleven for the longer grids, ten otherwise.
            EXPECT_EQ(PdfPages(Setups), c.Rows > 10 * perPage ? 11u : 10u);
        }
    }
}

// Printing could not be stopped once started.
TEST_F(PrintPreviewWindowTest, CancelInProgressStopsThePrintJob)
{
    // 100000 rows make the print long enough to be stopped at step 0 or step 3.
    MakeFilledDocument(3, 100000);
    for (const long long cancelAfter : {0LL, 3LL}) {
        SCOPED_TRACE(cancelAfter);
        TFakeProgressService progress;
        // The fake reports a cancel once this many steps are done.
        progress.CancelAfterSteps = cancelAfter;
        Prompts.Messages.clear();
        TGridPrinter printer(Doc, Settings);
        const auto pages = printer.Pages(std::nullopt).size();
        Prompts.QueueAnswer(TModalResult::Yes);
        // The setup hook has already run for this print, so Setups points at the file that must
        // now be gone.
        EXPECT_FALSE(ui::PrintGrid(Doc, Settings, nullptr));
        // Only the page-count question, no error; the partial file is gone.
        ASSERT_EQ(Prompts.Messages.size(), 1u);
        EXPECT_FALSE(Exists(Setups));
        ASSERT_EQ(progress.Runs.size(), 1u);
        EXPECT_TRUE(progress.Runs[0].Cancelled);
        EXPECT_TRUE(progress.Runs[0].Ended);
        // The last progress report shows the step where printing stopped, out of the full page
        // count.
        EXPECT_EQ(progress.Runs[0].LastDone, static_cast<std::uint64_t>(cancelAfter));
        EXPECT_EQ(progress.Runs[0].LastTotal, pages);
    }
    // One setup for each of the two cancelled prints.
    EXPECT_EQ(Setups, 2);

    // The preview's Print ends as quietly, and the next print works.
    MakeFilledDocument(3, 100);
    Prompts.Messages.clear();
    {
        TFakeProgressService progress;
        // The preview's print is cancelled after one step. It shows no message and leaves no
        // print3.pdf, and the following PrintGrid writes print4.pdf.
        progress.CancelAfterSteps = 1;
        OnModal([&](QWidget& dialog) { Click(dialog, "ButtonPrint"); });
        ui::ShowPrintPreview(Doc, Settings, nullptr);
        EXPECT_TRUE(progress.Runs.at(0).Cancelled);
    }
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_FALSE(Exists(3));
    ASSERT_TRUE(ui::PrintGrid(Doc, Settings, nullptr));
    EXPECT_TRUE(Printed(4));
}

}  // namespace
}  // namespace kelvix::testing
