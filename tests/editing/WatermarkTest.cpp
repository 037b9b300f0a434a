/*
 * Covers the plain watermark functions that need no widgets. ItemShownAt decides visibility by
 * whole seconds. ItemDrawable decides whether an item has anything to draw. BlendOverlay mixes an
 * overlay into a frame with an 8-bit fixed-point formula and clips it at each edge. DrawArt uses a
 * per-pixel coverage mask or, without one, blends the picture as an opaque box. Each test compares
 * pixel bytes against numbers worked out by hand or by the same formula.
 */
#include "editing/Watermark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

using namespace tarnwick;

namespace {

void Fill(TBitmap24& bitmap, int width, int height, uint8_t level)
{
    // Sets the size first, then fills each row's width * 3 bytes with one level.
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(bitmap.Row(y), width * 3, level);
}

// Which pixels of the frame left the level they had: '#' changed, '.' kept.
std::string ChangedMap(const TBitmap24& frame, uint8_t level)
{
    std::string map;
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x)
            map += frame.Row(y)[x * 3] == level ? '.' : '#';
        map += '/';
    }
    return map;
}

TEST(Watermark, TheTimeTestCountsWholeSecondsTruncated)
{
    struct TCase {
        int Start, End;
        int64_t TimeUs;
        bool Shown;
    };
    // An item is shown when the time, truncated to whole seconds, lies within Start..End
    // inclusive. So 10999999 us counts as second 10 and is shown, while 11000000 us is second 11
    // and is not. Truncation is toward zero: -1 us is second 0 and shown, -1000000 us is second -1
    // and not. When Start is after End, the item is never shown.
    const TCase cases[] = {
        {5, 10, 4999999, false}, {5, 10, 5000000, true},   {5, 10, 10999999, true}, {5, 10, 11000000, false},
        {0, 0, 0, true},         {0, 0, 999999, true},     {0, 0, 1000000, false},  {5, 5, 5500000, true},
        {5, 5, 6000000, false},  {0, 3, -1, true},         {0, 3, -1000000, false}, {7, 3, 5000000, false},
    };
    for (const TCase& c : cases) {
        TWmRec item;
        item.StartSec = c.Start;
        item.EndSec = c.End;
        EXPECT_EQ(ItemShownAt(item, c.TimeUs), c.Shown) << c.Start << ".." << c.End << " at " << c.TimeUs;
    }
}

TEST(Watermark, OnlyItemsWithSomethingToDrawAreDrawable)
{
    TWmRec item;
    // A default item is a text item with no text, and the check uses only the field that matches
    // Kind.
    EXPECT_FALSE(ItemDrawable(item));
    item.Text = "Hello";
    EXPECT_TRUE(ItemDrawable(item));
    item.Kind = wkImage; // the text of a reused object does not count
    EXPECT_FALSE(ItemDrawable(item));
    item.ImageFile = "/tmp/logo.png";
    EXPECT_TRUE(ItemDrawable(item));
    // A Kind value that is neither text nor image is never drawable.
    item.Kind = 7;
    EXPECT_FALSE(ItemDrawable(item));
}

TEST(Watermark, BlendMixesByOpacityAgainstTheFormula)
{
    for (const int alpha : {0, 1, 128, 200, 255}) {
        for (const auto& [under, over] : {std::pair{100, 200}, std::pair{0, 255}, std::pair{255, 0}, std::pair{37, 37}}) {
            TBitmap24 frame, overlay;
            Fill(frame, 2, 2, static_cast<uint8_t>(under));
            Fill(overlay, 2, 2, static_cast<uint8_t>(over));
            BlendOverlay(frame, overlay, 0, 0, alpha);
            // Worked example: under 100, over 200 and alpha 128 give (128 * 100 + 128 * 200) >> 8
            // = 150.
            const int expected = ((256 - alpha) * under + alpha * over) >> 8;
            // Row(1)[5] is the last byte of the last pixel of the 2 x 2 frame, so the blend must
            // reach the final byte.
            EXPECT_EQ(frame.Row(1)[5], expected) << "alpha " << alpha << ", " << over << " over " << under;
        }
    }
    // Fixed cases guard the formula itself. With alpha 255, (1 * 0 + 255 * 255) >> 8 gives 254, so
    // even full alpha never quite reaches the overlay's level.
    for (const auto& [under, over, alpha, expected] : {std::array{100, 200, 128, 150}, std::array{0, 255, 255, 254}}) {
        TBitmap24 frame, overlay;
        Fill(frame, 1, 1, static_cast<uint8_t>(under));
        Fill(overlay, 1, 1, static_cast<uint8_t>(over));
        BlendOverlay(frame, overlay, 0, 0, alpha);
        EXPECT_EQ(frame.Row(0)[0], expected);
    }
}

TEST(Watermark, BlendIsClippedAtEveryEdge)
{
    struct TCase {
        int X, Y, Width, Height;
        const char* Changed;
    };
    // A 5 x 3 frame.
    const TCase cases[] = {
        {-1, -1, 3, 3, "##.../##.../...../"},
        {3, 0, 4, 2, "...##/...##/...../"},
        {0, 2, 2, 4, "...../...../##.../"},
        {0, 0, 9, 9, "#####/#####/#####/"},
        {-4, -4, 20, 20, "#####/#####/#####/"},
        {5, 0, 2, 2, "...../...../...../"},
        {0, 3, 2, 2, "...../...../...../"},
        {-2, 0, 2, 2, "...../...../...../"},
        {0, -2, 2, 2, "...../...../...../"},
        {1, 1, 0, 0, "...../...../...../"},
    };
    for (const TCase& c : cases) {
        TBitmap24 frame;
        Fill(frame, 5, 3, 10);
        TBitmap24 overlay;
        overlay.SetSize(c.Width, c.Height);
        for (int y = 0; y < c.Height; ++y)
            std::fill_n(overlay.Row(y), c.Width * 3, uint8_t{250});
        BlendOverlay(frame, overlay, c.X, c.Y, 255);
        EXPECT_EQ(ChangedMap(frame, 10), c.Changed) << c.X << "," << c.Y << " " << c.Width << "x" << c.Height;
    }
}

TEST(Watermark, ClippedBlendTakesTheOverlaysOwnPart)
{
    // Overlay pixel (col, row) has level 10 * row + col: at (-1, -2) its (1, 2) lands on the frame's corner.
    TBitmap24 overlay;
    overlay.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::fill_n(overlay.Row(y) + x * 3, 3, static_cast<uint8_t>(10 * y + x));
    TBitmap24 frame;
    Fill(frame, 3, 3, 0);
    // Frame (0, 0) takes overlay (1, 2), level 21, and frame pixel (1, 1), which is Row(1)[3],
    // takes overlay (2, 3), level 32. Frame row 2 would need overlay row 4, which does not exist.
    BlendOverlay(frame, overlay, -1, -2, 256 - 1);
    // (255 * level) >> 8 is one below the level for these small levels, level 0 stays 0.
    EXPECT_EQ(frame.Row(0)[0], (255 * 21) >> 8);
    EXPECT_EQ(frame.Row(1)[3], (255 * 32) >> 8);
    EXPECT_EQ(frame.Row(2)[0], 0); // below the overlay's last row
}

TEST(Watermark, CoveredArtChangesOnlyWhatItCovers)
{
    TWmArt art;
    Fill(art.Picture, 3, 1, 200);
    // Coverage 0 leaves a pixel alone and 255 gives the full picture. Coverage 128 first mixes
    // picture and frame by coverage / 255, rounded, and then blends that with alpha.
    art.Coverage = {0, 255, 128};
    for (const int alpha : {0, 128, 255}) {
        TBitmap24 frame;
        Fill(frame, 3, 1, 100);
        DrawArt(frame, art, 0, 0, alpha);
        EXPECT_EQ(frame.Row(0)[0], 100) << alpha;
        EXPECT_EQ(frame.Row(0)[3], ((256 - alpha) * 100 + alpha * 200) >> 8) << alpha;
        // Worked example: (100 * 127 + 200 * 128 + 127) / 255 = 38427 / 255 = 150 in integer
        // division.
        const int half = (100 * 127 + 200 * 128 + 127) / 255;
        EXPECT_EQ(frame.Row(0)[6], ((256 - alpha) * 100 + alpha * half) >> 8) << alpha;
    }
    // Without coverage the art is an opaque box, blended as a whole.
    art.Coverage.clear();
    TBitmap24 frame;
    Fill(frame, 4, 1, 100);
    DrawArt(frame, art, 2, 0, 128);
    // The 3-pixel picture placed at x = 2 in a 4-pixel frame only changes columns 2 and 3, and its
    // third column is clipped.
    EXPECT_EQ(ChangedMap(frame, 100), "..##/");
}

} // namespace
