#include "app/ErrorReporter.h"
#include "app/Previewer.h"
#include "app/QtDesktopShell.h"
#include "app/QtDispatcher.h"
#include "app/QtMessageService.h"
#include "app/TarnwickApplication.h"
#include "app/Translations.h"
#include "app/WinCover.h"
#include "app/WinMain.h"
#include "core/MessageService.h"
#include "engine/common/MainThreadDispatcher.h"
#include "engine/ffmpeg/EngineRuntime.h"

#include <exception>

int main(int argc, char* argv[])
{
    using namespace tarnwick;

    TEngineRuntime runtime;
    TTarnwickApplication app(argc, argv);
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
    QGuiApplication::setWindowIcon(TTarnwickApplication::AppIcon());
    app.setStyleSheet(TTarnwickApplication::StyleSheet());

    int result = 1;
    try {
        TfrmMain frmMain;
        TfrmCover frmCover(&frmMain);
        frmCover.show();
        frmCover.repaint();
        frmMain.show();
        frmCover.raise(); // stays in front of the main window until it closes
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
