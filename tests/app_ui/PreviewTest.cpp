#include "MainWindowDriver.h"

#include "core/IniFile.h"
#include "editing/TrackBar.h"
#include "join/FileQueue.h"
#include "media/PlayerView.h"

#include <QLabel>
#include <QToolButton>

#include <filesystem>

namespace tarnwick::test {
namespace {

class PreviewTest : public TMainWindowTest {
protected:
    QString Text(const char* label) { return Control<QLabel>(*Window, label)->text(); }
};

TEST_F(PreviewTest, TheSelectedRowPlaysToItsEndAndRewinds)
{
    const TClips& clips = TClips::Get();
    Add({clips.Path("alpha.mp4"), clips.Path("bravo.mp4")});
    Select({1});
    EXPECT_TRUE(Enabled("imgbtnPlay"));
    EXPECT_FALSE(Enabled("imgbtnStop"));

    Click("imgbtnPlay");
    EXPECT_FALSE(Enabled("imgbtnPlay"));
    EXPECT_TRUE(Enabled("imgbtnPause") && Enabled("imgbtnStop") && Enabled("imgbtnSnap"));
    EXPECT_TRUE(Enabled("imgbtnPre"));
    EXPECT_FALSE(Enabled("imgbtnNext")) << "the last row has no next";
    ASSERT_TRUE(WaitUntil([this] { return Text("lblPTS") == "0:00:01"; }, 10000));
    auto* view = Control<TPlayerView>(*Window, "pan1");
    ASSERT_TRUE(WaitUntil([view] { return view->Picture() != nullptr; }, 10000)) << "a picture is shown";

    // A snapshot of what is shown, into the snapshot folder, which then opens.
    Click("imgbtnSnap");
    EXPECT_EQ(QImage(QString::fromStdString(Output() + "Snapshot_full.bmp")).size(), QSize(160, 120));
    EXPECT_EQ(QImage(QString::fromStdString(Output() + "Snapshot_small.jpg")).size(), QSize(370, 240));
    EXPECT_EQ(Shell.OpenedFolders, std::vector<std::string>{Output()});

    // The end: rewound and paused, the controls as stopped.
    ASSERT_TRUE(WaitUntil([this] { return Enabled("imgbtnPlay"); }, 15000));
    EXPECT_FALSE(Enabled("imgbtnStop") || Enabled("imgbtnPause") || Enabled("imgbtnSnap"));
    EXPECT_EQ(Text("lblTime"), "00:00:00");
    EXPECT_EQ(Text("lblPTS"), "00:00:00");
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(PreviewTest, PlayOnAnEmptyListAddsThenPlaysAndStartStopsIt)
{
    const TClips& clips = TClips::Get();
    Window->SetFileChooser([&] { return std::vector<std::string>{clips.Path("long.mp4")}; });
    Click("imgbtnPlay");
    ASSERT_TRUE(WaitUntil([this] { return !Window->Adding() && Enabled("imgbtnStop"); }, 15000));
    ASSERT_TRUE(WaitUntil([this] { return Text("lblPTS") == "0:00:30"; }, 10000));

    Click("imgbtnPause");
    EXPECT_TRUE(Enabled("imgbtnPlay") && Enabled("imgbtnStop"));
    EXPECT_FALSE(Enabled("imgbtnPause"));
    Click("imgbtnPlay"); // resumes
    EXPECT_TRUE(Enabled("imgbtnPause"));

    // Start stops the preview first.
    Click("btnStartBelow");
    EXPECT_TRUE(Enabled("imgbtnPlay"));
    EXPECT_FALSE(Enabled("imgbtnStop"));
    EXPECT_EQ(Text("lblPTS"), "00:00:00");
}

TEST_F(PreviewTest, VolumeAndMuteAreStored)
{
    auto* volume = Control<TTrackBar2>(*Window, "trcVolume");
    volume->SetPositionL(100);
    Click("imgbtnMute");
    TIniFile settings(SettingsFile());
    EXPECT_EQ(settings.ReadInteger("settings", "volume", -1), 100);
    EXPECT_EQ(settings.ReadInteger("settings", "mute", -1), 1);
    Click("imgbtnMute");
    EXPECT_EQ(settings.ReadInteger("settings", "mute", -1), 0);
}

} // namespace
} // namespace tarnwick::test
