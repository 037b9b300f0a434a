#pragma once

#include "engine/hooks/Bitmap24.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/TaskOptions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVFrame;
struct AVIOContext;

namespace tarnwick {

struct TOutputStreamPlan;
class TConversion;
class TBitmap24;
struct TFrameHookState;

// What the task passes for one picture to the hook and preview callbacks; the
// hook may change the two flags.
struct TFrameEvent {
    TBitmap24* Bitmap = nullptr;
    int FrameNumber = 0;
    int64_t PTS = 0; // microseconds
    bool Update = true;
    bool StopHook = false;
    int InputIndex = -1; // the input file the picture comes from
    int64_t SegmentTime = INT64_MIN; // microseconds from the start of the part of that input in use; INT64_MIN unknown
};

// What of a picture the frame hook will work on, asked before the picture is converted for it.
// Boxes come as the whole picture; the handler may replace them by the boxes it will draw in, and
// no box skips the hook for that picture.
struct THookArea {
    int InputIndex = -1;
    int64_t SegmentTime = INT64_MIN;
    int Width = 0, Height = 0;
    std::vector<TPictureArea> Boxes;
};

// Where a decoded picture comes from: its input and its time within the part of it in use.
struct TFrameOrigin {
    int InputIndex = -1;
    int64_t SegmentTime = INT64_MIN;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// What a progress callback receives.
struct TProgressReport {
    int FileIndex = -1; // the input being read; -1 in the last report
    int FileCount = 0;  // the task's inputs
    // Where the input being read sits on the output's time line (microseconds): the part of it in use.
    int64_t FileStart = 0;
    int64_t FileLength = -1;
    int FrameNumber = -1;
    int FPS = -1;
    float Quality = -1.0f;
    float BitRate = 0;
    int64_t CurrentSize = 0;
    int64_t CurrentDuration = 0;
    int64_t TotalDuration = -1;
};

// One transcoding task: its option state, its input and output files, and
// the run on a worker thread (or in the caller's thread).
class TCustomFFmpeg : public TTaskOptions {
public:
    TCustomFFmpeg();
    // Stops the run and waits for its thread.
    ~TCustomFFmpeg() override;

    // Resets every option to its default.
    void Initialize();
    // False with ErrorText set when the file cannot be opened; option-level
    // refusals raise FFmpegException.
    virtual bool OpenInputFile(const std::string& fileName);
    // The new number of output files, or -1 with ErrorText set.
    virtual int OpenOutputFile(const std::string& fileName, bool join);
    const std::string& ErrorText() const { return m_ErrorText; }
    // How much of an opened input the run uses and how its picture is cut; false, with ErrorText set, when
    // the edits cannot apply to it.
    bool SetInputEdits(int index, const TInputEdits& edits);
    // Closes the input opened last (one its edits could not apply to).
    void RemoveLastInput();
    // False, with ErrorText set, when the task already has its 20 inputs (or outputs).
    bool HasRoomFor(bool input);
    virtual int InputFileCount() const;
    virtual int OutputFileCount() const;
    AVFormatContext* InputContext(int index) const;
    int64_t TotalDuration() const { return m_TotalDuration; }
    bool JoinMode() const { return m_JoinMode; }

    // Runs the conversion: on a new worker thread with the given priority, or
    // in the calling thread (returning when it has ended). Nothing happens
    // when the task is working or terminated.
    void Start(bool ownThread, TThreadPriority priority);
    // The run leaves its packet loop at the next packet, flushes and writes
    // the trailers; a suspended run is resumed first.
    void RequestStop();
    bool BreakRequested() const { return m_BreakRequested.load(); }
    // Holds the worker between two packets; a task without a thread is untouched.
    void Suspend();
    void Resume();
    bool Suspended() const { return m_Suspended.load(); }
    // Waits until the run (or an auxiliary termination) has ended.
    bool WaitDone(std::chrono::milliseconds timeout);
    // For a task that never started: terminates it from an auxiliary thread.
    void TerminateUnstarted();

    bool Working() const { return m_Working.load(); }
    bool Terminated() const { return m_Terminated.load(); }
    bool Finished() const { return m_Finished.load(); }
    bool ExceptionRaised() const { return m_ExceptionRaised.load(); }
    std::string ExceptionMsg() const;
    // What went wrong without stopping the run (a damaged or short input), one line each.
    std::string Problems() const;
    // Logs the problem as a warning and keeps it for the run's result.
    void AddProblem(const std::string& problem);

    // Pictures shown while converting: a preview window, or the preview callback.
    bool Preview() const { return m_Preview.load(); }
    void SetPreview(bool value);
    bool PreviewBitmap() const { return m_PreviewBitmap.load(); }
    void SetPreviewBitmap(bool value);
    // Decoded video pictures counted over all inputs; 1 for the first.
    int FrameNumber() const { return m_FrameNumber.load(); }

    // Set by the component before the run: the application's frame hook (the
    // handler may change the picture) and the preview-bitmap event.
    std::function<void(TFrameEvent&)> HookCallback;
    // Optional: narrows what of each picture the frame hook gets and may change.
    std::function<void(THookArea&)> HookAreaCallback;
    std::function<void(const TFrameEvent&)> PreviewCallback;

    // A join's output gets one chapter per file, where its container carries chapters.
    bool JoinChapters = true;

    int64_t ProgressInterval = 500000; // microseconds
    std::function<void(const TProgressReport&)> ProgressCallback;
    // Called once when the task ends, in the thread that ran it.
    std::function<void(TCustomFFmpeg&)> TerminateCallback;

protected:
    // The conversion itself; raises FFmpegException on failure.
    virtual void RunConversion();
    // Decoded video goes to the application's frame hook, or to plug-ins.
    bool HasFrameHook() const { return static_cast<bool>(HookCallback); }
    bool HasPlugins() const;
    // Frames are previewed during the run.
    bool HasPostHooks() const { return Preview() || PreviewBitmap(); }
    bool AddFrameHook(const std::string& commandLine) override;
    // Counts a decoded picture and runs deinterlacing, the frame hook or the
    // plug-ins on it (in place); pts in microseconds on the input's time line.
    void PreprocessVideoFrame(AVFrame* picture, int64_t pts, const TFrameOrigin& origin = {});
    // After a picture went to the encoder: at most every 100 ms, the preview.
    void PreviewStep(const AVFrame* picture, int64_t pts);
    // Called by the run between packets: blocks while suspended.
    void WaitWhileSuspended();
    void SetErrorText(const std::string& text) { m_ErrorText = text; }
    // Closing codecs and files after a run, each step guarded by the caller.
    virtual void CloseCodecs();
    virtual void ReleaseFiles();
    int NextInputIndex() const override;
    std::vector<AVRational> InputVideoTimeBases() const override;

private:
    friend class TConversion;
    void Run();
    void RecordException(const std::string& message);
    void Terminate();

    struct TInputFile;
    struct TOutputFile;
    bool InputsHave(AVMediaType type, bool firstOnly) const;
    // Why the inputs of a join cannot take their transitions: the first too short for the ones beside it.
    std::string TransitionsRefusal() const;
    void NewStream(TOutputFile& output, AVMediaType type);
    void ConfigureEncoder(TOutputStreamPlan& plan, AVFormatContext* context);
    std::vector<std::unique_ptr<TInputFile>> m_Inputs;
    std::vector<std::unique_ptr<TOutputFile>> m_Outputs;
    std::string m_ErrorText;
    int64_t m_TotalDuration = -1;
    bool m_JoinMode = false;

    std::atomic<bool> m_Working{false}, m_Terminated{false}, m_Finished{false}, m_ExceptionRaised{false};
    std::atomic<bool> m_BreakRequested{false}, m_Suspended{false};
    std::atomic<bool> m_Preview{false}, m_PreviewBitmap{false};
    std::atomic<int> m_FrameNumber{0};
    std::unique_ptr<TFrameHookState> m_Hooks;
    void RunFrameHook(AVFrame* picture, int64_t pts, const TFrameOrigin& origin);
    void ReleaseHooks();
    mutable std::mutex m_StateLock;
    std::condition_variable m_StateChanged;
    std::string m_ExceptionMsg;
    std::string m_Problems;
    bool m_Done = true;
    std::thread m_Thread;
};

} // namespace tarnwick
