// Adding files (probing off the window's thread) and setting up Start,
// without widgets.
#include "core/IniFile.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "join/ConversionRun.h"
#include "join/FileQueue.h"
#include "join/MediaAdder.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/PhoneClips.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The build names this folder. It holds tarnwick.ini, which is copied per test, and
// tarnwickformat.ini, which Prepare reads in place.
const std::string kDataFolder = TARNWICK_SOURCE_DATA_DIR;

// Records each message in one line so a test can compare the exact sequence shown. Answer and
// Check script every reply: Yes and unticked unless a test changes them.
class TRecordedMessages : public TMessageService {
public:
    TMsgResult Show(const std::string& caption, const std::string& text, TMsgIcon, unsigned) override
    {
        Shown.push_back(caption + ": " + text);
        return Answer;
    }
    TMsgResult Ask(const std::string& caption, const std::string&, const std::string& checkText,
                   bool& checked) override
    {
        // Only the caption and check-box text are kept, not the question body; checked is
        // overwritten with Check on every question.
        Shown.push_back(caption + " [" + checkText + "]");
        checked = Check;
        return Answer;
    }
    std::vector<std::string> Shown;
    TMsgResult Answer = TMsgResult::Yes;
    bool Check = false;
};

// The FFmpeg libraries load and one 2-second clip is made once for the whole suite. Each test then
// gets its own work folder, a fresh settings file and an empty queue and engine.
class StartRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Probing and MakeMedia need the libraries, so a failed load stops the suite before any
        // clip is made.
        ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet));
        s_Media = std::make_unique<TTempDir>();
        TMediaRecipe recipe;
        recipe.Duration = 2;
        MakeMedia(recipe, s_Media->File("clip.mp4"));
    }
    static void TearDownTestSuite() { s_Media.reset(); }

    void SetUp() override
    {
        // A fresh copy per test keeps settings written by one test from reaching the next.
        std::filesystem::copy_file(kDataFolder + "/tarnwick.ini", m_Work.File("tarnwick.ini"));
        // Output goes inside the work folder, so the output files of any test are removed with
        // that folder.
        Settings().WriteString("settings", "OutPutDir", m_Work.File("out"));
    }

    static std::string Clip() { return s_Media->File("clip.mp4"); }
    // Each call opens the work copy by its path, the same path Prepare is given, so what a test
    // writes here is what Start reads.
    TIniFile Settings() const { return TIniFile(m_Work.File("tarnwick.ini")); }

    // A queue row for the file, as Add makes it.
    void AddRow(const std::string& path, bool checked = true)
    {
        // The row is built directly, without probing, with a duration of 2 s to match the
        // generated clip.
        auto record = std::make_unique<TlvFilesRecord>();
        record->SourceFile = path;
        record->DurationSec = 2;
        // Append returns the new row's index, which is used to set its tick.
        m_Queue.Row(m_Queue.Append(std::move(record))).Checked = checked;
    }

    // Runs what Start queued to its end; false when it did not end within a minute.
    bool RunQueued()
    {
        std::mutex lock;
        std::condition_variable ended;
        bool finished = false;
        // Events are not routed to a main thread, which the test does not have. The handler
        // therefore guards finished with the mutex.
        m_Engine.SetTriggerEventInMainThread(false);
        m_Engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
            std::lock_guard guard(lock);
            // Only a report with TaskIndex -1 ends the wait, and once set finished stays true;
            // other terminations just wake the waiter, which checks again.
            finished = finished || info.TaskIndex == -1;
            ended.notify_all();
        };
        m_Engine.StartTask(1);
        std::unique_lock guard(lock);
        // The predicate is checked under the lock, so an end reported before the wait starts is
        // not missed. False means sixty seconds passed without it.
        const bool ok = ended.wait_for(guard, std::chrono::seconds(60), [&] { return finished; });
        guard.unlock();
        // Tasks are cleared even after a timeout, so later Prepare calls in the same test start
        // from an empty engine.
        m_Engine.ClearTasks();
        return ok;
    }
    // loudness stays null unless a test measures loudness.
    bool Prepare(TPreparedRun& run, TJoinLoudness* loudness = nullptr)
    {
        return PrepareJoinRun(m_Engine, m_Queue, m_Work.File("tarnwick.ini"), kDataFolder + "/tarnwickformat.ini",
                              m_Messages, run, loudness);
    }

    static std::unique_ptr<TTempDir> s_Media;
    TTempDir m_Work;
    TFileQueue m_Queue;
    TFFmpegVCL m_Engine;
    TRecordedMessages m_Messages;
};

std::unique_ptr<TTempDir> StartRunTest::s_Media;

// Each probe ends Failed with a reason, Skipped for a folder, or Probed with a duration near 2 s.
// Names starting with "concat:" or holding non-UTF-8 bytes are still opened as plain files.
TEST_F(StartRunTest, BadFilesAreRefusedWithTheirReason)
{
    WriteFile(m_Work.File("empty.mp4"), "");
    // The content is not media: 4096 identical bytes followed by text.
    WriteFile(m_Work.File("noise.avi"), std::string(4096, '\x5a') + "noise");
    const std::string whole = ReadFile(Clip());
    // Only the first 300 bytes of a valid clip are kept.
    WriteFile(m_Work.File("truncated.mp4"), whole.substr(0, 300));
    std::filesystem::create_directory(m_Work.File("folder.mp4"));
    // Names the library could misread, and names that are not UTF-8.
    std::filesystem::copy_file(Clip(), m_Work.File("concat:clip.mp4"));
    std::filesystem::copy_file(Clip(), m_Work.File("caf\xe9.mp4"));
    // A clip whose name no filter lists is still media.
    std::filesystem::copy_file(Clip(), m_Work.File("phone clip.bin"));

    const struct {
        std::string Name;
        TProbeOutcome::TKind Kind;
    } cases[] = {
        {"empty.mp4", TProbeOutcome::Failed},     {"noise.avi", TProbeOutcome::Failed},
        {"truncated.mp4", TProbeOutcome::Failed}, {"missing.mp4", TProbeOutcome::Failed},
        {"folder.mp4", TProbeOutcome::Skipped},   {"concat:clip.mp4", TProbeOutcome::Probed},
        {"caf\xe9.mp4", TProbeOutcome::Probed},   {"phone clip.bin", TProbeOutcome::Probed},
    };
    for (const auto& c : cases) {
        const TProbeOutcome outcome = ProbeMediaFile(m_Work.File(c.Name));
        EXPECT_EQ(outcome.Kind, c.Kind) << c.Name << ": " << outcome.Reason;
        // Reason is filled in only when the probe Failed.
        EXPECT_EQ(outcome.Reason.empty(), c.Kind != TProbeOutcome::Failed) << c.Name;
        if (c.Kind == TProbeOutcome::Probed) {
            EXPECT_NEAR(outcome.DurationUs, 2000000, 100000) << c.Name;
        }
    }
    // A missing file reports the system's own error text.
    EXPECT_EQ(ProbeMediaFile(m_Work.File("missing.mp4")).Reason, "No such file or directory");

    // One failure gives the singular heading, then the path and its reason in parentheses.
    const std::string text = AddFailuresText({ProbeMediaFile(m_Work.File("empty.mp4"))});
    EXPECT_EQ(text, "This file could not be added:\n" + m_Work.File("empty.mp4") + " (the file is empty)");
}

TEST_F(StartRunTest, AProbedFileTellsItsPictureAsShown)
{
    // The copy carries a display matrix turned 270 degrees and mirrored. The Picture text reports
    // size, rotation and mirroring.
    WriteWithDisplayMatrix(Clip(), m_Work.File("portrait.mp4"), TurnMatrix(270, true));
    const TProbeOutcome outcome = ProbeMediaFile(m_Work.File("portrait.mp4"));
    ASSERT_EQ(outcome.Kind, TProbeOutcome::Probed) << outcome.Reason;
    EXPECT_EQ(outcome.Picture, "240x320, rotation: 270°, mirrored");
}

// Leading and trailing spaces are trimmed and relative names are joined to the folder. Quoted
// names are split, absolute ones kept, and "~" takes HOME. Empty quotes and an unclosed quote give
// nothing, and empty text gives an empty list.
TEST(OpenDialogNames, TypedNamesAreReadAsTheDialogReadsThem)
{
    struct TCase {
        const char* Text;
        std::vector<std::string> Names;
    };
    // With HOME unset, "~" would become an empty prefix, so the expectation is built the same way.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const TCase cases[] = {
        {"clip.webm", {"/clips/clip.webm"}},
        {"  phone clip.MTS ", {"/clips/phone clip.MTS"}},
        {"\"a.mp4\" \"b c.opus\" \"/elsewhere/d.clip\"", {"/clips/a.mp4", "/clips/b c.opus", "/elsewhere/d.clip"}},
        {"\"~/e.mxf\"", {home + "/e.mxf"}},
        {"\"\" \"f.ogv\" \"unclosed", {"/clips/f.ogv"}},
        {"", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TypedFileNames(c.Text, "/clips"), c.Names) << c.Text;
    // Typed names keep their order; picked ones the filter showed follow, each once.
    EXPECT_EQ(TypedAndChosenFiles({"/c/a.mp4", "/c/m.clip", "/c/b.mp4"}, {"/c/a.mp4", "/c/b.mp4", "/c/x.avi"}),
              (std::vector<std::string>{"/c/a.mp4", "/c/m.clip", "/c/b.mp4", "/c/x.avi"}));
}

// Permission bits do not stop root, so the refusal cannot be seen there.
TEST_F(StartRunTest, UnreadableFileIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    std::filesystem::copy_file(Clip(), m_Work.File("locked.mp4"));
    // With every permission removed, the probe fails on opening and passes on the system's text.
    std::filesystem::permissions(m_Work.File("locked.mp4"), std::filesystem::perms::none);
    EXPECT_EQ(ProbeMediaFile(m_Work.File("locked.mp4")).Reason, "Permission denied");
}

// Files in a dropped folder are kept only with media extensions in any case, sorted by name
// ignoring case ("A.MKV" before "b.mp4"). Subfolders, even one named like media, are left out.
TEST_F(StartRunTest, DroppedFolderGivesItsMediaFilesInNameOrder)
{
    const std::string folder = m_Work.File("drop");
    // This also creates the drop folder itself.
    std::filesystem::create_directories(folder + "/sub.mp4");
    for (const char* name : {"b.mp4", "A.MKV", "notes.txt", "c.Mp3", "noextension", "d.webm", "e.opus", "f.MTS",
                             "g.m2ts", "h.ogv", "i.mxf", "j.weba", "k.3g2"})
        WriteFile(folder + "/" + name, "x");
    // A file named on its own is kept whatever its name: the probe decides whether it is media.
    const auto expanded = ExpandDroppedPaths({m_Work.File("first.avi"), folder, m_Work.File("phone clip.bin")});
    // first.avi was never written, yet it is kept: paths dropped on their own are not checked
    // here.
    EXPECT_EQ(expanded, (std::vector<std::string>{m_Work.File("first.avi"), folder + "/A.MKV", folder + "/b.mp4",
                                                  folder + "/c.Mp3", folder + "/d.webm", folder + "/e.opus",
                                                  folder + "/f.MTS", folder + "/g.m2ts", folder + "/h.ogv",
                                                  folder + "/i.mxf", folder + "/j.weba", folder + "/k.3g2",
                                                  m_Work.File("phone clip.bin")}));
}

// Outcomes, including the failure, arrive in input order. The per-file callback runs off the test
// thread, so it locks before appending.
TEST_F(StartRunTest, ProbeBatchDeliversInOrderAndStopsWhenCancelled)
{
    std::mutex lock;
    std::vector<std::string> seen;
    bool finished = false;
    {
        TProbeBatch batch({Clip(), m_Work.File("missing.mp4"), Clip()},
                          [&](const TProbeOutcome& outcome) {
                              std::lock_guard guard(lock);
                              seen.push_back(outcome.Path);
                          },
                          [&] { finished = true; });
        // Wait returns once every outcome and the finished callback have been delivered, so seen
        // is complete when read below.
        batch.Wait();
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen, (std::vector<std::string>{Clip(), m_Work.File("missing.mp4"), Clip()}));

    std::vector<std::string> many(200, Clip());
    int count = 0;
    {
        TProbeBatch batch(many, [&](const TProbeOutcome&) { ++count; }, [] {});
        // The batch is cancelled at once and destroyed at the brace. With 200 probes queued, at
        // least one is expected never to reach the callback.
        batch.Cancel();
    }
    EXPECT_LT(count, 200);
}

// One unticked row: a single warning, and the engine gets no task.
TEST_F(StartRunTest, StartWithoutTickedRowWarnsAndQueuesNothing)
{
    AddRow(Clip(), false);
    TPreparedRun run;
    EXPECT_FALSE(Prepare(run));
    EXPECT_EQ(m_Messages.Shown, (std::vector<std::string>{"Warning: Please select a file by clicking the check box!"}));
    EXPECT_EQ(m_Engine.TaskCount(), 0);
}

// Rows 0 and 2 are ticked. The output takes the last ticked row's stem plus "_(new)" in the out
// folder. Priority 0 maps to tpIdle. LosslessJoin 0 means no copy question, so nothing is shown.
TEST_F(StartRunTest, TickedRowsBecomeOneJoinNamedAfterTheLastTickedRow)
{
    std::filesystem::copy_file(Clip(), m_Work.File("second.mp4"));
    AddRow(Clip());
    AddRow(m_Work.File("second.mp4"), false);
    AddRow(m_Work.File("second.mp4"));
    Settings().WriteString("settings", "priority", "0");
    Settings().WriteString("settings", "JoinChapters", "0");
    Settings().WriteString("settings", "LosslessJoin", "0");
    TPreparedRun run;
    ASSERT_TRUE(Prepare(run)) << testing::PrintToString(m_Messages.Shown);
    // QueueRows holds the queue indices of the ticked rows, in queue order.
    EXPECT_EQ(run.QueueRows, (std::vector<int>{0, 2}));
    EXPECT_EQ(run.OutputFile, m_Work.File("out") + "/second_(new).mp4");
    // Two 2-second files give about 4 s, in microseconds, with 0.2 s allowed.
    EXPECT_NEAR(static_cast<double>(run.RunLength), 4e6, 2e5);
    EXPECT_EQ(m_Engine.TaskCount(), 1);
    EXPECT_EQ(m_Engine.ThreadPriority(), tpIdle);
    EXPECT_FALSE(m_Engine.JoinChapters());
    EXPECT_TRUE(m_Messages.Shown.empty());
}

TEST_F(StartRunTest, FileGoneSinceAddIsNamedAndNothingIsQueued)
{
    AddRow(Clip());
    AddRow(m_Work.File("gone.mp4"));
    TPreparedRun run;
    EXPECT_FALSE(Prepare(run));
    ASSERT_EQ(m_Messages.Shown.size(), 1u);
    EXPECT_NE(m_Messages.Shown[0].find(m_Work.File("gone.mp4")), std::string::npos) << m_Messages.Shown[0];
    EXPECT_EQ(m_Engine.TaskCount(), 0);
    // The refusal comes before any output is made.
    EXPECT_FALSE(std::filesystem::exists(m_Work.File("out/gone_(new).mp4")));
}

TEST_F(StartRunTest, OutputFolderThatCannotBeWrittenStopsStartBeforeAnyRun)
{
    // HOME is moved for this test only. The fallback folder under it can't be written either, so
    // both the set folder and the fallback are refused, in that order.
    TScopedEnv home("HOME", "/proc/self");
    Settings().WriteString("settings", "OutPutDir", "/proc/tarnwick-out");
    AddRow(Clip());
    TPreparedRun run;
    EXPECT_FALSE(Prepare(run));
    ASSERT_EQ(m_Messages.Shown.size(), 2u) << testing::PrintToString(m_Messages.Shown);
    EXPECT_EQ(m_Messages.Shown[0].rfind("Warning: Cannot create output directory:/proc/tarnwick-out.", 0), 0u);
    EXPECT_EQ(m_Messages.Shown[1].rfind("Warning: Cannot write to the output folder:\n/proc/self/Videos/Tarnwick", 0), 0u);
    EXPECT_EQ(m_Engine.TaskCount(), 0);
}

// Two identical clips without edits can be copied, so the user is asked. A No is not stored unless
// "Don't ask again" is ticked.
TEST_F(StartRunTest, FilesThatAllowItAreJoinedWithoutReencodingWhenTheUserSaysSo)
{
    const std::string question = "Join without re-encoding [Don't ask again]";
    AddRow(Clip());
    AddRow(Clip());
    TPreparedRun run;
    m_Messages.Answer = TMsgResult::No;
    ASSERT_TRUE(Prepare(run));
    EXPECT_FALSE(run.Copy);
    EXPECT_EQ(m_Messages.Shown, std::vector<std::string>{question});
    // Reading back the default shows the key was never written.
    EXPECT_EQ(Settings().ReadString("settings", "LosslessJoin", "none"), "none");

    // "Don't ask again" keeps the answer; the next Start copies without a word.
    m_Messages.Shown.clear();
    m_Messages.Answer = TMsgResult::Yes;
    m_Messages.Check = true;
    ASSERT_TRUE(Prepare(run));
    EXPECT_TRUE(run.Copy);
    EXPECT_EQ(Settings().ReadString("settings", "LosslessJoin", ""), "1");
    ASSERT_TRUE(Prepare(run));
    EXPECT_TRUE(run.Copy);
    // Shown still holds only the question from the first of the two calls: the stored answer
    // skipped the second.
    EXPECT_EQ(m_Messages.Shown, std::vector<std::string>{question});

    // A row with edits, or files that differ, are re-encoded without a question.
    m_Messages.Shown.clear();
    // The stored answer is removed so the question would be asked again if copying were still
    // possible.
    Settings().DeleteKey("settings", "LosslessJoin");
    // The trim is in microseconds, here half a second; an edited row rules out copying.
    m_Queue.Row(1).Record->TrimStart = 500000;
    ASSERT_TRUE(Prepare(run));
    EXPECT_FALSE(run.Copy);
    m_Queue.Row(1).Record->TrimStart = 0;
    TMediaRecipe other;
    // A 640x480 one-second clip differs from the shared clip, so the three rows cannot be copied.
    other.Duration = 1, other.Width = 640, other.Height = 480;
    MakeMedia(other, m_Work.File("other.mp4"));
    AddRow(m_Work.File("other.mp4"));
    ASSERT_TRUE(Prepare(run));
    EXPECT_FALSE(run.Copy);
    EXPECT_TRUE(m_Messages.Shown.empty()) << testing::PrintToString(m_Messages.Shown);
}

// Measures nothing: stopped by the user, or failing on a file.
class TRefusedLoudness : public TJoinLoudness {
public:
    // An empty error stands for the user stopping the measurement; a non-empty one for a file that
    // failed.
    explicit TRefusedLoudness(std::string error) : m_Error(std::move(error)) {}
    bool Measure(const std::vector<TlvFilesRecord>&, std::string& error) override
    {
        error = m_Error;
        return false;
    }

private:
    std::string m_Error;
};

TEST_F(StartRunTest, EvenLoudnessMeasuresTheFilesFirstAndJoinsThemAtTheTarget)
{
    Settings().WriteInteger("settings", "Loudness", -23);
    // Each file's sound is changed by FFmpeg's volume filter, one much quieter and one louder than
    // the generated sound.
    for (const auto& [name, volume] : {std::pair{"quiet.mp4", "-20dB"}, std::pair{"loud.mp4", "6dB"}}) {
        TMediaRecipe recipe;
        recipe.Duration = 2;
        recipe.ExtraArguments = {"-af", std::string("volume=") + volume};
        MakeMedia(recipe, m_Work.File(name));
        AddRow(m_Work.File(name));
    }
    TJoinLoudness loudness;
    TPreparedRun run;
    ASSERT_TRUE(Prepare(run, &loudness));
    // The two files could be copied, but a copy cannot change their sound: nothing is asked.
    EXPECT_FALSE(run.Copy);
    EXPECT_TRUE(m_Messages.Shown.empty()) << testing::PrintToString(m_Messages.Shown);
    // Prepare measured every row before queuing; each record is found in the measurement cache.
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(loudness.Cache().Find(*m_Queue.Row(row).Record)) << row;

    ASSERT_TRUE(RunQueued());
    for (int segment = 0; segment < 2; ++segment)
        EXPECT_NEAR(CheckedLoudness(run.OutputFile, segment * 2 + 0.2, 1.6).Integrated, -23, 1.0) << segment;

    // Stopped while measuring: nothing runs and nothing is said; a file that cannot be read is named.
    TRefusedLoudness stopped(""), broken(m_Work.File("loud.mp4") + ": the sound cannot be decoded");
    m_Messages.Shown.clear();
    // An empty error shows nothing; a non-empty one is shown after "Warning: ".
    EXPECT_FALSE(Prepare(run, &stopped));
    EXPECT_TRUE(m_Messages.Shown.empty());
    EXPECT_FALSE(Prepare(run, &broken));
    EXPECT_EQ(m_Messages.Shown, std::vector<std::string>{"Warning: " + m_Work.File("loud.mp4") +
                                                          ": the sound cannot be decoded"});
    // The successful run's task was cleared by RunQueued, so zero means neither refusal queued
    // anything.
    EXPECT_EQ(m_Engine.TaskCount(), 0);
}

// The preference sets every join's transition; a row's own choice comes first. Files whose packets could be
// copied are not offered a copy then: a copy cannot fade.
TEST_F(StartRunTest, TransitionsComeFromThePreferencesUnlessAJoinChoosesItsOwn)
{
    Settings().WriteString("settings", "Transition", "dissolve:1");
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"}) {
        TMediaRecipe recipe;
        recipe.Duration = 2;
        MakeMedia(recipe, m_Work.File(name));
        AddRow(m_Work.File(name));
    }
    // Only row 1 gets its own transition; rows 0 and 2 follow the preference.
    m_Queue.Row(1).Record->Transition = "fade:1";
    TPreparedRun run;
    ASSERT_TRUE(Prepare(run));
    EXPECT_FALSE(run.Copy);
    EXPECT_TRUE(m_Messages.Shown.empty()) << testing::PrintToString(m_Messages.Shown);
    EXPECT_NEAR(static_cast<double>(run.RunLength), 5e6, 0.1e6) << "three files of 2 s and one dissolve of 1 s";

    ASSERT_TRUE(RunQueued());
    // The written file's length matches the planned RunLength.
    EXPECT_NEAR(FormatDuration(run.OutputFile), 5.0, 0.1);

    // A file too short for the transitions on both its sides is named, and nothing is queued.
    m_Queue.Row(1).Record->Transition = "dissolve:1.5";
    m_Queue.Row(1).Record->TrimLength = 2000000;
    m_Queue.Row(0).Record->Transition = "dissolve:1";
    EXPECT_FALSE(Prepare(run));
    ASSERT_EQ(m_Messages.Shown.size(), 1u);
    EXPECT_THAT(m_Messages.Shown[0], testing::HasSubstr("two.mp4 lasts 2"));
    EXPECT_EQ(m_Engine.TaskCount(), 0);
}

// A malformed frame size in the format settings raises one question for the whole Start, not one
// per row. The default Yes answer lets Prepare succeed, and LosslessJoin 0 keeps the copy question
// away.
TEST_F(StartRunTest, FrameSizeQuestionIsAskedOncePerStart)
{
    Settings().WriteString("formatInfo1", "paraVideoSize", "640x");
    Settings().WriteString("settings", "LosslessJoin", "0");
    AddRow(Clip());
    AddRow(Clip() + "");
    TPreparedRun run;
    ASSERT_TRUE(Prepare(run)) << testing::PrintToString(m_Messages.Shown);
    EXPECT_EQ(m_Messages.Shown,
              (std::vector<std::string>{"Warning: Error output Video Size.Use the default size 320x240?"}));
}

TEST(RunProgressTest, PercentLabelsAndPictureFit)
{
    // The percentage is clamped at 100, and a zero or negative total gives 0.
    EXPECT_EQ(ProgressPercent(50, 200), 25);
    EXPECT_EQ(ProgressPercent(250, 200), 100) << "never past 100";
    EXPECT_EQ(ProgressPercent(50, -1), 0);
    EXPECT_EQ(ProgressPercent(50, 0), 0);

    TProgressInfo info;
    info.TaskIndex = 0;
    info.CurrentDuration = 3500000;
    info.TotalDuration = 7000000;
    info.CurrentSize = 123456;
    info.FileIndex = 2, info.FileCount = 7;
    info.FileStart = 3000000, info.FileLength = 2000000;
    const TJoinPlace place = JoinPlaceOf(info, 7, {});
    EXPECT_EQ(place.Index, 2);
    // (3.5 s output − 3.0 s file start) / 2.0 s file length = 25 %.
    EXPECT_EQ(place.FilePercent, 25) << "half a second of the third file's two";
    const TProgressTexts texts = ProgressTextsFor(info, 9999999, place);
    // 3.5 s of 7 s; times are truncated to whole seconds and the size is divided by 1000.
    EXPECT_EQ(texts.Percent, 50);
    EXPECT_EQ(texts.Time, "3 Second");
    EXPECT_EQ(texts.Length, "9 Second");
    EXPECT_EQ(texts.Size, "123 kb");
    // The file index is shown counting from one.
    EXPECT_EQ(texts.Progress, "[3/7]");
    // The last report names no file: the place stays; a file the list no longer has is the last one.
    info.FileIndex = -1;
    // A FileIndex of -1 keeps the place passed in, and an index past the list is clamped to the
    // last of 7.
    EXPECT_EQ(JoinPlaceOf(info, 7, place).Index, 2);
    EXPECT_EQ(JoinPlaceOf(info, 7, place).FilePercent, 25);
    info.FileIndex = 9;
    EXPECT_EQ(JoinPlaceOf(info, 7, place).Index, 6);
    info.FileIndex = 0, info.CurrentDuration = 100, info.FileStart = 300;
    // Output not yet at the file's start gives 0 rather than a negative percentage.
    EXPECT_EQ(JoinPlaceOf(info, 1, {}).FilePercent, 0) << "the output has not reached the file yet";

    const std::string sixty = "/home/user/videos/holiday/2026/" + std::string(25, 'x') + ".avi";
    ASSERT_EQ(sixty.size(), 60u);
    // The long path keeps its first 44 characters, then "..." and its extension; the short path
    // comes back unchanged.
    EXPECT_EQ(ShortOutputText(sixty), sixty.substr(0, 44) + "...avi");
    EXPECT_EQ(ShortOutputText("/v/short.avi"), "/v/short.avi");

    // The picture is scaled to fill the box in one direction and centred in the other, with the
    // offset truncated to whole pixels.
    const TFitRect wide = FitPicture(640, 240, 372, 210);
    EXPECT_EQ(wide.X, 0);
    EXPECT_EQ(wide.Width, 372);
    EXPECT_EQ(wide.Y, 35); // (210 - 240 / (640 / 372)) / 2 = 35.25
    const TFitRect tall = FitPicture(240, 320, 372, 210);
    EXPECT_EQ(tall.Y, 0);
    EXPECT_EQ(tall.Height, 210);
    EXPECT_EQ(tall.X, 107); // (372 - 240 / (320 / 210)) / 2 = 107.25
}

// Settings 0 to 3 map to a priority. Any other value returns false and leaves the given priority,
// preset to tpHighest, untouched.
TEST(RunProgressTest, PriorityMappingKeepsTheEngineForUnknownValues)
{
    const struct {
        int Setting;
        bool Known;
        TThreadPriority Priority;
    } cases[] = {{0, true, tpIdle}, {1, true, tpNormal}, {2, true, tpLower}, {3, true, tpLowest},
                 {7, false, tpHighest}, {-1, false, tpHighest}};
    for (const auto& c : cases) {
        TThreadPriority priority = tpHighest;
        EXPECT_EQ(ThreadPriorityFromSetting(c.Setting, priority), c.Known) << c.Setting;
        EXPECT_EQ(priority, c.Priority) << c.Setting;
    }
}

// All times are passed in, so nothing depends on the real clock. The clock starts at t0 and is
// paused from 10 s to 40 s, so 20 s of work have passed by 50 s.
TEST(RunProgressTest, ClockLeavesPausedTimeOut)
{
    using namespace std::chrono_literals;
    TRunClock clock;
    const auto t0 = TRunClock::TClock::time_point{} + 100s;
    clock.Start(t0);
    clock.Pause(t0 + 10s);
    clock.Resume(t0 + 40s);
    // 20 working seconds converted 40 media seconds of 100.
    EXPECT_DOUBLE_EQ(clock.Elapsed(t0 + 50s), 20.0);
    // 40 s of media (given in microseconds) over 20 working seconds is 2.0; the other 60 s at that
    // speed take 30 s.
    EXPECT_DOUBLE_EQ(clock.Speed(40000000, t0 + 50s), 2.0);
    EXPECT_EQ(clock.RemainingSeconds(40000000, 100000000, t0 + 50s), 30);
    EXPECT_EQ(SpeedText(2.0), "2.0x real time");
    clock.Pause(t0 + 50s);
    // Once paused, later times add nothing to the elapsed time.
    EXPECT_DOUBLE_EQ(clock.Elapsed(t0 + 500s), 20.0) << "a paused clock stands still";
    // A clock that was never started gives -1 for the time left.
    EXPECT_EQ(TRunClock().RemainingSeconds(1, 2, t0), -1);
}

} // namespace
