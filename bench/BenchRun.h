#pragma once

// Running a program as a benchmark does: its output discarded, its time and memory measured.

#include <string>
#include <vector>

namespace tarnwick::test {

struct TMeasure {
    double Wall = 0, Cpu = 0, PeakMiB = 0; // seconds, seconds, resident MiB at its peak
};

// Runs the program (found on PATH) and measures it; ends the benchmark when it fails. Its messages go to the
// log file when one is named, and are shown when it fails.
TMeasure Measure(const std::vector<std::string>& arguments, const std::string& log = {});
// The median of each figure on its own.
TMeasure Median(std::vector<TMeasure> runs);
// Runs ours and the peer's in turn, rounds times, alternating which goes first so neither always meets a
// warmer cache; the medians.
std::pair<TMeasure, TMeasure> MeasureAlternating(const std::vector<std::string>& ours,
                                                 const std::vector<std::string>& peer, int rounds);

} // namespace tarnwick::test
