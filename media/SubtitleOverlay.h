#pragma once

#include "media/VideoPicture.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVSubtitle;

namespace tarnwick {

// One decoded subtitle, ready to be laid over pictures: bitmap parts as
// straight (not premultiplied) blue, green, red, alpha pixels, text parts as
// plain lines for the view to draw.
struct TSubtitle {
    struct TBitmapPart {
        int X = 0, Y = 0, Width = 0, Height = 0;
        std::vector<uint8_t> Pixels; // 4 bytes per pixel, Width * 4 per row
    };
    double Start = 0, End = 0; // seconds, the stream's clock; End <= Start: until the next one
    int CanvasWidth = 0, CanvasHeight = 0; // what the parts' positions refer to; 0: the picture
    std::vector<TBitmapPart> Bitmaps;
    std::string Text;

    bool ShowsAt(double pts) const { return pts >= Start && (End <= Start || pts < End); }
};

// pts: seconds of the subtitle's packet; the display times are added to it.
TSubtitle SubtitleFromAV(const AVSubtitle& subtitle, double pts, int canvasWidth, int canvasHeight);

// The text of an ASS dialogue event without its leading fields and override
// tags; "\N" and "\n" become line breaks.
std::string PlainTextOfAssEvent(const std::string& event);

// Mixes the subtitle's bitmaps into the picture as ((255 - a) * old + a * new) / 255,
// scaled from the subtitle's canvas to the picture and clipped at its edges;
// text goes to the picture's subtitle line.
void LaySubtitleOver(const TSubtitle& subtitle, TVideoPicture& picture);

} // namespace tarnwick
