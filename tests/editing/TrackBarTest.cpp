/*
 * Checks TTrackBar2, a bar with one or two thumbs over a Min..Max range, through its setters,
 * mouse, keys and owner-draw callbacks. The fixture places a 237 x 30 bar inside a parent window
 * and appends (lower, upper) to Changes on every OnChange, so each test compares that list and the
 * final positions against traced values. MakeRange, when used, runs first to set a known two-thumb
 * range and empty Changes. ShowActive must run before any mouse or key event so that the bar can
 * take focus; painting tests render with grab() and need no shown window.
 */
#include "editing/TrackBar.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

using TPair = std::pair<int, int>;

// A 237 x 30 bar with 12-pixel rectangle thumbs: thumb x = 3 + 225 v / 100,
// value under x = (x - 3) * 100 / 225.
class TrackBar2Test : public ::testing::Test {
protected:
    // The bar is a Qt child of Window, so it is deleted with the window when the fixture's
    // unique_ptr releases it; the test never deletes Bar itself.
    void SetUp() override
    {
        Window = std::make_unique<QWidget>();
        Window->resize(300, 80);
        Bar = new TTrackBar2(Window.get());
        Bar->setGeometry(10, 10, 237, 30);
        Bar->SetThumbSize(12);
        // Bar as the context object ties the connection to the bar's lifetime; the lambda reads
        // both positions at emission time, so each entry is the state right after that change.
        QObject::connect(Bar, &TTrackBar2::OnChange, Bar,
                         [this] { Changes.emplace_back(Bar->PositionL(), Bar->PositionU()); });
    }

    // Focus checks and key clicks need an active window, so the test waits for the window system
    // to report it.
    void ShowActive()
    {
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    // Range 0..100 with both thumbs: lower at 30 (x 70..75), upper at 70 (x 160..165).
    void MakeRange()
    {
        // The upper thumb is set first: with two thumbs the lower stays below the upper, whose
        // default is 10, so setting the lower to 30 first would leave it at 9.
        Bar->SetMax(100);
        Bar->SetSecondThumb(true);
        Bar->SetPositionU(70);
        Bar->SetPositionL(30);
        // Drops the events from these setters, so a test sees only the changes it causes.
        Changes.clear();
    }

    TPair Positions() const { return {Bar->PositionL(), Bar->PositionU()}; }

    std::unique_ptr<QWidget> Window;
    TTrackBar2* Bar = nullptr;
    std::vector<TPair> Changes;
};

TEST_F(TrackBar2Test, NewBar)
{
    // A separate bar with no parent, so only the constructor's defaults are visible.
    TTrackBar2 bar;
    EXPECT_EQ(std::make_pair(bar.Min(), bar.Max()), TPair(0, 20));
    EXPECT_EQ(std::make_pair(bar.PositionL(), bar.PositionU()), TPair(0, 10));
    EXPECT_EQ(std::make_pair(bar.SmallChange(), bar.LargeChange()), TPair(1, 2));
    EXPECT_EQ(bar.TrackSize(), 10);
    EXPECT_EQ(bar.TrackStyle(), trLowered);
    EXPECT_EQ(bar.TrackColor(), QColor(Qt::white));
    EXPECT_EQ(bar.TickSize(), 6);
    EXPECT_EQ(bar.TickStyle(), tiRaisedSquare);
    EXPECT_EQ(bar.TickOrientation(), toBoth);
    EXPECT_EQ(bar.TickInterval(), 1);
    EXPECT_EQ(bar.ThumbSize(), 20);
    EXPECT_EQ(bar.ThumbStyle(), tsRaisedRectangle);
    EXPECT_FALSE(bar.SecondThumb());
    EXPECT_TRUE(bar.DitherThumb());
    EXPECT_FALSE(bar.TrackingL() || bar.TrackingU());
    EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
}

TEST_F(TrackBar2Test, OnChangeFiresForEverySetToAnotherValue)
{
    // Trace: with Max 10, the lower moves from 0 to 10 and fires (10, 10). The repeated 10 is
    // skipped, and 15 is limited to 10 yet fires again. Max 6 pulls both thumbs to 6 silently, and
    // Min 2 leaves them there.
    Bar->SetMax(10);
    Bar->SetPositionL(10);
    Bar->SetPositionL(10); // unchanged: nothing
    Bar->SetPositionL(15); // limited back to 10: still fires
    Bar->SetPositionU(10); // unchanged
    Bar->SetMax(6);        // range changes pull positions in without firing
    Bar->SetMin(2);
    EXPECT_EQ(Changes, (std::vector<TPair>{{10, 10}, {10, 10}}));
    EXPECT_EQ(Positions(), TPair(6, 6));
}

TEST_F(TrackBar2Test, SecondThumbKeepsTheThumbsApart)
{
    // Each thumb is held one step from the other: under the default upper of 10, lower 10 and
    // lower 14 both end at 9, and upper 3 is held at 10, each call still firing.
    Bar->SetSecondThumb(true);
    Bar->SetPositionL(10);
    Bar->SetPositionL(14);
    Bar->SetPositionU(3);
    EXPECT_EQ(Changes, (std::vector<TPair>{{9, 10}, {9, 10}, {9, 10}}));
}

TEST_F(TrackBar2Test, TickIntervalBelowOneIsOne)
{
    Bar->SetTickInterval(0);
    EXPECT_EQ(Bar->TickInterval(), 1);
}

TEST_F(TrackBar2Test, TickLineMakesTheTicksBlack)
{
    // The red set first is discarded, because choosing tiLine makes the tick colour black.
    Bar->SetTickColor(Qt::red);
    Bar->SetTickStyle(tiLine);
    EXPECT_EQ(Bar->TickColor(), QColor(Qt::black));
}

TEST_F(TrackBar2Test, PointerStyleSetsTheThumbSize)
{
    // A pointer style sets ThumbSize to the pointer's width, and going back to a rectangle style
    // keeps that width instead of restoring 12.
    Bar->SetThumbStyle(tsLargePointer);
    EXPECT_EQ(Bar->ThumbSize(), PointerSize(tsLargePointer).width());
    Bar->SetThumbStyle(tsRaisedRectangle);
    EXPECT_EQ(Bar->ThumbSize(), PointerSize(tsLargePointer).width());
}

TEST_F(TrackBar2Test, DraggingTheLowerThumb)
{
    MakeRange();
    ShowActive();
    // x 72 lies on the lower thumb (70..75), so the press starts tracking it and, with
    // StrongFocus, gives the bar focus.
    QTest::mousePress(Bar, Qt::LeftButton, {}, {72, 15});
    EXPECT_TRUE(Bar->TrackingL());
    EXPECT_FALSE(Bar->TrackingU());
    EXPECT_TRUE(Bar->hasFocus());
    // With value = (x - 3) * 100 / 225, x 100 gives 43 and reports (43, 70). x 200 gives 87, which
    // is limited to 69 below the upper thumb. x 210 is again 69, so no event fires.
    QTest::mouseMove(Bar, {100, 15});
    QTest::mouseMove(Bar, {200, 15}); // beyond the upper thumb
    QTest::mouseMove(Bar, {210, 15}); // still there: no change
    QTest::mouseRelease(Bar, Qt::LeftButton, {}, {210, 15});
    EXPECT_FALSE(Bar->TrackingL());
    QTest::mouseMove(Bar, {20, 15}); // released: moving does nothing
    EXPECT_EQ(Changes, (std::vector<TPair>{{43, 70}, {69, 70}}));
}

TEST_F(TrackBar2Test, DraggingTheUpperThumb)
{
    MakeRange();
    ShowActive();
    // x 162 lies on the upper thumb (160..165).
    QTest::mousePress(Bar, Qt::LeftButton, {}, {162, 15});
    EXPECT_TRUE(Bar->TrackingU());
    EXPECT_FALSE(Bar->TrackingL());
    // x 50 gives 20, raised to 31, one above the lower thumb; x 236 gives 103, clamped to Max 100.
    QTest::mouseMove(Bar, {50, 15});  // below the lower thumb
    QTest::mouseMove(Bar, {236, 15}); // past the end
    QTest::mouseRelease(Bar, Qt::LeftButton, {}, {236, 15});
    EXPECT_FALSE(Bar->TrackingU());
    EXPECT_EQ(Changes, (std::vector<TPair>{{30, 31}, {30, 100}}));
}

TEST_F(TrackBar2Test, PressOnTheTrackJumpsOrSteps)
{
    MakeRange();
    ShowActive();
    // A plain click at x 100 sends the lower thumb straight to 43, the value under it. A Shift
    // click at 200 steps the upper from 70 to 71, and a Shift press at 20 steps the lower from 43
    // to 42, each one step toward the click.
    QTest::mouseClick(Bar, Qt::LeftButton, {}, {100, 15});
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::ShiftModifier, {200, 15});
    QTest::mousePress(Bar, Qt::LeftButton, Qt::ShiftModifier, {20, 15});
    // Neither kind of press starts tracking, which is why the move that follows changes nothing.
    EXPECT_FALSE(Bar->TrackingL() || Bar->TrackingU());
    QTest::mouseMove(Bar, {60, 15}); // a jump or step starts no drag
    QTest::mouseRelease(Bar, Qt::LeftButton, Qt::ShiftModifier, {60, 15});
    QTest::mouseClick(Bar, Qt::RightButton, {}, {20, 15}); // only the left button moves thumbs
    EXPECT_EQ(Changes, (std::vector<TPair>{{43, 70}, {43, 71}, {42, 71}}));
}

TEST_F(TrackBar2Test, Keys)
{
    MakeRange();
    Bar->SetSmallChange(5);
    Bar->SetLargeChange(20);
    ShowActive();
    Bar->setFocus();
    // Each row is one key click and the pair expected after it; the rows run in order, so each
    // starts from the previous row's result.
    struct Row {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        TPair After;
    };
    // Arrows move the lower thumb by SmallChange 5 and Page keys by LargeChange 20, and Shift
    // moves the upper instead. End takes the lower to 84, one below the upper's 85, Home takes it
    // to Min 0, and Shift+End takes the upper to Max 100.
    const Row rows[] = {
        {Qt::Key_Right, Qt::NoModifier, {35, 70}},    {Qt::Key_Up, Qt::NoModifier, {40, 70}},
        {Qt::Key_Left, Qt::NoModifier, {35, 70}},     {Qt::Key_Down, Qt::NoModifier, {30, 70}},
        {Qt::Key_PageUp, Qt::NoModifier, {50, 70}},   {Qt::Key_PageDown, Qt::NoModifier, {30, 70}},
        {Qt::Key_PageUp, Qt::ShiftModifier, {30, 90}}, {Qt::Key_Left, Qt::ShiftModifier, {30, 85}},
        {Qt::Key_End, Qt::NoModifier, {84, 85}},      {Qt::Key_Home, Qt::NoModifier, {0, 85}},
        {Qt::Key_End, Qt::ShiftModifier, {0, 100}},
    };
    for (const Row& row : rows) {
        QTest::keyClick(Bar, row.Key, row.Modifiers);
        EXPECT_EQ(Positions(), row.After) << "key " << row.Key;
    }
    Changes.clear();
    QTest::keyClick(Bar, Qt::Key_Down); // at Min: nothing to change
    EXPECT_TRUE(Changes.empty());
}

TEST_F(TrackBar2Test, OwnerDrawsTrackThumbsAndTicks)
{
    MakeRange();
    // The three user-drawn styles hand all painting to the callbacks; ticks every 25 on the bottom
    // side only give five tick calls.
    Bar->SetTrackStyle(trUserDrawn);
    Bar->SetThumbStyle(tsUserDrawn);
    Bar->SetTickStyle(tiUserDrawn);
    Bar->SetTickInterval(25);
    Bar->SetTickOrientation(toBottomRight);
    Bar->SetThumbSize(16);
    std::vector<std::string> calls;
    Bar->OnDrawTrack = [&calls](QPainter&) { calls.push_back("track"); };
    Bar->OnDrawThumb = [&calls](QPainter&, int x, int y) {
        calls.push_back("thumb " + std::to_string(x) + "," + std::to_string(y));
    };
    Bar->OnDrawTick = [&calls](QPainter&, int x, int y, int position) {
        calls.push_back("tick " + std::to_string(position) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    bool painted = false;
    // The lambda records whether any callback had run when OnPaint fired, so painted is true only
    // if the signal comes before the drawing.
    QObject::connect(Bar, &TTrackBar2::OnPaint, Bar, [&] { painted = calls.empty(); });
    // grab() renders the bar off screen, which runs the paint code without showing the window.
    Bar->grab();
    // Travel 221, thumbs 16 x 16 from x = 221 v / 100; ticks at their centres, 30 - 6 - 2 from the top.
    const std::vector<std::string> expected = {"track",         "tick 0 8,22",  "tick 25 63,22",
                                               "tick 50 118,22", "tick 75 173,22", "tick 100 229,22",
                                               "thumb 66,7",    "thumb 154,7"};
    // For example, value 30 puts the thumb at 221 * 30 / 100 = 66.3, drawn at 66, while tick 25
    // sits at 55.25 + 8, drawn at 63. The 14 spare pixels of height put the thumbs at y 7.
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(painted);
}

TEST_F(TrackBar2Test, SeekBarThumbsReachBothEnds)
{
    // With Max 838, the 16-pixel thumb's left edge must go from 0 at Min to 822 (the bar's width
    // less the thumb) at Max, so the thumb touches both ends.
    Bar->setGeometry(0, 0, 838, 16);
    Bar->SetThumbStyle(tsUserDrawn);
    Bar->SetThumbSize(16);
    Bar->SetMax(838);
    std::vector<int> lefts;
    Bar->OnDrawThumb = [&lefts](QPainter&, int x, int) { lefts.push_back(x); };
    Bar->grab();
    Bar->SetPositionL(838);
    Bar->grab();
    EXPECT_EQ(lefts, (std::vector<int>{0, 822}));
}

TEST_F(TrackBar2Test, OrientationFollowsTheShape)
{
    ShowActive();
    // The fixture's 237 x 30 bar is wider than tall. At 30 x 200 it turns vertical, and the square
    // 40 x 40 still reports vertical.
    EXPECT_EQ(Bar->Orientation(), toHorizontal);
    Bar->resize(30, 200);
    EXPECT_EQ(Bar->Orientation(), toVertical);
    Bar->resize(40, 40);
    EXPECT_EQ(Bar->Orientation(), toVertical);
    // SetOrientation leaves a square size alone but swaps width and height when the shape
    // disagrees, so 30 x 200 becomes 200 x 30.
    Bar->SetOrientation(toHorizontal);
    EXPECT_EQ(Bar->size(), QSize(40, 40));
    EXPECT_EQ(Bar->Orientation(), toHorizontal);
    Bar->resize(30, 200);
    Bar->SetOrientation(toHorizontal);
    EXPECT_EQ(Bar->size(), QSize(200, 30));
}

TEST_F(TrackBar2Test, DisabledThumbsAreHatched)
{
    Bar->SetThumbColor(Qt::red);
    Bar->SetThumbSize(24);
    // The face's centre and the pixel to its right are sampled. The position never changes
    // afterwards, so the same point stays on the thumb in every grab.
    const QPoint face = Bar->ThumbRect(false).center();
    auto faceColours = [&] {
        const QImage image = Bar->grab().toImage();
        return std::make_pair(QColor(image.pixel(face)), QColor(image.pixel(face + QPoint(1, 0))));
    };
    EXPECT_EQ(faceColours(), std::make_pair(QColor(Qt::red), QColor(Qt::red)));
    // When disabled with dither on, the face is hatched: the two neighbouring pixels differ and
    // one of them is grey 192. Turning dither off draws the face solid red again, even while
    // disabled.
    Bar->setEnabled(false);
    const auto hatched = faceColours();
    EXPECT_NE(hatched.first, hatched.second);
    EXPECT_TRUE(hatched.first == QColor(192, 192, 192) || hatched.second == QColor(192, 192, 192));
    Bar->SetDitherThumb(false);
    EXPECT_EQ(faceColours(), std::make_pair(QColor(Qt::red), QColor(Qt::red)));
}

} // namespace
