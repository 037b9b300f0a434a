// Joins three generated H.264 + AAC clips of equal set-up (60 s each, 1280x720 at
// a high bit rate) without re-encoding: tarnwick-cli join --copy against `cp` of
// the same bytes (the disk's sequential copy speed) and against the ffmpeg
// program's concat demuxer with -c copy, in alternating runs. Prints wall time,
// CPU time, peak memory, the copy speeds and the ratios, twice: with every file
// in the page cache (cp then copies inside the kernel, memory to memory), and to
// the disk: the inputs dropped from the page cache before each run and the
// output flushed to the disk before its time ends (the disk's sequential copy
// speed, which the goal speaks of).
#include "bench/BenchRun.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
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

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The command run through the shell with its inputs out of the page cache first (dd's nocache drops a file's
// clean pages, no privileges needed) and its output written through to the disk at the end.
std::vector<std::string> ToTheDisk(const std::vector<std::string>& command, const std::vector<std::string>& inputs,
                                   const std::string& output)
{
    std::string script;
    for (const std::string& input : inputs)
        script += "dd if=" + Quoted(input) + " iflag=nocache count=0 2>/dev/null; ";
    script += "rm -f " + Quoted(output) + "; ";
    for (const std::string& word : command)
        script += Quoted(word) + " ";
    script += "&& sync " + Quoted(output);
    return {"sh", "-c", script};
}

void Compare(const char* title, const std::vector<std::string>& ours, const std::vector<std::string>& copy,
             const std::vector<std::string>& concat, double mebibytes)
{
    std::printf("%s\n", title);
    const auto [oursVsCp, cp] = MeasureAlternating(ours, copy, kRounds);
    const auto [oursVsFfmpeg, ffmpeg] = MeasureAlternating(ours, concat, kRounds);
    Report("tarnwick-cli join --copy", oursVsCp, mebibytes);
    Report("cp of the same bytes", cp, mebibytes);
    Report("ffmpeg concat -c copy", ffmpeg, mebibytes);
    std::printf("  speed / cp speed:        %6.3f (goal >= 0.9)\n", cp.Wall / oursVsCp.Wall);
    std::printf("  wall / ffmpeg's wall:    %6.3f (goal <= 1.0)   peak / ffmpeg's peak: %6.3f\n",
                oursVsFfmpeg.Wall / ffmpeg.Wall, oursVsFfmpeg.PeakMiB / ffmpeg.PeakMiB);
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
    Compare("in the page cache", ours, copy, concat, mebibytes);
    std::system("sync");
    Compare("to the disk", ToTheDisk(ours, {clip}, output), ToTheDisk(copy, {bytes}, folder.File("copy.bin")),
            ToTheDisk(concat, {clip}, output), mebibytes);
    return 0;
}
