/*
 * Tests TTellTail's single-instance hand-over in two ways. TProbe starts the separate probe
 * program as a real process and reads its output line by line. Other tests drive TTellTail objects
 * in this process and run second starts on threads beside the Qt event loop. The fixture gives
 * each test its own runtime directory and a random instance name, so lock files and channels do
 * not clash between tests or runs. The start that becomes main gets each hand-over as a restore
 * flag through OnHandOver, then as tail and directory through CopyData; later starts either end or
 * run as main themselves with an error code.
 */
#include "app/ui/TellTail.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelvix {
namespace {

// Runs and reads one probe process.
class TProbe {
public:
    // Starts the probe at once with the instance name as its first argument. HandOvers is passed
    // through the environment and tells the probe how many hand-overs to take before it ends. Each
    // Environment entry is split at its first '=' into name and value, so a value may hold further
    // '=' signs. The start is awaited for up to ten seconds, and its outcome is kept for Started.
    TProbe(const QString& Name, const QStringList& Parameters, const QString& WorkingDir = {}, const QString& HandOvers = "1",
           const QStringList& Environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELVIX_PROBE_HANDOVERS", HandOvers);
        for (const QString& pair : Environment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        FProcess.setProcessEnvironment(env);
        if (!WorkingDir.isEmpty()) FProcess.setWorkingDirectory(WorkingDir);
        FProcess.start(KELVIX_TELLTAIL_PROBE, QStringList{Name} + Parameters);
        FStarted = FProcess.waitForStarted(10000);
    }
    // A probe still running when its test ends, for example after a failed assertion, is killed
    // and awaited here, so no probe process outlives its test.
    ~TProbe()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    bool Started() const { return FStarted; }
    // The next line of output; empty when none came in time.
    QString Line(int TimeOut = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        // Loops until a whole line is buffered, because output can arrive in pieces and one
        // readyRead does not mean a full line. The wait shrinks by the time already spent: with
        // TimeOut 20000 and 19990 ms gone, at most 10 ms more are waited. Once time runs out or
        // waiting fails, a line that is buffered by then is still returned; otherwise the result
        // is empty.
        while (!FProcess.canReadLine()) {
            if (clock.elapsed() > TimeOut || !FProcess.waitForReadyRead(static_cast<int>(TimeOut - clock.elapsed()))) {
                if (!FProcess.canReadLine()) return {};
            }
        }
        return QString::fromLocal8Bit(FProcess.readLine()).trimmed();
    }
    // True at once for a process that has already stopped, so it can be asked again after the end.
    bool Finished(int TimeOut = 20000) { return FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(TimeOut); }
    int ExitCode() const { return FProcess.exitCode(); }
    QProcess::ExitStatus ExitStatus() const { return FProcess.exitStatus(); }
    void Kill()
    {
        FProcess.kill();  // SIGKILL: nothing is cleaned up
        FProcess.waitForFinished(10000);
    }

private:
    QProcess FProcess;
    bool FStarted = false;
};

class TellTailTest : public ::testing::Test {
protected:
    // QProcess and processEvents need a QCoreApplication. A function-level static one is built
    // once for the whole test program and lives until exit. argc and argv are static as well,
    // because QCoreApplication keeps referring to them.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "kelvix_app_ui_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(FRuntime.isValid());
        // Locks and channels of this test only, whatever else runs.
        ::setenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit().constData(), 1);
        // The process id together with a random number keeps the instances of different tests and
        // of parallel runs apart.
        FName = QString("KelvixTest-%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate());
    }

    // Removed with its contents when the fixture is destroyed, which also removes the lock and
    // channel files that killed probes leave behind.
    QTemporaryDir FRuntime;
    QString FName;
};

// The running probe prints MAIN error=0. The second start hands over two parameters from a working
// directory whose name contains a blank, then ends with code 0. The running probe prints the
// restore flag, the tail with the blank-holding path quoted, the directory, and each parameter
// unquoted. It then ends, because HandOvers defaults to 1.
TEST_F(TellTailTest, ASecondStartHandsItsFileOverAndEnds)
{
    QTemporaryDir work;
    const QString workDir = work.path() + "/work dir";
    ASSERT_TRUE(QDir().mkpath(workDir));

    TProbe running(FName, {});
    ASSERT_TRUE(running.Started());
    ASSERT_EQ(running.Line(), "MAIN error=0");

    TProbe second(FName, {"/data/My Measurement 1.ksd", "plain.ktd"}, workDir);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Line(), "SECOND");
    ASSERT_TRUE(second.Finished());
    EXPECT_EQ(second.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.ExitCode(), 0);

    EXPECT_EQ(running.Line(), "RESTORE 1");  // the window is asked to come to the front
    EXPECT_EQ(running.Line(), "TAIL \"/data/My Measurement 1.ksd\" plain.ktd");
    // Compared with the canonical path because the probe reports QDir::currentPath of the
    // directory it actually runs in.
    EXPECT_EQ(running.Line(), "DIR " + QDir(workDir).canonicalPath());
    EXPECT_EQ(running.Line(), "PARAM /data/My Measurement 1.ksd");  // without its quotes
    EXPECT_EQ(running.Line(), "PARAM plain.ktd");
    ASSERT_TRUE(running.Finished());
    EXPECT_EQ(running.ExitCode(), 0);
}

TEST_F(TellTailTest, AProgramThatCrashedDoesNotBlockTheNextStart)
{
    // Built only to read LockPath and SocketPath for this name; Execute is never called on it.
    TTellTail paths(FName);
    {
        // HandOvers "0" keeps this probe from ending by itself, so only Kill ends it, and the kill
        // leaves its files on disk.
        TProbe crashed(FName, {}, {}, "0");
        ASSERT_TRUE(crashed.Started());
        ASSERT_EQ(crashed.Line(), "MAIN error=0");
        crashed.Kill();
    }
    // Its lock and its channel are left behind.
    EXPECT_TRUE(QFile::exists(paths.LockPath()));
    EXPECT_TRUE(QFile::exists(paths.SocketPath()));

    // Despite the stale lock and channel, the next start must become main with no error and must
    // receive hand-overs.
    TProbe next(FName, {});
    ASSERT_TRUE(next.Started());
    ASSERT_EQ(next.Line(), "MAIN error=0");
    TProbe second(FName, {"after crash.ktd"});
    EXPECT_EQ(second.Line(), "SECOND");
    EXPECT_EQ(next.Line(), "RESTORE 1");
    EXPECT_EQ(next.Line(), "TAIL \"after crash.ktd\"");
}

// The main instance runs in this process, so OnHandOver and CopyData can be checked directly
// between the hand-overs.
TEST_F(TellTailTest, HandOversArriveInOrder)
{
    TTellTail main(FName);
    ASSERT_TRUE(main.Execute({"ignored"}, "/"));
    EXPECT_TRUE(main.InMainInstance());
    // The main start's own parameters are not queued: CopyData is false straight after Execute.
    EXPECT_FALSE(main.CopyData());
    std::vector<bool> restores;
    main.OnHandOver = [&](bool restore) { restores.push_back(restore); };

    // Second starts run beside the event loop that receives them.
    const auto start = [this](std::vector<std::string> parameters, std::string dir, bool restore) {
        TTellTail second(FName);
        // A start counts as handed over only when Execute returned false, the object does not
        // consider itself main, and no error was recorded.
        second.FRestoreMainInstance = restore;
        const bool isMain = second.Execute(parameters, dir);
        return !isMain && !second.InMainInstance() && second.GetErrorCode() == TTellTail::ecNone;
    };
    // Execute blocks until the main instance answers, and that answer needs this thread's event
    // loop. So the start runs on a thread while this thread pumps events in 10 ms slices for at
    // most 20 s; join then waits for the thread in any case.
    const auto handOver = [&](std::vector<std::string> parameters, std::string dir, bool restore) {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread t([&] {
            ok = start(parameters, dir, restore);
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        return ok;
    };
    EXPECT_TRUE(handOver({"a.ktd"}, "/first", true));
    // An empty parameter list and an empty directory are handed over too; they read back as
    // "(empty)" and "(unknown)".
    EXPECT_TRUE(handOver({}, "", false));
    EXPECT_TRUE(handOver({"c d.ktd"}, "/third", true));
    // All three may have been read before anyone asked.
    for (int i = 0; i < 100 && restores.size() < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The restore flags arrive in the order of the starts.
    EXPECT_EQ(restores, (std::vector<bool>{true, false, true}));

    // Each CopyData takes the oldest queued hand-over and exposes its tail and directory until the
    // next call; after the third call it returns false.
    ASSERT_TRUE(main.CopyData());
    EXPECT_EQ(main.GetCommandTail(), "a.ktd");
    EXPECT_EQ(main.GetWorkingDir(), "/first");
    ASSERT_TRUE(main.CopyData());
    EXPECT_EQ(main.GetCommandTail(), "(empty)");
    EXPECT_EQ(main.GetWorkingDir(), "(unknown)");
    ASSERT_TRUE(main.CopyData());
    EXPECT_EQ(main.GetCommandTail(), "\"c d.ktd\"");
    EXPECT_FALSE(main.CopyData());

    // With FEnabled false, Execute makes this object main even though main above still holds the
    // lock.
    TTellTail disabled(FName);
    disabled.FEnabled = false;
    EXPECT_TRUE(disabled.Execute({}, "/"));
    EXPECT_TRUE(disabled.InMainInstance());
}

// A QLockFile held in this process acts as a running program that has no channel. With a short
// FMutexTimeOut, the next start soon gives up, runs as main itself and records ecNotReached.
TEST_F(TellTailTest, ARunningProgramThatCannotBeReachedLeavesTheNewOneAlone)
{
    TTellTail paths(FName);
    QLockFile heldByAProgramWithoutChannel(paths.LockPath());
    ASSERT_TRUE(heldByAProgramWithoutChannel.tryLock(0));
    TTellTail next(FName);
    next.FMutexTimeOut = 50;
    EXPECT_TRUE(next.Execute({"x.ktd"}, "/"));
    EXPECT_TRUE(next.InMainInstance());
    EXPECT_EQ(next.GetErrorCode(), TTellTail::ecNotReached);
}

// A program that is closing its documents no longer reads its channel; a
// start meanwhile must not count its file as handed over.
TEST_F(TellTailTest, AStartThatGetsNoAnswerRunsItselfInsteadOfReportingSuccess)
{
    // LINGER makes the probe keep its channel open for 6000 ms without running its event loop, so
    // nothing reads or answers a hand-over.
    TProbe closing(FName, {}, {}, "1", {"KELVIX_PROBE_LINGER=6000"});
    ASSERT_TRUE(closing.Started());
    ASSERT_EQ(closing.Line(), "MAIN error=0");

    // The second start waits only 300 ms for an answer, far less than the linger. It must
    // therefore run as main with ecNoAnswer instead of printing SECOND.
    TProbe second(FName, {"late.ktd"}, {}, "0", {"KELVIX_PROBE_ACK_TIMEOUT=300"});
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Line(), QString("MAIN error=%1").arg(TTellTail::ecNoAnswer));
}

TEST_F(TellTailTest, AProgramThatStoppedListeningLeavesLaterStartsToThemselves)
{
    // This probe calls StopListening before its poll loop and prints STOPPED. HandOvers "0" keeps
    // it alive during the rest of the test.
    TProbe stopped(FName, {}, {}, "0", {"KELVIX_PROBE_STOP=1"});
    ASSERT_TRUE(stopped.Started());
    ASSERT_EQ(stopped.Line(), "MAIN error=0");
    ASSERT_EQ(stopped.Line(), "STOPPED");

    TProbe second(FName, {"after stop.ktd"}, {}, "0");
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Line(), QString("MAIN error=%1").arg(TTellTail::ecNotReached));
    // 500 ms without a line shows the stopped probe received nothing.
    EXPECT_EQ(stopped.Line(500), "");  // nothing reached the stopped one
}

// Runs a second start on a thread while this thread's event loop serves
// the running one; true when the second start handed its tail over.
bool HandOverBeside(const QString& Name, std::vector<std::string> Parameters, std::atomic<bool>& Done)
{
    // FRestoreMainInstance is false, so the restore flag plays no part here. handedOver is the
    // inverse of Execute, which returns true when this start ends up as main. Done is also read by
    // the caller's OnHandOver, which lets the caller see whether the start had already finished
    // before its tail was queued.
    bool handedOver = false;
    std::thread t([&] {
        TTellTail second(Name);
        second.FRestoreMainInstance = false;
        handedOver = !second.Execute(Parameters, "/");
        Done = true;
    });
    // This thread pumps the main instance's events until the thread sets Done or 20 s have passed.
    QElapsedTimer clock;
    clock.start();
    while (!Done && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.join();
    return handedOver;
}

// OnHandOver empties the queue on every call. If done is already true when it runs, the second
// start finished before its tail was queued, and endedBeforeQueued records that.
TEST_F(TellTailTest, TheAnswerComesOnlyOnceTheFilesAreQueuedAndListeningCanResume)
{
    TTellTail main(FName);
    ASSERT_TRUE(main.Execute({}, "/"));
    std::atomic<bool> done{false};
    bool endedBeforeQueued = false;
    std::vector<std::string> queued;
    main.OnHandOver = [&](bool) {
        endedBeforeQueued = endedBeforeQueued || done;
        while (main.CopyData()) queued.push_back(main.GetCommandTail());
    };
    EXPECT_TRUE(HandOverBeside(FName, {"a.ktd"}, done));
    EXPECT_FALSE(endedBeforeQueued);
    EXPECT_EQ(queued, std::vector<std::string>{"a.ktd"});

    // A close that was cancelled listens again.
    main.StopListening();
    // While not listening, the start of b.ktd runs as main itself, so b.ktd never reaches the
    // queue. After Listen, c.ktd is handed over again.
    EXPECT_FALSE(main.Listening());
    done = false;
    EXPECT_FALSE(HandOverBeside(FName, {"b.ktd"}, done));
    ASSERT_TRUE(main.Listen());
    done = false;
    EXPECT_TRUE(HandOverBeside(FName, {"c.ktd"}, done));
    EXPECT_EQ(queued, (std::vector<std::string>{"a.ktd", "c.ktd"}));

    // notMain is main only through FEnabled false, while main still holds the lock, so Listen is
    // refused.
    TTellTail notMain(FName);
    notMain.FEnabled = false;
    ASSERT_TRUE(notMain.Execute({}, "/"));
    EXPECT_FALSE(notMain.Listen());  // only the holder of the lock listens
}

// Twenty probes start at once under one name, and each is told to take kStarts - 1 = 19
// hand-overs. Whichever becomes main therefore ends exactly after it has received every other
// file. Exactly one prints MAIN; the other nineteen print SECOND and exit with 0.
TEST_F(TellTailTest, TwentyStartsAtOnceLeaveOneProgramThatGetsEveryFileOnce)
{
    constexpr int kStarts = 20;
    std::vector<std::unique_ptr<TProbe>> probes;
    QStringList names;
    for (int i = 0; i < kStarts; ++i) {
        names << QString("file %1.ktd").arg(i);
        // Whichever wins waits for all the others.
        probes.push_back(std::make_unique<TProbe>(FName, QStringList{names.back()}, QString{}, QString::number(kStarts - 1)));
    }
    int main = -1;
    int mains = 0;
    for (int i = 0; i < kStarts; ++i) {
        ASSERT_TRUE(probes[i]->Started()) << i;
        // 30 s per first line, because twenty processes start and compete at once.
        const QString first = probes[i]->Line(30000);
        if (first.startsWith("MAIN")) {
            EXPECT_EQ(first, "MAIN error=0") << i;
            main = i;
            ++mains;
        } else {
            EXPECT_EQ(first, "SECOND") << i;
        }
    }
    ASSERT_EQ(mains, 1);
    for (int i = 0; i < kStarts; ++i) {
        if (i == main) continue;
        ASSERT_TRUE(probes[i]->Finished(30000)) << i;
        EXPECT_EQ(probes[i]->ExitCode(), 0) << i;
    }

    QStringList received;
    // Reads until Line returns empty, which happens when the process has ended with its output
    // used up or when 30 s pass without a line. Only PARAM lines are kept; mid(6) cuts off the six
    // characters of "PARAM ".
    for (QString line = probes[main]->Line(30000); !line.isEmpty(); line = probes[main]->Line(30000)) {
        if (line.startsWith("PARAM ")) received << line.mid(6);
    }
    ASSERT_TRUE(probes[main]->Finished(30000));  // it ends after as many hand-overs as there were other starts
    EXPECT_EQ(probes[main]->ExitCode(), 0);
    QStringList expected = names;
    expected.removeAt(main);  // its own file it opens itself
    received.sort();
    expected.sort();
    EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace kelvix
