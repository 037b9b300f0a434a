#pragma once

#include <QPoint>

class QEvent;
class QWidget;

namespace tarnwick {

// Moves a window without a system frame while the left button holds it:
// through the window manager where it can (always on Wayland), else by hand.
class TWindowDrag {
public:
    // True when the event was a press, move or release of the drag.
    bool Handle(QWidget* window, QEvent* event);

private:
    bool m_Dragging = false;
    QPoint m_Offset;
};

} // namespace tarnwick
