/*
 * Drives the crop dialog end to end on real clips through TPlayerDialogTest. Each test fills
 * Record, opens the dialog with Edit, works its controls by object name inside the lambda, then
 * checks Edit's result and the fields left in Record. MakeSuiteMedia writes the clips the tests
 * open: a still split into red and blue halves, a sideways clip turned by a quarter-turn matrix, a
 * tone with no picture, and a text file named like a video. Pixel checks grab a pane widget and
 * compare its pixels with kPaneColour, the colour of an empty pane, using Near's per-channel
 * tolerance.
 */
#include "editing/WinCrop.h"

#include "core/IniFile.h"
#include "editing/RectTracker.h"
#include "editing/TrackBar.h"
#include "tests/editing/PlayerDialogTestSupport.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/PhoneClips.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The fields the dialog may write.
auto Stored(const TlvFilesRecord& r)
{
    // Packing the fields into one tuple lets a test compare every field the dialog may write in a
    // single EXPECT_EQ. SourceFile is left out, so only the edited fields take part.
    return std::tuple(r.ViewCropUp, r.ViewCropLeft, r.ViewCropDown, r.ViewCropRight, r.CropTop, r.CropLeft,
                      r.CropBottom, r.CropRight, r.ZoomMode, r.ZoomChosen, r.Brightness, r.Contrast, r.Saturation,
                      r.Exposure, r.ProcessText, r.ProcessImage);
}

// A record's crop margins, up, left, down and right: those over the preview, then the source's.
auto ViewCrop(TlvFilesRecord& r) { return std::tie(r.ViewCropUp, r.ViewCropLeft, r.ViewCropDown, r.ViewCropRight); }
// Both return tuples of references made by std::tie. Assigning a four-value tuple to
// ViewCrop(Record) therefore writes all four fields at once, and comparing the result with a tuple
// reads them.
auto SourceCrop(TlvFilesRecord& r) { return std::tie(r.CropTop, r.CropLeft, r.CropBottom, r.CropRight); }

// WaitPicture and DrawnPart treat only an exact match with this colour, at tolerance 0, as the
// pane's unpainted background.
const QColor kPaneColour(0xA6, 0xCA, 0xF0);

// Each channel is checked on its own. With the default of 40, a red read back as (230, 20, 20)
// still counts as Qt::red. A tolerance of 0 asks for an exact match.
bool Near(QRgb pixel, QColor colour, int tolerance = 40)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Record, Media, Settings, Edit, Control, WaitPlaying and MakeMedia come from TPlayerDialogTest.
class CropDialogTest : public TPlayerDialogTest<TfrmCrop> {
protected:
    void MakeSuiteMedia() override
    {
        // A still picture: red on the left half, blue on the right.
        TMediaRecipe halves = Video(640, 480, 6);
        // drawbox fills columns 0 to 319 red and 320 to 639 blue. The middle of each half
        // therefore has a known colour in any pane that shows the whole frame.
        halves.ExtraArguments = {"-vf", "drawbox=x=0:y=0:w=320:h=480:color=red:t=fill,"
                                        "drawbox=x=320:y=0:w=320:h=480:color=blue:t=fill"};
        MakeMedia(halves, Media->File("halves.mp4"));
        // A phone's portrait clip: stored sideways, red over blue, and turned a quarter clockwise to show
        // blue on the left and red on the right of an upright picture.
        TMediaRecipe sideways = halves;
        sideways.ExtraArguments = {"-vf", "drawbox=x=0:y=0:w=640:h=240:color=red:t=fill,"
                                          "drawbox=x=0:y=240:w=640:h=240:color=blue:t=fill"};
        MakeMedia(sideways, Media->File("sideways.mp4"));
        // portrait.mp4 holds the same sideways pixels as sideways.mp4, with TurnMatrix(90, false)
        // added. The portrait test expects an upright 3:4 picture, so the dialog has to apply the
        // turn itself.
        WriteWithDisplayMatrix(Media->File("sideways.mp4"), Media->File("portrait.mp4"), TurnMatrix(90, false));
        // The tone has audio only and lasts 6 seconds. The audio-only test expects lblPTS to show
        // this length as 0:00:06.
        TMediaRecipe tone;
        tone.Video = false;
        tone.AudioCodec = "pcm_s16le";
        tone.Duration = 6;
        MakeMedia(tone, Media->File("tone.wav"));
        // This file is plain text under a media name. It is used by the test in which opening the
        // file fails.
        WriteFile(Media->File("broken.mp4"), "not a media file at all");
    }

    void SetUp() override
    {
        TPlayerDialogTest::SetUp();
        // Every test opens the red and blue halves clip unless it sets SourceFile itself after
        // this.
        Record.SourceFile = Media->File("halves.mp4");
    }

    // The margins the dialog shows, up, left, down and right.
    std::tuple<int, int, int, int> ShownMargins() const
    {
        // The spin boxes are read in the same up, left, down, right order as ViewCrop, so the
        // result compares directly with a margin tuple.
        return {Control<QSpinBox>("spedUp")->value(), Control<QSpinBox>("spedLeft")->value(),
                Control<QSpinBox>("spedDown")->value(), Control<QSpinBox>("spedRight")->value()};
    }

    // A pane has been painted with a frame.
    bool WaitPicture(const char* pane) const
    {
        // Polls for up to 15000 ms. It returns false if the pane never paints, and the tests turn
        // that into an ASSERT failure for the row.
        return QTest::qWaitFor(
            [&] {
                const QImage image = Control<QWidget>(pane)->grab().toImage();
                // Only the centre pixel is sampled. Any exact difference from the background there
                // counts as a painted frame.
                return !Near(image.pixel(image.width() / 2, image.height() / 2), kPaneColour, 0);
            },
            15000);
    }

    // Drags with the left button, positions in the dialog's coordinates, each handed to the
    // rectangle where it is at that moment.
    void Drag(QPoint from, QPoint to) const
    {
        auto* tracker = Control<TRectTracker>("RectTracker");
        // The press lands at `from`, mapped into the tracker's own coordinates as it stands at
        // that moment.
        QTest::mousePress(tracker, Qt::LeftButton, {}, tracker->mapFromParent(from));
        // QPoint division rounds each coordinate, so four equal steps may miss `to`. For example,
        // (30, 10) / 4 becomes (8, 3), and four of those reach (32, 12). For this reason the last
        // move goes to `to` exactly.
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(tracker, tracker->mapFromParent(i == 4 ? to : from + step * i));
        QTest::mouseRelease(tracker, Qt::LeftButton, {}, tracker->mapFromParent(to));
    }
};

TEST_F(CropDialogTest, OpeningShowsTheStoredEditsAndCancelKeepsThem)
{
    // The margins are 30 up, 40 left, 20 down and 10 right, over the 404 x 303 fitted preview.
    ViewCrop(Record) = std::tuple(30, 40, 20, 10);
    SourceCrop(Record) = std::tuple(48, 62, 30, 14);
    Record.Brightness = 300;
    Record.Contrast = -20;
    Record.Saturation = 100;
    Record.Exposure = 40;
    Record.ProcessText = true;
    Record.ZoomMode = "pan";
    // The copy is taken before the dialog opens, so the check after Cancel can compare every
    // writable field.
    const TlvFilesRecord before = Record;
    // The lambda runs while the dialog is open. The tests read Edit's result as whether the dialog
    // stored its choice in Record.
    const bool stored = Edit([&] {
        EXPECT_EQ(Dialog->windowTitle(), "Crop");
        ASSERT_TRUE(WaitPlaying());
        EXPECT_EQ(ShownMargins(), std::tuple(30, 40, 20, 10));
        EXPECT_TRUE(Control<QSpinBox>("spedUp")->isReadOnly()) << "the rectangle sets the margins";
        // The 640 x 480 picture is drawn 404 x 303 at 8 pixels into the pane.
        const QRect pane = Control<QWidget>("imgPreview")->geometry();
        // The 640 x 480 frame fits by height: 303 high and 303 x 640 / 480 = 404 wide. That leaves
        // (420 - 404) / 2 = 8 pixels on each side of the pane.
        EXPECT_EQ(pane.size(), QSize(420, 303));
        auto* tracker = Control<TRectTracker>("RectTracker");
        EXPECT_TRUE(tracker->isVisible());
        // The rectangle is the fitted picture less the margins. Its left is 8 + 40, its top is 30,
        // its width is 404 - 40 - 10 = 354 and its height is 303 - 30 - 20 = 253.
        EXPECT_EQ(tracker->geometry(), QRect(pane.x() + 8 + 40, pane.y() + 30, 404 - 50, 303 - 50));
        const std::pair<const char*, int> effects[] = {
            {"Brightness", 300}, {"Contrast", -20}, {"Saturation", 100}, {"Exposure", 40}};
        for (const auto& [name, value] : effects) {
            // Each effect has a slider trcX and a spin box spedtX, and both must show the stored
            // value.
            EXPECT_EQ(Control<QSlider>(("trc" + std::string(name)).c_str())->value(), value) << name;
            EXPECT_EQ(Control<QSpinBox>(("spedt" + std::string(name)).c_str())->value(), value) << name;
        }
        auto* tabs = Control<QTabWidget>("pgcEdit");
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Effect");
        // The stored keyword "pan" selects index 2, the Pan and Scan entry, just as ZoomIndexOf
        // maps it.
        EXPECT_EQ(Control<QComboBox>("cmbZoom")->currentText(), "Pan and Scan");

        // Everything changed, then cancelled.
        Drag(tracker->geometry().center(), tracker->geometry().center() + QPoint(20, 10));
        Control<QSlider>("trcContrast")->setValue(50);
        Control<QPushButton>("btnEffectReset")->click();
        auto* zoom = Control<QComboBox>("cmbZoom");
        zoom->setCurrentIndex(0);
        // QComboBox::setCurrentIndex does not emit activated, so the test emits it to stand for a
        // user's pick. That pick is what later sets ZoomChosen.
        emit zoom->activated(0);
        Control<QPushButton>("btnCancel")->click();
    });
    EXPECT_FALSE(stored);
    // After Cancel, no writable field differs, even though the crop, effects and zoom were all
    // changed.
    EXPECT_EQ(Stored(Record), Stored(before));
}

TEST_F(CropDialogTest, DraggingTheRectangleStoresEvenSourceMargins)
{
    const bool stored = Edit([&] {
        ASSERT_TRUE(WaitPlaying());
        auto* tracker = Control<TRectTracker>("RectTracker");
        const QRect whole = tracker->geometry();
        // The top-left handle, 40 to the right and 30 down.
        Drag(whole.topLeft() + QPoint(2, 2), whole.topLeft() + QPoint(42, 32));
        EXPECT_EQ(tracker->geometry(), whole.adjusted(40, 30, 0, 0));
        // The bottom-right handle pulled far out stops at the picture's edges.
        const QRect cut = tracker->geometry();
        // The rectangle already ends at the picture's bottom-right corner, so pulling 80 and 60
        // further out leaves its geometry unchanged.
        Drag(cut.bottomRight() - QPoint(2, 2), cut.bottomRight() + QPoint(80, 60));
        EXPECT_EQ(tracker->geometry(), cut);
        EXPECT_EQ(ShownMargins(), std::tuple(30, 40, 0, 0));
        // Moved by its inside past the left edge: pinned there with its size.
        Drag(cut.center(), cut.center() - QPoint(120, 0));
        EXPECT_EQ(tracker->geometry(), QRect(whole.left(), cut.top(), cut.width(), cut.height()));
        // And back by 30: 30 left of it, 10 right.
        Drag(tracker->geometry().center(), tracker->geometry().center() + QPoint(30, 0));
        Control<QPushButton>("btnOk")->click();
    });
    EXPECT_TRUE(stored);
    EXPECT_EQ(ViewCrop(Record), std::tuple(30, 30, 0, 10));
    // 30 x 480 / 303 = 47.5, 30 x 640 / 404 = 47.5 and 10 x 640 / 404 = 15.8, each even.
    EXPECT_EQ(SourceCrop(Record), std::tuple(48, 48, 0, 16));
    EXPECT_EQ(Record.ZoomMode, "lbox") << "an untouched zoom list keeps the fit";
    EXPECT_FALSE(Record.ZoomChosen);
    // Effects that were never touched are stored as 255, the value ResetEffects gives brightness
    // and saturation.
    EXPECT_EQ(Record.Brightness, 255);
    EXPECT_EQ(Record.Saturation, 255);
}

TEST_F(CropDialogTest, EffectsResetAndDefaultEachLeaveTheOtherAlone)
{
    Record.ViewCropUp = 30;
    Record.ProcessText = true;
    Record.ZoomMode = "orig";
    const bool stored = Edit([&] {
        ASSERT_TRUE(WaitPlaying());
        auto* brightness = Control<QSlider>("trcBrightness");
        auto* contrastEdit = Control<QSpinBox>("spedtContrast");
        // The slider and the spin box track each other in both directions: the slider updates the
        // box text, and the next pair checks the box updating the slider.
        brightness->setValue(300);
        EXPECT_EQ(Control<QSpinBox>("spedtBrightness")->text(), "300");
        contrastEdit->setValue(40);
        EXPECT_EQ(Control<QSlider>("trcContrast")->value(), 40);
        Control<QSpinBox>("spedtExposure")->setValue(900);
        EXPECT_EQ(Control<QSlider>("trcExposure")->value(), 512) << "clamped to the bar's range";

        // Reset is pressed after brightness, contrast and exposure were changed. It must return
        // all four effects to 255, 0, 255 and 0.
        Control<QPushButton>("btnEffectReset")->click();
        for (const auto& [name, text] : {std::pair{"spedtBrightness", "255"}, {"spedtContrast", "0"},
                                         {"spedtSaturation", "255"}, {"spedtExposure", "0"}})
            EXPECT_EQ(Control<QSpinBox>(name)->text(), text) << name;
        EXPECT_EQ(Control<QSpinBox>("spedUp")->value(), 30) << "Reset keeps the crop";

        brightness->setValue(320);
        Control<QSlider>("trcSaturation")->setValue(100);
        // Default is pressed after new brightness and saturation values. It must clear the crop
        // and leave those values as they are.
        Control<QPushButton>("btnDefault")->click();
        EXPECT_EQ(Control<QSpinBox>("spedUp")->value(), 0);
        const QRect pane = Control<QWidget>("imgPreview")->geometry();
        // With no margins, the rectangle covers the whole fitted picture: 8 pixels into the pane
        // and 404 x 303.
        EXPECT_EQ(Control<TRectTracker>("RectTracker")->geometry(), QRect(pane.x() + 8, pane.y(), 404, 303));
        EXPECT_EQ(brightness->value(), 320) << "Default keeps the effects";
        Control<QPushButton>("btnOk")->click();
    });
    EXPECT_TRUE(stored);
    EXPECT_EQ(Record.ViewCropUp, 0);
    EXPECT_EQ(Record.CropTop, 0);
    EXPECT_EQ(Record.Brightness, 320);
    // Contrast and exposure keep the values from the earlier Reset. Only brightness and saturation
    // were changed after it.
    EXPECT_EQ(Record.Contrast, 0);
    EXPECT_EQ(Record.Saturation, 100);
    EXPECT_EQ(Record.Exposure, 0);
    EXPECT_FALSE(Record.ProcessText) << "the effect reset clears it";
    EXPECT_EQ(Record.ZoomMode, "orig");
    // The zoom list was never used. The "orig" fit, which the list does not offer, is kept, and
    // ZoomChosen stays false.
    EXPECT_FALSE(Record.ZoomChosen);
}

TEST_F(CropDialogTest, PickingAZoomEntryKeepsItForTheFile)
{
    Record.ZoomMode = "cent";
    const bool stored = Edit([&] {
        ASSERT_TRUE(WaitPlaying());
        auto* zoom = Control<QComboBox>("cmbZoom");
        EXPECT_EQ(zoom->currentIndex(), -1) << "a fit the list does not offer selects nothing";
        ASSERT_EQ(zoom->count(), 3);
        EXPECT_EQ(zoom->itemText(0), "Full screen");
        EXPECT_EQ(zoom->itemText(1), "Letterbox");
        EXPECT_EQ(zoom->itemText(2), "Pan and Scan");
        zoom->setCurrentIndex(1);
        emit zoom->activated(1);
        Control<QPushButton>("btnOk")->click();
    });
    EXPECT_TRUE(stored);
    EXPECT_EQ(Record.ZoomMode, "lbox");
    // A pick from the list stores its keyword and marks the zoom as chosen for this file.
    EXPECT_TRUE(Record.ZoomChosen);
}

TEST_F(CropDialogTest, TheRightPaneShowsTheCroppedPartWithTheEffects)
{
    struct Row {
        const char* Name;
        int ViewCropLeft;
        int Brightness;
        QColor LeftOfOutput, RightOfOutput;
    };
    // 210 preview pixels are 332 source pixels: only the blue half is kept.
    const Row rows[] = {
        {"whole picture", 0, 255, Qt::red, Qt::blue},
        {"cropped to the blue half", 210, 255, Qt::blue, Qt::blue},
        {"brightness 0", 0, 0, QColor(1, 1, 1), QColor(1, 1, 1)},
    };
    // Each row reopens the dialog with only ViewCropLeft and Brightness changed. At brightness 0
    // every level comes out as 1, so both sides read near (1, 1, 1).
    for (const Row& row : rows) {
        Record.ViewCropLeft = row.ViewCropLeft;
        Record.Brightness = row.Brightness;
        Edit([&] {
            ASSERT_TRUE(WaitPlaying()) << row.Name;
            ASSERT_TRUE(WaitPicture("imgOutput")) << row.Name;
            ASSERT_TRUE(WaitPicture("imgPreview")) << row.Name;
            // The kept part is drawn fitted and centred: sample a little inside its two edges.
            const QImage output = Control<QWidget>("imgOutput")->grab().toImage();
            const int y = output.height() / 2;
            int left = 0, right = output.width() - 1;
            // Each scan walks inward from one end of the middle row past exact background pixels,
            // to find where the kept part is drawn. Sampling 6 pixels inside these edges avoids
            // edge blending.
            while (left < right && Near(output.pixel(left, y), kPaneColour, 0))
                ++left;
            while (right > left && Near(output.pixel(right, y), kPaneColour, 0))
                --right;
            EXPECT_TRUE(Near(output.pixel(left + 6, y), row.LeftOfOutput)) << row.Name;
            EXPECT_TRUE(Near(output.pixel(right - 6, y), row.RightOfOutput)) << row.Name;
            // The left pane shows the frame as it is.
            const QImage preview = Control<QWidget>("imgPreview")->grab().toImage();
            // In the preview the picture starts at x = 8, and its red half spans the first 202
            // pixels. So x = 8 + 60 is red and x = 8 + 340 is blue whatever the crop and
            // brightness are.
            EXPECT_TRUE(Near(preview.pixel(8 + 60, y), Qt::red)) << row.Name;
            EXPECT_TRUE(Near(preview.pixel(8 + 340, y), Qt::blue)) << row.Name;
        });
    }
}

// The bounds of what is drawn in a pane, along its middle row and middle column.
QRect DrawnPart(const QImage& image, QColor background = kPaneColour)
{
    // Each scan stops at the first pixel that differs exactly from the background. If a whole line
    // is background, the scans meet and the result is one pixel wide or high. The QRect built from
    // two points includes both the right and bottom pixels.
    const int y = image.height() / 2, x = image.width() / 2;
    int left = 0, right = image.width() - 1, top = 0, bottom = image.height() - 1;
    while (left < right && Near(image.pixel(left, y), background, 0))
        ++left;
    while (right > left && Near(image.pixel(right, y), background, 0))
        --right;
    while (top < bottom && Near(image.pixel(x, top), background, 0))
        ++top;
    while (bottom > top && Near(image.pixel(x, bottom), background, 0))
        --bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST_F(CropDialogTest, APortraitPhoneClipIsShownUprightInThePlayerAndTheCropPane)
{
    Record.SourceFile = Media->File("portrait.mp4");
    Edit([&] {
        ASSERT_TRUE(WaitPlaying());
        ASSERT_TRUE(WaitPicture("imgOutput"));
        ASSERT_TRUE(WaitPicture("imgPreview"));
        for (const char* pane : {"imgPreview", "imgOutput"}) {
            const QImage image = Control<QWidget>(pane)->grab().toImage();
            const QRect part = DrawnPart(image);
            // Upright: taller than wide (3:4), blue on the left, red on the right.
            EXPECT_NEAR(static_cast<double>(part.width()) / part.height(), 0.75, 0.05) << pane;
            EXPECT_TRUE(Near(image.pixel(part.left() + 6, part.center().y()), Qt::blue)) << pane;
            EXPECT_TRUE(Near(image.pixel(part.right() - 6, part.center().y()), Qt::red)) << pane;
        }
    });
}

TEST_F(CropDialogTest, AFileWithoutPictureStillPlaysWithCropAndEffectsOff)
{
    Record.SourceFile = Media->File("tone.wav");
    Record.ViewCropUp = 30;
    Record.CropTop = 48;
    Record.Brightness = 300;
    const bool stored = Edit([&] {
        ASSERT_TRUE(WaitPlaying());
        // A file with no picture shows no rectangle.
        EXPECT_FALSE(Control<TRectTracker>("RectTracker")->isVisible());
        for (const char* name : {"spedUp", "spedLeft", "spedRight", "spedDown"}) {
            EXPECT_FALSE(Control<QSpinBox>(name)->isEnabled()) << name;
            // The stored 30 margin is shown as 0 in every disabled spin box.
            EXPECT_EQ(Control<QSpinBox>(name)->value(), 0) << name;
        }
        for (const char* name : {"trcBrightness", "trcContrast", "trcSaturation", "trcExposure"})
            EXPECT_FALSE(Control<QSlider>(name)->isEnabled()) << name;
        EXPECT_FALSE(Control<QComboBox>("cmbZoom")->isEnabled());
        // lblPTS shows the tone's 6-second length, so the player works even though the picture
        // controls are off.
        EXPECT_EQ(Control<QLabel>("lblPTS")->text(), "0:00:06");
        EXPECT_TRUE(Control<QToolButton>("imgbtnStop")->isEnabled());
        Control<QPushButton>("btnOk")->click();
    });
    EXPECT_TRUE(stored);
    // OK stores zero crop margins over the stored 30 and 48, while the effects are left as they
    // were.
    EXPECT_EQ(Record.ViewCropUp, 0);
    EXPECT_EQ(Record.CropTop, 0);
    EXPECT_EQ(Record.Brightness, 300) << "the effects stay as they were";
}

TEST_F(CropDialogTest, OkOnAFileThatCannotBeOpenedKeepsTheRecord)
{
    Record.SourceFile = Media->File("broken.mp4");
    Record.ViewCropUp = 30;
    Record.CropTop = 48;
    Record.Brightness = 300;
    Record.ZoomMode = "weird";
    const TlvFilesRecord before = Record;
    const bool stored = Edit([&] {
        // A disabled brightness slider is what marks the failed open here. The wait is up to 15
        // seconds, with no WaitPlaying, because the file never plays.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Control<QSlider>("trcBrightness")->isEnabled(); }, 15000));
        EXPECT_FALSE(Control<QToolButton>("imgbtnPlay")->isEnabled());
        EXPECT_FALSE(Control<QToolButton>("imgbtnpause")->isEnabled());
        Control<QPushButton>("btnOk")->click();
    });
    // OK does not store anything for a file that could not be opened, so every writable field,
    // including the odd zoom keyword, is kept.
    EXPECT_FALSE(stored);
    EXPECT_EQ(Stored(Record), Stored(before));
}

TEST_F(CropDialogTest, VolumeAndMuteSettings)
{
    struct Row {
        const char* Volume;
        int Shown;
    };
    // A setting of 100 is shown as it is. A setting of 200, above 128, is shown as 64, as
    // VolumeOfSetting maps out-of-range values.
    for (const Row& row : {Row{"100", 100}, Row{"200", 64}}) {
        // The settings file is rewritten before each row, so both rows start muted.
        WriteFile(Settings, std::string("[settings]\nvolume=") + row.Volume + "\nmute=1\n");
        Record.SourceFile = Media->File("tone.wav");
        Edit([&] {
            ASSERT_TRUE(WaitPlaying());
            EXPECT_EQ(Control<TTrackBar2>("trcVolume")->PositionL(), row.Shown) << row.Volume;
            EXPECT_EQ(Control<QToolButton>("imgbtnMute")->toolTip(), "Sound") << "muted";
            Control<QToolButton>("imgbtnMute")->click();
            Control<TTrackBar2>("trcVolume")->SetPositionL(90);
        });
        // After the dialog closes, the file holds the new state: unmuted and volume 90. The -1
        // default would show a missing key.
        const TIniFile settings(Settings);
        EXPECT_EQ(settings.ReadInteger("settings", "mute", -1), 0);
        EXPECT_EQ(settings.ReadInteger("settings", "volume", -1), 90);
    }
}

} // namespace
