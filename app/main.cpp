#include "app/ErrorReporter.h"
#include "app/InstanceChannel.h"
#include "app/Previewer.h"
#include "app/QtDesktopShell.h"
#include "app/QtDispatcher.h"
#include "app/QtMessageService.h"
#include "app/TarnwickApplication.h"
#include "app/Translations.h"
#include "app/WinCover.h"
#include "app/WinMain.h"
#include "core/CommandHelp.h"
#include "core/MessageService.h"
#include "engine/common/MainThreadDispatcher.h"
#include "engine/ffmpeg/EngineRuntime.h"

#include <QDir>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char* argv[])
{
    using namespace tarnwick;

    // Answered before any window: they need no display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
            const std::string text =
                std::strcmp(argv[i], "--help") == 0 ? UsageText(ProgramHelp()) : VersionLine(ProgramHelp());
            std::fputs(text.c_str(), stdout);
            return 0;
        }

    TEngineRuntime runtime;
    TTarnwickApplication app(argc, argv);
    std::vector<std::string> arguments;
    for (const QString& argument : app.arguments().mid(1))
        arguments.push_back(argument.toStdString());
    const std::vector<std::string> files = FilesFromArguments(arguments, QDir::currentPath().toStdString());
    // One window per user: a running Tarnwick takes the files and comes to the front.
    TInstanceChannel instance(DefaultInstanceSocket());
    if (instance.HandOver(files))
        return 0;
    instance.Listen(); // without it each start opens its own window, as before

    // Before any window: every text is translated as it is built.
    const TTranslations translations(QLocale::system());
    TQtMessageService messages;
    TQtDispatcher dispatcher;
    TQtDesktopShell shell;
    SetMessageService(&messages);
    SetDesktopShell(&shell);
    SetMainThreadDispatcher(&dispatcher);
    SetPreviewWindowFactory([] { return std::make_unique<TPreviewer>(); });

    const QString title = QStringLiteral("Tarnwick");
    QGuiApplication::setApplicationName(title);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));
    QGuiApplication::setWindowIcon(TTarnwickApplication::AppIcon());
    app.setStyleSheet(TTarnwickApplication::StyleSheet());

    int result = 1;
    try {
        TfrmMain frmMain;
        TfrmCover frmCover(&frmMain);
        frmCover.show();
        frmCover.repaint();
        frmMain.show();
        frmMain.RestoreKeptList();
        frmMain.QueueFiles(files);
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
