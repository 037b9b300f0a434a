#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;

namespace tarnwick {

enum class TIconId { Add, Remove, Clear, Settings, MoveUp, MoveDown, Start, Exit,
                     Play, Pause, Stop, Previous, Next, Snapshot, SoundOn, SoundOff,
                     Picker, Browse, OpenFolder };

// A painted icon with pixmaps at 16, 20, 24, 32 and 48 px; the Disabled mode is a greyed version.
QIcon ProjectIcon(TIconId id);

// The picture the empty file list shows at its top left corner: a light drawing
// inviting the user to add files ("Click Add or drop files here"), the given size,
// transparent background except the drawing, painted at the given device pixel ratio.
QPixmap EmptyListPicture(const QSize& size, qreal ratio = 1);

// A transparent picture of the given size in layout pixels, painted at the device pixel
// ratio so that scaled screens show it sharp; the painter draws in layout pixels.
QPixmap PaintedAtRatio(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& paint);

// An icon painted afresh at every device pixel ratio other than 1, drawing on a grid of
// the given size; at ratio 1 it shows the given pixmaps as they are.
QIcon SharpIcon(const QIcon& atRatioOne, const QSize& grid, std::function<void(QPainter&)> paint);

// The profile picker's pictures, for its light list background: a 20 x 20
// glyph per profile category (0..27; an empty icon outside), and the 16 x 18
// marker of a collapsed or expanded category row.
QIcon CategoryIcon(int category);
QIcon CategoryMarker(bool expanded);

} // namespace tarnwick
