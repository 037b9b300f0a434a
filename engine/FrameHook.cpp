/*
 * Runs a chain of video hooks loaded from shared libraries on decoded frames. Each hook comes from
 * a command line naming a library path and its arguments. AddVideoHook resolves the library's
 * Process, Configure and Release entry points, configures it, and appends it to a chain;
 * ReleaseVideoHooks hands each context back. TPictureConverter turns an AVFrame into a BGR24
 * bitmap for the hooks and writes the bitmap back only when its bytes changed. TDeinterlacer
 * passes frames through a small filter graph that it rebuilds whenever frame size or format
 * changes.
 */
#include "engine/FrameHook.h"

#include "engine/PreviewWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sstream>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tarnwick {

namespace {

// Caps the words passed to a hook, the library path included; words past this count are dropped
// without an error.
constexpr int kMaxHookArguments = 64;

// Copies row by row because source and target may pad their rows differently; only rowBytes per
// row are written, so the target's padding keeps its old bytes.
void CopyRows(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int rowBytes, int rows)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(target + static_cast<ptrdiff_t>(y) * targetStride,
                    source + static_cast<ptrdiff_t>(y) * sourceStride, static_cast<size_t>(rowBytes));
}

std::vector<std::string> HookWords(const std::string& commandLine)
{
    // Any '|' makes it the only separator, so arguments can hold spaces: "lib.so|a b|c" gives
    // "lib.so", "a b", "c", while "lib.so a b" gives three words split at spaces.
    const char separator = commandLine.find('|') != std::string::npos ? '|' : ' ';
    std::vector<std::string> words;
    std::istringstream stream(commandLine);
    for (std::string word; std::getline(stream, word, separator);)
        if (!word.empty() && words.size() < kMaxHookArguments)
            words.push_back(word);
    return words;
}

// Loaded once per process and never unloaded: plug-ins may keep state.
void* LoadHookLibrary(const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, void*> loaded;
    std::lock_guard guard(lock);
    if (const auto found = loaded.find(path); found != loaded.end())
        return found->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Only successful opens are stored, so a failed path is tried with dlopen again on the next
    // call.
    if (handle)
        loaded[path] = handle;
    return handle;
}

// A same-size colour converter, reused while the formats and size stay, and
// sliced over the machine's cores.
SwsContext* CachedConverter(SwsContext* current, int width, int height, AVPixelFormat from, AVPixelFormat to)
{
    // Reuse is decided by reading the source size and formats back from the context itself; the
    // destination size always equals the source here, so it is not checked.
    if (current) {
        int64_t w = 0, h = 0, source = 0, target = 0;
        av_opt_get_int(current, "srcw", 0, &w);
        av_opt_get_int(current, "srch", 0, &h);
        av_opt_get_int(current, "src_format", 0, &source);
        av_opt_get_int(current, "dst_format", 0, &target);
        if (w == width && h == height && source == from && target == to)
            return current;
        sws_freeContext(current);
    }
    SwsContext* context = sws_alloc_context();
    av_opt_set_int(context, "srcw", width, 0);
    av_opt_set_int(context, "srch", height, 0);
    av_opt_set_int(context, "src_format", from, 0);
    av_opt_set_int(context, "dstw", width, 0);
    av_opt_set_int(context, "dsth", height, 0);
    av_opt_set_int(context, "dst_format", to, 0);
    av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(context, "threads", 0, 0);
    // On failure the old context has already been freed and null comes back, so callers must store
    // the result over their old pointer.
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    return context;
}

} // namespace

TPictureConverter::TPictureConverter() : m_Rgb(av_frame_alloc()) {}

TPictureConverter::~TPictureConverter()
{
    av_frame_free(&m_Rgb);
    sws_freeContext(m_ToRgb);
    sws_freeContext(m_FromRgb);
}

bool TPictureConverter::FrameToBitmap(const AVFrame* picture)
{
    const int width = picture->width, height = picture->height;
    m_Bitmap.SetSize(width, height);
    // A BGR24 picture with even sizes and the bitmap's row size is used as it is.
    m_UsedDirectly = picture->format == AV_PIX_FMT_BGR24 && width % 2 == 0 && height % 2 == 0 &&
                     picture->linesize[0] == m_Bitmap.Stride();
    // m_UsedDirectly also tells BitmapToFrame to copy the bitmap straight back into the picture.
    if (m_UsedDirectly) {
        CopyRows(picture->data[0], picture->linesize[0], m_Bitmap.Row(0), m_Bitmap.Stride(), width * 3, height);
        RememberFilled();
        return true;
    }
    // m_Rgb only grows: a smaller picture reuses the larger buffer's top-left area, and only the
    // converter is rebuilt for the new size.
    if (m_Rgb->width < width || m_Rgb->height < height) {
        av_frame_unref(m_Rgb);
        m_Rgb->format = AV_PIX_FMT_BGR24;
        m_Rgb->width = width;
        m_Rgb->height = height;
        if (av_frame_get_buffer(m_Rgb, 4) < 0)
            return false;
    }
    m_ToRgb = CachedConverter(m_ToRgb, width, height, static_cast<AVPixelFormat>(picture->format), AV_PIX_FMT_BGR24);
    if (m_ToRgb == nullptr)
        return false;
    sws_scale(m_ToRgb, picture->data, picture->linesize, 0, height, m_Rgb->data, m_Rgb->linesize);
    // The converted rows go through CopyRows because m_Rgb's stride can differ from the bitmap's.
    CopyRows(m_Rgb->data[0], m_Rgb->linesize[0], m_Bitmap.Row(0), m_Bitmap.Stride(), width * 3, height);
    RememberFilled();
    return true;
}

// Snapshots the whole bitmap, row padding included, so BitmapToFrame can skip writing back when
// the hooks left every byte unchanged.
void TPictureConverter::RememberFilled()
{
    const size_t bytes = static_cast<size_t>(m_Bitmap.Stride()) * static_cast<size_t>(m_Bitmap.Height());
    m_Filled.assign(m_Bitmap.Row(0), m_Bitmap.Row(0) + bytes);
}

bool TPictureConverter::Unchanged() const
{
    const size_t bytes = static_cast<size_t>(m_Bitmap.Stride()) * static_cast<size_t>(m_Bitmap.Height());
    // The size check makes this false before the first fill or after the bitmap changed size.
    return m_Filled.size() == bytes && std::memcmp(m_Filled.data(), m_Bitmap.Row(0), bytes) == 0;
}

// Relies on FrameToBitmap having just run for this same picture, since the bitmap size,
// m_UsedDirectly and m_Rgb come from that call.
bool TPictureConverter::BitmapToFrame(AVFrame* picture)
{
    if (Unchanged())
        return true;
    const int width = m_Bitmap.Width(), height = m_Bitmap.Height();
    if (m_UsedDirectly) {
        CopyRows(m_Bitmap.Row(0), m_Bitmap.Stride(), picture->data[0], picture->linesize[0], width * 3, height);
        return true;
    }
    CopyRows(m_Bitmap.Row(0), m_Bitmap.Stride(), m_Rgb->data[0], m_Rgb->linesize[0], width * 3, height);
    m_FromRgb = CachedConverter(m_FromRgb, width, height, AV_PIX_FMT_BGR24, static_cast<AVPixelFormat>(picture->format));
    if (m_FromRgb == nullptr)
        return false;
    sws_scale(m_FromRgb, m_Rgb->data, m_Rgb->linesize, 0, height, picture->data, picture->linesize);
    return true;
}

// Returns 0 on success; -1 for an empty command line or a library that fails to load; -2 when
// Process is missing, or when Configure is missing but arguments were given; -22 when Configure
// reports failure. The chain is changed only on success.
int AddVideoHook(std::vector<TVideoHook>& chain, const std::string& commandLine)
{
    std::vector<std::string> words = HookWords(commandLine);
    if (words.empty())
        return -1;
    const std::string& path = words[0];
    void* library = LoadHookLibrary(path);
    if (library == nullptr) {
        av_log(nullptr, AV_LOG_ERROR, "%s\n", dlerror());
        return -1;
    }
    TVideoHook hook;
    hook.Configure = reinterpret_cast<TVideoHookConfigure>(dlsym(library, "Configure"));
    hook.Process = reinterpret_cast<TVideoHookProcess>(dlsym(library, "Process"));
    hook.Release = reinterpret_cast<TVideoHookRelease>(dlsym(library, "Release"));
    if (hook.Process == nullptr) {
        av_log(nullptr, AV_LOG_ERROR, "Failed to find Process entrypoint in %s\n", path.c_str());
        return -2;
    }
    if (hook.Configure == nullptr && words.size() > 1) {
        av_log(nullptr, AV_LOG_ERROR, "Failed to find Configure entrypoint in %s\n", path.c_str());
        return -2;
    }
    if (hook.Configure) {
        // Builds an argv-style array with the library path as the first entry and a null at the
        // end; the pointers point into the local words, so Configure must copy any string it
        // keeps.
        std::vector<char*> arguments;
        for (std::string& word : words)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        if (hook.Configure(&hook.Context, static_cast<int>(words.size()), arguments.data()) != 0) {
            av_log(nullptr, AV_LOG_ERROR, "Failed to Configure %s\n", path.c_str());
            return -22;
        }
    }
    chain.push_back(hook);
    return 0;
}

TDeinterlacer::~TDeinterlacer() { avfilter_graph_free(&m_Graph); }

bool TDeinterlacer::Apply(AVFrame* picture)
{
        // The graph is rebuilt only when none exists or the frame's size or format differs from
        // the one it was built for.
        if (!m_Graph || picture->width != m_Width || picture->height != m_Height || picture->format != m_Format)
            if (!Configure(picture))
                return false;
        // KEEP_REF gives the graph its own reference, so picture still holds its data if a later
        // step fails.
        if (av_buffersrc_add_frame_flags(m_Source, picture, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return false;
        AVFrame* result = av_frame_alloc();
        // Fails when the graph returns no frame for this input, leaving picture untouched.
        if (av_buffersink_get_frame(m_Sink, result) < 0) {
            av_frame_free(&result);
            return false;
        }
        // On success picture's old contents are dropped and it takes over the filtered frame.
        av_frame_unref(picture);
        av_frame_move_ref(picture, result);
        av_frame_free(&result);
        return true;
}

bool TDeinterlacer::Configure(const AVFrame* picture)
{
        avfilter_graph_free(&m_Graph);
        m_Graph = avfilter_graph_alloc();
        char arguments[160];
        // The pixel format is passed as its numeric value, and the time base is fixed at
        // microseconds whatever the input's timing.
        std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000",
                      picture->width, picture->height, picture->format);
        AVFilterContext* blend = nullptr;
        if (avfilter_graph_create_filter(&m_Source, avfilter_get_by_name("buffer"), "in", arguments, nullptr,
                                         m_Graph) < 0 ||
            avfilter_graph_create_filter(&blend, avfilter_get_by_name("pp"), "deinterlace", "lb", nullptr,
                                         m_Graph) < 0 ||
            avfilter_graph_create_filter(&m_Sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                         m_Graph) < 0 ||
            avfilter_link(m_Source, 0, blend, 0) < 0 || avfilter_link(blend, 0, m_Sink, 0) < 0 ||
            avfilter_graph_config(m_Graph, nullptr) < 0) {
            // The graph is freed and left null, so the next Apply tries Configure again; the
            // stored size and format keep their old values.
            avfilter_graph_free(&m_Graph);
            return false;
        }
        m_Width = picture->width;
        m_Height = picture->height;
        m_Format = picture->format;
        return true;
}

TFrameHookState::TFrameHookState() = default;
TFrameHookState::~TFrameHookState() = default;


void ReleaseVideoHooks(std::vector<TVideoHook>& chain)
{
    // Release is optional per hook; the libraries stay loaded, since only each hook's context is
    // handed back.
    for (TVideoHook& hook : chain)
        if (hook.Release)
            hook.Release(hook.Context);
    chain.clear();
}

} // namespace tarnwick
