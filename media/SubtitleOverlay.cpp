/*
 * Converts libavcodec subtitles into TSubtitle and lays them over pictures. SubtitleFromAV turns
 * the packet time plus display offsets into start and end seconds. It expands each palette bitmap
 * into blue, green, red, alpha pixels and joins ASS and plain text rects into lines.
 * LaySubtitleOver then appends that text to the picture's subtitle line and blends each bitmap,
 * scaled from the subtitle canvas to the picture.
 */
#include "media/SubtitleOverlay.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

TSubtitle::TBitmapPart BitmapPartOf(const AVSubtitleRect& rect)
{
    TSubtitle::TBitmapPart part;
    // The indices live in data[0] and the palette in data[1]. Without them the part stays empty,
    // and SubtitleFromAV drops it.
    if (rect.w <= 0 || rect.h <= 0 || !rect.data[0] || !rect.data[1])
        return part;
    part.X = rect.x;
    part.Y = rect.y;
    part.Width = rect.w;
    part.Height = rect.h;
    part.Pixels.resize(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 4);
    // Palette entries are 0xAARRGGBB words: in memory blue, green, red, alpha.
    const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    // An index at or above nb_colors maps to 0, a transparent pixel.
    const int colours = std::clamp(rect.nb_colors, 0, 256);
    for (int y = 0; y < rect.h; ++y) {
        // Rows are stepped by linesize, which may exceed the width.
        const uint8_t* index = rect.data[0] + static_cast<ptrdiff_t>(y) * rect.linesize[0];
        uint8_t* out = part.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rect.w) * 4;
        for (int x = 0; x < rect.w; ++x) {
            const uint32_t colour = index[x] < colours ? palette[index[x]] : 0;
            // The shifts take bytes by value, so the output is blue, green, red, alpha whatever
            // the host's byte order.
            out[x * 4] = static_cast<uint8_t>(colour);
            out[x * 4 + 1] = static_cast<uint8_t>(colour >> 8);
            out[x * 4 + 2] = static_cast<uint8_t>(colour >> 16);
            out[x * 4 + 3] = static_cast<uint8_t>(colour >> 24);
        }
    }
    return part;
}

void AppendLine(std::string& text, const std::string& line)
{
    // Empty lines are skipped, so no blank line separates parts.
    if (line.empty())
        return;
    if (!text.empty())
        text += '\n';
    text += line;
}

void MixPart(const TSubtitle::TBitmapPart& part, double scaleX, double scaleY, TVideoPicture& picture)
{
    // Target rectangle in the picture, clipped; each target pixel samples its nearest source pixel.
    const int left = static_cast<int>(part.X * scaleX), top = static_cast<int>(part.Y * scaleY);
    const int width = std::max(1, static_cast<int>(part.Width * scaleX + 0.5));
    const int height = std::max(1, static_cast<int>(part.Height * scaleY + 0.5));
    const int x0 = std::max(left, 0), x1 = std::min(left + width, picture.Width);
    const int y0 = std::max(top, 0), y1 = std::min(top + height, picture.Height);
    for (int y = y0; y < y1; ++y) {
        // The nearest source row is (y - top) × Height / height; the min guards the last row.
        const int sy = std::min(part.Height - 1, (y - top) * part.Height / height);
        const uint8_t* sourceRow = part.Pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(part.Width) * 4;
        uint8_t* row = picture.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.Stride);
        for (int x = x0; x < x1; ++x) {
            const int sx = std::min(part.Width - 1, (x - left) * part.Width / width);
            const uint8_t* source = sourceRow + sx * 4;
            const int alpha = source[3];
            if (alpha == 0)
                continue;
            uint8_t* pixel = row + x * 4;
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<uint8_t>(((255 - alpha) * pixel[channel] + alpha * source[channel]) / 255);
        }
    }
}

} // namespace

std::string PlainTextOfAssEvent(const std::string& event)
{
    // ReadOrder, Layer, Style, Name, MarginL, MarginR, MarginV, Effect, Text: the text follows the eighth comma.
    size_t start = 0;
    for (int comma = 0; comma < 8; ++comma) {
        const size_t found = event.find(',', start);
        if (found == std::string::npos) {
            // Fewer than eight commas means the whole string is taken as text.
            start = 0; // not a dialogue event: take it whole
            break;
        }
        start = found + 1;
    }
    std::string text;
    for (size_t i = start; i < event.size(); ++i) {
        const char c = event[i];
        // A '{' without a closing '}' is kept as a literal character.
        if (c == '{') {
            const size_t close = event.find('}', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        if (c == '\\' && i + 1 < event.size() && (event[i + 1] == 'N' || event[i + 1] == 'n')) {
            text += '\n';
            ++i;
            continue;
        }
        // "\h" is the hard space.
        if (c == '\\' && i + 1 < event.size() && event[i + 1] == 'h') {
            text += ' ';
            ++i;
            continue;
        }
        if (c != '\r')
            text += c;
    }
    // Trailing breaks and blanks are trimmed, which also drops a final "\N".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

TSubtitle SubtitleFromAV(const AVSubtitle& subtitle, double pts, int canvasWidth, int canvasHeight)
{
    TSubtitle result;
    // The display times are milliseconds: pts 12.0 with start 500 and end 3000 gives 12.5 to 15.0.
    // An end not after the start makes End equal Start, which ShowsAt reads as until the next
    // subtitle.
    result.Start = pts + subtitle.start_display_time / 1000.0;
    result.End = subtitle.end_display_time > subtitle.start_display_time ? pts + subtitle.end_display_time / 1000.0
                                                                         : result.Start;
    result.CanvasWidth = canvasWidth;
    result.CanvasHeight = canvasHeight;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect* rect = subtitle.rects[i];
        if (!rect)
            continue;
        if (rect->type == SUBTITLE_BITMAP) {
            TSubtitle::TBitmapPart part = BitmapPartOf(*rect);
            if (!part.Pixels.empty())
                result.Bitmaps.push_back(std::move(part));
        } else if (rect->type == SUBTITLE_ASS && rect->ass) {
            AppendLine(result.Text, PlainTextOfAssEvent(rect->ass));
        } else if (rect->type == SUBTITLE_TEXT && rect->text) {
            AppendLine(result.Text, rect->text);
        }
    }
    return result;
}

void LaySubtitleOver(const TSubtitle& subtitle, TVideoPicture& picture)
{
    AppendLine(picture.SubtitleText, subtitle.Text);
    // Text is appended even to a picture without size; only the bitmaps need one.
    if (picture.Width <= 0 || picture.Height <= 0)
        return;
    // A canvas size of 0 gives scale 1, so part positions count as picture pixels.
    const double scaleX = subtitle.CanvasWidth > 0 ? static_cast<double>(picture.Width) / subtitle.CanvasWidth : 1.0;
    const double scaleY = subtitle.CanvasHeight > 0 ? static_cast<double>(picture.Height) / subtitle.CanvasHeight : 1.0;
    for (const auto& part : subtitle.Bitmaps)
        MixPart(part, scaleX, scaleY, picture);
}

} // namespace tarnwick
