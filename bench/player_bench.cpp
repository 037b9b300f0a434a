// Plays 20 s of a 1280x720 30 fps H.264 + AAC clip to its end in a 1280x720
// window, with our player (tarnwick_player_demo) and with Debian's
// ffplay -autoexit, alternating, on one Xvfb server; prints the median CPU
// seconds of each and their ratio (ours / ffplay).
#include "bench/BenchClips.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

using namespace tarnwick::test;

namespace {

constexpr int kRounds = 3;

pid_t Spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

// CPU seconds (user + system) of one run, or -1 when it failed.
double CpuSeconds(const std::vector<std::string>& arguments, double& wall)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Spawn(arguments);
    if (child < 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main()
{
    TTempDir folder;
    const std::string clip = folder.File("hd.mp4");
    TMediaRecipe recipe;
    recipe.Container = "mp4";
    recipe.VideoCodec = "libx264";
    recipe.Width = 1280;
    recipe.Height = 720;
    recipe.FrameRate = "30";
    recipe.SampleRate = 48000;
    recipe.Duration = 20;
    MakeMedia(recipe, clip);

    const char* display = ":97";
    const pid_t server = Spawn({"Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    if (server < 0) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    setenv("DISPLAY", display, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    const std::vector<std::string> ours = {TARNWICK_PLAYER_DEMO, "--autoexit", "--size", "1280", "720", clip};
    const std::vector<std::string> peer = {"ffplay", "-v", "error", "-autoexit", "-x", "1280", "-y", "720", clip};
    std::vector<double> oursCpu, peerCpu;
    int result = 0;
    for (int round = 0; round < kRounds && result == 0; ++round) {
        double wall = 0;
        const double a = CpuSeconds(ours, wall);
        std::printf("round %d: ours %.2f s CPU (%.1f s)", round + 1, a, wall);
        const double b = CpuSeconds(peer, wall);
        std::printf(", ffplay %.2f s CPU (%.1f s)\n", b, wall);
        if (a < 0 || b < 0)
            result = 1;
        oursCpu.push_back(a);
        peerCpu.push_back(b);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (result != 0) {
        std::fprintf(stderr, "a run failed\n");
        return result;
    }
    const double medianOurs = Median(oursCpu), medianPeer = Median(peerCpu);
    std::printf("player: ours %.2f s, ffplay %.2f s CPU (median of %d); ratio ours/ffplay %.2f\n", medianOurs,
                medianPeer, kRounds, medianOurs / medianPeer);
    return 0;
}
