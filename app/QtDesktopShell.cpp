#include "app/QtDesktopShell.h"

#include "app/QtFileNames.h"
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>

namespace tarnwick {

void TQtDesktopShell::OpenFolder(const std::string& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(FileNameText(folder)));
}

void TQtDesktopShell::OpenUrl(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void TQtDesktopShell::PowerOff()
{
    // logind asks the user's session for consent where the policy wants it.
    QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

} // namespace tarnwick
