#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace tarnwick {

// The files a start hands to the running program, as they travel: a tag, then each path ended by a NUL, then
// one more NUL. Paths may hold any character but NUL.
QByteArray EncodeHandedFiles(const std::vector<std::string>& paths);
// The paths of a whole message; nothing while it is incomplete or not one of ours.
std::optional<std::vector<std::string>> DecodeHandedFiles(const QByteArray& bytes);

// The files named on the command line, absolute (relative ones from the folder the program was started in);
// "--" ends the options, other arguments that start with "-" are left out.
std::vector<std::string> FilesFromArguments(const std::vector<std::string>& arguments, const std::string& workFolder);

// Where the user's running Tarnwick listens: in $XDG_RUNTIME_DIR when the desktop gives one, else in the
// user's own temporary folder.
QString DefaultInstanceSocket();

// One Tarnwick per user: the first start listens on a local socket; a later start hands its files to it
// (which shows its window and adds them) and ends.
class TInstanceChannel : public QObject {
    Q_OBJECT

public:
    explicit TInstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~TInstanceChannel() override;

    // Hands the files (none: only shows the window) to the program listening; false when none took them
    // within the time.
    bool HandOver(const std::vector<std::string>& files, int timeoutMs = 3000);
    // Listens for later starts; a socket left by a program that has gone is replaced. False with the
    // reason when it cannot listen.
    bool Listen(QString* error = nullptr);

signals:
    void FilesHandedOver(const std::vector<std::string>& files);

private:
    void Accept();
    void Read(QLocalSocket& socket, QByteArray& received);

    QString m_SocketPath;
    QLocalServer* m_Server = nullptr;
};

} // namespace tarnwick
