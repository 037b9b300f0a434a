#include "tests/engine/conversion/EngineRun.h"

#include "engine/conversion/FFmpegFiles.h"
#include "tests/support/MediaGenerator.h"

#include <sstream>

namespace tarnwick::test {

TInputOptions InputNamed(const std::string& name)
{
    TInputOptions input;
    input.FileName = name;
    return input;
}

TRunResult Convert(const std::vector<TInputOptions>& inputs, const std::string& output, TOutputOptions options,
                   std::function<void(TFrameEvent&)> hook, bool joinChapters)
{
    TRunResult result;
    TCustomFFmpeg task;
    task.Initialize();
    task.JoinChapters = joinChapters;
    for (const TInputOptions& input : inputs) {
        ApplyInputRecord(task, input);
        if (!task.OpenInputFile(input.FileName)) {
            result.Error = task.ErrorText();
            return result;
        }
        if (!task.SetInputEdits(task.InputFileCount() - 1, input.Edits)) {
            result.Error = task.ErrorText();
            return result;
        }
    }
    task.HookCallback = std::move(hook);
    TDefaultList list = ApplyOutputRecord(task, options);
    if (task.OpenOutputFile(output, options.Join) < 0) {
        result.Error = task.ErrorText();
        return result;
    }
    AddExtraStreams(task, options, list);
    task.ProgressInterval = 0;
    task.ProgressCallback = [&](const TProgressReport& report) { result.Reports.push_back(report); };
    task.Start(false, tpNormal);
    result.Finished = task.Finished();
    result.Problems = task.Problems();
    if (task.ExceptionRaised())
        result.Error = task.ExceptionMsg();
    return result;
}

TRunResult Convert(const std::vector<std::string>& inputs, const std::string& output, TOutputOptions options)
{
    std::vector<TInputOptions> plain;
    for (const std::string& input : inputs)
        plain.push_back(InputNamed(input));
    return Convert(plain, output, std::move(options));
}

TRunResult Convert(const std::vector<std::string>& inputs, const std::string& output, const std::string& lines,
                   bool join)
{
    TOutputOptions options;
    options.Join = join;
    options.ExtOptions = lines;
    return Convert(inputs, output, options);
}

std::vector<std::string> ChaptersOf(const std::string& path)
{
    std::string listed;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "chapter=start_time,end_time:chapter_tags=title", "-of",
                "csv=p=0", path},
               &listed);
    std::vector<std::string> lines;
    std::istringstream text(listed);
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace tarnwick::test
