#include "engine/conversion/ColourPlan.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

const TColourTags kSd601{AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_RANGE_MPEG};
const TColourTags kHd709{AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_MPEG};
const TColourTags kUntagged{};

TEST(ColourPlan, WhatAnInputIsIn)
{
    // Untagged pictures are in the matrix of their size, as players assume.
    EXPECT_EQ(SourceColours(kUntagged, 720, 480, false).Matrix, AVCOL_SPC_SMPTE170M);
    EXPECT_EQ(SourceColours(kUntagged, 720, 576, false).Matrix, AVCOL_SPC_BT470BG);
    EXPECT_EQ(SourceColours(kUntagged, 1280, 720, false).Matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(SourceColours(kUntagged, 720, 1280, false).Matrix, AVCOL_SPC_BT709);
    // A tag wins over the size; a tone-mapped HDR input is BT.709.
    EXPECT_EQ(SourceColours(kSd601, 1920, 1080, false).Matrix, AVCOL_SPC_SMPTE170M);
    const TColourTags hdr{AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG};
    EXPECT_EQ(SourceColours(hdr, 3840, 2160, true), (TColourTags{AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
                                                                  AVCOL_RANGE_UNSPECIFIED}));
    EXPECT_EQ(SourceColours(hdr, 3840, 2160, false).Transfer, AVCOL_TRC_SMPTE2084);
}

TEST(ColourPlan, WhatTheOutputIsIn)
{
    // Inputs that agree keep their tags, whatever the frame's size: their pixels need no conversion.
    EXPECT_EQ(OutputColours({kSd601, kSd601}, 1280, 720, AV_PIX_FMT_YUV420P), kSd601);
    EXPECT_EQ(OutputColours({kHd709}, 640, 360, AV_PIX_FMT_YUV420P), kHd709);
    // BT.470BG and SMPTE 170M are one matrix.
    const TColourTags pal{AVCOL_SPC_BT470BG, AVCOL_PRI_BT470BG, AVCOL_TRC_GAMMA28, AVCOL_RANGE_MPEG};
    EXPECT_EQ(OutputColours({pal, kSd601}, 720, 576, AV_PIX_FMT_YUV420P).Matrix, AVCOL_SPC_BT470BG);
    // A mix takes the matrix of the frame's size.
    EXPECT_EQ(OutputColours({kSd601, kHd709}, 1280, 720, AV_PIX_FMT_YUV420P), kHd709);
    EXPECT_EQ(OutputColours({kHd709, kSd601}, 720, 480, AV_PIX_FMT_YUV420P), kSd601);
    // The range follows the pixel format; RGB and grey pictures have no matrix.
    EXPECT_EQ(OutputColours({kHd709}, 1280, 720, AV_PIX_FMT_YUVJ420P).Range, AVCOL_RANGE_JPEG);
    EXPECT_EQ(OutputColours({kHd709}, 1280, 720, AV_PIX_FMT_RGB24), TColourTags{});
    EXPECT_EQ(OutputColours({kHd709}, 1280, 720, AV_PIX_FMT_GRAY8), TColourTags{});
    EXPECT_EQ(OutputColours({kHd709}, 1280, 720, AV_PIX_FMT_PAL8), TColourTags{});
}

TEST(ColourPlan, OutputsThatKeepHdr)
{
    EXPECT_TRUE(KeepsHdr(AV_CODEC_ID_HEVC, AV_PIX_FMT_YUV420P10LE));
    EXPECT_TRUE(KeepsHdr(AV_CODEC_ID_AV1, AV_PIX_FMT_YUV420P10LE));
    EXPECT_TRUE(KeepsHdr(AV_CODEC_ID_VP9, AV_PIX_FMT_YUV422P12LE));
    EXPECT_FALSE(KeepsHdr(AV_CODEC_ID_HEVC, AV_PIX_FMT_YUV420P));
    EXPECT_FALSE(KeepsHdr(AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P10LE));
    EXPECT_FALSE(KeepsHdr(AV_CODEC_ID_HEVC, AV_PIX_FMT_GBRP10LE));
}

} // namespace
