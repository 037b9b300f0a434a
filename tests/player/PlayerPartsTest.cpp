#include "media/DisplayGeometry.h"
#include "media/PlayerEventRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

using TEvents = std::vector<TPlayerEventRing::TEvent>;

TEvents Drain(TPlayerEventRing& ring)
{
    TEvents taken;
    for (TPlayerEventRing::TEvent event; ring.TryTake(event);)
        taken.push_back(event);
    return taken;
}

TEST(PlayerEventRing, SameKindCollapsesIntoTheNewest)
{
    TPlayerEventRing ring;
    ring.Post(TPlayerEventRing::ekPosition, 10);
    ring.Post(TPlayerEventRing::ekPosition, 20);
    ring.Post(TPlayerEventRing::ekState, 1);
    ring.Post(TPlayerEventRing::ekState, 2);
    ring.Post(TPlayerEventRing::ekPosition, 30);
    const TEvents taken = Drain(ring);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].Value, 20);
    EXPECT_EQ(taken[1].Value, 2);
    EXPECT_EQ(taken[2].Value, 30);
}

TEST(PlayerEventRing, FullRingDropsTheOldest)
{
    TPlayerEventRing ring;
    for (int i = 0; i < 12; ++i)
        ring.Post(i % 2 ? TPlayerEventRing::ekState : TPlayerEventRing::ekPosition, i);
    const TEvents taken = Drain(ring);
    ASSERT_EQ(taken.size(), static_cast<size_t>(TPlayerEventRing::kSlots));
    EXPECT_EQ(taken.front().Value, 2);
    EXPECT_EQ(taken.back().Value, 11);
}

TEST(DisplayGeometry, AspectAndPlace)
{
    struct TCase {
        double Property;
        int Width, Height;
        double Sar;
        int SurfaceWidth, SurfaceHeight;
        TDisplayRect Expected;
    } const cases[] = {
        {0, 320, 240, 0, 400, 240, {40, 0, 320, 240}},     // 4:3 in a wide surface: bars left and right
        {0, 320, 240, 0, 320, 400, {0, 80, 320, 240}},     // in a tall surface: bars above and below
        {16.0 / 9, 320, 240, 0, 320, 240, {0, 30, 320, 180}}, // forced aspect
        {0, 352, 288, 16.0 / 11, 512, 288, {0, 0, 512, 288}}, // sample aspect widens the picture
        {-1, 320, 240, 0, 500, 100, {0, 0, 500, 100}},     // negative: stretched to the surface
        {0, 321, 240, 0, 1000, 243, {338, 0, 324, 243}},   // width made even
    };
    for (const TCase& test : cases) {
        const double aspect =
            DisplayAspect(test.Property, test.Width, test.Height, test.Sar, test.SurfaceWidth, test.SurfaceHeight);
        const TDisplayRect rect = DisplayRect(test.SurfaceWidth, test.SurfaceHeight, aspect);
        EXPECT_EQ(rect.X, test.Expected.X) << test.Width << "x" << test.Height;
        EXPECT_EQ(rect.Y, test.Expected.Y) << test.Width << "x" << test.Height;
        EXPECT_EQ(rect.Width, test.Expected.Width) << test.Width << "x" << test.Height;
        EXPECT_EQ(rect.Height, test.Expected.Height) << test.Width << "x" << test.Height;
    }
}

} // namespace
} // namespace tarnwick
