#include "engine/conversion/ColourPlan.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tarnwick {

namespace {

bool IsHighDefinition(int width, int height)
{
    return height >= 720 || width >= 1280;
}

// The tags that go with a matrix when nothing else is known.
TColourTags StandardColours(AVColorSpace matrix)
{
    if (matrix == AVCOL_SPC_BT709)
        return {AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_UNSPECIFIED};
    if (matrix == AVCOL_SPC_BT470BG)
        return {AVCOL_SPC_BT470BG, AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M, AVCOL_RANGE_UNSPECIFIED};
    return {matrix, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_RANGE_UNSPECIFIED};
}

AVColorSpace StandardMatrix(int width, int height)
{
    if (IsHighDefinition(width, height))
        return AVCOL_SPC_BT709;
    return height == 576 || height == 288 ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
}

bool HasYuvMatrix(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor && !(descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
           descriptor->nb_components >= 3;
}

bool IsFullRangeFormat(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

} // namespace

TColourTags SourceColours(const TColourTags& tagged, int width, int height, bool toneMapped)
{
    if (toneMapped)
        return StandardColours(AVCOL_SPC_BT709);
    TColourTags colours = tagged;
    if (colours.Matrix == AVCOL_SPC_UNSPECIFIED || colours.Matrix == AVCOL_SPC_RESERVED)
        colours.Matrix = StandardMatrix(width, height);
    return colours;
}

bool SameMatrix(AVColorSpace a, AVColorSpace b)
{
    const auto family = [](AVColorSpace matrix) {
        return matrix == AVCOL_SPC_SMPTE170M ? AVCOL_SPC_BT470BG
               : matrix == AVCOL_SPC_BT2020_CL ? AVCOL_SPC_BT2020_NCL
                                                : matrix;
    };
    return family(a) == family(b);
}

TColourTags OutputColours(const std::vector<TColourTags>& sources, int width, int height, AVPixelFormat format)
{
    TColourTags colours;
    if (HasYuvMatrix(format)) {
        bool agree = !sources.empty();
        for (const TColourTags& source : sources)
            agree = agree && SameMatrix(source.Matrix, sources.front().Matrix);
        colours = StandardColours(agree ? sources.front().Matrix : StandardMatrix(width, height));
        if (agree) {
            const TColourTags& first = sources.front();
            colours.Matrix = first.Matrix;
            if (first.Primaries != AVCOL_PRI_UNSPECIFIED)
                colours.Primaries = first.Primaries;
            if (first.Transfer != AVCOL_TRC_UNSPECIFIED)
                colours.Transfer = first.Transfer;
        }
    }
    colours.Range = IsFullRangeFormat(format) ? AVCOL_RANGE_JPEG
                    : HasYuvMatrix(format)    ? AVCOL_RANGE_MPEG
                                              : AVCOL_RANGE_UNSPECIFIED;
    return colours;
}

const char* ScaleMatrixName(AVColorSpace matrix)
{
    switch (matrix) {
    case AVCOL_SPC_BT709:
        return "bt709";
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return "bt601";
    case AVCOL_SPC_FCC:
        return "fcc";
    case AVCOL_SPC_SMPTE240M:
        return "smpte240m";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return "bt2020";
    default:
        return nullptr;
    }
}

bool KeepsHdr(AVCodecID codec, AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    const bool deep = descriptor && descriptor->comp[0].depth >= 10 && HasYuvMatrix(format);
    return deep && (codec == AV_CODEC_ID_HEVC || codec == AV_CODEC_ID_AV1 || codec == AV_CODEC_ID_VP9);
}

} // namespace tarnwick
