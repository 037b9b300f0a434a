#include "engine/common/FFmpegException.h"
#include "engine/common/MainThreadDispatcher.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

// What the fake tasks of one component share with the test.
struct TRunLog {
    std::atomic<int> Steps{3};      // of about 1 ms each
    std::atomic<int> Gate{0};       // runs wait until this many are running, once
    std::atomic<bool> GateOpen{false};
    std::atomic<int64_t> Interval{0}; // the task's, at its start
    std::atomic<int> Running{0}, MaxRunning{0};
    std::mutex Lock;
    std::vector<std::pair<std::string, std::thread::id>> Runs; // first input, thread
};

// A task that needs no media: opening only records names, and the run takes
// its steps, honouring pause and stop and reporting progress at each.
class TFakeTask : public TFFmpeg {
public:
    explicit TFakeTask(TRunLog& log) : m_Log(log) {}
    ~TFakeTask() override
    {
        RequestStop();
        while (!WaitDone(20ms)) {
        }
    }

    bool OpenInputFile(const std::string& fileName) override
    {
        if (fileName.starts_with("missing"))
            throw FFmpegException("Cannot open " + fileName);
        Inputs.push_back(fileName);
        return true;
    }
    int OpenOutputFile(const std::string& fileName, bool join) override
    {
        Outputs.emplace_back(fileName, join);
        return static_cast<int>(Outputs.size());
    }
    int InputFileCount() const override { return static_cast<int>(Inputs.size()); }
    int OutputFileCount() const override { return static_cast<int>(Outputs.size()); }
    AVFormatContext* OpenedInputContext(int) const override { return nullptr; }

    std::vector<std::string> Inputs;
    std::vector<std::pair<std::string, bool>> Outputs;

protected:
    void RunConversion() override
    {
        {
            std::lock_guard guard(m_Log.Lock);
            m_Log.Runs.emplace_back(Inputs.at(0), std::this_thread::get_id());
        }
        m_Log.Interval = ProgressInterval;
        struct TRunning {
            TRunLog& Log;
            explicit TRunning(TRunLog& log) : Log(log)
            {
                const int now = ++Log.Running;
                int seen = Log.MaxRunning;
                while (now > seen && !Log.MaxRunning.compare_exchange_weak(seen, now)) {
                }
                if (now >= Log.Gate)
                    Log.GateOpen = true;
            }
            ~TRunning() { --Log.Running; }
        } running(m_Log);
        for (const auto until = std::chrono::steady_clock::now() + 2s;
             !m_Log.GateOpen && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(1ms);
        TProgressReport report;
        for (int step = 0; step < m_Log.Steps; ++step) {
            WaitWhileSuspended();
            if (BreakRequested())
                return;
            std::this_thread::sleep_for(1ms);
            report.FrameNumber = step + 1;
            if (ProgressCallback)
                ProgressCallback(report);
        }
    }

private:
    TRunLog& m_Log;
};

class TTestVCL : public TFFmpegVCL {
public:
    ~TTestVCL() override { Shutdown(); } // the fakes use Log while they run

    TRunLog Log;
    std::vector<TFakeTask*> Made; // owned by the component

protected:
    std::unique_ptr<TFFmpeg> NewTask() override
    {
        auto task = std::make_unique<TFakeTask>(Log);
        Made.push_back(task.get());
        return task;
    }
};

struct TDispatcherScope {
    TDispatcherScope() { SetMainThreadDispatcher(&Queue); }
    ~TDispatcherScope() { SetMainThreadDispatcher(nullptr); }
    TDispatcherScope(const TDispatcherScope&) = delete;
    TDispatcherScope& operator=(const TDispatcherScope&) = delete;
    TQueuedDispatcher Queue;
};

class FFmpegVCLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)); }

    void SetUp() override
    {
        Vcl.OnTerminate = [this](TCustomFFmpegVCL*, const TTerminateInfo& info) {
            std::lock_guard guard(m_Lock);
            m_Terminated.push_back(info);
        };
    }

    int AddJob(const std::string& name, bool withOutput = true)
    {
        const int task = Vcl.AddTask(name + ".avi");
        if (withOutput) {
            EXPECT_TRUE(Vcl.SetOutputFile(task, name + ".mp4"));
        }
        return task;
    }

    void UseDispatcher() { m_Dispatcher = std::make_unique<TDispatcherScope>(); }

    // Polls, running main-thread calls when a dispatcher is installed.
    bool WaitUntil(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            if (m_Dispatcher)
                m_Dispatcher->Queue.WaitForCalls(1ms);
            else
                std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::vector<TTerminateInfo> Terminated()
    {
        std::lock_guard guard(m_Lock);
        return m_Terminated;
    }

    bool WaitForFinal()
    {
        return WaitUntil([this] {
            const auto events = Terminated();
            return !events.empty() && events.back().TaskIndex == -1;
        });
    }

    // By task index; the final event must be the last one and the only one.
    std::map<int, TTerminateInfo> ByTask()
    {
        std::map<int, TTerminateInfo> result;
        const auto events = Terminated();
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].TaskIndex == -1, i + 1 == events.size()) << "event " << i;
            EXPECT_TRUE(result.emplace(events[i].TaskIndex, events[i]).second) << "twice: " << events[i].TaskIndex;
        }
        return result;
    }

    static void ExpectFinal(const std::map<int, TTerminateInfo>& events)
    {
        ASSERT_TRUE(events.contains(-1));
        EXPECT_TRUE(events.at(-1).Finished);
        EXPECT_FALSE(events.at(-1).ExceptionRaised);
        EXPECT_EQ(events.at(-1).ExceptionMsg, "");
    }

    // Declared before Vcl: its destructor may still raise events.
    std::unique_ptr<TDispatcherScope> m_Dispatcher;
    std::mutex m_Lock;
    std::vector<TTerminateInfo> m_Terminated;
    TTestVCL Vcl;
};

TEST(FFmpegVCL, ProgressIntervalKeepsAtLeast100)
{
    const struct {
        int Set, Read;
    } kCases[] = {{50, 100}, {100, 100}, {101, 101}};
    TFFmpegVCL vcl;
    EXPECT_EQ(vcl.ProgressInterval(), 500);
    for (const auto& c : kCases) {
        vcl.SetProgressInterval(c.Set);
        EXPECT_EQ(vcl.ProgressInterval(), c.Read) << c.Set;
    }
    EXPECT_EQ(vcl.Version(), "3.3");
}

TEST_F(FFmpegVCLTest, SetUpKeepsCopiesOfTheOptionsAndReportsErrors)
{
    Vcl.SetVerbosity(3);
    Vcl.SetPreview(true);
    TInputOptions input;
    const int task = Vcl.AddTask("a.avi", &input);
    ASSERT_EQ(task, 0);
    Vcl.SetPreviewBitmap(true); // reaches tasks already in the list too
    input.FileName = "c.avi";
    EXPECT_TRUE(Vcl.AddInputFile(task, "b.avi", &input));
    TOutputOptions output;
    output.Join = true;
    EXPECT_TRUE(Vcl.SetOutputFile(task, "joined.mkv", &output));
    EXPECT_TRUE(Vcl.SetOutputFile(task, "plain.mp4"));

    TFakeTask& fake = *Vcl.Made.at(0);
    EXPECT_EQ(fake.Options().Verbose, 3);
    EXPECT_TRUE(fake.Preview());
    EXPECT_TRUE(fake.PreviewBitmap());
    EXPECT_EQ(fake.Inputs, (std::vector<std::string>{"a.avi", "c.avi"}));
    EXPECT_EQ(fake.InputOptions(0).FileName, "a.avi");
    EXPECT_EQ(fake.OutputOptions(0).FileName, "joined.mkv");
    EXPECT_EQ(fake.Outputs, (std::vector<std::pair<std::string, bool>>{{"joined.mkv", true}, {"plain.mp4", false}}));
    EXPECT_NE(Vcl.InputProbe(task, 0), nullptr);
    EXPECT_NE(Vcl.InputProbe(task, 1), nullptr);
    EXPECT_EQ(Vcl.InputProbe(task, 2), nullptr);

    EXPECT_EQ(Vcl.AddTask("missing.avi"), -1);
    EXPECT_EQ(Vcl.LastError(), "Cannot open missing.avi");
    EXPECT_FALSE(Vcl.AddInputFile(task, "missing.avi"));
    EXPECT_EQ(Vcl.TaskCount(), 1);
    EXPECT_EQ(fake.InputFileCount(), 2);
}

TEST_F(FFmpegVCLTest, FilesBeyondTheLimitAreRefused)
{
    const struct {
        const char* Kind;
        std::function<bool(TFFmpegVCL&, int)> Add;
        const char* Message;
    } kCases[] = {
        {"input", [](TFFmpegVCL& vcl, int task) { return vcl.AddInputFile(task, "more.avi"); },
         "max input files 1024 reached"},
        {"output", [](TFFmpegVCL& vcl, int task) { return vcl.SetOutputFile(task, "more.mp4"); },
         "max output files 1024 reached"},
    };
    for (const auto& c : kCases) {
        const int task = AddJob(c.Kind); // one input and one output
        for (int i = 1; i < kMaxFiles; ++i)
            ASSERT_TRUE(c.Add(Vcl, task)) << c.Kind << i;
        EXPECT_FALSE(c.Add(Vcl, task)) << c.Kind;
        EXPECT_EQ(Vcl.LastError(), c.Message);
    }
}

TEST_F(FFmpegVCLTest, OperationsAreRefusedWhileWorking)
{
    AddJob("a");
    Vcl.StartTask(0); // the run is over, but the component stays working until ClearTasks
    const struct {
        const char* Name;
        std::function<void()> Call;
    } kCases[] = {
        {"AddTask", [this] { Vcl.AddTask("b.avi"); }},
        {"AddInputFile", [this] { Vcl.AddInputFile(0, "b.avi"); }},
        {"SetOutputFile", [this] { Vcl.SetOutputFile(0, "b.mp4"); }},
        {"RemoveTask", [this] { Vcl.RemoveTask(0); }},
        {"StartTask", [this] { Vcl.StartTask(1); }},
    };
    for (const auto& c : kCases) {
        try {
            c.Call();
            ADD_FAILURE() << c.Name << " was allowed";
        } catch (const FFmpegException&) {
            ADD_FAILURE() << c.Name << " raised the engine's error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Cannot " + std::string(c.Name) + " while working.");
        }
    }
    EXPECT_EQ(Vcl.TaskCount(), 1);
}

TEST_F(FFmpegVCLTest, ClearTasksIsRefusedUntilTheFinalEvent)
{
    Vcl.StartTask(0); // an empty list raises no event and stays working
    EXPECT_TRUE(Terminated().empty());
    try {
        Vcl.ClearTasks();
        ADD_FAILURE() << "allowed";
    } catch (const FFmpegException&) {
        ADD_FAILURE() << "raised the engine's error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot ClearTasks while working.");
    }
}

TEST_F(FFmpegVCLTest, WithoutThreadsTasksRunInTurnInTheCallersThread)
{
    for (const char* name : {"a", "b", "c"})
        AddJob(name);
    Vcl.SetProgressInterval(250);
    Vcl.StartTask(0);

    const auto events = Terminated(); // complete on return
    std::vector<int> order;
    for (const auto& event : events)
        order.push_back(event.TaskIndex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -1}));
    ExpectFinal(ByTask());
    EXPECT_EQ(Vcl.Log.MaxRunning, 1);
    EXPECT_EQ(Vcl.Log.Interval, 250000);
    ASSERT_EQ(Vcl.Log.Runs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Vcl.Log.Runs[i].first, std::string(1, static_cast<char>('a' + i)) + ".avi");
        EXPECT_EQ(Vcl.Log.Runs[i].second, std::this_thread::get_id());
    }
    Vcl.ClearTasks();
    EXPECT_EQ(Vcl.TaskCount(), 0);
}

TEST_F(FFmpegVCLTest, TwoThreadsRunThreeTasksTwoAtATime)
{
    for (const char* name : {"a", "b", "c"})
        AddJob(name);
    Vcl.Log.Gate = 2; // the first two meet before either ends
    Vcl.Log.Steps = 10;
    Vcl.StartTask(2);
    ASSERT_TRUE(WaitForFinal());

    EXPECT_EQ(Vcl.Log.MaxRunning, 2);
    ASSERT_EQ(Vcl.Log.Runs.size(), 3u);
    EXPECT_EQ(Vcl.Log.Runs[2].first, "c.avi");
    for (const auto& run : Vcl.Log.Runs)
        EXPECT_NE(run.second, std::this_thread::get_id());
    const auto events = ByTask();
    ExpectFinal(events);
    for (int task = 0; task < 3; ++task) {
        ASSERT_TRUE(events.contains(task)) << task;
        EXPECT_FALSE(events.at(task).ExceptionRaised) << task;
    }
    Vcl.ClearTasks();
}

TEST_F(FFmpegVCLTest, StopWhilePausedEndsTheTasksUnfinished)
{
    AddJob("a");
    AddJob("b");
    Vcl.Log.Steps = 100000;
    Vcl.StartTask(2);
    ASSERT_TRUE(WaitUntil([this] { return Vcl.Log.Running == 2; }));
    Vcl.Pause();
    Vcl.Stop(true);
    EXPECT_EQ(Vcl.Log.Running, 0); // ended before Stop returned
    ASSERT_TRUE(WaitForFinal());

    const auto events = ByTask();
    ExpectFinal(events);
    for (int task = 0; task < 2; ++task) {
        ASSERT_TRUE(events.contains(task)) << task;
        EXPECT_FALSE(events.at(task).Finished) << task;
        EXPECT_FALSE(events.at(task).ExceptionRaised) << task;
    }
}

TEST_F(FFmpegVCLTest, StopBeforeAQueuedTaskStartedStillReportsIt)
{
    // Progress goes to the main thread, so Stop must run those calls while it waits.
    UseDispatcher();
    std::atomic<int> progress{0};
    Vcl.OnProgress = [&progress](TCustomFFmpegVCL*, PProgressInfo) { ++progress; };
    AddJob("a");
    AddJob("b");
    Vcl.Log.Steps = 100000;
    Vcl.StartTask(1);
    ASSERT_TRUE(WaitUntil([&progress] { return progress > 0; }));
    Vcl.Stop(true);
    ASSERT_TRUE(WaitForFinal());

    ASSERT_EQ(Vcl.Log.Runs.size(), 1u);
    EXPECT_EQ(Vcl.Log.Runs[0].first, "a.avi");
    const auto events = ByTask();
    ExpectFinal(events);
    for (int task = 0; task < 2; ++task) {
        ASSERT_TRUE(events.contains(task)) << task;
        EXPECT_FALSE(events.at(task).Finished) << task;
        EXPECT_FALSE(events.at(task).ExceptionRaised) << task;
    }
}

TEST_F(FFmpegVCLTest, TaskWithoutOutputEndsWithAnError)
{
    AddJob("a", false);
    Vcl.StartTask(0);
    const auto events = ByTask();
    ExpectFinal(events);
    ASSERT_TRUE(events.contains(0));
    EXPECT_TRUE(events.at(0).ExceptionRaised);
    EXPECT_FALSE(events.at(0).Finished);
    EXPECT_EQ(events.at(0).ExceptionMsg, "At least one output file must be specified");
    EXPECT_TRUE(Vcl.Log.Runs.empty());
}

TEST_F(FFmpegVCLTest, ProgressRunsInTheMainThreadAndItsErrorEndsTheTask)
{
    UseDispatcher();
    std::mutex lock;
    std::vector<std::pair<int, std::thread::id>> calls;
    Vcl.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo info) {
        {
            std::lock_guard guard(lock);
            calls.emplace_back(info->TaskIndex, std::this_thread::get_id());
        }
        if (info->TaskIndex == 0)
            throw FFmpegException("progress refused");
    };
    AddJob("a");
    AddJob("b");
    Vcl.StartTask(1);
    ASSERT_TRUE(WaitForFinal());

    const auto events = ByTask();
    ExpectFinal(events);
    ASSERT_TRUE(events.contains(0) && events.contains(1));
    EXPECT_TRUE(events.at(0).ExceptionRaised);
    EXPECT_EQ(events.at(0).ExceptionMsg, "progress refused");
    EXPECT_FALSE(events.at(1).ExceptionRaised);
    std::lock_guard guard(lock);
    const auto perTask = [&calls](int task) {
        return std::count_if(calls.begin(), calls.end(), [task](const auto& call) { return call.first == task; });
    };
    EXPECT_EQ(perTask(0), 1);
    EXPECT_EQ(perTask(1), Vcl.Log.Steps);
    for (const auto& call : calls)
        EXPECT_EQ(call.second, std::this_thread::get_id());
}

// A small clip in the folder, named as given.
std::string MakeSmallClip(const test::TTempDir& folder, const std::string& name, double seconds)
{
    test::TMediaRecipe clip;
    clip.Width = 160;
    clip.Height = 120;
    clip.Duration = seconds;
    test::MakeMedia(clip, folder.File(name));
    return folder.File(name);
}

// Runs the component's one task on its own thread and returns the task's end and the final one.
std::vector<TTerminateInfo> RunToTheEnd(TFFmpegVCL& vcl)
{
    std::mutex lock;
    std::condition_variable ended;
    std::vector<TTerminateInfo> events;
    vcl.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        std::lock_guard guard(lock);
        events.push_back(info);
        ended.notify_all();
    };
    vcl.StartTask(1);
    std::unique_lock guard(lock);
    EXPECT_TRUE(ended.wait_for(guard, 10s, [&] { return events.size() == 2; }));
    return events;
}

TEST_F(FFmpegVCLTest, RealTaskConvertsAndItsProbeLetsGoOfTheClosedInput)
{
    test::TTempDir folder;
    TFFmpegVCL vcl;
    const int task = vcl.AddTask(MakeSmallClip(folder, "in.avi", 0.2));
    ASSERT_EQ(task, 0) << vcl.LastError();
    ASSERT_NE(vcl.InputProbe(task, 0), nullptr);
    EXPECT_EQ(vcl.InputProbe(task, 0)->VideoStreamCount(), 1);
    ASSERT_TRUE(vcl.SetOutputFile(task, folder.File("out.avi"))) << vcl.LastError();
    const std::vector<TTerminateInfo> events = RunToTheEnd(vcl);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].Finished) << events[0].ExceptionMsg;
    EXPECT_EQ(events[1].TaskIndex, -1);
    EXPECT_GT(std::filesystem::file_size(folder.File("out.avi")), 0u);
    EXPECT_EQ(vcl.InputProbe(task, 0)->StreamCount(), -1);
    vcl.ClearTasks();
}

// A run that fails once its output is begun, in a container that could be closed as if whole, leaves
// nothing under the output's name and no part beside it.
TEST_F(FFmpegVCLTest, ARunThatFailsMidwayLeavesNoOutput)
{
    test::TTempDir folder;
    TFFmpegVCL vcl;
    vcl.OnProgress = [](TCustomFFmpegVCL*, PProgressInfo) { throw FFmpegException("the disk went away"); };
    ASSERT_EQ(vcl.AddTask(MakeSmallClip(folder, "in.mkv", 1.0)), 0) << vcl.LastError();
    ASSERT_TRUE(vcl.SetOutputFile(0, folder.File("out.mkv"))) << vcl.LastError();
    const std::vector<TTerminateInfo> events = RunToTheEnd(vcl);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].ExceptionRaised);
    EXPECT_EQ(events[0].ExceptionMsg, "the disk went away");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"in.mkv"});
    vcl.ClearTasks();
}

} // namespace
