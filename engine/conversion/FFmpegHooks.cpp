// The pictures of a run: deinterlacing, the frame hook, plug-ins and previews.
#include "engine/common/MainThreadDispatcher.h"
#include "engine/conversion/FFmpegTask.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/hooks/FrameHook.h"
#include "engine/hooks/PreviewWindow.h"

#include <algorithm>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/time.h>
}

namespace tarnwick {

namespace {

constexpr int64_t kPreviewInterval = 100000; // microseconds

} // namespace

void TCustomFFmpeg::SetPreview(bool value)
{
    std::lock_guard guard(PreviewLock());
    m_Preview = value;
}

void TCustomFFmpeg::SetPreviewBitmap(bool value)
{
    std::lock_guard guard(PreviewLock());
    m_PreviewBitmap = value;
}

bool TCustomFFmpeg::HasPlugins() const { return m_Hooks && m_Hooks->PluginsLoaded; }

bool TCustomFFmpeg::AddFrameHook(const std::string& commandLine)
{
    if (!m_Hooks)
        m_Hooks = std::make_unique<TFrameHookState>();
    if (AddVideoHook(m_Hooks->Plugins, commandLine) != 0)
        return false;
    m_Hooks->PluginsLoaded = true;
    return true;
}

void TCustomFFmpeg::PreprocessVideoFrame(AVFrame* picture, int64_t pts, const TFrameOrigin& origin)
{
    ++m_FrameNumber;
    const bool plugins = m_Hooks && m_Hooks->PluginsLoaded;
    if (!Options().DoDeinterlace && !HookCallback && !plugins)
        return;
    if (!m_Hooks)
        m_Hooks = std::make_unique<TFrameHookState>();
    if (Options().DoDeinterlace && !m_Hooks->Deinterlacer.Apply(picture))
        FFLogger().Log(this, llError, "Deinterlacing failed.");
    if (HookCallback) {
        RunFrameHook(picture, pts, origin);
        return;
    }
    if (!plugins)
        return;
    if (av_frame_make_writable(picture) < 0) {
        FFLogger().Log(this, llError, "hook buf malloc error.");
        return;
    }
    TVideoHookPicture planes{};
    for (int i = 0; i < 4; ++i) {
        planes.data[i] = picture->data[i];
        planes.linesize[i] = picture->linesize[i];
    }
    for (const TVideoHook& plugin : m_Hooks->Plugins)
        plugin.Process(plugin.Context, &planes, picture->format, picture->width, picture->height, pts);
}

void TCustomFFmpeg::RunFrameHook(AVFrame* picture, int64_t pts, const TFrameOrigin& origin)
{
    THookArea area{origin.InputIndex, origin.SegmentTime, picture->width, picture->height,
                   {TPictureArea{0, 0, picture->width, picture->height}}};
    if (HookAreaCallback)
        HookAreaCallback(area);
    const bool onPicture = std::any_of(area.Boxes.begin(), area.Boxes.end(), [picture](const TPictureArea& box) {
        return !Intersection(box, {0, 0, picture->width, picture->height}).Empty();
    });
    if (!onPicture)
        return; // the handler has nothing to do on this picture
    TPictureConverter& pictures = m_Hooks->HookPictures;
    TFrameEvent event;
    if (!pictures.FrameToBitmap(picture, area.Boxes)) {
        FFLogger().Log(this, llError, "Cannot initialize the toRGB conversion context");
        event.StopHook = true;
    } else {
        event.Bitmap = &pictures.Bitmap();
        event.FrameNumber = m_FrameNumber;
        event.PTS = pts;
        event.InputIndex = origin.InputIndex;
        event.SegmentTime = origin.SegmentTime;
        try {
            HookCallback(event);
        } catch (const std::exception& e) {
            FFLogger().Log(this, llError, std::string("Error occurs OnCustomHook: ") + e.what());
            event.Update = false;
        }
        // Only a picture that changed is copied from the decoder's buffers and written back.
        const TPictureConverter::TAreas changed = event.Update ? pictures.ChangedAreas() : TPictureConverter::TAreas{};
        if (!changed.empty()) {
            if (av_frame_make_writable(picture) < 0) {
                FFLogger().Log(this, llError, "hook buf malloc error.");
            } else if (!pictures.BitmapToFrame(picture, changed)) {
                FFLogger().Log(this, llError, "Cannot initialize the fromRGB conversion context");
                event.StopHook = true;
            }
        }
    }
    if (event.StopHook) { // later pictures pass unchanged
        HookCallback = nullptr;
        m_Hooks->PluginsLoaded = false;
    }
}

void TCustomFFmpeg::PreviewStep(const AVFrame* picture, int64_t pts)
{
    if (!Preview() && !PreviewBitmap())
        return;
    if (!m_Hooks)
        m_Hooks = std::make_unique<TFrameHookState>();
    if (av_gettime_relative() - m_Hooks->LastPreview <= kPreviewInterval)
        return;
    TPictureConverter& pictures = m_Hooks->PreviewPictures;
    if (PreviewBitmap() && PreviewCallback) {
        if (!pictures.FrameToBitmap(picture)) {
            FFLogger().Log(this, llError, "Cannot initialize the toRGB conversion context");
            SetPreviewBitmap(false);
            return;
        }
        TFrameEvent event;
        event.Bitmap = &pictures.Bitmap();
        event.FrameNumber = m_FrameNumber;
        event.PTS = pts;
        PreviewCallback(event);
        // Measured from when the handler is done, so a slow or late handler never gets two pictures back to back.
        m_Hooks->LastPreview = av_gettime_relative();
        return;
    }
    if (!Preview())
        return;
    if (!pictures.FrameToBitmap(picture)) {
        FFLogger().Log(this, llError, "Cannot initialize the toRGB conversion context");
        SetPreview(false);
        return;
    }
    // The window lives in the main thread; this worker waits for it.
    bool open = false;
    RunInMainThread([&] {
        if (!m_Hooks->Window)
            m_Hooks->Window = CreatePreviewWindow();
        open = m_Hooks->Window && m_Hooks->Window->Show(pictures.Bitmap(), pts);
        if (!open)
            m_Hooks->Window.reset();
    });
    m_Hooks->LastPreview = av_gettime_relative();
    if (!open)
        SetPreview(false);
}

void TCustomFFmpeg::ReleaseHooks()
{
    if (!m_Hooks)
        return;
    ReleaseVideoHooks(m_Hooks->Plugins);
    if (m_Hooks->Window)
        RunInMainThread([this] { m_Hooks->Window.reset(); });
    m_Hooks.reset();
}

} // namespace tarnwick
