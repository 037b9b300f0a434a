#pragma once

// Which colours an output's pixels are in: its matrix, primaries, transfer and
// range, chosen from its inputs so that a join's segments look alike.
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

namespace tarnwick {

struct TColourTags {
    AVColorSpace Matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries Primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic Transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorRange Range = AVCOL_RANGE_UNSPECIFIED;
    bool operator==(const TColourTags&) const = default;
};

// What one input's pictures are in, as the picture stage hands them on: its tags, and where it names no
// matrix the one its size implies (HD BT.709, SD BT.601), as players assume. A tone-mapped HDR input is
// BT.709.
TColourTags SourceColours(const TColourTags& tagged, int width, int height, bool toneMapped);

// The matrices compute the same numbers (BT.470BG and SMPTE 170M do).
bool SameMatrix(AVColorSpace a, AVColorSpace b);

// The output's tags: the inputs' own when they agree on the matrix, else those of the frame's size (BT.709
// from 720 lines or 1280 columns, BT.601 below). The range follows the output's pixel format; pixel formats
// without a YUV matrix (RGB, grey) get no matrix.
TColourTags OutputColours(const std::vector<TColourTags>& sources, int width, int height, AVPixelFormat format);

// The name of the matrix for the scale filter ("bt601", "bt709", ...); nullptr when it has none.
const char* ScaleMatrixName(AVColorSpace matrix);

// The output keeps HDR: a 10-bit (or deeper) YUV format of a codec that carries it.
bool KeepsHdr(AVCodecID codec, AVPixelFormat format);

} // namespace tarnwick
