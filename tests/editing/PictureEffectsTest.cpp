/*
 * Checks ApplyColorAdjust and ApplyExposure on TBitmap24 pictures, with pixels laid out as blue,
 * green and red bytes and rows padded to Stride. One-row grey ramps from FillGrey, read back with
 * GreyLevels, expose a routine's level table directly. FillPattern fills larger pictures with
 * seeded pseudo-random bytes and writes kMarker into the row padding, so a stray write there is
 * caught. The per-pixel test takes the brightness-contrast table from the routine's own ramp
 * output and works out saturation separately, then compares every byte.
 */
#include "editing/PictureEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace tarnwick;

namespace {

std::vector<int> AllLevels()
{
    // The result is levels 0 to 255 in order, so output index i is the table value for level i.
    std::vector<int> levels(256);
    for (int i = 0; i < 256; ++i)
        levels[static_cast<size_t>(i)] = i;
    return levels;
}

// One grey pixel per level, in one row.
void FillGrey(TBitmap24& bitmap, const std::vector<int>& levels)
{
    // The picture is one row, with as many pixels as levels. Each pixel's three bytes hold its
    // level.
    bitmap.SetSize(static_cast<int>(levels.size()), 1);
    uint8_t* row = bitmap.Row(0);
    for (int level : levels) {
        std::fill_n(row, 3, static_cast<uint8_t>(level));
        row += 3;
    }
}

// The blue level of each pixel of the row; fails when a pixel is not grey.
std::vector<int> GreyLevels(const TBitmap24& bitmap)
{
    std::vector<int> levels;
    const uint8_t* row = bitmap.Row(0);
    for (int x = 0; x < bitmap.Width(); ++x, row += 3) {
        // A pixel that is not grey fails the check but is still recorded, so the level list keeps
        // its length.
        EXPECT_TRUE(row[0] == row[1] && row[1] == row[2]) << "pixel " << x << " is not grey";
        levels.push_back(row[0]);
    }
    return levels;
}

// Every channel level in every position, with odd sizes so that rows carry
// padding; the padding holds kMarker.
constexpr uint8_t kMarker = 0xA5;

void FillPattern(TBitmap24& bitmap, int width, int height)
{
    bitmap.SetSize(width, height);
    // The fixed seed makes every call produce the same bytes. The contrast test relies on this to
    // fill two identical pictures.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.Row(y);
        for (int i = 0; i < bitmap.Stride(); ++i) {
            state = state * 1103515245u + 12345u;
            // Pixel bytes take bits 16 to 23 of the generator state. Bytes at or after width × 3
            // are row padding and get kMarker.
            row[i] = i < width * 3 ? static_cast<uint8_t>(state >> 16) : kMarker;
        }
    }
}

std::vector<uint8_t> Bytes(const TBitmap24& bitmap)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < bitmap.Height(); ++y)
        bytes.insert(bytes.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Stride());
    return bytes;
}

struct TPixel {
    int Blue, Green, Red;
    bool operator==(const TPixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPixel& pixel)
{
    return out << '(' << pixel.Blue << ", " << pixel.Green << ", " << pixel.Red << ')';
}

TPixel AdjustPixel(TPixel pixel, int32_t brightness, int32_t contrast, int32_t saturation)
{
    TBitmap24 bitmap;
    bitmap.SetSize(1, 1);
    uint8_t* p = bitmap.Row(0);
    p[0] = static_cast<uint8_t>(pixel.Blue);
    p[1] = static_cast<uint8_t>(pixel.Green);
    p[2] = static_cast<uint8_t>(pixel.Red);
    ApplyColorAdjust(bitmap, brightness, contrast, saturation);
    // The result is read from the same row pointer after the call, which relies on the adjustment
    // being made in place.
    return {p[0], p[1], p[2]};
}

} // namespace

TEST(PictureEffects, ColorAdjustReferenceLevels)
{
    // Grey pixels at saturation 256 show the brightness-contrast table alone.
    const struct {
        int32_t Brightness, Contrast;
        std::vector<int> In, Out;
    } cases[] = {
        {256, 50, {0, 64, 128, 170, 200, 255}, {0, 20, 111, 170, 212, 255}},
        {256, -50, {0, 64, 128, 170, 200, 255}, {50, 95, 140, 170, 191, 230}},
        {255, 0, {0, 1, 2, 100, 128, 200, 254, 255}, {0, 1, 1, 99, 127, 199, 253, 254}},
        {384, 0, {0, 1, 2, 100, 128, 200, 255}, {0, 1, 2, 149, 191, 255, 255}},
        {512, 0, {0, 1, 2, 100, 128}, {0, 1, 3, 199, 255}},
        {0, 0, AllLevels(), std::vector<int>(256, 1)},     // not 0
        {256, -100, AllLevels(), std::vector<int>(256, 170)}, // a factor of about -0.0000037
    };
    for (const auto& c : cases) {
        TBitmap24 bitmap;
        FillGrey(bitmap, c.In);
        ApplyColorAdjust(bitmap, c.Brightness, c.Contrast, 256);
        // Each input level must map to the output at the same position.
        EXPECT_EQ(GreyLevels(bitmap), c.Out) << "brightness " << c.Brightness << ", contrast " << c.Contrast;
    }
}

TEST(PictureEffects, SaturationAroundTheTruncatedMean)
{
    const struct {
        TPixel In;
        int32_t Brightness, Saturation;
        TPixel Out;
    } cases[] = {
        {{40, 80, 120}, 256, 0, {80, 80, 80}},     {{40, 80, 120}, 256, 256, {40, 80, 120}},
        {{40, 80, 120}, 256, 384, {20, 80, 140}},  {{40, 80, 120}, 256, 512, {0, 80, 160}},
        {{40, 80, 120}, 255, 255, {39, 79, 119}},  {{10, 20, 32}, 256, 0, {20, 20, 20}}, // 62 / 3 truncated
        {{0, 255, 255}, 256, 512, {0, 255, 255}}, // both ends clamp before the table
    };
    // With contrast 0, the rows at brightness 256 show saturation alone: each channel moves away
    // from or toward the truncated mean, 80 for (40, 80, 120).
    for (const auto& c : cases)
        EXPECT_EQ(AdjustPixel(c.In, c.Brightness, 0, c.Saturation), c.Out)
            << c.In << " at brightness " << c.Brightness << ", saturation " << c.Saturation;
}

TEST(PictureEffects, IdentitySettingsLeaveTheFrameAlone)
{
    TBitmap24 bitmap;
    FillPattern(bitmap, 67, 31);
    const std::vector<uint8_t> before = Bytes(bitmap);
    ApplyColorAdjust(bitmap, 256, 0, 256);
    // Identity settings leave every byte the same, padding included.
    EXPECT_EQ(Bytes(bitmap), before);
    ApplyExposure(bitmap, 0.0f);
    EXPECT_EQ(Bytes(bitmap), before);

    // A new task's values skip the colour pass, which at 255 would darken.
    EXPECT_FALSE(ColorAdjustWanted(kNewTaskEffects.Brightness, kNewTaskEffects.Contrast, kNewTaskEffects.Saturation));
    EXPECT_EQ(kNewTaskEffects.Exposure, 0);
    // The true cases show that 256, 0, 256 is wanted even though that pass changes nothing, and so
    // is a single step of contrast or saturation from 255, 0, 255.
    EXPECT_TRUE(ColorAdjustWanted(256, 0, 256));
    EXPECT_TRUE(ColorAdjustWanted(255, 1, 255));
    EXPECT_TRUE(ColorAdjustWanted(255, 0, 254));
}

TEST(PictureEffects, ContrastHundredActsAsNinetyNine)
{
    TBitmap24 hundred, ninetyNine;
    FillPattern(hundred, 41, 7);
    FillPattern(ninetyNine, 41, 7);
    ApplyColorAdjust(hundred, 300, 100, 320);
    ApplyColorAdjust(ninetyNine, 300, 99, 320);
    // Both pictures come from the same seed, so equal bytes show that contrast 100 gives exactly
    // the result of 99.
    EXPECT_EQ(Bytes(hundred), Bytes(ninetyNine));
    // A factor of about 63.66: nearly a threshold at 170.
    TBitmap24 grey;
    FillGrey(grey, {168, 169, 170, 171, 172});
    ApplyColorAdjust(grey, 256, 100, 256);
    EXPECT_EQ(GreyLevels(grey), (std::vector<int>{43, 106, 170, 234, 255}));
}

// Large enough for the routines to split the rows between threads, with an
// odd height and one byte of padding per row.
constexpr int kLargeWidth = 641, kLargeHeight = 211;

// The whole pass against the plain per-pixel rule, with settings at and
// beyond the ends of their ranges; the brightness-contrast table is taken from
// the routine itself on a grey ramp.
TEST(PictureEffects, ColorAdjustFollowsThePerPixelRule)
{
    const struct {
        int32_t Brightness, Contrast, Saturation;
    } cases[] = {
        {300, 30, 320}, {0, 0, 0}, {512, 99, -100}, {512, -99, 512}, {17, 60, 1}, {256, 0, 5000}, {256, 0, -3},
    };
    for (const auto& c : cases) {
        TBitmap24 ramp;
        FillGrey(ramp, AllLevels());
        ApplyColorAdjust(ramp, c.Brightness, c.Contrast, 256);
        const std::vector<int> levels = GreyLevels(ramp);
        std::array<int64_t, 256> weight;
        for (uint32_t j = 0; j < 256; ++j)
            weight[j] = static_cast<uint16_t>(((j + 1) * static_cast<uint32_t>(c.Saturation)) >> 8);

        TBitmap24 bitmap;
        FillPattern(bitmap, kLargeWidth, kLargeHeight);
        std::vector<uint8_t> expected = Bytes(bitmap);
        for (int y = 0; y < bitmap.Height(); ++y) {
            // Rows are found by stride, so the padding in the expected copy keeps its markers.
            uint8_t* p = expected.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap.Stride());
            for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
                // The mean is truncated by integer division. It is then shifted down by its own
                // weight, and each channel adds its own weight back.
                const size_t mean = static_cast<size_t>((p[0] + p[1] + p[2]) / 3);
                const int64_t base = static_cast<int64_t>(mean) - weight[mean];
                for (int i = 0; i < 3; ++i) {
                    // The level is clamped to 0 to 255 before it indexes the table, so settings
                    // beyond their ranges still look up a valid level.
                    const int64_t level = std::clamp<int64_t>(base + weight[p[i]], 0, 255);
                    p[i] = static_cast<uint8_t>(levels[static_cast<size_t>(level)]);
                }
            }
        }
        ApplyColorAdjust(bitmap, c.Brightness, c.Contrast, c.Saturation);
        EXPECT_EQ(Bytes(bitmap), expected) << c.Brightness << ", " << c.Contrast << ", " << c.Saturation;
    }
}

TEST(PictureEffects, ExposureReferenceLevels)
{
    const struct {
        float Exposure;
        std::vector<int> In, Out;
    } cases[] = {
        {64, {0, 10, 64, 128, 200, 254, 255}, {0, 19, 106, 178, 229, 254, 255}},
        {128, {0, 10, 64, 128, 200, 254, 255}, {0, 28, 139, 208, 243, 254, 255}},
        {512, {0, 10, 64, 128, 200}, {0, 76, 228, 252, 255}},
        {-128, {0, 10, 200, 254, 255}, {0, 0, 0, 248, 255}},
    };
    for (const auto& c : cases) {
        TBitmap24 bitmap;
        FillGrey(bitmap, c.In);
        // Positive values lift the middle levels, for example 64 becomes 106 at exposure 64 and
        // 139 at 128, while 0, 254 and 255 stay. At -128, levels 10 and 200 fall to 0 but 254
        // stays near the top at 248.
        ApplyExposure(bitmap, c.Exposure);
        EXPECT_EQ(GreyLevels(bitmap), c.Out) << "exposure " << c.Exposure;
    }
}

TEST(PictureEffects, ExposureMapsEveryByteThroughOneCurve)
{
    TBitmap24 ramp;
    FillGrey(ramp, AllLevels());
    ApplyExposure(ramp, 200.0f);
    const std::vector<int> curve = GreyLevels(ramp);

    TBitmap24 bitmap;
    FillPattern(bitmap, kLargeWidth, kLargeHeight);
    std::vector<uint8_t> expected = Bytes(bitmap);
    for (size_t i = 0; i < expected.size(); ++i)
        if (static_cast<int>(i % static_cast<size_t>(bitmap.Stride())) < kLargeWidth * 3)
            expected[i] = static_cast<uint8_t>(curve[expected[i]]);
    ApplyExposure(bitmap, 200.0f);
    EXPECT_EQ(Bytes(bitmap), expected);
}

TEST(PictureEffects, ExposureKeepsBlackAndWhite)
{
    for (const float exposure : {-255.0f, -100.5f, -1.0f, 1.0f, 77.0f, 512.0f, -1e9f, 1e9f}) {
        TBitmap24 bitmap;
        FillGrey(bitmap, {0, 255, 0});
        ApplyExposure(bitmap, exposure);
        // Even at exposures of ±1e9, black stays 0 and white stays 255.
        EXPECT_EQ(GreyLevels(bitmap), (std::vector<int>{0, 255, 0})) << "exposure " << exposure;
    }
}

TEST(PictureEffects, EmptyBitmapsAreLeftAlone)
{
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        TBitmap24 bitmap;
        bitmap.SetSize(width, height);
        ApplyColorAdjust(bitmap, 300, 30, 320);
        ApplyExposure(bitmap, 128.0f);
        // Zero-sized pictures keep their size through both passes.
        EXPECT_EQ(bitmap.Width(), width);
        EXPECT_EQ(bitmap.Height(), height);
    }
}

TEST(PictureEffects, RowPaddingIsNotTouched)
{
    for (const int width : {1, 2, 3, 5, 7}) { // width * 3 not a multiple of 4
        TBitmap24 bitmap;
        FillPattern(bitmap, width, 9);
        // A width × 3 of 3, 6, 9, 15 or 21 bytes is never a multiple of 4, and this assertion
        // confirms that each row has padding to check.
        ASSERT_GT(bitmap.Stride(), width * 3);
        const std::vector<uint8_t> before = Bytes(bitmap);
        ApplyColorAdjust(bitmap, 0, 0, 0); // every pixel byte becomes 1
        ApplyExposure(bitmap, -128.0f);   // and then 0
        const std::vector<uint8_t> after = Bytes(bitmap);
        for (size_t i = 0; i < after.size(); ++i) {
            const bool padding = static_cast<int>(i % static_cast<size_t>(bitmap.Stride())) >= width * 3;
            EXPECT_EQ(after[i], padding ? kMarker : 0) << "width " << width << ", byte " << i;
        }
        // The pixel bytes did change, so the untouched padding shows that the passes skip it
        // rather than doing nothing at all.
        EXPECT_NE(after, before);
    }
}
