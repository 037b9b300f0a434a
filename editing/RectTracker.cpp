/*
 * Puts TRectTrackerDrag and the handle geometry on a widget. A press starts a drag, each move
 * applies the bounds the drag returns, and a release that changed the bounds reports the inner
 * rectangle through OnChange. An optional control is kept 5 pixels inside the tracker: each move,
 * resize or drag step of the tracker sets the control's geometry again.
 */
#include "editing/RectTracker.h"

#include <QMouseEvent>
#include <QPainter>

namespace tarnwick {

namespace {

const int kAcControlMargin = 5;

// A rectangle in the coordinates of one widget's parent seen from another widget's parent.
QRect BetweenParents(const QRect& rect, const QWidget* from, const QWidget* to)
{
    const QWidget* source = from->parentWidget();
    const QWidget* target = to->parentWidget();
    if (source == target || !source || !target)
        return rect;
    // The offset is the source parent's origin seen from the target parent. For example, parents
    // at global (100, 50) and (80, 40) shift the rectangle by (20, 10).
    return rect.translated(target->mapFromGlobal(source->mapToGlobal(QPoint(0, 0))));
}

} // namespace

TCustomRectTracker::TCustomRectTracker(QWidget* parent)
    : QWidget(parent)
{
    // Nothing but the frame and the handles is painted.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setMinimumSize(kRectTrackerMinSize, kRectTrackerMinSize);
    resize(65, 65);
}

QSize TCustomRectTracker::sizeHint() const
{
    return {65, 65};
}

void TCustomRectTracker::SetAcControl(QWidget* control)
{
    if (control == this)
        return;
    m_AcControl = control;
    if (!control)
        return;
    const int m = kAcControlMargin;
    // For example, a control at (20, 30) of size 100x50 under the same parent puts the tracker at
    // (15, 25), 110x60.
    setGeometry(BetweenParents(control->geometry(), control, this).adjusted(-m, -m, m, m));
}

void TCustomRectTracker::FollowAcControl()
{
    // The QPointer turns null once the control is deleted, so a deleted control is never moved.
    if (!m_AcControl)
        return;
    const int m = kAcControlMargin;
    m_AcControl->setGeometry(BetweenParents(geometry(), this, m_AcControl).adjusted(m, m, -m, -m));
}

void TCustomRectTracker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    // Black dots over a white line: the frame shows on light and dark pictures alike.
    const QRect frame = RectTrackerInner(size()).adjusted(0, 0, -1, -1);
    // Width 0 gives a one-pixel cosmetic pen. The frame is one pixel short on the right and bottom
    // because drawRect covers width + 1 pixels.
    QPen pen(Qt::white, 0);
    painter.setPen(pen);
    painter.drawRect(frame);
    pen.setColor(Qt::black);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.drawRect(frame);
    for (const QRect& handle : RectTrackerHandles(size()))
        painter.fillRect(handle, Qt::black);
}

void TCustomRectTracker::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_Drag.Press(geometry(), pos);
    event->accept();
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), pos);
}

void TCustomRectTracker::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QRect bounds = m_Drag.Move(geometry(), pos);
    if (bounds != geometry()) {
        setGeometry(bounds);
        // A hidden tracker gets its move and resize events only when shown.
        FollowAcControl();
    }
    const TRectTrackerHit hit = RectTrackerHitTest(size(), pos);
    if (hit == rhNone)
        unsetCursor();
    else
        setCursor(RectTrackerCursor(hit));
    event->accept();
    if (OnMouseMove)
        OnMouseMove(this, event->buttons(), event->modifiers(), pos);
}

void TCustomRectTracker::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    std::optional<QRect> changed;
    // A click without movement gives no value, so OnChange does not run. Other buttons neither
    // start nor end a drag.
    if (event->button() == Qt::LeftButton)
        changed = m_Drag.Release(geometry());
    event->accept();
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), pos);
    if (changed && OnChange)
        OnChange(this, *changed);
}

void TCustomRectTracker::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moves made from code, not only those made by the mouse, carry the control along.
    FollowAcControl();
}

void TCustomRectTracker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FollowAcControl();
}

} // namespace tarnwick
