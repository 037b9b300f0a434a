/*
 * Checks how watermark items become ready-made art and how that art is drawn on a 24-bit frame.
 * TQtWatermarkArtist::MakeArt turns an item into a picture plus a coverage list with one byte per
 * pixel, and DrawArt blends it onto the frame. Text without a background keeps a coverage mask, so
 * only glyph pixels change. Text with a background leaves coverage empty, so its whole box is
 * replaced. Pictures carry their alpha into coverage, the loader refuses unusable files with a
 * reason that names the path, and very long text is capped at kMaxArtSide.
 */
#include "editing/WatermarkArt.h"

#include "tests/support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

void Fill(TBitmap24& bitmap, int width, int height, uint8_t level)
{
    // The size is set first, then each row gets width * 3 bytes of the one level, giving a uniform
    // grey with three bytes per pixel.
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(bitmap.Row(y), width * 3, level);
}

// The box size comes from TextBoxSize for the same text and font, so the art that MakeArt produces
// should match TextWidth and TextHeight.
TWmRec TextItem(const std::string& text, bool background)
{
    TWmRec item;
    item.Text = text;
    item.Font.Name = "DejaVu Sans";
    item.Font.Color = 0x00FFFFFF; // white glyphs
    item.BackColor = 0x000000FF;  // on red
    item.HasBackColor = background;
    const QSize box = TextBoxSize(QString::fromStdString(text), FontOf(item.Font));
    item.TextWidth = box.width();
    item.TextHeight = box.height();
    item.TextLeft = 4;
    item.TextTop = 2;
    return item;
}

// Counts the frame's pixels that are no longer grey, and those that turned red.
std::pair<int, int> ChangedAndRed(const TBitmap24& frame)
{
    int changed = 0, red = 0;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const uint8_t* p = frame.Row(y) + x * 3;
            // A pixel counts as changed when any of its three bytes differs from the 128 grey that
            // the tests fill with.
            changed += p[0] != 128 || p[1] != 128 || p[2] != 128;
            // Byte 2 is read as red and bytes 0 and 1 as blue and green, matching the blue-first
            // layout checked in PicturesKeepTheirTransparency.
            red += p[2] > 200 && p[1] < 60 && p[0] < 60;
        }
    return {changed, red};
}

TEST(WatermarkArt, TextWithoutBackgroundChangesOnlyItsGlyphs)
{
    TQtWatermarkArtist artist;
    const TWmRec item = TextItem("Hello", false);
    TWmArt art;
    std::string error;
    ASSERT_TRUE(artist.MakeArt(item, art, error)) << error;
    EXPECT_EQ(art.Picture.Width(), item.TextWidth);
    // Coverage holds one byte per pixel of the text box, so its size is width times height.
    ASSERT_EQ(art.Coverage.size(), static_cast<size_t>(item.TextWidth * item.TextHeight));
    TBitmap24 frame;
    Fill(frame, 100, 50, 128);
    DrawArt(frame, art, item.TextLeft, item.TextTop, 255);
    const auto [changed, red] = ChangedAndRed(frame);
    const auto covered = std::count_if(art.Coverage.begin(), art.Coverage.end(), [](uint8_t c) { return c > 0; });
    EXPECT_GT(changed, 20);
    // Drawing at full alpha may only touch pixels whose coverage is above zero, so the changed
    // count cannot exceed the covered count.
    EXPECT_LE(changed, covered) << "only the glyphs' pixels change";
    EXPECT_LT(changed, item.TextWidth * item.TextHeight / 2);
    // With no background the red back colour is never drawn, so no pixel may turn red.
    EXPECT_EQ(red, 0);
}

TEST(WatermarkArt, TextWithBackgroundReplacesItsWholeBox)
{
    TQtWatermarkArtist artist;
    const TWmRec item = TextItem("Hello", true);
    TWmArt art;
    std::string error;
    ASSERT_TRUE(artist.MakeArt(item, art, error));
    // With a background the art is treated as opaque, so no coverage mask is produced.
    EXPECT_TRUE(art.Coverage.empty());
    TBitmap24 frame;
    Fill(frame, 100, 50, 128);
    DrawArt(frame, art, item.TextLeft, item.TextTop, 255);
    const auto [changed, red] = ChangedAndRed(frame);
    // Every pixel of the text box must change, which needs the box at (4, 2) to fit inside the 100
    // x 50 frame.
    EXPECT_EQ(changed, item.TextWidth * item.TextHeight);
    EXPECT_GT(red, changed / 2) << "the red box, the white glyphs on it";
}

TEST(WatermarkArt, PicturesKeepTheirTransparency)
{
    TTempDir folder;
    QImage logo(4, 2, QImage::Format_ARGB32);
    logo.fill(QColor(0, 0, 255, 255));
    // Row 0 holds a fully transparent pixel, then a half-transparent one, then opaque blue pixels,
    // so coverage should read 0, 128 and 255 at indices 0, 1 and 2.
    logo.setPixelColor(0, 0, QColor(0, 0, 255, 0));
    logo.setPixelColor(1, 0, QColor(0, 0, 255, 128));
    ASSERT_TRUE(logo.save(QString::fromStdString(folder.File("logo.png"))));
    TWmRec item;
    item.Kind = wkImage;
    item.ImageFile = folder.File("logo.png");
    TQtWatermarkArtist artist;
    TWmArt art;
    std::string error;
    ASSERT_TRUE(artist.MakeArt(item, art, error)) << error;
    ASSERT_EQ(art.Coverage.size(), 8u);
    EXPECT_EQ(art.Coverage[0], 0);
    EXPECT_EQ(art.Coverage[1], 128);
    EXPECT_EQ(art.Coverage[2], 255);
    // Row(1)[0] is the first byte of pixel (0, 1), an opaque blue pixel, so reading 255 there
    // shows blue is stored first.
    EXPECT_EQ(art.Picture.Row(1)[0], 255) << "blue first";
}

TEST(WatermarkArt, PicturesThatCannotBeUsedAreRefusedWithAReason)
{
    TTempDir folder;
    std::ofstream(folder.File("empty.png")).close();
    std::ofstream(folder.File("text.png")) << "not a picture";
    // A picture header that claims 20000 x 20000 pixels.
    std::ofstream(folder.File("huge.ppm"), std::ios::binary) << "P6\n20000 20000\n255\n" << std::string(64, '\0');

    const struct {
        const char* Name;
        const char* Reason;
    } cases[] = {{"missing.png", "does not exist"},
                 {"empty.png", "is empty"},
                 {"text.png", "cannot be read"},
                 {"huge.ppm", "is too large (20000x20000 pixels)"}};
    for (const auto& c : cases) {
        QImage picture;
        std::string error;
        // Each bad file must be refused, and the error must hold both the expected reason and the
        // full path of the file.
        EXPECT_FALSE(LoadWatermarkPicture(folder.File(c.Name), picture, error)) << c.Name;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        EXPECT_NE(error.find(folder.File(c.Name)), std::string::npos) << error;
    }
}

TEST(WatermarkArt, AVeryLongTextStaysWithinTheLargestBox)
{
    // TextBoxSize itself is expected to cap the width of 10000 'W' glyphs at kMaxArtSide, before
    // any art is made.
    const TWmRec item = TextItem(std::string(10000, 'W'), false);
    EXPECT_EQ(item.TextWidth, kMaxArtSide);
    TQtWatermarkArtist artist;
    TWmArt art;
    std::string error;
    ASSERT_TRUE(artist.MakeArt(item, art, error));
    EXPECT_EQ(art.Picture.Width(), kMaxArtSide);
}

TEST(WatermarkArt, ColourNumbersAreBlueGreenRed)
{
    // The low byte of a colour number is red and the third byte is blue.
    EXPECT_EQ(ColorOf(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorOf(0x00FF0000), QColor(0, 0, 255));
    EXPECT_TRUE(ColorOf(0xFF000005).isValid()) << "a system colour";
}

} // namespace
