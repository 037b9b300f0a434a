#include "engine/conversion/ConversionComponent.h"

#include "engine/hooks/Bitmap24.h"

#include "engine/common/MainThreadDispatcher.h"
#include "engine/common/TextRoutines.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/ffmpeg/FFmpegLogger.h"

#include <algorithm>
#include <stdexcept>

namespace tarnwick {

namespace {

constexpr std::chrono::milliseconds kWaitStep{20};

// Depth of the component events the current thread is running; waiting for a
// task from inside one would wait for the thread that delivers it.
thread_local int tEventDepth = 0;

struct TEventScope {
    TEventScope() { ++tEventDepth; }
    ~TEventScope() { --tEventDepth; }
    TEventScope(const TEventScope&) = delete;
    TEventScope& operator=(const TEventScope&) = delete;
};

bool IsReady(const std::shared_future<void>& future)
{
    return !future.valid() || future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The main thread keeps running the workers' main-thread calls while it waits.
void WaitForTask(TCustomFFmpeg& task)
{
    while (!task.WaitDone(kWaitStep))
        ProcessPendingMessages();
}

} // namespace

// ---- TFFmpeg ----

TFFmpeg::TFFmpeg() = default;

TFFmpeg::~TFFmpeg()
{
    RequestStop();
    while (!WaitDone(kWaitStep)) {
    }
}

TAVProbe* TFFmpeg::InputProbe(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_InputProbes.size() ? m_InputProbes[static_cast<size_t>(index)].get()
                                                                            : nullptr;
}

namespace {

// The slot of that index, the container grown to hold it; an index past the engine's limit throws.
template <typename TContainer>
typename TContainer::reference SlotAt(TContainer& slots, int index)
{
    if (index < 0 || index >= kMaxFiles)
        throw std::out_of_range("no file slot " + std::to_string(index));
    if (slots.size() <= static_cast<size_t>(index))
        slots.resize(static_cast<size_t>(index) + 1);
    return slots[static_cast<size_t>(index)];
}

} // namespace

TInputOptions& TFFmpeg::InputOptions(int index) { return SlotAt(m_InputOptions, index); }

TOutputOptions& TFFmpeg::OutputOptions(int index) { return SlotAt(m_OutputOptions, index); }

TAVProbe& TFFmpeg::MakeInputProbe(int index)
{
    std::unique_ptr<TAVProbe>& probe = SlotAt(m_InputProbes, index);
    if (!probe)
        probe = std::make_unique<TAVProbe>();
    return *probe;
}

void TFFmpeg::ReleaseFiles()
{
    for (const auto& probe : m_InputProbes)
        if (probe)
            probe->CloseFile();
    TCustomFFmpeg::ReleaseFiles();
}

// ---- TCustomFFmpegVCL ----

TCustomFFmpegVCL::TCustomFFmpegVCL() : m_Probe(std::make_unique<TAVProbe>()) {}

TCustomFFmpegVCL::~TCustomFFmpegVCL() { Shutdown(); }

void TCustomFFmpegVCL::Shutdown()
{
    std::vector<TTaskRef> running;
    {
        std::lock_guard list(m_ListLock);
        {
            std::lock_guard state(m_StateLock);
            m_PendingCount = 0;
        }
        for (const TTaskRef& task : m_Tasks)
            if (task->Working()) {
                task->RequestStop();
                running.push_back(task);
            }
    }
    for (const TTaskRef& task : running)
        WaitForTask(*task);
    running.clear();
    // An event still in progress ends before the records go.
    for (std::mutex* lock : {&m_HookLock, &m_PreviewLock, &m_ProgressLock, &m_TerminateLock}) {
        std::lock_guard guard(*lock);
    }
    std::vector<TTaskRef> tasks;
    {
        std::lock_guard list(m_ListLock);
        tasks.swap(m_Tasks);
    }
    tasks.clear();
    JoinTerminateThreads(true);
}

std::string TCustomFFmpegVCL::LastError() const
{
    std::lock_guard guard(m_StateLock);
    return m_LastError;
}

void TCustomFFmpegVCL::SetLastError(const std::string& text)
{
    std::lock_guard guard(m_StateLock);
    m_LastError = text;
}

void TCustomFFmpegVCL::SetPreview(bool value)
{
    m_Preview = value;
    std::lock_guard list(m_ListLock);
    for (const TTaskRef& task : m_Tasks)
        task->SetPreview(value);
}

void TCustomFFmpegVCL::SetPreviewBitmap(bool value)
{
    m_PreviewBitmap = value;
    std::lock_guard list(m_ListLock);
    for (const TTaskRef& task : m_Tasks)
        task->SetPreviewBitmap(value);
}

void TCustomFFmpegVCL::SetTaskPreviewBitmap(int taskIndex, bool value)
{
    TaskAt(taskIndex)->SetPreviewBitmap(value);
}

void TCustomFFmpegVCL::SetProgressInterval(int value) { m_ProgressInterval = value <= 100 ? 100 : value; }

void TCustomFFmpegVCL::RefuseWhileWorking(const char* operation) const
{
    std::lock_guard guard(m_StateLock);
    if (m_Working)
        throw std::runtime_error(std::string("Cannot ") + operation + " while working.");
}

TCustomFFmpegVCL::TTaskRef TCustomFFmpegVCL::TaskAt(int index) const
{
    std::lock_guard list(m_ListLock);
    if (index < 0 || index >= static_cast<int>(m_Tasks.size()))
        throw std::out_of_range(FormatText("Task index %d out of range", index));
    return m_Tasks[static_cast<size_t>(index)];
}

int TCustomFFmpegVCL::IndexOf(const TCustomFFmpeg& task) const
{
    std::lock_guard list(m_ListLock);
    for (size_t i = 0; i < m_Tasks.size(); ++i)
        if (m_Tasks[i].get() == &task)
            return static_cast<int>(i);
    return -1;
}

int TCustomFFmpegVCL::TaskCount() const
{
    std::lock_guard list(m_ListLock);
    return static_cast<int>(m_Tasks.size());
}

TAVProbe* TCustomFFmpegVCL::InputProbe(int taskIndex, int inputIndex) const
{
    std::lock_guard list(m_ListLock);
    if (taskIndex < 0 || taskIndex >= static_cast<int>(m_Tasks.size()))
        return nullptr;
    return m_Tasks[static_cast<size_t>(taskIndex)]->InputProbe(inputIndex);
}

bool TCustomFFmpegVCL::LoadLibraries(const std::string& folder)
{
    FFmpegLoader().SetLibraryPath(folder);
    if (FFmpegLoader().LoadLibs(kEngineLibrarySet))
        return true;
    SetLastError(FFmpegLoader().LastError());
    return false;
}

std::unique_ptr<TFFmpeg> TCustomFFmpegVCL::NewTask() { return std::make_unique<TFFmpeg>(); }

bool TCustomFFmpegVCL::OpenInput(TFFmpeg& task, int slot, const std::string& fileName, const TInputOptions* options)
{
    TInputOptions& stored = task.InputOptions(slot);
    try {
        std::string name = fileName;
        if (options) {
            // The copy is the one the task keeps using.
            stored = *options;
            if (stored.FileName.empty())
                stored.FileName = fileName;
            name = stored.FileName;
            ApplyInputRecord(task, stored);
        } else {
            stored = TInputOptions{};
        }
        if (!task.OpenInputFile(name)) {
            stored = TInputOptions{};
            SetLastError(task.ErrorText());
            return false;
        }
        if (!task.SetInputEdits(task.InputFileCount() - 1, stored.Edits)) {
            SetLastError(task.ErrorText());
            task.RemoveLastInput();
            stored = TInputOptions{};
            return false;
        }
        TAVProbe& probe = task.MakeInputProbe(slot);
        if (AVFormatContext* context = task.OpenedInputContext(slot))
            probe.AttachContext(context);
        return true;
    } catch (...) {
        stored = TInputOptions{};
        throw;
    }
}

int TCustomFFmpegVCL::AddTask(const std::string& fileName, const TInputOptions* options)
{
    RefuseWhileWorking("AddTask");
    TTaskRef task = NewTask();
    TFFmpeg* const raw = task.get();
    try {
        if (FFmpegLoader().AreLibsLoaded(kEngineLibrarySet))
            task->Initialize();
        task->ApplyOption("v", std::to_string(Verbosity()));
        task->SetPreview(Preview());
        task->SetPreviewBitmap(PreviewBitmap());
        task->JoinChapters = JoinChapters();
        task->PreviewCallback = [this, raw](const TFrameEvent& frame) { DoPreviewBitmap(*raw, frame); };
        if (!OpenInput(*task, 0, fileName, options))
            return -1;
    } catch (const std::exception& e) {
        SetLastError(e.what());
        return -1;
    }
    task->ProgressCallback = [this, raw](const TProgressReport& report) { DoProgress(*raw, report); };
    task->TerminateCallback = [this](TCustomFFmpeg& ended) { DoTerminate(ended); };
    std::lock_guard list(m_ListLock);
    m_Tasks.push_back(std::move(task));
    return static_cast<int>(m_Tasks.size()) - 1;
}

bool TCustomFFmpegVCL::AddInputFile(int taskIndex, const std::string& fileName, const TInputOptions* options)
{
    RefuseWhileWorking("AddInputFile");
    const TTaskRef task = TaskAt(taskIndex);
    if (!task->HasRoomFor(true)) {
        SetLastError(task->ErrorText());
        return false;
    }
    try {
        return OpenInput(*task, task->InputFileCount(), fileName, options);
    } catch (const std::exception& e) {
        SetLastError(e.what());
        return false;
    }
}

bool TCustomFFmpegVCL::SetOutputFile(int taskIndex, const std::string& fileName, const TOutputOptions* options)
{
    RefuseWhileWorking("SetOutputFile");
    const TTaskRef task = TaskAt(taskIndex);
    if (!task->HasRoomFor(false)) {
        SetLastError(task->ErrorText());
        return false;
    }
    TOutputOptions& stored = task->OutputOptions(task->OutputFileCount());
    try {
        std::string name = fileName;
        bool join = false;
        TDefaultList defaults;
        if (options) {
            stored = *options;
            if (stored.FileName.empty())
                stored.FileName = fileName;
            name = stored.FileName;
            join = stored.Join;
            defaults = ApplyOutputRecord(*task, stored);
            if (stored.CustomHook) {
                TFFmpeg* const raw = task.get();
                task->HookCallback = [this, raw](TFrameEvent& frame) { DoCustomHook(*raw, frame); };
                task->HookAreaCallback = [this](THookArea& area) {
                    if (OnCustomHookArea)
                        OnCustomHookArea(this, area);
                };
            }
        } else {
            stored = TOutputOptions{};
        }
        if (task->OpenOutputFile(name, join) < 0) {
            SetLastError(task->ErrorText());
            stored = TOutputOptions{};
            return false;
        }
        if (options)
            AddExtraStreams(*task, stored, defaults);
        return true;
    } catch (const std::exception& e) {
        SetLastError(e.what());
        return false;
    }
}

void TCustomFFmpegVCL::RemoveTask(int taskIndex)
{
    RefuseWhileWorking("RemoveTask");
    TTaskRef task = TaskAt(taskIndex);
    {
        std::lock_guard list(m_ListLock);
        m_Tasks.erase(m_Tasks.begin() + taskIndex);
    }
    task.reset(); // freed outside the lock: it may still be ending
}

void TCustomFFmpegVCL::ClearTasks()
{
    std::vector<TTaskRef> tasks;
    {
        std::lock_guard list(m_ListLock);
        std::lock_guard state(m_StateLock);
        if (m_Working && !m_AllFinished)
            throw std::runtime_error("Cannot ClearTasks while working.");
        m_LastError.clear();
        m_FinishedCount = 0;
        m_NextTaskIndex = -1;
        m_PendingCount = 0;
        m_AllFinished = false;
        m_ThreadMode = false;
        m_Working = false;
        tasks.swap(m_Tasks);
    }
    // A task run in this thread by StartTask(0) is kept alive by that call
    // until it returns; the others wait here for their threads.
    tasks.clear();
    JoinTerminateThreads(true);
}

void TCustomFFmpegVCL::StartTask(int threadCount)
{
    bool threadMode = false;
    {
        std::lock_guard list(m_ListLock);
        std::lock_guard state(m_StateLock);
        if (m_Working)
            throw std::runtime_error("Cannot StartTask while working.");
        m_FinishedCount = 0;
        m_NextTaskIndex = 0;
        m_PendingCount = static_cast<int>(m_Tasks.size());
        m_AllFinished = false;
        m_ThreadMode = threadMode = threadCount > 0;
        m_Working = true;
    }
    const auto pending = [this] {
        std::lock_guard state(m_StateLock);
        return m_PendingCount;
    };
    for (int started = 0; pending() > 0;) {
        StartNextTask();
        if (threadMode && ++started >= threadCount)
            break;
    }
}

void TCustomFFmpegVCL::StartNextTask()
{
    std::unique_lock list(m_ListLock);
    TTaskRef task;
    bool threadMode = false;
    {
        std::lock_guard state(m_StateLock);
        if (m_PendingCount <= 0 || m_NextTaskIndex < 0 || m_NextTaskIndex >= static_cast<int>(m_Tasks.size()))
            return;
        --m_PendingCount;
        task = m_Tasks[static_cast<size_t>(m_NextTaskIndex++)];
        threadMode = m_ThreadMode;
    }
    task->ProgressInterval = static_cast<int64_t>(ProgressInterval()) * 1000;
    if (threadMode) {
        // Under the lock, so that Stop sees the task either unstarted or working.
        task->Start(true, ThreadPriority());
        return;
    }
    list.unlock();
    task->Start(false, ThreadPriority());
}

void TCustomFFmpegVCL::Pause()
{
    std::lock_guard list(m_ListLock);
    for (const TTaskRef& task : m_Tasks)
        task->Suspend();
}

void TCustomFFmpegVCL::Resume()
{
    std::lock_guard list(m_ListLock);
    for (const TTaskRef& task : m_Tasks)
        if (task->Suspended())
            task->Resume();
}

void TCustomFFmpegVCL::Stop(bool wait)
{
    std::vector<TTaskRef> ending;
    {
        std::lock_guard list(m_ListLock);
        {
            std::lock_guard state(m_StateLock);
            m_PendingCount = 0;
        }
        for (const TTaskRef& task : m_Tasks) {
            if (task->Working()) {
                task->RequestStop();
                ending.push_back(task);
            } else if (!task->Terminated()) {
                task->TerminateUnstarted();
                ending.push_back(task);
            }
        }
    }
    if (!wait || tEventDepth > 0)
        return;
    for (const TTaskRef& task : ending)
        WaitForTask(*task);
}

void TCustomFFmpegVCL::RunEvent(const std::function<void()>& handler)
{
    const auto scoped = [&handler] {
        TEventScope scope;
        handler();
    };
    if (TriggerEventInMainThread())
        RunInMainThread(scoped);
    else
        scoped();
}

void TCustomFFmpegVCL::DoCustomHook(TFFmpeg& task, TFrameEvent& frame)
{
    if (!OnCustomHook)
        return;
    const int index = IndexOf(task);
    std::lock_guard guard(m_HookLock);
    m_HookInfo = THookInfo{index,          frame.Bitmap,     frame.FrameNumber, frame.PTS, frame.Update,
                           frame.StopHook, frame.InputIndex, frame.SegmentTime};
    {
        std::lock_guard drawing(frame.Bitmap->DrawingLock());
        TEventScope scope;
        OnCustomHook(this, &m_HookInfo); // the task logs what it raises
    }
    frame.Update = m_HookInfo.Update;
    frame.StopHook = m_HookInfo.StopHook;
}

void TCustomFFmpegVCL::DoPreviewBitmap(TFFmpeg& task, const TFrameEvent& frame)
{
    if (!OnPreviewBitmap)
        return;
    const int index = IndexOf(task);
    std::lock_guard guard(m_PreviewLock);
    m_PreviewInfo = TPreviewInfo{index, frame.Bitmap, frame.FrameNumber, frame.PTS};
    RunEvent([this] { OnPreviewBitmap(this, m_PreviewInfo); });
}

void TCustomFFmpegVCL::DoProgress(TFFmpeg& task, const TProgressReport& report)
{
    if (!OnProgress)
        return;
    const int index = IndexOf(task);
    std::lock_guard guard(m_ProgressLock);
    static_cast<TProgressReport&>(m_ProgressInfo) = report;
    m_ProgressInfo.TaskIndex = index;
    // What the handler raises ends the task like a conversion error.
    RunEvent([this] { OnProgress(this, &m_ProgressInfo); });
}

void TCustomFFmpegVCL::DoTerminate(TCustomFFmpeg& task)
{
    const int index = IndexOf(task);
    const int taskCount = TaskCount();
    bool threadMode = false;
    {
        std::lock_guard state(m_StateLock);
        threadMode = m_ThreadMode;
    }
    {
        std::lock_guard guard(m_TerminateLock);
        if (OnTerminate) {
            m_TerminateInfo =
                TTerminateInfo{index, task.Finished(), task.ExceptionRaised(), task.ExceptionMsg(), task.Problems()};
            DeliverTerminate(m_TerminateInfo, threadMode);
        }
    }
    bool final = false;
    bool startNext = false;
    {
        std::lock_guard state(m_StateLock);
        ++m_FinishedCount;
        if (m_PendingCount < 1) {
            // Marked before the event so that its handler may clear the tasks.
            final = m_FinishedCount >= taskCount && !m_AllFinished;
            m_AllFinished = m_AllFinished || final;
        } else {
            startNext = threadMode;
        }
    }
    if (final) {
        std::lock_guard guard(m_TerminateLock);
        if (OnTerminate) {
            m_TerminateInfo = TTerminateInfo{-1, true, false, {}, {}};
            DeliverTerminate(m_TerminateInfo, threadMode);
        }
    }
    if (startNext)
        StartNextTask();
}

void TCustomFFmpegVCL::DeliverTerminate(const TTerminateInfo& info, bool threadMode)
{
    const auto report = [this](const char* message) {
        FFLogger().Log(this, llError, std::string("Error occurs OnTerminate: ") + message);
    };
    if (!threadMode) {
        // The task's own termination must go on whatever the handler does.
        try {
            TEventScope scope;
            OnTerminate(this, info);
        } catch (const std::exception& e) {
            report(e.what());
        } catch (...) {
            report("unknown error");
        }
        return;
    }
    JoinTerminateThreads(false);
    std::promise<void> delivered;
    std::shared_future<void> previous = m_LastDelivery;
    m_LastDelivery = delivered.get_future().share();
    // Each thread waits for the one before it, so the events keep their order
    // and the final one comes last.
    // Listed before it runs, so that a handler clearing the tasks knows its own thread.
    std::lock_guard guard(m_ThreadsLock);
    std::thread thread([this, handler = OnTerminate, info, previous, report,
                        delivered = std::move(delivered)]() mutable {
        if (previous.valid())
            previous.wait();
        try {
            TEventScope scope;
            handler(this, info);
        } catch (const std::exception& e) {
            report(e.what());
        } catch (...) {
            report("unknown error");
        }
        delivered.set_value();
    });
    m_TerminateThreads.push_back(TDoTerminateThread{std::move(thread), m_LastDelivery});
}

void TCustomFFmpegVCL::JoinTerminateThreads(bool all)
{
    const std::thread::id self = std::this_thread::get_id();
    std::vector<TDoTerminateThread> ending;
    {
        std::lock_guard guard(m_ThreadsLock);
        // A handler that clears the tasks cannot wait for the events queued
        // behind its own; those are joined later.
        const bool onOwnThread = std::any_of(m_TerminateThreads.begin(), m_TerminateThreads.end(),
                                             [self](const TDoTerminateThread& t) { return t.Thread.get_id() == self; });
        std::vector<TDoTerminateThread> kept;
        for (TDoTerminateThread& thread : m_TerminateThreads) {
            const bool join = thread.Thread.get_id() != self && ((all && !onOwnThread) || IsReady(thread.Delivered));
            (join ? ending : kept).push_back(std::move(thread));
        }
        m_TerminateThreads.swap(kept);
    }
    for (TDoTerminateThread& thread : ending) {
        // A handler may be waiting for a main-thread call.
        while (!IsReady(thread.Delivered)) {
            thread.Delivered.wait_for(kWaitStep);
            ProcessPendingMessages();
        }
        thread.Thread.join();
    }
}

} // namespace tarnwick
