/*
 * Handles the geometry of a rectangle tracker without a widget: where the eight handles and the
 * inner frame lie, what a point hits, and which cursor goes with it. TRectTrackerDrag fixes the
 * hit mode and mouse position at Press. Each Move turns the mouse's step into new bounds, never
 * below 10 pixels. Release clears the drag and reports the inner rectangle if the bounds changed.
 * Move before any Press returns the bounds unchanged.
 */
#include "editing/RectTrackerLogic.h"

#include <algorithm>

namespace tarnwick {

std::array<QRect, 8> RectTrackerHandles(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    const int s = kRectTrackerHandleSize;
    const int far = w - s;
    const int low = h - s;
    // (n + 1) / 2 is n / 2 rounded up: the side handles sit on the middle pixel of an odd side.
    const int midX = (w + 1) / 2 - 3;
    // For example, a 65x65 tracker gives far = low = 60 and midX = midY = 33 - 3 = 30, so the side
    // handles cover 30..34, centred on pixel 32.
    const int midY = (h + 1) / 2 - 3;
    std::array<QRect, 8> handles;
    handles[rhLeft] = QRect(0, midY, s, s);
    handles[rhRight] = QRect(far, midY, s, s);
    handles[rhTop] = QRect(midX, 0, s, s);
    handles[rhBottom] = QRect(midX, low, s, s);
    handles[rhTopLeft] = QRect(0, 0, s, s);
    handles[rhTopRight] = QRect(far, 0, s, s);
    handles[rhBottomLeft] = QRect(0, low, s, s);
    handles[rhBottomRight] = QRect(far, low, s, s);
    return handles;
}

QRect RectTrackerInner(QSize size)
{
    const int i = kRectTrackerInset;
    // For example, a 65x65 size gives (2, 2, 61, 61).
    return {i, i, size.width() - 2 * i, size.height() - 2 * i};
}

TRectTrackerHit RectTrackerHitTest(QSize size, QPoint p)
{
    const std::array<QRect, 8> handles = RectTrackerHandles(size);
    // Corners come first: on a 10-pixel side the middle handle covers 2..6 and overlaps both
    // corners, which take those points.
    static constexpr TRectTrackerHit order[] = {rhTopLeft, rhBottomRight, rhBottomLeft, rhTopRight,
                                                rhLeft,    rhRight,       rhTop,        rhBottom};
    for (TRectTrackerHit hit : order)
        if (handles[hit].contains(p))
            return hit;
    // A press in the 2-pixel band between the frame and the edges, away from the handles, hits
    // nothing.
    return RectTrackerInner(size).contains(p) ? rhMove : rhNone;
}

Qt::CursorShape RectTrackerCursor(TRectTrackerHit hit)
{
    switch (hit) {
    case rhTopLeft:
    case rhBottomRight:
        return Qt::SizeFDiagCursor;
    case rhTopRight:
    case rhBottomLeft:
        return Qt::SizeBDiagCursor;
    case rhLeft:
    case rhRight:
        return Qt::SizeHorCursor;
    case rhTop:
    case rhBottom:
        return Qt::SizeVerCursor;
    case rhMove:
        return Qt::SizeAllCursor;
    case rhNone:
        break;
    }
    return Qt::ArrowCursor;
}

QRect RectTrackerTrackRect(const QRect& bounds)
{
    const int i = kRectTrackerInset;
    // For example, bounds (15, 25, 110, 60) give (17, 27, 106, 56).
    return bounds.adjusted(i, i, -i, -i);
}

void TRectTrackerDrag::Press(const QRect& bounds, QPoint mouse)
{
    m_PressBounds = bounds;
    m_Recorded = mouse;
    // The mode holds for the whole drag. A press on nothing gives rhNone, and Move then changes
    // nothing.
    m_Mode = RectTrackerHitTest(bounds.size(), mouse);
}

namespace {

// Moves the near edge (left or top) by d while the far edge stays; at the minimum size the
// edge may only move outwards.
void MoveNearEdge(int& start, int& length, int d)
{
    if (length <= kRectTrackerMinSize && d > 0)
        return;
    const int end = start + length;
    start += d;
    length -= d;
    // For example, start 10, length 14 and d 8 give start 18 and length 6, which are then reset to
    // length 10 and start 14, against the far edge at 24.
    if (length < kRectTrackerMinSize) {
        length = kRectTrackerMinSize;
        start = end - length;
    }
}

// Moves the far edge (right or bottom) by d; the recorded position follows the mouse even
// when the minimum size holds the edge back.
void MoveFarEdge(int& length, int& recorded, int d, int mouse)
{
    length = std::max(kRectTrackerMinSize, length + d);
    // The tracker's origin stays put, so the next step must be measured from this mouse position.
    recorded = mouse;
}

} // namespace

QRect TRectTrackerDrag::Move(const QRect& bounds, QPoint mouse)
{
    if (m_Mode == rhNone)
        return bounds;
    const int dx = mouse.x() - m_Recorded.x();
    const int dy = mouse.y() - m_Recorded.y();
    int left = bounds.x();
    int top = bounds.y();
    int width = bounds.width();
    int height = bounds.height();
    int& recordedX = m_Recorded.rx();
    int& recordedY = m_Recorded.ry();

    switch (m_Mode) {
    case rhLeft:
        MoveNearEdge(left, width, dx);
        break;
    case rhRight:
        MoveFarEdge(width, recordedX, dx, mouse.x());
        break;
    case rhTop:
        MoveNearEdge(top, height, dy);
        break;
    case rhBottom:
        MoveFarEdge(height, recordedY, dy, mouse.y());
        break;
    case rhTopLeft:
        MoveNearEdge(left, width, dx);
        MoveNearEdge(top, height, dy);
        break;
    case rhTopRight:
        MoveNearEdge(top, height, dy);
        MoveFarEdge(width, recordedX, dx, mouse.x());
        break;
    case rhBottomLeft:
        MoveNearEdge(left, width, dx);
        MoveFarEdge(height, recordedY, dy, mouse.y());
        break;
    case rhBottomRight:
        MoveFarEdge(width, recordedX, dx, mouse.x());
        MoveFarEdge(height, recordedY, dy, mouse.y());
        break;
    case rhMove:
        // The tracker moves by the same step as the mouse, so the mouse is back at the recorded
        // point in tracker coordinates.
        left += dx;
        top += dy;
        break;
    case rhNone:
        break;
    }
    // Bounds handed in below the minimum (set from outside) grow to it as well.
    return {left, top, std::max(width, kRectTrackerMinSize), std::max(height, kRectTrackerMinSize)};
}

std::optional<QRect> TRectTrackerDrag::Release(const QRect& bounds)
{
    const std::optional<QRect> pressed = m_PressBounds;
    // The drag always ends here, whether or not anything changed.
    m_Mode = rhNone;
    m_Recorded = {-1, -1};
    m_PressBounds.reset();
    // A release without a press, or a drag that came back to its starting bounds, reports nothing.
    if (!pressed || *pressed == bounds)
        return std::nullopt;
    return RectTrackerTrackRect(bounds);
}

} // namespace tarnwick
