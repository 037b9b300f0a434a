/*
 * Draws every icon and picture of the program with QPainter instead of loading image files.
 * Project icons are drawn on a 64-unit grid and category icons on a 20-unit grid, each by a paint
 * function the icon keeps. TSharpIconEngine serves the fixed pixmaps at device pixel ratio 1 and
 * repaints with the same function at the device size for any other ratio, caching by size and
 * disabled state. Disabled pictures are the custom grey copy for project icons and the style's
 * generated disabled pixmap for other sharp icons. The empty-list picture is scaled from a fixed
 * layout and painted at a given pixel ratio.
 */
#include "ui/Icons.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <QApplication>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>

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

// Round caps and joins make stroke ends and corners round, which FillRounded relies on.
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
    // The stroke is centred on the outline, so the shape grows by half the rounding width on every
    // side: rounding 5 adds 2.5 units.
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
    // Centre 46 and radius 15 reach 61, and the ring's half width 1.5 brings it to 62.5, still
    // inside the 64 grid.
    painter.setPen(QPen(kNight, 3));
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(46, 46), 15, 15);
}

void Document(QPainter& painter)
{
    // The page outline is filled, then the folded corner is drawn with no brush so it shows only
    // as lines.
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
    // A plus across the badge centre, 8 units each way.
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
    // The first two rows have long lines to x 56; the row at y 40 stops at 30, leaving room for
    // the badge at the lower right.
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
    // A circle of radius 20 united with eight teeth turned 45° apart about the centre; each tooth
    // spans radius 15 to 29, so it overlaps the circle by 5.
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
    // Uniting and subtracting make one path, so the pen draws only the outer edge and the hole's
    // edge, not the seams between teeth.
    painter.drawPath(gear.subtracted(hole));
}

void PaintMove(QPainter& painter, bool up)
{
    // Down reuses the up arrow mirrored top to bottom, y becoming 64 − y and combined with the
    // existing scale: the tip at (32, 6) lands at (32, 58).
    if (!up)
        painter.setTransform(QTransform(1, 0, 0, -1, 0, 64), true);
    painter.setPen(Stroke(kLight, 3.5));
    painter.setBrush(kSoft);
    painter.drawPolygon(Polygon({{32, 6}, {56, 31}, {42, 31}, {42, 57}, {22, 57}, {22, 31}, {8, 31}}));
}

void PaintStart(QPainter& painter)
{
    // The gradient runs over the circle's height, 32 ± 28.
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
    // Angles are in sixteenths of a degree, counterclockwise from three o'clock; starting at 125°
    // and spanning 290° leaves a 70° gap at the top, where the line stands.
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
    // Previous reuses Next mirrored left to right, x becoming 64 − x.
    if (!forward)
        painter.setTransform(QTransform(-1, 0, 0, 1, 64, 0), true);
    FillRounded(painter, Polygon({{12, 12}, {12, 52}, {43, 32}}), kLight, 5);
    // The bar keeps the light brush FillRounded left set, with the pen turned off.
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
    // The lens is a light disc with a dark pupil drawn over it after the pen is removed.
    painter.drawEllipse(QPointF(32, 37), 11.5, 11.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBody);
    painter.drawEllipse(QPointF(32, 37), 5, 5);
    painter.setBrush(kAmber);
    painter.drawEllipse(QPointF(50, 27), 3.5, 3.5);
}

void Speaker(QPainter& painter)
{
    // The speaker box and cone are one polygon so FillRounded rounds all its corners alike.
    FillRounded(painter, Polygon({{6, 24}, {16, 24}, {31, 11}, {31, 53}, {16, 40}, {6, 40}}), kLight, 4);
}

void PaintSoundOn(QPainter& painter)
{
    Speaker(painter);
    painter.setPen(Stroke(kSoft, 5));
    painter.setBrush(Qt::NoBrush);
    // Both arcs run from −50° through 100°, facing right, centred at (35, 32) and (39, 32).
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

// Right and bottom set where the back panel ends, letting the open folder show a narrower back
// than the closed one.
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
    // Three dots along the front of the closed folder.
    for (const qreal x : {20.0, 32.0, 44.0})
        painter.drawEllipse(QPointF(x, 39), 4, 4);
}

void PaintOpenFolder(QPainter& painter)
{
    FolderBack(painter, 51, 54);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLight);
    // A sheet drawn between the back panel and the slanted front, so it shows only above the
    // front.
    painter.drawRect(QRectF(11, 20, 34, 20));
    FillRounded(painter, Polygon({{15, 28}, {61, 28}, {50, 54}, {4, 54}}), kAmber, 3);
}

// Every case draws on the 64-unit grid; callers scale the painter to the pixmap first.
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
    // The 64 grid fills the pixmap: size 16 gives scale 0.25, so the badge radius 15 becomes 3.75
    // pixels.
    painter.scale(size / 64.0, size / 64.0);
    PaintIcon(painter, id);
    return pixmap;
}

// A dim grey copy: Qt's own disabled look barely shows on a dark background.
QPixmap Greyed(const QPixmap& source)
{
    // Converting to unpremultiplied ARGB32 makes each scan line a row of QRgb that qRgba can write
    // directly.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Grey runs from 110 to 186 with blue 12 higher and alpha at 55%: opaque white becomes
            // (186, 186, 198, 140).
            const int grey = 110 + qGray(line[x]) * 30 / 100;
            line[x] = qRgba(grey, grey, grey + 12, qAlpha(line[x]) * 55 / 100);
        }
    }
    return QPixmap::fromImage(image);
}

// Scaled screens ask for sizes and ratios no fixed set of pixmaps has (25 px for a 20 px icon
// at 1.25): those are painted at their device size, so they are not a blurred scaling of
// the nearest pixmap. Ratio 1 keeps the fixed pixmaps so that it looks as it always did.
class TSharpIconEngine : public QIconEngine {
public:
    // m_Greyed chooses the custom grey copy or the style's disabled look for repainted pixmaps.
    TSharpIconEngine(QIcon atRatioOne, QSize grid, std::function<void(QPainter&)> paint, bool greyed)
        : m_AtRatioOne(std::move(atRatioOne)), m_Grid(grid), m_Paint(std::move(paint)), m_Greyed(greyed)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter with no device counts as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Only exactly 1 uses the fixed pixmaps; 1.25 or 2 are repainted.
        if (ratio == 1.0) {
            m_AtRatioOne.paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        // The rectangle is in logical pixels, so 20 × 20 at ratio 1.25 asks for a 25 × 25 pixmap.
        QPixmap pixmap = Painted(rect.size() * ratio, mode);
        // With the ratio set, drawPixmap maps the 25 device pixels onto the 20 logical ones
        // instead of enlarging them.
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pixmap);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_AtRatioOne.pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_AtRatioOne.actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_AtRatioOne.availableSizes(mode, state);
    }

    QIconEngine* clone() const override { return new TSharpIconEngine(*this); }

    void virtual_hook(int id, void* data) override
    {
        // QIcon::pixmap with a ratio above 1 comes here with the size in device pixels.
        if (id == QIconEngine::ScaledPixmapHook) {
            auto& argument = *static_cast<QIconEngine::ScaledPixmapArgument*>(data);
            // Ratio 1 keeps the fixed pixmaps; otherwise the size already counts device pixels and
            // is painted directly.
            argument.pixmap = argument.scale == 1.0 ? pixmap(argument.size, argument.mode, argument.state)
                                                    : Painted(argument.size, argument.mode);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    // The icon state is ignored and every mode but Disabled shares the normal picture, so the
    // cache key is width, height and disabled.
    QPixmap Painted(const QSize& pixels, QIcon::Mode mode)
    {
        const bool disabled = mode == QIcon::Disabled;
        const auto key = std::make_tuple(pixels.width(), pixels.height(), disabled);
        if (const auto found = m_Painted.find(key); found != m_Painted.end())
            return found->second;
        QPixmap pixmap(pixels);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Each axis is scaled on its own to map the grid onto the pixels: a 64 grid onto 25 pixels
        // gives 0.390625.
        painter.scale(pixels.width() / qreal(m_Grid.width()), pixels.height() / qreal(m_Grid.height()));
        m_Paint(painter);
        // The painter must end before the pixmap is greyed or stored.
        painter.end();
        if (disabled && m_Greyed) {
            pixmap = Greyed(pixmap);
        } else if (disabled) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
        }
        // Each distinct size and disabled pair is painted once and kept for the life of the
        // engine.
        return m_Painted[key] = pixmap;
    }

    QIcon m_AtRatioOne;
    QSize m_Grid;
    std::function<void(QPainter&)> m_Paint;
    bool m_Greyed;
    // A clone copies this cache along with the paint function.
    std::map<std::tuple<int, int, bool>, QPixmap> m_Painted;
};

} // namespace

// Five fixed sizes each get a normal and a grey disabled pixmap for ratio 1; other ratios repaint
// the same id and grey it the same way, since greyed is true.
QIcon ProjectIcon(TIconId id)
{
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48}) {
        const QPixmap pixmap = PaintedPixmap(id, size);
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(Greyed(pixmap), QIcon::Disabled);
    }
    // The lambda captures the id by value, so the engine keeps no reference to this call.
    return QIcon(new TSharpIconEngine(icon, QSize(64, 64), [id](QPainter& painter) { PaintIcon(painter, id); }, true));
}

// With greyed false, repainted disabled pixmaps take the style's look, while ratio 1 uses whatever
// disabled pixmaps atRatioOne holds.
QIcon SharpIcon(const QIcon& atRatioOne, const QSize& grid, std::function<void(QPainter&)> paint)
{
    return QIcon(new TSharpIconEngine(atRatioOne, grid, std::move(paint), false));
}

QPixmap PaintedAtRatio(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& paint)
{
    // The pixmap has size × ratio device pixels; setting the ratio before painting lets the paint
    // function work in logical pixels.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // The fill must come before the painter opens the pixmap.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter);
    return pixmap;
}

namespace {

void PaintEmptyList(QPainter& painter, const QSize& size)
{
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
    // Dash lengths are in pen widths: 5 on and 4 off at width 2.5 make 12.5 units of line and 10
    // of gap.
    dashed.setDashPattern({5, 4});
    painter.setPen(dashed);
    // Alpha 16 gives the dashed frame a faint tint of the ink.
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
    // The pages stand 56 units apart, turned 10° left and right.
    page(212, -10, true);
    page(268, 10, false);

    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(ink);
    // The plus badge overlaps the audio page's lower corner.
    painter.drawEllipse(QPointF(292, 138), 17, 17);
    Line(painter, Qt::white, 4.5, {292, 129}, {292, 147});
    Line(painter, Qt::white, 4.5, {283, 138}, {301, 138});

    QFont font = painter.font();
    font.setPixelSize(23);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(ink);
    // Strings are looked up in the "EmptyList" translation context and wrap within a 431-unit box.
    painter.drawText(QRectF(24, 176, 431, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QCoreApplication::translate("EmptyList", "Click Add or drop files here"));
    font.setPixelSize(15);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0x8d, 0x9e, 0xc4));
    painter.drawText(QRectF(24, 238, 431, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QCoreApplication::translate("EmptyList", "Video and audio files"));
}

} // namespace

QPixmap EmptyListPicture(const QSize& size, qreal ratio)
{
    // An empty size gives a null pixmap rather than painting on nothing with a scale of 0.
    if (size.isEmpty())
        return {};
    // The lambda keeps the logical size, which PaintEmptyList needs for its scale.
    return PaintedAtRatio(size, ratio, [size](QPainter& painter) { PaintEmptyList(painter, size); });
}

namespace {

// Picker glyphs sit on the list's light grey, so they use darker inks.
const QColor kSteel(0x5b, 0x6b, 0x86);
const QColor kCharcoal(0x2b, 0x2f, 0x36);
const QColor kSilver(0xc9, 0xd1, 0xdc);
const QColor kPale(0xf4, 0xf6, 0xf9);

// A one-unit edge pen around a rounded body in any brush, plain colour or gradient.
void Body(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QColor& edge)
{
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
}

void Glass(QPainter& painter, const QRectF& rect, qreal radius = 0.8)
{
    // The gradient runs top to bottom of the rectangle itself, so each screen shades over its own
    // height.
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, QColor(0x9c, 0xcb, 0xf7));
    fill.setColorAt(1, QColor(0x3a, 0x7b, 0xd5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
}

void Dot(QPainter& painter, QPointF centre, qreal radius, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

// Shrinks one pixel at a time while the text is wider than the box less 1, but stops at 4 pixels
// without testing: a start of 4 or less is used as given.
void Letters(QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, const QColor& colour)
{
    QFont font = painter.font();
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // Smaller until the text fits: font widths differ between systems.
    for (font.setPixelSize(pixelSize); pixelSize > 4; font.setPixelSize(--pixelSize))
        if (QFontMetricsF(font).horizontalAdvance(text) <= rect.width() - 1)
            break;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void Cross(QPainter& painter, QPointF centre, qreal arm, const QColor& colour)
{
    // Flat caps end each arm exactly arm units from the centre.
    painter.setPen(QPen(colour, 1.1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

void Player(QPainter& painter, const QBrush& body, const QColor& edge)
{
    // The shared tall body, 10 × 17 units, of several player glyphs.
    Body(painter, {5, 1.5, 10, 17}, 2.2, body, edge);
}

void Disc(QPainter& painter, const QString& label, const QColor& colour)
{
    // The conical gradient ends in its starting colour so no seam shows where it wraps.
    QConicalGradient shine(QPointF(10, 9), 45);
    shine.setColorAt(0, QColor(0xdf, 0xe6, 0xee));
    shine.setColorAt(0.2, QColor(0xb3, 0xe5, 0xfc));
    shine.setColorAt(0.4, QColor(0xf8, 0xbb, 0xd0));
    shine.setColorAt(0.6, QColor(0xff, 0xf3, 0xb0));
    shine.setColorAt(0.8, QColor(0xc8, 0xe6, 0xc9));
    shine.setColorAt(1, QColor(0xdf, 0xe6, 0xee));
    painter.setPen(QPen(kSteel, 0.8));
    painter.setBrush(shine);
    painter.drawEllipse(QPointF(10, 9), 8.4, 8.4);
    painter.setBrush(kPale);
    painter.drawEllipse(QPointF(10, 9), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The label strip crosses the lower part of the disc; the hole stays visible above it.
    painter.drawRoundedRect(QRectF(0.5, 12.5, 19, 7), 1.5, 1.5);
    Letters(painter, {0.5, 12.5, 19, 7}, label, 7, Qt::white);
}

// Today's codecs: the name on a coloured tag.
void CodecBadge(QPainter& painter, const QString& name, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0.5, 4, 19, 12), 2.5, 2.5);
    Letters(painter, {0.5, 4, 19, 12}, name, 8, Qt::white);
}

// Draws on a 20-unit grid; values with no case draw nothing.
void PaintCategory(QPainter& painter, int category)
{
    switch (category) {
    case 0: // Apple iPod: screen over a click wheel
        Player(painter, kPale, kSteel);
        Glass(painter, {6.8, 3.2, 6.4, 5.3});
        painter.setPen(QPen(QColor(0x9a, 0xa5, 0xb5), 0.8));
        painter.setBrush(kSilver);
        painter.drawEllipse(QPointF(10, 13.6), 3.2, 3.2);
        Dot(painter, {10, 13.6}, 1.1, kPale);
        break;
    case 1: // Apple iPhone
        Body(painter, {5.5, 1, 9, 18}, 2.2, kCharcoal, kCharcoal);
        Glass(painter, {6.6, 3, 6.8, 12});
        Dot(painter, {10, 17}, 0.9, QColor(0x8a, 0x93, 0xa0));
        break;
    case 2: // Apple TV: a screen on a stand
        Body(painter, {1.5, 2.5, 17, 11.5}, 1.5, kCharcoal, kCharcoal);
        Glass(painter, {2.8, 3.8, 14.4, 8.9}, 0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSteel);
        painter.drawPolygon(Polygon({{8.5, 14}, {11.5, 14}, {12.5, 16.5}, {7.5, 16.5}}));
        painter.drawRoundedRect(QRectF(5.5, 16.3, 9, 1.8), 0.9, 0.9);
        break;
    case 3: // GPhone: a green screen
        Body(painter, {5, 1, 10, 18}, 2, QColor(0x3c, 0x40, 0x46), QColor(0x3c, 0x40, 0x46));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x8b, 0xc3, 0x4a));
        painter.drawRoundedRect(QRectF(6.2, 2.8, 7.6, 11), 0.6, 0.6);
        for (const qreal x : {7.5, 10.0, 12.5})
            Dot(painter, {x, 16.4}, 0.7, kSilver);
        break;
    case 4: // Sony PSP: a wide handheld
        Body(painter, {0.8, 5.5, 18.4, 9}, 4.5, kCharcoal, kCharcoal);
        Glass(painter, {5.3, 7, 9.4, 6}, 0.4);
        Cross(painter, {3.1, 10}, 1.3, kSilver);
        for (const QPointF& button : {QPointF(16.8, 8.8), QPointF(15.6, 10), QPointF(18, 10), QPointF(16.8, 11.2)})
            Dot(painter, button, 0.55, kSilver);
        break;
    case 5: { // Sony PS3: a game pad
        // Winding fill and simplified() merge the overlapping shapes into one outline, so no holes
        // appear where they overlap.
        QPainterPath pad;
        pad.addRoundedRect(QRectF(2.5, 5, 15, 7.5), 3.5, 3.5);
        pad.addEllipse(QPointF(5, 12.3), 2.8, 3.8);
        pad.addEllipse(QPointF(15, 12.3), 2.8, 3.8);
        pad.setFillRule(Qt::WindingFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kCharcoal);
        painter.drawPath(pad.simplified());
        Cross(painter, {5.4, 8.6}, 1.4, kSilver);
        Dot(painter, {14.6, 7.3}, 0.75, QColor(0x4c, 0xaf, 0x50));
        Dot(painter, {16, 8.6}, 0.75, QColor(0xef, 0x53, 0x50));
        Dot(painter, {13.2, 8.6}, 0.75, QColor(0xec, 0x6f, 0xb5));
        Dot(painter, {14.6, 9.9}, 0.75, QColor(0x42, 0xa5, 0xf5));
        Dot(painter, {8.3, 11.2}, 1, QColor(0x6b, 0x72, 0x7d));
        Dot(painter, {11.7, 11.2}, 1, QColor(0x6b, 0x72, 0x7d));
        break;
    }
    case 6: // Microsoft Zune: brown, a square pad
        Player(painter, QColor(0x6d, 0x4c, 0x35), QColor(0x54, 0x3a, 0x28));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xf2, 0x8c, 0x28));
        painter.drawRoundedRect(QRectF(6.4, 3, 7.2, 7), 0.6, 0.6);
        painter.setPen(QPen(QColor(0xe3, 0xcf, 0xb8), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(7.5, 12, 5, 5), 1.6, 1.6);
        break;
    case 7: // Sony Walkman: the W
        Player(painter, kCharcoal, kCharcoal);
        Glass(painter, {6.3, 3, 7.4, 6.2});
        painter.setPen(Stroke(QColor(0xff, 0x8f, 0x00), 1.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(Polygon({{6.9, 11.3}, {8.3, 15.7}, {10, 12.6}, {11.7, 15.7}, {13.1, 11.3}}));
        break;
    case 8: // Archos: a tablet
        Body(painter, {1, 3.5, 18, 13}, 1.8, kCharcoal, kCharcoal);
        Glass(painter, {2.8, 5, 13.8, 10}, 0.4);
        Dot(painter, {17.9, 10}, 0.6, kSilver);
        break;
    case 9: // Creative Zen: silver, a row of keys
        Body(painter, {4.5, 1.5, 11, 17}, 2, kSilver, kSteel);
        Glass(painter, {6, 3, 8, 7.5});
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSteel);
        for (const qreal x : {6.2, 9.0, 11.8})
            painter.drawRoundedRect(QRectF(x, 12.2, 2, 2), 0.5, 0.5);
        painter.drawRoundedRect(QRectF(6.2, 15.3, 7.6, 1.4), 0.7, 0.7);
        break;
    case 10: // iRiver: a red round key
        Player(painter, kPale, kSteel);
        Glass(painter, {6.5, 3, 7, 7.5});
        Dot(painter, {10, 14.4}, 2.4, QColor(0xe5, 0x39, 0x35));
        Dot(painter, {10, 14.4}, 0.9, kPale);
        break;
    case 11: // Sandisk Sansa: red, a wheel
        Body(painter, {5.5, 1.5, 9, 17}, 2, QColor(0xc6, 0x28, 0x28), QColor(0x8e, 0x15, 0x15));
        Glass(painter, {6.7, 3, 6.6, 6.5});
        painter.setPen(QPen(QColor(0xff, 0xd6, 0xd6), 0.9));
        painter.setBrush(QColor(0x8e, 0x15, 0x15));
        painter.drawEllipse(QPointF(10, 13.8), 2.8, 2.8);
        Dot(painter, {10, 13.8}, 0.9, QColor(0xff, 0xd6, 0xd6));
        break;
    case 12: { // Microsoft xbox 360: a green ball with an X
        QRadialGradient ball(QPointF(8, 7), 11);
        ball.setColorAt(0, QColor(0x9c, 0xd8, 0x5c));
        ball.setColorAt(1, QColor(0x2e, 0x7d, 0x32));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ball);
        painter.drawEllipse(QPointF(10, 10), 8.5, 8.5);
        Line(painter, Qt::white, 2.2, {6.6, 6.6}, {13.4, 13.4});
        Line(painter, Qt::white, 2.2, {13.4, 6.6}, {6.6, 13.4});
        break;
    }
    case 13: // Nintendo Wii: the remote
        Body(painter, {6.8, 1, 6.4, 18}, 2.6, kPale, kSteel);
        Cross(painter, {10, 4.4}, 1.5, kSteel);
        Dot(painter, {10, 8.6}, 1.3, kSteel);
        Dot(painter, {10, 12.4}, 0.7, QColor(0x9a, 0xa5, 0xb5));
        Dot(painter, {10, 14.4}, 0.7, QColor(0x9a, 0xa5, 0xb5));
        Line(painter, QColor(0x29, 0xb6, 0xf6), 0.9, {8.8, 17}, {11.2, 17});
        break;
    case 14: // Mobile Phone: a keypad
        Body(painter, {5.5, 1, 9, 18}, 2, QColor(0x45, 0x5a, 0x64), QColor(0x37, 0x47, 0x4f));
        Glass(painter, {6.7, 2.5, 6.6, 5.5}, 0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSilver);
        for (const qreal y : {9.6, 12.1, 14.6})
            for (const qreal x : {7.35, 9.35, 11.35})
                painter.drawRoundedRect(QRectF(x, y, 1.3, 1.3), 0.3, 0.3);
        break;
    case 15: // BlackBerry: a full keyboard
        Body(painter, {4, 1, 12, 18}, 2.5, QColor(0x1f, 0x23, 0x27), QColor(0x1f, 0x23, 0x27));
        Glass(painter, {5.5, 2.5, 9, 6.5}, 0.4);
        for (const qreal y : {11.0, 13.2, 15.4})
            for (const qreal x : {6.4, 8.8, 11.2, 13.6})
                Dot(painter, {x, y}, 0.75, kSilver);
        break;
    case 16: // Nokia: a blue phone
        Body(painter, {5.5, 1, 9, 18}, 3, QColor(0x15, 0x65, 0xc0), QColor(0x0d, 0x47, 0xa1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd7, 0xec, 0xff));
        painter.drawRoundedRect(QRectF(6.8, 3, 6.4, 5.8), 0.5, 0.5);
        painter.setBrush(QColor(0x90, 0xca, 0xf9));
        painter.drawEllipse(QPointF(10, 11.1), 2, 1.2);
        for (const qreal y : {13.6, 15.8})
            for (const qreal x : {7.6, 10.0, 12.4})
                Dot(painter, {x, y}, 0.65, QColor(0xbb, 0xde, 0xfb));
        break;
    case 17: { // Windows Mobile: a handheld with the four-colour flag
        Body(painter, {4, 1, 12, 18}, 2, QColor(0x37, 0x47, 0x4f), QColor(0x26, 0x32, 0x38));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(5.5, 2.5, 9, 11.5));
        const QColor flag[] = {QColor(0xf2, 0x50, 0x22), QColor(0x7f, 0xba, 0x00), QColor(0x00, 0xa4, 0xef),
                               QColor(0xff, 0xb9, 0x00)};
        for (int square = 0; square < 4; ++square) {
            painter.setBrush(flag[square]);
            // square % 2 picks the column and square / 2 the row; squares of 3.2 at a step of 3.6
            // leave 0.4 gaps, so square 3 sits at (10.2, 8.25).
            painter.drawRect(QRectF(6.6 + (square % 2) * 3.6, 4.65 + (square / 2) * 3.6, 3.2, 3.2));
        }
        Dot(painter, {10, 16.4}, 1, kSilver);
        break;
    }
    case 18: { // Quick Time: the Q
        QLinearGradient ball(QPointF(10, 1.5), QPointF(10, 18.5));
        ball.setColorAt(0, QColor(0x64, 0xb5, 0xf6));
        ball.setColorAt(1, QColor(0x15, 0x65, 0xc0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ball);
        painter.drawEllipse(QPointF(10, 10), 8.5, 8.5);
        Letters(painter, {1.5, 1, 17, 17}, QStringLiteral("Q"), 13, Qt::white);
        break;
    }
    case 19: { // Flash Video: a white f on red
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
        painter.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3.5, 3.5);
        // The curve is stroked, not filled, and the crossbar is added as a separate line.
        QPainterPath f;
        f.moveTo(13.8, 5.2);
        f.cubicTo(11.2, 3.6, 9.7, 4.8, 9.3, 7.8);
        f.lineTo(8.3, 14.6);
        f.cubicTo(8, 16.4, 6.8, 16.6, 5.6, 15.9);
        painter.setPen(Stroke(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(f);
        Line(painter, Qt::white, 1.8, {6.4, 9.6}, {12.2, 9.6});
        break;
    }
    case 20: { // Toshiba Gigabeat: brushed metal, a ring
        QLinearGradient metal(QPointF(4.5, 0), QPointF(15.5, 0));
        metal.setColorAt(0, QColor(0xee, 0xf1, 0xf5));
        metal.setColorAt(1, QColor(0xb0, 0xba, 0xc6));
        Body(painter, {4.5, 1.5, 11, 17}, 2, metal, kSteel);
        Glass(painter, {6, 3, 8, 8});
        painter.setPen(QPen(kSteel, 1.1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(10, 14.6), 2.3, 2.3);
        break;
    }
    case 21: // HD Video
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x26, 0x32, 0x38));
        painter.drawRoundedRect(QRectF(0.5, 4, 19, 12), 2.5, 2.5);
        Letters(painter, {0.5, 4, 19, 12}, QStringLiteral("HD"), 10, Qt::white);
        break;
    case 22: Disc(painter, QStringLiteral("DVD"), QColor(0x51, 0x2d, 0xa8)); break;
    case 23: Disc(painter, QStringLiteral("SVCD"), QColor(0x00, 0x79, 0x6b)); break;
    case 24: Disc(painter, QStringLiteral("VCD"), QColor(0xe6, 0x51, 0x00)); break;
    case 25: { // Matroska: the nesting doll
        QPainterPath doll;
        doll.addEllipse(QPointF(10, 12.8), 6, 6.2);
        doll.addEllipse(QPointF(10, 5.8), 4.2, 4.4);
        doll.setFillRule(Qt::WindingFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc6, 0x28, 0x28));
        // The two ellipses of the body merge the same way as the pad above.
        painter.drawPath(doll.simplified());
        painter.setBrush(QColor(0xff, 0xe0, 0xc2));
        painter.drawEllipse(QPointF(10, 6.2), 2.5, 2.3);
        painter.setBrush(QColor(0xff, 0xd5, 0x4f));
        painter.drawEllipse(QPointF(10, 13.6), 3.3, 3.8);
        Dot(painter, {10, 13.6}, 1.2, QColor(0xc6, 0x28, 0x28));
        break;
    }
    case 26: // General video: a film strip with a play mark
        painter.setPen(Qt::NoPen);
        painter.setBrush(kCharcoal);
        painter.drawRoundedRect(QRectF(1.5, 2.5, 17, 15), 1.5, 1.5);
        painter.setBrush(kPale);
        // Sprocket holes at five positions along the top and bottom edges.
        for (const qreal x : {3.2, 6.2, 9.2, 12.2, 15.2}) {
            painter.drawRect(QRectF(x, 3.6, 1.6, 1.5));
            painter.drawRect(QRectF(x, 14.9, 1.6, 1.5));
        }
        Glass(painter, {3, 6.3, 14, 7.4}, 0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(Polygon({{8.6, 7.8}, {8.6, 12.2}, {12.3, 10}}));
        break;
    case 27: { // General audio: two beamed notes
        const QColor ink(0x1e, 0x5a, 0xa8);
        Line(painter, ink, 1.4, {7.9, 4.8}, {7.9, 14.6});
        Line(painter, ink, 1.4, {15.3, 3.2}, {15.3, 13});
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPolygon(Polygon({{7.2, 3.6}, {16, 2}, {16, 4.8}, {7.2, 6.4}}));
        // Each note head is turned −20° about its own centre.
        for (const QPointF& head : {QPointF(6, 14.8), QPointF(13.4, 13.2)}) {
            painter.save();
            painter.translate(head);
            painter.rotate(-20);
            painter.drawEllipse(QPointF(0, 0), 2.6, 1.9);
            painter.restore();
        }
        break;
    }
    case 28: CodecBadge(painter, QStringLiteral("264"), QColor(0x15, 0x65, 0xc0)); break;
    case 29: CodecBadge(painter, QStringLiteral("265"), QColor(0x00, 0x89, 0x7b)); break;
    case 30: CodecBadge(painter, QStringLiteral("AV1"), QColor(0x6a, 0x1b, 0x9a)); break;
    case 31: // Devices today: a phone that is all screen
        Body(painter, {5, 1, 10, 18}, 2.6, kCharcoal, kCharcoal);
        Glass(painter, {5.9, 1.9, 8.2, 16.2}, 1.8);
        Dot(painter, {10, 3.1}, 0.6, kCharcoal);
        break;
    case 32: // Vertical video: an upright frame with a play mark
        Body(painter, {5.5, 1, 9, 18}, 1.6, QColor(0xd8, 0x1b, 0x60), QColor(0xd8, 0x1b, 0x60));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(Polygon({{8.4, 7}, {12.6, 10}, {8.4, 13}}));
        break;
    case 33: // Share: a paper plane
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1e, 0x88, 0xe5));
        painter.drawPolygon(Polygon({{1.5, 9.5}, {18.5, 2}, {14, 17.5}, {9.5, 12.5}}));
        painter.setBrush(QColor(0x15, 0x65, 0xc0));
        painter.drawPolygon(Polygon({{9.5, 12.5}, {18.5, 2}, {8.5, 17.5}}));
        break;
    case 34: // Production: a clapperboard
        painter.setPen(Qt::NoPen);
        painter.setBrush(kCharcoal);
        painter.drawRoundedRect(QRectF(2, 7, 16, 11), 1.2, 1.2);
        painter.drawPolygon(Polygon({{2, 3.6}, {17.4, 1.2}, {17.9, 4.4}, {2.5, 6.8}}));
        painter.setBrush(Qt::white);
        for (const qreal x : {4.5, 9.0, 13.5})
            painter.drawPolygon(Polygon({{x, 3.3}, {x + 2.2, 2.9}, {x + 1.2, 6.0}, {x - 1.0, 6.4}}));
        break;
    case 35: // Audio today: a sound wave
        // Bars centred on y 10, each half height above and below.
        for (const auto& [x, half] : {std::pair{3.0, 2.5}, {6.5, 5.5}, {10.0, 8.0}, {13.5, 5.0}, {17.0, 2.0}})
            Line(painter, QColor(0xef, 0x6c, 0x00), 2.2, {x, 10 - half}, {x, 10 + half});
        break;
    default: break;
    }
}

// Paints 1× and 2× pixmaps for the ratio-1 icon, then wraps them in a sharp icon that repaints
// with the same function for other ratios.
QIcon PaintedAtTwoSizes(const QSize& size, const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        paint(painter);
        // The painter is ended before the pixmap is added to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return SharpIcon(icon, size, paint);
}

} // namespace

QIcon CategoryIcon(int category)
{
    // Only 0 to 35 have drawings; anything else gives a null icon.
    if (category < 0 || category >= 36)
        return {};
    return PaintedAtTwoSizes(QSize(20, 20), [category](QPainter& painter) { PaintCategory(painter, category); });
}

QIcon CategoryMarker(bool expanded)
{
    // Drawn on a 16 × 18 grid: a triangle pointing down when expanded, right otherwise.
    return PaintedAtTwoSizes(QSize(16, 18), [expanded](QPainter& painter) {
        const QColor ink(0x4a, 0x5a, 0x78);
        FillRounded(painter,
                    expanded ? Polygon({{4.2, 7}, {11.8, 7}, {8, 11.8}}) : Polygon({{6.2, 5.2}, {10.8, 9}, {6.2, 12.8}}),
                    ink, 1.2);
    });
}

} // namespace tarnwick
