// Test main of the window suites: widgets need a QApplication before the
// first test creates one. Offscreen is the default platform (the build lists
// the tests by starting the program outside ctest) and screenshots go to the
// build folder; explicit environment settings win.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KELVIX_SCREENSHOT_DIR", KELVIX_SCREENSHOT_DEFAULT_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
