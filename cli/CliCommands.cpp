#include "cli/CliCommands.h"

#include "engine/conversion/CopyJoin.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/probe/AVProbe.h"
#include "engine/probe/LoudnessScan.h"

#include "app/ConversionRun.h"
#include "catalogue/FormatCatalogue.h"
#include "cli/EditArguments.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "engine/common/TextRoutines.h"
#include "engine/conversion/FFmpegVCL.h"
#include "engine/options/OptionRecords.h"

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

constexpr char kUsage[] =
    "Usage: tarnwick-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  info FILE...   describe each media file: container, duration, bit rate,\n"
    "                 streams and tags\n"
    "  join -o OUTPUT [--opt NAME=VALUE]... [EDITS] INPUT...\n"
    "                 join the inputs, in order, into one output; each --opt is\n"
    "                 an engine option line for the output (for example\n"
    "                 --opt vcodec=libx264 --opt s=640x480 --opt r=25)\n"
    "  join --profile CODE [--out FOLDER] [EDITS] INPUT...\n"
    "                 join the inputs into one file of an output profile, named\n"
    "                 after the last input, in the output folder of the settings\n"
    "                 (or FOLDER)\n"
    "  join --copy -o OUTPUT INPUT...\n"
    "                 join without re-encoding: every input must have the same\n"
    "                 codecs and settings; refused, naming the first mismatch,\n"
    "                 when they do not\n"
    "  join --no-chapters ...\n"
    "                 no chapter per input in the output (by default each\n"
    "                 input is a chapter where the container carries chapters)\n"
    "  join --stage-times ...\n"
    "                 print the processor time each stage of the run used\n"
    "  join --loudness TARGET ...\n"
    "                 measure each input's loudness (EBU R128, the part in use)\n"
    "                 and raise or lower it to TARGET LUFS (-16; -23 and -14\n"
    "                 are usual), keeping true peaks at or below -1 dBTP\n"
    "  join ... INPUT --transition KIND[:SECONDS] INPUT ...\n"
    "                 between two inputs: none, fade (through black) or\n"
    "                 dissolve (the two overlap), 0.5 to 3 seconds (1 when\n"
    "                 not given), as in fade:1 or dissolve:1.5\n"
    "  EDITS apply to the input that follows them:\n"
    "    --trim START[,LENGTH]   use the input from START for LENGTH seconds\n"
    "    --crop L,T,R,B          cut that many pixels off each side\n"
    "    --effects B,C,S,E       brightness 0..512, contrast -100..100,\n"
    "                            saturation 0..512, exposure -255..512\n"
    "                            (255,0,255,0 changes nothing)\n"
    "    --fit lbox|full|pan     keep the shape with black bars, stretch, or\n"
    "                            fill the frame and cut the overflow\n"
    "  loudness FILE...\n"
    "                 measure each file's integrated loudness (EBU R128) and\n"
    "                 print it in LUFS (-inf for silence or no sound)\n"
    "  profiles       list the output profiles: code, category, name\n"
    "  --help         show this text\n"
    "\n"
    "Exit status: 0 when every file was handled, 1 when one or more failed,\n"
    "2 for a usage error.\n";

// The report's lines end in CR LF for the program's windows; a terminal wants LF.
std::string WithLineFeeds(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    return result;
}

int Info(const std::vector<std::string>& files, std::ostream& out, std::ostream& err)
{
    if (files.empty()) {
        err << "tarnwick-cli: info needs at least one file\n" << kUsage;
        return 2;
    }
    int status = 0;
    TAVProbe probe;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!probe.LoadFile(files[i])) {
            err << "tarnwick-cli: " << probe.LastError() << '\n';
            status = 1;
            continue;
        }
        if (i > 0)
            out << '\n';
        out << WithLineFeeds(probe.GetInfoText());
        probe.CloseFile();
    }
    return status;
}

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) { gInterrupted = true; }

// One line that redraws itself on a terminal.
void ShowProgress(const TProgressReport& report, double elapsedSeconds, std::ostream& err)
{
    const double done = static_cast<double>(report.CurrentDuration) / 1e6;
    const int percent = report.TotalDuration > 0
                            ? static_cast<int>(100.0 * static_cast<double>(report.CurrentDuration) /
                                               static_cast<double>(report.TotalDuration))
                            : 0;
    const int width = 30, filled = percent * width / 100;
    char line[160];
    std::snprintf(line, sizeof line, "\r[%s%s] %3d%%  %s  %.1fx ", std::string(static_cast<size_t>(filled), '#').c_str(),
                  std::string(static_cast<size_t>(width - filled), '.').c_str(), percent,
                  FormatTimeHMS(report.CurrentDuration / 1000000).c_str(), elapsedSeconds > 0 ? done / elapsedSeconds : 0.0);
    err << line << std::flush;
}

// Runs the engine's one queued task with a progress line; Ctrl+C stops it cleanly.
int RunQueued(TFFmpegVCL& engine, const std::string& output, std::ostream& err)
{
    std::mutex lock;
    std::condition_variable ended;
    TProgressReport last;
    TTerminateInfo outcome;
    bool allEnded = false;
    engine.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo info) {
        std::lock_guard guard(lock);
        last.CurrentDuration = info->CurrentDuration;
        last.TotalDuration = info->TotalDuration;
    };
    engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        std::lock_guard guard(lock);
        // A first pass that failed is the outcome: the second cannot make up for it.
        if (info.TaskIndex >= 0 && !outcome.ExceptionRaised)
            outcome = info;
        else
            allEnded = true;
        ended.notify_all();
    };
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    engine.StartTask(1);
    std::unique_lock guard(lock);
    while (!ended.wait_for(guard, std::chrono::milliseconds(200), [&] { return allEnded; })) {
        if (gInterrupted.exchange(false)) {
            guard.unlock();
            engine.Stop(false); // the run writes its trailer and ends
            guard.lock();
        }
        if (terminal)
            ShowProgress(last, elapsed(), err);
    }
    if (terminal) {
        ShowProgress(last, elapsed(), err);
        err << '\n';
    }
    std::istringstream problems(outcome.Problems);
    for (std::string problem; std::getline(problems, problem);)
        err << "tarnwick-cli: warning: " << problem << '\n';
    if (outcome.ExceptionRaised) {
        err << "tarnwick-cli: " << outcome.ExceptionMsg << '\n';
        return 1;
    }
    if (!outcome.Finished) {
        err << "tarnwick-cli: stopped; " << output << " holds what was converted so far\n";
        return 130;
    }
    return 0;
}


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
bool MeasureJoinLoudness(const std::vector<TlvFilesRecord>& records, double target, TJoinSound& sound, std::ostream& err)
{
    TLoudnessCache measured;
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    std::string error;
    const bool done = measured.MeasureAll(
        records,
        [&](double share) {
            if (terminal)
                err << "\rtarnwick-cli: measuring the loudness " << static_cast<int>(share * 100) << "%" << std::flush;
            return true;
        },
        error);
    if (terminal)
        err << '\n';
    if (!done) {
        err << "tarnwick-cli: " << error << '\n';
        return false;
    }
    sound = measured.JoinSound(records, target);
    return true;
}

int Join(const std::vector<std::string>& arguments, std::ostream& err)
{
    std::string output, folder, optionLines;
    int profile = -1;
    double loudness = 0; // LUFS; 0: the sound as it is
    std::vector<TlvFilesRecord> records; // one per input, with the edits given before it
    TlvFilesRecord next;
    bool editsPending = false, chapters = true, copy = false, edited = false, stageTimes = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool takesValue = argument == "-o" || argument == "--opt" || argument == "--profile" ||
                                argument == "--out" || argument == "--loudness" || argument == "--transition" ||
                                IsEditArgument(argument);
        if (takesValue && i + 1 >= arguments.size()) {
            err << "tarnwick-cli: " << argument << " needs a value\n";
            return 2;
        }
        if (IsEditArgument(argument)) {
            std::string error;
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
            if (records.empty()) {
                err << "tarnwick-cli: --transition goes between two inputs: it sets the join into the input that "
                       "follows it\n";
                return 2;
            }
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
            if (!TryStrToInt(arguments[++i], profile) || ProfileName(profile).empty()) {
                err << "tarnwick-cli: no profile has the code " << arguments[i] << " (see: tarnwick-cli profiles)\n";
                return 2;
            }
        } else {
            next.SourceFile = argument;
            records.push_back(next);
            next = TlvFilesRecord{};
            editsPending = false;
        }
    }
    if (editsPending) {
        err << "tarnwick-cli: edits and transitions go before the input they apply to; none follows the last ones\n";
        return 2;
    }
    const bool byProfile = profile >= 0;
    if (records.empty() || (byProfile ? !output.empty() : output.empty())) {
        err << "tarnwick-cli: join needs -o OUTPUT or --profile CODE, and at least one input\n" << kUsage;
        return 2;
    }

    if (copy && (byProfile || edited || loudness != 0)) {
        err << "tarnwick-cli: --copy joins whole files into -o OUTPUT; profiles, edits, transitions and loudness "
               "need re-encoding\n";
        return 2;
    }
    TJoinSound sound;
    if (loudness != 0 && !MeasureJoinLoudness(records, loudness, sound, err))
        return 1;
    if (copy) {
        std::vector<std::string> inputs;
        for (const TlvFilesRecord& record : records)
            inputs.push_back(record.SourceFile);
        if (const std::string refusal = CopyJoinRefusal(inputs, output); !refusal.empty()) {
            err << "tarnwick-cli: cannot join without re-encoding: " << refusal << '\n';
            return 1;
        }
        optionLines = "vcodec=copy\nacodec=copy\n" + optionLines;
    }

    TFFmpegVCL engine;
    engine.SetTriggerEventInMainThread(false); // no window loop here: events come on the workers
    // Told by the run's thread at its end; printed once the run is over.
    auto stageCosts = std::make_shared<std::pair<std::mutex, std::string>>();
    if (stageTimes)
        FFLogger().SetOnLog([stageCosts](const void*, uint32_t, TLogLevel, const std::string& message) {
            if (message.rfind("Processor time by stage", 0) != 0)
                return;
            std::lock_guard guard(stageCosts->first);
            stageCosts->second += "tarnwick-cli: " + message + "\n";
        });
    const auto run = [&](const std::string& written) {
        const int status = RunQueued(engine, written, err);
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
        engine.SetJoinChapters(chapters && TIniFile(settingsFile).ReadBool(keys::kSettings, keys::kJoinChapters, true));
        const std::string catalogFile = ProgramDataFolder() + "tarnwickformat.ini";
        TOutputOptionsBuilder builder(settingsFile, catalogFile, MessageService());
        builder.SetOutputFolder(folder);
        TQueuedRun queued;
        std::string error;
        if (!QueueJoinedRun(engine, builder, settingsFile, catalogFile, profile, records, queued, error, false, sound)) {
            err << "tarnwick-cli: " << error << '\n';
            return 1;
        }
        engine.OnCustomHook = [&queued](TCustomFFmpegVCL*, PHookInfo info) { queued.Effects.Apply(*info); };
        engine.OnCustomHookArea = [&queued](TCustomFFmpegVCL*, THookArea& area) { queued.Effects.NarrowArea(area); };
        if (!queued.SizeWarning.empty())
            err << "tarnwick-cli: warning: " << queued.SizeWarning << '\n';
        err << "tarnwick-cli: writing " << queued.OutputFile << (queued.FinalTask > 0 ? " in two passes" : "") << '\n';
        int status = run(queued.OutputFile);
        std::string refused;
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
    for (size_t i = 0; ready && i < records.size(); ++i) {
        TInputOptions input;
        input.FileName = records[i].SourceFile;
        if (records[i].TrimStart > 0)
            input.StartTime = records[i].TrimStart;
        input.Edits = InputEditsOf(records[i]);
        if (i < sound.Gains.size())
            input.Edits.SoundGain = sound.Gains[i];
        looks.push_back(LookOf(records[i]));
        ready = i == 0 ? engine.AddTask(input.FileName, &input) >= 0 : engine.AddInputFile(0, input.FileName, &input);
    }
    const TRunEffects runEffects(std::move(looks));
    TOutputOptions options;
    options.Join = true;
    options.ExtOptions = optionLines;
    options.CustomHook = runEffects.Wanted();
    options.TruePeakCeiling = sound.TruePeakCeiling;
    ready = ready && engine.SetOutputFile(0, output, &options);
    if (!ready) {
        err << "tarnwick-cli: " << engine.LastError() << '\n';
        return 1;
    }
    engine.OnCustomHook = [&runEffects](TCustomFFmpegVCL*, PHookInfo info) { runEffects.Apply(*info); };
    engine.OnCustomHookArea = [&runEffects](TCustomFFmpegVCL*, THookArea& area) { runEffects.NarrowArea(area); };
    return run(output);
}

int Loudness(const std::vector<std::string>& files, std::ostream& out, std::ostream& err)
{
    if (files.empty()) {
        err << "tarnwick-cli: loudness needs at least one file\n" << kUsage;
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

int Profiles(std::ostream& out)
{
    for (const int code : AllProfileCodes()) {
        char line[256];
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
        err << kUsage;
        return 2;
    }
    const std::string& command = arguments[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    if (!FFmpegLoader().LoadLibs(kEngineLibrarySet)) {
        err << "tarnwick-cli: " << FFmpegLoader().LastError() << '\n';
        return 1;
    }
    if (command == "info")
        return Info({arguments.begin() + 1, arguments.end()}, out, err);
    if (command == "join")
        return Join({arguments.begin() + 1, arguments.end()}, err);
    if (command == "profiles")
        return Profiles(out);
    if (command == "loudness")
        return Loudness({arguments.begin() + 1, arguments.end()}, out, err);
    err << "tarnwick-cli: unknown command '" << command << "'\n" << kUsage;
    return 2;
}

} // namespace tarnwick
