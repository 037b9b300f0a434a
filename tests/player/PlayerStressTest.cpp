#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace tarnwick::test {
namespace {

size_t ThreadsRunning()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(PlayerStress, RandomSeeksPausesAndClosesNeverHang)
{
    PlayerMedia();
    // SDL keeps no thread once its audio is shut down; the first open settles the libraries' own.
    {
        TVAVoduri warmUp;
        ASSERT_TRUE(warmUp.Open(PlayerMedia().Clip, nullptr));
        warmUp.Close(true);
    }
    const size_t before = ThreadsRunning();
    std::mt19937 random(12345);
    {
        TVAVoduri player;
        TPlayerRecorder recorder(player);
        ASSERT_TRUE(player.Open(PlayerMedia().Clip, &recorder)) << player.LastError();
        for (int i = 0; i < 200; ++i) {
            const int64_t position = std::uniform_int_distribution<int64_t>(0, 3200000)(random);
            player.Seek(0, i % 4 == 0, position);
            switch (random() % 4) {
            case 0: player.Pause(); break;
            case 1: player.Resume(); break;
            case 2: player.StepFrame(); break;
            default: break;
            }
            PumpFor(static_cast<int>(random() % 8));
        }
        player.Resume();
        PumpFor(100);
        player.Close(true); // during playback
        EXPECT_TRUE(recorder.HasState(psStop));

        for (int round = 0; round < 5; ++round) {
            ASSERT_TRUE(player.Open(PlayerMedia().Clip, &recorder, round % 2 == 1)) << player.LastError();
            PumpFor(20 * round);
            player.Seek(0, false, 1500000);
            player.Close(round % 2 == 0); // during a seek; without waiting the next Open collects it
        }
        player.Close(true);
    }
    {
        // Destroying a player that is still playing stops it first.
        TVAVoduri player;
        player.OnState = [](TCustomPlayer*, TPlayState) {};
        ASSERT_TRUE(player.Open(PlayerMedia().Clip, nullptr));
        PumpFor(50);
    }
    EXPECT_EQ(ThreadsRunning(), before);
}

} // namespace
} // namespace tarnwick::test
