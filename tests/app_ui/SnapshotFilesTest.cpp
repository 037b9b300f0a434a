#include "UiTestSupport.h"

#include "app/SnapshotFiles.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <filesystem>

namespace tarnwick::test {
namespace {

using SnapshotFilesTest = TUiTest;

QImage Picture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    return picture;
}

TEST_F(SnapshotFilesTest, WritesTheFilesTheSettingsAskFor)
{
    const struct {
        const char *Full, *Small, *Bmp, *Jpg;
        std::vector<std::string> Files;
    } cases[] = {
        {"1", "1", "1", "1", {"Snapshot_full.bmp", "Snapshot_full.jpg", "Snapshot_small.bmp", "Snapshot_small.jpg"}},
        {"1", "1", "1", "0", {"Snapshot_full.bmp", "Snapshot_small.bmp"}},
        {"1", "0", "1", "1", {"Snapshot_full.bmp", "Snapshot_full.jpg"}},
        {"1", "yes", "0", "1", {"Snapshot_full.jpg"}}, // only "1" counts
    };
    for (const auto& c : cases) {
        TTempDir folder;
        TIniFile settings(folder.File("tarnwick.ini"));
        settings.WriteString("settings", "SnapOutPutDir", folder.File("snaps"));
        settings.WriteString("settings", "snapFullSize", c.Full);
        settings.WriteString("settings", "snapSmallSize", c.Small);
        settings.WriteString("settings", "snapBmp", c.Bmp);
        settings.WriteString("settings", "snapJpg", c.Jpg);
        EXPECT_EQ(SaveSnapshotPictures(Picture(64, 48), Picture(32, 24), settings.FileName(), Messages),
                  folder.File("snaps") + "/");
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("snaps")))
            written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.Files);
    }
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(SnapshotFilesTest, PicturesKeepTheirSizeAndTheJpegQualityCounts)
{
    TTempDir folder;
    TIniFile settings(folder.File("tarnwick.ini"));
    settings.WriteString("settings", "SnapOutPutDir", folder.Path());
    const auto jpegSize = [&](int quality) {
        settings.WriteInteger("settings", "jpgCmp", quality);
        SaveSnapshotPictures(Picture(320, 240), Picture(160, 120), settings.FileName(), Messages);
        return std::filesystem::file_size(folder.File("Snapshot_full.jpg"));
    };
    EXPECT_LT(jpegSize(10), jpegSize(95));
    const QImage full(QString::fromStdString(folder.File("Snapshot_full.bmp")));
    const QImage small(QString::fromStdString(folder.File("Snapshot_small.bmp")));
    EXPECT_EQ(full.size(), QSize(320, 240));
    EXPECT_EQ(small.size(), QSize(160, 120));
    const std::string bmp = ReadFile(folder.File("Snapshot_full.bmp"));
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(bmp[28], 24) << "24 bits per pixel";
}

TEST_F(SnapshotFilesTest, AFolderThatCannotBeMadeFallsBackAndTheWriteFailsLoudly)
{
    TTempDir folder;
    TIniFile settings(folder.File("tarnwick.ini"));
    WriteFile(folder.File("a file"), "x");
    settings.WriteString("settings", "SnapOutPutDir", folder.File("a file/snaps"));
    EXPECT_THROW(SaveSnapshotPictures(Picture(8, 8), Picture(4, 4), settings.FileName(), Messages), std::runtime_error);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "Cannot create output directory:" + folder.File("a file/snaps") +
                                          ".It will create default directory " + Home() + "/Videos/Tarnwick!");
    EXPECT_EQ(settings.ReadString("settings", "SnapOutPutDir", ""), Home() + "/Videos/Tarnwick");
    EXPECT_TRUE(std::filesystem::is_directory(Home() + "/Videos/Tarnwick"));
}

} // namespace
} // namespace tarnwick::test
