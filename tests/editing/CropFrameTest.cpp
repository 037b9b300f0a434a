/*
 * Tests the geometry and record helpers behind the crop dialog. They cover fitting a picture into
 * a pane, turning preview margins into even source margins, TCropFrame's margin setters and drag
 * limits, effect values, zoom keywords, StoreChoice, and the player's clock and bar arithmetic.
 * Each test checks a table of rows against free functions or against a TCropFrame placed by
 * PlacedVga, a 640 x 480 picture in the dialog's pane. The PrintTo overloads let gtest print
 * rectangles and margins when a check fails.
 */
#include "editing/CropFrame.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tarnwick {

// The overloads sit in namespace tarnwick, so gtest finds them through argument-dependent lookup
// on TCropRect and TCropMargins.
void PrintTo(const TCropRect& r, std::ostream* out)
{
    *out << "{" << r.Left << ", " << r.Top << ", " << r.Width << " x " << r.Height << "}";
}

void PrintTo(const TCropMargins& m, std::ostream* out)
{
    *out << "{top " << m.Top << ", left " << m.Left << ", bottom " << m.Bottom << ", right " << m.Right << "}";
}

} // namespace tarnwick

using namespace tarnwick;

namespace {

// The preview pane of the dialog, and a 640 x 480 picture in it: 404 x 303 at (18, 10).
const TCropRect kPane{10, 10, 420, 303};

// After Place, the fitted picture is 404 x 303 at (10 + 8, 10), the rectangle other tests start
// from.
TCropFrame PlacedVga()
{
    TCropFrame frame;
    frame.Place(640, 480, kPane, 640, 480);
    return frame;
}

TEST(CropFrameTest, FitPicture)
{
    struct Row {
        int Width, Height;
        TCropRect Target, Expected;
    };
    const Row rows[] = {
        {640, 480, {0, 0, 420, 303}, {8, 0, 404, 303}},
        {640, 480, kPane, {18, 10, 404, 303}},
        {1920, 1080, {0, 0, 420, 303}, {0, 33, 420, 237}}, // (303 - 236.25) / 2 = 33.375
        {420, 303, {0, 0, 420, 303}, {0, 0, 420, 303}},
        {100, 100, {0, 0, 100, 101}, {0, 0, 100, 101}}, // a tie of 0.5 rounds to 0
        {100, 100, {0, 0, 100, 103}, {0, 2, 100, 99}},  // a tie of 1.5 rounds to 2
        {103, 100, {0, 0, 100, 100}, {0, 1, 100, 98}},
        {0, 480, {0, 0, 420, 303}, {0, 0, 420, 303}},
    };
    // The offset is rounded half to even, and the size is what remains after that offset is taken
    // from both sides. For 1920 x 1080, the offset is 33 and the height is 303 - 66 = 237, not the
    // 236 the scaled height would round to. A zero dimension returns the target itself.
    for (const Row& row : rows)
        EXPECT_EQ(FitPicture(row.Width, row.Height, row.Target), row.Expected) << row.Width << "x" << row.Height;
}

TEST(CropFrameTest, SourceMarginIsRoundedThenEven)
{
    struct Row {
        int Margin, Source, Fit, Expected;
    };
    const Row rows[] = {
        {30, 480, 303, 48}, // 47.52 rounds to 48
        {40, 640, 404, 62}, // 63.37 rounds to 63, lowered to 62
        {5, 1, 2, 2},       // 2.5: the tie goes to 2
        {7, 1, 2, 4},       // 3.5: the tie goes to 4
        {11, 1, 2, 6},      // 5.5: the tie goes to 6
        {9, 1, 2, 4},       // 4.5: the tie goes to 4
        {0, 640, 404, 0},
        {-4, 640, 404, 0},
        {40, 640, 0, 0},
    };
    // A negative margin and a zero fit size both give 0. Every other result is scaled by Source /
    // Fit, rounded half to even, and lowered by one when odd.
    for (const Row& row : rows)
        EXPECT_EQ(SourceMargin(row.Margin, row.Source, row.Fit), row.Expected)
            << row.Margin << " of " << row.Fit << " for " << row.Source;
}

TEST(CropFrameTest, SourceMarginsAlwaysLeaveTwoByTwoPixels)
{
    struct Row {
        TCropMargins Preview;
        int Width, Height, FitWidth, FitHeight;
        TCropMargins Expected;
    };
    const Row rows[] = {
        {{30, 40, 0, 0}, 640, 480, 404, 303, {48, 62, 0, 0}},
        {{5, 5, 5, 5}, 12, 12, 12, 12, {4, 4, 4, 4}},
        {{6, 4, 4, 6}, 12, 12, 12, 12, {6, 4, 4, 6}},   // exactly 2 left
        {{6, 0, 6, 0}, 12, 12, 12, 12, {4, 0, 6, 0}},   // the larger side gives back
        {{10, 10, 0, 0}, 10, 10, 10, 10, {8, 8, 0, 0}}, // a single margin keeps 2 as well
        {{2, 2, 2, 2}, 3, 3, 3, 3, {0, 0, 0, 0}},       // no even cut leaves 2 of 3
        {{3, 0, 0, 0}, 1, 1, 1, 1, {0, 0, 0, 0}},
        // 4 source rows drawn 2 high: a pixel off each side would cut all of them.
        {{1, 0, 1, 0}, 640, 4, 404, 2, {0, 0, 2, 0}},
    };
    for (const Row& row : rows) {
        const TCropMargins source =
            SourceMarginsOf(row.Preview, row.Width, row.Height, row.FitWidth, row.FitHeight);
        EXPECT_EQ(source, row.Expected) << row.Width << "x" << row.Height;
        // These two checks hold for every row apart from the table: at least 2 pixels stay each
        // way, or the whole side when the source is smaller than 2.
        EXPECT_GE(row.Width - source.Left - source.Right, std::min(row.Width, 2));
        EXPECT_GE(row.Height - source.Top - source.Bottom, std::min(row.Height, 2));
    }
}

TEST(CropFrameTest, KeptArea)
{
    // The margins are given as top, left, bottom, right and produce a rectangle of left, top,
    // width, height: 62, 48, 640 - 62 = 578 and 480 - 48 = 432.
    EXPECT_EQ(KeptArea(640, 480, {48, 62, 0, 0}), (TCropRect{62, 48, 578, 432}));
    EXPECT_EQ(KeptArea(640, 480, {10, 20, 30, 40}), (TCropRect{20, 10, 580, 440}));
    // Margins of a larger source never reach outside a smaller frame.
    EXPECT_EQ(KeptArea(100, 80, {90, 120, 0, 0}), (TCropRect{99, 79, 1, 1}));
    // An empty frame with no margins gives an empty rectangle.
    EXPECT_EQ(KeptArea(0, 0, {}), TCropRect{});
}

TEST(CropFrameTest, MarginsPlaceTheRectangleAndGiveEvenSourceMargins)
{
    TCropFrame frame = PlacedVga();
    EXPECT_EQ(frame.FitRect(), (TCropRect{18, 10, 404, 303}));
    EXPECT_EQ(frame.Bounds(), frame.FitRect());

    EXPECT_EQ(frame.SetUp(30), 30);
    EXPECT_EQ(frame.SetLeft(40), 40);
    // The bounds are the fitted picture less the margins: 18 + 40, 10 + 30, 404 - 40 = 364 and 303
    // - 30 = 273. The source margins match the first SourceMargin rows.
    EXPECT_EQ(frame.Bounds(), (TCropRect{58, 40, 364, 273}));
    EXPECT_EQ(frame.SourceMargins(), (TCropMargins{48, 62, 0, 0}));

    // A negative margin is clamped to 0, and the setter returns the value it kept.
    EXPECT_EQ(frame.SetRight(-5), 0);
    EXPECT_EQ(frame.SetDown(20), 20);
    // A bottom margin of 20 takes 20 off the height: 273 - 20 = 253.
    EXPECT_EQ(frame.Bounds(), (TCropRect{58, 40, 364, 253}));
    EXPECT_EQ(frame.Margins(), (TCropMargins{30, 40, 20, 0}));
}

TEST(CropFrameTest, AtTenPixelsAMarginOnlyShrinks)
{
    TCropFrame frame = PlacedVga();
    // More than the picture holds stops at the rectangle's minimum size.
    EXPECT_EQ(frame.SetDown(400), 293);
    EXPECT_EQ(frame.Bounds().Height, 10);
    EXPECT_EQ(frame.SetUp(5), 0) << "at the minimum a margin may not grow";
    EXPECT_EQ(frame.Bounds(), (TCropRect{18, 10, 404, 10}));
    EXPECT_EQ(frame.SetDown(280), 280) << "it may shrink";
    // A bottom margin of 280 leaves 303 - 280 = 23 rows. Only then can the top margin grow by 5,
    // to a height of 18.
    EXPECT_EQ(frame.Bounds(), (TCropRect{18, 10, 404, 23}));
    EXPECT_EQ(frame.SetUp(5), 5);
    EXPECT_EQ(frame.Bounds(), (TCropRect{18, 15, 404, 18}));
}

TEST(CropFrameTest, DraggingKeepsTheRectangleOnThePicture)
{
    // The picture spans x 18..422 and y 10..313; the rectangle starts at (100, 100), 100 x 100.
    const TCropRect pressed{100, 100, 100, 100};
    struct Row {
        const char* Name;
        bool Moving;
        TCropRect Dragged, Expected;
        TCropMargins Margins;
    };
    const Row rows[] = {
        {"resized past the left edge", false, {10, 100, 190, 100}, {18, 100, 182, 100}, {90, 0, 113, 222}},
        {"moved past the left edge", true, {5, 120, 100, 100}, {18, 120, 100, 100}, {110, 0, 93, 304}},
        {"moved past the top edge", true, {100, 3, 100, 100}, {100, 10, 100, 100}, {0, 82, 203, 222}},
        {"resized past the right edge", false, {100, 100, 330, 100}, {100, 100, 322, 100}, {90, 82, 113, 0}},
        {"moved past the right edge", true, {340, 100, 100, 100}, {322, 100, 100, 100}, {90, 304, 113, 0}},
        {"resized past the bottom edge", false, {100, 100, 100, 250}, {100, 100, 100, 213}, {90, 82, 0, 222}},
        {"moved past the bottom edge", true, {100, 230, 100, 100}, {100, 213, 100, 100}, {203, 82, 0, 222}},
        {"resized past the corner", false, {100, 100, 400, 300}, {100, 100, 322, 213}, {90, 82, 0, 0}},
        {"moved past the corner", true, {400, 300, 100, 100}, {322, 213, 100, 100}, {203, 304, 0, 0}},
        {"moved inside", true, {120, 130, 100, 100}, {120, 130, 100, 100}, {120, 102, 83, 202}},
        // The frame is drawn 2 pixels in: an edge just outside reads back as no margin.
        {"moved within the frame's inset", true, {17, 100, 100, 100}, {17, 100, 100, 100}, {90, 0, 113, 305}},
    };
    for (const Row& row : rows) {
        TCropFrame frame = PlacedVga();
        // Press records the starting rectangle and whether it is being moved or resized. Drag
        // returns the rectangle after clamping, and Release ends the gesture. Resize rows keep the
        // far edges, while move rows keep the 100 x 100 size. Margins are measured from the
        // picture's edges at 18, 10, 422 and 313.
        frame.Press(pressed, row.Moving);
        EXPECT_EQ(frame.Moving(), row.Moving);
        EXPECT_EQ(frame.Drag(row.Dragged), row.Expected) << row.Name;
        EXPECT_EQ(frame.Margins(), row.Margins) << row.Name;
        frame.Release(row.Expected);
        EXPECT_FALSE(frame.Moving());
    }
}

TEST(CropFrameTest, MarginsReadBackFromADragAreTheNextPreviousValues)
{
    TCropFrame frame = PlacedVga();
    frame.Press(frame.Bounds(), false);
    // Dragged down to the minimum height from the top.
    frame.Drag({18, 303, 404, 10});
    frame.Release({18, 303, 404, 10});
    // The top edge dragged to 303 leaves a top margin of 303 - 10 = 293 and the minimum height of
    // 10.
    EXPECT_EQ(frame.Margins().Top, 293);
    EXPECT_EQ(frame.SetUp(294), 293) << "the rectangle is at its minimum height";
    // A margin read back from a drag can be lowered again. Top 200 puts the edge at 210 and leaves
    // 313 - 210 = 103 rows.
    EXPECT_EQ(frame.SetUp(200), 200);
    EXPECT_EQ(frame.Bounds(), (TCropRect{18, 210, 404, 103}));
}

TEST(CropFrameTest, DefaultReturnsToTheWholePicture)
{
    TCropFrame frame = PlacedVga();
    frame.SetUp(30);
    frame.SetLeft(40);
    frame.SetDown(12);
    frame.SetRight(7);
    frame.Default();
    EXPECT_EQ(frame.Bounds(), frame.FitRect());
    EXPECT_EQ(frame.Margins(), TCropMargins{});
    EXPECT_EQ(frame.SourceMargins(), TCropMargins{});
}

TEST(CropFrameTest, EffectValues)
{
    TlvFilesRecord record;
    record.Brightness = 300;
    record.Contrast = -20;
    record.Saturation = 100;
    record.Exposure = 40;
    record.ProcessText = true;
    // The record's effect fields map in order into the first five values of TCropEffects.
    EXPECT_EQ(EffectsOfRecord(record), (TCropEffects{300, -20, 100, 40, true, false}));
    EXPECT_EQ(ResetEffects(), (TCropEffects{255, 0, 255, 0, false, false}));
    EXPECT_EQ(TCropEffects{}, (TCropEffects{256, 0, 256, 0, false, false})) << "the dialog's own values";

    EXPECT_FALSE(EffectsWanted(ResetEffects()));
    // Each case moves one value one step from ResetEffects and counts as wanted. That includes
    // brightness 256, the default TCropEffects value.
    for (const TCropEffects& effects : {TCropEffects{256, 0, 255, 0}, TCropEffects{255, 1, 255, 0},
                                        TCropEffects{255, 0, 254, 0}, TCropEffects{255, 0, 255, -1}})
        EXPECT_TRUE(EffectsWanted(effects));
}

TEST(CropFrameTest, ZoomKeywordsAndEntries)
{
    const std::pair<const char*, int> keywords[] = {{"full", 0},   {"lbox", 1}, {"pan", 2}, {"orig", -1},
                                                    {"cent", -1},  {"center", -1}, {"", 0}, {"zoom", 0}};
    for (const auto& [keyword, index] : keywords)
        EXPECT_EQ(ZoomIndexOf(keyword), index) << keyword;
    EXPECT_EQ(ZoomKeywordOf(0), "full");
    EXPECT_EQ(ZoomKeywordOf(1), "lbox");
    EXPECT_EQ(ZoomKeywordOf(2), "pan");
    // Indexes outside 0 to 2 have no keyword.
    EXPECT_EQ(ZoomKeywordOf(-1), std::nullopt);
    EXPECT_EQ(ZoomKeywordOf(3), std::nullopt);
}

TEST(CropFrameTest, OkStoresTheChoice)
{
    struct Row {
        const char* Mode;
        bool ChosenBefore;
        int Index;
        bool Picked;
        const char* ModeAfter;
        bool ChosenAfter;
    };
    const Row rows[] = {
        {"orig", false, -1, false, "orig", false}, // a fit the list does not offer stays
        {"cent", true, -1, false, "cent", true},
        {"weird", false, 0, false, "full", false}, // shown as the first entry
        {"lbox", false, 1, false, "lbox", false},  // untouched: the profile's fit still wins
        {"orig", false, 2, true, "pan", true},
        {"full", false, 0, true, "full", true},    // picked again: kept for this file
    };
    // Index -1 keeps the stored mode. Any other index writes its keyword. ZoomChosen becomes true
    // only on a pick and otherwise keeps its earlier value. Margins and effects are copied in
    // every row, and SourceFile is never changed.
    for (const Row& row : rows) {
        TlvFilesRecord record;
        record.ZoomMode = row.Mode;
        record.ZoomChosen = row.ChosenBefore;
        record.SourceFile = "clip.mp4";
        TCropChoice choice;
        choice.View = {30, 40, 5, 6};
        choice.Source = {48, 62, 8, 10};
        choice.ZoomIndex = row.Index;
        choice.ZoomPicked = row.Picked;
        choice.Effects = {300, -20, 100, 40, false, true};
        StoreChoice(choice, record);
        EXPECT_EQ(record.ZoomMode, row.ModeAfter) << row.Mode;
        EXPECT_EQ(record.ZoomChosen, row.ChosenAfter) << row.Mode;
        EXPECT_EQ((TCropMargins{record.ViewCropUp, record.ViewCropLeft, record.ViewCropDown, record.ViewCropRight}),
                  choice.View);
        EXPECT_EQ((TCropMargins{record.CropTop, record.CropLeft, record.CropBottom, record.CropRight}), choice.Source);
        EXPECT_EQ(EffectsOfRecord(record), choice.Effects);
        EXPECT_EQ(record.SourceFile, "clip.mp4");
    }
}

TEST(CropFrameTest, PlayerTextsAndBars)
{
    // The input is in millionths of a second. 2.5 seconds rounds half to even to 2, 3.5 rounds to
    // 4, and 3725.4 seconds reads 1:02:05.
    EXPECT_EQ(ClockText(2500000), "0:00:02") << "ties to even";
    EXPECT_EQ(ClockText(3500000), "0:00:04");
    EXPECT_EQ(ClockText(3725400000), "1:02:05");
    EXPECT_EQ(ClockText(-3), "0:00:00");
    // Settings from 0 to 128 are kept. Values above that range or negative become 64.
    for (const auto& [setting, volume] : {std::pair{0, 0}, {128, 128}, {129, 64}, {-1, 64}})
        EXPECT_EQ(VolumeOfSetting(setting), volume) << setting;

    // Half the length (2.5 of 5 seconds) on an 850-position bar is position 425.
    EXPECT_EQ(BarPositionOf(2500000, 5000000, 850), 425);
    EXPECT_EQ(BarPositionOf(2500000, 0, 850), 0) << "no length yet";
    // 15 of the 850 pixels are not counted, so 417 / 835 of 850 is 424.49, which gives 424. A
    // pixel past the end is held at 850.
    EXPECT_EQ(BarPositionAt(417, 850, 15, 850), 424) << "417 / 835 of the bar";
    EXPECT_EQ(BarPositionAt(900, 850, 15, 850), 850);
    // Position 425 of 850 on a 5-second clip seeks to 2.5 seconds. A zero bar maximum seeks to 0.
    EXPECT_EQ(SeekTimeOf(425, 850, 5000000), 2500000);
    EXPECT_EQ(SeekTimeOf(425, 0, 5000000), 0);
}

} // namespace
