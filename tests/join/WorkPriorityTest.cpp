// The stored work priority reaches the thread that converts.
#include "core/IniFile.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "join/ConversionRun.h"
#include "join/FileQueue.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Folder of the source tree's data files; the run reads tarnwick.ini and tarnwickformat.ini from
// here.
const std::string kDataFolder = TARNWICK_SOURCE_DATA_DIR;

// Any message the run shows during set-up fails the test instead of waiting on a dialog, and
// answers Ok so the run still goes on.
class TSilentMessages : public TMessageService {
public:
    TMsgResult Show(const std::string& caption, const std::string& text, TMsgIcon, unsigned) override
    {
        ADD_FAILURE() << caption << ": " << text;
        return TMsgResult::Ok;
    }
};

// Policy stays -1 and Nice 0 when no progress report arrived, which the seen check in
// RunWithPriority reports.
struct TWorkerState {
    int Nice = 0;
    int Policy = -1;
};

// Runs Start's set-up with the priority stored and reads the worker's
// scheduling from inside its progress report.
TWorkerState RunWithPriority(const TTempDir& work, const std::string& clip, int priority)
{
    // The four runs share one ini file; each call overwrites the same priority key before
    // PrepareJoinRun reads the file.
    TIniFile(work.File("tarnwick.ini")).WriteInteger("settings", "priority", priority);
    TFileQueue queue;
    auto record = std::make_unique<TlvFilesRecord>();
    record->SourceFile = clip;
    record->DurationSec = 1;
    queue.Row(queue.Append(std::move(record))).Checked = true;

    TFFmpegVCL engine;
    // Events are raised on the converting thread itself, so the progress handler's getpriority and
    // sched_getscheduler(0) read that thread and not the test's thread.
    engine.SetTriggerEventInMainThread(false);
    std::mutex lock;
    std::condition_variable ended;
    bool seen = false, finished = false;
    TWorkerState state;
    engine.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo) {
        std::lock_guard guard(lock);
        // Only the first progress report is sampled; later ones return at once.
        if (seen)
            return;
        seen = true;
        state.Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        state.Policy = sched_getscheduler(0);
    };
    engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        std::lock_guard guard(lock);
        // Only a terminate event with TaskIndex -1 sets finished; other events wake the waiter,
        // which then sees finished unchanged and keeps waiting.
        finished = finished || info.TaskIndex == -1;
        ended.notify_all();
    };
    TSilentMessages messages;
    TPreparedRun run;
    EXPECT_TRUE(PrepareJoinRun(engine, queue, work.File("tarnwick.ini"), kDataFolder + "/tarnwickformat.ini",
                               messages, run));
    engine.StartTask(1);
    std::unique_lock guard(lock);
    // A worker at idle priority runs only when the cores are free: while a build keeps both busy, its
    // short run can take a minute.
    EXPECT_TRUE(ended.wait_for(guard, std::chrono::minutes(5), [&] { return finished; }));
    // With no report, state still holds its defaults and the policy checks below fail as well.
    EXPECT_TRUE(seen) << "no progress report from the worker";
    return state;
}

TEST(WorkPriority, StoredPriorityReachesTheWorkerThread)
{
    ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet));
    TTempDir work;
    TMediaRecipe recipe;
    recipe.Width = 160;
    recipe.Height = 120;
    recipe.Duration = 0.4;
    MakeMedia(recipe, work.File("clip.mp4"));
    // The template ini is copied first so that only the output folder and, per run, the priority
    // differ from it.
    std::filesystem::copy_file(kDataFolder + "/tarnwick.ini", work.File("tarnwick.ini"));
    std::filesystem::create_directory(work.File("out"));
    TIniFile(work.File("tarnwick.ini")).WriteString("settings", "OutPutDir", work.File("out"));

    // Stored values 0 to 3 are expected as: 0 gives SCHED_IDLE, and 1, 2 and 3 give SCHED_OTHER
    // with a nice value rising at each step.
    const TWorkerState idle = RunWithPriority(work, work.File("clip.mp4"), 0);
    const TWorkerState normal = RunWithPriority(work, work.File("clip.mp4"), 1);
    const TWorkerState lower = RunWithPriority(work, work.File("clip.mp4"), 2);
    const TWorkerState lowest = RunWithPriority(work, work.File("clip.mp4"), 3);
    EXPECT_EQ(idle.Policy, SCHED_IDLE);
    for (const TWorkerState& state : {normal, lower, lowest})
        EXPECT_EQ(state.Policy, SCHED_OTHER);
    EXPECT_GT(lower.Nice, normal.Nice);
    EXPECT_GT(lowest.Nice, lower.Nice);
    // The test's own thread keeps its priority.
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

} // namespace
