/*
 * One Tarnwick runs per user, and this code lets a later start pass its files to it. The later
 * start makes its command-line arguments absolute, encodes them as a tagged, NUL-separated message
 * and writes that to the running program's local socket. It then waits for a two-byte "ok" answer.
 * The running program listens on the same socket path. Each connection collects bytes in its own
 * buffer until DecodeHandedFiles finds a whole message; the listener then answers "ok" and emits
 * FilesHandedOver. Listen must have succeeded before connections are accepted, but HandOver needs
 * no listening object.
 */
#include "app/InstanceChannel.h"

#include "core/GlobalObject.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <filesystem>
#include <memory>

namespace tarnwick {

namespace {

// The tag travels with its terminating NUL. A peer whose first bytes are anything else is aborted
// as soon as they arrive.
constexpr char kTag[] = "tarnwick-files-1";
// Read aborts a connection once its gathered bytes pass this 16 MiB limit, so one connection
// cannot grow its buffer without end.
constexpr qint64 kLargestMessage = 16 * 1024 * 1024; // a start never names more; anything larger is not ours

} // namespace

// Empty paths and paths holding a NUL are dropped, because either would end the list early when
// decoded. For {"a", "", "b"} the bytes are the tag, "a" NUL, "b" NUL, then one more NUL.
QByteArray EncodeHandedFiles(const std::vector<std::string>& paths)
{
    QByteArray bytes(kTag, sizeof kTag); // with its NUL
    for (const std::string& path : paths)
        if (!path.empty() && path.find('\0') == std::string::npos)
            bytes.append(path.data(), static_cast<qsizetype>(path.size())).append('\0');
    // This last NUL forms the empty field that ends the list. An empty list is the tag followed by
    // a single NUL.
    return bytes.append('\0');
}

// The decoder walks the NUL-ended fields after the tag. It returns the list only when an empty
// field is found and is the very last byte.
std::optional<std::vector<std::string>> DecodeHandedFiles(const QByteArray& bytes)
{
    const QByteArray tag(kTag, sizeof kTag);
    if (!bytes.startsWith(tag))
        return std::nullopt;
    std::vector<std::string> paths;
    qsizetype at = tag.size();
    for (;;) {
        const qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            return std::nullopt; // more is on its way
        // An empty field ends the list. Any bytes after it mean the message is not one of ours, so
        // nothing is returned instead of waiting for more.
        if (end == at)
            return end + 1 == bytes.size() ? std::optional(paths) : std::nullopt;
        paths.emplace_back(bytes.constData() + at, static_cast<size_t>(end - at));
        at = end + 1;
    }
}

// Before "--", arguments starting with "-" are skipped as options; after it, every non-empty
// argument is a file. Relative paths are joined to workFolder and normalized lexically, without
// touching the disk: "../b" given in "/home/u/a" becomes "/home/u/b".
std::vector<std::string> FilesFromArguments(const std::vector<std::string>& arguments, const std::string& workFolder)
{
    std::vector<std::string> files;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (argument.empty() || (options && argument.front() == '-'))
            continue;
        const std::filesystem::path path(argument);
        files.push_back((path.is_absolute() ? path : std::filesystem::path(workFolder) / path).lexically_normal());
    }
    return files;
}

QString DefaultInstanceSocket()
{
    // The runtime folder is used only when it is set and exists. Otherwise the session folder is
    // created on demand and the socket is placed there under a different name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("tarnwick.socket"));
    const QString session = QString::fromStdString(SessionFolder());
    QDir().mkpath(session);
    return QDir(session).filePath(QStringLiteral("instance.socket"));
}

TInstanceChannel::TInstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), m_SocketPath(std::move(socketPath))
{
}

TInstanceChannel::~TInstanceChannel() = default;

// The handover fails when nothing listens, the write does not finish, or no "ok" arrives. Each
// wait gets timeoutMs afresh, so the whole call can take longer than one timeout.
bool TInstanceChannel::HandOver(const std::vector<std::string>& files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_SocketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(EncodeHandedFiles(files));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer says the files were taken: a program that hangs must not swallow them.
    while (socket.bytesAvailable() < 2 && socket.waitForReadyRead(timeoutMs)) {
    }
    // Exactly two bytes are compared, so any other answer or a short one counts as not taken.
    return socket.read(2) == "ok";
}

bool TInstanceChannel::Listen(QString* error)
{
    m_Server = new QLocalServer(this);
    // UserAccessOption restricts the socket to the current user.
    m_Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_Server, &QLocalServer::newConnection, this, &TInstanceChannel::Accept);
    if (m_Server->listen(m_SocketPath))
        return true;
    // Nobody answered HandOver, so the socket is a dead program's.
    QLocalServer::removeServer(m_SocketPath);
    // This is the second attempt after removing the stale socket, and its error is the one
    // reported.
    if (m_Server->listen(m_SocketPath))
        return true;
    if (error)
        *error = m_Server->errorString();
    return false;
}

void TInstanceChannel::Accept()
{
    // All pending connections are drained in one call, because a single newConnection signal can
    // stand for several.
    while (QLocalSocket* socket = m_Server->nextPendingConnection()) {
        // The buffer is held by the readyRead lambda through a shared_ptr. It therefore lives as
        // long as the connection, and each connection has its own.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] { Read(*socket, *received); });
        // Bytes may already be waiting before readyRead was connected, so they are read at once.
        Read(*socket, *received);
    }
}

void TInstanceChannel::Read(QLocalSocket& socket, QByteArray& received)
{
    received += socket.readAll();
    const QByteArray tag(kTag, sizeof kTag);
    // The peer is aborted when the bytes so far neither start with the tag nor are a prefix of it,
    // or when they pass the limit. A first byte of 'x' aborts at once; "tarn" is kept and waits
    // for more.
    if (received.size() > kLargestMessage || !(received.startsWith(tag) || tag.startsWith(received))) {
        socket.abort();
        return;
    }
    const std::optional<std::vector<std::string>> files = DecodeHandedFiles(received);
    // An incomplete message keeps its buffer and waits for the next readyRead.
    if (!files)
        return;
    // The buffer is cleared so that a further message on the same connection starts fresh.
    received.clear();
    socket.write("ok");
    socket.flush();
    // The signal is emitted only after "ok" has been written and flushed to the sender.
    emit FilesHandedOver(*files);
}

} // namespace tarnwick
