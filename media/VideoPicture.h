#pragma once

#include "engine/hooks/Bitmap24.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

// A finished picture for the screen: 32 bits per pixel, bytes blue, green, red,
// 255 (what QImage::Format_RGB32 reads on little-endian machines).
struct TVideoPicture {
    int Width = 0, Height = 0, Stride = 0;
    std::vector<uint8_t> Pixels;
    double Pts = 0;            // seconds, the stream's clock
    // Width / height the picture is to be shown at; <= 0: fill the surface.
    double DisplayAspect = 0;
    std::string SubtitleText; // text subtitles due with this picture, for the view to draw

    void SetSize(int width, int height)
    {
        Width = width;
        Height = height;
        Stride = width * 4;
        // Room for what libswscale writes past the last row (up to 32 bytes when the width is not a multiple
        // of 16).
        Pixels.resize(static_cast<size_t>(Stride) * static_cast<size_t>(height) + TBitmap24::kScalerSlack);
    }
};

// Where the player puts what is to be seen; called on the player's threads,
// so an implementation only stores the picture and schedules its drawing.
class TPictureSink {
public:
    virtual ~TPictureSink() = default;
    virtual void ShowPicture(std::shared_ptr<const TVideoPicture> picture) = 0;
    virtual void ClearPicture() = 0;
};

} // namespace tarnwick
