// Test main of the window suites: widgets need a QApplication before the
// first test creates one. The build lists the tests by starting the program
// without the suite's environment, so offscreen is the default here (an
// explicit QT_QPA_PLATFORM still wins).
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
