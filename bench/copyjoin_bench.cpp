// Joins three generated H.264 + AAC clips of equal set-up (60 s each, 1280x720 at
// a high bit rate) without re-encoding: tarnwick-cli join --copy against `cp` of
// the same bytes (the disk's sequential copy speed) and against the ffmpeg
// program's concat demuxer with -c copy, in alternating runs. Prints wall time,
// CPU time, peak memory, the copy speeds and the ratios.
#include "bench/BenchRun.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace tarnwick::test;

namespace {

constexpr int kRounds = 5;

void Report(const char* name, const TMeasure& measure, double mebibytes)
{
    std::printf("  %-22s wall %6.2f s  cpu %6.2f s  peak %6.1f MiB  %7.1f MiB/s\n", name, measure.Wall, measure.Cpu,
                measure.PeakMiB, mebibytes / measure.Wall);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 ? argv[1] : std::string(TARNWICK_CLI_PROGRAM);
    TTempDir folder;
    TMediaRecipe recipe;
    recipe.VideoCodec = "libx264", recipe.Width = 1280, recipe.Height = 720, recipe.Duration = 60;
    recipe.ExtraArguments = {"-preset", "ultrafast", "-b:v", "12M"};
    const std::string clip = folder.File("clip.mp4");
    MakeMedia(recipe, clip);
    const std::vector<std::string> clips = {clip, clip, clip};

    // The same bytes in one file, for cp.
    const std::string bytes = folder.File("bytes.bin");
    {
        std::ofstream joined(bytes, std::ios::binary);
        for (const std::string& each : clips)
            joined << std::ifstream(each, std::ios::binary).rdbuf();
    }
    const double mebibytes = static_cast<double>(std::filesystem::file_size(bytes)) / (1024.0 * 1024.0);
    const std::string list = folder.File("list.txt");
    {
        std::ofstream text(list);
        for (const std::string& each : clips)
            text << "file '" << each << "'\n";
    }

    const std::string output = folder.File("out.mp4");
    const std::vector<std::string> ours = {cli, "join", "--copy", "--no-chapters", "-o", output, clips[0], clips[1],
                                           clips[2]};
    const std::vector<std::string> copy = {"cp", bytes, folder.File("copy.bin")};
    const std::vector<std::string> concat = {"ffmpeg", "-nostdin", "-y", "-f", "concat", "-safe", "0", "-i", list,
                                             "-c", "copy", output};

    std::printf("copy join benchmark: 3 clips of 60 s, 1280x720 H.264 + AAC, %.0f MiB; median of %d runs\n", mebibytes,
                kRounds);
    const auto [oursVsCp, cp] = MeasureAlternating(ours, copy, kRounds);
    const auto [oursVsFfmpeg, ffmpeg] = MeasureAlternating(ours, concat, kRounds);
    Report("tarnwick-cli join --copy", oursVsCp, mebibytes);
    Report("cp of the same bytes", cp, mebibytes);
    Report("ffmpeg concat -c copy", ffmpeg, mebibytes);
    std::printf("  speed / cp speed:        %6.3f (goal >= 0.9)\n", cp.Wall / oursVsCp.Wall);
    std::printf("  wall / ffmpeg's wall:    %6.3f (goal <= 1.0)   peak / ffmpeg's peak: %6.3f\n",
                oursVsFfmpeg.Wall / ffmpeg.Wall, oursVsFfmpeg.PeakMiB / ffmpeg.PeakMiB);
    return 0;
}
