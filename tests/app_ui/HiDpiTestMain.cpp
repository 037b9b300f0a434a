#include "app/QtDispatcher.h"
#include "app/TarnwickApplication.h"
#include "engine/ffmpeg/EngineRuntime.h"

#include <gtest/gtest.h>

// The scale factor is read once, when the application object is made: CTest runs this
// runner once a ratio, and a run by hand without it set checks ratio 2.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");

    tarnwick::TEngineRuntime runtime;
    tarnwick::TTarnwickApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    // Texts are measured in the program's own look.
    app.setStyleSheet(tarnwick::TTarnwickApplication::StyleSheet());
    tarnwick::TQtDispatcher dispatcher;
    tarnwick::SetMainThreadDispatcher(&dispatcher);
    const int result = RUN_ALL_TESTS();
    tarnwick::SetMainThreadDispatcher(nullptr);
    return result;
}
