#pragma once

#include "engine/common/FFBaseComponent.h"
#include "engine/conversion/FFmpegTask.h"
#include "engine/options/OptionRecords.h"
#include "engine/probe/AVProbe.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {

// A task of the component: the transcoder plus, per input, a probe and the
// options it was added with, and per output its options.
class TFFmpeg : public TCustomFFmpeg {
public:
    TFFmpeg();
    // Waits for the run first: the probes and overrides must outlive it.
    ~TFFmpeg() override;

    // The probe of an input, or nullptr when none was made.
    TAVProbe* InputProbe(int index) const;
    // Made on first use.
    TAVProbe& MakeInputProbe(int index);
    // The context an input's probe describes; a stand-in task may have none.
    virtual AVFormatContext* OpenedInputContext(int index) const { return InputContext(index); }
    // Made on first use; references stay valid while more are made.
    TInputOptions& InputOptions(int index);
    TOutputOptions& OutputOptions(int index);

protected:
    // The input contexts are about to be closed: the probes must not keep them.
    void ReleaseFiles() override;

private:
    std::vector<std::unique_ptr<TAVProbe>> m_InputProbes;
    std::deque<TInputOptions> m_InputOptions;
    std::deque<TOutputOptions> m_OutputOptions;
};

struct THookInfo {
    int TaskIndex = -1;
    TBitmap24* Bitmap = nullptr;
    int FrameNumber = 0;
    int64_t PTS = 0;
    bool Update = true;
    bool StopHook = false;
    int InputIndex = -1; // which input of the task the frame comes from
    int64_t SegmentTime = INT64_MIN; // µs from the start of the part of that input in use; INT64_MIN unknown
};
using PHookInfo = THookInfo*;

struct TPreviewInfo {
    int TaskIndex = -1;
    TBitmap24* Bitmap = nullptr; // valid only during the event
    int FrameNumber = 0;
    int64_t PTS = 0;
};

// The task's progress report and the task it belongs to.
struct TProgressInfo : TProgressReport {
    int TaskIndex = -1;
};
using PProgressInfo = TProgressInfo*;

struct TTerminateInfo {
    int TaskIndex = -1; // -1: all tasks have ended
    bool Finished = false;
    bool ExceptionRaised = false;
    std::string ExceptionMsg;
    std::string Problems; // what went wrong without stopping the run, one line each
};

class TCustomFFmpegVCL;
using TCustomHookEvent = std::function<void(TCustomFFmpegVCL* sender, PHookInfo info)>;
// Tells, before a picture is converted for OnCustomHook, the part of it the handler will touch; an
// empty area skips the handler for that picture. Runs on the task's thread.
using TCustomHookAreaEvent = std::function<void(TCustomFFmpegVCL* sender, THookArea& area)>;
using TPreviewBitmapEvent = std::function<void(TCustomFFmpegVCL* sender, const TPreviewInfo& info)>;
using TProgressEvent = std::function<void(TCustomFFmpegVCL* sender, PProgressInfo info)>;
using TTerminateEvent = std::function<void(TCustomFFmpegVCL* sender, const TTerminateInfo& info)>;

// The engine component: a list of tasks, run one after another in the
// caller's thread or several at once on worker threads, and the events.
// Operations are called from the main thread.
class TCustomFFmpegVCL : public TFFBaseComponent {
public:
    TCustomFFmpegVCL();
    ~TCustomFFmpegVCL() override;
    TCustomFFmpegVCL(const TCustomFFmpegVCL&) = delete;
    TCustomFFmpegVCL& operator=(const TCustomFFmpegVCL&) = delete;

protected:
    // Properties.
    const std::string& About() const { return m_About; }
    void SetAbout(const std::string& value) { m_About = value; }
    std::string LastError() const;
    bool Preview() const { return m_Preview.load(); }
    void SetPreview(bool value);
    bool PreviewBitmap() const { return m_PreviewBitmap.load(); }
    void SetPreviewBitmap(bool value);
    // One task without previews (one that copies its pictures has none to show); later changes of the
    // component's setting reach it again.
    void SetTaskPreviewBitmap(int taskIndex, bool value);
    int ProgressInterval() const { return m_ProgressInterval.load(); }
    // Milliseconds; 100 or less stores 100.
    void SetProgressInterval(int value);
    TThreadPriority ThreadPriority() const { return m_ThreadPriority.load(); }
    void SetThreadPriority(TThreadPriority value) { m_ThreadPriority = value; }
    // Tasks added later give their joins one chapter per file.
    bool JoinChapters() const { return m_JoinChapters.load(); }
    void SetJoinChapters(bool value) { m_JoinChapters = value; }
    bool TriggerEventInMainThread() const { return m_TriggerEventInMainThread.load(); }
    void SetTriggerEventInMainThread(bool value) { m_TriggerEventInMainThread = value; }
    int Verbosity() const { return m_Verbosity.load(); }
    void SetVerbosity(int value) { m_Verbosity = value; }
    std::string Version() const { return "3.3"; }
    TAVProbe& Probe() { return *m_Probe; }

    TCustomHookEvent OnCustomHook;
    TCustomHookAreaEvent OnCustomHookArea;
    TPreviewBitmapEvent OnPreviewBitmap;
    TProgressEvent OnProgress;
    TTerminateEvent OnTerminate;

    // Task operations; those named in "Cannot %s while working." raise
    // std::runtime_error while working.
    bool LoadLibraries(const std::string& folder);
    int TaskCount() const;
    TAVProbe* InputProbe(int taskIndex, int inputIndex) const;
    // The new task's index, or -1 with LastError set.
    int AddTask(const std::string& fileName, const TInputOptions* options = nullptr);
    bool AddInputFile(int taskIndex, const std::string& fileName, const TInputOptions* options = nullptr);
    bool SetOutputFile(int taskIndex, const std::string& fileName, const TOutputOptions* options = nullptr);
    void RemoveTask(int taskIndex);
    // Allowed while working once the final event has been raised.
    void ClearTasks();
    // 0 runs every task in the calling thread and returns after the final
    // event; n > 0 keeps up to n tasks running on worker threads.
    void StartTask(int threadCount);
    void Pause();
    void Resume();
    void Stop(bool wait);

    // Tasks are made here so that another kind can be put in.
    virtual std::unique_ptr<TFFmpeg> NewTask();

    virtual void DoCustomHook(TFFmpeg& task, TFrameEvent& frame);
    virtual void DoPreviewBitmap(TFFmpeg& task, const TFrameEvent& frame);
    virtual void DoProgress(TFFmpeg& task, const TProgressReport& report);
    virtual void DoTerminate(TCustomFFmpeg& task);

    // Stops the run, waits for it and joins the event threads; the most
    // derived destructor calls it while its overrides still exist.
    void Shutdown();

private:
    using TTaskRef = std::shared_ptr<TFFmpeg>;
    // One short-lived thread that delivers one OnTerminate in a threaded run.
    struct TDoTerminateThread {
        std::thread Thread;
        std::shared_future<void> Delivered;
    };

    void RefuseWhileWorking(const char* operation) const;
    TTaskRef TaskAt(int index) const;
    int IndexOf(const TCustomFFmpeg& task) const;
    void SetLastError(const std::string& text);
    bool OpenInput(TFFmpeg& task, int slot, const std::string& fileName, const TInputOptions* options);
    void StartNextTask();
    void DeliverTerminate(const TTerminateInfo& info, bool threadMode);
    void RunEvent(const std::function<void()>& handler);
    // All of them, or only those that have delivered when called from one.
    void JoinTerminateThreads(bool all);

    std::string m_About;
    std::string m_LastError;
    std::atomic<bool> m_Preview{false}, m_PreviewBitmap{false};
    std::atomic<int> m_ProgressInterval{500};
    std::atomic<TThreadPriority> m_ThreadPriority{tpNormal};
    std::atomic<bool> m_TriggerEventInMainThread{true};
    std::atomic<bool> m_JoinChapters{true};
    std::atomic<int> m_Verbosity{1};

    THookInfo m_HookInfo;
    TProgressInfo m_ProgressInfo;
    TTerminateInfo m_TerminateInfo;
    TPreviewInfo m_PreviewInfo;
    std::mutex m_HookLock, m_PreviewLock, m_ProgressLock, m_TerminateLock;

    std::unique_ptr<TAVProbe> m_Probe;
    // Guards the list and the starting and stopping of its tasks; recursive
    // because a task that cannot start terminates at once, which may start
    // the next one.
    mutable std::recursive_mutex m_ListLock;
    std::vector<TTaskRef> m_Tasks;

    mutable std::mutex m_StateLock; // the run state below and LastError
    int m_FinishedCount = 0;
    int m_NextTaskIndex = -1;
    int m_PendingCount = 0;
    bool m_AllFinished = false;
    bool m_ThreadMode = false;
    bool m_Working = false;

    std::mutex m_ThreadsLock;
    std::vector<TDoTerminateThread> m_TerminateThreads;
    std::shared_future<void> m_LastDelivery; // keeps the events in order
};

// The component with its properties, events and task operations public.
class TFFmpegVCL : public TCustomFFmpegVCL {
public:
    TFFmpegVCL() = default;
    ~TFFmpegVCL() override { Shutdown(); }

    using TCustomFFmpegVCL::About;
    using TCustomFFmpegVCL::LastError;
    using TCustomFFmpegVCL::Preview;
    using TCustomFFmpegVCL::PreviewBitmap;
    using TCustomFFmpegVCL::Probe;
    using TCustomFFmpegVCL::ProgressInterval;
    using TCustomFFmpegVCL::SetAbout;
    using TCustomFFmpegVCL::SetPreview;
    using TCustomFFmpegVCL::SetPreviewBitmap;
    using TCustomFFmpegVCL::SetTaskPreviewBitmap;
    using TCustomFFmpegVCL::SetProgressInterval;
    using TCustomFFmpegVCL::SetThreadPriority;
    using TCustomFFmpegVCL::JoinChapters;
    using TCustomFFmpegVCL::SetJoinChapters;
    using TCustomFFmpegVCL::SetTriggerEventInMainThread;
    using TCustomFFmpegVCL::SetVerbosity;
    using TCustomFFmpegVCL::ThreadPriority;
    using TCustomFFmpegVCL::TriggerEventInMainThread;
    using TCustomFFmpegVCL::Verbosity;
    using TCustomFFmpegVCL::Version;

    using TCustomFFmpegVCL::OnCustomHook;
    using TCustomFFmpegVCL::OnCustomHookArea;
    using TCustomFFmpegVCL::OnPreviewBitmap;
    using TCustomFFmpegVCL::OnProgress;
    using TCustomFFmpegVCL::OnTerminate;

    using TCustomFFmpegVCL::AddInputFile;
    using TCustomFFmpegVCL::AddTask;
    using TCustomFFmpegVCL::ClearTasks;
    using TCustomFFmpegVCL::InputProbe;
    using TCustomFFmpegVCL::LoadLibraries;
    using TCustomFFmpegVCL::Pause;
    using TCustomFFmpegVCL::RemoveTask;
    using TCustomFFmpegVCL::Resume;
    using TCustomFFmpegVCL::SetOutputFile;
    using TCustomFFmpegVCL::StartTask;
    using TCustomFFmpegVCL::Stop;
    using TCustomFFmpegVCL::TaskCount;
};

} // namespace tarnwick
