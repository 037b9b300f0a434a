#include "bench/BenchClips.h"

#include "tests/support/MediaGenerator.h"

#include <algorithm>

namespace tarnwick::test {

std::vector<std::string> MakeJoinClips(const TTempDir& folder, double seconds)
{
    TMediaRecipe first, second, third;
    first.Width = 640, first.Height = 480, first.FrameRate = "25", first.Duration = seconds;
    second.Width = 1280, second.Height = 720, second.FrameRate = "30", second.VideoCodec = "libx264",
    second.SampleRate = 48000, second.Duration = seconds;
    third.Width = 320, third.Height = 240, third.FrameRate = "15", third.VideoCodec = "mjpeg",
    third.PixelFormat = "yuvj420p", third.AudioCodec = "pcm_s16le", third.Channels = 1, third.Duration = seconds;
    const std::vector<std::string> clips = {folder.File("a.mp4"), folder.File("b.mp4"), folder.File("c.avi")};
    MakeMedia(first, clips[0]);
    MakeMedia(second, clips[1]);
    MakeMedia(third, clips[2]);
    return clips;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace tarnwick::test
