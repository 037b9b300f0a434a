#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <string>
#include <vector>

namespace tarnwick {

class TFileQueue;

// The queue's rows as a table: five columns while it has rows, none while empty.
class TFileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TFileListModel(TFileQueue& queue, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // After rows came, went or moved.
    void Reload();
    // After a row's texts changed.
    void RowChanged(int row);

private:
    TFileQueue& m_Queue;
};

// Rows painted as the program draws them: alternating backgrounds, its own
// check box, one line of text with an ellipsis.
class TFileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The check box of a row, relative to its first cell.
    static QRect CheckBoxRect(const QRect& cell);
};

// The file list: the queue's rows, several selectable, files and folders
// dropped onto it, a context menu request.
class TFileListView : public QTreeView {
    Q_OBJECT

public:
    TFileListView(TFileQueue& queue, QWidget* parent = nullptr);

    TFileListModel& Model() { return m_Model; }
    // Shows the queue again, with its selection.
    void Reload();
    // The view's selection, in row order.
    std::vector<int> SelectedRows() const;

signals:
    void FilesDropped(const std::vector<std::string>& paths);
    void ContextMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ShowQueueSelection();

    TFileQueue& m_Queue;
    TFileListModel m_Model;
    TFileRowDelegate m_Delegate;
    QPixmap m_SkinPicture; // what the empty list shows
};

} // namespace tarnwick
