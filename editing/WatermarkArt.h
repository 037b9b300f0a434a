#pragma once

#include "editing/Watermark.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <string>

namespace tarnwick {

// The colour a colour number names; system colours take the application palette's current value.
QColor ColorOf(TWmColor color);
// The font of a text item: sizes in points become pixels at 96 dots per inch, the same for the
// dialog's measurement and a run's drawing, whatever the screen.
QFont FontOf(const TWmFont& font);
// The box a text takes in the font, one line; at least 1 x 1 and at most kMaxArtSide a side.
QSize TextBoxSize(const QString& text, const QFont& font);
// A text item's box as the dialog shows it and a run draws it: TextWidth x TextHeight, the
// background colour or transparent, the text at the top left in the font's colour.
QImage TextBoxImage(const TWmRec& item);
// Reads a picture file for an image item; false with a message for the user when it cannot be used
// (missing, empty, not a picture, too large).
bool LoadWatermarkPicture(const std::string& file, QImage& picture, std::string& error);

// Makes items' art with Qt: texts rendered, pictures read (their transparency kept).
class TQtWatermarkArtist : public TWatermarkArtist {
public:
    bool MakeArt(const TWmRec& item, TWmArt& art, std::string& error) override;
};

} // namespace tarnwick
