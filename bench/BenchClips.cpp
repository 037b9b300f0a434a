/*
 * Builds what the join benchmarks share: three clips that differ in size, frame rate and codecs,
 * the ffmpeg program's matching filter graph, and a median for the timings.
 */
#include "bench/BenchClips.h"

#include "tests/support/MediaGenerator.h"

#include <algorithm>
#include <cstdio>

namespace tarnwick::test {

std::vector<std::string> MakeJoinClips(const TTempDir& folder, double seconds)
{
    TMediaRecipe first, second, third;
    // These are comma-chained assignments, and fields not set keep whatever TMediaRecipe starts
    // with.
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

std::string PeerJoinGraph(int width, int height, int rate, const std::string& video)
{
    std::string graph;
    for (int i = 0; i < 3; ++i) {
        char part[200];
        // For i = 1 at 640x480 and 25 fps this yields
        // [1:v]scale=640:480,setsar=1,fps=25[v1];[1:a]aresample=44100,aformat=channel_layouts=stereo[a1];
        // which fits well inside the 200 bytes.
        std::snprintf(part, sizeof part,
                      "[%d:v]scale=%d:%d,setsar=1,fps=%d[v%d];[%d:a]aresample=44100,"
                      "aformat=channel_layouts=stereo[a%d];",
                      i, width, height, rate, i, i, i);
        graph += part;
    }
    return graph + "[v0][a0][v1][a1][v2][a2]concat=n=3:v=1:a=1[" + video + "][a]";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The vector is a sorted copy, so with an even count this picks the upper of the two middle
    // values, e.g. index 2 of 4.
    return values[values.size() / 2];
}

} // namespace tarnwick::test
