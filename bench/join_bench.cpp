// Joins three generated 30 s clips (640x480 25 fps MPEG-4 + AAC 44.1 kHz stereo;
// 1280x720 30 fps H.264 + AAC 48 kHz; 320x240 15 fps MJPEG + PCM mono) into one
// 640x480 25 fps output, with tarnwick-cli join and with Debian's ffmpeg
// program doing the same work (concat filter, same scaling, rate, resampling,
// encoders and bit rates, automatic thread counts), in alternating runs, once
// with MPEG-4 + AAC and once with libx264 + AAC. Prints wall time, CPU time
// and peak memory of each and the ratios (tarnwick / ffmpeg; below 1 is better).
#include "bench/BenchClips.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tarnwick::test;

namespace {

constexpr int kRounds = 3;

struct TMeasure {
    double Wall = 0, Cpu = 0, PeakMiB = 0;
};

// Runs a program with its output discarded and measures it.
TMeasure Measure(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    TMeasure measure;
    measure.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    measure.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return measure;
}

TMeasure Median(std::vector<TMeasure> runs)
{
    const auto middle = [&](double TMeasure::*field) {
        std::vector<double> values;
        for (const TMeasure& run : runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {middle(&TMeasure::Wall), middle(&TMeasure::Cpu), middle(&TMeasure::PeakMiB)};
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 ? argv[1] : std::string(TARNWICK_CLI_PROGRAM);
    TTempDir folder;
    const std::vector<std::string> clips = MakeJoinClips(folder, 30);

    std::printf("join benchmark: 3 clips of 30 s -> 640x480 25 fps, 44.1 kHz stereo; median of %d runs\n", kRounds);
    for (const std::string videoCodec : {"mpeg4", "libx264"}) {
        const std::string output = folder.File("out.mp4");
        const std::vector<std::string> ours = {cli, "join", "-o", output, "--opt", "vcodec=" + videoCodec,
                                               "--opt", "s=640x480", "--opt", "r=25", "--opt", "b=1500000",
                                               "--opt", "acodec=aac", "--opt", "ab=128000", "--opt", "ar=44100",
                                               "--opt", "ac=2", clips[0], clips[1], clips[2]};
        std::string graph;
        for (int i = 0; i < 3; ++i) {
            char part[160];
            std::snprintf(part, sizeof part,
                          "[%d:v]scale=640:480,setsar=1,fps=25[v%d];[%d:a]aresample=44100,"
                          "aformat=channel_layouts=stereo[a%d];",
                          i, i, i, i);
            graph += part;
        }
        graph += "[v0][a0][v1][a1][v2][a2]concat=n=3:v=1:a=1[v][a]";
        const std::vector<std::string> peer = {
            "ffmpeg", "-nostdin", "-y", "-i", clips[0], "-i", clips[1], "-i", clips[2], "-filter_complex", graph,
            "-map", "[v]", "-map", "[a]", "-c:v", videoCodec, "-b:v", "1500000", "-c:a", "aac", "-b:a", "128000",
            output};
        std::vector<TMeasure> oursRuns, peerRuns;
        for (int round = 0; round < kRounds; ++round) {
            // Alternate which goes first so neither always meets a warmer cache.
            if (round % 2 == 0) {
                oursRuns.push_back(Measure(ours));
                peerRuns.push_back(Measure(peer));
            } else {
                peerRuns.push_back(Measure(peer));
                oursRuns.push_back(Measure(ours));
            }
        }
        const TMeasure o = Median(oursRuns), p = Median(peerRuns);
        std::printf("%s + aac\n", videoCodec.c_str());
        std::printf("  tarnwick-cli join: wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", o.Wall, o.Cpu, o.PeakMiB);
        std::printf("  ffmpeg concat:     wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", p.Wall, p.Cpu, p.PeakMiB);
        std::printf("  ratio:             wall %6.3f    cpu %6.3f    peak %6.3f\n", o.Wall / p.Wall, o.Cpu / p.Cpu,
                    o.PeakMiB / p.PeakMiB);
    }
    return 0;
}
