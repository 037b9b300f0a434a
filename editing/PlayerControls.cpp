#include "editing/PlayerControls.h"

#include "editing/CropFrame.h"
#include "editing/TrackBar.h"
#include "media/CustomPlayer.h"
#include "ui/FormHelpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace tarnwick {

namespace {

constexpr int kThumbSize = 12;
const QColor kPlayerGround(0x0f, 0x1f, 0x3d);
const QColor kPlayerText(0xe8, 0xf0, 0xff);

QPixmap ThumbPicture(qreal ratio)
{
    return PaintedAtRatio(QSize(kThumbSize, kThumbSize), ratio, [](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x1e, 0x3c, 0x72), 1.5));
        painter.setBrush(QColor(0xe8, 0xf0, 0xff));
        painter.drawEllipse(QRectF(1, 1, kThumbSize - 2, kThumbSize - 2));
    });
}

} // namespace

std::pair<QLabel*, QLabel*> PlayerClocks(const QRect& row, int width, const char* text, QWidget* parent)
{
    auto* time = Named(new QLabel(QString::fromLatin1(text), parent), "lblTime");
    time->setGeometry(row.x(), row.y(), width, row.height());
    auto* length = Named(new QLabel(QString::fromLatin1(text), parent), "lblPTS");
    length->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    length->setGeometry(row.x() + row.width() - width, row.y(), width, row.height());
    return {time, length};
}

void ShowStoppedClocks(QLabel* time, QLabel* length)
{
    time->setText(QString::fromLatin1(kStoppedTime));
    length->setText(QString::fromLatin1(kStoppedTime));
}

QToolButton* PlayerButton(const char* name, const QString& hint, TIconId icon, QWidget* parent)
{
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(ProjectIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void ShowMuteButton(QToolButton* button, bool muted)
{
    button->setIcon(ProjectIcon(muted ? TIconId::SoundOff : TIconId::SoundOn));
    button->setToolTip(muted ? QCoreApplication::translate("PlayerControls", "Sound")
                           : QCoreApplication::translate("PlayerControls", "Mute"));
}

TTrackBar2* OwnerDrawnBar(const char* name, int thumbSize, QWidget* parent)
{
    auto* bar = Named(new TTrackBar2(parent), name);
    bar->SetTrackStyle(trUserDrawn);
    bar->SetThumbStyle(tsUserDrawn);
    bar->SetTickStyle(tiUserDrawn);
    bar->SetThumbSize(thumbSize);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

void PaintBarSpans(QPainter& canvas, const TTrackBar2& bar, const TBarSpans& spans, bool dimPlayed)
{
    const int top = bar.height() / 2 - 2;
    if (bar.isEnabled() || dimPlayed)
        canvas.fillRect(QRect(spans.PlayedLeft, top, spans.PlayedRight - spans.PlayedLeft, 4),
                        bar.isEnabled() ? kPlayedColour : kUnplayedColour);
    canvas.fillRect(QRect(spans.RestLeft, top, spans.RestRight - spans.RestLeft, 4), kUnplayedColour);
}

TTrackBar2* PlayerBar(const char* name, QWidget* parent, std::optional<QColor> track)
{
    TTrackBar2* bar = OwnerDrawnBar(name, kThumbSize, parent);
    if (track)
        bar->SetTrackColor(*track);
    bar->OnDrawTrack = [bar, ground = track.has_value()](QPainter& canvas) {
        if (ground)
            canvas.fillRect(QRect(0, bar->height() / 2 - 3, bar->width(), 6), bar->TrackColor());
        const int split = bar->ThumbRect(false).center().x();
        PaintBarSpans(canvas, *bar, {0, split, split, bar->width()}, true);
    };
    bar->OnDrawThumb = [bar, thumb = QPixmap()](QPainter& canvas, int x, int y) mutable {
        // Painted at the ratio of the screen the bar is on, once it is known.
        if (thumb.isNull() || thumb.devicePixelRatio() != canvas.device()->devicePixelRatioF())
            thumb = ThumbPicture(canvas.device()->devicePixelRatioF());
        if (bar->isEnabled())
            canvas.drawPixmap(x, y, thumb);
    };
    return bar;
}

QWidget* PlayerPanel(const char* name, const QRect& place, QWidget* parent)
{
    auto* panel = Named(new QWidget(parent), name);
    panel->setGeometry(place);
    panel->setAutoFillBackground(true);
    QPalette dark = panel->palette();
    dark.setColor(QPalette::Window, kPlayerGround);
    dark.setColor(QPalette::WindowText, kPlayerText);
    panel->setPalette(dark);
    return panel;
}

bool SeekBarMouse(TTrackBar2& bar, QEvent* event, int reserve, bool& armed, const std::function<void()>& seek)
{
    const auto type = event->type();
    if (!bar.isEnabled() ||
        (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
        bar.SetPositionL(BarPositionAt(mouse->position().toPoint().x(), bar.width(), reserve, bar.Max()));
        return true;
    }
    if (mouse->button() == Qt::LeftButton) {
        if (type == QEvent::MouseButtonPress)
            armed = true;
        else if (type == QEvent::MouseButtonRelease && armed)
            // After the bar has taken the release, so that its position is the final one.
            QTimer::singleShot(0, &bar, seek);
    }
    return false;
}

void LetGoOfPlayer(TVAVoduri& player)
{
    player.Hook = false;
    player.Close(true);
    player.OnFileOpen = nullptr;
    player.OnPosition = nullptr;
    player.OnState = nullptr;
    player.OnHook = nullptr;
}

bool TGuardedOpen::Run(const std::function<bool()>& open, const std::function<void(int)>& close)
{
    m_Opening = true;
    const bool opened = open();
    m_Opening = false;
    if (m_CloseResult) {
        const int result = *m_CloseResult;
        m_CloseResult.reset();
        close(result);
    }
    return opened;
}

bool TGuardedOpen::Hold(int result)
{
    if (!m_Opening)
        return false;
    m_CloseResult = result;
    return true;
}

void TGuardedOpen::Reset()
{
    m_Opening = false;
    m_CloseResult.reset();
}

} // namespace tarnwick
