/*
 * Drives the main window through whole conversion runs and checks the results with ffprobe,
 * decoded pictures and the recorded messages and shell calls. Each test fills the queue,
 * optionally changes ticks, order, settings or watermark records, and then calls Start. Start
 * clicks the lower start button and returns only after the progress window has closed, so every
 * check after it sees a finished run. Anything that must happen during a run has to be armed
 * before Start, either with WhenRunning, with a single-shot timer or with a hand-made poll.
 * Outputs go to Output() with "_(new)" names, which count up when a name is already taken.
 */
#include "MainWindowDriver.h"

#include "app/WinProgress.h"
#include "core/IniFile.h"
#include "editing/WatermarkArt.h"
#include "join/FileQueue.h"
#include "tests/support/MediaChecks.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace tarnwick::test {
namespace {

// The duration ffprobe reads from a file; 0 when it reads nothing.
double ProbedSeconds(const std::string& path)
{
    // With csv=p=0, ffprobe prints the bare duration number. A non-zero exit gives 0, so any check
    // of "> 0" treats an unreadable output as a failure.
    std::string text;
    if (RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &text) != 0)
        return 0;
    // atof also gives 0 when the text holds no number.
    return std::atof(text.c_str());
}

// Adds helpers for acting on the progress window in the middle of a run, and for starting a run
// and waiting for it to end.
class ConversionRunTest : public TMainWindowTest {
protected:
    // Runs the action on the progress window once the run has reported progress.
    void WhenRunning(const std::function<void(TfrmProgress&)>& action)
    {
        // Parented to the window so that Qt deletes the timer with the window, even if the run
        // never reports progress.
        auto* poll = new QTimer(Window.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [this, poll, action] {
            auto* bar = Window->ProgressWindow()->findChild<QProgressBar*>(QStringLiteral("progbarFile"));
            // Every 20 ms tick does nothing until the window is visible and the file bar is above
            // 0. The action therefore never runs before the first progress report.
            if (!Window->ProgressWindow()->isVisible() || bar->value() <= 0)
                return;
            // Stopped before the action, so the action runs at most once even though later ticks
            // would still see progress.
            poll->stop();
            action(*Window->ProgressWindow());
        });
        poll->start();
    }
    // Start returns when the progress window has closed.
    void Start()
    {
        Click("btnStartBelow");
        // Both checks confirm the run is fully over before the test looks at any output.
        EXPECT_FALSE(Window->ProgressWindow()->isVisible());
        EXPECT_FALSE(Window->Running());
    }
};

TEST_F(ConversionRunTest, StartWithoutTickedRowWarnsAndRunsNothing)
{
    Add({TClips::Get().Path("alpha.mp4")});
    // Unticking through the model's check-state role, as a click in the box would, leaves no
    // ticked row.
    List().model()->setData(List().model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    Start();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "Please select a file by clicking the check box!");
    // No engine task and no output file show that the warning stopped the run before anything was
    // queued.
    EXPECT_EQ(Window->Engine().TaskCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(Output() + "alpha_(new).mp4"));
}

TEST_F(ConversionRunTest, TickedRowsJoinIntoOneOutputNamedAfterTheLastTickedRow)
{
    const TClips& clips = TClips::Get();
    Add({clips.Path("alpha.mp4"), clips.Path("bravo.mp4"), clips.Path("charlie.mp4")});
    // Row 1 is unticked and given a marker text. The run must leave an unticked row's progress
    // exactly as it was.
    List().model()->setData(List().model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    Window->Queue().Row(1).Progress = "kept";

    Start();

    // The output takes the name of charlie, the last ticked row, and not of the first row.
    const std::string output = Output() + "charlie_(new).mp4";
    ASSERT_EQ(Window->LastOutputFile(), output);
    // alpha and charlie are one-second clips, so their join is about 2 s; a tolerance of 0.25 s
    // allows for container rounding.
    EXPECT_NEAR(ProbedSeconds(output), 2.0, 0.25) << "rows 1 and 3 joined";
    EXPECT_EQ(Window->Queue().Row(0).Progress, "100%");
    EXPECT_EQ(Window->Queue().Row(1).Progress, "kept");
    EXPECT_EQ(Window->Queue().Row(2).Progress, "100%");
    EXPECT_TRUE(Enabled("btnAdd") && Enabled("btnRemove") && Enabled("btnClear") && Enabled("btnStart"));
    EXPECT_EQ(Window->Engine().TaskCount(), 0);
    // A finished run opens the output folder exactly once. No power-off is requested because the
    // shut-down box was not ticked.
    EXPECT_EQ(Shell.OpenedFolders, std::vector<std::string>{Home() + "/Videos/Tarnwick"});
    EXPECT_EQ(Shell.PowerOffs, 0);
    // The two files could be joined without re-encoding: asked, and "No" re-encodes them.
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Caption, "Join without re-encoding");

    // A second Start keeps the first output.
    Start();
    // The first output still exists, so the name counts up to "_(new_1)". The third run below
    // becomes "_(new_2)".
    EXPECT_EQ(Window->LastOutputFile(), Output() + "charlie_(new_1).mp4");
    EXPECT_TRUE(std::filesystem::exists(output));

    // Answered "Yes", the files' own packets make the output.
    Messages.Answer = TMsgResult::Yes;
    Start();
    const std::string copied = Output() + "charlie_(new_2).mp4";
    ASSERT_EQ(Window->LastOutputFile(), copied);
    // Reads only the first video packet (interval "%+#1") and prints its MD5. Equal hashes mean
    // the packet was copied byte for byte; different hashes mean it was re-encoded.
    const auto firstPacket = [](const std::string& path) {
        std::string hash;
        RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-read_intervals", "%+#1", "-show_data_hash",
                    "md5", "-show_entries", "packet=data_hash", "-of", "csv=p=0", path},
                   &hash);
        return hash;
    };
    EXPECT_EQ(firstPacket(copied), firstPacket(clips.Path("alpha.mp4")));
    // The output from the first run, answered "No", was re-encoded, so its first packet differs
    // from the source's.
    EXPECT_NE(firstPacket(output), firstPacket(clips.Path("alpha.mp4")));
    EXPECT_NEAR(ProbedSeconds(copied), 2.0, 0.25);
}

TEST_F(ConversionRunTest, TickedRowMovedPastAnUntickedOneJoinsInTheNewOrder)
{
    const TClips& clips = TClips::Get();
    Add({clips.Path("alpha.mp4"), clips.Path("bravo.mp4"), clips.Path("charlie.mp4")});
    List().model()->setData(List().model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    // Selecting alpha and moving it down twice gives the order bravo, charlie, alpha. The ticks
    // move with their rows.
    Select({0});
    Click("btnDown");
    Click("btnDown"); // bravo (unticked), charlie, alpha
    ASSERT_EQ(Caption(2), clips.Path("alpha.mp4"));
    EXPECT_FALSE(Window->Queue().Row(0).Checked);
    EXPECT_TRUE(Window->Queue().Row(2).Checked);

    Start();
    // alpha is now the last ticked row, so the output is named after it.
    EXPECT_EQ(Window->LastOutputFile(), Output() + "alpha_(new).mp4");
    // Unticked bravo keeps an empty progress, while charlie, now in row 1, reaches 100%.
    EXPECT_EQ(Window->Queue().Row(0).Progress, "");
    EXPECT_EQ(Window->Queue().Row(1).Progress, "100%");
}

TEST_F(ConversionRunTest, ShutDownAfterConversionAsksTheDesktopToPowerOff)
{
    Add({TClips::Get().Path("alpha.mp4")});
    // Used when the run reports progress before it ends: the open-folder box is unticked and the
    // shut-down box ticked.
    WhenRunning([](TfrmProgress& progress) {
        progress.findChild<QCheckBox*>(QStringLiteral("ckOpen"))->setChecked(false);
        progress.findChild<QCheckBox*>(QStringLiteral("ckShutDown"))->setChecked(true);
    });
    // A one-second clip may end before a report; the box is ticked before the run then.
    QTimer::singleShot(0, Window.get(), [this] {
        Window->ProgressWindow()->findChild<QCheckBox*>(QStringLiteral("ckShutDown"))->setChecked(true);
        Window->ProgressWindow()->findChild<QCheckBox*>(QStringLiteral("ckOpen"))->setChecked(false);
    });
    Start();
    // One power-off and no opened folder show that both boxes were read when the run ended.
    EXPECT_EQ(Shell.PowerOffs, 1);
    EXPECT_TRUE(Shell.OpenedFolders.empty());
}

TEST_F(ConversionRunTest, CancelStopsTheRunKeepsPercentagesAndLeavesAPlayableFile)
{
    Add({TClips::Get().Path("long.mp4")});
    // The flag is set inside the timer callback and checked only after Start has returned.
    bool paused = false;
    WhenRunning([&paused](TfrmProgress& progress) {
        auto* pause = progress.findChild<QPushButton*>(QStringLiteral("btnPause"));
        auto* resume = progress.findChild<QPushButton*>(QStringLiteral("btnResume"));
        pause->click();
        // Pause must disable itself and enable Resume. The run is resumed at once so that it can
        // reach the preview check.
        paused = !pause->isEnabled() && resume->isEnabled();
        resume->click();
        EXPECT_FALSE(progress.findChild<QLabel*>(QStringLiteral("lblTime"))->text().isEmpty());
        // "[1/1]" is the place of the file being converted out of the number of files in the run.
        EXPECT_EQ(progress.findChild<QLabel*>(QStringLiteral("lblProgress"))->text(), "[1/1]");
        // The preview shows frames of the run, and a snapshot saves them.
        EXPECT_TRUE(WaitUntil([&progress] { return progress.ShownPicture().pixelColor(186, 105) != QColor(166, 202, 240); }, 5000));
        progress.findChild<QToolButton*>(QStringLiteral("imgbtnSnap"))->click();
        progress.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    Start();

    EXPECT_TRUE(paused);
    // Cancelling keeps the percentage reached: it is neither emptied nor set to 100%.
    const std::string progress = Window->Queue().Row(0).Progress;
    EXPECT_FALSE(progress.empty());
    EXPECT_NE(progress, "100%");
    // The cancelled output must still probe to a positive duration, and one below 29 s.
    const double seconds = ProbedSeconds(Window->LastOutputFile());
    EXPECT_GT(seconds, 0.0) << "the cancelled output plays";
    EXPECT_LT(seconds, 29.0);
    // A cancelled run opens no folder and gives back the list buttons.
    EXPECT_TRUE(Shell.OpenedFolders.empty());
    EXPECT_TRUE(Enabled("btnStart") && Enabled("btnAdd"));
    // The snapshot writes a full-size bitmap at the 320x240 frame size and a small JPEG at 372x210
    // into the output folder.
    EXPECT_EQ(QImage(QString::fromStdString(Output() + "Snapshot_full.bmp")).size(), QSize(320, 240));
    EXPECT_EQ(QImage(QString::fromStdString(Output() + "Snapshot_small.jpg")).size(), QSize(372, 210));
}

TEST_F(ConversionRunTest, AJoinsProgressNamesTheFileBeingConvertedAndItsPlace)
{
    Add({TClips::Get().Path("alpha.mp4"), TClips::Get().Path("long.mp4")});
    bool reachedSecond = false;
    // A poll is built by hand instead of with WhenRunning, because it waits for the place label to
    // read "[2/2]" rather than for bar progress.
    auto* poll = new QTimer(Window.get());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [this, poll, &reachedSecond] {
        TfrmProgress& progress = *Window->ProgressWindow();
        auto* place = progress.findChild<QLabel*>(QStringLiteral("lblProgress"));
        if (!progress.isVisible() || place->text() != "[2/2]")
            return;
        poll->stop();
        reachedSecond = true;
        // While the second file converts, the output label's tooltip holds that row's caption.
        EXPECT_EQ(progress.findChild<QLabel*>(QStringLiteral("lblOutput"))->toolTip().toStdString(),
                  Window->Queue().Row(1).Caption);
        // At this point the first file is done and the second is not.
        EXPECT_EQ(Window->Queue().Row(0).Progress, "100%");
        EXPECT_NE(Window->Queue().Row(1).Progress, "100%");
        progress.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    poll->start();
    Start();
    EXPECT_TRUE(reachedSecond);
    EXPECT_EQ(Window->Queue().Row(0).Progress, "100%");
    EXPECT_NE(Window->Queue().Row(1).Progress, "100%") << "cancelled in the second file";
}

TEST_F(ConversionRunTest, ClosingTheMainWindowDuringARunStopsItCleanly)
{
    Add({TClips::Get().Path("long.mp4")});
    // "Yes" answers the exit question that closing the window asks, so the close goes ahead during
    // the run.
    Messages.Answer = TMsgResult::Yes;
    WhenRunning([this](TfrmProgress&) { Window->close(); });
    Start();
    EXPECT_FALSE(Window->isVisible());
    // Closing stops the run but still leaves a playable output.
    EXPECT_GT(ProbedSeconds(Window->LastOutputFile()), 0.0);
    EXPECT_EQ(Messages.Shown.back().Text, "Do you really want to exit?");
}

TEST_F(ConversionRunTest, AFailedRunTellsTheUserAndMarksTheRows)
{
    // Sound the encoder cannot take: the run fails when it opens the encoder.
    TIniFile settings(SettingsFile());
    settings.WriteString("formatInfo1", "paraAudioEncoder", "libopencore_amrnb");
    settings.WriteString("formatInfo1", "paraSampleRate", "44100");
    Add({TClips::Get().Path("alpha.mp4")});
    Start();
    ASSERT_FALSE(Messages.Shown.empty());
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix. On failure, the whole
    // message is streamed for diagnosis.
    EXPECT_EQ(Messages.Shown.back().Text.rfind("The conversion failed:\n", 0), 0u) << Messages.Shown.back().Text;
    EXPECT_EQ(Window->Queue().Row(0).Progress, "Failed");
    EXPECT_TRUE(Enabled("btnStart"));
}

TEST_F(ConversionRunTest, AFileDeletedAfterAddIsNamedAndNoOutputIsWritten)
{
    TTempDir folder;
    std::filesystem::copy_file(TClips::Get().Path("alpha.mp4"), folder.File("soon gone.mp4"));
    Add({folder.File("soon gone.mp4")});
    // Removed after Add, so the file was probed when it was added and is missing only when the run
    // starts.
    std::filesystem::remove(folder.File("soon gone.mp4"));
    Start();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // The single message names the missing path, and no output is created for it.
    EXPECT_NE(Messages.Shown[0].Text.find(folder.File("soon gone.mp4")), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Output() + "soon gone_(new).mp4"));
}

TEST_F(ConversionRunTest, EachRowsWatermarksAppearOnlyInItsOwnPartOfTheJoinAndTime)
{
    // Three grey 5 s clips at the profile's 320x240: the output's parts are [0, 5), [5, 10), [10, 15) s.
    TTempDir folder;
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"})
        MakeFramedClip(folder.File(name), 320, 240, 8, "gray", "gray", 5.0);
    // A solid blue 40x30 logo that is checked for later in the output frames.
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 255));
    ASSERT_TRUE(logo.save(QString::fromStdString(folder.File("logo.png"))));
    Add({folder.File("one.mp4"), folder.File("two.mp4"), folder.File("three.mp4")});

    TWmRec text; // a red box: the text in the colour of its background
    text.Text = "Tarnwick";
    text.Font.Name = "DejaVu Sans";
    // The text and its background share one colour. The whole box reads as a single colour,
    // whatever glyphs it holds.
    text.Font.Color = text.BackColor = 0x000000FFu;
    text.HasBackColor = true;
    // Measured with the same font as the watermark, so the test knows where the centre of the box
    // lies.
    const QSize box = TextBoxSize(QString::fromStdString(text.Text), FontOf(text.Font));
    text.TextLeft = 40;
    text.TextTop = 30;
    text.TextWidth = box.width();
    text.TextHeight = box.height();
    text.StartSec = 1;
    text.EndSec = 3;
    // The text belongs to row 1 (two.mp4), so it may only appear within that clip's part, from 5 s
    // to 10 s.
    Window->Queue().Row(1).Record->WaterMarks = {text};
    TWmRec image;
    image.Kind = wkImage;
    image.ImageFile = folder.File("logo.png");
    image.ImageLeft = 200;
    image.ImageTop = 150;
    // An end of 100 s lies past the clip's end, so the logo covers the whole of row 2's part, from
    // 10 s to 15 s.
    image.EndSec = 100;
    Window->Queue().Row(2).Record->WaterMarks = {image};

    Start();
    EXPECT_TRUE(Messages.Shown.empty());
    const std::string output = Window->LastOutputFile();
    ASSERT_NEAR(ProbedSeconds(output), 15.0, 0.2);

    // Centre of the text box. For example, a 100x20 box gives the point (90, 40).
    const int textX = 40 + box.width() / 2, textY = 30 + box.height() / 2;
    const struct {
        double Time;
        bool Text, Image;
    } cases[] = {{2.5, false, false}, {5.5, false, false}, {6.3, true, false}, {8.7, true, false},
                 {9.5, false, false}, {10.4, false, true}, {14.6, false, true}};
    for (const auto& c : cases) {
        // PictureAt returns packed RGB bytes, 3 per pixel, in rows of 320 pixels.
        const std::vector<uint8_t> picture = PictureAt(output, c.Time);
        ASSERT_EQ(picture.size(), 320u * 240u * 3u) << c.Time;
        const auto pixel = [&](int x, int y) {
            // For example, the pixel (220, 165) starts at byte (165 * 320 + 220) * 3 = 159060.
            const size_t at = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3;
            return std::array<int, 3>{picture[at], picture[at + 1], picture[at + 2]};
        };
        // Each channel may differ by up to 40 from the expected value, to allow for encoding loss.
        const auto near = [](std::array<int, 3> rgb, std::array<int, 3> expected) {
            for (int k = 0; k < 3; ++k)
                if (std::abs(rgb[static_cast<size_t>(k)] - expected[static_cast<size_t>(k)]) > 40)
                    return false;
            return true;
        };
        const std::array<int, 3> grey{128, 128, 128};
        EXPECT_TRUE(near(pixel(textX, textY), c.Text ? std::array<int, 3>{255, 0, 0} : grey)) << "text at " << c.Time;
        // (220, 165) lies inside the logo, which was placed at (200, 150) with a size of 40x30.
        EXPECT_TRUE(near(pixel(220, 165), c.Image ? std::array<int, 3>{0, 0, 255} : grey)) << "image at " << c.Time;
        // A third point must be grey at every sampled time.
        EXPECT_TRUE(near(pixel(160, 100), grey)) << "elsewhere at " << c.Time;
    }
}

TEST_F(ConversionRunTest, AWatermarkPictureGoneBeforeStartIsToldOnceAtTheEnd)
{
    TTempDir folder;
    Add({TClips::Get().Path("alpha.mp4")});
    TWmRec image;
    image.Kind = wkImage;
    // gone.png is never created, so the picture is already missing when Start is pressed.
    image.ImageFile = folder.File("gone.png");
    image.EndSec = 100;
    Window->Queue().Row(0).Record->WaterMarks = {image};
    Start();
    // The run still finishes and writes its frames.
    EXPECT_GT(ProbedSeconds(Window->LastOutputFile()), 0.0);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // The problem is reported in one message once the run has ended, and not once per frame.
    EXPECT_EQ(Messages.Shown[0].Text, "A watermark item could not be drawn; the frames it belongs on were written "
                                      "unchanged:\nThe picture \"" + folder.File("gone.png") + "\" does not exist.");
}

// A short join of heavy grain into 8 MB: x264's second pass misses its rate there, so the pass runs
// again; the window stays up until the output fits, and only then is the run done.
TEST_F(ConversionRunTest, ASizeLimitedJoinEndsWithinItsLimit)
{
    TTempDir folder;
    TMediaRecipe grain;
    grain.VideoCodec = "libx264", grain.Width = 1280, grain.Height = 720, grain.FrameRate = "30";
    grain.Duration = 2;
    grain.ExtraArguments = {"-vf", "noise=alls=60:allf=t", "-preset", "ultrafast", "-crf", "10"};
    MakeMedia(grain, folder.File("grain.mp4"));
    // The test sets this format code before adding the file; 8e6 bytes below is the limit that the
    // size checks measure against.
    TIniFile(SettingsFile()).WriteInteger("settings", "FormatCode", 3300);
    Add({folder.File("grain.mp4")});

    Start();

    const std::string output = Output() + "grain_(new).mp4";
    ASSERT_EQ(Window->LastOutputFile(), output);
    // Output size as a share of 8e6 bytes. For example, 7.8e6 bytes gives 0.975, which lies inside
    // [0.95, 1.0].
    const double share = static_cast<double>(std::filesystem::file_size(output)) / 8e6;
    EXPECT_GE(share, 0.95);
    EXPECT_LE(share, 1.0);
    EXPECT_EQ(Window->Queue().Row(0).Progress, "100%");
    EXPECT_EQ(Shell.OpenedFolders.size(), 1u) << "the folder opens once, at the end";
    EXPECT_TRUE(Messages.Shown.empty());
    // Any other file left in the output folder fails this loop.
    for (const auto& entry : std::filesystem::directory_iterator(Output()))
        EXPECT_EQ(entry.path(), output) << "nothing but the output is left beside it";
    EXPECT_EQ(Window->Engine().TaskCount(), 0);
}

// With even loudness on, Start measures the files (a dialog shows it while it lasts) and the join's sound
// lands at the target.
TEST_F(ConversionRunTest, EvenLoudnessBringsTheJoinToTheTarget)
{
    TTempDir folder;
    TMediaRecipe quiet;
    quiet.Duration = 2;
    // The clip's sound is made 24 dB quieter so that reaching the target needs a real gain.
    quiet.ExtraArguments = {"-af", "volume=-24dB"};
    MakeMedia(quiet, folder.File("quiet.mp4"));
    // Sets a loudness target of -16 for the run.
    TIniFile(SettingsFile()).WriteInteger("settings", "Loudness", -16);
    Add({folder.File("quiet.mp4")});

    Start();

    const std::string output = Output() + "quiet_(new).mp4";
    ASSERT_EQ(Window->LastOutputFile(), output);
    // The join's integrated loudness must be within 1 of the -16 target.
    EXPECT_NEAR(CheckedLoudness(output, 0.2, 1.6).Integrated, -16, 1.0);
    EXPECT_EQ(Window->Queue().Row(0).Progress, "100%");
    EXPECT_TRUE(Messages.Shown.empty());
}

} // namespace
} // namespace tarnwick::test
