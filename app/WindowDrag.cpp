/*
 * Drags a frameless window with the left button: the window manager takes the move when it accepts
 * one, otherwise the press offset is kept and each move places the window by hand until release.
 */
#include "app/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tarnwick {

bool TWindowDrag::Handle(QWidget* window, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (QWindow* handle = window->windowHandle(); handle != nullptr && handle->startSystemMove())
            return true;
        m_Dragging = true;
        // Example: a press at (500,300) with the frame at (400,250) keeps (100,50), and a move to
        // (600,320) then places the window at (500,270).
        m_Offset = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (!m_Dragging)
            return false;
        window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_Offset);
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_Dragging)
            return false;
        m_Dragging = false;
        return true;
    default:
        return false;
    }
}

} // namespace tarnwick
