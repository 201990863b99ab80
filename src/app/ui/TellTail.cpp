#include "app/ui/TellTail.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <algorithm>
#include <unistd.h>

#include "app/settings/CommandTail.h"

namespace kelvix {

namespace {

constexpr quint32 kMagic = 0x4B585454;  // "KXTT"
constexpr quint8 kVersion = 1;
// A hand-over is two short texts; anything this large is not one of ours.
constexpr qint64 kMaxMessage = 1 << 20;
// The running program's answer once the tail is in its queue.
constexpr char kAnswer[] = "OK";
constexpr qint64 kAnswerSize = 2;

QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isAbsolute() && info.isDir() && info.isWritable()) return runtime;
    return QDir::tempPath();
}

// Reads one hand-over from the socket; false while it is incomplete.
bool ReadMessage(QLocalSocket& Socket, bool& Restore, QString& Tail, QString& Dir, bool& Bad)
{
    QDataStream in(&Socket);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    quint32 magic = 0;
    quint8 version = 0;
    in >> magic >> version >> Restore >> Tail >> Dir;
    if (!in.commitTransaction()) {
        Bad = Socket.bytesAvailable() > kMaxMessage;
        return false;
    }
    Bad = magic != kMagic || version != kVersion;
    return !Bad;
}

}  // namespace

QString DefaultInstanceName()
{
    return QStringLiteral("Kelvix-5E1F0B7A-3C9D-4A62-8E14-D07B2C6A9F31-%1").arg(::getuid());
}

TTellTail::TTellTail(QString InstanceName) : FName(InstanceName.isEmpty() ? DefaultInstanceName() : std::move(InstanceName)) {}

TTellTail::~TTellTail()
{
    if (FServer) FServer->close();
}

QString TTellTail::SocketPath() const
{
    return RuntimeFolder() + "/" + FName + ".socket";
}

QString TTellTail::LockPath() const
{
    return RuntimeFolder() + "/" + FName + ".lock";
}

bool TTellTail::Execute(const std::vector<std::string>& Parameters, const std::string& WorkingDir)
{
    FMainInstance = true;
    if (!FEnabled) return true;
    FMainInstance = ClaimOrJoin(Parameters, WorkingDir);
    return FMainInstance;
}

bool TTellTail::ClaimOrJoin(const std::vector<std::string>& Parameters, const std::string& WorkingDir)
{
    if (TryClaim()) return true;
    if (FErrorCode == ecLockFailed) return true;
    if (HandOver(Parameters, WorkingDir)) return false;
    // Nobody took the files: this start opens them itself, as the single
    // instance when the other program has ended meanwhile. The code tells
    // why it runs on its own.
    const int reason = FErrorCode;
    TryClaim();
    FErrorCode = reason;
    return true;
}

bool TTellTail::TryClaim()
{
    FLock = std::make_unique<QLockFile>(LockPath());
    // Only a live holder counts: the lock of a crashed program is stale at once.
    FLock->setStaleLockTime(0);
    if (FLock->tryLock(0)) {
        StartListening();
        return true;
    }
    const QLockFile::LockError error = FLock->error();
    FLock.reset();
    if (error != QLockFile::LockFailedError) FErrorCode = ecLockFailed;
    return false;
}

void TTellTail::StartListening()
{
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a channel left behind belongs to a dead program.
    QLocalServer::removeServer(SocketPath());
    if (!FServer->listen(SocketPath())) {
        FErrorCode = ecListenFailed;
        FServer.reset();
        return;
    }
    QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(), [this] { AcceptConnections(); });
}

void TTellTail::StopListening()
{
    if (!FServer) return;
    FServer->close();
    // Accepted connections are the server's children: they go unanswered,
    // so their senders open the files themselves.
    FServer.reset();
    QLocalServer::removeServer(SocketPath());
}

bool TTellTail::Listen()
{
    if (FServer) return true;
    if (!FMainInstance || !FLock || !FLock->isLocked()) return false;
    StartListening();
    return FServer != nullptr;
}

void TTellTail::AcceptConnections()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto receive = [this, socket] {
            bool restore = false;
            bool bad = false;
            QString tail;
            QString dir;
            if (!ReadMessage(*socket, restore, tail, dir, bad)) {
                if (bad) socket->abort();
                return;
            }
            FReceived.push_back(THandOver{tail.toStdString(), dir.toStdString()});
            if (OnHandOver) OnHandOver(restore);
            // Only now is the second start free to end: the files are queued here.
            socket->write(kAnswer, kAnswerSize);
            socket->flush();
            socket->disconnectFromServer();
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, receive);
        // Data may have arrived before we were connected to readyRead.
        if (socket->bytesAvailable() > 0) receive();
    }
}

bool TTellTail::HandOver(const std::vector<std::string>& Parameters, const std::string& WorkingDir)
{
    QLocalSocket socket;
    // The holder of the lock may still be opening its channel.
    const QDeadlineTimer deadline(std::max(FMutexTimeOut, 1));
    for (;;) {
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(std::max(1, static_cast<int>(deadline.remainingTime())))) break;
        if (deadline.hasExpired()) {
            FErrorCode = ecNotReached;
            return false;
        }
        QThread::msleep(10);
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << kVersion << FRestoreMainInstance << QString::fromStdString(BuildCommandTail(Parameters))
            << QString::fromStdString(WorkingDir);
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(std::max(FAckTimeOut, 1))) {
            FErrorCode = ecHandOverFailed;
            return false;
        }
    }
    // Handed over only when the running program says it took the tail: one
    // that no longer reads its channel (it is ending) must not swallow it.
    const QDeadlineTimer answerDeadline(std::max(FAckTimeOut, 1));
    while (socket.bytesAvailable() < kAnswerSize) {
        if (answerDeadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState ||
            !socket.waitForReadyRead(std::max(1, static_cast<int>(answerDeadline.remainingTime())))) {
            if (socket.bytesAvailable() >= kAnswerSize) break;
            FErrorCode = ecNoAnswer;
            socket.abort();
            return false;
        }
    }
    if (socket.read(kAnswerSize) != QByteArray(kAnswer, kAnswerSize)) {
        FErrorCode = ecNoAnswer;
        socket.abort();
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

bool TTellTail::CopyData()
{
    if (FReceived.empty()) return false;
    const THandOver next = std::move(FReceived.front());
    FReceived.pop_front();
    FCommandTail = next.Tail.empty() ? "(empty)" : next.Tail;
    FWorkingDir = next.Dir.empty() ? "(unknown)" : next.Dir;
    return true;
}

}  // namespace kelvix
