#pragma once

#include "engine/Bitmap24.h"
#include "engine/VideoHookApi.h"

#include <memory>
#include <string>
#include <vector>

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;
struct SwsContext;

namespace tarnwick {

// Converts pictures to the 24-bit bitmap and back, with cached scalers and a
// buffer that only grows.
class TPictureConverter {
public:
    TPictureConverter();
    ~TPictureConverter();
    TPictureConverter(const TPictureConverter&) = delete;
    TPictureConverter& operator=(const TPictureConverter&) = delete;

    // Pixels of the bitmap, right and bottom edges out.
    struct TArea {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool Empty() const { return Right <= Left || Bottom <= Top; }
        bool Contains(const TArea& other) const
        {
            return other.Left >= Left && other.Top >= Top && other.Right <= Right && other.Bottom <= Bottom;
        }
    };

    // Fills the bitmap from the picture; false when no scaler can be made.
    bool FrameToBitmap(const AVFrame* picture);
    // Fills only the area (and a margin); the rest of the bitmap is not the picture's, and changes
    // made there are not written back.
    bool FrameToBitmap(const AVFrame* picture, const TArea& wanted);
    // What the bitmap's user changed of what was filled; empty when nothing.
    TArea ChangedArea() const;
    // Writes the bitmap back into the picture it was filled from; false when
    // the scaler back cannot be made. An unchanged bitmap leaves the picture
    // as it was (a round trip through RGB would only lose precision).
    bool BitmapToFrame(AVFrame* picture);
    // The same with the changed area already known.
    bool BitmapToFrame(AVFrame* picture, const TArea& changed);
    TBitmap24& Bitmap() { return m_Bitmap; }

private:
    void RememberFilled();

    TBitmap24 m_Bitmap;
    std::vector<uint8_t> m_FilledCopy; // the bitmap as it was filled
    TArea m_Filled;                    // what of it was filled
    AVFrame* m_Rgb = nullptr;      // BGR24 copy when the picture cannot be used directly
    bool m_UsedDirectly = false;
    SwsContext* m_ToRgb = nullptr;
    SwsContext* m_FromRgb = nullptr;
    TArea m_Converted; // kept while the changes stay inside it, with its scaler
};

// One loaded frame-hook plug-in.
struct TVideoHook {
    TVideoHookConfigure Configure = nullptr;
    TVideoHookProcess Process = nullptr;
    TVideoHookRelease Release = nullptr;
    void* Context = nullptr;
};

// Loads the plug-in a "vhook" value names ("path args..." or "path|args|...")
// and appends it to the chain: 0, -1 (cannot load), -2 (entry point missing)
// or -22 (Configure refused). Libraries are loaded once per process and
// never unloaded.
int AddVideoHook(std::vector<TVideoHook>& chain, const std::string& commandLine);
void ReleaseVideoHooks(std::vector<TVideoHook>& chain);

// Deinterlaces within each picture (linear blend), so no picture is held back.
class TDeinterlacer {
public:
    TDeinterlacer() = default;
    ~TDeinterlacer();
    TDeinterlacer(const TDeinterlacer&) = delete;
    TDeinterlacer& operator=(const TDeinterlacer&) = delete;
    // Replaces the picture by its deinterlaced copy; false when that failed.
    bool Apply(AVFrame* picture);

private:
    bool Configure(const AVFrame* picture);
    AVFilterGraph* m_Graph = nullptr;
    AVFilterContext* m_Source = nullptr;
    AVFilterContext* m_Sink = nullptr;
    int m_Width = 0, m_Height = 0, m_Format = -1;
};

class TPreviewWindow;

// What a task keeps for the pictures of a run.
struct TFrameHookState {
    TFrameHookState();
    ~TFrameHookState();
    TPictureConverter HookPictures;
    TPictureConverter PreviewPictures;
    TDeinterlacer Deinterlacer;
    std::vector<TVideoHook> Plugins;
    bool PluginsLoaded = false;
    int64_t LastPreview = 0;
    std::unique_ptr<TPreviewWindow> Window; // made and freed in the main thread
};

} // namespace tarnwick
