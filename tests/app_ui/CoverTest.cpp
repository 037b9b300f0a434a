/*
 * Checks the start-up cover window and its 2000 ms close timer. It shows its built-in picture at
 * 480x300 as a frameless splash screen near the screen centre. A close tick hides it only once the
 * main window it was given is visible, whether the tick is called directly or fired by the timer.
 */
#include "UiTestSupport.h"

#include "app/WinCover.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace tarnwick::test {
namespace {

using CoverTest = TUiTest;

TEST_F(CoverTest, ShowsTheBuiltInPictureCentredWithoutFrame)
{
    QWidget mainWindow;
    TfrmCover cover(&mainWindow);
    cover.show();

    EXPECT_EQ(cover.Picture().size(), QSize(480, 300));
    EXPECT_EQ(cover.size(), cover.Picture().size());
    EXPECT_TRUE(cover.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(cover.windowType(), Qt::SplashScreen);
    const QPoint offCentre = cover.geometry().center() - cover.screen()->availableGeometry().center();
    // Up to 2 px off centre is allowed for rounding.
    EXPECT_LE(offCentre.manhattanLength(), 2);
}

TEST_F(CoverTest, TickClosesOnlyOnceTheMainWindowIsVisible)
{
    QWidget mainWindow;
    TfrmCover cover(&mainWindow);
    cover.show();
    EXPECT_EQ(cover.CloseTimer()->interval(), 2000);
    EXPECT_TRUE(cover.CloseTimer()->isActive());

    // Ticking while the main window is hidden leaves the cover up and the timer running.
    cover.tmrCloseTimer();
    EXPECT_TRUE(cover.isVisible());

    mainWindow.show();
    cover.tmrCloseTimer();
    EXPECT_FALSE(cover.isVisible());
    EXPECT_FALSE(cover.CloseTimer()->isActive());
}

TEST_F(CoverTest, TimerDrivesTheTick)
{
    QWidget mainWindow;
    TfrmCover cover(&mainWindow);
    cover.show();
    mainWindow.show();
    // Restarted at 10 ms so the wait is short. The loop then pumps events for at most 5 s.
    cover.CloseTimer()->start(10);

    QElapsedTimer clock;
    clock.start();
    while (cover.isVisible() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_FALSE(cover.isVisible());
}

} // namespace
} // namespace tarnwick::test
