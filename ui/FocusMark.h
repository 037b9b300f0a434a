#pragma once

#include <QColor>

class QPainter;
class QRect;

namespace tarnwick {

// The highlight of the row with the focus, shared by the lists the program draws.
inline const QColor kMarkFill(185, 204, 236);
inline const QColor kMarkFrame(122, 160, 218);

// Fills the row shrunk by 2 pixels and frames it 1 pixel in.
void PaintFocusMark(QPainter& painter, const QRect& row);

} // namespace tarnwick
