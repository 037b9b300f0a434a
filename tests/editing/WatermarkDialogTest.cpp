/*
 * Drives the watermark dialog through its named controls inside TPlayerDialogTest. Edit runs a
 * body while the dialog is open and returns true only when OK stored the items into Record. After
 * Cancel, Record must keep its earlier items. The fixture supplies a 6-second 640 x 480 clip, a
 * file that cannot be played, and a 48 x 32 logo. It also replaces the file chooser with
 * ImageToChoose. The tests check that the list rows, the item data and the layers of the Stage
 * stay in step through adding, editing, dragging, reordering, deleting and playback.
 */
#include "editing/WinWaterMark.h"

#include "editing/TrackBar.h"
#include "editing/WatermarkArt.h"
#include "editing/WatermarkStage.h"
#include "tests/editing/PlayerDialogTestSupport.h"
#include "tests/support/MediaGenerator.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Builds a text item as if it were stored earlier, sized by TextBoxSize so its layer rectangle
// matches the font, and shown up to second 6 of the clip.
TWmRec StoredText(const std::string& text, int left, int top, int alpha)
{
    TWmRec item;
    item.Text = text;
    item.Font.Name = "DejaVu Sans";
    const QSize box = TextBoxSize(QString::fromStdString(text), FontOf(item.Font));
    item.TextWidth = box.width();
    item.TextHeight = box.height();
    item.TextLeft = left;
    item.TextTop = top;
    item.TextAlpha = alpha;
    item.EndSec = 6;
    return item;
}

class WatermarkDialogTest : public TPlayerDialogTest<TfrmWaterMark> {
protected:
    void MakeSuiteMedia() override
    {
        // The clip plays for 6 seconds, which is why SetUp and the tests use 6 for the duration
        // and the end second.
        MakeMedia(Video(640, 480, 6), Media->File("clip.mp4"));
        std::ofstream(Media->File("broken.mp4")) << "not a media file at all";
        QImage logo(48, 32, QImage::Format_ARGB32);
        // Every logo pixel is semi-transparent green with alpha 200, at the 48 x 32 size that the
        // tests later expect from the layer and the item.
        logo.fill(QColor(0, 200, 0, 200));
        logo.save(QString::fromStdString(Media->File("logo.png")));
    }

    void SetUp() override
    {
        TPlayerDialogTest::SetUp();
        // Every test starts from the playable clip with a matching DurationSec, and tests that
        // need other items or another source overwrite Record before calling Edit.
        Record.SourceFile = Media->File("clip.mp4");
        Record.DurationSec = 6;
    }

    void Prepare(TfrmWaterMark& dialog) override
    {
        // The dialog asks this callback instead of a real file dialog, so each test picks the file
        // by setting ImageToChoose before clicking Add Image.
        dialog.ChooseImageFile = [this] { return ImageToChoose; };
    }

    void Click(const char* name) const { QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton); }
    QListWidget& List() const { return *Control<QListWidget>("lsbox"); }
    // Returns the texts of the list rows, top to bottom, which show the text of text items and the
    // path of picture items.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List().count(); ++i)
            rows.push_back(List().item(i)->text().toStdString());
        return rows;
    }
    // Drags the layer by its middle, by the distance in the view's pixels.
    void DragLayer(int index, QPoint by) const
    {
        TWatermarkStage& stage = Dialog->Stage();
        QWidget* view = stage.viewport();
        // The drag starts at the centre of the layer rectangle, mapped from frame coordinates into
        // the view's pixels.
        const QPoint from = stage.ViewPointOf(QRectF(stage.LayerRect(index)).center());
        const auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // The button stays held through four moves, each a quarter of the way; for a drag of (40,
        // 20), step 2 reaches from + (20, 10). The release then lands on the full distance.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + by * step / 4, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
    }

    // An empty value stands for a cancelled file dialog.
    std::string ImageToChoose;
};

TEST_F(WatermarkDialogTest, ATextAddedEditedMovedAndKeptByOk)
{
    const bool stored = Edit([this] {
        ASSERT_TRUE(WaitPlaying());
        // Before any item exists, the position slider is disabled.
        EXPECT_FALSE(Control<QSlider>("trcTextHoriz")->isEnabled()) << "no item, no editors";
        Click("btnAddText");
        // A new text item shows as "Add Text" until its inline editor is committed.
        EXPECT_EQ(Rows(), std::vector<std::string>{"Add Text"});
        auto* editor = Control<QLineEdit>("edt1");
        ASSERT_TRUE(editor->isVisible());
        QTest::keyClicks(editor, "Hello");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(editor->isVisible());
        ASSERT_TRUE(Dialog->isVisible()) << "Enter ends the editing, not the dialog";
        EXPECT_EQ(Rows(), std::vector<std::string>{"Hello"});
        const TWmRec& item = Dialog->Items().Item(0);
        EXPECT_EQ(item.Text, "Hello");
        EXPECT_FALSE(item.HasBackColor);
        EXPECT_EQ(item.EndSec, 6) << "shown for the whole file";
        // The new layer takes exactly the size of the item's text box.
        EXPECT_EQ(Dialog->Stage().LayerRect(0).size(), QSize(item.TextWidth, item.TextHeight));

        QTest::mouseClick(Control<QRadioButton>("rb1"), Qt::LeftButton);
        Control<QComboBox>("suiColorBoxbackground")->setCurrentIndex(9); // red
        Control<QSlider>("trcTextTran")->setValue(200);
        // The transparency slider value goes straight to the layer's alpha.
        EXPECT_EQ(Dialog->Stage().LayerAlpha(0), 200);

        const QRect before = Dialog->Stage().LayerRect(0);
        DragLayer(0, QPoint(40, 20));
        const QRect after = Dialog->Stage().LayerRect(0);
        // The check asks for most of the 40 x 20 drag, not all of it, because the drag is measured
        // in view pixels and the layer in frame pixels.
        EXPECT_GT(after.left(), before.left() + 30);
        EXPECT_GT(after.top(), before.top() + 10);
        EXPECT_EQ(after.size(), before.size()) << "a drag moves, never resizes";
        // After the drag the position sliders show the layer's new top-left corner, and setting a
        // slider moves the layer back.
        EXPECT_EQ(Control<QSlider>("trcTextHoriz")->value(), after.left());
        EXPECT_EQ(Control<QSlider>("trcTextVert")->value(), after.top());
        Control<QSlider>("trcTextHoriz")->setValue(100);
        EXPECT_EQ(Dialog->Stage().LayerRect(0).left(), 100);

        auto* range = Control<TTrackBar2>("trcRange");
        range->SetPositionL(2);
        // This button copies the range's left position, 2 seconds, into the start field as
        // "0:00:02".
        QTest::mouseClick(Control<QToolButton>("btnStartUpEndDown"), Qt::LeftButton);
        EXPECT_EQ(Control<QLineEdit>("edtStart")->text(), "0:00:02");
        Click("btnOk");
    });
    ASSERT_TRUE(stored);
    ASSERT_EQ(Record.WaterMarks.size(), 1u);
    const TWmRec& item = Record.WaterMarks[0];
    EXPECT_EQ(item.Kind, wkText);
    EXPECT_EQ(item.Text, "Hello");
    EXPECT_TRUE(item.HasBackColor);
    // Colour index 9 is stored as 0x0000FF, which ColorOf reads as red, because the low byte is
    // red.
    EXPECT_EQ(item.BackColor, 0x0000FFu);
    EXPECT_EQ(item.TextAlpha, 200);
    EXPECT_EQ(item.TextLeft, 100);
    EXPECT_EQ(item.StartSec, 2);
    EXPECT_EQ(item.EndSec, 5);
    // The stored box must equal a fresh TextBoxSize for the stored font.
    EXPECT_EQ(QSize(item.TextWidth, item.TextHeight),
              TextBoxSize(QStringLiteral("Hello"), FontOf(item.Font)));
}

TEST_F(WatermarkDialogTest, ReopenedItemsComeBackAndCancelKeepsThem)
{
    TWmRec picture;
    picture.Kind = wkImage;
    picture.ImageFile = Media->File("logo.png");
    // The picture sits partly outside the frame on the left, and "Two" has alpha 0, so the
    // reopened layers must keep off-frame positions and invisible alphas unchanged.
    picture.ImageLeft = -10;
    picture.ImageTop = 400;
    picture.ImageWidth = 48;
    picture.ImageHeight = 32;
    picture.ImageAlpha = 90;
    picture.EndSec = 6;
    Record.WaterMarks = {StoredText("One", 10, 20, 255), StoredText("Two", 300, 200, 0), picture};
    const std::vector<TWmRec> before = Record.WaterMarks;

    const bool stored = Edit([&] {
        EXPECT_EQ(Rows(), (std::vector<std::string>{"One", "Two", Media->File("logo.png")}));
        for (int row = 0; row < 3; ++row) {
            // ItemLeft, ItemTop and ItemAlpha give each item's position and alpha, whether it is
            // text or a picture.
            EXPECT_EQ(Dialog->Stage().LayerRect(row).topLeft(), QPoint(ItemLeft(before[row]), ItemTop(before[row])));
            EXPECT_EQ(Dialog->Stage().LayerAlpha(row), ItemAlpha(before[row]));
        }
        EXPECT_EQ(List().currentRow(), 2) << "the last row selected";
        // With the picture row selected, the font controls are disabled.
        EXPECT_FALSE(Control<QComboBox>("suiFontCmb")->isEnabled()) << "a picture has no font";

        Click("btnDown"); // on the last row: nothing
        List().setCurrentRow(0);
        Click("btnUp"); // on the first row: nothing
        EXPECT_EQ(Rows()[0], "One");
        // Moving row 0 down swaps it with row 1, and the selection follows the moved item.
        Click("btnDown");
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Two", "One", Media->File("logo.png")}));
        EXPECT_EQ(List().currentRow(), 1);

        List().setCurrentRow(0);
        // Deleting the first row selects the row that takes its place. After the last delete, the
        // editors and Delete turn off.
        Click("btnDelete");
        EXPECT_EQ(Rows(), (std::vector<std::string>{"One", Media->File("logo.png")}));
        EXPECT_EQ(List().currentRow(), 0) << "the new first row";
        Click("btnDelete");
        Click("btnDelete");
        EXPECT_TRUE(Rows().empty());
        EXPECT_FALSE(Control<QSlider>("trcTextHoriz")->isEnabled());
        EXPECT_FALSE(Control<QPushButton>("btnDelete")->isEnabled());
        Click("btnAddText");
        // Cancel comes after all the deletes and an added text, so Record must still equal the
        // three items it started with.
        Click("btnCancel");
    });
    EXPECT_FALSE(stored);
    EXPECT_EQ(Record.WaterMarks, before);
}

TEST_F(WatermarkDialogTest, LayersShowOnlyDuringTheirSeconds)
{
    TWmRec early = StoredText("Early", 10, 10, 255);
    // An end second of 0 shows the item only while playback is within the first whole second.
    // "Later" starts at second 2 and runs to 6.
    early.EndSec = 0;
    TWmRec later = StoredText("Later", 10, 100, 255);
    later.StartSec = 2;
    Record.WaterMarks = {early, later};
    Edit([this] {
        ASSERT_TRUE(WaitPlaying());
        TWatermarkStage& stage = Dialog->Stage();
        // Visibility follows the playing time, so the first wait sees only "Early", and the longer
        // second wait sees playback move past second 1 and into second 2.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stage.LayerVisible(0) && !stage.LayerVisible(1); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !stage.LayerVisible(0) && stage.LayerVisible(1); }, 8000));
    });
}

TEST_F(WatermarkDialogTest, PicturesThatCannotBeUsedAddNoRow)
{
    std::ofstream(Folder.File("empty.png")).close();
    Edit([this] {
        // A missing file, an empty file and a file that is not a picture each produce one message
        // and add no row.
        for (const std::string& file : {Folder.File("missing.png"), Folder.File("empty.png"), Media->File("broken.mp4")}) {
            ImageToChoose = file;
            Click("btnAddImage");
        }
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(Messages.Texts.size(), 3u);
        ImageToChoose = Media->File("logo.png");
        Click("btnAddImage");
        ASSERT_EQ(Rows(), std::vector<std::string>{Media->File("logo.png")});
        // A picture's layer and stored width take the picture's own pixel size.
        EXPECT_EQ(Dialog->Stage().LayerRect(0).size(), QSize(48, 32));
        EXPECT_EQ(Dialog->Items().Item(0).ImageWidth, 48);
        ImageToChoose.clear(); // the file dialog cancelled
        Click("btnAddImage");
        EXPECT_EQ(Rows().size(), 1u);
    });
}

TEST_F(WatermarkDialogTest, AFileThatCannotBePlayedKeepsItsItems)
{
    Record.SourceFile = Media->File("broken.mp4");
    Record.WaterMarks = {StoredText("Kept", 5, 5, 255)};
    const bool stored = Edit([this] {
        // The short wait gives the unplayable source time to fail to open before the rows are
        // checked.
        QTest::qWait(300);
        EXPECT_EQ(Rows(), std::vector<std::string>{"Kept"});
        Click("btnAddText");
        Click("btnOk");
    });
    ASSERT_TRUE(stored);
    ASSERT_EQ(Record.WaterMarks.size(), 2u);
    EXPECT_EQ(Record.WaterMarks[0].Text, "Kept");
    // With the source unplayable, the new item's end second still comes out as 6, matching the
    // record's DurationSec.
    EXPECT_EQ(Record.WaterMarks[1].EndSec, 6) << "the list's length of the file";
}

} // namespace
