#pragma once

#include "editing/RectTrackerLogic.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarnwick {

// A rubber-band rectangle that the user moves by its inside and resizes by eight handles.
// Only the dotted frame and the handles are painted: what lies under the tracker shows
// through. The tracker does not keep itself inside anything; its owner confines it from
// OnMouseMove and OnChange.
class TCustomRectTracker : public QWidget {
    Q_OBJECT

public:
    explicit TCustomRectTracker(QWidget* parent = nullptr);

    // A control that the tracker surrounds by 5 pixels and carries along when it is moved or
    // resized. Assigning one places the tracker around it; the tracker itself is refused.
    QWidget* AcControl() const { return m_AcControl; }
    void SetAcControl(QWidget* control);

    TRectTrackerHit DragMode() const { return m_Drag.Mode(); }
    // The inner rectangle in the parent's coordinates.
    QRect TrackRect() const { return RectTrackerTrackRect(geometry()); }

    // On the release of a drag that changed the bounds, with the inner rectangle.
    std::function<void(TCustomRectTracker* sender, QRect trackRect)> OnChange;
    // Mouse positions are in the tracker's coordinates. OnMouseMove comes after a drag step
    // has moved the tracker, OnMouseUp before OnChange.
    std::function<void(TCustomRectTracker* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)>
        OnMouseDown;
    std::function<void(TCustomRectTracker* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                       QPoint pos)>
        OnMouseMove;
    std::function<void(TCustomRectTracker* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)>
        OnMouseUp;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the control on the tracker's inside.
    void FollowAcControl();

    TRectTrackerDrag m_Drag;
    QPointer<QWidget> m_AcControl;
};

class TRectTracker final : public TCustomRectTracker {
    Q_OBJECT

public:
    using TCustomRectTracker::TCustomRectTracker;
};

} // namespace tarnwick
