#include "join/ConversionRun.h"

#include "catalogue/FormatCatalogue.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "engine/common/TextRoutines.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/conversion/CopyJoin.h"
#include "engine/probe/AVProbe.h"
#include "join/FileQueue.h"
#include "join/JoinTransitions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace tarnwick {

TSourceFacts SourceFactsFromProbe(TAVProbe& probe)
{
    TSourceFacts facts;
    TVideoStreamInfo video;
    if (probe.FirstVideoStream() >= 0 && probe.GetVideoStreamInfo(probe.FirstVideoStream(), video)) {
        facts.HasVideo = true;
        facts.Width = video.Width;
        facts.Height = video.Height;
        facts.VideoBitRate = video.BitRate;
        facts.DisplayAspect = video.AspectRatio > 0 ? video.AspectRatio : 0;
    }
    TAudioStreamInfo audio;
    if (probe.FirstAudioStream() >= 0 && probe.GetAudioStreamInfo(probe.FirstAudioStream(), audio)) {
        facts.SampleRate = audio.SampleRate;
        facts.AudioBitRate = audio.BitRate;
    }
    return facts;
}

bool QueueJoinedRun(TFFmpegVCL& engine, const TOutputOptionsBuilder& builder, const std::string& settingsFile,
                    const std::string& catalogFile, int code, std::vector<TlvFilesRecord>& records,
                    TQueuedRun& run, std::string& error, bool copy, const TJoinSound& sound)
{
    engine.ClearTasks();
    const std::string extension = TFormatCatalogue(catalogFile).FileExt(code);
    const std::string zoom = ProfileZoom(TIniFile(settingsFile), code);
    TOutputOptions output;
    TInputOptions lastInput;
    std::vector<TInputOptions> inputs;
    run = TQueuedRun{};
    std::vector<TSegmentLook> looks;
    std::vector<int64_t> lengths;
    std::vector<TTransition> transitions;
    bool hasVideo = false;
    for (TlvFilesRecord& record : records) {
        TInputOptions input;
        input.FileName = record.SourceFile;
        TAVProbe& probe = engine.Probe();
        if (!probe.LoadFile(record.SourceFile)) {
            error = probe.LastError();
            if (error.find(record.SourceFile) == std::string::npos)
                error = record.SourceFile + ": " + error;
            return false;
        }
        input.FileFormat = probe.ForcedFormat();
        if (record.TrimStart >= 0)
            input.StartTime = record.TrimStart;
        run.OutputFile = builder.MakeOutputName(probe.GetFileName(), "." + extension);
        if (!record.ZoomChosen)
            record.ZoomMode = zoom;
        TFileStreamInfo file;
        lengths.push_back(probe.GetFileStreamInfo(file) && file.Duration > 0 ? TrimmedLength(file.Duration, record) : 0);
        // Here the builder serves the input options and its side effects; a copy needs neither.
        TOutputOptions discarded;
        if (!copy)
            builder.BuildOutputOptions(record, code, discarded, SourceFactsFromProbe(probe), input);
        hasVideo = hasVideo || probe.FirstVideoStream() >= 0;
        probe.CloseFile();
        input.Edits = InputEditsOf(record);
        transitions.push_back(input.Edits.Next);
        if (inputs.size() < sound.Gains.size())
            input.Edits.SoundGain = sound.Gains[inputs.size()];
        looks.push_back(LookOf(record));
        inputs.push_back(input);
        lastInput = input;
    }
    if (records.empty()) {
        error = "Please select a file by clicking the check box!";
        return false;
    }
    run.RunLength = JoinedLength(lengths, transitions);
    if (copy) {
        // The packets as they are, in the profile's container; no picture is decoded to preview.
        output.FileFormat = builder.ContainerFormat(code, hasVideo);
        output.ExtOptions = "vcodec=copy\nacodec=copy";
    } else {
        // The output's options come from the last file.
        TAVProbe& probe = engine.Probe();
        if (!probe.LoadFile(records.back().SourceFile)) {
            error = probe.LastError();
            return false;
        }
        builder.BuildOutputOptions(records.back(), code, output, SourceFactsFromProbe(probe), lastInput);
        probe.CloseFile();
    }
    output.Join = true;
    if (!copy)
        output.TruePeakCeiling = sound.TruePeakCeiling;
    run.Effects = TRunEffects(std::move(looks));
    // Runs without effects or watermarks pay nothing for the hook.
    output.CustomHook = run.Effects.Wanted();
    if (const int64_t limit = copy ? 0 : builder.SizeLimitBytes(code); limit > 0) {
        FitSizeLimit(limit, run, output);
        // The first pass learns where the pictures need their bits; its output is thrown away.
        TOutputOptions firstPass = output;
        // The second pass must see exactly the pictures the first saw: the first writes the same kind of
        // file, with its sound (a join's pictures follow the sound's timing), beside its statistics.
        firstPass.ExtOptions += "pass=1\npasslogfile=" + run.PassLogPrefix + "\n";
        output.ExtOptions += "pass=2\npasslogfile=" + run.PassLogPrefix + "\n";
        if (!QueueTask(engine, inputs, run.PassLogPrefix + "-first-pass." + extension, firstPass, error))
            return false;
        run.FinalTask = 1;
    }
    if (!QueueTask(engine, inputs, run.OutputFile, output, error))
        return false;
    if (run.Limit.LimitBytes > 0) {
        run.Limit.Inputs = inputs;
        run.Limit.Output = output;
        run.Limit.OutputFile = run.OutputFile;
    }
    if (copy)
        engine.SetTaskPreviewBitmap(run.FinalTask, false);
    return true;
}

bool QueueTask(TFFmpegVCL& engine, const std::vector<TInputOptions>& inputs, const std::string& outputFile,
               const TOutputOptions& output, std::string& error)
{
    const int task = engine.TaskCount();
    for (size_t i = 0; i < inputs.size(); ++i) {
        const bool added = i == 0 ? engine.AddTask(inputs[i].FileName, &inputs[i]) == task
                                  : engine.AddInputFile(task, inputs[i].FileName, &inputs[i]);
        if (!added) {
            error = engine.LastError();
            return false;
        }
    }
    if (!engine.SetOutputFile(task, outputFile, &output)) {
        error = engine.LastError();
        return false;
    }
    return true;
}

void FitSizeLimit(int64_t limitBytes, TQueuedRun& run, TOutputOptions& output)
{
    TSizeLimitRequest request;
    request.LimitBytes = limitBytes;
    request.LengthUs = run.RunLength;
    if (const auto x = output.FrameSize.find('x'); x != std::string::npos) {
        request.Width = std::atoi(output.FrameSize.c_str());
        request.Height = std::atoi(output.FrameSize.c_str() + x + 1);
    }
    if (const double rate = std::atof(output.FrameRate.c_str()); rate > 0)
        request.FrameRate = rate;
    request.AudioBitRate = output.DisableAudio ? 0 : output.AudioBitrate;
    const TSizeLimitPlan plan = PlanSizeLimit(request);
    run.SizeWarning = SizeLimitWarning(request, plan);
    run.Limit.LimitBytes = limitBytes;
    run.Limit.OtherBytes = plan.OtherBytes;
    run.Limit.MaxVideoBitRate = request.MaxVideoBitRate;
    output.FrameSize = std::to_string(plan.Width) + "x" + std::to_string(plan.Height);
    output.FrameAspectRatio = std::to_string(plan.Width) + ":" + std::to_string(plan.Height);
    if (plan.FrameRate < request.FrameRate)
        output.FrameRate = FormatText("%g", plan.FrameRate);
    output.VideoBitrate = std::max(1000, plan.VideoBitRate);
    if (!output.DisableAudio) {
        output.AudioBitrate = plan.AudioBitRate;
        output.AudioChannels = plan.AudioChannels;
        output.AudioSampleRate = plan.SampleRate;
    }
    static std::atomic<int> s_Runs{0};
    run.PassLogPrefix = (std::filesystem::temp_directory_path() /
                         FormatText("tarnwick-%d-%d", static_cast<int>(::getpid()), ++s_Runs))
                            .string();
}

void RemovePassLogs(const std::string& prefix)
{
    if (prefix.empty())
        return;
    const std::filesystem::path start(prefix);
    const std::string name = start.filename().string() + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(start.parent_path(), error))
        if (entry.path().filename().string().rfind(name, 0) == 0)
            std::filesystem::remove(entry.path(), error);
}

namespace {

int64_t WrittenBytes(const std::string& file)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<int64_t>(bytes);
}

} // namespace

bool QueueSizeCorrection(TFFmpegVCL& engine, TSizeLimitRun& limit, std::string& error)
{
    error.clear();
    if (limit.LimitBytes <= 0 || limit.CorrectionsLeft <= 0 || FitsSizeLimit(limit.LimitBytes, WrittenBytes(limit.OutputFile)))
        return false;
    if (limit.LastWrittenBytes <= 0)
        limit.LastWrittenBytes = WrittenBytes(limit.OutputFile);
    const int rate = CorrectedVideoBitRate(limit.LimitBytes, limit.LastWrittenBytes, limit.Output.VideoBitrate,
                                           limit.OtherBytes, limit.MaxVideoBitRate);
    if (rate <= 0)
        return false;
    --limit.CorrectionsLeft;
    limit.Output.VideoBitrate = rate;
    // Hidden beside the output, so that taking its place is a rename.
    const std::filesystem::path output(limit.OutputFile);
    limit.CorrectionFile = (output.parent_path() / FormatText(".%s-%d-fitting%s", output.stem().string().c_str(),
                                                               static_cast<int>(::getpid()),
                                                               output.extension().string().c_str()))
                               .string();
    engine.ClearTasks();
    if (QueueTask(engine, limit.Inputs, limit.CorrectionFile, limit.Output, error))
        return true;
    limit.CorrectionFile.clear();
    return false;
}

void KeepBetterFit(TSizeLimitRun& limit, bool finished)
{
    if (limit.CorrectionFile.empty())
        return;
    const std::string candidate = std::exchange(limit.CorrectionFile, {});
    limit.LastWrittenBytes = WrittenBytes(candidate);
    std::error_code error;
    if (finished && FitsBetter(limit.LimitBytes, limit.LastWrittenBytes, WrittenBytes(limit.OutputFile)))
        std::filesystem::rename(candidate, limit.OutputFile, error);
    if (!finished)
        limit.CorrectionsLeft = 0;
    std::filesystem::remove(candidate, error);
}

std::string SizeLimitMiss(const TSizeLimitRun& limit)
{
    const int64_t bytes = WrittenBytes(limit.OutputFile);
    if (limit.LimitBytes <= 0 || bytes <= limit.LimitBytes)
        return {};
    return FormatText("The output is %.2f MB, more than its limit of %g MB.", static_cast<double>(bytes) / 1e6,
                      static_cast<double>(limit.LimitBytes) / 1e6);
}

bool ChooseCopyJoin(const std::string& settingsFile, const std::string& catalogFile, int code,
                    const std::vector<TlvFilesRecord>& records, TMessageService& messages)
{
    TIniFile settings(settingsFile);
    const std::string stored = settings.ReadString(keys::kSettings, keys::kLosslessJoin, "");
    // Even loudness needs the sound decoded.
    if (stored == "0" || settings.ReadInteger(keys::kSettings, keys::kLoudness, 0) != 0 ||
        std::any_of(records.begin(), records.end(), HasEdits))
        return false;
    std::vector<std::string> files;
    for (const TlvFilesRecord& record : records)
        files.push_back(record.SourceFile);
    const TFormatCatalogue catalogue(catalogFile);
    if (!CopyJoinRefusal(files, "output." + catalogue.FileExt(code), catalogue.Format(code)).empty())
        return false;
    if (stored == "1")
        return true;
    bool dontAsk = false;
    const bool copy =
        messages.Ask("Join without re-encoding",
                     "The ticked files have the same video and sound formats, so they can be joined without "
                     "re-encoding: much faster, and with nothing of their quality lost. The output then keeps "
                     "the files' own picture size, frame rate and sound settings instead of the profile's.\n\n"
                     "Join them without re-encoding?",
                     "Don't ask again", dontAsk) == TMsgResult::Yes;
    if (dontAsk)
        settings.WriteString(keys::kSettings, keys::kLosslessJoin, copy ? "1" : "0");
    return copy;
}

bool ThreadPriorityFromSetting(int value, TThreadPriority& priority)
{
    static constexpr TThreadPriority kBySetting[] = {tpIdle, tpNormal, tpLower, tpLowest};
    if (value < 0 || value >= static_cast<int>(std::size(kBySetting)))
        return false;
    priority = kBySetting[value];
    return true;
}

TMsgResult TAnswerOnce::Show(const std::string& caption, const std::string& text, TMsgIcon icon, unsigned buttons)
{
    const bool question = (buttons & (mbYes | mbNo)) != 0;
    const std::string key = caption + '\n' + text;
    if (question)
        if (const auto known = m_Answers.find(key); known != m_Answers.end())
            return known->second;
    const TMsgResult answer = m_Messages.Show(caption, text, icon, buttons);
    if (question)
        m_Answers.emplace(key, answer);
    return answer;
}

namespace {

bool Warn(TMessageService& messages, const std::string& text)
{
    messages.Show("Warning", text, TMsgIcon::Warning, mbOk);
    return false;
}

// Every queued file must still be there: a run must not fail half-way.
bool QueuedFilesReadable(const TFileQueue& queue, const std::vector<int>& rows, TMessageService& messages)
{
    for (const int row : rows) {
        const std::string& path = queue.Row(row).Caption;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error) || ::access(path.c_str(), R_OK) != 0)
            return Warn(messages, "The file cannot be read any more:\n" + path +
                                      "\nPut it back or remove it from the list, then press Start again.");
    }
    return true;
}

// The output folder must be writable before anything is queued; naming an
// output may fall back to the default folder, which is checked then too.
bool OutputFolderWritable(const TOutputOptionsBuilder& builder, const std::string& settingsFile,
                          const std::string& sourcePath, TMessageService& messages)
{
    builder.MakeOutputName(sourcePath, ".tmp");
    const std::string folder =
        TIniFile(settingsFile).ReadString(keys::kSettings, keys::kOutPutDir, DefaultOutputFolder());
    if (TGlobalObject::IsDirectoryWritable(folder))
        return true;
    return Warn(messages, "Cannot write to the output folder:\n" + folder +
                              "\nChoose another output folder, then press Start again.");
}

} // namespace

bool PrepareJoinRun(TFFmpegVCL& engine, TFileQueue& queue, const std::string& settingsFile,
                    const std::string& catalogFile, TMessageService& messages, TPreparedRun& run,
                    TJoinLoudness* loudness)
{
    run = TPreparedRun{};
    const TIniFile settings(settingsFile);
    TThreadPriority priority = tpNormal;
    if (ThreadPriorityFromSetting(settings.ReadInteger(keys::kSettings, keys::kPriority, 1), priority))
        engine.SetThreadPriority(priority);
    engine.SetJoinChapters(settings.ReadBool(keys::kSettings, keys::kJoinChapters, true));

    const std::vector<int> rows = queue.CheckedRows();
    if (rows.empty())
        return Warn(messages, "Please select a file by clicking the check box!");
    engine.ClearTasks();

    TAnswerOnce answerOnce(messages);
    const TOutputOptionsBuilder builder(settingsFile, catalogFile, answerOnce);
    if (!QueuedFilesReadable(queue, rows, messages) ||
        !OutputFolderWritable(builder, settingsFile, queue.Row(rows.back()).Caption, messages))
        return false;

    std::vector<TlvFilesRecord> records;
    for (const int row : rows)
        records.push_back(*queue.Row(row).Record);
    ResolveTransitions(records, StoredTransition(settings));
    const int code = settings.ReadInteger(keys::kSettings, keys::kFormatCode, 1);
    TQueuedRun queued;
    std::string error;
    const bool copy = ChooseCopyJoin(settingsFile, catalogFile, code, records, messages);
    TJoinSound sound;
    if (const int target = settings.ReadInteger(keys::kSettings, keys::kLoudness, 0); target != 0 && loudness) {
        if (!loudness->Measure(records, error)) {
            engine.ClearTasks();
            return error.empty() ? false : Warn(messages, error);
        }
        sound = loudness->Cache().JoinSound(records, target);
    }
    const bool ready =
        QueueJoinedRun(engine, builder, settingsFile, catalogFile, code, records, queued, error, copy, sound);
    for (size_t i = 0; i < rows.size(); ++i)
        queue.Row(rows[i]).Record->ZoomMode = records[i].ZoomMode;
    if (!ready) {
        engine.ClearTasks();
        return Warn(messages, error);
    }
    if (!queued.SizeWarning.empty() &&
        messages.Show("Warning", queued.SizeWarning + "\n\nJoin anyway?", TMsgIcon::Question, mbYes | mbNo) !=
            TMsgResult::Yes) {
        engine.ClearTasks();
        return false;
    }
    run.QueueRows = rows;
    run.OutputFile = queued.OutputFile;
    run.FinalTask = queued.FinalTask;
    run.PassLogPrefix = queued.PassLogPrefix;
    run.Limit = queued.Limit;
    run.RunLength = queued.RunLength;
    run.Effects = queued.Effects;
    run.Copy = copy;
    return true;
}

int ProgressPercent(int64_t current, int64_t total)
{
    if (total <= 0 || current <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(100, current * 100 / total));
}

TJoinPlace JoinPlaceOf(const TProgressInfo& info, int fileCount, const TJoinPlace& before)
{
    TJoinPlace place;
    place.Count = std::max(fileCount, 1);
    if (info.FileIndex < 0) {
        place.Index = std::min(before.Index, place.Count - 1);
        place.FilePercent = before.FilePercent;
        return place;
    }
    place.Index = std::min(info.FileIndex, place.Count - 1);
    place.FilePercent = ProgressPercent(info.CurrentDuration - info.FileStart, info.FileLength);
    return place;
}

TProgressTexts ProgressTextsFor(const TProgressInfo& info, int64_t runLength, const TJoinPlace& place)
{
    TProgressTexts texts;
    texts.Percent = ProgressPercent(info.CurrentDuration, info.TotalDuration);
    texts.Time = std::to_string(info.CurrentDuration / 1000000) + " Second";
    texts.Length = std::to_string(runLength / 1000000) + " Second";
    texts.Size = std::to_string(info.CurrentSize / 1000) + " kb";
    texts.Progress = "[" + std::to_string(place.Index + 1) + "/" + std::to_string(place.Count) + "]";
    return texts;
}

std::string ShortOutputText(const std::string& caption)
{
    if (caption.size() < 51)
        return caption;
    const std::string name = std::filesystem::path(caption).filename().string();
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return caption.substr(0, 44) + ".." + extension;
}

TFitRect FitPicture(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {};
    const double a = static_cast<double>(pictureWidth) / boxWidth;
    const double b = static_cast<double>(pictureHeight) / boxHeight;
    if (a >= b) {
        const int margin = static_cast<int>(std::lround((boxHeight - pictureHeight / a) / 2));
        return {0, margin, boxWidth, boxHeight - 2 * margin};
    }
    const int margin = static_cast<int>(std::lround((boxWidth - pictureWidth / b) / 2));
    return {margin, 0, boxWidth - 2 * margin, boxHeight};
}

void TRunClock::Start(TClock::time_point now)
{
    m_Started = now;
    m_PausedFor = {};
    m_Running = true;
    m_Paused = false;
}

void TRunClock::Pause(TClock::time_point now)
{
    if (!m_Running || m_Paused)
        return;
    m_Paused = true;
    m_PausedAt = now;
}

void TRunClock::Resume(TClock::time_point now)
{
    if (!m_Paused)
        return;
    m_Paused = false;
    m_PausedFor += now - m_PausedAt;
}

double TRunClock::Elapsed(TClock::time_point now) const
{
    if (!m_Running)
        return 0;
    const TClock::time_point until = m_Paused ? m_PausedAt : now;
    return std::chrono::duration<double>(until - m_Started - m_PausedFor).count();
}

double TRunClock::Speed(int64_t convertedUs, TClock::time_point now) const
{
    const double elapsed = Elapsed(now);
    if (elapsed < 0.5 || convertedUs <= 0)
        return 0;
    return convertedUs / 1e6 / elapsed;
}

int64_t TRunClock::RemainingSeconds(int64_t convertedUs, int64_t totalUs, TClock::time_point now) const
{
    const double speed = Speed(convertedUs, now);
    if (speed <= 0 || totalUs <= 0)
        return -1;
    const double left = std::max<int64_t>(0, totalUs - convertedUs) / 1e6;
    return static_cast<int64_t>(std::ceil(left / speed));
}

std::string SpeedText(double speed)
{
    if (speed <= 0)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.1fx real time", speed);
    return text;
}

} // namespace tarnwick
