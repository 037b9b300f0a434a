#include "engine/ffmpeg/PictureCorrection.h"

#include "engine/common/TextRoutines.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/ffmpeg/VideoFilterGraph.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

namespace tarnwick {

namespace {

// A 16.16 matrix value that is -1, 0 or 1 (within a hundredth); anything else is not a plain turn.
std::optional<int> UnitValue(int32_t value)
{
    const double unit = value / 65536.0;
    for (const int candidate : {-1, 0, 1})
        if (std::fabs(unit - candidate) < 0.01)
            return candidate;
    return std::nullopt;
}

} // namespace

// The matrix maps a stored pixel (x, y) to its place on the screen: x' = a x + c y, y' = b x + d y, with y
// pointing down. The eight turns and mirrorings are the eight sign patterns of a, b, c, d.
std::optional<TPictureTurn> TurnFromDisplayMatrix(const int32_t* matrix)
{
    if (matrix == nullptr)
        return TPictureTurn{};
    const auto a = UnitValue(matrix[0]), b = UnitValue(matrix[1]), c = UnitValue(matrix[3]),
               d = UnitValue(matrix[4]);
    // The perspective column (2.30) must be 0, 0, 1.
    const bool flat = matrix[2] == 0 && matrix[5] == 0 && matrix[8] != 0;
    if (!a || !b || !c || !d || !flat)
        return std::nullopt;
    if (*b == 0 && *c == 0 && *a != 0 && *d != 0) {
        if (*a > 0 && *d > 0)
            return TPictureTurn{0, false};
        if (*a < 0 && *d < 0)
            return TPictureTurn{180, false};
        return *a < 0 ? TPictureTurn{0, true} : TPictureTurn{180, true};
    }
    if (*a == 0 && *d == 0 && *b != 0 && *c != 0) {
        if (*b > 0)
            return *c < 0 ? TPictureTurn{90, false} : TPictureTurn{90, true};
        return *c > 0 ? TPictureTurn{270, false} : TPictureTurn{270, true};
    }
    return std::nullopt;
}

TPictureTurn StreamTurn(const AVStream* stream, const void* sender)
{
    size_t size = 0;
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (matrix == nullptr || size < 9 * sizeof(int32_t))
        return {};
    if (const std::optional<TPictureTurn> turn = TurnFromDisplayMatrix(matrix))
        return *turn;
    if (sender)
        FFLogger().Log(sender, llWarning,
                       FormatText("Stream #%d: the display matrix is not a turn by a multiple of 90 degrees; "
                                  "the picture is shown as stored",
                                  stream->index));
    return {};
}

void UprightSize(const AVStream* stream, int& width, int& height)
{
    width = stream->codecpar->width;
    height = stream->codecpar->height;
    if (StreamTurn(stream).Swaps())
        std::swap(width, height);
}

std::string TurnFilters(TPictureTurn turn)
{
    static const std::array<const char*, 4> plain{"", "transpose=clock", "hflip,vflip", "transpose=cclock"};
    static const std::array<const char*, 4> mirrored{"hflip", "transpose=cclock_flip", "vflip",
                                                     "transpose=clock_flip"};
    const size_t quarter = static_cast<size_t>((turn.Degrees / 90) & 3);
    return turn.Mirrored ? mirrored[quarter] : plain[quarter];
}

std::string TurnText(TPictureTurn turn)
{
    if (turn.Degrees == 0)
        return turn.Mirrored ? "mirrored" : "";
    return FormatText("rotation: %d°", turn.Degrees) + (turn.Mirrored ? ", mirrored" : "");
}

bool IsHdrTransfer(AVColorTransferCharacteristic transfer)
{
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

void DropImplausibleHdrBlocks(AVFrame* frame)
{
    if (const AVFrameSideData* block = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        const auto* light = reinterpret_cast<const AVContentLightMetadata*>(block->data);
        if (block->size < sizeof(AVContentLightMetadata) || light->MaxCLL > 10000 || light->MaxFALL > 10000 ||
            light->MaxFALL > light->MaxCLL)
            av_frame_remove_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
    }
    if (const AVFrameSideData* block = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
        const auto* mastering = reinterpret_cast<const AVMasteringDisplayMetadata*>(block->data);
        const auto luminance = [](AVRational value) { return value.den ? av_q2d(value) : -1.0; };
        const bool plausible = block->size >= sizeof(AVMasteringDisplayMetadata) &&
                               (!mastering->has_luminance ||
                                (luminance(mastering->max_luminance) >= 50 &&
                                 luminance(mastering->max_luminance) <= 10000 &&
                                 luminance(mastering->min_luminance) >= 0 &&
                                 luminance(mastering->min_luminance) < luminance(mastering->max_luminance)));
        if (!plausible)
            av_frame_remove_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
    }
}

// To linear light, into BT.709 primaries, Hable's curve, and back to BT.709 video in 8 bits with the
// picture's own chroma sampling.
std::string ToneMapFilters(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    const char* target = "yuv420p";
    if (descriptor && descriptor->log2_chroma_w == 0 && descriptor->log2_chroma_h == 0)
        target = "yuv444p";
    else if (descriptor && descriptor->log2_chroma_h == 0)
        target = "yuv422p";
    return std::string("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
                       "zscale=t=bt709:m=bt709:r=tv,format=") +
           target;
}

TPictureCorrector::TPictureCorrector(TPictureCorrection correction) : m_Correction(correction) {}

TPictureCorrector::~TPictureCorrector()
{
    FreeGraph();
    av_frame_free(&m_Output);
}

void TPictureCorrector::FreeGraph()
{
    avfilter_graph_free(&m_Graph);
    m_Source = m_Sink = nullptr;
}

bool TPictureCorrector::Changes(const AVFrame* frame) const
{
    return !m_Correction.Turn.None() || (m_Correction.ToneMap && IsHdrTransfer(frame->color_trc));
}

std::string TPictureCorrector::Filters(const AVFrame* frame) const
{
    std::string filters;
    if (m_Correction.ToneMap && IsHdrTransfer(frame->color_trc))
        filters = ToneMapFilters(static_cast<AVPixelFormat>(frame->format));
    const std::string turn = TurnFilters(m_Correction.Turn);
    if (!turn.empty())
        filters += (filters.empty() ? "" : ",") + turn;
    return filters;
}

void TPictureCorrector::Configure(const AVFrame* frame)
{
    FreeGraph();
    m_Graph = avfilter_graph_alloc();
    if (const std::string failure = ConnectVideoFilters(m_Graph, frame, Filters(frame), &m_Source, &m_Sink);
        !failure.empty()) {
        FreeGraph();
        throw std::runtime_error(failure);
    }
    m_Width = frame->width;
    m_Height = frame->height;
    m_Format = frame->format;
    m_Transfer = frame->color_trc;
}

AVFrame* TPictureCorrector::Correct(AVFrame* frame)
{
    if (frame == nullptr || !Changes(frame))
        return frame;
    if (IsHdrTransfer(frame->color_trc)) {
        DropImplausibleHdrBlocks(frame);
        // An HDR picture that names only its transfer is BT.2020 video.
        if (frame->colorspace == AVCOL_SPC_UNSPECIFIED)
            frame->colorspace = AVCOL_SPC_BT2020_NCL;
        if (frame->color_primaries == AVCOL_PRI_UNSPECIFIED)
            frame->color_primaries = AVCOL_PRI_BT2020;
        if (frame->color_range == AVCOL_RANGE_UNSPECIFIED)
            frame->color_range = AVCOL_RANGE_MPEG;
    }
    if (!m_Graph || frame->width != m_Width || frame->height != m_Height || frame->format != m_Format ||
        frame->color_trc != m_Transfer)
        Configure(frame);
    if (av_buffersrc_add_frame_flags(m_Source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
        throw std::runtime_error("Error while feeding the filtergraph");
    if (m_Output == nullptr)
        m_Output = av_frame_alloc();
    av_frame_unref(m_Output);
    // Every filter here gives one picture for one.
    if (av_buffersink_get_frame(m_Sink, m_Output) < 0)
        throw std::runtime_error("Error while filtering: " + Filters(frame));
    return m_Output;
}

} // namespace tarnwick
