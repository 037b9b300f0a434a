#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnwick::test {
namespace {

// For every shown picture, how far its time is from the sound heard at that moment.
TEST(PlayerSync, PicturesFollowTheSound)
{
    const std::string path = PlayerMedia().Folder + "/sync.mkv";
    TMediaRecipe recipe;
    recipe.Duration = 6;
    recipe.FlashAndBeepAt = 1;
    MakeMedia(recipe, path);

    TVAVoduri player;
    TPlayerRecorder recorder(player);
    std::mutex lock;
    std::vector<double> differences;
    recorder.OnPicture = [&](const TVideoPicture& picture) {
        const double sound = player.AudioClock();
        if (picture.Pts < 1.0 || std::isnan(sound))
            return; // the first second settles
        std::lock_guard guard(lock);
        differences.push_back(std::fabs(picture.Pts - sound));
    };
    ASSERT_TRUE(player.Open(path, &recorder)) << player.LastError();
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasState(psEnd); }, 20000));
    player.Close(true);

    std::lock_guard guard(lock);
    ASSERT_GT(differences.size(), 100u);
    std::sort(differences.begin(), differences.end());
    const double p95 = differences[differences.size() * 95 / 100];
    const double worst = differences.back();
    std::printf("sync: %zu pictures, 95%% within %.1f ms, worst %.1f ms\n", differences.size(), p95 * 1000,
                worst * 1000);
#if defined(__SANITIZE_THREAD__)
    // The thread checker slows every thread many times over: the run proves the threads, not the timing.
    (void)p95, (void)worst;
#else
    EXPECT_LE(p95, 0.040);
    EXPECT_LE(worst, 0.100);
#endif
}

} // namespace
} // namespace tarnwick::test
