// The loudness scan: tarnwick-cli loudness against the ffmpeg program's ebur128 filter on the same files
// (a phone clip's 48 kHz stereo AAC, a 44.1 kHz stereo MP3 and a 48 kHz 5.1 AC-3 track, 5 minutes each, music-
// like: tones over noise), in alternating runs. Prints wall and CPU time, the speed in times real time and the
// ratio; the goal is a speed at least that of the ffmpeg program.
#include "bench/BenchRun.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwick::test;

namespace {

constexpr int kRounds = 5;
constexpr double kSeconds = 300;

std::string MakeSound(const TTempDir& folder, const char* name, const char* codec, int rate, int channels)
{
    const std::string path = folder.File(name);
    std::string made;
    const std::string sound = "aevalsrc='0.2*sin(2*PI*220*t)*sin(2*PI*0.5*t)+0.1*sin(2*PI*660*t)+0.05*(random(0)-0.5)':s=" +
                              std::to_string(rate) + ":d=" + std::to_string(kSeconds);
    if (RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", sound, "-ac",
                    std::to_string(channels), "-c:a", codec, path},
                   &made) != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", name, made.c_str());
        std::exit(1);
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 ? argv[1] : std::string(TARNWICK_CLI_PROGRAM);
    TTempDir folder;
    const std::vector<std::string> files = {MakeSound(folder, "phone.m4a", "aac", 48000, 2),
                                            MakeSound(folder, "music.mp3", "libmp3lame", 44100, 2),
                                            MakeSound(folder, "film.ac3", "ac3", 48000, 6)};
    std::vector<std::string> ours = {cli, "loudness"};
    ours.insert(ours.end(), files.begin(), files.end());
    // The ffmpeg program reads one file per run; a shell runs the three in turn.
    std::string script;
    for (const std::string& file : files)
        script += "ffmpeg -nostdin -hide_banner -nostats -i '" + file + "' -vn -af ebur128 -f null - && ";
    const std::vector<std::string> peer = {"sh", "-c", script + "true"};

    const auto [mine, theirs] = MeasureAlternating(ours, peer, kRounds);
    const double media = kSeconds * static_cast<double>(files.size());
    std::printf("loudness benchmark: 3 files of %.0f s (AAC stereo, MP3 stereo, AC-3 5.1); median of %d runs\n",
                kSeconds, kRounds);
    std::printf("  %-26s wall %6.2f s  cpu %6.2f s  %7.0f x real time\n", "tarnwick-cli loudness", mine.Wall, mine.Cpu,
                media / mine.Wall);
    std::printf("  %-26s wall %6.2f s  cpu %6.2f s  %7.0f x real time\n", "ffmpeg -af ebur128", theirs.Wall,
                theirs.Cpu, media / theirs.Wall);
    std::printf("  speed / ffmpeg's speed:    %6.2f (goal >= 1.0)\n", theirs.Wall / mine.Wall);
    return 0;
}
