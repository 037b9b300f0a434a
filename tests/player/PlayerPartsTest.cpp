/*
 * Tests player building blocks on their own, with fixed inputs and no playback. libswscale output
 * is written into TVideoPicture and TBitmap24 to show both leave room past their last row;
 * TPlayerEventRing is checked for collapsing repeated kinds and dropping the oldest entry when
 * full. DisplayAspect and DisplayRect are traced through letterbox, forced, sample-aspect,
 * stretched and odd-width cases, and decoded subtitles are checked for timing, scaling, blending
 * and clipping into a picture and for turning ASS event lines into plain text.
 */
#include "media/DisplayGeometry.h"
#include "media/PlayerEventRing.h"
#include "media/SubtitleOverlay.h"
#include "media/VideoPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tarnwick {
namespace {

using TEvents = std::vector<TPlayerEventRing::TEvent>;

// libswscale writes past the last row of a picture whose width is not a multiple of 16 (a phone's 1080 or
// 360 columns); the player's pictures and the hooks' bitmaps have room for it.
TEST(ScalerRoom, PicturesAndBitmapsHoldWhatTheScalerWritesPastTheirRows)
{
    // Marker byte written over the whole room before scaling; bytes still holding it were not
    // written by the scaler.
    static constexpr uint8_t kUntouched = 0xAB;
    for (const auto& [width, height] : {std::pair{200, 100}, std::pair{360, 640}, std::pair{1080, 1920}}) {
        AVFrame* frame = av_frame_alloc();
        frame->width = width;
        frame->height = height;
        frame->format = AV_PIX_FMT_YUV420P;
        // Alignment 0 lets libavutil choose the alignment, so linesize can exceed the width.
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        for (int plane = 0; plane < 3; ++plane)
            std::fill_n(frame->data[plane], frame->linesize[plane] * (plane ? height / 2 : height), 90);
        TVideoPicture picture;
        picture.SetSize(width, height);
        TBitmap24 bitmap;
        bitmap.SetSize(width, height);
        // Fills the target's room with the marker, converts the full frame into the given format,
        // then checks the last 16 bytes of the room were left alone.
        const auto convert = [&](uint8_t* target, int stride, AVPixelFormat format, uint8_t* end) {
            std::fill(target, end, kUntouched);
            SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, format,
                                                SWS_BICUBIC, nullptr, nullptr, nullptr);
            uint8_t* targets[4] = {target, nullptr, nullptr, nullptr};
            int strides[4] = {stride, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, height, targets, strides);
            sws_freeContext(scaler);
            // The scaler stopped well before the end of the room.
            EXPECT_TRUE(std::all_of(end - 16, end, [](uint8_t byte) { return byte == kUntouched; }))
                << width << "x" << height << " " << av_get_pix_fmt_name(format);
        };
        convert(picture.Pixels.data(), picture.Stride, AV_PIX_FMT_BGRA, picture.Pixels.data() + picture.Pixels.size());
        // The bitmap's room is Stride × height plus TBitmap24::kScalerSlack past its last row.
        convert(bitmap.Row(0), bitmap.Stride(), AV_PIX_FMT_BGR24,
                bitmap.Row(0) + static_cast<size_t>(bitmap.Stride()) * height + TBitmap24::kScalerSlack);
        av_frame_free(&frame);
    }
}

// Takes events until TryTake fails, oldest first, leaving the ring empty.
TEvents Drain(TPlayerEventRing& ring)
{
    TEvents taken;
    for (TPlayerEventRing::TEvent event; ring.TryTake(event);)
        taken.push_back(event);
    return taken;
}

// A post collapses only into the newest waiting entry of the same kind: 10 then 20 leave 20, 1
// then 2 leave 2, and 30 follows a state entry so it becomes its own third entry.
TEST(PlayerEventRing, SameKindCollapsesIntoTheNewest)
{
    TPlayerEventRing ring;
    ring.Post(TPlayerEventRing::ekPosition, 10);
    ring.Post(TPlayerEventRing::ekPosition, 20);
    ring.Post(TPlayerEventRing::ekState, 1);
    ring.Post(TPlayerEventRing::ekState, 2);
    ring.Post(TPlayerEventRing::ekPosition, 30);
    const TEvents taken = Drain(ring);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].Value, 20);
    EXPECT_EQ(taken[1].Value, 2);
    EXPECT_EQ(taken[2].Value, 30);
}

// Kinds alternate so nothing collapses; 12 posts leave kSlots entries with 2 first and 11 last, so
// the first two posts are gone.
TEST(PlayerEventRing, FullRingDropsTheOldest)
{
    TPlayerEventRing ring;
    for (int i = 0; i < 12; ++i)
        ring.Post(i % 2 ? TPlayerEventRing::ekState : TPlayerEventRing::ekPosition, i);
    const TEvents taken = Drain(ring);
    ASSERT_EQ(taken.size(), static_cast<size_t>(TPlayerEventRing::kSlots));
    EXPECT_EQ(taken.front().Value, 2);
    EXPECT_EQ(taken.back().Value, 11);
}

TEST(DisplayGeometry, AspectAndPlace)
{
    // For example, 4:3 at height 240 in a 400-wide surface is 320 wide at x = (400 − 320) / 2 =
    // 40; 352 × 16/11 = 512 fills 512x288 exactly; 321/240 at height 243 is about 325, made even
    // to 324 at x = (1000 − 324) / 2 = 338.
    struct TCase {
        double Property;
        int Width, Height;
        double Sar;
        int SurfaceWidth, SurfaceHeight;
        TDisplayRect Expected;
    } const cases[] = {
        {0, 320, 240, 0, 400, 240, {40, 0, 320, 240}},     // 4:3 in a wide surface: bars left and right
        {0, 320, 240, 0, 320, 400, {0, 80, 320, 240}},     // in a tall surface: bars above and below
        {16.0 / 9, 320, 240, 0, 320, 240, {0, 30, 320, 180}}, // forced aspect
        {0, 352, 288, 16.0 / 11, 512, 288, {0, 0, 512, 288}}, // sample aspect widens the picture
        {-1, 320, 240, 0, 500, 100, {0, 0, 500, 100}},     // negative: stretched to the surface
        {0, 321, 240, 0, 1000, 243, {338, 0, 324, 243}},   // width made even
    };
    for (const TCase& test : cases) {
        const double aspect =
            DisplayAspect(test.Property, test.Width, test.Height, test.Sar, test.SurfaceWidth, test.SurfaceHeight);
        const TDisplayRect rect = DisplayRect(test.SurfaceWidth, test.SurfaceHeight, aspect);
        EXPECT_EQ(rect.X, test.Expected.X) << test.Width << "x" << test.Height;
        EXPECT_EQ(rect.Y, test.Expected.Y) << test.Width << "x" << test.Height;
        EXPECT_EQ(rect.Width, test.Expected.Width) << test.Width << "x" << test.Height;
        EXPECT_EQ(rect.Height, test.Expected.Height) << test.Width << "x" << test.Height;
    }
}

TEST(SubtitleOverlay, BitmapsAreMixedScaledAndClippedIntoThePicture)
{
    // A 20 x 20 part on a 100 x 50 canvas, left half opaque white, right half half-transparent red,
    // hanging over the canvas's foot; a second part starts left of the canvas.
    uint32_t palette[3] = {0x00000000u, 0xFFFFFFFFu, 0x80FF0000u};
    std::vector<uint8_t> indexes(20 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            indexes[static_cast<size_t>(y * 20 + x)] = x < 10 ? 1 : 2;
    // Zero-initialised so unused fields are 0; both parts share one index array and one palette.
    AVSubtitleRect parts[2]{};
    for (AVSubtitleRect& part : parts) {
        part.type = SUBTITLE_BITMAP;
        part.w = part.h = 20;
        part.nb_colors = 3;
        part.data[0] = indexes.data();
        part.data[1] = reinterpret_cast<uint8_t*>(palette);
        part.linesize[0] = 20;
    }
    parts[0].x = 10;
    parts[0].y = 40;
    parts[1].x = -5;
    parts[1].y = 0;
    AVSubtitleRect* rects[2] = {&parts[0], &parts[1]};
    AVSubtitle decoded{};
    // Display times are in milliseconds after the packet time passed below: 10.0 + 0.5 = 10.5 and
    // 10.0 + 1.5 = 11.5; ShowsAt includes the start and excludes the end.
    decoded.start_display_time = 500;
    decoded.end_display_time = 1500;
    decoded.num_rects = 2;
    decoded.rects = rects;

    const TSubtitle subtitle = SubtitleFromAV(decoded, 10.0, 100, 50);
    EXPECT_DOUBLE_EQ(subtitle.Start, 10.5);
    EXPECT_DOUBLE_EQ(subtitle.End, 11.5);
    EXPECT_TRUE(subtitle.ShowsAt(11.0));
    EXPECT_FALSE(subtitle.ShowsAt(11.5));

    TVideoPicture picture;
    // The picture is twice the 100x50 canvas, so part 0 at (10, 40) covers 20..60 × 80..120 and is
    // cut at row 100, and part 1 at x = −5 covers −10..30 and is cut at column 0.
    picture.SetSize(200, 100); // twice the canvas
    std::fill(picture.Pixels.begin(), picture.Pixels.end(), uint8_t{0});
    LaySubtitleOver(subtitle, picture);
    // Pixels are four bytes each, blue at offset 0, green at 1 and red at 2.
    const auto pixel = [&](int x, int y) { return &picture.Pixels[static_cast<size_t>(y * picture.Stride + x * 4)]; };
    struct TCase {
        int X, Y;
        uint8_t Blue, Green, Red;
    } const cases[] = {
        {25, 85, 255, 255, 255}, // white part, scaled to 20..60 x 80..120 and cut at the foot
        {55, 99, 0, 0, 128},     // half red over black
        {25, 79, 0, 0, 0},       // just above the part
        {0, 10, 255, 255, 255},  // the second part, cut at the left edge
        {15, 10, 0, 0, 128},
        {30, 10, 0, 0, 0},
    };
    for (const TCase& test : cases) {
        const uint8_t* at = pixel(test.X, test.Y);
        EXPECT_EQ(at[0], test.Blue) << test.X << "," << test.Y;
        EXPECT_EQ(at[1], test.Green) << test.X << "," << test.Y;
        EXPECT_EQ(at[2], test.Red) << test.X << "," << test.Y;
    }
}

TEST(SubtitleOverlay, AssEventsBecomePlainLines)
{
    struct TCase {
        const char* Event;
        const char* Text;
    } const cases[] = {
        {"0,0,Default,,0,0,0,,Hello", "Hello"},
        {"3,0,Default,,0,0,0,,{\\i1}Hi{\\i0}, you\\Nsecond line", "Hi, you\nsecond line"},
        {"1,0,Default,,0,0,0,,a\\hb {unclosed", "a b {unclosed"},
        {"no fields", "no fields"},
    };
    for (const TCase& test : cases)
        EXPECT_EQ(PlainTextOfAssEvent(test.Event), test.Text) << test.Event;
}

} // namespace
} // namespace tarnwick
