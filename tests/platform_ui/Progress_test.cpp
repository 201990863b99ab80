// The progress window: hidden for short work, shown with Cancel for long
// work, and a press on Cancel reaches the logic as a cancelled step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "core/ui/platform/QtProgress.h"

namespace kelvix::ui {
namespace {

// Scans the top-level widgets for a visible progress dialog and returns the first one or null, so
// the tests can check whether the window is on screen without holding a reference to it.
QProgressDialog* ShownProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Fast steps inside one Begin scope never bring up the dialog. Only the override cursor marks the
// work, and it is removed when the progress object leaves scope.
TEST(ProgressWindow, ShortWorkShowsNothingButTheBusyCursor)
{
    TQtProgressService service;
    {
        auto progress = service.Begin("Opening short.ktd");
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        for (int i = 0; i < 100; ++i) EXPECT_TRUE(progress->Step(i, 100));
        EXPECT_EQ(ShownProgressWindow(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ProgressWindow, LongWorkShowsTheWindowAndCancelStopsIt)
{
    TQtProgressService service;
    {
        auto progress = service.Begin("Opening long.ksd");
        EXPECT_TRUE(progress->Step(0, 1000));
        // After 650 ms the next step brings up the window, carrying the label given to Begin and
        // the current value 250.
        QTest::qWait(650);
        EXPECT_TRUE(progress->Step(250, 1000));
        QProgressDialog* dialog = ShownProgressWindow();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Opening long.ksd"));
        EXPECT_EQ(dialog->value(), 250);

        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        // A click on the dialog's button makes every later Step return false, and leaving the
        // scope hides the window and restores the cursor.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::qWait(60);
        EXPECT_FALSE(progress->Step(260, 1000));
        EXPECT_FALSE(progress->Step(270, 1000));  // stays cancelled
    }
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace kelvix::ui
