// The cost of the colour pass: ApplyColorAdjust (brightness 300, contrast 30,
// saturation 320) on 1920x1080 BGR24 frames against libavfilter's eq filter
// at similar strengths, fed through buffer -> eq -> buffersink in this
// process, twice: on the same BGR24 frames (libavfilter converts them to the
// planar YUV eq works on and back, as a BGR24 pipeline has to) and on the
// frames converted to yuv420p beforehand (eq's own format, no conversion). Both sides start each frame
// from a fresh copy of the source made outside the timing, so both read warm
// memory as they would right after decoding. Alternating rounds; prints the
// median per-frame wall and CPU time of each and the wall ratio ours/eq (on a
// busy machine the CPU times show the work apart from the waiting).
#include "bench/BenchClips.h"
#include "editing/PictureEffects.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// These are full-HD frames, and both eq graphs are built for exactly this size.
constexpr int kWidth = 1920, kHeight = 1080;
// The four distinct sources are cycled by i % kFrames, so with 30 frames per round each one is
// used seven or eight times.
constexpr int kFrames = 4;
constexpr int kRounds = 5;
constexpr int kFramesPerRound = 30;
// Our strengths and kEqOptions are the two sides of one comparison; changing one without the other
// makes the ratio compare different work.
constexpr int32_t kBrightness = 300, kContrast = 30, kSaturation = 320;
constexpr const char* kEqOptions = "brightness=0.08:contrast=1.3:saturation=1.25";

// Ends the whole run with status 1 at the first failure, without freeing anything.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "effects benchmark: %s\n", what);
    std::exit(1);
}

// Gradients in each channel with some noise, different per frame.
void MakeFrame(TBitmap24& bitmap, int index)
{
    bitmap.SetSize(kWidth, kHeight);
    // The seed differs per index, so every source frame gets its own noise.
    uint32_t state = 2166136261u + static_cast<uint32_t>(index);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = bitmap.Row(y);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            // state >> 27 keeps the top five bits (0..31), so noise spans -16..15.
            const int noise = static_cast<int>(state >> 27) - 16;
            // Blue rises across the width and shifts by 40 per frame: x = 960 on frame 1 gives 127
            // + 40 + noise, and & 0xff wraps any overflow.
            p[0] = static_cast<uint8_t>((x * 255 / kWidth + noise + index * 40) & 0xff);
            p[1] = static_cast<uint8_t>((y * 255 / kHeight + noise) & 0xff);
            // Adding 256 keeps the value non-negative before the mask: at x = y = 0 with noise 15
            // it yields 241.
            p[2] = static_cast<uint8_t>(((x + y) * 255 / (kWidth + kHeight) - noise + 256) & 0xff);
        }
    }
}

AVFrame* NewFrame(AVPixelFormat format)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        Fail("no memory for a frame");
    frame->format = format;
    frame->width = kWidth;
    frame->height = kHeight;
    // Alignment 0 lets libavutil choose it, so linesize may be wider than the row's pixels.
    if (av_frame_get_buffer(frame, 0) < 0)
        Fail("no memory for a frame");
    return frame;
}

AVFrame* ToYuv420(const TBitmap24& bitmap)
{
    AVFrame* frame = NewFrame(AV_PIX_FMT_YUV420P);
    // Input and output have the same size, so only the format changes; a scaler is made and freed
    // on each call, which runs outside the timing.
    SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        Fail("no scaler to yuv420p");
    // BGR24 is one packed plane, so one pointer and the bitmap's stride describe it.
    const uint8_t* source[1] = {bitmap.Row(0)};
    const int sourceStride[1] = {bitmap.Stride()};
    sws_scale(scaler, source, sourceStride, 0, kHeight, frame->data, frame->linesize);
    sws_freeContext(scaler);
    return frame;
}

// The bitmap's pixels as a BGR24 frame of its own.
AVFrame* AsFrame(const TBitmap24& bitmap)
{
    AVFrame* frame = NewFrame(AV_PIX_FMT_BGR24);
    // The copy goes row by row because the frame's linesize and the bitmap's stride need not
    // match.
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], bitmap.Row(y),
                    static_cast<size_t>(kWidth) * 3);
    return frame;
}

class TEqGraph {
public:
    // Frames of the format in, the same format out.
    explicit TEqGraph(AVPixelFormat format)
    {
        m_Graph = avfilter_graph_alloc();
        char args[160];
        // The buffer source takes the pixel format as its numeric enum value.
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", kWidth,
                      kHeight, static_cast<int>(format));
        // The format filter after eq holds the output to the input's format, so configuring the
        // graph puts any conversion eq needs inside it, where Filter times it.
        const std::string back = std::string("pix_fmts=") + av_get_pix_fmt_name(format);
        AVFilterContext* eq = nullptr;
        AVFilterContext* sameFormat = nullptr;
        // The checks short-circuit: the first step that fails stops the chain and ends the
        // benchmark.
        if (!m_Graph ||
            avfilter_graph_create_filter(&m_Source, avfilter_get_by_name("buffer"), "in", args, nullptr, m_Graph) <
                0 ||
            avfilter_graph_create_filter(&eq, avfilter_get_by_name("eq"), "eq", kEqOptions, nullptr, m_Graph) < 0 ||
            avfilter_graph_create_filter(&sameFormat, avfilter_get_by_name("format"), "back", back.c_str(), nullptr,
                                         m_Graph) < 0 ||
            avfilter_graph_create_filter(&m_Sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                         m_Graph) < 0 ||
            avfilter_link(m_Source, 0, eq, 0) < 0 || avfilter_link(eq, 0, sameFormat, 0) < 0 ||
            avfilter_link(sameFormat, 0, m_Sink, 0) < 0 || avfilter_graph_config(m_Graph, nullptr) < 0)
            Fail("the eq filter graph cannot be built");
        // A single output frame is reused for every result.
        m_Output = av_frame_alloc();
    }
    ~TEqGraph()
    {
        av_frame_free(&m_Output);
        avfilter_graph_free(&m_Graph);
    }
    TEqGraph(const TEqGraph&) = delete;
    TEqGraph& operator=(const TEqGraph&) = delete;

    void Filter(AVFrame* frame)
    {
        // KEEP_REF makes the source take its own reference, so the caller's frame stays valid to
        // be copied into on the next turn; each frame sent must yield one frame back or the run
        // ends.
        if (av_buffersrc_add_frame_flags(m_Source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
            av_buffersink_get_frame(m_Sink, m_Output) < 0)
            Fail("the eq filter graph gave no frame");
        // The result is only timed and never read; unreferencing it readies m_Output for the next
        // call.
        av_frame_unref(m_Output);
    }

private:
    AVFilterGraph* m_Graph = nullptr;
    AVFilterContext* m_Source = nullptr;
    AVFilterContext* m_Sink = nullptr;
    AVFrame* m_Output = nullptr;
};

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// All threads of the process, in milliseconds.
double CpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // RUSAGE_SELF sums all of the process's threads; e.g. 1 s plus 500000 us gives 1000 + 500 =
    // 1500 ms.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct TTimes {
    std::vector<double> Wall, Cpu;
};

} // namespace

int main()
{
    // The sources and their converted copies are made once, before any timing.
    std::vector<TBitmap24> sources(kFrames);
    std::vector<AVFrame*> yuvSources, rgbSources;
    for (int i = 0; i < kFrames; ++i) {
        MakeFrame(sources[static_cast<size_t>(i)], i);
        yuvSources.push_back(ToYuv420(sources[static_cast<size_t>(i)]));
        rgbSources.push_back(AsFrame(sources[static_cast<size_t>(i)]));
    }
    TBitmap24 work;
    work.SetSize(kWidth, kHeight);
    // The working frames are allocated once and refilled from a source before each timed call, so
    // every pass starts from unaltered pixels.
    AVFrame* yuvWork = ToYuv420(sources[0]);
    AVFrame* rgbWork = AsFrame(sources[0]);
    // Copying stride times height from row 0 copies the whole bitmap, padding included, in one
    // memcpy.
    const size_t bitmapBytes = static_cast<size_t>(work.Stride()) * static_cast<size_t>(kHeight);
    TEqGraph eqOnYuv(AV_PIX_FMT_YUV420P), eqOnRgb(AV_PIX_FMT_BGR24);

    enum { kOurs, kEqSameFrames, kEqOwnFormat, kContenders };
    TTimes times[kContenders];
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < kContenders; ++turn) {
            // Round 0 runs ours, then eq on BGR24, then eq on yuv420p; round 1 starts with eq on
            // BGR24, and round 2 with eq on yuv420p.
            const int who = (turn + round) % kContenders; // each goes first in turn
            std::chrono::steady_clock::duration wall{};
            double cpu = 0;
            for (int i = 0; i < kFramesPerRound; ++i) {
                const size_t index = static_cast<size_t>(i % kFrames);
                // The copy falls outside both clocks, so only the adjustment or the filter pass is
                // measured.
                if (who == kOurs)
                    std::memcpy(work.Row(0), sources[index].Row(0), bitmapBytes);
                else if (av_frame_copy(who == kEqOwnFormat ? yuvWork : rgbWork,
                                       who == kEqOwnFormat ? yuvSources[index] : rgbSources[index]) < 0)
                    Fail("a frame cannot be copied");
                // CPU time is read per frame, around the same call as the wall clock.
                const double cpuStart = CpuMilliseconds();
                const auto start = std::chrono::steady_clock::now();
                if (who == kOurs)
                    ApplyColorAdjust(work, kBrightness, kContrast, kSaturation);
                else if (who == kEqOwnFormat)
                    eqOnYuv.Filter(yuvWork);
                else
                    eqOnRgb.Filter(rgbWork);
                wall += std::chrono::steady_clock::now() - start;
                cpu += CpuMilliseconds() - cpuStart;
            }
            // Each round records its average per frame; the medians below are taken across the
            // five rounds, at index 2 of 5.
            times[who].Wall.push_back(Milliseconds(wall) / kFramesPerRound);
            times[who].Cpu.push_back(cpu / kFramesPerRound);
        }
    }
    for (AVFrame* frame : yuvSources)
        av_frame_free(&frame);
    for (AVFrame* frame : rgbSources)
        av_frame_free(&frame);
    av_frame_free(&yuvWork);
    av_frame_free(&rgbWork);

    const double ourMs = Median(times[kOurs].Wall), sameMs = Median(times[kEqSameFrames].Wall),
                 ownMs = Median(times[kEqOwnFormat].Wall);
    std::printf("effects benchmark: %dx%d, %d rounds of %d frames, median per frame\n", kWidth, kHeight, kRounds,
                kFramesPerRound);
    std::printf("  ours: ApplyColorAdjust(%d, %d, %d) on BGR24\n", kBrightness, kContrast, kSaturation);
    std::printf("  eq:   %s, on the same BGR24 frames and on yuv420p copies of them\n", kEqOptions);
    std::printf("  cpu: ours %.2f, eq on the same frames %.2f, eq on yuv420p %.2f ms/frame\n",
                Median(times[kOurs].Cpu), Median(times[kEqSameFrames].Cpu), Median(times[kEqOwnFormat].Cpu));
    // A ratio below 1 means ours took less wall time per frame than eq on the same BGR24 frames.
    std::printf("effects: ours %.2f ms/frame, eq on the same BGR24 frames %.2f ms/frame; ratio ours/eq %.2f "
                "(goal <= 1.0)\n",
                ourMs, sameMs, ourMs / sameMs);
    // This second ratio sets ours against eq with no format conversion at all.
    std::printf("effects: eq on frames already in its own yuv420p %.2f ms/frame; ratio ours/eq %.2f\n", ownMs,
                ourMs / ownMs);
    return 0;
}
