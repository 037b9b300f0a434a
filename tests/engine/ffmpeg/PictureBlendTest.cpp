#include "engine/ffmpeg/PictureBlend.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

using namespace tarnwick;

namespace {

// A picture whose every byte (or 16-bit word) of every plane holds the value.
TFramePtr Filled(AVPixelFormat format, int value)
{
    TFramePtr frame(av_frame_alloc());
    frame->width = 34; // odd chroma sizes and padding at the line ends
    frame->height = 18;
    frame->format = format;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    const bool words = av_pix_fmt_desc_get(format)->comp[0].depth > 8;
    for (int p = 0; p < 4 && frame->buf[p]; ++p) {
        if (words) {
            auto* samples = reinterpret_cast<uint16_t*>(frame->buf[p]->data);
            for (size_t i = 0; i < frame->buf[p]->size / 2; ++i)
                samples[i] = static_cast<uint16_t>(value);
        } else {
            std::memset(frame->buf[p]->data, value, frame->buf[p]->size);
        }
    }
    return frame;
}

int SampleAt(const AVFrame& frame, int plane, int line, int byte, bool words)
{
    const uint8_t* start = frame.data[plane] + static_cast<ptrdiff_t>(line) * frame.linesize[plane];
    return words ? reinterpret_cast<const uint16_t*>(start)[byte / 2] : start[byte];
}

} // namespace

TEST(PictureBlendTest, MixesEverySampleOfEveryPlaneByItsShare)
{
    struct TCase {
        AVPixelFormat Format;
        int First, Second, Expected; // at a quarter of the second
    };
    const TCase cases[] = {
        {AV_PIX_FMT_YUV420P, 16, 216, 66},    {AV_PIX_FMT_NV12, 200, 0, 150},
        {AV_PIX_FMT_RGB24, 0, 255, 64},       {AV_PIX_FMT_YUV420P10LE, 64, 940, 283},
        {AV_PIX_FMT_YUVA444P, 100, 20, 80},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.Format));
        const TFramePtr first = Filled(c.Format, c.First), second = Filled(c.Format, c.Second);
        second->pts = 77;
        const TFramePtr mixed = BlendPictures(*first, *second, 0.25);
        ASSERT_TRUE(mixed);
        EXPECT_EQ(mixed->pts, 77) << "the second's properties";
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c.Format);
        const bool words = desc->comp[0].depth > 8;
        for (int p = 0; p < av_pix_fmt_count_planes(c.Format); ++p) {
            const bool chroma = p > 0 && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && p < 3;
            const int lines = chroma ? AV_CEIL_RSHIFT(18, desc->log2_chroma_h) : 18;
            const int bytes = av_image_get_linesize(c.Format, 34, p);
            EXPECT_NEAR(SampleAt(*mixed, p, 0, 0, words), c.Expected, 1) << "plane " << p;
            EXPECT_NEAR(SampleAt(*mixed, p, lines - 1, bytes - (words ? 2 : 1), words), c.Expected, 1) << "plane " << p;
        }
    }
}

TEST(PictureBlendTest, PalettesTakeTheNearerPictureAndBlackIsBlack)
{
    const TFramePtr first = Filled(AV_PIX_FMT_PAL8, 3), second = Filled(AV_PIX_FMT_PAL8, 9);
    EXPECT_EQ(BlendPictures(*first, *second, 0.3)->data[0][0], 3);
    EXPECT_EQ(BlendPictures(*first, *second, 0.7)->data[0][0], 9);
    const TFramePtr limited = BlackPicture(34, 18, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG);
    EXPECT_EQ(limited->data[0][0], 16);
    EXPECT_EQ(limited->data[1][0], 128);
    EXPECT_EQ(BlackPicture(34, 18, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG)->data[0][0], 0);
    const TFramePtr deep = BlackPicture(34, 18, AV_PIX_FMT_YUV420P10LE, AVCOL_RANGE_MPEG);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(deep->data[0])[0], 64);
}
