#include "editing/Watermark.h"

#include <algorithm>

namespace tarnwick {

bool ItemShownAt(const TWmRec& item, int64_t timeUs)
{
    const int64_t second = WholeSecondOf(timeUs);
    return item.StartSec <= second && second <= item.EndSec;
}

bool ItemDrawable(const TWmRec& item)
{
    return (item.Kind == wkText && !item.Text.empty()) || (item.Kind == wkImage && !item.ImageFile.empty());
}

int32_t ItemLeft(const TWmRec& item) { return item.Kind == wkImage ? item.ImageLeft : item.TextLeft; }
int32_t ItemTop(const TWmRec& item) { return item.Kind == wkImage ? item.ImageTop : item.TextTop; }
int32_t ItemAlpha(const TWmRec& item) { return item.Kind == wkImage ? item.ImageAlpha : item.TextAlpha; }

namespace {

// The part of an overlay that lands on the frame along one axis.
struct TSpan {
    int From = 0; // first overlay index
    int To = 0;   // first frame index
    int Count = 0;
};

TSpan SpanOf(int position, int overlaySize, int frameSize)
{
    if (position < 0) {
        const int64_t count = int64_t{overlaySize} + position;
        return {-position, 0, static_cast<int>(std::min<int64_t>(count, frameSize))};
    }
    return {0, position, std::min(overlaySize, frameSize - position)};
}

inline uint8_t Blend(int frame, int overlay, int alpha)
{
    return static_cast<uint8_t>(((256 - alpha) * frame + alpha * overlay) >> 8);
}

template <typename TPixel>
void ForEachCovered(TBitmap24& frame, const TBitmap24& overlay, int x, int y, TPixel pixel)
{
    const TSpan rows = SpanOf(y, overlay.Height(), frame.Height());
    const TSpan columns = SpanOf(x, overlay.Width(), frame.Width());
    if (rows.Count <= 0 || columns.Count <= 0)
        return;
    for (int r = 0; r < rows.Count; ++r) {
        uint8_t* to = frame.Row(rows.To + r) + static_cast<ptrdiff_t>(columns.To) * 3;
        const uint8_t* from = overlay.Row(rows.From + r) + static_cast<ptrdiff_t>(columns.From) * 3;
        pixel(to, from, rows.From + r, columns.From, columns.Count);
    }
}

} // namespace

void BlendOverlay(TBitmap24& frame, const TBitmap24& overlay, int x, int y, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    ForEachCovered(frame, overlay, x, y, [alpha](uint8_t* to, const uint8_t* from, int, int, int count) {
        for (int i = 0; i < count * 3; ++i)
            to[i] = Blend(to[i], from[i], alpha);
    });
}

void DrawArt(TBitmap24& frame, const TWmArt& art, int x, int y, int alpha)
{
    const int width = art.Picture.Width();
    if (art.Coverage.size() != static_cast<size_t>(width) * static_cast<size_t>(art.Picture.Height())) {
        BlendOverlay(frame, art.Picture, x, y, alpha);
        return;
    }
    alpha = std::clamp(alpha, 0, 255);
    ForEachCovered(frame, art.Picture, x, y,
                   [&](uint8_t* to, const uint8_t* from, int row, int column, int count) {
                       const uint8_t* cover = art.Coverage.data() + static_cast<size_t>(row) * width + column;
                       for (int i = 0; i < count; ++i, to += 3, from += 3) {
                           const int c = cover[i];
                           if (c == 0)
                               continue; // the box holds the frame's own pixel there
                           for (int k = 0; k < 3; ++k) {
                               const int box = (to[k] * (255 - c) + from[k] * c + 127) / 255;
                               to[k] = Blend(to[k], box, alpha);
                           }
                       }
                   });
}

} // namespace tarnwick
