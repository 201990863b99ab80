// Files handed over by a second start, as the main window receives them:
// opened only when no modal window is up, the window restored as it was,
// and no hand-over taken while the window closes its documents.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/ui/TellTail.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "mainwin_ui/MainWindowFixture.h"

namespace kelvix::ui::testing {
namespace {

class HandOverTest : public MainWindowTest {
protected:
    HandOverTest() : Name(QStringLiteral("kelvix-handover-test-%1").arg(QCoreApplication::applicationPid())), Running(Name)
    {
        RegisterAcquisitionReaders();
        EXPECT_TRUE(Running.Execute({}, Dir.path().toStdString()));
        Form->SetTellTail(&Running);
    }
    ~HandOverTest() override { Form->SetTellTail(nullptr); }

    std::string Ksd(const std::string& name)
    {
        synth::TSynthOptions options;
        options.Sensors = 1;
        options.Overtones = {1, 3};
        options.Rows = 20;
        const std::string path = Dir.filePath(QString::fromStdString(name)).toStdString();
        synth::WriteKsdBinary(synth::MakeRecording(options), path, {});
        return path;
    }
    // A second start beside this event loop; true when it handed over.
    bool SecondStart(const std::vector<std::string>& Parameters, bool Restore)
    {
        std::atomic<bool> done{false};
        bool handedOver = false;
        std::thread start([&] {
            TTellTail second(Name);
            second.FRestoreMainInstance = Restore;
            second.FAckTimeOut = 2000;
            handedOver = !second.Execute(Parameters, Dir.path().toStdString());
            done = true;
        });
        for (int i = 0; i < 1000 && !done; ++i) QTest::qWait(10);
        start.join();
        return handedOver;
    }

    QString Name;
    TTellTail Running;
};

TEST_F(HandOverTest, FilesHandedOverDuringAModalDialogOpenOnlyAfterItCloses)
{
    const std::string file = Ksd("during dialog.ksd");
    QDialog dialog(Form.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    ASSERT_TRUE(SecondStart({file}, false));
    QTest::qWait(300);
    EXPECT_EQ(Connections().DataCount(), 0);  // queued, not opened under the dialog

    dialog.close();
    for (int i = 0; i < 100 && Connections().DataCount() == 0; ++i) QTest::qWait(20);
    EXPECT_EQ(Connections().DataCount(), 1);
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(HandOverTest, RestoringAMinimizedMaximizedWindowKeepsItMaximized)
{
    Form->showMaximized();
    Form->showMinimized();
    ASSERT_TRUE(Form->isMinimized());
    ASSERT_TRUE(SecondStart({}, true));
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_TRUE(Form->isMaximized());

    // A window that was normal comes back normal.
    Form->showNormal();
    Form->showMinimized();
    ASSERT_TRUE(SecondStart({}, true));
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_FALSE(Form->isMaximized());
}

TEST_F(HandOverTest, ClosingTheWindowStopsTakingHandOversUnlessTheCloseIsRefused)
{
    ASSERT_TRUE(Form->OpenFile(Ksd("open.ksd")));
    MakeChanged(*Connections().GetConnection(1));
    Prompts.QueueAnswer(TModalResult::Cancel);
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Running.Listening());
    EXPECT_TRUE(SecondStart({}, false));

    Prompts.QueueAnswer(TModalResult::No);
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(Running.Listening());
    EXPECT_FALSE(SecondStart({Ksd("too late.ksd")}, false));  // it opens the file itself
}

}  // namespace
}  // namespace kelvix::ui::testing
