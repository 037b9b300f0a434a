/*
 * Checks the file-information dialog TfrmFileInfo: its fixed caption, size and control captions,
 * that Fill puts each TFileInfoFields value into its own control, that ShowFile reads a real file
 * and shows it modally, and that the texts fit their controls. Controls are found by object name,
 * so these tests depend on those names as they stand. The media files are made once per suite in a
 * shared temporary folder and removed after the last test. One dialog is reused across files to
 * prove that values from an earlier file are cleared.
 */
#include "media/WinFileInfo.h"

#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The eleven controls that show values: two labels followed by nine line edits; AllShown keys its
// map by these names, so their order has no effect on comparisons.
const char* const kValueNames[] = {"lblSourceName",  "lblFileLength",   "edtFormat",
                                   "edtResloution",  "edtBitRate",      "edtFrameRate",
                                   "edtTotalFrame",  "edtAudioForamt",  "edtAudioBitRate",
                                   "edtSampleRate",  "edtChannel"};

// Tries a label first, then a line edit; a name matching neither yields "<missing>", so a renamed
// control shows up as a failed comparison rather than a null dereference.
QString Shown(const TfrmFileInfo& form, const char* name)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto* label = form.findChild<QLabel*>(objectName))
        return label->text();
    auto* field = form.findChild<QLineEdit*>(objectName);
    return field ? field->text() : QStringLiteral("<missing>");
}

// Collects every value control's text, so whole-dialog contents can be compared with one
// EXPECT_EQ.
std::map<std::string, std::string> AllShown(const TfrmFileInfo& form)
{
    std::map<std::string, std::string> shown;
    for (const char* name : kValueNames)
        shown[name] = Shown(form, name).toStdString();
    return shown;
}

class FileInfoDialogTest : public ::testing::Test {
protected:
    // both.mp4 uses the default recipe, sound.mp3 has no video and is encoded with libmp3lame, and
    // empty.mp4 has zero bytes so it cannot be read.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)) << FFmpegLoader().LastError();
        s_Folder = std::make_unique<TTempDir>();
        MakeMedia(TMediaRecipe{}, s_Folder->File("both.mp4"));
        TMediaRecipe sound;
        sound.Video = false;
        sound.AudioCodec = "libmp3lame";
        MakeMedia(sound, s_Folder->File("sound.mp3"));
        WriteFile(s_Folder->File("empty.mp4"), "");
    }
    static void TearDownTestSuite() { s_Folder.reset(); }

    // Shows the file modally and answers "&Ok", keeping what the dialog showed.
    static std::map<std::string, std::string> ShowAndClose(TfrmFileInfo& form, const std::string& path)
    {
        std::map<std::string, std::string> shown;
        bool wasVisible = false;
        // ShowFile blocks in the dialog's modal loop, so reading and clicking are queued with a
        // zero timer that fires inside that loop while the dialog is on screen.
        QTimer::singleShot(0, &form, [&] {
            wasVisible = form.isVisible();
            shown = AllShown(form);
            // btn1 is the "&Ok" button; clicking it ends the modal loop and lets ShowFile return.
            form.findChild<QPushButton*>(QStringLiteral("btn1"))->click();
        });
        form.ShowFile(path);
        EXPECT_TRUE(wasVisible);
        // Not visible after return confirms the click closed the dialog.
        EXPECT_FALSE(form.isVisible());
        return shown;
    }

    static std::unique_ptr<TTempDir> s_Folder;
};
std::unique_ptr<TTempDir> FileInfoDialogTest::s_Folder;

TEST_F(FileInfoDialogTest, CaptionSizeAndControls)
{
    TfrmFileInfo form;
    EXPECT_EQ(form.windowTitle(), "File infomation");
    EXPECT_EQ(form.size(), QSize(420, 460));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btn1"))->text(), "&Ok");

    // Expected title and captions of each group box, in the order findChildren returns its labels;
    // the list comparison needs both the count and the order to match.
    struct Group {
        const char* Name;
        const char* Title;
        QStringList Captions;
    } groups[] = {
        {"grpbx1", "Video ", {"Format:", "Resloution:", "Bit Rate:", "Frame Rate:", "Total Frame:"}},
        {"grpbx2", "Audio", {"Format:", "Bit Rate:", "Sample Rate:", "Channel:"}},
    };
    for (const Group& group : groups) {
        auto* box = form.findChild<QGroupBox*>(QString::fromLatin1(group.Name));
        ASSERT_NE(box, nullptr) << group.Name;
        EXPECT_EQ(box->title(), group.Title);
        QStringList captions;
        for (const QLabel* label : box->findChildren<QLabel*>())
            captions << label->text();
        EXPECT_EQ(captions, group.Captions);
        // Every line edit inside either group box has to be read-only.
        for (QLineEdit* field : box->findChildren<QLineEdit*>())
            EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
    }
    QStringList topCaptions;
    // Keeps only labels whose parent widget's parent is the form; only the presence of the two
    // captions among them is checked.
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (label->parentWidget()->parentWidget() == &form)
            topCaptions << label->text();
    EXPECT_TRUE(topCaptions.contains("File Name:"));
    EXPECT_TRUE(topCaptions.contains("Duration:"));
}

TEST_F(FileInfoDialogTest, EachFieldShowsItsText)
{
    TfrmFileInfo form;
    // Each value is distinct, so a value placed in the wrong control shows as a mismatch.
    form.Fill({.Path = "/v/a.mp4",
               .SourceName = "/v/a.mp4",
               .FileLength = "1.000 Second",
               .Format = "avi",
               .Resolution = "320x240",
               .BitRate = "600000",
               .FrameRate = "25",
               .TotalFrame = "250",
               .AudioFormat = "mp3",
               .AudioBitRate = "128000",
               .SampleRate = "44100",
               .Channel = "2"});
    const std::map<std::string, std::string> expected = {
        {"lblSourceName", "/v/a.mp4"}, {"lblFileLength", "1.000 Second"}, {"edtFormat", "avi"},
        {"edtResloution", "320x240"}, {"edtBitRate", "600000"},           {"edtFrameRate", "25"},
        {"edtTotalFrame", "250"},      {"edtAudioForamt", "mp3"},         {"edtAudioBitRate", "128000"},
        {"edtSampleRate", "44100"},    {"edtChannel", "2"}};
    EXPECT_EQ(AllShown(form), expected);
}

TEST_F(FileInfoDialogTest, ReusedForFilesWithAndWithoutPictureAndForOneItCannotRead)
{
    TfrmFileInfo form;
    const std::string both = s_Folder->File("both.mp4");
    // The same form serves all three files in turn.
    std::map<std::string, std::string> shown = ShowAndClose(form, both);
    EXPECT_EQ(shown["lblSourceName"], both);
    EXPECT_EQ(shown["edtResloution"], "320x240");
    EXPECT_EQ(shown["edtFrameRate"], "25");
    EXPECT_EQ(shown["edtTotalFrame"], "25");
    EXPECT_EQ(shown["edtSampleRate"], "44100");
    EXPECT_EQ(shown["edtChannel"], "2");
    EXPECT_EQ(shown["edtAudioForamt"], "aac (LC) (mp4a / 0x6134706D)");

    // Nothing of the previous file stays: the audio-only file shows no video part.
    const std::string sound = s_Folder->File("sound.mp3");
    // After a file with video, the audio-only file must leave all five video fields empty.
    shown = ShowAndClose(form, sound);
    EXPECT_EQ(shown["lblSourceName"], sound);
    EXPECT_NE(shown["lblFileLength"], "");
    EXPECT_EQ(shown["edtAudioForamt"], "mp3");
    for (const char* video : {"edtFormat", "edtResloution", "edtBitRate", "edtFrameRate", "edtTotalFrame"})
        EXPECT_EQ(shown[video], "") << video;

    const std::string empty = s_Folder->File("empty.mp4");
    // For the unreadable file every control is blank except lblSourceName, which still holds the
    // path.
    shown = ShowAndClose(form, empty);
    std::map<std::string, std::string> blank;
    for (const char* name : kValueNames)
        blank[name] = "";
    blank["lblSourceName"] = empty;
    EXPECT_EQ(shown, blank);
    // The tooltip holds the path, a line break and then the reason, which itself begins with the
    // path and ": ".
    const QString why = form.findChild<QLabel*>(QStringLiteral("lblSourceName"))->toolTip();
    EXPECT_TRUE(why.startsWith(QString::fromStdString(empty + "\n" + empty + ": "))) << why.toStdString();
}

// Writes /tmp/tarnwick-file-info.png to look at; every text must fit its control.
TEST_F(FileInfoDialogTest, TextsFitTheirControls)
{
    // The long name with spaces makes ShortSourceName's 46-character limit apply.
    const std::string path = s_Folder->File("a rather long name of a holiday video clip.mp4");
    TMediaRecipe large;
    // A 1920x1080 libx264 clip at 30000/1001 gives the longest texts the fields are likely to
    // hold.
    large.VideoCodec = "libx264";
    large.Width = 1920;
    large.Height = 1080;
    large.FrameRate = "30000/1001";
    large.Duration = 0.5;
    MakeMedia(large, path);
    TfrmFileInfo form;
    form.Fill(ReadFileInfo(path));
    // Showing the form applies its layout, so the widths and geometry checked below are real; grab
    // saves the image named above.
    form.show();
    form.grab().save(QStringLiteral("/tmp/tarnwick-file-info.png"));

    for (const QLabel* label : form.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    }
    for (const QLineEdit* field : form.findChildren<QLineEdit*>()) {
        SCOPED_TRACE(field->objectName().toStdString());
        // This clip has both video and audio, so no field may be empty here.
        EXPECT_FALSE(field->text().isEmpty());
        // Strictly less than the content width minus 8 pixels leaves room around the text inside
        // the edit's frame.
        EXPECT_LT(field->fontMetrics().horizontalAdvance(field->text()), field->contentsRect().width() - 8);
    }
    const QLabel* name = form.findChild<QLabel*>(QStringLiteral("lblSourceName"));
    // Either the short name fits as it is, or the path loses its middle; which one
    // depends on the desktop's font.
    const bool shortNameShown = name->text().toStdString() == ShortSourceName(path);
    EXPECT_TRUE(shortNameShown || name->text().endsWith("clip.mp4")) << name->text().toStdString();
    // The tooltip always carries the full, unshortened path.
    EXPECT_EQ(name->toolTip().toStdString(), path);
    const QPushButton* ok = form.findChild<QPushButton*>(QStringLiteral("btn1"));
    EXPECT_LE(ok->geometry().bottom(), form.height());
    form.close();
}

} // namespace
