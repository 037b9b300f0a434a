#pragma once

#include "core/MessageService.h"
#include "core/TaskRecord.h"
#include "engine/conversion/FFmpegTask.h"
#include "join/EvenLoudness.h"
#include "join/OutputOptions.h"
#include "join/RunEdits.h"
#include "join/SizeLimit.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tarnwick {

class TAVProbe;
class TFFmpegVCL;
class TFileQueue;
struct TProgressInfo;

// What the builder needs of a file the probe has open.
TSourceFacts SourceFactsFromProbe(TAVProbe& probe);

// A run held to a size limit: what running the output's pass again needs.
struct TSizeLimitRun {
    int64_t LimitBytes = 0; // 0: the run has no limit
    int64_t OtherBytes = 0; // the sound and the container, as planned
    int MaxVideoBitRate = 0;
    std::vector<TInputOptions> Inputs;
    TOutputOptions Output;      // the output's pass as last run
    std::string OutputFile;
    int64_t LastWrittenBytes = 0; // what the last pass wrote; 0 until a correction is asked for
    std::string CorrectionFile; // the pass run again, beside the output until it proves the better fit
    int CorrectionsLeft = 2;
};

struct TQueuedRun {
    std::string OutputFile;
    int64_t RunLength = 0; // microseconds: the queued files' trimmed lengths together
    TRunEffects Effects;   // each file's picture effects, for the engine's hook
    // A size limit is met in two passes: task 0 learns the pictures, task 1 writes the output; the
    // statistics files start with PassLogPrefix and go with RemovePassLogs once the run is over.
    int FinalTask = 0;
    std::string PassLogPrefix;
    std::string SizeWarning; // the limit leaves only a poor picture: tell the user before the run
    TSizeLimitRun Limit;
};

// Queues the files, in order, as one engine task that joins them into one
// output of the profile, as Start does: every file is probed and its input
// options are built; the output options come from the last file. False with
// the reason in error when a file or the output cannot be set up.
// With copy, the packets are joined as they are into the profile's container, without re-encoding.
// sound gives each file's gain and the peaks' ceiling when the join evens out the loudness.
bool QueueJoinedRun(TFFmpegVCL& engine, const TOutputOptionsBuilder& builder, const std::string& settingsFile,
                    const std::string& catalogFile, int code, std::vector<TlvFilesRecord>& records,
                    TQueuedRun& run, std::string& error, bool copy = false, const TJoinSound& sound = {});

// Queues one task of the inputs into the output; false with the engine's error.
bool QueueTask(TFFmpegVCL& engine, const std::vector<TInputOptions>& inputs, const std::string& outputFile,
               const TOutputOptions& output, std::string& error);
// The picture, rates and sound that make the run's output fit the limit, and the warning when that
// picture is poor.
void FitSizeLimit(int64_t limitBytes, TQueuedRun& run, TOutputOptions& output);
// Removes a two-pass run's statistics and its first pass's file.
void RemovePassLogs(const std::string& prefix);
// After the output's pass: when the output missed the limit's range and a correction is left, queues the
// pass again, as the engine's only task, at a corrected rate into CorrectionFile. False when nothing
// was queued; then error tells why when the engine refused.
bool QueueSizeCorrection(TFFmpegVCL& engine, TSizeLimitRun& limit, std::string& error);
// After a correction's pass: its file takes the output's place when it ended well and fits better,
// else it goes.
void KeepBetterFit(TSizeLimitRun& limit, bool finished);
// "The output is 8.21 MB, more than its limit of 8 MB."; empty while it is within.
std::string SizeLimitMiss(const TSizeLimitRun& limit);

// Whether files that allow it are joined without re-encoding: the stored choice, else the user's answer
// (stored when "Don't ask again" is ticked). Asked only when no file has edits and the files agree in
// everything a packet copy needs.
bool ChooseCopyJoin(const std::string& settingsFile, const std::string& catalogFile, int code,
                    const std::vector<TlvFilesRecord>& records, TMessageService& messages);

// The settings' conversion priority as the engine's; false for a value that
// names none (the engine keeps its own).
bool ThreadPriorityFromSetting(int value, TThreadPriority& priority);

// Asks each question once: the same question again gets the first answer.
class TAnswerOnce : public TMessageService {
public:
    explicit TAnswerOnce(TMessageService& messages) : m_Messages(messages) {}
    TMsgResult Show(const std::string& caption, const std::string& text, TMsgIcon icon, unsigned buttons) override;

private:
    TMessageService& m_Messages;
    std::map<std::string, TMsgResult> m_Answers;
};

// Where a join's progress report is: the file being converted, its place among the run's files and how
// much of it is done.
struct TJoinPlace {
    int Index = 0; // among the run's files
    int Count = 1;
    int FilePercent = 0;
};

struct TPreparedRun {
    std::vector<int> QueueRows; // the ticked rows, in list order
    std::string OutputFile;
    int64_t RunLength = 0; // microseconds
    TRunEffects Effects;   // each row's picture effects, for the engine's hook
    bool Copy = false;     // joined without re-encoding
    int FinalTask = 0;     // the task that writes the output (1 after a first pass)
    std::string PassLogPrefix;
    TSizeLimitRun Limit;
    TJoinPlace Place; // of the latest report
};

// The loudness of the files a join evens out: measured before the run, with the progress a window shows.
class TJoinLoudness {
public:
    virtual ~TJoinLoudness() = default;
    TLoudnessCache& Cache() { return m_Cache; }
    // Every record's part in use known in the cache; false when stopped (error empty) or when a file could not
    // be read (error names it).
    virtual bool Measure(const std::vector<TlvFilesRecord>& records, std::string& error)
    {
        return m_Cache.MeasureAll(records, {}, error);
    }

private:
    TLoudnessCache m_Cache;
};

// Start's set-up: the ticked rows, in list order, become one engine task that
// joins them into one output of the chosen profile. False when nothing may
// run; the user has been told why and the engine holds no task. With loudness, a join whose settings
// ask for even loudness measures its files first.
bool PrepareJoinRun(TFFmpegVCL& engine, TFileQueue& queue, const std::string& settingsFile,
                    const std::string& catalogFile, TMessageService& messages, TPreparedRun& run,
                    TJoinLoudness* loudness = nullptr);

// What the progress window shows of one report.
struct TProgressTexts {
    int Percent = 0;
    std::string Time, Length, Size, Progress;
};
// 0..100; 0 while the length is unknown.
int ProgressPercent(int64_t current, int64_t total);
// The last report names no file: the place stays where it was.
TJoinPlace JoinPlaceOf(const TProgressInfo& info, int fileCount, const TJoinPlace& before);
TProgressTexts ProgressTextsFor(const TProgressInfo& info, int64_t runLength, const TJoinPlace& place);
// The file label: short captions as they are, long ones cut with ".." before the extension.
std::string ShortOutputText(const std::string& caption);

// The largest rectangle of the picture's aspect ratio that fits the box, centred.
struct TFitRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
TFitRect FitPicture(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight);

// Speed and time remaining of a run, paused time left out.
class TRunClock {
public:
    using TClock = std::chrono::steady_clock;
    void Start(TClock::time_point now);
    void Pause(TClock::time_point now);
    void Resume(TClock::time_point now);
    // Working time so far, in seconds.
    double Elapsed(TClock::time_point now) const;
    // Media seconds converted per working second; 0 until there is something to tell.
    double Speed(int64_t convertedUs, TClock::time_point now) const;
    // Seconds to go at the speed so far; -1 while unknown.
    int64_t RemainingSeconds(int64_t convertedUs, int64_t totalUs, TClock::time_point now) const;

private:
    TClock::time_point m_Started{};
    TClock::time_point m_PausedAt{};
    TClock::duration m_PausedFor{};
    bool m_Running = false;
    bool m_Paused = false;
};
// "2.4x real time"; "" when unknown.
std::string SpeedText(double speed);

} // namespace tarnwick
