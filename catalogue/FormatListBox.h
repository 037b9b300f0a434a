#pragma once

#include "catalogue/ProfileList.h"

#include <QAbstractScrollArea>
#include <QIcon>

#include <vector>

class QLabel;

namespace tarnwick {

// The picker's pop-up list: owner-drawn rows of 20 pixels, category rows bold
// with a marker and an icon, profile rows in navy, the current row framed.
// Above the rows it can show one line of text (the typed filter). Movement keys
// move the current row; the pointer's row becomes current as it moves.
class TFormatListBox : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kItemHeight = 20;

    explicit TFormatListBox(QWidget* parent = nullptr);

    // flat: filter matches, each profile row with its category's icon.
    void SetRows(std::vector<TItemInfo> rows, bool flat);
    const std::vector<TItemInfo>& Rows() const { return m_Rows; }
    // Empty: no line above the rows.
    void SetHeader(const QString& text);
    QString Header() const;

    int CurrentRow() const { return m_Current; }
    // -1: none. The row scrolls into view.
    void SetCurrentRow(int row);
    // The row under a point of the viewport, -1 outside every row.
    int RowAt(const QPoint& pos) const;
    // A row's rectangle in viewport coordinates.
    QRect RowRect(int row) const;
    // The height that shows every row, the frame and the header line.
    int ContentHeight() const;

signals:
    // A mouse button went down on a row; x is the viewport's.
    void RowPressed(int row, int x);
    void RowDoubleClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void DrawItem(QPainter& painter, int row, const QRect& rect) const;
    int HeaderHeight() const;
    int ViewHeight() const; // known before the viewport is laid out
    void UpdateScrollRange();
    void ScrollIntoView(int row);

    std::vector<TItemInfo> m_Rows;
    bool m_Flat = false;
    int m_Current = -1;
    QLabel* m_Header = nullptr;
    std::vector<QIcon> m_CategoryIcons;
    QIcon m_Collapsed, m_Expanded;
};

} // namespace tarnwick
