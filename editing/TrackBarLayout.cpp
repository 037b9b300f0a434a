#include "editing/TrackBarLayout.h"

#include <algorithm>
#include <climits>

namespace tarnwick {

bool IsPointer(TThumbStyle style)
{
    return style == tsSmallPointer || style == tsMediumPointer || style == tsLargePointer;
}

QSize PointerSize(TThumbStyle style)
{
    // Odd lengths so that the tip sits on the centre pixel.
    switch (style) {
    case tsSmallPointer:
        return {9, 14};
    case tsMediumPointer:
        return {13, 20};
    case tsLargePointer:
        return {17, 26};
    default:
        return {};
    }
}

namespace {

bool IsRectangle(TThumbStyle style)
{
    return style == tsRectangle || style == tsRaisedRectangle || style == tsLoweredRectangle;
}

int Size(const TTrack2Layout& layout)
{
    return IsPointer(layout.ThumbStyle) ? PointerSize(layout.ThumbStyle).width() : layout.ThumbSize;
}

int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

int TTrack2Layout::ThumbAlong() const
{
    return IsRectangle(ThumbStyle) ? Size(*this) / 2 : Size(*this);
}

int TTrack2Layout::ThumbAcross() const
{
    return IsPointer(ThumbStyle) ? PointerSize(ThumbStyle).height() : Size(*this);
}

int TTrack2Layout::Offset() const
{
    return IsRectangle(ThumbStyle) ? Size(*this) / 4 : Size(*this) / 2;
}

int TTrack2Layout::Travel() const
{
    return std::max(0, Length() - Size(*this));
}

int TTrack2Layout::Origin() const
{
    return Size(*this) / 2 - Offset();
}

int TTrack2Layout::ThumbStart(int value) const
{
    const long long range = static_cast<long long>(Max) - Min;
    if (range <= 0) // one value: every thumb at the start
        return Origin();
    return ClampToInt(Travel() * (static_cast<long long>(value) - Min) / range + Origin());
}

QRect TTrack2Layout::ThumbRect(int value) const
{
    return ToWidget(ThumbStart(value), Thickness() / 2 - ThumbAcross() / 2, ThumbAlong(), ThumbAcross());
}

QRect TTrack2Layout::TrackRect() const
{
    const int half = TrackSize / 2;
    return ToWidget(Size(*this) / 2, Thickness() / 2 - half, Travel(), 2 * half);
}

int TTrack2Layout::TickAlong(int value) const
{
    return ThumbStart(value) + Offset();
}

QPoint TTrack2Layout::TickPoint(int value, bool farSide, int tickSize) const
{
    const int across = farSide ? Thickness() - tickSize - 2 : 2;
    const int along = TickAlong(value);
    return Orientation == toHorizontal ? QPoint(along, across) : QPoint(across, Height - 1 - along);
}

int TTrack2Layout::AlongOf(QPoint p) const
{
    return Orientation == toHorizontal ? p.x() : Height - 1 - p.y();
}

int TTrack2Layout::ValueAt(QPoint p) const
{
    const long long range = static_cast<long long>(Max) - Min;
    const int travel = Travel();
    if (range <= 0 || travel <= 0)
        return Min;
    const long long value = Min + (static_cast<long long>(AlongOf(p)) - Offset()) * range / travel;
    return ClampToInt(std::clamp<long long>(value, Min, Max));
}

QRect TTrack2Layout::ToWidget(int along, int across, int alongSize, int acrossSize) const
{
    if (Orientation == toHorizontal)
        return {along, across, alongSize, acrossSize};
    return {across, Height - along - alongSize, acrossSize, alongSize};
}

int TTrack2Positions::LimitL(int value) const
{
    if (SecondThumb && value >= PositionU)
        value = PositionU - 1;
    else if (value > Max)
        value = Max;
    else if (value < Min)
        value = Min;
    // An upper thumb at Min leaves no room below it: stay in range all the same.
    return std::clamp(value, Min, Max);
}

int TTrack2Positions::LimitU(int value) const
{
    if (value > Max)
        value = Max;
    else if (value <= PositionL)
        value = PositionL + 1;
    // A lower thumb at Max leaves no room above it.
    return std::clamp(value, Min, Max);
}

void TTrack2Positions::SetMin(int value)
{
    Min = value;
    Max = std::max(Max, Min);
    PositionL = std::clamp(PositionL, Min, Max);
    PositionU = std::clamp(PositionU, Min, Max);
    if (SecondThumb && PositionU <= PositionL)
        PositionU = std::min(Max, PositionL + 1);
}

void TTrack2Positions::SetMax(int value)
{
    Max = value;
    Min = std::min(Min, Max);
    PositionU = std::clamp(PositionU, Min, Max);
    PositionL = std::clamp(PositionL, Min, Max);
    if (SecondThumb && PositionL >= PositionU)
        PositionL = std::max(Min, PositionU - 1);
}

void TTrack2Positions::SetSecondThumb(bool on)
{
    SecondThumb = on;
    if (on && PositionL >= PositionU) {
        PositionU = std::min(Max, PositionL + 1);
        PositionL = std::max(Min, std::min(PositionL, PositionU - 1));
    }
}

TPressAction PressAction(const TTrack2Layout& layout, const TTrack2Positions& positions, QPoint p, bool shift,
                         int smallChange)
{
    const int lowerStart = layout.ThumbStart(positions.PositionL);
    const int upperStart = layout.ThumbStart(positions.PositionU);
    const int along = layout.AlongOf(p);

    TPressAction action;
    // Right of the midpoint between the lower thumb's end and the upper thumb's start.
    action.Upper = positions.SecondThumb && 2 * along > lowerStart + layout.ThumbAlong() + upperStart;
    const int position = action.Upper ? positions.PositionU : positions.PositionL;
    if (layout.ThumbRect(position).contains(p)) {
        action.StartTracking = true;
        return action;
    }
    if (!shift) {
        action.NewPosition = layout.ValueAt(p);
        return action;
    }
    const int start = action.Upper ? upperStart : lowerStart;
    if (along < start)
        action.NewPosition = ClampToInt(static_cast<long long>(position) - smallChange);
    else if (along >= start + layout.ThumbAlong())
        action.NewPosition = ClampToInt(static_cast<long long>(position) + smallChange);
    return action;
}

std::optional<TKeyAction> KeyAction(const TTrack2Positions& positions, int key, Qt::KeyboardModifiers modifiers,
                                    int smallChange, int largeChange)
{
    TKeyAction action;
    action.Upper = positions.SecondThumb && (modifiers & Qt::ShiftModifier);
    const long long current = action.Upper ? positions.PositionU : positions.PositionL;
    long long requested = 0;
    switch (key) {
    case Qt::Key_PageUp:
        requested = current + largeChange;
        break;
    case Qt::Key_PageDown:
        requested = current - largeChange;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        requested = current - smallChange;
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        requested = current + smallChange;
        break;
    case Qt::Key_Home:
        requested = positions.Min;
        break;
    case Qt::Key_End:
        requested = positions.Max;
        break;
    default:
        return std::nullopt;
    }
    action.Requested = ClampToInt(requested);
    return action;
}

} // namespace tarnwick
