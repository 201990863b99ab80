#include "app/ui/program/StartupReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <iostream>

#include "app/AppInfo.h"
#include "app/settings/AppFolders.h"
#include "app/ui/mainwin/FormMain.h"
#include "app/ui/mainwin/HelpViewer.h"
#include "core/docset/DataConnections.h"

namespace kelvix::ui {

namespace {

int& ExitCode()
{
    static int code = 0;
    return code;
}

TFormMain* MainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TFormMain*>(w)) return form;
    }
    return nullptr;
}

std::string HelpCollection()
{
    return ProgramFolder() + kHelpCollectionFile;
}

// The help the running program would show: the same collection the help
// handler was given, opened in the real viewer.
void OpenHelp()
{
    if (QFileInfo::exists(QString::fromStdString(HelpCollection()))) ShowHelpIndex();
}

// The help engine reads contents and index in threads of its own; a viewer
// closed before they are done takes the engine down under them.
bool HelpStillLoading()
{
    const THelpViewer* viewer = HelpViewerWindow();
    if (viewer == nullptr || viewer->Engine() == nullptr) return false;
    return viewer->Engine()->contentModel()->isCreatingContents() || viewer->Engine()->indexModel()->isCreatingIndex();
}

void Finish(TFormMain& Main, int Documents, int Expected, const std::vector<std::string>& Messages)
{
    const THelpViewer* viewer = HelpViewerWindow();
    const bool help = viewer != nullptr && viewer->IsValid();
    std::cout << ProgramTitle() << '\n'
              << "Program folder: " << ProgramFolder() << '\n'
              << "Documents open: " << Documents << '\n'
              << "Help collection: " << HelpCollection() << (help ? " (found)" : " (missing)") << '\n'
              << "Window icon sizes: " << QApplication::windowIcon().availableSizes().size() << '\n';
    for (const std::string& m : Messages) std::cout << "Message: " << m << '\n';
    std::cout.flush();
    ExitCode() = help && Messages.empty() && Documents >= Expected ? 0 : 1;
    // The help window would keep the program running after the main window.
    if (THelpViewer* open = HelpViewerWindow()) open->close();
    Main.close();
}

}  // namespace

bool TakeStartupReportOption(std::vector<std::string>& Parameters, int& Documents)
{
    const std::string option = kStartupReportOption;
    const auto it = std::find_if(Parameters.begin(), Parameters.end(), [&option](const std::string& p) {
        return p == option || p.rfind(option + "=", 0) == 0;
    });
    if (it == Parameters.end()) return false;
    const std::string count = it->size() > option.size() ? it->substr(option.size() + 1) : std::string();
    Parameters.erase(it);
    Documents = static_cast<int>(Parameters.size());
    if (!count.empty()) {
        try {
            Documents = std::max(0, std::stoi(count));
        } catch (const std::exception&) {
            // Not a number: the files given decide.
        }
    }
    return true;
}

void ArmStartupReport(int Documents)
{
    struct TState {
        std::vector<std::string> Messages;
        int Ticks = 0;
        bool HelpOpened = false;
    };
    auto* poll = new QTimer(qApp);
    auto* state = new TState;
    QObject::connect(poll, &QTimer::timeout, [poll, state, Documents] {
        // A message box would wait for a user who is not there: noted and closed.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            const auto* box = qobject_cast<QMessageBox*>(modal);
            state->Messages.push_back((box != nullptr ? box->text() : modal->windowTitle()).toStdString());
            modal->close();
            return;
        }
        TFormMain* main = MainForm();
        if (main == nullptr || main->Connections() == nullptr) return;
        const int documents = main->Connections()->DataCount();
        // Files open from the idle handler; a file that fails shows a message instead.
        const bool settled = documents + static_cast<int>(state->Messages.size()) >= Documents;
        const bool waitedLongEnough = ++state->Ticks >= 300;
        if (!settled && !waitedLongEnough) return;
        if (!state->HelpOpened) {
            state->HelpOpened = true;
            OpenHelp();
            return;
        }
        if (HelpStillLoading() && !waitedLongEnough) return;
        poll->stop();
        Finish(*main, documents, Documents, state->Messages);
        delete state;
        poll->deleteLater();
    });
    poll->start(100);
}

int StartupReportExitCode()
{
    return ExitCode();
}

}  // namespace kelvix::ui
