/*
 * Checks the plain geometry behind the rectangle tracker with tables and no widgets: which handle
 * or frame area a point hits, where the handles sit for a size, and how a press, moves and a
 * release reshape bounds. Each move in the drag table gets the bounds the previous move returned,
 * as a widget would. Release is expected to report the frame inside the final bounds, inset by 2
 * on each side, and only when the bounds changed; afterwards the drag is idle again.
 */
#include "editing/RectTrackerLogic.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tarnwick;

namespace {

TEST(RectTrackerHitTest, HandlesInsideAndOutside)
{
    // Each row is a tracker size, a point in the tracker's own coordinates and the expected hit
    // code; points between the handles but outside the 2..62 frame must give rhNone, so only the
    // handles and the framed area can be grabbed.
    struct Row {
        QSize Size;
        QPoint At;
        TRectTrackerHit Hit;
    };
    // 65 x 65: corners at 0..4 and 60..64, side handles at 30..34, frame 2..62.
    const Row rows[] = {
        {{65, 65}, {0, 0}, rhTopLeft},
        {{65, 65}, {4, 4}, rhTopLeft},
        {{65, 65}, {60, 60}, rhBottomRight},
        {{65, 65}, {64, 64}, rhBottomRight},
        {{65, 65}, {0, 64}, rhBottomLeft},
        {{65, 65}, {64, 0}, rhTopRight},
        {{65, 65}, {0, 30}, rhLeft},
        {{65, 65}, {4, 34}, rhLeft},
        {{65, 65}, {64, 32}, rhRight},
        {{65, 65}, {30, 0}, rhTop},
        {{65, 65}, {34, 4}, rhTop},
        {{65, 65}, {32, 64}, rhBottom},
        {{65, 65}, {32, 32}, rhMove},
        {{65, 65}, {5, 5}, rhMove},
        {{65, 65}, {62, 20}, rhMove},
        {{65, 65}, {35, 2}, rhMove},
        {{65, 65}, {35, 1}, rhNone}, // beside the top handle, outside the frame
        {{65, 65}, {1, 29}, rhNone},
        {{65, 65}, {63, 20}, rhNone},
        {{65, 65}, {20, 63}, rhNone},
        {{65, 65}, {-1, -1}, rhNone},
        {{65, 65}, {65, 65}, rhNone},
        // At the minimum size the handles overlap and the corners win.
        {{10, 10}, {0, 6}, rhBottomLeft},
        {{10, 10}, {2, 3}, rhTopLeft},
        {{10, 10}, {5, 0}, rhTopRight},
    };
    // The streamed size and point name the failing row, since the loop gives no other index.
    for (const Row& row : rows)
        EXPECT_EQ(RectTrackerHitTest(row.Size, row.At), row.Hit)
            << row.Size.width() << "x" << row.Size.height() << " at " << row.At.x() << "," << row.At.y();
}

TEST(RectTrackerHandles, SideHandlesSitOnTheMiddle)
{
    struct Row {
        QSize Size;
        int MidX;
        int MidY;
    };
    // The middle offsets fit (size - 5) / 2 rounded down for a 5 pixel handle: width 64 gives 29,
    // height 40 gives 17, and 11 x 10 gives 3 and 2.
    const Row rows[] = {{{65, 65}, 30, 30}, {{64, 40}, 29, 17}, {{11, 10}, 3, 2}};
    for (const Row& row : rows) {
        const auto handles = RectTrackerHandles(row.Size);
        const int w = row.Size.width();
        const int h = row.Size.height();
        EXPECT_EQ(handles[rhTop], QRect(row.MidX, 0, 5, 5)) << w << "x" << h;
        EXPECT_EQ(handles[rhBottom], QRect(row.MidX, h - 5, 5, 5)) << w << "x" << h;
        EXPECT_EQ(handles[rhLeft], QRect(0, row.MidY, 5, 5)) << w << "x" << h;
        EXPECT_EQ(handles[rhRight], QRect(w - 5, row.MidY, 5, 5)) << w << "x" << h;
        EXPECT_EQ(handles[rhBottomRight], QRect(w - 5, h - 5, 5, 5)) << w << "x" << h;
    }
}

TEST(RectTrackerDrag, Table)
{
    // Mouse positions in the parent's coordinates; each event sees them relative to the
    // tracker's bounds at that moment, as a widget does.
    struct Row {
        const char* Name;
        QRect Start;
        QPoint Press;
        TRectTrackerHit Mode;
        std::vector<QPoint> Moves;
        QRect End;
        std::optional<QRect> Change;
    };
    const QRect square(100, 100, 65, 65);
    // Change is End inset by 2 on each side, e.g. 100, 100, 81, 51 reports 102, 102, 77, 47. In
    // the row where the left edge stops, the press is 2 into a 14 wide tracker; the mouse at 112
    // would put the left edge at 110 and leave 4, so width holds at 10 with the right edge kept at
    // 114, giving left 104. In the top-left row the leftward part widens to 15 while the downward
    // part would go under 10 and is dropped.
    const Row rows[] = {
        {"bottom-right", square, {164, 164}, rhBottomRight, {{174, 169}, {180, 150}},
         QRect(100, 100, 81, 51), QRect(102, 102, 77, 47)},
        {"move only", square, {132, 132}, rhMove, {{142, 122}, {150, 130}}, QRect(118, 98, 65, 65),
         QRect(120, 100, 61, 61)},
        {"press and release", square, {132, 132}, rhMove, {}, square, std::nullopt},
        {"moved back to the start", square, {132, 132}, rhMove, {{150, 150}, {132, 132}}, square, std::nullopt},
        {"top-right", square, {162, 102}, rhTopRight, {{172, 92}}, QRect(100, 90, 75, 75), QRect(102, 92, 71, 71)},
        {"bottom-left", square, {102, 162}, rhBottomLeft, {{92, 172}}, QRect(90, 100, 75, 75),
         QRect(92, 102, 71, 71)},
        {"left edge at the minimum cannot narrow", QRect(100, 100, 10, 40), {102, 119}, rhLeft, {{107, 119}},
         QRect(100, 100, 10, 40), std::nullopt},
        {"left edge at the minimum widens", QRect(100, 100, 10, 40), {102, 119}, rhLeft, {{107, 119}, {90, 119}},
         QRect(88, 100, 22, 40), QRect(90, 102, 18, 36)},
        {"left edge stops at the minimum, right edge stays", QRect(100, 100, 14, 40), {102, 119}, rhLeft,
         {{112, 119}}, QRect(104, 100, 10, 40), QRect(106, 102, 6, 36)},
        {"right edge stops at the minimum", QRect(100, 100, 40, 40), {137, 119}, rhRight, {{100, 119}},
         QRect(100, 100, 10, 40), QRect(102, 102, 6, 36)},
        {"bottom edge stops at the minimum", QRect(100, 100, 40, 40), {119, 137}, rhBottom, {{119, 60}},
         QRect(100, 100, 40, 10), QRect(102, 102, 36, 6)},
        {"top-left: each part under its own condition", QRect(100, 100, 10, 10), {101, 101}, rhTopLeft,
         {{96, 104}}, QRect(95, 100, 15, 10), QRect(97, 102, 11, 6)},
        {"top edge follows the mouse", square, {132, 101}, rhTop, {{140, 80}}, QRect(100, 79, 65, 86),
         QRect(102, 81, 61, 82)},
        {"pressed outside the frame", square, {101, 120}, rhNone, {{150, 150}}, square, std::nullopt},
    };
    for (const Row& row : rows) {
        TRectTrackerDrag drag;
        QRect bounds = row.Start;
        // Subtracting the current top-left turns parent positions into tracker-local ones; after a
        // move the origin has shifted, so using the start origin would count the motion twice.
        drag.Press(bounds, row.Press - bounds.topLeft());
        EXPECT_EQ(drag.Mode(), row.Mode) << row.Name;
        for (const QPoint& p : row.Moves)
            bounds = drag.Move(bounds, p - bounds.topLeft());
        EXPECT_EQ(bounds, row.End) << row.Name;
        // Checked after every row, so a Release that leaves a mode or a recorded point behind
        // fails here.
        EXPECT_EQ(drag.Release(bounds), row.Change) << row.Name;
        EXPECT_EQ(drag.Mode(), rhNone) << row.Name;
        EXPECT_EQ(drag.Recorded(), QPoint(-1, -1)) << row.Name;
    }
}

TEST(RectTrackerDrag, ReleaseWithoutPressReportsNothing)
{
    TRectTrackerDrag drag;
    // Without a press, Move must hand back the bounds it got, and Release must report nothing even
    // for bounds that differ.
    EXPECT_EQ(drag.Move(QRect(0, 0, 65, 65), {30, 30}), QRect(0, 0, 65, 65));
    EXPECT_EQ(drag.Release(QRect(5, 5, 65, 65)), std::nullopt);
}

} // namespace
