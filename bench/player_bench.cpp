// Plays 20 s of a 1280x720 30 fps H.264 + AAC clip to its end in a 1280x720
// window, with our player (tarnwick_player_demo) and with Debian's
// ffplay -autoexit, alternating, on one Xvfb server; prints the median CPU
// seconds of each and their ratio (ours / ffplay). From our runs it also takes
// the late pictures the demo counted, and from separate runs of the demo with
// --seek-test the time from a seek to its picture (medians of the rounds).
#include "bench/BenchClips.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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

constexpr int kSeeks = 10;
constexpr double kRunLimit = 90; // seconds; a run taking longer is killed and counts as failed

// Starts a program; its standard output goes to outputFile when one is named.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& outputFile = {})
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : child;
}

// CPU seconds (user + system) of one run, or -1 when it failed or overran kRunLimit.
double CpuSeconds(const std::vector<std::string>& arguments, double& wall, const std::string& outputFile = {})
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Spawn(arguments, outputFile);
    if (child < 0)
        return -1;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done < 0)
            return -1;
        if (done == child)
            break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kRunLimit) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The value of "key=" on the line of the file that starts with prefix; NaN when missing.
double Field(const std::string& file, const std::string& prefix, const std::string& key)
{
    std::ifstream input(file);
    std::string line;
    while (std::getline(input, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::istringstream words(line.substr(prefix.size()));
        std::string word;
        while (words >> word)
            if (word.rfind(key + "=", 0) == 0)
                return std::atof(word.c_str() + key.size() + 1);
    }
    return std::nan("");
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
    const std::string output = folder.File("demo.txt");
    std::vector<double> oursCpu, peerCpu, lateCounts, lateWorst, seekMedian, seekWorst, seekTimeouts;
    int result = 0;
    for (int round = 0; round < kRounds && result == 0; ++round) {
        double wall = 0;
        const double a = CpuSeconds(ours, wall, output);
        const double late = Field(output, "late-pictures:", "late");
        const double worst = Field(output, "late-pictures:", "worst_ms");
        std::printf("round %d: ours %.2f s CPU (%.1f s; late %.0f of %.0f, worst %.1f ms; behind the "
                    "live audio clock %.0f, at most %.1f ms; audio drift %.1f ms)",
                    round + 1, a, wall, late, Field(output, "late-pictures:", "checked"), worst,
                    Field(output, "late-pictures:", "behind_audio"), Field(output, "late-pictures:", "audio_lag_worst_ms"),
                    Field(output, "late-pictures:", "audio_drift_ms"));
        const double b = CpuSeconds(peer, wall);
        std::printf(", ffplay %.2f s CPU (%.1f s)\n", b, wall);
        if (a < 0 || b < 0 || std::isnan(late) || std::isnan(worst))
            result = 1;
        oursCpu.push_back(a);
        peerCpu.push_back(b);
        lateCounts.push_back(late);
        lateWorst.push_back(worst);
    }
    const std::vector<std::string> seeking = {TARNWICK_PLAYER_DEMO, "--autoexit", "--size", "1280", "720",
                                              "--seek-test", std::to_string(kSeeks), clip};
    for (int round = 0; round < kRounds && result == 0; ++round) {
        double wall = 0;
        const double cpu = CpuSeconds(seeking, wall, output);
        const double median = Field(output, "seek-latency:", "median_ms");
        const double worst = Field(output, "seek-latency:", "worst_ms");
        const double timeouts = Field(output, "seek-latency:", "timeouts");
        std::printf("seek round %d: %.0f seeks, median %.1f ms, worst %.1f ms, %.0f timed out, player hand-off median "
                    "%.1f ms (%.1f s)\n",
                    round + 1, Field(output, "seek-latency:", "seeks"), median, worst, timeouts,
                    Field(output, "seek-latency:", "handoff_median_ms"), wall);
        if (cpu < 0 || std::isnan(median) || std::isnan(worst))
            result = 1;
        seekMedian.push_back(median);
        seekWorst.push_back(worst);
        seekTimeouts.push_back(timeouts);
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
    std::printf("late pictures: %.0f later than one frame interval, worst %.1f ms (median of %d, first second "
                "excluded)\n",
                Median(lateCounts), Median(lateWorst), kRounds);
    std::printf("seek latency: median %.1f ms, worst %.1f ms, timeouts %.0f over %d seeks (median of %d rounds; "
                "goal median <= 150 ms)\n",
                Median(seekMedian), Median(seekWorst), Median(seekTimeouts), kSeeks, kRounds);
    return 0;
}
