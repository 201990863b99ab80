#pragma once
// One running program per user. The first start holds a lock and listens
// on a local channel; a later start finds the lock taken, hands its command
// tail and working directory over the channel and ends once the running
// program has answered that it took them. The running program picks them
// up with CopyData (in the order they came) and brings its window to the
// front. A start that gets no answer (the running program is ending, or
// hangs) runs as a program of its own and opens its files itself. A lock
// left by a program that crashed is taken over by the next start, and so
// is its channel.

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLockFile;

namespace kelvix {

// The program's fixed instance name for the current user.
QString DefaultInstanceName();

class TTellTail {
public:
    enum TErrorCode {
        ecNone = 0,
        ecLockFailed = 1,      // the lock file could not be made or read
        ecListenFailed = 2,    // the main instance could not open its channel
        ecNotReached = 3,      // a second instance could not reach the running one
        ecHandOverFailed = 4,  // the command tail could not be sent
        ecNoAnswer = 5,        // the running instance did not confirm it took the tail
    };

    // InstanceName: the lock's and channel's name; empty gives
    // DefaultInstanceName(). Both live in $XDG_RUNTIME_DIR (else the
    // temporary folder).
    explicit TTellTail(QString InstanceName = {});
    ~TTellTail();
    TTellTail(const TTellTail&) = delete;
    TTellTail& operator=(const TTellTail&) = delete;

    bool FEnabled = true;
    bool FRestoreMainInstance = true;
    int FMutexTimeOut = 250;  // ms a second instance tries to reach the running one
    int FAckTimeOut = 5000;   // ms a second instance waits for the running one's answer

    // Claims the single instance or joins the running one. True in the main
    // instance (also when disabled, and when the running instance cannot be
    // reached or does not answer: the error code is kept and the program
    // runs alone); false in a second instance whose command tail the running
    // one has taken, which is to end now.
    bool Execute(const std::vector<std::string>& Parameters, const std::string& WorkingDir);
    bool InMainInstance() const { return FMainInstance; }
    // True when a second instance left a command tail since the last call;
    // GetCommandTail and GetWorkingDir then give it ("(empty)" and
    // "(unknown)" for empty ones).
    bool CopyData();
    const std::string& GetCommandTail() const { return FCommandTail; }
    // Main instance: no more hand-overs (before the program closes its
    // documents); a start meanwhile runs on its own. Hand-overs whose
    // answer was not sent yet are refused. Listen takes them again while
    // the lock is held (a close that was cancelled); false when it cannot.
    void StopListening();
    bool Listen();
    bool Listening() const { return FServer != nullptr; }
    const std::string& GetWorkingDir() const { return FWorkingDir; }
    int GetErrorCode() const { return FErrorCode; }

    // Main instance: called when a hand-over arrived, with the request to
    // bring the window to the front (restored when minimized) when the
    // second instance asked for it. Runs in the event loop.
    std::function<void(bool RestoreMainInstance)> OnHandOver;

    QString SocketPath() const;
    QString LockPath() const;

private:
    struct THandOver {
        std::string Tail;
        std::string Dir;
    };
    bool ClaimOrJoin(const std::vector<std::string>& Parameters, const std::string& WorkingDir);
    bool HandOver(const std::vector<std::string>& Parameters, const std::string& WorkingDir);
    bool TryClaim();
    void StartListening();
    void AcceptConnections();

    QString FName;
    std::unique_ptr<QLockFile> FLock;
    std::unique_ptr<QLocalServer> FServer;
    std::deque<THandOver> FReceived;
    bool FMainInstance = true;
    std::string FCommandTail;
    std::string FWorkingDir;
    int FErrorCode = ecNone;
};

}  // namespace kelvix
