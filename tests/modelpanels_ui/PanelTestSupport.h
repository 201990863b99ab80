/*
 * PanelTest sets process-wide state in its constructor and undoes it in its destructor, so each
 * test starts from the same settings. That state is a fixed clock, a user locale built from '.'
 * and ',', empty column defaults, a user store backed by a per-test file, and a memory clipboard.
 * Members are built in declaration order, so the document and fakes exist only while the clock and
 * locale are in force.
 */
#pragma once
// A data document, the fakes of the platform layer and a per-user store in
// a temporary file, for the model panel and dialog tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Clipboard.h"
#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/settings/UserStore.h"
#include "support/Fakes.h"
#include "support/TestColumns.h"
#include "support_ui/DialogTestSupport.h"

namespace kelvix::testing {

inline const double kNoValue = kEmptyValue;

class PanelTest : public ::testing::Test {
private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
    std::filesystem::path FStoreFile;
    std::unique_ptr<TFileUserStore> FStore;
    std::unique_ptr<TScopedUserStore> FScopedStore;

protected:
    // The store file is named after the running test, so tests never share stored settings. A
    // leftover file from an earlier run is removed first, so each store starts empty.
    PanelTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ',')
    {
        SetColumnDefaults({});
        FStoreFile = std::filesystem::temp_directory_path() /
                     ("kelvix-modelpanels-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".conf");
        std::filesystem::remove(FStoreFile);
        FStore = std::make_unique<TFileUserStore>(FStoreFile.string());
        // The scoped store refers to FStore, so it is created after FStore and reset before it in
        // the destructor.
        FScopedStore = std::make_unique<TScopedUserStore>(*FStore);
        SetClipboard(&Clip);
    }
    ~PanelTest() override
    {
        SetClipboard(nullptr);
        FScopedStore.reset();
        FStore.reset();
        std::filesystem::remove(FStoreFile);
        // Clears again any column defaults a test set, so they do not reach the next test.
        SetColumnDefaults({});
    }

    TDataColumn* AddColumn(const std::string& Name, const std::vector<double>& Values, const std::string& Units = "",
                           double Scale = 1, double Offset = 0)
    {
        return AppendTestColumn(Doc.DataColumns(), Name, Values, Units, Scale, Offset);
    }
    TDataColumn* Col(const std::string& Name) { return FindTestColumn(Doc.DataColumns(), Name); }
    // Returns an empty string when no prompt has been shown.
    std::string LastMessage() const { return Prompts.Messages.empty() ? std::string() : Prompts.Messages.back().Text; }

    // Shows a widget as the active window, ready for keys.
    static void ShowActive(QWidget& Widget)
    {
        Widget.show();
        Widget.activateWindow();
        // A failed assertion returns from ShowActive only, so the calling test goes on with an
        // inactive window but is already marked failed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Widget));
    }
    // A window at the size of a 1280 x 800 screen, or the dialog's own size
    // in the middle of such a screen.
    static void Screenshot(QWidget& Widget, const QString& FileName, bool FillScreen)
    {
        if (FillScreen) {
            // Lifts any maximum size first, so the resize to 1280 x 800 is not clamped.
            Widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            Widget.resize(1280, 800);
            Widget.show();
            QApplication::processEvents();
            EXPECT_TRUE(Widget.grab().save(ScreenshotPath(FileName)));
            return;
        }
        Widget.show();
        QApplication::processEvents();
        QPixmap screen(1280, 800);
        screen.fill(QColor(0x3a, 0x6e, 0xa5));
        QPainter painter(&screen);
        const QPixmap shot = Widget.grab();
        // Centres the grab on the canvas. A 300 x 200 dialog, for example, is drawn at (490, 300).
        painter.drawPixmap((1280 - shot.width()) / 2, (800 - shot.height()) / 2, shot);
        painter.end();
        EXPECT_TRUE(screen.save(ScreenshotPath(FileName)));
    }

    TFakePrompts Prompts;
    TMemoryClipboard Clip;
    // Declared last, so the document is destroyed first, while the clock, locale and store are
    // still in force.
    TGridData Doc;
};

}  // namespace kelvix::testing
