/*
 * A Qt widget that takes pictures from player threads through TPictureSink and paints the latest
 * one. ShowPicture and ClearPicture swap the shared picture under a mutex and queue a repaint on
 * the widget's thread. paintEvent takes its own reference, places it by its display aspect and
 * paints black around it, then draws any subtitle text on top.
 */
#include "media/PlayerView.h"

#include "media/DisplayGeometry.h"

#include <QImage>
#include <QMetaObject>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>

namespace tarnwick {

TPlayerView::TPlayerView(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the background, so paintEvent must paint every pixel itself, which is
    // why the bands are filled.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void TPlayerView::ShowPicture(std::shared_ptr<const TVideoPicture> picture)
{
    {
        std::lock_guard guard(m_Lock);
        m_Picture = std::move(picture);
    }
    ScheduleUpdate();
}

void TPlayerView::ClearPicture()
{
    {
        std::lock_guard guard(m_Lock);
        m_Picture.reset();
    }
    ScheduleUpdate();
}

void TPlayerView::ScheduleUpdate()
{
    // One queued repaint at a time: the player may hand pictures faster than they are painted.
    if (m_UpdatePending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before update, so a picture arriving after this point queues a
            // new repaint.
            m_UpdatePending = false;
            update();
        },
        Qt::QueuedConnection);
}

std::shared_ptr<const TVideoPicture> TPlayerView::Picture() const
{
    std::lock_guard guard(m_Lock);
    return m_Picture;
}

QRect TPlayerView::PictureRect() const
{
    const auto picture = Picture();
    // Without a picture, or with zero width, the rect is empty and paintEvent paints only black.
    if (!picture || picture->Width <= 0)
        return {};
    // An aspect of zero or less stretches the picture over the whole widget.
    if (picture->DisplayAspect <= 0)
        return rect();
    const TDisplayRect place = DisplayRect(width(), height(), picture->DisplayAspect);
    return {place.X, place.Y, place.Width, place.Height};
}

void TPlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto picture = Picture();
    const QRect target = PictureRect();
    if (!picture || target.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Only the bands beside the picture are cleared, the picture covers the rest.
    const QRegion bands = QRegion(rect()).subtracted(target);
    for (const QRect& band : bands)
        painter.fillRect(band, Qt::black);
    // This QImage wraps the picture's bytes without copying; `picture` keeps them alive until
    // painting ends.
    const QImage image(picture->Pixels.data(), picture->Width, picture->Height, picture->Stride,
                       QImage::Format_RGB32);
    // drawImage scales the picture to the target rect.
    painter.drawImage(target, image);
    if (!picture->SubtitleText.empty())
        DrawSubtitleText(painter, target, QString::fromStdString(picture->SubtitleText));
}

void TPlayerView::DrawSubtitleText(QPainter& painter, const QRect& target, const QString& text)
{
    // White lines with a dark outline, centred near the picture's foot, sized by the picture.
    QFont font = painter.font();
    // A 720-pixel-high target gives a 45-pixel font; targets under 160 pixels high use the
    // 10-pixel minimum.
    font.setPixelSize(std::max(10, target.height() / 16));
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QStringList lines = text.split('\n');
    const int lineHeight = metrics.lineSpacing();
    // This is the first line's baseline. It sits a twentieth of the height above the bottom, minus
    // room for the remaining lines and the descent, so with 3 lines it is two line spacings above
    // the last.
    int baseline = target.bottom() - target.height() / 20 - (static_cast<int>(lines.size()) - 1) * lineHeight -
                   metrics.descent();
    QPainterPath path;
    for (const QString& line : lines) {
        // Each line is centred on its own width.
        const int x = target.left() + (target.width() - metrics.horizontalAdvance(line)) / 2;
        path.addText(x, baseline, font, line);
        baseline += lineHeight;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline first, so the letters' white stays whole on top of it.
    painter.strokePath(path, QPen(Qt::black, std::max(3.0, font.pixelSize() / 6.0), Qt::SolidLine, Qt::RoundCap,
                                  Qt::RoundJoin));
    // With a 45-pixel font the outline is 7.5 wide; half of it, under the letters, is covered by
    // the white fill.
    painter.fillPath(path, Qt::white);
    painter.restore();
}

void TPlayerView::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    QWidget::mousePressEvent(event);
}

} // namespace tarnwick
