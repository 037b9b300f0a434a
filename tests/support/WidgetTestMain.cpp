// The main of the widget test runners: widgets need one application object
// for the whole run, with the program's skin where a runner asks for it.
#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery starts the runner without the tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Players sound through SDL's silent driver: test machines have no sound card.
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
#ifdef TARNWICK_STYLE_SHEET_FILE
    // The program's skin, so that sizes and fits are measured as users see them.
    QFile style(QStringLiteral(TARNWICK_STYLE_SHEET_FILE));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
#endif
    return RUN_ALL_TESTS();
}
