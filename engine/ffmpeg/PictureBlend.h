#pragma once

// Pictures mixed for transitions: a crossfade of two, and the black one a fade passes through.

#include "engine/ffmpeg/LibraryPointers.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tarnwick {

// first · (1 − share) + second · share, sample by sample; both of one size and format; the result takes the
// second's properties. Formats whose samples cannot be mixed (palettes, bit fields, floats, hardware) take the
// nearer picture instead. Null when memory runs out.
TFramePtr BlendPictures(const AVFrame& first, const AVFrame& second, double share);
// A black picture of the size, format and range; null when memory runs out.
TFramePtr BlackPicture(int width, int height, AVPixelFormat format, AVColorRange range);

} // namespace tarnwick
