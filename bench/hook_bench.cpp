// The cost of the frame hook: joins the join benchmark's three clips (10 s
// each, MPEG-4 + AAC) in process, once with a hook handler that does nothing
// and once without, in alternating runs, and prints wall and CPU time and the
// ratio (with hook / without).
#include "bench/BenchClips.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/ffmpeg/EngineRuntime.h"
#include "engine/ffmpeg/FFmpegLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr int kRounds = 5;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TTiming {
    double Wall = 0, Cpu = 0;
};

TTiming Join(const std::vector<std::string>& clips, const std::string& output, bool hook)
{
    TFFmpegVCL engine;
    bool finished = false;
    engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            finished = info.Finished;
    };
    if (hook)
        engine.OnCustomHook = [](TCustomFFmpegVCL*, PHookInfo) {};
    engine.AddTask(clips[0]);
    for (size_t i = 1; i < clips.size(); ++i)
        engine.AddInputFile(0, clips[i]);
    TOutputOptions options;
    options.Join = true;
    options.CustomHook = hook;
    options.ExtOptions = "vcodec=mpeg4\ns=640x480\nr=25\nb=1500000\nacodec=aac\nab=128000\nar=44100\nac=2";
    engine.SetOutputFile(0, output, &options);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    engine.StartTask(0);
    const TTiming timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                         CpuSeconds() - cpu};
    if (!finished) {
        std::fprintf(stderr, "the join failed: %s\n", engine.LastError().c_str());
        std::exit(1);
    }
    return timing;
}

} // namespace

int main()
{
    TEngineRuntime runtime;
    if (!FFmpegLoader().LoadLibs(kEngineLibrarySet))
        return 1;
    TTempDir folder;
    const std::vector<std::string> clips = MakeJoinClips(folder, 10);
    std::vector<double> wallWith, wallWithout, cpuWith, cpuWithout;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool hook : round % 2 == 0 ? std::vector<bool>{true, false} : std::vector<bool>{false, true}) {
            const TTiming timing = Join(clips, folder.File("out.mp4"), hook);
            (hook ? wallWith : wallWithout).push_back(timing.Wall);
            (hook ? cpuWith : cpuWithout).push_back(timing.Cpu);
        }
    }
    std::printf("frame hook benchmark: 3 clips of 10 s joined to 640x480 25 fps MPEG-4 + AAC, median of %d runs\n",
                kRounds);
    std::printf("  with a no-op hook: wall %6.2f s  cpu %6.2f s\n", Median(wallWith), Median(cpuWith));
    std::printf("  without hook:      wall %6.2f s  cpu %6.2f s\n", Median(wallWithout), Median(cpuWithout));
    std::printf("  ratio with/without: wall %6.3f  cpu %6.3f\n", Median(wallWith) / Median(wallWithout),
                Median(cpuWith) / Median(cpuWithout));
    return 0;
}
