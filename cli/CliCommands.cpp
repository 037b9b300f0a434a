/*
 * Implements the command-line front end: RunCommandLine answers help and version from the help
 * table, loads the engine libraries, then hands the remaining words to info, join, profiles or
 * loudness. Every command checks its words against the same table and returns 2 for a usage error,
 * 1 for a failed file or run and 0 on success; a stopped join returns 130. Join either builds one
 * task from the inputs and their edits, or queues a run from a profile code with the user's
 * settings file and the catalogue. RunQueued then starts the task, waits on the engine's callbacks
 * and reports progress as a redrawn terminal line or as JSON lines.
 */
#include "cli/CliCommands.h"

#include "engine/conversion/CopyJoin.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/probe/AVProbe.h"
#include "engine/probe/LoudnessScan.h"

#include "catalogue/FormatCatalogue.h"
#include "cli/EditArguments.h"
#include "cli/JsonReports.h"
#include "core/CommandHelp.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "engine/common/TextRoutines.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/options/OptionRecords.h"
#include "join/ConversionRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tarnwick {

namespace {

// The same table feeds help, --version and the per-command usage, so the text follows the options
// the parser accepts.
std::string Usage() { return UsageText(CliHelp()); }

// The arguments after a command: its options looked up in the table (a usage error when
// unknown), the rest operands; "--" ends the options.
bool SplitArguments(const std::string& commandName, const std::vector<std::string>& arguments,
                    std::vector<std::string>& options, std::vector<std::string>& operands, std::ostream& err)
{
    // Dereferenced without a check, so commandName must be a command the table holds.
    const THelpCommand& command = *FindHelpCommand(CliHelp(), commandName);
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // Only the first "--" ends the options; any later "--" becomes an operand.
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (optionsEnded || argument.size() < 2 || argument[0] != '-')
            operands.push_back(argument);
        else if (FindHelpOption(command.Options, argument) != nullptr)
            options.push_back(argument);
        else {
            err << "tarnwick-cli: " << commandName << " has no option " << argument << " (see: tarnwick-cli help "
                << commandName << ")\n";
            return false;
        }
    }
    return true;
}

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A JSON array with an item per line, for line tools as well.
void WriteJsonArray(const std::vector<std::string>& items, std::ostream& out)
{
    // Each item is already JSON text; for items a and b this writes "[", "a,", "b", "]" on four
    // lines, with no comma after the last.
    out << "[\n";
    for (size_t i = 0; i < items.size(); ++i)
        out << items[i] << (i + 1 < items.size() ? ",\n" : "\n");
    out << "]\n";
}

// The report's lines end in CR LF for the program's windows; a terminal wants LF.
std::string WithLineFeeds(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    // Drops only a CR directly followed by LF: "a\r\nb\r" becomes "a\nb\r", keeping a lone or
    // final CR.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    return result;
}

int Info(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> options, files;
    if (!SplitArguments("info", arguments, options, files, err))
        return 2;
    if (files.empty()) {
        err << "tarnwick-cli: info needs at least one file\n" << Usage();
        return 2;
    }
    const bool json = Has(options, "--json");
    // One failed file sets status 1 without stopping the loop, so the remaining files are still
    // reported.
    int status = 0;
    TAVProbe probe;
    std::vector<std::string> objects;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!probe.LoadFile(files[i])) {
            err << "tarnwick-cli: " << probe.LastError() << '\n';
            if (json)
                objects.push_back(FileErrorJson(files[i], probe.LastError()).Text());
            status = 1;
            continue;
        }
        if (json)
            objects.push_back(FileInfoJson(probe, files[i]).Text());
        else {
            // A blank line between text reports, none before the first.
            if (i > 0)
                out << '\n';
            out << WithLineFeeds(probe.GetInfoText());
        }
        // Reached only after a successful load; the one probe is reused for the next file.
        probe.CloseFile();
    }
    if (json)
        WriteJsonArray(objects, out);
    return status;
}

// Written by the signal handler and polled by RunQueued's wait loop; being atomic, the handler's
// store is seen by the loop.
std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) { gInterrupted = true; }

// One line that redraws itself on a terminal.
void ShowProgress(const TProgressReport& report, double elapsedSeconds, std::ostream& err)
{
    // Durations are in microseconds; done is in seconds.
    const double done = static_cast<double>(report.CurrentDuration) / 1e6;
    // For 30 s done of 120 s this gives 25 %, and filled is 25 * 30 / 100 = 7 marks; an unknown
    // total shows 0 %.
    const int percent = report.TotalDuration > 0
                            ? static_cast<int>(100.0 * static_cast<double>(report.CurrentDuration) /
                                               static_cast<double>(report.TotalDuration))
                            : 0;
    const int width = 30, filled = percent * width / 100;
    char line[160];
    // The leading "\r" returns to the start of the line, so each call overwrites the previous one;
    // snprintf cuts anything past 160 bytes.
    std::snprintf(line, sizeof line, "\r[%s%s] %3d%%  %s  %.1fx ", std::string(static_cast<size_t>(filled), '#').c_str(),
                  std::string(static_cast<size_t>(width - filled), '.').c_str(), percent,
                  FormatTimeHMS(report.CurrentDuration / 1000000).c_str(), elapsedSeconds > 0 ? done / elapsedSeconds : 0.0);
    err << line << std::flush;
}

// A join's progress and outcome as JSON lines on standard output (--progress=json).
struct TJsonJoin {
    std::ostream* Out = nullptr; // none: the progress line on a terminal only
    // Input names in order, used to name the file a progress report's FileIndex points at.
    std::vector<std::string> Inputs;
    TJoinOutcome Outcome;
};

// Runs the engine's one queued task with a progress line; Ctrl+C stops it cleanly.
int RunQueued(TFFmpegVCL& engine, const std::string& output, std::ostream& err, TJsonJoin& json)
{
    // The engine's callbacks may come on worker threads, so last, reports, outcome and allEnded
    // are only touched under this mutex.
    std::mutex lock;
    std::condition_variable ended;
    TProgressReport last;
    int reports = 0;
    TTerminateInfo outcome;
    bool allEnded = false;
    engine.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo info) {
        std::lock_guard guard(lock);
        const int fileIndex = last.FileIndex;
        last = *info;
        if (last.FileIndex < 0) // the run's last report names no file: still the last one read
            last.FileIndex = fileIndex;
        // Counting reports lets writeJson skip a tick when nothing new arrived.
        ++reports;
    };
    // A report with a task index records the outcome unless an earlier one failed; any other
    // report ends the wait.
    engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        std::lock_guard guard(lock);
        // A first pass that failed is the outcome: the second cannot make up for it.
        if (info.TaskIndex >= 0 && !outcome.ExceptionRaised)
            outcome = info;
        else
            allEnded = true;
        // Wakes the wait loop at once rather than at its next 200 ms timeout.
        ended.notify_all();
    };
    // Ctrl+C and SIGTERM only set the flag, so the process keeps running and the wait loop can
    // stop the engine and let it close its output.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // The redrawn line goes only to a terminal and only when JSON progress is off, so pipes and
    // JSON readers get no carriage-return lines.
    const bool terminal = json.Out == nullptr && ::isatty(STDERR_FILENO) != 0;
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    int written = 0; // reports written as JSON
    // Called with the lock held, so last and reports are read consistently; it writes at most one
    // line per tick and only for new reports.
    const auto writeJson = [&] {
        if (json.Out == nullptr || written == reports)
            return;
        written = reports;
        TJoinProgress progress;
        progress.FileIndex = last.FileIndex;
        progress.FileCount = static_cast<int>(json.Inputs.size());
        if (last.FileIndex >= 0 && last.FileIndex < progress.FileCount)
            progress.File = json.Inputs[static_cast<size_t>(last.FileIndex)];
        progress.SecondsDone = static_cast<double>(last.CurrentDuration) / 1e6;
        // -1 marks an unknown total.
        progress.SecondsTotal = last.TotalDuration > 0 ? static_cast<double>(last.TotalDuration) / 1e6 : -1;
        progress.Size = last.CurrentSize;
        progress.Elapsed = elapsed();
        *json.Out << JoinProgressJson(progress).Text() << std::endl;
    };
    // The callbacks are set before the start so no early report or end is missed.
    engine.StartTask(1);
    std::unique_lock guard(lock);
    // Wakes every 200 ms to check for an interrupt and redraw, or at once when notified; the
    // predicate ignores spurious wakeups.
    while (!ended.wait_for(guard, std::chrono::milliseconds(200), [&] { return allEnded; })) {
        // exchange clears the flag, so a later signal asks for a stop again.
        if (gInterrupted.exchange(false)) {
            // The lock is released around Stop so callbacks fired while stopping can take it.
            guard.unlock();
            engine.Stop(false); // the run writes its trailer and ends
            guard.lock();
        }
        if (terminal)
            ShowProgress(last, elapsed(), err);
        writeJson();
    }
    // One more line for reports that arrived after the last tick.
    writeJson();
    if (terminal) {
        ShowProgress(last, elapsed(), err);
        err << '\n';
    }
    // Problems holds one problem per line; each becomes a warning and an entry of the JSON
    // outcome.
    std::istringstream problems(outcome.Problems);
    for (std::string problem; std::getline(problems, problem);) {
        err << "tarnwick-cli: warning: " << problem << '\n';
        json.Outcome.Problems.push_back(problem);
    }
    json.Outcome.Finished = outcome.Finished && !outcome.ExceptionRaised;
    if (outcome.ExceptionRaised) {
        err << "tarnwick-cli: " << outcome.ExceptionMsg << '\n';
        json.Outcome.Error = outcome.ExceptionMsg;
        return 1;
    }
    // Ended without an exception but not finished means it was stopped; 130 is the shell's 128
    // plus the SIGINT number 2.
    if (!outcome.Finished) {
        json.Outcome.Error = "stopped; " + output + " holds what was converted so far";
        err << "tarnwick-cli: " << json.Outcome.Error << '\n';
        return 130;
    }
    return 0;
}

// StrToFloat throws on text that is not a number; the range is then left to IsLoudnessTarget.
bool ReadLoudnessTarget(const std::string& text, double& target)
{
    try {
        target = StrToFloat(text);
    } catch (const std::invalid_argument&) {
        return false;
    }
    return IsLoudnessTarget(target);
}

// Each input's part in use, measured before the run, with a percentage on a terminal.
bool MeasureJoinLoudness(const std::vector<TlvFilesRecord>& records, double target, TJoinSound& sound, std::ostream& err,
                         std::string& error)
{
    TLoudnessCache measured;
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    // The callback returning true lets the measuring go on.
    const bool done = measured.MeasureAll(
        records,
        [&](double share) {
            if (terminal)
                err << "\rtarnwick-cli: measuring the loudness " << static_cast<int>(share * 100) << "%" << std::flush;
            return true;
        },
        error);
    // Ends the percentage line before any further message.
    if (terminal)
        err << '\n';
    if (!done) {
        err << "tarnwick-cli: " << error << '\n';
        return false;
    }
    sound = measured.JoinSound(records, target);
    return true;
}

// Words are read in order because edits belong to the input after them: each edit fills next, and
// an input word pushes it and starts a fresh record.
int JoinRun(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, TJsonJoin& json)
{
    std::string output, folder, optionLines;
    int profile = -1;
    double loudness = 0; // LUFS; 0: the sound as it is
    std::vector<TlvFilesRecord> records; // one per input, with the edits given before it
    TlvFilesRecord next;
    bool editsPending = false, chapters = true, copy = false, edited = false, stageTimes = false, optionsEnded = false;
    const std::vector<THelpOption>& known = FindHelpCommand(CliHelp(), "join")->Options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const THelpOption* option = nullptr;
        if (!optionsEnded && arguments[i] == "--") {
            optionsEnded = true;
            continue;
        }
        // As in SplitArguments, a lone "-" is an input; an unknown option is a usage error.
        if (!optionsEnded && arguments[i].size() > 1 && arguments[i][0] == '-') {
            option = FindHelpOption(known, arguments[i]);
            if (option == nullptr) {
                err << "tarnwick-cli: join has no option " << arguments[i] << " (see: tarnwick-cli help join)\n";
                return 2;
            }
        }
        // Uses the table's name rather than the typed word, so a joined option such as
        // --progress=json compares as its name alone.
        const std::string& argument = option ? option->Name : arguments[i];
        const bool takesValue = option && !option->Value.empty() && !option->Joined;
        // Checked once for every option taking a separate value, so the branches below may read
        // arguments[++i] without a bounds check.
        if (takesValue && i + 1 >= arguments.size()) {
            err << "tarnwick-cli: " << argument << " needs a value\n";
            return 2;
        }
        if (option == nullptr) {
            next.SourceFile = argument;
            records.push_back(next);
            // The fresh record keeps edits from carrying over to later inputs.
            next = TlvFilesRecord{};
            editsPending = false;
        } else if (argument == "--progress") {
            if (JoinedValue(arguments[i]) != "json") {
                err << "tarnwick-cli: --progress takes json, as in --progress=json\n";
                return 2;
            }
            json.Out = &out;
        } else if (IsEditArgument(argument)) {
            std::string error;
            // The ++i consumes the value word so the loop does not read it as an input.
            if (!ApplyEditArgument(argument, arguments[++i], next, error)) {
                err << "tarnwick-cli: " << error << '\n';
                return 2;
            }
            editsPending = true;
            edited = true;
        } else if (argument == "--no-chapters")
            chapters = false;
        else if (argument == "--copy")
            copy = true;
        else if (argument == "--stage-times")
            stageTimes = true;
        else if (argument == "-o")
            output = arguments[++i];
        else if (argument == "--opt")
            optionLines += arguments[++i] + "\n";
        else if (argument == "--out")
            folder = arguments[++i];
        else if (argument == "--transition") {
            // The transition is stored on the input already given and marks edits as pending, so
            // another input must follow it.
            if (records.empty()) {
                err << "tarnwick-cli: --transition goes between two inputs: it sets the join into the input that "
                       "follows it\n";
                return 2;
            }
            // Parsed only to validate; the text is stored as typed.
            if (TTransition transition; !ParseTransition(arguments[++i], transition)) {
                err << "tarnwick-cli: --transition takes none, fade:SECONDS or dissolve:SECONDS, from 0.5 to 3 "
                       "seconds, such as dissolve:1.5\n";
                return 2;
            }
            records.back().Transition = arguments[i];
            editsPending = true;
            edited = true;
        } else if (argument == "--loudness") {
            if (!ReadLoudnessTarget(arguments[++i], loudness)) {
                err << "tarnwick-cli: --loudness takes a target from -40 to -5 LUFS, such as -16\n";
                return 2;
            }
        } else if (argument == "--profile") {
            // An empty ProfileName means no profile has that code.
            if (!TryStrToInt(arguments[++i], profile) || ProfileName(profile).empty()) {
                err << "tarnwick-cli: no profile has the code " << arguments[i] << " (see: tarnwick-cli profiles)\n";
                return 2;
            }
        }
    }
    // Pending edits here mean edits or a transition followed the last input.
    if (editsPending) {
        err << "tarnwick-cli: edits and transitions go before the input they apply to; none follows the last ones\n";
        return 2;
    }
    const bool byProfile = profile >= 0;
    // Exactly one of -o and --profile: a profile names its own output, so giving both, or neither,
    // is refused.
    if (records.empty() || (byProfile ? !output.empty() : output.empty())) {
        err << "tarnwick-cli: join needs -o OUTPUT or --profile CODE, and at least one input\n" << Usage();
        return 2;
    }

    // Copying joins whole streams, so anything that needs decoding is refused up front.
    if (copy && (byProfile || edited || loudness != 0)) {
        err << "tarnwick-cli: --copy joins whole files into -o OUTPUT; profiles, edits, transitions and loudness "
               "need re-encoding\n";
        return 2;
    }
    for (const TlvFilesRecord& record : records)
        json.Inputs.push_back(record.SourceFile);
    json.Outcome.Output = output;
    TJoinSound sound;
    // A target of 0 skips measuring; otherwise every input is measured before any run starts, and
    // a failure ends the join with 1.
    if (loudness != 0 && !MeasureJoinLoudness(records, loudness, sound, err, json.Outcome.Error))
        return 1;
    if (copy) {
        if (const std::string refusal = CopyJoinRefusal(json.Inputs, output); !refusal.empty()) {
            json.Outcome.Error = "cannot join without re-encoding: " + refusal;
            err << "tarnwick-cli: " << json.Outcome.Error << '\n';
            return 1;
        }
        // The codec copy lines come first, followed by the user's --opt lines.
        optionLines = "vcodec=copy\nacodec=copy\n" + optionLines;
    }

    TFFmpegVCL engine;
    engine.SetTriggerEventInMainThread(false); // no window loop here: events come on the workers
    // Told by the run's thread at its end; printed once the run is over.
    auto stageCosts = std::make_shared<std::pair<std::mutex, std::string>>();
    if (stageTimes)
        FFLogger().SetOnLog([stageCosts](const void*, uint32_t, TLogLevel, const std::string& message) {
            // rfind at position 0 tests for the prefix, keeping only the stage-time lines.
            if (message.rfind("Processor time by stage", 0) != 0)
                return;
            std::lock_guard guard(stageCosts->first);
            stageCosts->second += "tarnwick-cli: " + message + "\n";
        });
    // Each run removes the stage-time logger and prints what it gathered.
    const auto run = [&](const std::string& written) {
        const int status = RunQueued(engine, written, err, json);
        FFLogger().SetOnLog(nullptr);
        std::lock_guard guard(stageCosts->first);
        err << stageCosts->second;
        return status;
    };
    engine.SetJoinChapters(chapters);
    if (byProfile) {
        // As the main window's Start does, with the user's settings and the catalogue.
        std::string settingsFile = TGlobalObject::GetSpecialFolderPath(CSIDL_COMMON_APPDATA) + "tarnwick.ini";
        EnsureSettingsFile(settingsFile, ProgramDataFolder() + "tarnwick.ini");
        // Chapters are joined only when both the flag and the setting, read with a default of
        // true, allow them.
        engine.SetJoinChapters(chapters && TIniFile(settingsFile).ReadBool(keys::kSettings, keys::kJoinChapters, true));
        const std::string catalogFile = ProgramDataFolder() + "tarnwickformat.ini";
        TOutputOptionsBuilder builder(settingsFile, catalogFile, MessageService());
        builder.SetOutputFolder(folder);
        TQueuedRun queued;
        std::string error;
        if (!QueueJoinedRun(engine, builder, settingsFile, catalogFile, profile, records, queued, error, false, sound)) {
            err << "tarnwick-cli: " << error << '\n';
            json.Outcome.Error = error;
            return 1;
        }
        json.Outcome.Output = queued.OutputFile;
        // The hooks capture queued by reference; it lives until this branch returns, after the
        // last run.
        engine.OnCustomHook = [&queued](TCustomFFmpegVCL*, PHookInfo info) { queued.Effects.Apply(*info); };
        engine.OnCustomHookArea = [&queued](TCustomFFmpegVCL*, THookArea& area) { queued.Effects.NarrowArea(area); };
        if (!queued.SizeWarning.empty())
            err << "tarnwick-cli: warning: " << queued.SizeWarning << '\n';
        // A final task above 0 means the output is written in two passes.
        err << "tarnwick-cli: writing " << queued.OutputFile << (queued.FinalTask > 0 ? " in two passes" : "") << '\n';
        int status = run(queued.OutputFile);
        std::string refused;
        // Runs again while the last run succeeded and QueueSizeCorrection queues another attempt
        // at a new bitrate; KeepBetterFit is told whether that attempt succeeded.
        while (status == 0 && QueueSizeCorrection(engine, queued.Limit, refused)) {
            err << "tarnwick-cli: " << queued.OutputFile << " came out at "
                << FormatText("%.2f MB", static_cast<double>(queued.Limit.LastWrittenBytes) / 1e6)
                << ", outside 95..100 % of its size limit; writing it again at "
                << queued.Limit.Output.VideoBitrate / 1000 << " kbit/s\n";
            status = run(queued.OutputFile);
            KeepBetterFit(queued.Limit, status == 0);
        }
        if (!refused.empty())
            err << "tarnwick-cli: warning: " << refused << '\n';
        if (const std::string miss = SizeLimitMiss(queued.Limit); status == 0 && !miss.empty())
            err << "tarnwick-cli: warning: " << miss << '\n';
        RemovePassLogs(queued.PassLogPrefix);
        return status;
    }

    // One task: the inputs in order, one output that joins them, as the main window does.
    std::vector<TSegmentLook> looks;
    bool ready = true;
    // The first input creates task 0 and the rest are added to it as further inputs; the loop
    // stops at the first failure.
    for (size_t i = 0; ready && i < records.size(); ++i) {
        TInputOptions input;
        input.FileName = records[i].SourceFile;
        // The start is set only for a positive trim.
        if (records[i].TrimStart > 0)
            input.StartTime = records[i].TrimStart;
        input.Edits = InputEditsOf(records[i]);
        // Gains exist only when loudness was measured; otherwise every input keeps its sound.
        if (i < sound.Gains.size())
            input.Edits.SoundGain = sound.Gains[i];
        looks.push_back(LookOf(records[i]));
        ready = i == 0 ? engine.AddTask(input.FileName, &input) >= 0 : engine.AddInputFile(0, input.FileName, &input);
    }
    // One look per input, in order; runEffects must outlive the run because the hooks below
    // capture it by reference.
    const TRunEffects runEffects(std::move(looks));
    TOutputOptions options;
    options.Join = true;
    options.ExtOptions = optionLines;
    options.CustomHook = runEffects.Wanted();
    options.TruePeakCeiling = sound.TruePeakCeiling;
    // The output is set only when every input was added.
    ready = ready && engine.SetOutputFile(0, output, &options);
    if (!ready) {
        json.Outcome.Error = engine.LastError();
        err << "tarnwick-cli: " << json.Outcome.Error << '\n';
        return 1;
    }
    engine.OnCustomHook = [&runEffects](TCustomFFmpegVCL*, PHookInfo info) { runEffects.Apply(*info); };
    engine.OnCustomHookArea = [&runEffects](TCustomFFmpegVCL*, THookArea& area) { runEffects.NarrowArea(area); };
    return run(output);
}

int Join(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    TJsonJoin json;
    const int status = JoinRun(arguments, out, err, json);
    // The final JSON line is written only in JSON mode and never for a usage error.
    if (json.Out != nullptr && status != 2) {
        json.Outcome.ExitStatus = status;
        out << JoinDoneJson(json.Outcome).Text() << std::endl;
    }
    return status;
}

int Loudness(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> options, files;
    if (!SplitArguments("loudness", arguments, options, files, err))
        return 2;
    if (files.empty()) {
        err << "tarnwick-cli: loudness needs at least one file\n" << Usage();
        return 2;
    }
    int status = 0;
    for (const std::string& file : files) {
        const TLoudnessResult result = MeasureLoudness(file, 0, 0);
        if (!result.Measured) {
            err << "tarnwick-cli: " << result.Error << '\n';
            status = 1;
            continue;
        }
        out << file << ": "
            << (std::isinf(result.Integrated) ? std::string("-inf") : FormatText("%.1f", result.Integrated))
            << " LUFS\n";
    }
    return status;
}

int Profiles(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> options, operands;
    if (!SplitArguments("profiles", arguments, options, operands, err))
        return 2;
    if (!operands.empty()) {
        err << "tarnwick-cli: profiles takes no files: " << operands.front() << '\n';
        return 2;
    }
    if (Has(options, "--json")) {
        const TFormatCatalogue catalogue(ProgramDataFolder() + "tarnwickformat.ini");
        std::vector<std::string> objects;
        for (const int code : AllProfileCodes())
            objects.push_back(ProfileJson(code, catalogue).Text());
        WriteJsonArray(objects, out);
        return 0;
    }
    for (const int code : AllProfileCodes()) {
        char line[256];
        // The code is right-aligned in 4 columns and the category padded to 24, so names line up.
        std::snprintf(line, sizeof line, "%4d  %-24s  %s\n", code, CategoryCaption(ProfileCategory(code)).c_str(),
                      ProfileName(code).c_str());
        out << line;
    }
    return 0;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty()) {
        err << Usage();
        return 2;
    }
    const std::string& command = arguments[0];
    // A bare "help" prints the usage to standard output with 0, while no words at all print it to
    // standard error with 2.
    if (command == "--help" || command == "-h" || (command == "help" && arguments.size() == 1)) {
        out << Usage();
        return 0;
    }
    if (command == "--version") {
        out << VersionLine(CliHelp());
        return 0;
    }
    // "join --help" counts only as exactly two words naming a known command; "help X" is taken for
    // any X and checked below.
    if (command == "help" ||
        (arguments.size() == 2 && arguments[1] == "--help" && FindHelpCommand(CliHelp(), command) != nullptr)) {
        // "help join" and "join --help" alike
        const THelpCommand* described = FindHelpCommand(CliHelp(), command == "help" ? arguments[1] : command);
        if (described == nullptr || arguments.size() > 2) {
            // Reached for "help" with an unknown command or with more than one word after it.
            err << "tarnwick-cli: help takes one of the commands: " << arguments[1] << "\n" << Usage();
            return 2;
        }
        out << CommandUsageText(CliHelp(), *described);
        return 0;
    }
    // Help and version work without the engine libraries; every command below needs them.
    if (!FFmpegLoader().LoadLibs(kEngineLibrarySet)) {
        err << "tarnwick-cli: " << FFmpegLoader().LastError() << '\n';
        return 1;
    }
    if (command == "info")
        return Info({arguments.begin() + 1, arguments.end()}, out, err);
    if (command == "join")
        return Join({arguments.begin() + 1, arguments.end()}, out, err);
    if (command == "profiles")
        return Profiles({arguments.begin() + 1, arguments.end()}, out, err);
    if (command == "loudness")
        return Loudness({arguments.begin() + 1, arguments.end()}, out, err);
    err << "tarnwick-cli: unknown command '" << command << "'\n" << Usage();
    return 2;
}

} // namespace tarnwick
