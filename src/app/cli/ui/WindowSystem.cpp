/*
 * Starts an offscreen Qt widget application for the drawing commands, unless one exists, and ends
 * it with the object.
 */
#include "app/cli/ui/WindowSystem.h"

#include <QApplication>

namespace kelvix::cli {

namespace {

// QApplication keeps references to argc and argv, so they live in static storage.
int gArgc = 1;
char gName[] = "kelvix-cli";
char* gArgv[] = {gName, nullptr};

}  // namespace

TScopedWindowSystem::TScopedWindowSystem()
{
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FApplication = std::make_unique<QApplication>(gArgc, gArgv);
}

TScopedWindowSystem::~TScopedWindowSystem() = default;

}  // namespace kelvix::cli
