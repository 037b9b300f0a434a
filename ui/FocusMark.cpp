/*
 * Paints the focus highlight in the shared colours, saving and restoring the painter so the
 * caller's pen and brush survive.
 */
#include "ui/FocusMark.h"

#include <QPainter>

namespace tarnwick {

void PaintFocusMark(QPainter& painter, const QRect& row)
{
    painter.save();
    painter.fillRect(row.adjusted(2, 2, -2, -2), kMarkFill);
    painter.setPen(kMarkFrame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(row.adjusted(1, 1, -2, -2));
    painter.restore();
}

} // namespace tarnwick
