#include "engine/ffmpeg/PictureBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace tarnwick {

namespace {

enum class TSampleSize { None, Bytes, Words };

// How the format's samples can be mixed: whole bytes, whole native 16-bit words, or not at all.
TSampleSize MixableSamples(AVPixelFormat format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (desc == nullptr || desc->nb_components == 0 ||
        (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                        AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BE)))
        return TSampleSize::None;
    bool bytes = true, words = true;
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        bytes = bytes && comp.depth == 8 && comp.shift == 0;
        words = words && comp.depth > 8 && comp.depth + comp.shift <= 16 && comp.step % 2 == 0;
    }
    return bytes ? TSampleSize::Bytes : words ? TSampleSize::Words : TSampleSize::None;
}

// Lines of the plane: planes that hold only chroma are subsampled.
int PlaneLines(const AVPixFmtDescriptor& desc, int plane, int height)
{
    if (desc.flags & AV_PIX_FMT_FLAG_RGB)
        return height;
    for (int c = 1; c <= 2 && c < desc.nb_components; ++c)
        if (desc.comp[c].plane == plane)
            return AV_CEIL_RSHIFT(height, desc.log2_chroma_h);
    return height;
}

template <typename TSample, int kScaleBits>
void MixLine(const uint8_t* first, const uint8_t* second, uint8_t* into, int bytes, uint32_t weight)
{
    const auto* a = reinterpret_cast<const TSample*>(first);
    const auto* b = reinterpret_cast<const TSample*>(second);
    auto* out = reinterpret_cast<TSample*>(into);
    const uint32_t full = 1u << kScaleBits, half = full / 2;
    const int count = bytes / static_cast<int>(sizeof(TSample));
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<TSample>((a[i] * (full - weight) + b[i] * weight + half) >> kScaleBits);
}

TFramePtr EmptyLike(const AVFrame& model)
{
    TFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->width = model.width;
    frame->height = model.height;
    frame->format = model.format;
    if (av_frame_get_buffer(frame.get(), 0) < 0 || av_frame_copy_props(frame.get(), &model) < 0)
        return nullptr;
    return frame;
}

} // namespace

TFramePtr BlendPictures(const AVFrame& first, const AVFrame& second, double share)
{
    const auto format = static_cast<AVPixelFormat>(second.format);
    const TSampleSize size = MixableSamples(format);
    share = std::clamp(share, 0.0, 1.0);
    if (size == TSampleSize::None || first.format != second.format || first.width != second.width ||
        first.height != second.height) {
        TFramePtr nearer(av_frame_clone(share < 0.5 && first.format == second.format ? &first : &second));
        if (nearer)
            av_frame_copy_props(nearer.get(), &second);
        return nearer;
    }
    TFramePtr out = EmptyLike(second);
    if (!out)
        return nullptr;
    const AVPixFmtDescriptor& desc = *av_pix_fmt_desc_get(format);
    // 8 bits of weight for bytes, 10 for words: the products stay within 32 bits.
    const int planes = av_pix_fmt_count_planes(format);
    for (int p = 0; p < planes; ++p) {
        const int bytes = av_image_get_linesize(format, second.width, p);
        const int lines = PlaneLines(desc, p, second.height);
        for (int y = 0; y < lines; ++y) {
            const uint8_t* a = first.data[p] + static_cast<ptrdiff_t>(y) * first.linesize[p];
            const uint8_t* b = second.data[p] + static_cast<ptrdiff_t>(y) * second.linesize[p];
            uint8_t* into = out->data[p] + static_cast<ptrdiff_t>(y) * out->linesize[p];
            if (size == TSampleSize::Bytes)
                MixLine<uint8_t, 8>(a, b, into, bytes, static_cast<uint32_t>(std::lround(share * 256)));
            else
                MixLine<uint16_t, 10>(a, b, into, bytes, static_cast<uint32_t>(std::lround(share * 1024)));
        }
    }
    return out;
}

TFramePtr BlackPicture(int width, int height, AVPixelFormat format, AVColorRange range)
{
    TFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    ptrdiff_t linesizes[4];
    for (int i = 0; i < 4; ++i)
        linesizes[i] = frame->linesize[i];
    if (av_image_fill_black(frame->data, linesizes, format, range, width, height) < 0)
        for (int p = 0; p < 4 && frame->buf[p]; ++p)
            std::memset(frame->buf[p]->data, 0, frame->buf[p]->size);
    return frame;
}

} // namespace tarnwick
