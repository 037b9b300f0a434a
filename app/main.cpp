#include "app/ErrorReporter.h"
#include "app/InstanceChannel.h"
#include "app/Previewer.h"
#include "app/QtDesktopShell.h"
#include "app/QtDispatcher.h"
#include "app/QtMessageService.h"
#include "app/TarnwickApplication.h"
#include "app/WinCover.h"
#include "app/WinMain.h"
#include "core/MessageService.h"
#include "engine/common/MainThreadDispatcher.h"
#include "engine/ffmpeg/EngineRuntime.h"

#include <QDir>

#include <exception>

int main(int argc, char* argv[])
{
    using namespace tarnwick;

    TEngineRuntime runtime;
    TTarnwickApplication app(argc, argv);
    TQtMessageService messages;
    TQtDispatcher dispatcher;
    TQtDesktopShell shell;
    SetMessageService(&messages);
    SetDesktopShell(&shell);
    SetMainThreadDispatcher(&dispatcher);
    SetPreviewWindowFactory([] { return std::make_unique<TPreviewer>(); });

    std::vector<std::string> arguments;
    for (const QString& argument : app.arguments().mid(1))
        arguments.push_back(argument.toStdString());
    const std::vector<std::string> files = FilesFromArguments(arguments, QDir::currentPath().toStdString());
    // One window per user: a running Tarnwick takes the files and comes to the front.
    TInstanceChannel instance(DefaultInstanceSocket());
    if (instance.HandOver(files))
        return 0;
    instance.Listen(); // without it each start opens its own window, as before

    const QString title = QStringLiteral("Tarnwick");
    QGuiApplication::setApplicationName(title);
    QGuiApplication::setWindowIcon(TTarnwickApplication::AppIcon());
    app.setStyleSheet(TTarnwickApplication::StyleSheet());

    int result = 1;
    try {
        TfrmMain frmMain;
        TfrmCover frmCover(&frmMain);
        frmCover.show();
        frmCover.repaint();
        frmMain.show();
        frmMain.AddFiles(files);
        frmCover.raise(); // stays in front of the main window until it closes
        QObject::connect(&instance, &TInstanceChannel::FilesHandedOver, &frmMain, &TfrmMain::OpenFiles);
        result = app.exec();
    } catch (...) {
        // Only the windows' construction runs outside the event loop's guard.
        ReportException(std::current_exception(), title.toStdString(), MessageService());
    }

    SetPreviewWindowFactory(nullptr);
    SetMainThreadDispatcher(nullptr);
    SetDesktopShell(nullptr);
    SetMessageService(nullptr);
    return result;
}
