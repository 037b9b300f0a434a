#include "app/PreviewState.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

TEST(PreviewState, ControlsFollowPlayPauseStopAndTheEnd)
{
    TPreviewState state;
    EXPECT_TRUE(state.Stopped());
    EXPECT_EQ(state.Buttons(), TPreviewButtons{});

    state.Opened();
    state.FileOpened(5000000);
    TPreviewButtons playing{false, true, true, true, false, false, true};
    EXPECT_EQ(state.Buttons(), playing);

    state.PausedByUser();
    EXPECT_TRUE(state.Paused());
    EXPECT_EQ(state.Buttons(), (TPreviewButtons{true, false, true, true, false, false, true}));
    state.PausedByUser(); // a second pause changes nothing
    state.Resumed();
    EXPECT_EQ(state.Buttons(), playing);

    state.Ended();
    EXPECT_TRUE(state.Stopped());
    EXPECT_FALSE(state.Paused());
    EXPECT_EQ(state.Buttons(), TPreviewButtons{});

    state.Opened();
    state.FileOpened(0);
    EXPECT_FALSE(state.Buttons().Seek) << "a file without a length cannot be sought";
    state.StoppedByUser();
    EXPECT_EQ(state.Buttons(), TPreviewButtons{});
}

TEST(PreviewState, NeighboursOfTheLastSelectedRow)
{
    const struct {
        int LastSelected, Rows;
        bool Previous, Next;
    } cases[] = {{-1, 3, false, true}, {0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}, {0, 1, false, false}};
    for (const auto& c : cases) {
        TPreviewState state;
        state.UpdateNeighbours(TPreviewState::CurrentRow(c.LastSelected), c.Rows);
        EXPECT_EQ(state.Buttons().Previous, c.Previous) << c.LastSelected;
        EXPECT_EQ(state.Buttons().Next, c.Next) << c.LastSelected;
    }
}

TEST(PreviewState, SeekBarMapsTimesBothWays)
{
    EXPECT_EQ(TPreviewState::BarPosition(2500000, 10000000, 370), 92);
    EXPECT_EQ(TPreviewState::BarPosition(20000000, 10000000, 370), 370);
    EXPECT_EQ(TPreviewState::BarPosition(5, 0, 370), 0);
    EXPECT_EQ(TPreviewState::SeekTarget(185, 370, 10000000), 5000000);
    EXPECT_EQ(TPreviewState::SeekTarget(10, 0, 10000000), 0);
    EXPECT_EQ(PreviewTimeText(3909400000), "1:05:09");
    EXPECT_EQ(PreviewTimeText(3909600000), "1:05:10");
    EXPECT_EQ(PreviewTimeText(-5), "0:00:00");
}

} // namespace
