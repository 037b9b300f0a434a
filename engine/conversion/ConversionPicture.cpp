// The picture stage: the hooks, the filters from the decoded picture to the encoder's, and the constant
// frame rate; the pictures go on to the stream's encoding stage.
#include "engine/common/TextRoutines.h"
#include "engine/conversion/Conversion.h"
#include "engine/conversion/PictureFit.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/ffmpeg/VideoFilterGraph.h"

#include <cmath>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tarnwick {

// The hooks see each picture once, then every output stream it feeds takes it.
void TConversion::ConvertPicture(const TPictureJob& job)
{
    AVFrame* frame = job.Frame.get();
    if (job.Corrector) {
        try {
            frame = job.Corrector->Correct(frame);
        } catch (const std::runtime_error& error) {
            Refuse(error.what());
        }
    }
    m_Task.PreprocessVideoFrame(frame, job.OwnTime, {job.File, job.SegmentTime});
    for (TOutStream* out : job.Outputs) {
        frame->pts = job.Time;
        FilterVideo(*out, frame, job.File);
        PublishReached(*out);
    }
}

namespace {

// Pictures in another YUV matrix than the output's are converted, so that a join's segments keep their
// colours.
std::string MatrixConversion(const TColourTags& output, const AVFrame* frame)
{
    const TColourTags source = SourceColours({frame->colorspace, frame->color_primaries, frame->color_trc,
                                              frame->color_range},
                                             frame->width, frame->height, false);
    const char* from = ScaleMatrixName(source.Matrix);
    const char* to = ScaleMatrixName(output.Matrix);
    if (from == nullptr || to == nullptr || SameMatrix(source.Matrix, output.Matrix))
        return {};
    return FormatText(",scale=in_color_matrix=%s:out_color_matrix=%s", from, to);
}

} // namespace

// The filters from the decoded picture to the encoder's: the input's own crop
// first, then the output's, the user's filter text, and the fit into the frame.
std::string TConversion::VideoChain(const TOutStream& out, const AVFrame* frame, int input) const
{
    const TOutputStreamPlan& plan = *out.Plan;
    const TInputEdits& edits = m_Inputs[static_cast<size_t>(input)]->Edits;
    std::string chain;
    int width = frame->width, height = frame->height;
    const auto addCrop = [&](int top, int bottom, int left, int right) {
        if (!top && !bottom && !left && !right)
            return;
        const std::string refusal =
            CropRefusal(m_Inputs[static_cast<size_t>(input)]->Name, width, height, left, top, right, bottom);
        if (!refusal.empty())
            Refuse(refusal);
        const int croppedWidth = width - left - right, croppedHeight = height - top - bottom;
        chain += FormatText("crop=%d:%d:%d:%d,", croppedWidth, croppedHeight, left, top);
        width = croppedWidth;
        height = croppedHeight;
    };
    addCrop(edits.CropTop, edits.CropBottom, edits.CropLeft, edits.CropRight);
    addCrop(plan.CropTop, plan.CropBottom, plan.CropLeft, plan.CropRight);
    if (!plan.VideoFilters.empty())
        chain += plan.VideoFilters + ",";
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
    const AVRational frameSar = out.Encoder->sample_aspect_ratio.num ? out.Encoder->sample_aspect_ratio
                                                                      : AVRational{1, 1};
    // A filter text of the user's may change the size: the fit then works from the frame's shape.
    chain += plan.VideoFilters.empty()
                 ? FitFilterChain(width, height, sar, out.Encoder->width, out.Encoder->height, frameSar, edits.Fit)
                 : FormatText("scale=%d:%d", out.Encoder->width, out.Encoder->height);
    chain += MatrixConversion(out.Colours, frame);
    chain += FormatText(",setsar=%d/%d,format=pix_fmts=%s", frameSar.num, frameSar.den,
                        av_get_pix_fmt_name(out.Encoder->pix_fmt));
    return chain;
}

void TConversion::ConfigureVideoGraph(TOutStream& out, const AVFrame* frame, int file)
{
    avfilter_graph_free(&out.Graph);
    const std::string chain = VideoChain(out, frame, file);
    out.Graph = avfilter_graph_alloc();
    // A graph that cannot be configured is not kept: a later drain must not feed it.
    struct TUnlessConfigured {
        AVFilterGraph** Graph;
        bool Configured = false;
        ~TUnlessConfigured()
        {
            if (!Configured)
                avfilter_graph_free(Graph);
        }
    } guard{&out.Graph};
    int64_t scalerFlags = SWS_BICUBIC;
    av_opt_get_int(m_Task.ScalerOptions(), "sws_flags", 0, &scalerFlags);
    out.Graph->scale_sws_opts = av_strdup(FormatText("flags=0x%X", static_cast<unsigned>(scalerFlags)).c_str());
    if (const std::string failure = ConnectVideoFilters(out.Graph, frame, chain, &out.GraphSource, &out.GraphSink);
        !failure.empty())
        Refuse(failure);
    guard.Configured = true;
    out.GraphWidth = frame->width;
    out.GraphHeight = frame->height;
    out.GraphFormat = frame->format;
    out.GraphInput = file;
}

void TConversion::FilterVideo(TOutStream& out, AVFrame* frame, int file)
{
    if (frame && (!out.Graph || frame->width != out.GraphWidth || frame->height != out.GraphHeight ||
                  frame->format != out.GraphFormat || file != out.GraphInput)) {
        FlushVideoGraph(out); // what the old graph still holds
        ConfigureVideoGraph(out, frame, file);
    }
    if (!out.Graph)
        return;
    if (av_buffersrc_add_frame_flags(out.GraphSource, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
        Refuse("Error while feeding the filtergraph");
    TFramePtr filtered = NewFrame();
    while (av_buffersink_get_frame(out.GraphSink, filtered.get()) >= 0) {
        EmitVideo(out, filtered.get(), filtered->pts);
        av_frame_unref(filtered.get());
    }
    if (frame == nullptr)
        avfilter_graph_free(&out.Graph);
}

void TConversion::FlushVideoGraph(TOutStream& out)
{
    if (out.Graph)
        FilterVideo(out, nullptr, out.GraphInput);
}

// Duplicates or drops to keep a constant frame rate, as the sync method says.
void TConversion::EmitVideo(TOutStream& out, const AVFrame* picture, int64_t outputTime)
{
    if (outputTime == AV_NOPTS_VALUE)
        outputTime = NextTime(out);
    if (outputTime >= RecordingLimit())
        return;
    const AVRational rate = out.Plan->FrameRate;
    const double syncIpts = static_cast<double>(outputTime) * rate.num / rate.den / AV_TIME_BASE;
    int method = out.Plan->VideoSync;
    if (method < 0)
        method = (m_Output.Context->oformat->flags & AVFMT_VARIABLE_FPS) && !m_Join ? 2 : 1;
    int64_t frames = 1;
    int64_t held = 0; // slots before this picture's that keep showing the previous one
    const double delta = syncIpts - static_cast<double>(out.NextPts);
    if (method == 0) {
        out.NextPts = std::llround(syncIpts);
    } else if (method == 1) {
        // A constant rate: every picture takes the slot nearest its own time; one whose slot is taken is
        // left out, and the previous picture holds until the next one's slot.
        const int64_t slot = std::llround(syncIpts);
        if (slot < out.NextPts)
            frames = 0;
        else
            held = slot - out.NextPts;
    } else if (delta < -1.1) {
        frames = 0;
    } else if (method == 2) {
        if (delta <= -0.6)
            frames = 0;
        else if (delta > 0.6)
            out.NextPts = std::llround(syncIpts);
    } else if (delta > 1.1) {
        frames = std::llround(delta);
    }
    if (frames == 0) {
        ++m_Dropped;
        m_DupDropSinceReport = true;
        if (m_Options.Verbose > 2)
            FFLogger().Log(&m_Task, llVerbose, "*** drop!");
    } else if (held + frames > 1) {
        m_Duplicated += static_cast<int>(held + frames - 1);
        m_DupDropSinceReport = true;
        if (m_Options.Verbose > 2)
            FFLogger().Log(&m_Task, llVerbose, FormatText("*** %d dup!", static_cast<int>(held + frames - 1)));
    }
    if (!out.LastPicture)
        out.LastPicture = NewFrame();
    for (; held > 0 && out.Pictures < m_Options.VideoFrames && !m_Task.BreakRequested(); --held)
        EncodeVideoFrame(out, out.LastPicture->buf[0] ? out.LastPicture.get() : picture);
    frames = std::min<int64_t>(frames, m_Options.VideoFrames - out.Pictures);
    if (out.LastPicture.get() != picture) {
        av_frame_unref(out.LastPicture.get());
        av_frame_ref(out.LastPicture.get(), picture);
    }
    for (int64_t i = 0; i < frames && !m_Task.BreakRequested(); ++i)
        EncodeVideoFrame(out, out.LastPicture.get());
}

void TConversion::EncodeVideoFrame(TOutStream& out, const AVFrame* picture)
{
    std::shared_ptr<AVFrame> frame = TransitionPicture(out, picture);
    frame->pts = out.NextPts++;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    ++out.Pictures;
    // Before the encoder has it: the preview only reads the picture, but not at the same time.
    m_Task.PreviewStep(frame.get(), av_rescale_q(frame->pts, av_inv_q(out.Plan->FrameRate), kMicroseconds));
    HoldOrSend(out, std::move(frame));
}

// Repeats the last picture (black when there is none) up to a time.
void TConversion::PadVideo(TOutStream& out, int64_t untilMicroseconds)
{
    const int64_t until = Slots(out, untilMicroseconds);
    if (out.NextPts >= until)
        return;
    if (!out.LastPicture) {
        out.LastPicture = NewFrame();
        av_frame_ref(out.LastPicture.get(), &BlackFor(out));
    }
    while (out.NextPts < until && out.Pictures < m_Options.VideoFrames && !m_Task.BreakRequested())
        EncodeVideoFrame(out, out.LastPicture.get());
}

} // namespace tarnwick
