// Kelvix: the windowed program.
#include <QFileInfo>
#include <QIcon>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/AppInfo.h"
#include "app/settings/AppFolders.h"
#include "app/ui/mainwin/Application.h"
#include "app/ui/mainwin/Program.h"
#include "app/ui/program/StartupReport.h"

namespace {

// Printed for --help as it stands; the options it lists are handled in main and StartupReport.
const char* const kUsage =
    "Usage: kelvix [FILE...]\n"
    "\n"
    "Kelvix analyses quartz-crystal-microbalance measurements with dissipation\n"
    "(QCM-D): it opens the acquisition program's recordings, shows them as\n"
    "editable spreadsheets, plots them and fits viscoelastic, kinetic and\n"
    "user-formula models.\n"
    "\n"
    "Each FILE is opened as if chosen with File, Open: acquisition files (.ksd,\n"
    ".ksod), data files (.ktd), plots (.ktp), plot templates (.kpt), model\n"
    "settings (.kms) and complete-modelling files (.kmd). When Kelvix is\n"
    "already running, the files are handed to the running program, which opens\n"
    "them, and this start ends.\n"
    "\n"
    "Options:\n"
    "  --startup-report[=N]\n"
    "                    start, open the files, open the help collection, print\n"
    "                    what was found and end (exit status 1 when a file or\n"
    "                    the help could not be opened); with N, wait for N open\n"
    "                    documents, counting files that later starts hand over;\n"
    "                    for checking an installation, e.g. with\n"
    "                    QT_QPA_PLATFORM=offscreen\n"
    "  --version         print the program name and version\n"
    "  --help            print this help\n";

// The program's icon in every size it was installed with, for its windows.
QIcon ProgramIcon()
{
    // Each size is looked for separately and a missing file is skipped, so the icon may hold some
    // sizes or none.
    QIcon icon;
    const QString folder = QString::fromStdString(kelvix::ProgramFolder()) + QStringLiteral("icons/");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = folder + QStringLiteral("kelvix-%1.png").arg(size);
        if (QFileInfo::exists(file)) icon.addFile(file);
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
        // Both early options match only as the single argument; with other arguments they go on
        // into the parameters like any file name.
        std::cout << kelvix::ProgramTitle() << '\n';
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    // The application must exist before RunProgram is called.
    kelvix::ui::TKelvixApplication app(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    // Lets the desktop match the windows to the installed desktop entry (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kardal.Kelvix"));
    std::vector<std::string> parameters;
    // argv[0], the program path, is left out.
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    int documents = 0;
    // The option is removed before the parameters reach RunProgram, and the report is armed first
    // so its timer runs inside the loop.
    if (kelvix::ui::TakeStartupReportOption(parameters, documents)) {
        kelvix::ui::ArmStartupReport(documents);
        const int code = kelvix::ui::RunProgram(parameters);
        // A nonzero code from the run wins; otherwise the report decides, so a run ending with 0
        // but missing the help collection returns 1.
        return code != 0 ? code : kelvix::ui::StartupReportExitCode();
    }
    return kelvix::ui::RunProgram(parameters);
}
