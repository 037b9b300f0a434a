#pragma once

// Runs of the engine for the conversion tests: one task, in the calling thread.

#include "engine/conversion/FFmpegTask.h"
#include "engine/options/OptionRecords.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick::test {

struct TRunResult {
    bool Finished = false;
    std::string Error;
    std::string Problems;
    std::vector<TProgressReport> Reports;
};

TInputOptions InputNamed(const std::string& name);

// One task: the inputs in order, one output with the option lines, run in
// the calling thread; the hook, when given, sees every picture.
TRunResult Convert(const std::vector<TInputOptions>& inputs, const std::string& output, TOutputOptions options,
                   std::function<void(TFrameEvent&)> hook = nullptr, bool joinChapters = true);
TRunResult Convert(const std::vector<std::string>& inputs, const std::string& output, TOutputOptions options);
TRunResult Convert(const std::vector<std::string>& inputs, const std::string& output, const std::string& lines,
                   bool join);

// "start,end,title" per chapter, from ffprobe.
std::vector<std::string> ChaptersOf(const std::string& path);

} // namespace tarnwick::test
