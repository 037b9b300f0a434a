#pragma once

#include "editing/TrackBarLayout.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

namespace tarnwick {

// A track bar with an optional second thumb, so that one bar can carry a range.
// Track, ticks and thumbs are painted in one of several styles, or by the owner
// through the drawing hooks. The owner sees mouse and key events first through
// an event filter.
class TTrackBar2 : public QWidget {
    Q_OBJECT

public:
    explicit TTrackBar2(QWidget* parent = nullptr);

    int Max() const { return m_Positions.Max; }
    void SetMax(int value);
    int Min() const { return m_Positions.Min; }
    void SetMin(int value);
    // Follows the shape; setting it turns a bar whose shape disagrees.
    TTrackOrientation Orientation() const;
    void SetOrientation(TTrackOrientation value);
    int TrackSize() const { return m_TrackSize; }
    void SetTrackSize(int value);
    TTrackStyle TrackStyle() const { return m_TrackStyle; }
    void SetTrackStyle(TTrackStyle value);
    QColor TrackColor() const { return m_TrackColor; }
    void SetTrackColor(const QColor& value);
    int TickSize() const { return m_TickSize; }
    void SetTickSize(int value);
    TTickStyle TickStyle() const { return m_TickStyle; }
    void SetTickStyle(TTickStyle value); // tiLine also makes the ticks black
    QColor TickColor() const { return m_TickColor; }
    void SetTickColor(const QColor& value);
    TTickOrientation TickOrientation() const { return m_TickOrientation; }
    void SetTickOrientation(TTickOrientation value);
    int TickInterval() const { return m_TickInterval; }
    void SetTickInterval(int value); // at least 1
    int PositionL() const { return m_Positions.PositionL; }
    void SetPositionL(int value);
    int PositionU() const { return m_Positions.PositionU; }
    void SetPositionU(int value);
    int SmallChange() const { return m_SmallChange; }
    void SetSmallChange(int value) { m_SmallChange = value; }
    int LargeChange() const { return m_LargeChange; }
    void SetLargeChange(int value) { m_LargeChange = value; }
    // For the pointer styles, the pointer picture's length.
    int ThumbSize() const;
    void SetThumbSize(int value);
    TThumbStyle ThumbStyle() const { return m_ThumbStyle; }
    void SetThumbStyle(TThumbStyle value);
    QColor ThumbColor() const { return m_ThumbColor; }
    void SetThumbColor(const QColor& value);
    bool SecondThumb() const { return m_Positions.SecondThumb; }
    void SetSecondThumb(bool value);
    bool DitherThumb() const { return m_DitherThumb; }
    void SetDitherThumb(bool value);
    bool TrackingL() const { return m_TrackingL; }
    bool TrackingU() const { return m_TrackingU; }

    // The geometry of the bar as it is now, and where its thumbs are.
    TTrack2Layout Layout() const;
    QRect ThumbRect(bool upper) const;

    // Drawing hooks, used when the matching style is the user-drawn one.
    std::function<void(QPainter& canvas)> OnDrawTrack;
    // With the thumb's top-left corner.
    std::function<void(QPainter& canvas, int x, int y)> OnDrawThumb;
    // With the tick's drawing start and its value.
    std::function<void(QPainter& canvas, int x, int y, int position)> OnDrawTick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A position was set to a value other than its current one.
    void OnChange();
    // At the start of every paint.
    void OnPaint();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A position asked for by the user: set only when the limits let it move.
    void MoveThumb(bool upper, int value);
    QBrush Hatch() const;
    void PaintTrack(QPainter& painter, const TTrack2Layout& layout);
    void PaintTicks(QPainter& painter, const TTrack2Layout& layout);
    void PaintThumb(QPainter& painter, const TTrack2Layout& layout, int value);
    void PaintPointer(QPainter& painter, const TTrack2Layout& layout, const QRect& thumb);

    TTrack2Positions m_Positions;
    TTrackOrientation m_Orientation = toHorizontal;
    int m_TrackSize = 10;
    TTrackStyle m_TrackStyle = trLowered;
    QColor m_TrackColor = Qt::white;
    int m_TickSize = 6;
    TTickStyle m_TickStyle = tiRaisedSquare;
    QColor m_TickColor;
    TTickOrientation m_TickOrientation = toBoth;
    int m_TickInterval = 1;
    int m_SmallChange = 1;
    int m_LargeChange = 2;
    int m_ThumbSize = 20;
    TThumbStyle m_ThumbStyle = tsRaisedRectangle;
    QColor m_ThumbColor;
    bool m_DitherThumb = true;
    bool m_TrackingL = false;
    bool m_TrackingU = false;
};

} // namespace tarnwick
