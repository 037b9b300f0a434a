#include "app/RunEdits.h"
#include "engine/FFmpegVCL.h"

#include <gtest/gtest.h>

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

    record.TrimStart = 10000000;
    record.TrimLength = 30000000;
    record.CropLeft = record.CropRight = 40;
    record.Brightness = 300;
    record.ZoomMode = "pan";
    EXPECT_TRUE(HasEdits(record));
    EXPECT_EQ(TrimmedLengthText(record), "30");
    EXPECT_EQ(EditMarks(record), "\u2702\u25E7\u2600");
    EXPECT_EQ(EditSummary(record), "Trimmed: from 0:00:10 to 0:00:40\n"
                                   "Cropped: left 40, top 0, right 40, bottom 0 pixels\n"
                                   "Effects: brightness 300, contrast 0, saturation 255, exposure 0");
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

    ResetEdits(record, "full");
    EXPECT_FALSE(HasEdits(record));
    EXPECT_EQ(record.SourceFile, "/videos/a.mp4");
    EXPECT_EQ(record.DurationSec, 100);
    EXPECT_EQ(record.ZoomMode, "full");
    EXPECT_EQ(record.Brightness, 255);
}

TEST(RunEdits, EachInputsEffectsReachItsOwnFrames)
{
    TPictureEffectValues brighter;
    brighter.Brightness = 384;
    const TRunEffects effects({TPictureEffectValues{}, brighter});
    EXPECT_TRUE(effects.Wanted());
    EXPECT_FALSE(TRunEffects({TPictureEffectValues{}}).Wanted());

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

} // namespace
} // namespace tarnwick
