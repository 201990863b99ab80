/*
 * Drives the fit progress window and the complex shear modulus table through Qt. The fit tests
 * build a small decay document in the FitThreadTest fixture and wrap the model in a
 * TParamFitThread. TQtFitRunner runs that thread, and each test checks the result code, the
 * thread's Running and Finished flags and the fitted values. In the cancel test, an atomic flag
 * holds back the modal handler until the worker is inside an evaluation. The modulus tests fill a
 * TShearModulusValues array, install a memory clipboard as the global one for the copy checks, and
 * paint the window onto a fixed-size pixmap for a screenshot.
 */
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "core/base/Clipboard.h"
#include "core/base/Errors.h"
#include "fitthread/FitThreadSupport.h"
#include "model/ui/dialogs/ComplexShearModulusTable.h"
#include "model/ui/dialogs/FitProgress.h"
#include "support_ui/DialogTestSupport.h"

namespace kelvix::testing {
namespace {

using ui::TfrmFitProgress;
using ui::TQtFitRunner;

class FitProgressWindowTest : public FitThreadTest {
protected:
    // Builds Rows rows with X stepping by 0.5, so 4 rows reach X = 1.5. It frees Amplitude and
    // Tau, fixes Offset at 1.0, and calls InitializeForFit only after every parameter is set. The
    // real-fit test expects Amplitude 2.0 and Tau 3.0, the constants carried in each row.
    void MakeDecay(int Rows)
    {
        std::vector<TDecayRow> rows;
        for (int i = 0; i < Rows; ++i) rows.push_back({0.5 * i, 2.0, 3.0, 1.0});
        MakeDocument(rows, {}, false);
        FitParam(Model.Amplitude(), false, 3, 1, 4, false);
        FitParam(Model.Tau(), false, 3, 1, 5, false);
        FixParam(Model.Offset(), 1.0);
        Model.InitializeForFit();
    }
};

TEST_F(FitProgressWindowTest, WindowShowsItsControlsBeforeTheFirstTick)
{
    MakeDecay(4);
    // The thread is only constructed here, never run, so the window is checked in its initial
    // state.
    TParamFitThread fit(Model, AllRows());
    TfrmFitProgress window(fit, nullptr);
    EXPECT_EQ(window.windowTitle(), "Fit progress");
    EXPECT_EQ(window.size(), QSize(325, 127));
    EXPECT_EQ(Child<QLabel>(window, "lblChiSqrCount").text(), "Number of ChiSqr calculations:");
    EXPECT_EQ(Child<QLabel>(window, "lblEstimatedTime").text(), "Collecting fitting statistics...");
    EXPECT_EQ(Child<QPushButton>(window, "btnCancel").text(), "Cancel");
    auto& timer = Child<QTimer>(window, "tmrFitInfo");
    EXPECT_EQ(timer.interval(), 500);
    EXPECT_FALSE(timer.isActive());
    // The timer stays idle until StartTimer, so no tick can change the labels before the checks
    // above.
    window.StartTimer();
    EXPECT_TRUE(timer.isActive());
}

TEST_F(FitProgressWindowTest, RealFitOnTheWorkerClosesTheWindowWithOK)
{
    MakeDecay(6);
    TParamFitThread fit(Model, AllRows());
    TQtFitRunner runner;
    // Run returns only once the worker has ended and the window has closed. The runner then drops
    // its window, so Window() is null afterwards.
    EXPECT_EQ(runner.Run(fit), TFitProgressResult::fprOK);
    EXPECT_TRUE(fit.Finished());
    EXPECT_FALSE(fit.Running());
    EXPECT_NEAR(Model.Amplitude().InValue, 2.0, 1e-3);
    EXPECT_NEAR(Model.Tau().InValue, 3.0, 1e-3);
    EXPECT_EQ(runner.Window(), nullptr);
}

TEST_F(FitProgressWindowTest, FailingFitClosesWithAbort)
{
    MakeDecay(3);
    // Every ChiSqr evaluation throws, so the worker ends with an error. The runner maps that to
    // fprAbort, and the thread keeps the exception's text.
    Model.OnChiSqr = [](std::int32_t) { throw Exception("Broken model"); };
    TParamFitThread fit(Model, AllRows());
    TQtFitRunner runner;
    EXPECT_EQ(runner.Run(fit), TFitProgressResult::fprAbort);
    EXPECT_EQ(fit.ErrorMessage(), "Broken model");
}

TEST_F(FitProgressWindowTest, CancelClosesWithCancelAndStopsTheThread)
{
    MakeDecay(6);
    // The worker waits inside its first evaluation until it is told to stop,
    // so the fit is running when Cancel is clicked.
    std::atomic<bool> entered{false};
    // Filled in only after fit exists. The lambda captures it by reference and reads it only on
    // the worker, once Run has started.
    TParamFitThread* running = nullptr;
    // Spins until the thread is asked to terminate, which here happens only through the Cancel
    // button.
    Model.OnChiSqr = [&](std::int32_t) {
        entered = true;
        while (!running->Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    TParamFitThread fit(Model, AllRows());
    running = &fit;
    TQtFitRunner runner;
    bool clicked = false;
    // Runs once the progress dialog is modal. Waiting for entered makes the click land while the
    // worker is inside its first evaluation, never before the fit has begun.
    OnModal([&](QWidget& Dialog) {
        while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QTest::mouseClick(&Child<QPushButton>(Dialog, "btnCancel"), Qt::LeftButton);
        clicked = true;
    });
    EXPECT_EQ(runner.Run(fit), TFitProgressResult::fprCancel);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(fit.Running());
    EXPECT_FALSE(fit.Finished());
    EXPECT_EQ(fit.ErrorMessage(), "Fit terminated");
}

// ---------------------------------------------------------------------------

TShearModulusValues Moduli(bool WithLayer2)
{
    // Column 0 rises as 1e7, 2e7 and so on, while column 1 holds the same value in every row.
    // Columns 2 and 3 are NaN without layer 2, which the grid shows as empty cells, as item (0, 3)
    // checks.
    TShearModulusValues v{};
    for (std::size_t i = 0; i < kShearModulusFreqCount; ++i) {
        v[0][i] = 1e7 * static_cast<double>(i + 1);
        v[1][i] = 12345;
        v[2][i] = WithLayer2 ? 2e5 : std::nan("");
        v[3][i] = WithLayer2 ? 3e3 : std::nan("");
    }
    return v;
}

TEST(ComplexShearModulusWindow, ShowsTheCellsAndCopiesWithAndWithoutHeaders)
{
    TMemoryClipboard clip;
    SetClipboard(&clip);
    ui::TfrmComplexShearModulusTable window(Moduli(false), nullptr);
    EXPECT_EQ(window.windowTitle(), "Complex shear moduli");
    auto& grid = Child<QTableWidget>(window, "asgModulus");
    ASSERT_EQ(grid.rowCount(), 7);
    ASSERT_EQ(grid.columnCount(), 5);
    EXPECT_EQ(grid.horizontalHeaderItem(3)->text(), "G2' (Pa)");
    EXPECT_EQ(grid.item(0, 0)->text(), "5");
    EXPECT_EQ(grid.item(6, 0)->text(), "65");
    // Cell text is rounded for display: 1e7 is written as 10e6, and 12345 becomes 12300.
    EXPECT_EQ(grid.item(0, 1)->text(), "10e6");
    EXPECT_EQ(grid.item(0, 2)->text(), "12300");
    EXPECT_EQ(grid.item(0, 3)->text(), "");
    // The current cell is moved away from row 0 to show two things: copying does not start at the
    // selection, and the selection survives the copy.
    grid.setCurrentCell(3, 1);

    QTest::mouseClick(&Child<QPushButton>(window, "btnCopy"), Qt::LeftButton);
    std::string text = clip.GetText();
    // Only the first line is compared, cut at the CRLF. Without headers it holds exactly row 0's
    // two filled values, with no frequency cell and no trailing separators for the NaN cells.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "10e6\t12300");
    QTest::mouseClick(&Child<QCheckBox>(window, "chbIncludeHeaders"), Qt::LeftButton);
    EXPECT_EQ(Child<QCheckBox>(window, "chbIncludeHeaders").text(), "Include column and row headers");
    QTest::mouseClick(&Child<QPushButton>(window, "btnCopy"), Qt::LeftButton);
    text = clip.GetText();
    // With headers, the first line is the header row, led by the frequency column.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Freq (MHz)\tG1' (Pa)\tG1\" (Pa)");
    // Copying leaves the selection where it was.
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(grid.currentColumn(), 1);
    // clip is a local that dies with the test, so the global pointer is cleared before that
    // happens.
    SetClipboard(nullptr);
}

TEST(ComplexShearModulusWindow, Screenshot)
{
    ui::TfrmComplexShearModulusTable window(Moduli(true), nullptr);
    window.show();
    // Lets the shown window lay out and paint before it is grabbed.
    QApplication::processEvents();
    QPixmap screen(1280, 800);
    screen.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&screen);
    const QPixmap shot = window.grab();
    // Centres the grab on the 1280 x 800 canvas. A 400-pixel-wide grab, for example, is drawn at x
    // = 440.
    painter.drawPixmap((1280 - shot.width()) / 2, (800 - shot.height()) / 2, shot);
    painter.end();
    EXPECT_TRUE(screen.save(ScreenshotPath(QStringLiteral("complex_shear_moduli.png"))));
}

}  // namespace
}  // namespace kelvix::testing
