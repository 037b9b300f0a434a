// Long runs: joins 60 generated clips of 30 s (30 minutes of output at 160x120) in one engine
// instance, then runs 200 short conversions in another, and prints what a long session does to
// the process: resident memory after the first minute of output and at its peak, the thread count
// before and after every run, and whether progress ever went back. The ffmpeg program joins the
// same clips with its concat demuxer as the peer for time and peak memory.
#include "engine/conversion/ConversionComponent.h"
#include "engine/ffmpeg/EngineRuntime.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr int kClips = 60;
constexpr int kClipSeconds = 30;
constexpr int kShortRuns = 200;
const char* const kOptions = "vcodec=mpeg4\ns=160x120\nr=25\nb=200000\nacodec=aac\nab=64000\nar=44100\nac=2";

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

void MakeClip(const std::string& path, double seconds)
{
    const std::string duration = std::to_string(seconds);
    if (RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=" + duration, "-f",
                    "lavfi", "-i", "sine=frequency=440:sample_rate=44100:d=" + duration, "-c:v", "mpeg4", "-c:a",
                    "aac", "-shortest", path}) != 0) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        std::exit(1);
    }
}

struct TJoinFigures {
    double Wall = 0, FirstMinuteMiB = 0, PeakMiB = 0;
    std::vector<double> EveryFiveMinutesMiB;
    size_t ThreadsBefore = 0, ThreadsAfter = 0;
    bool Monotonic = true, Finished = false;
};

TJoinFigures JoinAll(const std::vector<std::string>& inputs, const std::string& output)
{
    TJoinFigures figures;
    figures.ThreadsBefore = ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    {
        TFFmpegVCL engine;
        int64_t last = -1;
        engine.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo info) {
            if (info->CurrentDuration < last)
                figures.Monotonic = false;
            last = info->CurrentDuration;
            const double resident = ResidentMiB();
            if (figures.FirstMinuteMiB == 0 && info->CurrentDuration >= 60000000)
                figures.FirstMinuteMiB = resident;
            const auto fifths = static_cast<size_t>(info->CurrentDuration / 300000000);
            if (fifths > figures.EveryFiveMinutesMiB.size())
                figures.EveryFiveMinutesMiB.push_back(resident);
            figures.PeakMiB = std::max(figures.PeakMiB, resident);
        };
        engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
            if (info.TaskIndex >= 0)
                figures.Finished = info.Finished;
        };
        engine.AddTask(inputs[0]);
        for (size_t i = 1; i < inputs.size(); ++i)
            if (!engine.AddInputFile(0, inputs[i])) {
                std::fprintf(stderr, "input %zu of the join refused: %s\n", i + 1, engine.LastError().c_str());
                std::exit(1);
            }
        TOutputOptions options;
        options.Join = true;
        options.ExtOptions = kOptions;
        engine.SetOutputFile(0, output, &options);
        engine.StartTask(0);
    }
    figures.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.ThreadsAfter = ThreadCount();
    return figures;
}

struct TPeerFigures {
    double Wall = 0, PeakMiB = 0;
};

TPeerFigures PeerJoin(const std::string& list, const std::string& output)
{
    const std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v",     "error",  "-y",   "-f",    "concat",
                                                "-safe",  "0",        "-i",     list,     "-c:v", "mpeg4", "-s",
                                                "160x120", "-r",      "25",     "-b:v",   "200k", "-c:a",  "aac",
                                                "-b:a",   "64k",      "-ar",    "44100",  "-ac",  "2",     output};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start ffmpeg\n");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    TPeerFigures figures;
    figures.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the ffmpeg program failed\n");
        std::exit(1);
    }
    return figures;
}

} // namespace

int main()
{
    TEngineRuntime runtime;
    if (!FFmpegLoader().LoadLibs(kEngineLibrarySet))
        return 1;
    TTempDir folder;
    const std::string clip = folder.File("clip.mp4");
    MakeClip(clip, kClipSeconds);
    const std::vector<std::string> inputs(kClips, clip);
    std::ofstream(folder.File("list.txt")) << [&] {
        std::string lines;
        for (int i = 0; i < kClips; ++i)
            lines += "file '" + clip + "'\n";
        return lines;
    }();

    const TJoinFigures join = JoinAll(inputs, folder.File("joined.mp4"));
    if (!join.Finished) {
        std::fprintf(stderr, "the join failed\n");
        return 1;
    }
    const TPeerFigures peer = PeerJoin(folder.File("list.txt"), folder.File("peer.mp4"));

    // Short conversions, one after another, in one engine instance.
    const std::string shortClip = folder.File("short.mp4");
    MakeClip(shortClip, 1.0);
    TFFmpegVCL engine;
    const size_t threadsAtStart = ThreadCount();
    int threadMismatches = 0, failures = 0;
    double residentAfter20 = 0, residentPeak = 0;
    for (int run = 0; run < kShortRuns; ++run) {
        bool finished = false;
        engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
            if (info.TaskIndex >= 0)
                finished = info.Finished;
        };
        engine.ClearTasks();
        engine.AddTask(shortClip);
        TOutputOptions options;
        options.ExtOptions = kOptions;
        engine.SetOutputFile(0, folder.File("short-out.mp4"), &options);
        engine.StartTask(0);
        engine.ClearTasks();
        failures += finished ? 0 : 1;
        threadMismatches += ThreadCount() != threadsAtStart ? 1 : 0;
        const double resident = ResidentMiB();
        if (run == 19)
            residentAfter20 = resident;
        residentPeak = std::max(residentPeak, resident);
    }

    std::printf("soak benchmark: %d clips of %d s joined (%d minutes of 160x120 output), then %d short conversions\n",
                kClips, kClipSeconds, kClips * kClipSeconds / 60, kShortRuns);
    std::printf("  join: ours %.1f s, the ffmpeg program %.1f s, ratio %.2f\n", join.Wall, peer.Wall,
                join.Wall / peer.Wall);
    std::printf("  join: resident memory after the first minute %.1f MiB, peak %.1f MiB, growth %.1f %% "
                "(goal <= 10 %%); the ffmpeg program's peak %.1f MiB, ratio %.2f\n",
                join.FirstMinuteMiB, join.PeakMiB, (join.PeakMiB / join.FirstMinuteMiB - 1) * 100, peer.PeakMiB,
                join.PeakMiB / peer.PeakMiB);
    std::printf("  join: resident memory every five minutes of output:");
    for (const double resident : join.EveryFiveMinutesMiB)
        std::printf(" %.1f", resident);
    std::printf(" MiB; output %.1f s, the ffmpeg program's %.1f s\n", FormatDuration(folder.File("joined.mp4")),
                FormatDuration(folder.File("peer.mp4")));
    std::printf("  join: threads before %zu, after %zu; progress %s\n", join.ThreadsBefore, join.ThreadsAfter,
                join.Monotonic ? "monotonic" : "WENT BACK");
    std::printf("  %d short runs: %d failed, %d left a thread count other than %zu; resident memory after 20 runs "
                "%.1f MiB, peak %.1f MiB, growth %.1f %% (goal <= 10 %%)\n",
                kShortRuns, failures, threadMismatches, threadsAtStart, residentAfter20, residentPeak,
                (residentPeak / residentAfter20 - 1) * 100);
    return failures == 0 && threadMismatches == 0 && join.Monotonic ? 0 : 1;
}
