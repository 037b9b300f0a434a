/*
 * Drives the trim dialog TfrmTrim end to end on generated media: a 10-second clip at 10 frames per
 * second and a 0.4-second one. Each test hands RunEdit a TlvFilesRecord and a lambda that acts
 * while the dialog is open. The lambda finds child widgets by object name, clicks buttons and the
 * two TTrackBar2 bars, and reads labels, edit texts, enabled states and painted pixels. Afterwards
 * the test checks RunEdit's result, whether the record's trim fields changed, and the collected
 * Messages. One test counts the process's threads to see the player's threads end on every way of
 * closing.
 */
#include "editing/WinTrim.h"

#include "editing/TrackBar.h"
#include "tests/editing/PlayerDialogTestSupport.h"
#include "tests/support/MediaGenerator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Trim times in the record are microseconds.
constexpr int64_t kSecond = 1000000;

// Threads of this process: the player's own come and go with its file.
size_t ThreadCount()
{
    // Each entry under /proc/self/task is one thread of this process, so counting the entries
    // gives the thread count on Linux.
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

class TrimDialogTest : public TPlayerDialogTest<TfrmTrim> {
protected:
    void MakeSuiteMedia() override
    {
        TMediaRecipe recipe = Video(160, 120, 10);
        recipe.FrameRate = "10";
        MakeMedia(recipe, Clip());
        // The blip reuses the clip's recipe with only the duration cut to 0.4 s, giving a file
        // shorter than one whole second.
        recipe.Duration = 0.4;
        MakeMedia(recipe, Blip());
    }
    static std::string Clip() { return Media->File("clip.mp4"); } // 10 s
    static std::string Blip() { return Media->File("blip.mp4"); } // 0.4 s

    void SetUp() override
    {
        // The base SetUp runs first, and the settings file is written after it, so every test
        // starts with mute=1.
        TPlayerDialogTest::SetUp();
        WriteFile(Settings, "[settings]\nmute=1\n");
    }

    // Start and length default to 0. With a 2 s start and length 0, Ok later stores 8 s, so a zero
    // length reaches the file's end.
    static TlvFilesRecord RecordOf(const std::string& file, int64_t trimStart = 0, int64_t trimLength = 0)
    {
        TlvFilesRecord record;
        record.SourceFile = file;
        record.TrimStart = trimStart;
        record.TrimLength = trimLength;
        return record;
    }

    static std::string Text(TfrmTrim& dialog, const char* name)
    {
        // Times sit in line edits and the other texts in labels, so the edit lookup comes first
        // and the label is the fallback.
        if (auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name)))
            return edit->text().toStdString();
        return NamedChild<QLabel>(dialog, name)->text().toStdString();
    }
    static bool Enabled(TfrmTrim& dialog, const char* name) { return NamedChild<QWidget>(dialog, name)->isEnabled(); }
    static void Click(TfrmTrim& dialog, const char* name)
    {
        QTest::mouseClick(NamedChild<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
    static void ClickBar(TfrmTrim& dialog, const char* name, int x)
    {
        // y 10 is the vertical middle of the dialog's 20-pixel bars.
        QTest::mouseClick(NamedChild<QWidget>(dialog, name), Qt::LeftButton, {}, QPoint(x, 10));
    }
    static bool Playing(TfrmTrim& dialog)
    {
        // lblTime stays empty until a playing time is shown, so any text within 10 s is taken as
        // playback having started.
        return QTest::qWaitFor([&] { return !Text(dialog, "lblTime").empty(); }, 10000);
    }
};

TEST_F(TrimDialogTest, ShowsTheStoredTrimAndCancelKeepsIt)
{
    TfrmTrim dialog;
    // A 2.5 s start and a 5 s length put the out-point at 7.5 s.
    TlvFilesRecord record = RecordOf(Clip(), 2500000, 5 * kSecond);
    const bool stored = RunEdit(dialog, record, [&] {
        EXPECT_EQ(dialog.windowTitle(), "Trim");
        EXPECT_EQ(Text(dialog, "lblPTS"), "0:00:10");
        EXPECT_EQ(Text(dialog, "edtStart"), "0:00:02");
        EXPECT_EQ(Text(dialog, "edtTrimLength"), "0:00:07") << "the out-point, 7.5 s rounded down";
        // The edits are read-only, and playback starts on open, so only Play is disabled among the
        // player buttons.
        EXPECT_FALSE(Enabled(dialog, "edtStart") || Enabled(dialog, "edtTrimLength"));
        auto* preview = NamedChild<TTrackBar2>(dialog, "trcPreview");
        // The preview bar has one step per whole second of the 10 s clip.
        EXPECT_EQ(preview->Max(), 10);
        EXPECT_TRUE(preview->isEnabled());
        EXPECT_FALSE(Enabled(dialog, "imgbtnPlay"));
        EXPECT_TRUE(Enabled(dialog, "imgbtnpause") && Enabled(dialog, "imgbtnStop"));
        EXPECT_EQ(NamedChild<QToolButton>(dialog, "imgbtnpause")->toolTip(), "Pause");

        // The markers at 2 s and 7 s of 10: pixels 164 and 575, the range between them orange.
        auto* bar = NamedChild<TTrackBar2>(dialog, "trcPosition");
        EXPECT_EQ(bar->geometry(), QRect(32, 473, 838, 20));
        const QImage picture = bar->grab().toImage();
        const int y = 2; // the thumbs' top on a 20-pixel bar
        // Pixels 4 below the thumbs' top at x 100 and 700 lie outside the range and show the bar's
        // blue, while x 370 lies between the markers and shows orange.
        EXPECT_EQ(picture.pixelColor(100, y + 4), QColor(0x20, 0x4b, 0x8b));
        EXPECT_EQ(picture.pixelColor(370, y + 4), QColor(0xff, 0x99, 0x00));
        EXPECT_EQ(picture.pixelColor(700, y + 4), QColor(0x20, 0x4b, 0x8b));
        EXPECT_EQ(picture.pixelColor(164 + 2, y + 12), QColor(0xe8, 0xf0, 0xff)) << "the in-marker's post";
        EXPECT_EQ(picture.pixelColor(575 + 11, y + 12), QColor(0xe8, 0xf0, 0xff)) << "the out-marker's post";

        EXPECT_TRUE(Playing(dialog));
        ClickBar(dialog, "trcPosition", 300); // moved, but not stored
        Click(dialog, "btnCancel");
    });
    // Cancel returns false and leaves both trim fields as given, even though a marker was moved.
    EXPECT_FALSE(stored);
    EXPECT_EQ(record.TrimStart, 2500000);
    EXPECT_EQ(record.TrimLength, 5 * kSecond);
}

TEST_F(TrimDialogTest, ClicksAndDragsMoveTheMarkersAndOkStoresThem)
{
    TfrmTrim dialog;
    TlvFilesRecord record = RecordOf(Clip());
    const bool stored = RunEdit(dialog, record, [&] {
        EXPECT_EQ(Text(dialog, "edtStart"), "0:00:00");
        EXPECT_EQ(Text(dialog, "edtTrimLength"), "0:00:10");
        auto* bar = NamedChild<TTrackBar2>(dialog, "trcPosition");
        auto* preview = NamedChild<TTrackBar2>(dialog, "trcPreview");

        // Left of the midpoint between the markers: the in-marker, to (300 - 8) / 838 of 10 s.
        ClickBar(dialog, "trcPosition", 300);
        // (300 - 8) * 10 / 838 = 3.48, shown as 3; the out-point stays at the end.
        EXPECT_EQ(Text(dialog, "edtStart"), "0:00:03");
        EXPECT_EQ(Text(dialog, "edtTrimLength"), "0:00:10");

        // Right of it: the out-marker, dragged from (700 - 8) / 822 to (600 - 8) / 822 of 10 s.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(700, 10));
        // The press alone already moves the out-marker: 692 * 10 / 822 = 8.4 gives 8, and the move
        // to 600 gives 592 * 10 / 822 = 7.2, so 7.
        EXPECT_EQ(Text(dialog, "edtTrimLength"), "0:00:08");
        QTest::mouseMove(bar, QPoint(600, 10));
        EXPECT_EQ(Text(dialog, "edtTrimLength"), "0:00:07") << "moved while the button is held";
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(600, 10));
        EXPECT_EQ(Text(dialog, "edtStart"), "0:00:03");
        EXPECT_EQ(Text(dialog, "edtTrimLength"), "0:00:07");
        EXPECT_EQ(preview->PositionL(), 7) << "the preview waits at the marker moved last";
        QTest::qWait(500);
        EXPECT_EQ(preview->PositionL(), 7) << "until the next release";

        Click(dialog, "btnOk");
        EXPECT_TRUE(Messages.Texts.empty());
    });
    // Ok stores start 3 s and length 7 - 3 = 4 s, in microseconds.
    EXPECT_TRUE(stored);
    EXPECT_EQ(record.TrimStart, 3 * kSecond);
    EXPECT_EQ(record.TrimLength, 4 * kSecond);
}

TEST_F(TrimDialogTest, ClickingThePreviewBarSeeks)
{
    TfrmTrim dialog;
    TlvFilesRecord record = RecordOf(Clip());
    RunEdit(dialog, record, [&] {
        ASSERT_TRUE(Playing(dialog));
        // (600 - 8) * 10 / (838 - 17): the bar's own thumb goes to 7 s and the release seeks there.
        ClickBar(dialog, "trcPreview", 600);
        // 592 * 10 / 821 = 7.2 gives value 7. The check accepts up to 10 s because playback
        // continues after the seek.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Text(dialog, "lblTime") >= "0:00:07" && Text(dialog, "lblTime") <= "0:00:10"; }, 5000))
            << Text(dialog, "lblTime");
    });
}

TEST_F(TrimDialogTest, CrossedMarkersAreRefusedUntilDefault)
{
    TfrmTrim dialog;
    // A 6 s start and 1 s length put the markers at 6 * 822 / 10 = 493 and 575.
    TlvFilesRecord record = RecordOf(Clip(), 6 * kSecond, kSecond);
    const bool stored = RunEdit(dialog, record, [&] {
        // Markers at 493 and 575: a click at 540 puts the out-point back to 6 s, on the in-point.
        ClickBar(dialog, "trcPosition", 540);
        // (540 - 8) * 10 / 822 = 6.47 gives 6, equal to the in-point.
        ASSERT_EQ(Text(dialog, "edtTrimLength"), "0:00:06");
        Click(dialog, "btnOk");
        // Ok with crossed markers keeps the dialog open and adds exactly one message.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Messages.Texts, std::vector<std::string>{"The end of the trim must come after its start."});

        // Default shows the whole file in the precise form with milliseconds; the generated clip's
        // exact length may fall on either side of 10 s, hence the pattern.
        Click(dialog, "btnDefault");
        EXPECT_EQ(Text(dialog, "edtStart"), "00:00:00");
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^00:00:(09|10)\\.\\d{3}$"))
                        .match(QString::fromStdString(Text(dialog, "edtTrimLength")))
                        .hasMatch())
            << Text(dialog, "edtTrimLength");
        Click(dialog, "btnOk");
    });
    // After Default, Ok stores 0 and 0 for the whole file, and Messages still holds only the first
    // refusal.
    EXPECT_TRUE(stored);
    EXPECT_EQ(record.TrimStart, 0);
    EXPECT_EQ(record.TrimLength, 0);
    EXPECT_EQ(Messages.Texts.size(), 1U);
}

TEST_F(TrimDialogTest, PlayPauseAndStopDriveThePlayer)
{
    TfrmTrim dialog;
    TlvFilesRecord record = RecordOf(Clip(), 4 * kSecond, 2 * kSecond);
    RunEdit(dialog, record, [&] {
        ASSERT_TRUE(Playing(dialog));
        // Pause enables Play and keeps Stop; Play then resumes and swaps them back.
        Click(dialog, "imgbtnpause");
        EXPECT_TRUE(Enabled(dialog, "imgbtnPlay") && Enabled(dialog, "imgbtnStop"));
        EXPECT_FALSE(Enabled(dialog, "imgbtnpause"));
        Click(dialog, "imgbtnPlay");
        EXPECT_FALSE(Enabled(dialog, "imgbtnPlay"));
        EXPECT_TRUE(Enabled(dialog, "imgbtnpause"));

        // Stop resets both time labels to 00:00:00 and disables everything but Play, including the
        // preview bar, whose thumb returns to 0.
        Click(dialog, "imgbtnStop");
        EXPECT_EQ(Text(dialog, "lblTime"), "00:00:00");
        EXPECT_EQ(Text(dialog, "lblPTS"), "00:00:00");
        EXPECT_TRUE(Enabled(dialog, "imgbtnPlay"));
        EXPECT_FALSE(Enabled(dialog, "imgbtnpause") || Enabled(dialog, "imgbtnStop") ||
                     Enabled(dialog, "trcPreview"));
        EXPECT_EQ(NamedChild<TTrackBar2>(dialog, "trcPreview")->PositionL(), 0);

        // Play after Stop opens the file again; the markers stay.
        Click(dialog, "imgbtnPlay");
        // lblPTS back at 0:00:10 shows the file was opened again, while the record's 4 s start and
        // 6 s out-point are still shown.
        EXPECT_EQ(Text(dialog, "lblPTS"), "0:00:10");
        EXPECT_TRUE(Enabled(dialog, "imgbtnpause") && Enabled(dialog, "imgbtnStop") && Enabled(dialog, "trcPreview"));
        EXPECT_EQ(Text(dialog, "edtStart"), "0:00:04");
        EXPECT_EQ(Text(dialog, "edtTrimLength"), "0:00:06");
    });
}

TEST_F(TrimDialogTest, EveryWayOfClosingEndsThePlayersThreads)
{
    // Each case names one way to close the dialog and whether RunEdit should report the record
    // stored.
    struct TCase {
        const char* Name;
        std::function<void(TfrmTrim&)> Close;
        bool Stored;
    };
    const std::vector<TCase> cases = {
        {"Cancel", [](TfrmTrim& d) { Click(d, "btnCancel"); }, false},
        {"title bar", [](TfrmTrim& d) { d.close(); }, false},
        {"Escape", [](TfrmTrim& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"Ok", [](TfrmTrim& d) { Click(d, "btnOk"); }, true},
    };
    // One dialog for every use, as the main window keeps it.
    TfrmTrim dialog;
    TlvFilesRecord warmUp = RecordOf(Clip());
    RunEdit(dialog, warmUp, [&] { Playing(dialog); }); // libraries and the window system start their own
    // The count is taken after the warm-up dialog has closed, so it includes no player threads,
    // only those that stay for the process's life.
    const size_t idle = ThreadCount();
    for (const TCase& c : cases) {
        TlvFilesRecord record = RecordOf(Clip(), 2 * kSecond, 0);
        const bool stored = RunEdit(dialog, record, [&] {
            EXPECT_TRUE(Playing(dialog)) << c.Name;
            // While playing, the player's threads lift the count above idle; after each close it
            // must fall back exactly to idle.
            EXPECT_GT(ThreadCount(), idle) << c.Name;
            c.Close(dialog);
        });
        EXPECT_EQ(stored, c.Stored) << c.Name;
        EXPECT_EQ(ThreadCount(), idle) << c.Name;
        EXPECT_EQ(record.TrimStart, 2 * kSecond) << c.Name;
        // A 2 s start with length 0 runs to the 10 s end, so Ok stores 8 s, while the three other
        // ways leave the record's 0.
        EXPECT_EQ(record.TrimLength, c.Stored ? 8 * kSecond : 0) << c.Name;
    }
}

TEST_F(TrimDialogTest, AFileThatCannotBeOpenedLeavesTheDialogUsable)
{
    TfrmTrim dialog;
    // A 3.2 s start on a file that does not exist.
    TlvFilesRecord missing = RecordOf(Media->File("missing.mp4"), 3200000, 0);
    const bool stored = RunEdit(dialog, missing, [&] {
        EXPECT_EQ(Text(dialog, "lblPTS"), "");
        // The start still shows from the record, 3.2 s as 0:00:03, though no length is known.
        EXPECT_EQ(Text(dialog, "edtStart"), "0:00:03");
        EXPECT_TRUE(Enabled(dialog, "imgbtnPlay") && Enabled(dialog, "btnOk") && Enabled(dialog, "btnCancel"));
        EXPECT_FALSE(Enabled(dialog, "imgbtnpause") || Enabled(dialog, "imgbtnStop") ||
                     Enabled(dialog, "trcPreview") || Enabled(dialog, "trcPosition") || Enabled(dialog, "btnDefault"));
        Click(dialog, "imgbtnPlay"); // tries again, quietly
        EXPECT_TRUE(Enabled(dialog, "imgbtnPlay"));
        Click(dialog, "btnOk");
    });
    EXPECT_FALSE(stored) << "nothing is known of the file to trim it by";
    // Ok stores nothing, since no length is known: both trim fields stay as given, with no
    // message.
    EXPECT_EQ(missing.TrimStart, 3200000);
    EXPECT_EQ(missing.TrimLength, 0);
    EXPECT_TRUE(Messages.Texts.empty());

    // The same dialog then opens a good file as usual.
    TlvFilesRecord good = RecordOf(Clip());
    // A new RunEdit on the same dialog enables the position bar, Default and Stop again, so the
    // failed open leaves no state behind.
    RunEdit(dialog, good, [&] {
        EXPECT_EQ(Text(dialog, "lblPTS"), "0:00:10");
        EXPECT_TRUE(Enabled(dialog, "trcPosition") && Enabled(dialog, "btnDefault") && Enabled(dialog, "imgbtnStop"));
    });
}

TEST_F(TrimDialogTest, AFileShorterThanASecondIsKeptWhole)
{
    TfrmTrim dialog;
    TlvFilesRecord record = RecordOf(Blip(), kSecond, 2 * kSecond);
    const bool stored = RunEdit(dialog, record, [&] {
        // The 0.4 s length shows as 0:00:00 in whole seconds.
        EXPECT_EQ(Text(dialog, "lblPTS"), "0:00:00");
        ClickBar(dialog, "trcPosition", 600);
        // Paints the position bar after the click, with its markers on a zero-second range.
        NamedChild<QWidget>(dialog, "trcPosition")->grab();
        Click(dialog, "btnOk");
    });
    // Ok stores 0 and 0, the whole file, dropping the record's 1 s and 2 s without a message.
    EXPECT_TRUE(stored);
    EXPECT_EQ(record.TrimStart, 0);
    EXPECT_EQ(record.TrimLength, 0);
    EXPECT_TRUE(Messages.Texts.empty());
}

} // namespace
