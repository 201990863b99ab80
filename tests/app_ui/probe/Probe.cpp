// A small program around the single-instance class, started twice by the
// tests: the first start reports what later starts hand over to it.
//
//   kelvix_telltail_probe <instance name> [parameters...]
//
// Prints "SECOND" and ends when another start runs; else "MAIN error=<code>",
// then per hand-over "RESTORE <0|1>", "TAIL <tail>", "DIR <dir>" and one
// "PARAM <p>" per parameter of the tail. It ends after
// $KELVIX_PROBE_HANDOVERS hand-overs (1 when unset, never when 0).
// $KELVIX_PROBE_ACK_TIMEOUT: ms a later start waits for the answer.
// $KELVIX_PROBE_LINGER=<ms>: the main instance does not run its event loop
// but stays that long with its channel open, as a program that is closing
// its documents would, then ends.
// $KELVIX_PROBE_STOP=1: the main instance stops listening ("STOPPED") and
// runs on without taking hand-overs.

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings/CommandTail.h"
#include "app/ui/TellTail.h"

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    std::vector<std::string> parameters(argv + 2, argv + argc);
    kelvix::TTellTail tellTail(QString::fromLocal8Bit(argv[1]));
    if (const char* ack = std::getenv("KELVIX_PROBE_ACK_TIMEOUT")) tellTail.FAckTimeOut = std::atoi(ack);
    if (!tellTail.Execute(parameters, QDir::currentPath().toStdString())) {
        Say("SECOND");
        return 0;
    }
    Say("MAIN error=" + std::to_string(tellTail.GetErrorCode()));
    if (const char* linger = std::getenv("KELVIX_PROBE_LINGER")) {
        QThread::msleep(static_cast<unsigned long>(std::atol(linger)));
        return 0;
    }
    if (const char* stop = std::getenv("KELVIX_PROBE_STOP"); stop != nullptr && std::string(stop) == "1") {
        tellTail.StopListening();
        Say("STOPPED");
    }

    const char* wanted = std::getenv("KELVIX_PROBE_HANDOVERS");
    const int expected = wanted != nullptr ? std::atoi(wanted) : 1;
    int received = 0;
    tellTail.OnHandOver = [](bool restore) { Say(std::string("RESTORE ") + (restore ? "1" : "0")); };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        while (tellTail.CopyData()) {
            Say("TAIL " + tellTail.GetCommandTail());
            Say("DIR " + tellTail.GetWorkingDir());
            for (const std::string& p : kelvix::SplitCommandTail(tellTail.GetCommandTail())) Say("PARAM " + p);
            if (++received == expected) app.quit();
        }
    });
    poll.start(10);
    // Never outlive a test that forgot us.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
