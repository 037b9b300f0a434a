/*
 * Runs an external program through posix_spawnp and waits with wait4, which gives wall time, the
 * child's CPU time and its peak resident memory from one call. Median reduces repeated runs, and
 * MeasureAlternating interleaves two commands so each gets first turns equally.
 */
#include "bench/BenchRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnwick::test {

TMeasure Measure(const std::vector<std::string>& arguments, const std::string& log)
{
    std::vector<char*> argv;
    // The pointers borrow from arguments, which outlives the spawn; the const_cast only satisfies
    // posix_spawn's char* const[] parameter.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (log.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The clock starts before the spawn, so the wall time includes starting the program.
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
    // User plus system time; e.g. 1 s 600000 us of user and 0 s 500000 us of system give 1 + 1.1 =
    // 2.1 s.
    measure.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // On Linux ru_maxrss counts kibibytes, so dividing by 1024 gives MiB.
    measure.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // A death by signal also counts as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (!log.empty())
            std::cerr << std::ifstream(log).rdbuf();
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return measure;
}

TMeasure Median(std::vector<TMeasure> runs)
{
    // Each field is sorted on its own, so the three medians can come from different runs.
    const auto middle = [&](double TMeasure::*field) {
        std::vector<double> values;
        for (const TMeasure& run : runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {middle(&TMeasure::Wall), middle(&TMeasure::Cpu), middle(&TMeasure::PeakMiB)};
}

std::pair<TMeasure, TMeasure> MeasureAlternating(const std::vector<std::string>& ours,
                                                 const std::vector<std::string>& peer, int rounds)
{
    std::vector<TMeasure> oursRuns, peerRuns;
    // Even rounds run ours first and odd rounds run the peer first; with 5 rounds, ours leads
    // three times.
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            oursRuns.push_back(Measure(ours));
            peerRuns.push_back(Measure(peer));
        } else {
            peerRuns.push_back(Measure(peer));
            oursRuns.push_back(Measure(ours));
        }
    }
    return {Median(oursRuns), Median(peerRuns)};
}

} // namespace tarnwick::test
