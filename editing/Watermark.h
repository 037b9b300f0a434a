#pragma once

#include "engine/Bitmap24.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Font styles of a text item, as bits.
enum TWmFontStyle : int32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Colours are 0x00BBGGRR numbers; a top byte of 0xFF names a system colour by its index in the low byte.
using TWmColor = uint32_t;
inline constexpr TWmColor kSystemColorFlag = 0xFF000000u;

struct TWmFont {
    std::string Name;
    int32_t Size = 26; // points
    int32_t Style = 0; // TWmFontStyle bits
    TWmColor Color = 0x00FF0000u; // blue

    bool operator==(const TWmFont&) const = default;
};

enum TWmKind : int32_t { wkText = 0, wkImage = 1 };

// One watermark item of a file: a text or a picture laid over its frames during a range of whole
// seconds. Positions are source-frame pixels and may lie outside the frame. The fields of the kind
// the item is not keep whatever they held.
struct TWmRec {
    std::string Text;
    TWmFont Font;
    int32_t TextLeft = 0, TextTop = 0;
    int32_t TextWidth = 0, TextHeight = 0;
    int32_t TextAlpha = 255;
    TWmColor BackColor = 0x00008000u;
    bool HasBackColor = false;
    std::string ImageFile;
    int32_t ImageLeft = 0, ImageTop = 0;
    int32_t ImageWidth = 0, ImageHeight = 0;
    int32_t ImageAlpha = 255;
    int32_t Kind = wkText;
    int32_t StartSec = 0, EndSec = 0;

    bool operator==(const TWmRec&) const = default;
};

// The whole second of a frame time, truncated towards zero.
constexpr int64_t WholeSecondOf(int64_t timeUs) { return timeUs / 1000000; }
// The item is shown at that frame time: StartSec <= whole second <= EndSec.
bool ItemShownAt(const TWmRec& item, int64_t timeUs);
// A text item with text or a picture item with a file; anything else draws nothing.
bool ItemDrawable(const TWmRec& item);
// Where the item's box or picture goes and how opaque it is.
int32_t ItemLeft(const TWmRec& item);
int32_t ItemTop(const TWmRec& item);
int32_t ItemAlpha(const TWmRec& item);

// Blends a 24-bit overlay onto the frame with its top-left corner at (x, y), clipped at every edge:
// new = ((256 - alpha) * frame + alpha * overlay) >> 8 per channel.
void BlendOverlay(TBitmap24& frame, const TBitmap24& overlay, int x, int y, int alpha);

// An item made ready for drawing: its colours, and where Coverage is not empty, how much of each
// pixel it covers (0..255, row by row, Width() bytes a row): glyphs without a background, or a
// picture with transparency. An uncovered pixel keeps the frame's own value.
struct TWmArt {
    TBitmap24 Picture;
    std::vector<uint8_t> Coverage;
};

// Draws the art at (x, y) with the item's opacity: the covered part is first laid over the frame's
// own pixels, then the box is blended as BlendOverlay does.
void DrawArt(TBitmap24& frame, const TWmArt& art, int x, int y, int alpha);

// Makes an item's art: renders a text or reads a picture file. False with the reason in error when
// the item cannot be drawn (a picture that cannot be read, for one).
class TWatermarkArtist {
public:
    virtual ~TWatermarkArtist() = default;
    virtual bool MakeArt(const TWmRec& item, TWmArt& art, std::string& error) = 0;
};

// The largest side a text box or a picture may have: no frame is larger.
inline constexpr int kMaxArtSide = 8192;

} // namespace tarnwick
