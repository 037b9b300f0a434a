#include "catalogue/FormatListBox.h"

#include "catalogue/FormatCatalogue.h"
#include "ui/FocusMark.h"
#include "ui/Icons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace tarnwick {

namespace {

const QColor kBackground(246, 247, 248);
const QColor kNavy(0, 0, 128);

} // namespace

TFormatListBox::TFormatListBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("lst1"));
    setStyleSheet(QStringLiteral("#lst1 { border: 1px solid rgb(122, 160, 218); background: rgb(246, 247, 248); }"
                                 "#lst1Header { color: rgb(0, 0, 128); background: rgb(225, 232, 244);"
                                 " border: none; border-bottom: 1px solid rgb(185, 204, 236); padding-left: 6px; }"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(kItemHeight);

    m_Header = new QLabel(this);
    m_Header->setObjectName(QStringLiteral("lst1Header"));
    m_Header->hide();

    for (int category = 0; category < kCategoryCount; ++category)
        m_CategoryIcons.push_back(CategoryIcon(category));
    m_Collapsed = CategoryMarker(false);
    m_Expanded = CategoryMarker(true);
}

void TFormatListBox::SetRows(std::vector<TItemInfo> rows, bool flat)
{
    m_Rows = std::move(rows);
    m_Flat = flat;
    if (m_Current >= static_cast<int>(m_Rows.size()))
        m_Current = -1;
    UpdateScrollRange();
    viewport()->update();
}

void TFormatListBox::SetHeader(const QString& text)
{
    m_Header->setText(text);
    m_Header->setVisible(!text.isEmpty());
    setViewportMargins(0, HeaderHeight(), 0, 0);
    UpdateScrollRange();
}

QString TFormatListBox::Header() const { return m_Header->isVisible() ? m_Header->text() : QString(); }

void TFormatListBox::SetCurrentRow(int row)
{
    m_Current = row >= 0 && row < static_cast<int>(m_Rows.size()) ? row : -1;
    if (m_Current >= 0)
        ScrollIntoView(m_Current);
    viewport()->update();
}

int TFormatListBox::RowAt(const QPoint& pos) const
{
    if (pos.x() < 0 || pos.x() >= viewport()->width() || pos.y() < 0 || pos.y() >= viewport()->height())
        return -1;
    const int row = (pos.y() + verticalScrollBar()->value()) / kItemHeight;
    return row < static_cast<int>(m_Rows.size()) ? row : -1;
}

QRect TFormatListBox::RowRect(int row) const
{
    return QRect(0, row * kItemHeight - verticalScrollBar()->value(), viewport()->width(), kItemHeight);
}

int TFormatListBox::ContentHeight() const
{
    const int rows = std::max<int>(static_cast<int>(m_Rows.size()), 1); // room for "no match"
    return rows * kItemHeight + HeaderHeight() + 2 * frameWidth();
}

int TFormatListBox::HeaderHeight() const { return m_Header->isVisibleTo(this) ? kItemHeight : 0; }

int TFormatListBox::ViewHeight() const { return std::max(0, height() - 2 * frameWidth() - HeaderHeight()); }

void TFormatListBox::UpdateScrollRange()
{
    const int view = ViewHeight();
    verticalScrollBar()->setPageStep(std::max(view, kItemHeight));
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(m_Rows.size()) * kItemHeight - view));
}

void TFormatListBox::ScrollIntoView(int row)
{
    const int top = row * kItemHeight;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + kItemHeight > bar->value() + ViewHeight())
        bar->setValue(top + kItemHeight - ViewHeight());
}

void TFormatListBox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kBackground);
    if (m_Rows.empty()) {
        QFont font = painter.font();
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(QColor(110, 118, 135));
        painter.drawText(QRect(28, 0, viewport()->width() - 28, kItemHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         tr("No profile matches"));
        return;
    }
    const int first = verticalScrollBar()->value() / kItemHeight;
    for (int row = first; row < static_cast<int>(m_Rows.size()); ++row) {
        const QRect rect = RowRect(row);
        if (rect.top() >= viewport()->height())
            break;
        DrawItem(painter, row, rect);
    }
}

void TFormatListBox::DrawItem(QPainter& painter, int row, const QRect& rect) const
{
    const TItemInfo& item = m_Rows[static_cast<size_t>(row)];
    painter.save();
    if (row == m_Current) {
        painter.fillRect(rect, kBackground);
        PaintFocusMark(painter, rect);
    } else {
        painter.fillRect(rect, kBackground);
    }
    const QRect inner = rect.adjusted(3, 0, -3, 0);
    const int iconTop = inner.top() + (kItemHeight - 20) / 2;
    QFont font = painter.font();
    int textLeft = inner.left() + 25;
    if (item.IsCategory) {
        font.setBold(true);
        const QIcon& marker = item.Collapsed ? m_Collapsed : m_Expanded;
        marker.paint(&painter, QRect(inner.left() + 1, inner.top() + 1, 16, 18));
        if (item.Code >= 0 && item.Code < static_cast<int>(m_CategoryIcons.size()))
            m_CategoryIcons[static_cast<size_t>(item.Code)].paint(&painter, QRect(inner.left() + 20, iconTop, 20, 20));
        textLeft = inner.left() + 45;
        painter.setPen(Qt::black);
    } else {
        const int category = ProfileCategory(item.Code);
        if (m_Flat && category >= 0 && category < static_cast<int>(m_CategoryIcons.size()))
            m_CategoryIcons[static_cast<size_t>(category)].paint(&painter, QRect(inner.left() + 2, iconTop, 20, 20));
        painter.setPen(kNavy);
    }
    painter.setFont(font);
    const QRect textRect(textLeft, inner.top(), std::max(0, inner.right() - textLeft), kItemHeight);
    const QString text = QFontMetrics(font).elidedText(QString::fromStdString(item.Text), Qt::ElideRight,
                                                       textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

void TFormatListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int frame = frameWidth();
    m_Header->setGeometry(frame, frame, width() - 2 * frame, kItemHeight);
    UpdateScrollRange();
}

void TFormatListBox::mousePressEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (row < 0)
        return;
    m_Current = row;
    viewport()->update();
    emit RowPressed(row, event->position().toPoint().x());
}

void TFormatListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press as well.
    mousePressEvent(event);
    if (m_Current >= 0 && RowAt(event->position().toPoint()) >= 0)
        emit RowDoubleClicked(m_Current);
}

void TFormatListBox::mouseMoveEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (row >= 0 && row != m_Current) {
        m_Current = row;
        viewport()->update();
    }
}

void TFormatListBox::keyPressEvent(QKeyEvent* event)
{
    const int count = static_cast<int>(m_Rows.size());
    const int page = std::max(1, ViewHeight() / kItemHeight);
    int row = m_Current;
    switch (event->key()) {
    case Qt::Key_Down: row = m_Current < 0 ? 0 : m_Current + 1; break;
    case Qt::Key_Up: row = m_Current < 0 ? 0 : m_Current - 1; break;
    case Qt::Key_PageDown: row = m_Current + page; break;
    case Qt::Key_PageUp: row = m_Current - page; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = count - 1; break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (count > 0)
        SetCurrentRow(std::clamp(row, 0, count - 1));
}

void TFormatListBox::scrollContentsBy(int, int) { viewport()->update(); }

} // namespace tarnwick
