#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <optional>

namespace tarnwick {

enum TTrackOrientation { toHorizontal, toVertical };
enum TTickOrientation { toTopLeft, toBottomRight, toBoth };
enum TTrackStyle { trUserDrawn, trFlat, trRaised, trLowered };
enum TTickStyle { tiUserDrawn, tiLine, tiSquare, tiRaisedSquare, tiLoweredSquare };
enum TThumbStyle {
    tsUserDrawn,
    tsRectangle,
    tsRaisedRectangle,
    tsLoweredRectangle,
    tsSmallPointer,
    tsMediumPointer,
    tsLargePointer
};

bool IsPointer(TThumbStyle style);
// The pointer pictures: length along the bar, thickness across it.
QSize PointerSize(TThumbStyle style);

// Where the parts of a bar go. "Along" runs from the Min end to the Max end
// (left to right, or bottom to top on a vertical bar); "across" is the other axis.
struct TTrack2Layout {
    TTrackOrientation Orientation = toHorizontal;
    int Width = 0;
    int Height = 0;
    int Min = 0;
    int Max = 20;
    int ThumbSize = 20; // for the pointer styles, the picture's length
    TThumbStyle ThumbStyle = tsRaisedRectangle;
    int TrackSize = 10;

    int Length() const { return Orientation == toHorizontal ? Width : Height; }
    int Thickness() const { return Orientation == toHorizontal ? Height : Width; }
    // The thumb picture: along x across.
    int ThumbAlong() const;
    int ThumbAcross() const;
    int Offset() const; // o
    int Travel() const; // L, never negative
    int Origin() const; // g

    // Along position of a thumb's start edge for a value.
    int ThumbStart(int value) const;
    QRect ThumbRect(int value) const;
    QRect TrackRect() const;
    // Along position of the tick for a value (the thumb's centre).
    int TickAlong(int value) const;
    // Top-left of a tick's drawing on the top/left side or the bottom/right side.
    QPoint TickPoint(int value, bool farSide, int tickSize) const;
    // Along coordinate of a point in the widget.
    int AlongOf(QPoint p) const;
    // The value under a point, kept within Min..Max.
    int ValueAt(QPoint p) const;
    // A rectangle given along/across turned into widget coordinates.
    QRect ToWidget(int along, int across, int alongSize, int acrossSize) const;
};

// The two positions and the limits they keep.
struct TTrack2Positions {
    int Min = 0;
    int Max = 20;
    int PositionL = 0;
    int PositionU = 10;
    bool SecondThumb = false;

    // What a requested value becomes.
    int LimitL(int value) const;
    int LimitU(int value) const;
    // Range and second-thumb changes that pull the positions back in.
    void SetMin(int value);
    void SetMax(int value);
    void SetSecondThumb(bool on);
};

// What a left-button press does.
struct TPressAction {
    bool Upper = false;             // the thumb concerned
    bool StartTracking = false;     // pressed inside it
    std::optional<int> NewPosition; // otherwise, where it goes (none: stays)
};

TPressAction PressAction(const TTrack2Layout& layout, const TTrack2Positions& positions, QPoint p, bool shift,
                         int smallChange);

// What a key does: which thumb and the requested value; none for keys the bar ignores.
struct TKeyAction {
    bool Upper = false;
    int Requested = 0;
};

std::optional<TKeyAction> KeyAction(const TTrack2Positions& positions, int key, Qt::KeyboardModifiers modifiers,
                                    int smallChange, int largeChange);

} // namespace tarnwick
