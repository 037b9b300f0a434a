/*
 * Checks the helpers that turn a file record's edits into text, marks and input edits, and
 * TRunEffects, which applies each input's picture effects and watermark items to that input's
 * frames. PrepareArt makes the items' art once through a TWatermarkArtist. Apply then draws the
 * items due at the frame's segment time and throws when an item's art could not be made.
 * NarrowArea tells the hook which boxes of a frame it needs. TFakeArtist fills each item's box
 * with level 200, so a test can read what was drawn.
 */
#include "engine/conversion/ConversionComponent.h"
#include "join/RunEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace tarnwick {
namespace {

TEST(RunEdits, RecordsBecomeInputEditsMarksAndTexts)
{
    TlvFilesRecord record;
    record.SourceFile = "/videos/a.mp4";
    record.DurationSec = 100;
    EXPECT_FALSE(HasEdits(record));
    EXPECT_EQ(EditMarks(record), "");
    EXPECT_EQ(EditSummary(record), "");
    EXPECT_EQ(TrimmedLengthText(record), "100");
    EXPECT_EQ(InputEditsOf(record).Fit, TFitMode::Letterbox); // a new row keeps shapes

    // Trim times are in microseconds: start 10 s, length 30 s, shown as from 0:00:10 to 0:00:40
    // with a trimmed length of 30.
    record.TrimStart = 10000000;
    record.TrimLength = 30000000;
    record.CropLeft = record.CropRight = 40;
    record.Brightness = 300;
    record.ZoomMode = "pan";
    record.WaterMarks = {TWmRec{}, TWmRec{}}; // the first one draws nothing
    record.WaterMarks[1].Text = "Mine";
    EXPECT_TRUE(HasEdits(record));
    EXPECT_EQ(TrimmedLengthText(record), "30");
    EXPECT_EQ(EditMarks(record), "\u2702\u25E7\u2600\u00A9");
    // The watermark count is 1 because only the second item draws.
    EXPECT_EQ(EditSummary(record), "Trimmed: from 0:00:10 to 0:00:40\n"
                                   "Cropped: left 40, top 0, right 40, bottom 0 pixels\n"
                                   "Effects: brightness 300, contrast 0, saturation 255, exposure 0\n"
                                   "Watermarks: 1");
    const TInputEdits edits = InputEditsOf(record);
    EXPECT_EQ(edits.Length, 30000000);
    EXPECT_EQ(edits.CropLeft, 40);
    EXPECT_EQ(edits.Fit, TFitMode::Pan);

    // A trim from 90 s to the end of a 100 s file leaves 10 s; one past the end leaves nothing.
    record.TrimStart = 90000000;
    record.TrimLength = 0;
    EXPECT_EQ(TrimmedLengthText(record), "10");
    EXPECT_EQ(TrimmedLength(100000000, record), 10000000);
    record.TrimStart = 120000000;
    EXPECT_EQ(TrimmedLength(100000000, record), 0);

    // ResetEdits keeps the file and its length, sets the zoom mode it is given, and returns every
    // edit to its neutral value, brightness 255 among them.
    ResetEdits(record, "full");
    EXPECT_FALSE(HasEdits(record));
    EXPECT_EQ(record.SourceFile, "/videos/a.mp4");
    EXPECT_EQ(record.DurationSec, 100);
    EXPECT_EQ(record.ZoomMode, "full");
    EXPECT_EQ(record.Brightness, 255);
    EXPECT_TRUE(record.WaterMarks.empty());
}

TEST(RunEdits, EachInputsEffectsReachItsOwnFrames)
{
    TPictureEffectValues brighter;
    brighter.Brightness = 384;
    // Only the second input brightens; a list of neutral looks alone needs no hook.
    const TRunEffects effects({TSegmentLook{}, TSegmentLook{brighter, {}}});
    EXPECT_TRUE(effects.Wanted());
    EXPECT_FALSE(TRunEffects({TSegmentLook{}}).Wanted());

    // Input 0 keeps its neutral look, input 1 brightens, and input 7, past the list, stays at 100.
    for (const auto& [input, level] : {std::pair{0, 100}, std::pair{1, 149}, std::pair{7, 100}}) {
        TBitmap24 frame;
        frame.SetSize(4, 2);
        for (int y = 0; y < 2; ++y)
            std::fill(frame.Row(y), frame.Row(y) + 12, uint8_t{100});
        THookInfo info;
        info.Bitmap = &frame;
        info.InputIndex = input;
        effects.Apply(info);
        // Brightness 384: (384 * 99 + 256) / 256 = 149 before the contrast table, which is the identity at 0.
        EXPECT_NEAR(frame.Row(1)[11], level, 1) << "input " << input;
    }
}

// Art of the item's box size in one level; pictures named "missing" cannot be made.
class TFakeArtist : public TWatermarkArtist {
public:
    bool MakeArt(const TWmRec& item, TWmArt& art, std::string& error) override
    {
        // Calls counts each time art is made, so a test can see a shared picture made once.
        ++Calls;
        if (item.Kind == wkImage && item.ImageFile.find("missing") != std::string::npos) {
            error = "The picture \"" + item.ImageFile + "\" does not exist.";
            return false;
        }
        const int width = item.Kind == wkImage ? item.ImageWidth : item.TextWidth;
        const int height = item.Kind == wkImage ? item.ImageHeight : item.TextHeight;
        art.Picture.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            std::fill_n(art.Picture.Row(y), width * 3, uint8_t{200});
        return true;
    }
    int Calls = 0;
};

// A one-pixel text item at (left, 0), due from startSec through endSec.
TWmRec TextItem(int left, int startSec, int endSec)
{
    TWmRec item;
    item.Text = "Hi";
    item.TextLeft = left;
    item.TextWidth = 1;
    item.TextHeight = 1;
    item.StartSec = startSec;
    item.EndSec = endSec;
    return item;
}

// A one-pixel picture item at (left, 0), due from 0 to 100 s.
TWmRec PictureItem(const std::string& file, int left)
{
    TWmRec item;
    item.Kind = wkImage;
    item.ImageFile = file;
    item.ImageLeft = left;
    item.ImageWidth = item.ImageHeight = 1;
    item.EndSec = 100;
    return item;
}

// The levels of the first row's pixels after the hook, for a frame of one input at a time.
std::string LevelsAfterHook(const TRunEffects& effects, int input, int64_t segmentTime)
{
    TBitmap24 frame;
    frame.SetSize(3, 1);
    std::fill_n(frame.Row(0), 9, uint8_t{100});
    THookInfo info;
    info.Bitmap = &frame;
    info.InputIndex = input;
    info.SegmentTime = segmentTime;
    effects.Apply(info);
    std::string levels;
    for (int x = 0; x < 3; ++x)
        levels += std::to_string(frame.Row(0)[x * 3]) + (x < 2 ? " " : "");
    return levels;
}

TEST(RunEdits, ItemsAreDrawnOnTheirOwnInputDuringTheirSeconds)
{
    TlvFilesRecord second;
    second.WaterMarks = {TextItem(1, 1, 3), TWmRec{}}; // the empty item draws nothing
    TRunEffects effects({TSegmentLook{}, LookOf(second)});
    EXPECT_TRUE(effects.Wanted());
    EXPECT_FALSE(TRunEffects({LookOf(TlvFilesRecord{})}).Wanted());
    TFakeArtist artist;
    effects.PrepareArt(artist);

    // The item due from 1 to 3 s draws from 1000000 through 3999999 µs, so its end second counts
    // in full, and pixel 1 shows the art's 200 as 199. Input 0 and a time of INT64_MIN get
    // nothing.
    const struct {
        int Input;
        int64_t Time;
        const char* Levels;
    } cases[] = {
        {1, 999999, "100 100 100"}, {1, 1000000, "100 199 100"}, {1, 3999999, "100 199 100"},
        {1, 4000000, "100 100 100"}, {0, 2000000, "100 100 100"}, {1, INT64_MIN, "100 100 100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelsAfterHook(effects, c.Input, c.Time), c.Levels) << c.Input << " at " << c.Time;
    EXPECT_EQ(effects.DrawingFailures(), "");
}

TEST(RunEdits, AnItemThatCannotBeMadeLeavesItsFramesAsTheyCame)
{
    TlvFilesRecord record;
    record.Brightness = 384;
    record.WaterMarks = {PictureItem("/nowhere/missing.png", 0), PictureItem("/pics/logo.png", 1),
                         PictureItem("/pics/logo.png", 2)};
    record.WaterMarks[0].StartSec = 5;
    TRunEffects effects({LookOf(record)});
    TFakeArtist artist;
    effects.PrepareArt(artist);
    EXPECT_EQ(artist.Calls, 2) << "a picture used twice is read once";

    // Before the missing picture's time the frame gets its effects and the other pictures.
    EXPECT_EQ(LevelsAfterHook(effects, 0, 0), "149 199 199");
    const TRunEffects copy = effects; // the progress of a run works on a copy
    // At 5 s the missing picture is due and Apply throws.
    EXPECT_THROW(LevelsAfterHook(copy, 0, 5000000), std::runtime_error);
    TBitmap24 frame;
    frame.SetSize(3, 1);
    std::fill_n(frame.Row(0), 9, uint8_t{100});
    THookInfo info;
    info.Bitmap = &frame;
    info.InputIndex = 0;
    info.SegmentTime = 6000000;
    try {
        copy.Apply(info);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The picture \"/nowhere/missing.png\" does not exist.");
    }
    // Pixel 0 stays 100, not 149, so not even the brightness reaches a frame whose item fails.
    EXPECT_EQ(frame.Row(0)[0], 100) << "the frame goes on as it came";
    // The original names the failure even though only the copy drew.
    EXPECT_EQ(effects.DrawingFailures(), "The picture \"/nowhere/missing.png\" does not exist.");

    // Items nobody made ready are not drawn either, and say why.
    TRunEffects unprepared({LookOf(record)});
    EXPECT_THROW(LevelsAfterHook(unprepared, 0, 0), std::runtime_error);
}

TEST(RunEdits, TheHookIsAskedOnlyForTheBoxesOfTheItemsDue)
{
    TlvFilesRecord plain, brightened;
    TWmRec far = TextItem(-5000, 0, 3);
    TWmRec late = TextItem(2, 5, 10);
    TWmRec edge = PictureItem("/pics/logo.png", 95);
    edge.ImageTop = -1;
    edge.ImageHeight = 3;
    edge.StartSec = 8;
    edge.EndSec = 40;
    plain.WaterMarks = {far, late, edge};
    brightened.Brightness = 300;
    TRunEffects effects({LookOf(plain), LookOf(brightened)});
    TFakeArtist artist;
    effects.PrepareArt(artist);

    // Each call starts from one box covering the whole 100x50 frame and prints the boxes left as
    // left,top-right,bottom.
    const auto areaAt = [&effects](int input, int64_t time) {
        THookArea area{input, time, 100, 50, {TPictureArea{0, 0, 100, 50}}};
        effects.NarrowArea(area);
        std::string boxes;
        for (const TPictureArea& box : area.Boxes)
            boxes += (boxes.empty() ? "" : ";") + std::to_string(box.Left) + "," + std::to_string(box.Top) + "-" +
                     std::to_string(box.Right) + "," + std::to_string(box.Bottom);
        return boxes.empty() ? std::string("none") : boxes;
    };
    EXPECT_EQ(areaAt(0, 0), "none") << "an item far outside the frame asks for nothing";
    // The late item at left 2 is due from 5 s as box 2,0-3,1. The picture at left 95 with top -1
    // and height 3 is cut to rows 0..2 once it is due at 8 s.
    EXPECT_EQ(areaAt(0, 6000000), "2,0-3,1");
    EXPECT_EQ(areaAt(0, 9000000), "2,0-3,1;95,0-96,2") << "one box per item";
    EXPECT_EQ(areaAt(0, 35000000), "95,0-96,2") << "the picture's row above the frame is left out";
    EXPECT_EQ(areaAt(0, 20000000 * 3), "none") << "no item due";
    EXPECT_EQ(areaAt(0, INT64_MIN), "none");
    EXPECT_EQ(areaAt(1, 0), "0,0-100,50") << "effects change the whole frame";
    // An input past the list asks for nothing.
    EXPECT_EQ(areaAt(5, 0), "none");
}

} // namespace
} // namespace tarnwick
