// Opening a large file from the main window: Ctrl+O, the file dialog, and a
// cancel in the progress window leave no data window and no message.

#include <QMdiArea>
#include <QTest>

#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "mainwin_ui/MainWindowFixture.h"

namespace kelvix::ui::testing {
namespace {

std::string WriteLargeKsd(const std::string& path)
{
    synth::TSynthOptions options;
    options.Sensors = 1;
    options.Overtones = {1, 3, 5, 7};
    options.Rows = 40000;
    synth::WriteKsdBinary(synth::MakeRecording(options), path, {});
    return path;
}

std::size_t DataWindows(const QWidget& form)
{
    const QMdiArea* area = form.findChild<QMdiArea*>();
    return area != nullptr ? static_cast<std::size_t>(area->subWindowList().size()) : 0U;
}

TEST_F(MainWindowTest, CancelledOpenThroughTheOpenCommandLeavesNoWindowAndNoMessage)
{
    RegisterAcquisitionReaders();
    const std::string ksd = WriteLargeKsd(Dir.filePath("large.ksd").toStdString());
    // Shortcuts reach only the active window.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    {
        kelvix::testing::TFakeProgressService progress;
        progress.CancelAfterSteps = 2;
        Prompts.QueueOpenFiles({ksd});
        QTest::keyClick(Form.get(), Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(progress.Runs.size(), 1U);
        EXPECT_EQ(progress.Runs[0].Caption, "Opening large.ksd");
        EXPECT_TRUE(progress.Runs[0].Cancelled);
    }
    EXPECT_EQ(Connections().DataCount(), 0);
    EXPECT_EQ(DataWindows(*Form), 0U);
    EXPECT_TRUE(Prompts.Messages.empty());

    // Not cancelled, the same command opens it.
    kelvix::testing::TFakeProgressService progress;
    Prompts.QueueOpenFiles({ksd});
    QTest::keyClick(Form.get(), Qt::Key_O, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Connections().DataCount(), 1);
    EXPECT_EQ(DataWindows(*Form), 1U);
    EXPECT_TRUE(Prompts.Messages.empty());
}

}  // namespace
}  // namespace kelvix::ui::testing
