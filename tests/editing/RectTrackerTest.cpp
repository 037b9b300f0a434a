/*
 * Drives the real tracker widget with synthetic mouse events and checks its geometry, callbacks,
 * cursor and painted pixels. The fixture puts the tracker over a red sibling and logs each
 * callback into Events and each OnChange rectangle into Changes, so a row can compare the exact
 * sequence. Positions are written in window coordinates and translated through the tracker's
 * current place at each event, which matters because dragging moves the tracker between events.
 * Tests that send mouse events first show and activate the window; the painting and hidden-tracker
 * tests run without it.
 */
#include "editing/RectTracker.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

// A 65 x 65 tracker at (100, 100) over a red picture. Mouse positions are given in the
// window's coordinates and handed to the tracker as where it is at that moment.
class RectTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window = std::make_unique<QWidget>();
        Window->resize(400, 300);
        // The picture under the tracker, a sibling so that the tracker keeps its own palette.
        auto* picture = new QWidget(Window.get());
        picture->setGeometry(0, 0, 400, 300);
        QPalette palette = picture->palette();
        palette.setColor(QPalette::Window, Qt::red);
        picture->setPalette(palette);
        picture->setAutoFillBackground(true);
        Tracker = new TRectTracker(Window.get());
        Tracker->move(100, 100);
        // OnChange also checks the sender, so a callback raised for another object fails the test.
        Tracker->OnChange = [this](TCustomRectTracker* sender, QRect trackRect) {
            EXPECT_EQ(sender, Tracker);
            Changes.push_back(trackRect);
            Events.push_back("change");
        };
        Tracker->OnMouseDown = [this](TCustomRectTracker*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
            Events.push_back("down");
        };
        Tracker->OnMouseMove = [this](TCustomRectTracker*, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
            Events.push_back("move");
        };
        Tracker->OnMouseUp = [this](TCustomRectTracker*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
            Events.push_back("up");
        };
    }

    // Blocks until the window is active before mouse events are sent, recording a failure if it
    // never becomes active.
    void ShowActive()
    {
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    // mapFromParent uses the tracker's position at call time, so each move is computed against
    // wherever the previous move left it.
    QPoint Local(QPoint inWindow) const { return Tracker->mapFromParent(inWindow); }

    void Drag(Qt::MouseButton button, QPoint from, const std::vector<QPoint>& moves)
    {
        QTest::mousePress(Tracker, button, {}, Local(from));
        QPoint last = from;
        for (const QPoint& p : moves) {
            QTest::mouseMove(Tracker, Local(p));
            last = p;
        }
        // The release goes to the last moved position, so an empty move list gives a plain click
        // at the press point.
        QTest::mouseRelease(Tracker, button, {}, Local(last));
    }

    std::unique_ptr<QWidget> Window;
    TRectTracker* Tracker = nullptr;
    std::vector<QRect> Changes;
    std::vector<std::string> Events;
};

TEST_F(RectTrackerTest, NewTrackerAndMinimumSize)
{
    TRectTracker tracker;
    EXPECT_EQ(tracker.size(), QSize(65, 65));
    EXPECT_EQ(tracker.DragMode(), rhNone);
    tracker.resize(4, 7);
    // Asking for 4 x 7 gives 10 x 10: each side is raised to the minimum of 10 on its own.
    EXPECT_EQ(tracker.size(), QSize(10, 10));
}

TEST_F(RectTrackerTest, Drags)
{
    ShowActive();
    struct Row {
        const char* Name;
        Qt::MouseButton Button;
        QPoint Press;
        std::vector<QPoint> Moves;
        QRect Geometry;
        std::vector<QRect> Changes;
        std::vector<std::string> Events;
    };
    // In the first row the press is 64 into the 65 square, so the mouse at 184, 189 puts the
    // corner there and the size becomes 85 x 90. The events put change after up: the rectangle is
    // reported on release. A click without motion gives no change, and the right button reports
    // moves without reshaping.
    const Row rows[] = {
        {"bottom-right handle", Qt::LeftButton, {164, 164}, {{174, 169}, {184, 189}}, QRect(100, 100, 85, 90),
         {QRect(102, 102, 81, 86)}, {"down", "move", "move", "up", "change"}},
        {"inside", Qt::LeftButton, {132, 132}, {{150, 140}}, QRect(118, 108, 65, 65), {QRect(120, 110, 61, 61)},
         {"down", "move", "up", "change"}},
        {"click without moving", Qt::LeftButton, {132, 132}, {}, QRect(100, 100, 65, 65), {}, {"down", "up"}},
        {"right button", Qt::RightButton, {132, 132}, {{150, 140}}, QRect(100, 100, 65, 65), {},
         {"down", "move", "up"}},
    };
    for (const Row& row : rows) {
        Tracker->setGeometry(100, 100, 65, 65);
        Changes.clear();
        Events.clear();
        Drag(row.Button, row.Press, row.Moves);
        EXPECT_EQ(Tracker->geometry(), row.Geometry) << row.Name;
        EXPECT_EQ(Changes, row.Changes) << row.Name;
        EXPECT_EQ(Events, row.Events) << row.Name;
        EXPECT_EQ(Tracker->DragMode(), rhNone) << row.Name;
    }
}

TEST_F(RectTrackerTest, OwnerConfinesFromOnMouseMove)
{
    ShowActive();
    const QRect area(0, 0, 150, 150);
    Tracker->OnMouseMove = [&](TCustomRectTracker* sender, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
        QRect r = sender->geometry();
        // Clamping the left to area.right() + 1 - width keeps the whole tracker inside 0..149: 150
        // - 65 = 85.
        r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
        r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
        sender->setGeometry(r);
    };
    // Pulled 60 right and down, held at the area's corner; then back 20 from where the mouse
    // is, which leaves the tracker where it was held.
    Drag(Qt::LeftButton, {132, 132}, {{192, 192}, {172, 172}});
    // The second move, 172 seen from 85, is 87 local against a press at 32, so the tracker would
    // go to 140 and the callback clamps it back to 85.
    EXPECT_EQ(Tracker->geometry(), QRect(85, 85, 65, 65));
    EXPECT_EQ(Changes, (std::vector<QRect>{QRect(87, 87, 61, 61)}));
}

TEST_F(RectTrackerTest, CursorFollowsTheHitCode)
{
    ShowActive();
    struct Row {
        QPoint At; // in the window
        Qt::CursorShape Shape;
    };
    // Corners map to the diagonal resize shapes, the right and bottom handles to the straight
    // ones, the framed area to the move cursor, and 101, 120, which is 1 into the tracker and
    // outside its frame, to the arrow.
    const Row rows[] = {
        {{162, 162}, Qt::SizeFDiagCursor}, {{102, 102}, Qt::SizeFDiagCursor}, {{162, 102}, Qt::SizeBDiagCursor},
        {{102, 162}, Qt::SizeBDiagCursor}, {{162, 132}, Qt::SizeHorCursor},   {{132, 162}, Qt::SizeVerCursor},
        {{132, 132}, Qt::SizeAllCursor},   {{101, 120}, Qt::ArrowCursor},
    };
    for (const Row& row : rows) {
        QTest::mouseMove(Tracker, Local(row.At));
        EXPECT_EQ(Tracker->cursor().shape(), row.Shape) << row.At.x() << "," << row.At.y();
    }
}

TEST_F(RectTrackerTest, PaintsFrameAndHandlesOverThePicture)
{
    // Grabbed without showing the window; at reads pixels relative to the tracker's top-left at
    // 100, 100.
    const QImage image = Window->grab().toImage();
    auto at = [&image](int x, int y) { return QColor(image.pixel(100 + x, 100 + y)); };
    const QColor red(Qt::red);
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // Red inside the frame and in the gaps outside it shows the tracker paints only its frame and
    // handles over the picture.
    EXPECT_EQ(at(32, 32), red);
    EXPECT_EQ(at(20, 1), red);
    EXPECT_EQ(at(63, 20), red);
    EXPECT_EQ(at(20, 63), red);
    // Dots of both colours along each side of the frame, 2 .. 62.
    for (const auto& [a, b] : {std::pair{QPoint(20, 2), QPoint(21, 2)}, std::pair{QPoint(20, 62), QPoint(21, 62)},
                               std::pair{QPoint(2, 20), QPoint(2, 21)}, std::pair{QPoint(62, 20), QPoint(62, 21)}}) {
        // Two adjacent pixels must be black and white in either order, so the frame is dotted
        // without fixing which colour starts.
        const std::vector<QColor> pair = {at(a.x(), a.y()), at(b.x(), b.y())};
        EXPECT_TRUE((pair == std::vector<QColor>{black, white}) || (pair == std::vector<QColor>{white, black}))
            << a.x() << "," << a.y() << ": " << pair[0].name().toStdString() << " " << pair[1].name().toStdString();
    }
    // Each point lies inside a handle: corners, the top handle at 30..34, and the right and bottom
    // middles; handles are solid black.
    for (const QPoint& p : {QPoint(0, 0), QPoint(64, 64), QPoint(30, 0), QPoint(34, 4), QPoint(64, 32),
                            QPoint(0, 64), QPoint(32, 64)})
        EXPECT_EQ(at(p.x(), p.y()), black) << p.x() << "," << p.y();
}

TEST_F(RectTrackerTest, AcControlMovesAlong)
{
    ShowActive();
    auto* control = new QWidget(Window.get());
    control->setGeometry(50, 40, 100, 80);
    Tracker->SetAcControl(control);
    // The tracker sits 5 pixels outside the control on every side: 50 - 5, 40 - 5, 100 + 10, 80 +
    // 10.
    EXPECT_EQ(Tracker->geometry(), QRect(45, 35, 110, 90));
    // Making the tracker its own control is ignored and the previous control stays.
    Tracker->SetAcControl(Tracker);
    EXPECT_EQ(Tracker->AcControl(), control);

    Drag(Qt::LeftButton, {154, 124}, {{174, 134}}); // the bottom-right handle
    // The 20, 10 pull on the handle grows the tracker to 130 x 100 and the control, inset by 5, to
    // 120 x 90.
    EXPECT_EQ(control->geometry(), QRect(50, 40, 120, 90));
    // 100, 80 is 55, 45 inside the tracker at 45, 35, so the press moves it; the control shifts by
    // -10, -20.
    Drag(Qt::LeftButton, {100, 80}, {{90, 60}});
    EXPECT_EQ(control->geometry(), QRect(40, 20, 120, 90));
    Tracker->setGeometry(10, 10, 60, 60);
    // setGeometry also updates the control, shrunk by 5 on each side.
    EXPECT_EQ(control->geometry(), QRect(15, 15, 50, 50));

    // A control in another parent is placed in that parent's coordinates.
    auto* panel = new QWidget(Window.get());
    panel->setGeometry(200, 100, 150, 150);
    auto* inner = new QWidget(panel);
    inner->setGeometry(10, 10, 40, 30);
    Tracker->SetAcControl(inner);
    // The inner control at 10, 10 in the panel at 200, 100 is at 210, 110 in the window, so the
    // tracker goes to 205, 105.
    EXPECT_EQ(Tracker->geometry(), QRect(205, 105, 50, 40));
    Tracker->move(225, 115);
    // The tracker at 225, 115 puts the control at 230, 120 in the window, which is 30, 20 in the
    // panel.
    EXPECT_EQ(inner->geometry(), QRect(30, 20, 40, 30));
}

TEST_F(RectTrackerTest, HiddenTrackerCarriesItsControlWhenDragged)
{
    auto* control = new QWidget(Window.get());
    control->setGeometry(50, 40, 100, 80);
    Tracker->SetAcControl(control);
    // The window is never shown, yet the press at 100, 80 is delivered and the control moves 10,
    // 10 with the tracker.
    Drag(Qt::LeftButton, {100, 80}, {{110, 90}});
    EXPECT_EQ(control->geometry(), QRect(60, 50, 100, 80));
}

} // namespace
