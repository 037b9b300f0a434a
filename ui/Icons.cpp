#include "ui/Icons.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <initializer_list>

namespace tarnwick {
namespace {

// Light strokes for the dark-blue skin; colour only where it carries meaning.
const QColor kLight(0xe8, 0xf0, 0xff);
const QColor kSoft(0x9f, 0xc3, 0xff);
const QColor kBody(0x1e, 0x3c, 0x72);
const QColor kNight(0x0f, 0x1f, 0x3d);
const QColor kGreen(0x4c, 0xd0, 0x7d);
const QColor kRed(0xff, 0x6b, 0x6b);
const QColor kAmber(0xff, 0xd1, 0x66);
const QColor kAmberDeep(0xe0, 0x9a, 0x2e);

QPen Stroke(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPolygonF Polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

// A filled shape whose corners a same-coloured stroke rounds off.
void FillRounded(QPainter& painter, const QPolygonF& shape, const QColor& colour, qreal rounding = 4)
{
    painter.setPen(Stroke(colour, rounding));
    painter.setBrush(colour);
    painter.drawPolygon(shape);
}

void Line(QPainter& painter, const QColor& colour, qreal width, QPointF from, QPointF to)
{
    painter.setPen(Stroke(colour, width));
    painter.drawLine(from, to);
}

// A round badge at the lower right, ringed in the background colour so it
// stands clear of the drawing under it.
void Badge(QPainter& painter, const QColor& colour)
{
    painter.setPen(QPen(kNight, 3));
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(46, 46), 15, 15);
}

void Document(QPainter& painter)
{
    painter.setPen(Stroke(kLight, 4));
    painter.setBrush(kBody);
    painter.drawPolygon(Polygon({{8, 5}, {34, 5}, {44, 15}, {44, 57}, {8, 57}}));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(Polygon({{34, 5}, {34, 15}, {44, 15}}));
    FillRounded(painter, Polygon({{18, 22}, {18, 40}, {32, 31}}), kSoft, 3);
}

void PaintAdd(QPainter& painter)
{
    Document(painter);
    Badge(painter, kGreen);
    Line(painter, Qt::white, 5, {46, 38}, {46, 54});
    Line(painter, Qt::white, 5, {38, 46}, {54, 46});
}

void PaintRemove(QPainter& painter)
{
    Document(painter);
    Badge(painter, kRed);
    Line(painter, Qt::white, 5, {38, 46}, {54, 46});
}

void PaintClear(QPainter& painter)
{
    for (const qreal y : {12.0, 26.0, 40.0}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSoft);
        painter.drawRoundedRect(QRectF(4, y - 4, 8, 8), 2, 2);
        Line(painter, kLight, 5, {19, y}, {y < 30 ? 56.0 : 30.0, y});
    }
    Badge(painter, kRed);
    Line(painter, Qt::white, 4.5, {40.5, 40.5}, {51.5, 51.5});
    Line(painter, Qt::white, 4.5, {51.5, 40.5}, {40.5, 51.5});
}

void PaintSettings(QPainter& painter)
{
    QPainterPath gear;
    gear.addEllipse(QPointF(32, 32), 20, 20);
    for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath piece;
        piece.addRoundedRect(QRectF(-6.5, -29, 13, 14), 2.5, 2.5);
        gear = gear.united(QTransform().translate(32, 32).rotate(tooth * 45.0).map(piece));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(32, 32), 8.5, 8.5);
    painter.setPen(QPen(kLight, 2));
    painter.setBrush(kSoft);
    painter.drawPath(gear.subtracted(hole));
}

void PaintMove(QPainter& painter, bool up)
{
    if (!up)
        painter.setTransform(QTransform(1, 0, 0, -1, 0, 64), true);
    painter.setPen(Stroke(kLight, 3.5));
    painter.setBrush(kSoft);
    painter.drawPolygon(Polygon({{32, 6}, {56, 31}, {42, 31}, {42, 57}, {22, 57}, {22, 31}, {8, 31}}));
}

void PaintStart(QPainter& painter)
{
    QLinearGradient fill(0, 4, 0, 60);
    fill.setColorAt(0, kAmber);
    fill.setColorAt(1, kAmberDeep);
    painter.setPen(QPen(QColor(0xff, 0xe6, 0xa8), 2));
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(32, 32), 28, 28);
    // An arrow rather than a triangle, so it does not read as the player's Play.
    painter.setPen(Stroke(kNight, 6.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(17, 32), QPointF(45, 32));
    painter.drawPolyline(Polygon({{34, 20}, {46, 32}, {34, 44}}));
}

void PaintExit(QPainter& painter)
{
    const QColor power(0xff, 0x8a, 0x80);
    painter.setPen(Stroke(power, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(10, 13, 44, 44), 125 * 16, 290 * 16);
    painter.drawLine(QPointF(32, 6), QPointF(32, 31));
}

void PaintPlay(QPainter& painter)
{
    FillRounded(painter, Polygon({{17, 10}, {17, 54}, {53, 32}}), kLight, 5);
}

void PaintPause(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLight);
    painter.drawRoundedRect(QRectF(14, 10, 13, 44), 3, 3);
    painter.drawRoundedRect(QRectF(37, 10, 13, 44), 3, 3);
}

void PaintStop(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLight);
    painter.drawRoundedRect(QRectF(12, 12, 40, 40), 5, 5);
}

void PaintSkip(QPainter& painter, bool forward)
{
    if (!forward)
        painter.setTransform(QTransform(-1, 0, 0, 1, 64, 0), true);
    FillRounded(painter, Polygon({{12, 12}, {12, 52}, {43, 32}}), kLight, 5);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(44, 10, 9, 44), 2.5, 2.5);
}

void PaintSnapshot(QPainter& painter)
{
    painter.setPen(Stroke(kLight, 4));
    painter.setBrush(kBody);
    painter.drawPolygon(Polygon({{21, 20}, {25, 11}, {39, 11}, {43, 20}}));
    painter.drawRoundedRect(QRectF(5, 19, 54, 36), 6, 6);
    painter.setBrush(kSoft);
    painter.drawEllipse(QPointF(32, 37), 11.5, 11.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBody);
    painter.drawEllipse(QPointF(32, 37), 5, 5);
    painter.setBrush(kAmber);
    painter.drawEllipse(QPointF(50, 27), 3.5, 3.5);
}

void Speaker(QPainter& painter)
{
    FillRounded(painter, Polygon({{6, 24}, {16, 24}, {31, 11}, {31, 53}, {16, 40}, {6, 40}}), kLight, 4);
}

void PaintSoundOn(QPainter& painter)
{
    Speaker(painter);
    painter.setPen(Stroke(kSoft, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(24, 21, 22, 22), -50 * 16, 100 * 16);
    painter.drawArc(QRectF(16, 9, 46, 46), -50 * 16, 100 * 16);
}

void PaintSoundOff(QPainter& painter)
{
    Speaker(painter);
    Line(painter, kRed, 5.5, {40, 23}, {57, 41});
    Line(painter, kRed, 5.5, {57, 23}, {40, 41});
}

void PaintPicker(QPainter& painter)
{
    painter.setPen(Stroke(kLight, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(Polygon({{17, 25}, {32, 40}, {47, 25}}));
}

void FolderBack(QPainter& painter, qreal right, qreal bottom)
{
    painter.setPen(Stroke(kAmberDeep, 3));
    painter.setBrush(kAmberDeep);
    painter.drawPolygon(Polygon({{5, 10}, {22, 10}, {27, 16}, {right, 16}, {right, bottom}, {5, bottom}}));
}

void PaintBrowse(QPainter& painter)
{
    FolderBack(painter, 59, 54);
    painter.setPen(Stroke(kAmber, 3));
    painter.setBrush(kAmber);
    painter.drawRoundedRect(QRectF(5, 22, 54, 32), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kNight);
    for (const qreal x : {20.0, 32.0, 44.0})
        painter.drawEllipse(QPointF(x, 39), 4, 4);
}

void PaintOpenFolder(QPainter& painter)
{
    FolderBack(painter, 51, 54);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLight);
    painter.drawRect(QRectF(11, 20, 34, 20));
    FillRounded(painter, Polygon({{15, 28}, {61, 28}, {50, 54}, {4, 54}}), kAmber, 3);
}

void PaintIcon(QPainter& painter, TIconId id)
{
    switch (id) {
    case TIconId::Add: PaintAdd(painter); break;
    case TIconId::Remove: PaintRemove(painter); break;
    case TIconId::Clear: PaintClear(painter); break;
    case TIconId::Settings: PaintSettings(painter); break;
    case TIconId::MoveUp: PaintMove(painter, true); break;
    case TIconId::MoveDown: PaintMove(painter, false); break;
    case TIconId::Start: PaintStart(painter); break;
    case TIconId::Exit: PaintExit(painter); break;
    case TIconId::Play: PaintPlay(painter); break;
    case TIconId::Pause: PaintPause(painter); break;
    case TIconId::Stop: PaintStop(painter); break;
    case TIconId::Previous: PaintSkip(painter, false); break;
    case TIconId::Next: PaintSkip(painter, true); break;
    case TIconId::Snapshot: PaintSnapshot(painter); break;
    case TIconId::SoundOn: PaintSoundOn(painter); break;
    case TIconId::SoundOff: PaintSoundOff(painter); break;
    case TIconId::Picker: PaintPicker(painter); break;
    case TIconId::Browse: PaintBrowse(painter); break;
    case TIconId::OpenFolder: PaintOpenFolder(painter); break;
    }
}

QPixmap PaintedPixmap(TIconId id, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    PaintIcon(painter, id);
    return pixmap;
}

// A dim grey copy: Qt's own disabled look barely shows on a dark background.
QPixmap Greyed(const QPixmap& source)
{
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = 110 + qGray(line[x]) * 30 / 100;
            line[x] = qRgba(grey, grey, grey + 12, qAlpha(line[x]) * 55 / 100);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

QIcon ProjectIcon(TIconId id)
{
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48}) {
        const QPixmap pixmap = PaintedPixmap(id, size);
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(Greyed(pixmap), QIcon::Disabled);
    }
    return icon;
}

QPixmap EmptyListPicture(const QSize& size)
{
    if (size.isEmpty())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawn on a 479 x 300 layout and scaled evenly to fit.
    const qreal scale = std::min(size.width() / 479.0, size.height() / 300.0);
    painter.scale(scale, scale);

    // Mid-blue on the list's white and blue-grey rows.
    const QColor ink(0x7a, 0x8f, 0xb8);
    const QColor faint(0xae, 0xbb, 0xd8);
    const QColor paper(0xf7, 0xf9, 0xfe);

    QPen dashed(faint, 2.5, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
    dashed.setDashPattern({5, 4});
    painter.setPen(dashed);
    painter.setBrush(QColor(0x7a, 0x8f, 0xb8, 16));
    painter.drawRoundedRect(QRectF(14, 14, 451, 272), 18, 18);

    // A video page and an audio page, leaning apart.
    const auto page = [&](qreal centreX, qreal angle, bool video) {
        painter.save();
        painter.translate(centreX, 100);
        painter.rotate(angle);
        painter.setPen(Stroke(ink, 3.5));
        painter.setBrush(paper);
        painter.drawPolygon(Polygon({{-28, -38}, {14, -38}, {28, -24}, {28, 38}, {-28, 38}}));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(Polygon({{14, -38}, {14, -24}, {28, -24}}));
        if (video) {
            FillRounded(painter, Polygon({{-9, -12}, {-9, 16}, {14, 2}}), ink, 3);
        } else {
            painter.setPen(Stroke(ink, 3.5));
            painter.drawPolyline(Polygon({{-7, 14}, {-7, -12}, {13, -16}, {13, 10}}));
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(-12, 14), 6, 5);
            painter.drawEllipse(QPointF(8, 10), 6, 5);
        }
        painter.restore();
    };
    page(212, -10, true);
    page(268, 10, false);

    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(292, 138), 17, 17);
    Line(painter, Qt::white, 4.5, {292, 129}, {292, 147});
    Line(painter, Qt::white, 4.5, {283, 138}, {301, 138});

    QFont font = painter.font();
    font.setPixelSize(23);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(24, 176, 431, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QCoreApplication::translate("EmptyList", "Click Add or drop files here"));
    font.setPixelSize(15);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0x8d, 0x9e, 0xc4));
    painter.drawText(QRectF(24, 238, 431, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QCoreApplication::translate("EmptyList", "Video and audio files"));
    return pixmap;
}

} // namespace tarnwick
