#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <array>
#include <optional>

namespace tarnwick {

// What lies under a point of a rectangle tracker. The values are the drag modes.
enum TRectTrackerHit {
    rhLeft = 0,
    rhRight = 1,
    rhTop = 2,
    rhBottom = 3,
    rhTopLeft = 4,
    rhTopRight = 5,
    rhBottomLeft = 6,
    rhBottomRight = 7,
    rhMove = 8,
    rhNone = 9
};

inline constexpr int kRectTrackerMinSize = 10;
inline constexpr int kRectTrackerHandleSize = 5;
// How far the dotted frame lies inside the tracker's edges.
inline constexpr int kRectTrackerInset = 2;

// The eight handles of a tracker of the given size, indexed by their hit codes rhLeft..rhBottomRight.
std::array<QRect, 8> RectTrackerHandles(QSize size);
// The dotted frame; a press inside it moves the tracker.
QRect RectTrackerInner(QSize size);
// A point in the tracker's own coordinates; where handles overlap on a small tracker, the corners win.
TRectTrackerHit RectTrackerHitTest(QSize size, QPoint p);
Qt::CursorShape RectTrackerCursor(TRectTrackerHit hit);
// The inner rectangle of a tracker with these bounds, in the same coordinates: 2 pixels in from
// each side, so that x + width is the bounds' right edge (exclusive) less 2.
QRect RectTrackerTrackRect(const QRect& bounds);

// A drag of the tracker by a handle or by its inside. Mouse positions are in the tracker's own
// coordinates at the time of each event: edges that move the tracker keep the mouse where it was
// relative to it, edges that only resize it move the recorded position along with the mouse.
class TRectTrackerDrag {
public:
    TRectTrackerHit Mode() const { return m_Mode; }
    // (-1, -1) when not dragging.
    QPoint Recorded() const { return m_Recorded; }

    // A left-button press: the drag mode is what lies under the mouse.
    void Press(const QRect& bounds, QPoint mouse);
    // The bounds after the mouse moved there, never below the minimum size.
    QRect Move(const QRect& bounds, QPoint mouse);
    // Ends the drag; the inner rectangle when the bounds differ from those at the press.
    std::optional<QRect> Release(const QRect& bounds);

private:
    TRectTrackerHit m_Mode = rhNone;
    QPoint m_Recorded{-1, -1};
    std::optional<QRect> m_PressBounds;
};

} // namespace tarnwick
