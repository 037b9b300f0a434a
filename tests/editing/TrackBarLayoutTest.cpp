/*
 * Tests the layout and state arithmetic of a two-thumb track bar without a widget: where a thumb
 * sits for a value, what value lies under a point, where ticks go, how two positions keep apart
 * inside their range, and what a press or a key asks for. Bar builds a layout from size, thumb
 * size, style and range; Range builds positions. The press and key helpers take a layout or
 * positions and return an action; a key's requested value is not limited by the other thumb.
 */
#include "editing/TrackBarLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace tarnwick;

namespace {

TTrack2Layout Bar(int width, int height, int thumbSize, TThumbStyle style, int max, int min = 0)
{
    TTrack2Layout layout;
    layout.Width = width;
    layout.Height = height;
    layout.ThumbSize = thumbSize;
    layout.ThumbStyle = style;
    layout.Max = max;
    layout.Min = min;
    return layout;
}

// Aggregate order: min, max, lower, upper, second thumb.
TTrack2Positions Range(int min, int max, int lower, int upper, bool second)
{
    return {min, max, lower, upper, second};
}

TEST(Track2Layout, RectangleThumbsOfAThinBar)
{
    // Travel is 237 - 12; the rectangle thumb is 6 along and 12 across, centred at y 9 on the 30
    // high bar. Value 50 gives x 3 + 225 * 50 / 100 = 115 with the half dropped, and x 120 reads
    // back as (120 - 3) * 100 / 225 = 52.
    const TTrack2Layout bar = Bar(237, 30, 12, tsRaisedRectangle, 100);
    EXPECT_EQ(bar.Travel(), 225);
    EXPECT_EQ(bar.Offset(), 3);
    EXPECT_EQ(bar.Origin(), 3);
    EXPECT_EQ(bar.ThumbRect(50), QRect(115, 9, 6, 12));
    EXPECT_EQ(bar.ValueAt({120, 15}), 52);
    EXPECT_EQ(bar.TrackRect(), QRect(6, 10, 225, 10));
}

TEST(Track2Layout, ThumbStartsFromMinToMax)
{
    struct Row {
        TTrack2Layout Layout;
        int Value;
        int Start;
    };
    // On the 838 bar the start runs from 0 over travel 822, so 419 lands at 822 * 419 / 838 = 411.
    // In the 10..30 rows value 20 is half of travel 200 past the start 5, giving 105; the pointer
    // row ends at 200 - 13 = 187.
    const Row rows[] = {
        {Bar(838, 16, 16, tsUserDrawn, 838), 0, 0},
        {Bar(838, 16, 16, tsUserDrawn, 838), 838, 822},
        {Bar(838, 16, 16, tsUserDrawn, 838), 419, 411},
        {Bar(237, 30, 12, tsRaisedRectangle, 100), 0, 3},
        {Bar(237, 30, 12, tsRaisedRectangle, 100), 100, 228},
        {Bar(220, 30, 20, tsRaisedRectangle, 30, 10), 10, 5},  // a Min other than 0
        {Bar(220, 30, 20, tsRaisedRectangle, 30, 10), 20, 105}, // travel 200, half way
        {Bar(220, 30, 20, tsRaisedRectangle, 30, 10), 30, 205},
        {Bar(100, 30, 20, tsRaisedRectangle, 7, 7), 7, 5},   // Max = Min: no division
        {Bar(10, 30, 20, tsRaisedRectangle, 20), 20, 5},     // narrower than the thumb
        {Bar(200, 30, 20, tsMediumPointer, 10), 10, 187},    // the pointer's own length, 13
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.Layout.ThumbStart(row.Value), row.Start)
            << row.Layout.Width << " " << row.Layout.ThumbStyle << " value " << row.Value;
}

TEST(Track2Layout, ValueUnderTheMouseStaysInRange)
{
    struct Row {
        TTrack2Layout Layout;
        int X;
        int Value;
    };
    // Points before the first thumb position or past the last are clamped to Min and Max, as -40
    // and 900 show, rather than extrapolated.
    const Row rows[] = {
        {Bar(838, 16, 16, tsUserDrawn, 838), 8, 0},
        {Bar(838, 16, 16, tsUserDrawn, 838), 0, 0},
        {Bar(838, 16, 16, tsUserDrawn, 838), -40, 0},
        {Bar(838, 16, 16, tsUserDrawn, 838), 100, 93},
        {Bar(838, 16, 16, tsUserDrawn, 838), 419, 419},
        {Bar(838, 16, 16, tsUserDrawn, 838), 830, 838},
        {Bar(838, 16, 16, tsUserDrawn, 838), 837, 838},
        {Bar(838, 16, 16, tsUserDrawn, 838), 900, 838},
        {Bar(237, 30, 12, tsRaisedRectangle, 100), 3, 0},
        {Bar(237, 30, 12, tsRaisedRectangle, 100), 228, 100},
        {Bar(220, 30, 20, tsRaisedRectangle, 30, 10), 105, 20},
        {Bar(100, 30, 20, tsRaisedRectangle, 7, 7), 60, 7},
        {Bar(10, 30, 20, tsRaisedRectangle, 20), 8, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.Layout.ValueAt({row.X, row.Layout.Height / 2}), row.Value)
            << row.Layout.Width << " at " << row.X;
}

TEST(Track2Layout, TicksSitUnderTheThumbCentres)
{
    const TTrack2Layout bar = Bar(237, 30, 12, tsRaisedRectangle, 100);
    // TickAlong must equal the thumb's left edge plus half its length, so value 50 ticks at 115 +
    // 3 = 118.
    for (int value : {0, 50, 100})
        EXPECT_EQ(bar.TickAlong(value), bar.ThumbRect(value).x() + bar.ThumbAlong() / 2) << value;
    // With ticks 6 long, the tick above starts at y 2 and the one below at 22, both clear of the
    // thumb spanning 9..20.
    EXPECT_EQ(bar.TickPoint(50, false, 6), QPoint(118, 2));
    EXPECT_EQ(bar.TickPoint(50, true, 6), QPoint(118, 22));
}

TEST(Track2Layout, VerticalBarRunsFromTheBottom)
{
    TTrack2Layout bar = Bar(30, 237, 12, tsRaisedRectangle, 100);
    bar.Orientation = toVertical;
    // Vertical bars run upward: value 0 sits 3 above the bottom with the 6 high thumb above it,
    // and the rectangle swaps to 12 wide, 6 high.
    EXPECT_EQ(bar.ThumbRect(0), QRect(9, 237 - 3 - 6, 12, 6));
    EXPECT_EQ(bar.ThumbRect(100), QRect(9, 237 - 228 - 6, 12, 6));
    EXPECT_EQ(bar.TrackRect(), QRect(10, 6, 10, 225));
    // A y is read as 236 - y, so 116 gives the same 52 as x 120 on the horizontal bar, and y 0
    // gives Max.
    EXPECT_EQ(bar.ValueAt({15, 236 - 120}), 52);
    EXPECT_EQ(bar.ValueAt({15, 0}), 100);
    EXPECT_EQ(bar.TickPoint(0, true, 6), QPoint(22, 236 - 6));
}

TEST(Track2Layout, PointerPicturesGiveTheThumbSize)
{
    for (TThumbStyle style : {tsSmallPointer, tsMediumPointer, tsLargePointer}) {
        // ThumbSize 99 shows a pointer style ignores it and takes its size from the picture.
        const TTrack2Layout bar = Bar(200, 40, 99, style, 10);
        EXPECT_EQ(bar.ThumbAlong(), PointerSize(style).width());
        EXPECT_EQ(bar.ThumbAcross(), PointerSize(style).height());
        EXPECT_EQ(bar.Travel(), 200 - PointerSize(style).width());
        EXPECT_EQ(bar.Offset() + bar.Origin(), PointerSize(style).width() / 2);
    }
}

TEST(Track2Positions, SetValuesKeepTheirLimits)
{
    struct Row {
        TTrack2Positions Positions;
        bool Upper;
        int Requested;
        int Result;
    };
    // With a second thumb the lower is held one below the upper (10 gives 9) and the upper one
    // above the lower (4 gives 5), both inside Min..Max; without one, the lower keeps only to Max.
    // When the other thumb sits at an end of the range, the range wins over the gap.
    const Row rows[] = {
        {Range(0, 20, 0, 10, true), false, 10, 9},
        {Range(0, 20, 0, 10, true), false, 15, 9},
        {Range(0, 20, 0, 10, true), false, 5, 5},
        {Range(0, 20, 0, 10, true), false, -3, 0},
        {Range(0, 20, 4, 10, true), true, 4, 5},
        {Range(0, 20, 4, 10, true), true, 2, 5},
        {Range(0, 20, 4, 10, true), true, 25, 20},
        {Range(0, 10, 10, 10, false), false, 15, 10},
        {Range(0, 10, 3, 10, false), false, 15, 10}, // no second thumb: the upper one is no limit
        {Range(5, 10, 5, 5, true), false, 7, 5},     // upper thumb at Min: the lower stays in range
        {Range(0, 10, 10, 10, false), true, 3, 10},  // lower thumb at Max: the upper stays in range
    };
    for (const Row& row : rows) {
        const int result = row.Upper ? row.Positions.LimitU(row.Requested) : row.Positions.LimitL(row.Requested);
        EXPECT_EQ(result, row.Result) << (row.Upper ? "upper " : "lower ") << row.Requested;
    }
}

TEST(Track2Positions, LowerNeverReachesUpper)
{
    const TTrack2Positions positions = Range(0, 20, 6, 12, true);
    // -5..30 reaches past both ends of 0..20, so the strict gaps must hold for clamped requests
    // too.
    for (int v = -5; v <= 30; ++v) {
        EXPECT_LT(positions.LimitL(v), positions.PositionU) << v;
        EXPECT_GT(positions.LimitU(v), positions.PositionL) << v;
    }
}

TEST(Track2Positions, RangeChangesPullThePositionsIn)
{
    struct Row {
        TTrack2Positions Start;
        int NewMin;
        int NewMax;
        TTrack2Positions Result;
    };
    // Shrinking Max to 8 pulls the upper to 8 and, with a second thumb, the lower to 7 to keep the
    // gap; raising Min to 6 lifts the lower to 6 and the upper from 5 to 7.
    const Row rows[] = {
        {Range(0, 20, 0, 10, false), 0, 8, Range(0, 8, 0, 8, false)},
        {Range(0, 20, 12, 15, false), 0, 8, Range(0, 8, 8, 8, false)},
        {Range(0, 20, 12, 15, true), 0, 8, Range(0, 8, 7, 8, true)},
        {Range(0, 20, 2, 5, false), 4, 20, Range(4, 20, 4, 5, false)},
        {Range(0, 20, 2, 5, true), 6, 20, Range(6, 20, 6, 7, true)},
        {Range(0, 20, 2, 5, false), 30, 30, Range(30, 30, 30, 30, false)},
    };
    for (const Row& row : rows) {
        TTrack2Positions p = row.Start;
        // SetMin runs before SetMax and only on a change, so the last row sets Min 30 while Max is
        // still 20.
        if (row.NewMin != p.Min)
            p.SetMin(row.NewMin);
        if (row.NewMax != p.Max)
            p.SetMax(row.NewMax);
        EXPECT_EQ(std::tie(p.Min, p.Max, p.PositionL, p.PositionU),
                  std::tie(row.Result.Min, row.Result.Max, row.Result.PositionL, row.Result.PositionU))
            << row.NewMin << ".." << row.NewMax;
    }
}

TEST(Track2Positions, SecondThumbOrdersThePositions)
{
    // Turning the second thumb on with the lower above the upper leaves them at 19 and 20, lower
    // below upper again.
    TTrack2Positions p = Range(0, 20, 20, 10, false);
    p.SetSecondThumb(true);
    EXPECT_EQ(p.PositionL, 19);
    EXPECT_EQ(p.PositionU, 20);
}

TEST(Track2Press, ConcernedThumbAndWhatHappens)
{
    // 237 wide, thumbs 6 x 12 at 3 + 225 v / 100: lower at 30 -> x 70, upper at 70 -> x 160.
    const TTrack2Layout bar = Bar(237, 30, 12, tsRaisedRectangle, 100);
    const TTrack2Positions positions = Range(0, 100, 30, 70, true);
    struct Row {
        QPoint At;
        bool Shift;
        bool Upper;
        bool Tracking;
        std::optional<int> NewPosition;
    };
    // Thumb centres are 73 and 163, so 118 is the midpoint; a plain jump sets (x - 3) * 100 / 225,
    // so 100 gives 43. With Shift the thumb steps by the last argument, 1, toward the click: 20
    // gives 29, 200 gives 71. Tracking starts only for a point inside a thumb; at 72, 2 a plain
    // press jumps to 30, while Shift there gives no new position.
    const Row rows[] = {
        {{72, 15}, false, false, true, std::nullopt},
        {{162, 15}, false, true, true, std::nullopt},
        {{100, 15}, false, false, false, 43},       // left of the midpoint 118
        {{130, 15}, false, true, false, 56},
        {{118, 15}, false, false, false, 51},       // on the midpoint: still the lower one
        {{119, 15}, false, true, false, 51},
        {{20, 15}, true, false, false, 29},
        {{100, 15}, true, false, false, 31},
        {{130, 15}, true, true, false, 69},
        {{200, 15}, true, true, false, 71},
        {{72, 2}, true, false, false, std::nullopt}, // above the thumb but within its extent
        {{72, 2}, false, false, false, 30},
    };
    for (const Row& row : rows) {
        const TPressAction action = PressAction(bar, positions, row.At, row.Shift, 1);
        EXPECT_EQ(action.Upper, row.Upper) << row.At.x() << "," << row.At.y();
        EXPECT_EQ(action.StartTracking, row.Tracking) << row.At.x() << "," << row.At.y();
        EXPECT_EQ(action.NewPosition, row.NewPosition) << row.At.x() << "," << row.At.y();
    }
}

TEST(Track2Press, SingleThumbAlwaysTakesTheLowerOne)
{
    const TTrack2Layout bar = Bar(237, 30, 12, tsRaisedRectangle, 100);
    // Without a second thumb the press at 162 still moves the lower, to (162 - 3) * 100 / 225 =
    // 70.
    const TPressAction action = PressAction(bar, Range(0, 100, 30, 70, false), {162, 15}, false, 1);
    EXPECT_FALSE(action.Upper);
    EXPECT_EQ(action.NewPosition, 70);
}

TEST(Track2Keys, StepsAndThumbs)
{
    struct Row {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Second;
        bool Upper;
        int Requested;
    };
    // The last two arguments are the small and page steps, 1 and 3: arrows move 5 by 1, page keys
    // by 3, Home and End go to Min and Max. Shift picks the upper thumb (12 to 13, 12 to 9) only
    // when there is a second one. End asks 20 for the lower though the upper is 12.
    const Row rows[] = {
        {Qt::Key_Right, Qt::NoModifier, true, false, 6},
        {Qt::Key_Up, Qt::NoModifier, true, false, 6},
        {Qt::Key_Left, Qt::NoModifier, true, false, 4},
        {Qt::Key_Down, Qt::NoModifier, true, false, 4},
        {Qt::Key_PageUp, Qt::NoModifier, true, false, 8},
        {Qt::Key_PageDown, Qt::NoModifier, true, false, 2},
        {Qt::Key_Home, Qt::NoModifier, true, false, 0},
        {Qt::Key_End, Qt::NoModifier, true, false, 20},
        {Qt::Key_Right, Qt::ShiftModifier, true, true, 13},
        {Qt::Key_PageDown, Qt::ShiftModifier, true, true, 9},
        {Qt::Key_Right, Qt::ShiftModifier, false, false, 6},
    };
    for (const Row& row : rows) {
        const auto action = KeyAction(Range(0, 20, 5, 12, row.Second), row.Key, row.Modifiers, 1, 3);
        ASSERT_TRUE(action) << row.Key;
        EXPECT_EQ(action->Upper, row.Upper) << row.Key;
        EXPECT_EQ(action->Requested, row.Requested) << row.Key;
    }
    // A key with no action gives an empty result.
    EXPECT_FALSE(KeyAction(Range(0, 20, 5, 12, true), Qt::Key_A, Qt::NoModifier, 1, 3));
}

} // namespace
