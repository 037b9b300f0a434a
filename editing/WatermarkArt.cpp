#include "editing/WatermarkArt.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnwick {

namespace {

constexpr double kDotsPerInch = 96.0;

// Low bytes of the system colours offered by the colour lists, with what stands for them here.
struct TSystemColor {
    int Index;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};
constexpr TSystemColor kSystemColors[] = {
    {1, QPalette::Active, QPalette::Window},           // desktop
    {5, QPalette::Active, QPalette::Base},             // window
    {8, QPalette::Active, QPalette::Text},             // window text
    {13, QPalette::Active, QPalette::Highlight},       // highlight
    {14, QPalette::Active, QPalette::HighlightedText}, // highlight text
    {15, QPalette::Active, QPalette::Button},          // button face
    {17, QPalette::Disabled, QPalette::Text},          // grey text
    {18, QPalette::Active, QPalette::ButtonText},      // button text
};

QString TextOf(const std::string& text)
{
    // One line: breaks would fall outside the measured box.
    QString line = QString::fromStdString(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

void ArtFromImage(const QImage& image, bool keepCoverage, TWmArt& art)
{
    const QImage colours = image.convertToFormat(QImage::Format_ARGB32);
    art.Picture.SetSize(colours.width(), colours.height());
    art.Coverage.clear();
    if (keepCoverage)
        art.Coverage.resize(static_cast<size_t>(colours.width()) * static_cast<size_t>(colours.height()));
    for (int y = 0; y < colours.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        uint8_t* to = art.Picture.Row(y);
        for (int x = 0; x < colours.width(); ++x, to += 3) {
            to[0] = static_cast<uint8_t>(qBlue(from[x]));
            to[1] = static_cast<uint8_t>(qGreen(from[x]));
            to[2] = static_cast<uint8_t>(qRed(from[x]));
            if (keepCoverage)
                art.Coverage[static_cast<size_t>(y) * static_cast<size_t>(colours.width()) + x] =
                    static_cast<uint8_t>(qAlpha(from[x]));
        }
    }
}

} // namespace

QColor ColorOf(TWmColor color)
{
    if ((color & kSystemColorFlag) == kSystemColorFlag) {
        const int index = static_cast<int>(color & 0xFFu);
        const QPalette palette = QGuiApplication::palette();
        for (const TSystemColor& system : kSystemColors)
            if (system.Index == index)
                return palette.color(system.Group, system.Role);
        return palette.color(QPalette::Active, QPalette::WindowText);
    }
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

QFont FontOf(const TWmFont& font)
{
    QFont result(QString::fromStdString(font.Name));
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(std::clamp(font.Size, 1, 1000) * kDotsPerInch / 72.0))));
    result.setBold((font.Style & fsBold) != 0);
    result.setItalic((font.Style & fsItalic) != 0);
    result.setUnderline((font.Style & fsUnderline) != 0);
    result.setStrikeOut((font.Style & fsStrikeOut) != 0);
    return result;
}

QSize TextBoxSize(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return {std::clamp(metrics.horizontalAdvance(line), 1, kMaxArtSide),
            std::clamp(metrics.height(), 1, kMaxArtSide)};
}

QImage TextBoxImage(const TWmRec& item)
{
    const int width = std::clamp(item.TextWidth, 1, kMaxArtSide);
    const int height = std::clamp(item.TextHeight, 1, kMaxArtSide);
    QImage box(width, height, QImage::Format_ARGB32_Premultiplied);
    box.fill(item.HasBackColor ? ColorOf(item.BackColor) : QColor(Qt::transparent));
    QPainter painter(&box);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(FontOf(item.Font));
    painter.setPen(ColorOf(item.Font.Color));
    painter.drawText(QRect(0, 0, kMaxArtSide, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     TextOf(item.Text));
    return box;
}

bool LoadWatermarkPicture(const std::string& file, QImage& picture, std::string& error)
{
    const QString name = QString::fromStdString(file);
    const QFileInfo info(name);
    if (!info.exists() || !info.isFile()) {
        error = "The picture \"" + file + "\" does not exist.";
        return false;
    }
    if (info.size() == 0) {
        error = "The picture \"" + file + "\" is empty.";
        return false;
    }
    QImageReader reader(name);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxArtSide || size.height() > kMaxArtSide)) {
        error = "The picture \"" + file + "\" is too large (" + std::to_string(size.width()) + "x" +
                std::to_string(size.height()) + " pixels); at most " + std::to_string(kMaxArtSide) + "x" +
                std::to_string(kMaxArtSide) + " can be used.";
        return false;
    }
    if (!reader.read(&picture) || picture.isNull()) {
        error = "The picture \"" + file + "\" cannot be read: " + reader.errorString().toStdString();
        return false;
    }
    if (picture.width() > kMaxArtSide || picture.height() > kMaxArtSide) {
        error = "The picture \"" + file + "\" is too large.";
        picture = QImage();
        return false;
    }
    return true;
}

bool TQtWatermarkArtist::MakeArt(const TWmRec& item, TWmArt& art, std::string& error)
{
    if (item.Kind == wkImage) {
        QImage picture;
        if (!LoadWatermarkPicture(item.ImageFile, picture, error))
            return false;
        ArtFromImage(picture, picture.hasAlphaChannel(), art);
        return true;
    }
    // Without a background only the glyphs cover the frame.
    ArtFromImage(TextBoxImage(item), !item.HasBackColor, art);
    return true;
}

} // namespace tarnwick
