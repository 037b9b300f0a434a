#include "engine/ffmpeg/VideoFilterGraph.h"

#include "engine/common/TextRoutines.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace tarnwick {

std::string ConnectVideoFilters(AVFilterGraph* graph, const AVFrame* frame, const std::string& chain,
                                AVFilterContext** source, AVFilterContext** sink)
{
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
    const std::string sourceArguments =
        FormatText("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", frame->width, frame->height,
                   frame->format, AV_TIME_BASE, sar.num, sar.den);
    if (graph == nullptr ||
        avfilter_graph_create_filter(source, avfilter_get_by_name("buffer"), "src", sourceArguments.c_str(),
                                     nullptr, graph) < 0 ||
        avfilter_graph_create_filter(sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0)
        return "Error opening filters!";

    AVFilterInOut* inputs = avfilter_inout_alloc();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = *source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = *sink;
    const int parsed = avfilter_graph_parse_ptr(graph, chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0)
        return ErrorText("Error opening filters", parsed);
    if (const int configured = avfilter_graph_config(graph, nullptr); configured < 0)
        return "Error opening filters: " + ErrorText("avfilter_graph_config", configured);
    return {};
}

} // namespace tarnwick
