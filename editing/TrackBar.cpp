/*
 * Paints and drives a track bar with one or two thumbs. Each use takes a fresh TTrack2Layout built
 * from the widget's current size and settings. PressAction and KeyAction turn mouse presses and
 * keys into positions, which are applied through MoveThumb. Setters store a value and schedule a
 * repaint, and the position setters emit OnChange for a new value. Painting runs track, ticks,
 * divider line, thumbs and focus frame, and the track, ticks and thumbs can each be drawn by a
 * callback instead. A non-square widget takes its orientation from its shape.
 */
#include "editing/TrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tarnwick {

namespace {

// Hatch compares the track colour with this silver to pick a dot colour that still shows.
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);

// Two lines on the rectangle's own edges: outer and inner, each lit top-left and shaded bottom-right.
void Frame3D(QPainter& painter, const QRect& rect, const QColor& outerLight, const QColor& outerShade,
             const QColor& innerLight, const QColor& innerShade)
{
    // Shade is drawn last, so it takes the top-right and bottom-left corners that both colours
    // share.
    auto line = [&painter](const QRect& r, const QColor& light, const QColor& shade) {
        // Skips a rectangle too small for a line, such as the inner one of a 2-pixel-wide
        // rectangle.
        if (r.width() <= 0 || r.height() <= 0)
            return;
        painter.setPen(light);
        painter.drawLine(r.left(), r.bottom(), r.left(), r.top());
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.setPen(shade);
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
    };
    line(rect, outerLight, outerShade);
    line(rect.adjusted(1, 1, -1, -1), innerLight, innerShade);
}

void Raised(QPainter& painter, const QRect& rect)
{
    Frame3D(painter, rect, Qt::white, Qt::black, kSilver, kGrey);
}

void Lowered(QPainter& painter, const QRect& rect)
{
    Frame3D(painter, rect, Qt::black, Qt::white, kGrey, kSilver);
}

// These are the keys the bar claims in ShortcutOverride.
bool KeyOfBar(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

TTrackBar2::TTrackBar2(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_TickColor = palette().color(QPalette::Button);
    m_ThumbColor = palette().color(QPalette::Button);
}

void TTrackBar2::SetMax(int value)
{
    m_Positions.SetMax(value);
    update();
}

void TTrackBar2::SetMin(int value)
{
    m_Positions.SetMin(value);
    update();
}

// The stored value only decides for a square widget.
TTrackOrientation TTrackBar2::Orientation() const
{
    if (width() > height())
        return toHorizontal;
    if (height() > width())
        return toVertical;
    return m_Orientation;
}

void TTrackBar2::SetOrientation(TTrackOrientation value)
{
    m_Orientation = value;
    // Setting against the shape would be overruled, so width and height are swapped. For example,
    // a 150x45 bar set vertical becomes 45x150.
    if ((value == toHorizontal && height() > width()) || (value == toVertical && width() > height()))
        resize(height(), width());
    update();
}

void TTrackBar2::SetTrackSize(int value)
{
    m_TrackSize = std::max(0, value);
    update();
}

void TTrackBar2::SetTrackStyle(TTrackStyle value)
{
    m_TrackStyle = value;
    update();
}

void TTrackBar2::SetTrackColor(const QColor& value)
{
    m_TrackColor = value;
    update();
}

void TTrackBar2::SetTickSize(int value)
{
    m_TickSize = std::max(0, value);
    update();
}

void TTrackBar2::SetTickStyle(TTickStyle value)
{
    m_TickStyle = value;
    // A line style resets the tick colour to black, so any other colour must be set after the
    // style.
    if (value == tiLine)
        m_TickColor = Qt::black;
    update();
}

void TTrackBar2::SetTickColor(const QColor& value)
{
    m_TickColor = value;
    update();
}

void TTrackBar2::SetTickOrientation(TTickOrientation value)
{
    m_TickOrientation = value;
    update();
}

void TTrackBar2::SetTickInterval(int value)
{
    // PaintTicks uses the interval as a divisor and as a loop step, so it must be at least 1.
    m_TickInterval = std::max(1, value);
    update();
}

void TTrackBar2::SetPositionL(int value)
{
    // An unchanged value returns early, with no OnChange and no repaint.
    if (value == m_Positions.PositionL)
        return;
    m_Positions.PositionL = m_Positions.LimitL(value);
    emit OnChange();
    update();
}

void TTrackBar2::SetPositionU(int value)
{
    if (value == m_Positions.PositionU)
        return;
    m_Positions.PositionU = m_Positions.LimitU(value);
    emit OnChange();
    update();
}

int TTrackBar2::ThumbSize() const
{
    // A pointer style has its own fixed size, and the stored size counts only for the other
    // styles.
    return IsPointer(m_ThumbStyle) ? PointerSize(m_ThumbStyle).width() : m_ThumbSize;
}

void TTrackBar2::SetThumbSize(int value)
{
    m_ThumbSize = std::max(0, value);
    update();
}

void TTrackBar2::SetThumbStyle(TThumbStyle value)
{
    m_ThumbStyle = value;
    if (IsPointer(value))
        m_ThumbSize = PointerSize(value).width();
    update();
}

void TTrackBar2::SetThumbColor(const QColor& value)
{
    m_ThumbColor = value;
    update();
}

void TTrackBar2::SetSecondThumb(bool value)
{
    m_Positions.SetSecondThumb(value);
    // Switching the second thumb off also ends any drag of it.
    if (!value)
        m_TrackingU = false;
    update();
}

void TTrackBar2::SetDitherThumb(bool value)
{
    m_DitherThumb = value;
    update();
}

TTrack2Layout TTrackBar2::Layout() const
{
    TTrack2Layout layout;
    layout.Orientation = Orientation();
    layout.Width = width();
    layout.Height = height();
    layout.Min = m_Positions.Min;
    layout.Max = m_Positions.Max;
    layout.ThumbSize = ThumbSize();
    layout.ThumbStyle = m_ThumbStyle;
    layout.TrackSize = m_TrackSize;
    return layout;
}

QRect TTrackBar2::ThumbRect(bool upper) const
{
    return Layout().ThumbRect(upper ? m_Positions.PositionU : m_Positions.PositionL);
}

QSize TTrackBar2::sizeHint() const
{
    return Orientation() == toVertical ? QSize(45, 150) : QSize(150, 45);
}

QSize TTrackBar2::minimumSizeHint() const
{
    // The minimum leaves room for the thumb across the track and for two thumbs along it. For
    // example, 11 gives 22x11 when horizontal.
    const int thumb = std::max(ThumbSize(), Layout().ThumbAcross());
    return Orientation() == toVertical ? QSize(thumb, 2 * thumb) : QSize(2 * thumb, thumb);
}

void TTrackBar2::MoveThumb(bool upper, int value)
{
    if (upper) {
        // The limited value is compared, so a request the limits bring back to the current
        // position sets nothing and emits no OnChange.
        if (m_Positions.LimitU(value) != m_Positions.PositionU)
            SetPositionU(value);
    } else if (m_Positions.LimitL(value) != m_Positions.PositionL) {
        SetPositionL(value);
    }
}

bool TTrackBar2::event(QEvent* event)
{
    // The bar's keys win over shortcuts of the window around it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (KeyOfBar(key->key())) {
            // Accepting the override sends the key to keyPressEvent instead of firing the window's
            // shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TTrackBar2::resizeEvent(QResizeEvent* event)
{
    // A non-square size stores the orientation it shows, so a later square size keeps it.
    if (width() != height())
        m_Orientation = width() > height() ? toHorizontal : toVertical;
    QWidget::resizeEvent(event);
}

void TTrackBar2::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The click takes focus, so the arrow and page keys move the thumb afterwards.
    setFocus(Qt::MouseFocusReason);
    const TPressAction action = PressAction(Layout(), m_Positions, event->position().toPoint(),
                                            event->modifiers() & Qt::ShiftModifier, m_SmallChange);
    // Only one of the two takes effect: either a thumb starts following the mouse, or a position
    // is applied at once.
    if (action.StartTracking) {
        (action.Upper ? m_TrackingU : m_TrackingL) = true;
    } else if (action.NewPosition) {
        MoveThumb(action.Upper, *action.NewPosition);
    }
    event->accept();
}

void TTrackBar2::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!m_TrackingL && !m_TrackingU)
        return;
    // The upper thumb follows the mouse when m_TrackingU is set, and the lower one otherwise.
    MoveThumb(m_TrackingU, Layout().ValueAt(event->position().toPoint()));
    event->accept();
}

void TTrackBar2::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_TrackingL = false;
    m_TrackingU = false;
    event->accept();
}

void TTrackBar2::keyPressEvent(QKeyEvent* event)
{
    const auto action = KeyAction(m_Positions, event->key(), event->modifiers(), m_SmallChange, m_LargeChange);
    // Keys that KeyAction does not map go to the base class, keeping their default handling.
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    MoveThumb(action->Upper, action->Requested);
    event->accept();
}

void TTrackBar2::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TTrackBar2::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TTrackBar2::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling ends any drag in progress, and the repaint shows the hatched track.
        if (!isEnabled())
            m_TrackingL = m_TrackingU = false;
        update();
    }
    QWidget::changeEvent(event);
}

QBrush TTrackBar2::Hatch() const
{
    // This builds an 8x8 checkerboard tile with every other pixel dotted, offset by one on odd
    // rows, so a disabled track looks dithered.
    QPixmap pattern(8, 8);
    pattern.fill(m_TrackColor);
    QPainter painter(&pattern);
    painter.setPen(m_TrackColor == kSilver ? kGrey : kSilver);
    for (int y = 0; y < 8; ++y)
        for (int x = y % 2; x < 8; x += 2)
            painter.drawPoint(x, y);
    painter.end();
    return QBrush(pattern);
}

void TTrackBar2::paintEvent(QPaintEvent*)
{
    emit OnPaint();
    QPainter painter(this);
    const TTrack2Layout layout = Layout();

    // A user-drawn track paints only through OnDrawTrack, and save and restore keep its pen and
    // brush changes out of the later steps.
    if (m_TrackStyle == trUserDrawn) {
        if (OnDrawTrack) {
            painter.save();
            OnDrawTrack(painter);
            painter.restore();
        }
    } else {
        PaintTrack(painter, layout);
    }
    PaintTicks(painter, layout);

    if (m_Positions.SecondThumb) {
        // A black line across the track midway between the thumbs, under them.
        const int lower = layout.ThumbStart(m_Positions.PositionL);
        const int upper = layout.ThumbStart(m_Positions.PositionU);
        // For example, thumb starts at 20 and 80 with 11 along give (20 + 11 + 80) / 2 = 55,
        // halfway between the end of the lower thumb and the start of the upper one.
        const int mid = (lower + layout.ThumbAlong() + upper) / 2;
        const QRect track = layout.TrackRect();
        const QRect line = layout.ToWidget(mid, layout.Orientation == toHorizontal ? track.top() : track.left(), 1,
                                           layout.Orientation == toHorizontal ? track.height() : track.width());
        painter.fillRect(line, Qt::black);
    }
    // The lower thumb is drawn first, so the upper one covers it where they overlap.
    PaintThumb(painter, layout, m_Positions.PositionL);
    if (m_Positions.SecondThumb)
        PaintThumb(painter, layout, m_Positions.PositionU);

    // The dotted frame runs around the whole widget.
    if (hasFocus() && m_TrackStyle != trUserDrawn) {
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TTrackBar2::PaintTrack(QPainter& painter, const TTrack2Layout& layout)
{
    const QRect track = layout.TrackRect();
    if (track.isEmpty())
        return;
    // A disabled bar fills the track with the hatch instead of the track colour.
    painter.fillRect(track, isEnabled() ? QBrush(m_TrackColor) : Hatch());
    if (m_TrackStyle == trRaised)
        Raised(painter, track);
    else if (m_TrackStyle == trLowered)
        Lowered(painter, track);
}

void TTrackBar2::PaintTicks(QPainter& painter, const TTrack2Layout& layout)
{
    if (m_TickStyle == tiUserDrawn && !OnDrawTick)
        return;
    // Using long long keeps Max - Min from overflowing int when the range spans most of int.
    const long long range = static_cast<long long>(m_Positions.Max) - m_Positions.Min;
    // No denser than one tick a pixel, keeping to multiples of the interval.
    long long step = m_TickInterval;
    const long long travel = std::max(1, layout.Travel());
    // This finds the smallest multiple of the interval that gives no more ticks than pixels of
    // travel. For example, range 1000, interval 1 and travel 100 give step (1000 + 99) / 100 = 10.
    if (range / step > travel)
        step *= (range + step * travel - 1) / (step * travel);

    // Here false is the top or left side and true the bottom or right. toTopLeft and toBottomRight
    // keep one side each, and any other value keeps both.
    std::vector<bool> sides;
    if (m_TickOrientation != toBottomRight)
        sides.push_back(false);
    if (m_TickOrientation != toTopLeft)
        sides.push_back(true);
    const bool horizontal = layout.Orientation == toHorizontal;
    const int size = m_TickSize;

    // v is long long, so stepping past Max near the top of int cannot overflow.
    for (long long v = m_Positions.Min; v <= m_Positions.Max; v += step) {
        const int value = static_cast<int>(v);
        for (bool farSide : sides) {
            const QPoint at = layout.TickPoint(value, farSide, size);
            // User-drawn ticks get every position even when the size is 0, while the built-in
            // styles skip that size.
            if (m_TickStyle == tiUserDrawn) {
                painter.save();
                OnDrawTick(painter, at.x(), at.y(), value);
                painter.restore();
                continue;
            }
            if (size <= 0)
                continue;
            if (m_TickStyle == tiLine) {
                painter.setPen(m_TickColor);
                if (horizontal)
                    painter.drawLine(at.x(), at.y(), at.x(), at.y() + size - 1);
                else
                    painter.drawLine(at.x(), at.y(), at.x() + size - 1, at.y());
                continue;
            }
            // Squares are centred along the track on the tick point. For example, size 5 at x 40
            // spans 38..42.
            const QRect square = horizontal ? QRect(at.x() - size / 2, at.y(), size, size)
                                            : QRect(at.x(), at.y() - size / 2, size, size);
            painter.fillRect(square, m_TickColor);
            // The inner line uses the tick colour itself, so only the outer edge shows as lit or
            // shaded.
            if (m_TickStyle == tiRaisedSquare)
                Frame3D(painter, square, Qt::white, kGrey, m_TickColor, m_TickColor);
            else if (m_TickStyle == tiLoweredSquare)
                Frame3D(painter, square, kGrey, Qt::white, m_TickColor, m_TickColor);
        }
    }
}

void TTrackBar2::PaintThumb(QPainter& painter, const TTrack2Layout& layout, int value)
{
    const QRect thumb = layout.ThumbRect(value);
    // A user-drawn thumb gets only the top-left of its rectangle, and nothing is drawn without
    // OnDrawThumb.
    if (m_ThumbStyle == tsUserDrawn) {
        if (OnDrawThumb) {
            painter.save();
            OnDrawThumb(painter, thumb.x(), thumb.y());
            painter.restore();
        }
        return;
    }
    if (IsPointer(m_ThumbStyle)) {
        PaintPointer(painter, layout, thumb);
        return;
    }
    // The hatch replaces the thumb colour only when DitherThumb is on and the bar is disabled.
    const bool dither = m_DitherThumb && !isEnabled();
    painter.fillRect(thumb, dither ? Hatch() : QBrush(m_ThumbColor));
    if (m_ThumbStyle == tsRaisedRectangle) {
        Raised(painter, thumb);
    } else if (m_ThumbStyle == tsLoweredRectangle) {
        Lowered(painter, thumb);
    } else {
        // The remaining rectangle styles get a flat grey outline kept inside the thumb.
        painter.setPen(kGrey);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(thumb.adjusted(0, 0, -1, -1));
    }
}

void TTrackBar2::PaintPointer(QPainter& painter, const TTrack2Layout& layout, const QRect& thumb)
{
    // A house shape with its tip towards the ticks: along x across in the thumb's own terms.
    const bool horizontal = layout.Orientation == toHorizontal;
    const int along = horizontal ? thumb.width() : thumb.height();
    const int across = horizontal ? thumb.height() : thumb.width();
    const bool tipFar = m_TickOrientation == toBottomRight;
    // For example, along 11 and across 20 give tip 5 and the points (5,0), (10,5), (10,19),
    // (0,19), (0,5).
    const int tip = along / 2;
    const std::vector<QPoint> local = {{tip, 0}, {along - 1, tip}, {along - 1, across - 1}, {0, across - 1}, {0, tip}};

    QPolygon shape;
    for (const QPoint& p : local) {
        // With ticks at the bottom or right, the across coordinate is mirrored (0 becomes across -
        // 1), so the tip points towards them.
        const int c = tipFar ? across - 1 - p.y() : p.y();
        shape << (horizontal ? QPoint(thumb.x() + p.x(), thumb.y() + c) : QPoint(thumb.x() + c, thumb.y() + p.x()));
    }

    const bool dither = m_DitherThumb && !isEnabled();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dither ? Hatch() : QBrush(m_ThumbColor));
    painter.drawPolygon(shape);

    // Edges facing up or left are lit, the others shaded; the shaded ones get a grey inner line.
    const QPointF centre = QRectF(thumb).center();
    for (int i = 0; i < shape.size(); ++i) {
        const QPoint a = shape[i];
        const QPoint b = shape[(i + 1) % shape.size()];
        // The normal is the edge turned by 90 degrees, then flipped if needed to point away from
        // the thumb's centre.
        QPoint normal(b.y() - a.y(), a.x() - b.x());
        const QPointF middle = QPointF(a + b) / 2 - centre;
        if (normal.x() * middle.x() + normal.y() * middle.y() < 0)
            normal = -normal;
        // For example, the upper-left slope of an upward tip has outward normal (-5, -5) and is
        // lit, while the upper-right slope has (5, -5), sums to 0 and is shaded.
        const bool lit = normal.x() + normal.y() < 0;
        painter.setPen(lit ? QColor(Qt::white) : QColor(Qt::black));
        painter.drawLine(a, b);
        if (!lit) {
            // One pixel inwards, short of both ends so that the outer corners stay.
            const auto sign = [](int v) { return (v > 0) - (v < 0); };
            // The inward step follows the normal's larger component, with ties going to x, so a
            // sloped edge steps sideways by one pixel.
            const QPoint in = std::abs(normal.x()) >= std::abs(normal.y()) ? QPoint(-sign(normal.x()), 0)
                                                                          : QPoint(0, -sign(normal.y()));
            const QPoint step(sign(b.x() - a.x()), sign(b.y() - a.y()));
            painter.setPen(kGrey);
            painter.drawLine(a + in + step, b + in - step);
        }
    }
}

} // namespace tarnwick
