#include "app/FileListView.h"

#include "app/QtFileNames.h"
#include "core/MessageService.h"
#include "engine/common/ProgramFolder.h"
#include "join/FileQueue.h"
#include "join/RunEdits.h"
#include "ui/FocusMark.h"
#include "ui/Icons.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace tarnwick {

namespace {

constexpr int kColumnWidths[] = {140, 65, 90, 120, 60};
const char* const kColumnNames[] = {QT_TRANSLATE_NOOP("FileList", "Source"), QT_TRANSLATE_NOOP("FileList", "Length"),
                                    QT_TRANSLATE_NOOP("FileList", "Trimmed Length"),
                                    QT_TRANSLATE_NOOP("FileList", "Destination File"),
                                    QT_TRANSLATE_NOOP("FileList", "Progress")};
// The progress cell of a run that did not make its output; percentages show as they are.
[[maybe_unused]] const char* const kFailedProgress = QT_TRANSLATE_NOOP("FileList", "Failed");
constexpr int kColumnCount = 5;
constexpr int kRowHeight = 18;
constexpr int kTextIndent = 4;
constexpr int kCheckColumnIndent = 18;

const QColor kOddRow(226, 230, 246);
const QColor kSelectedUnfocused(229, 236, 248);
const QColor kOutlineUnfocused(152, 181, 226);


std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    // The path's own bytes: names that are not UTF-8 come percent-encoded.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    return paths;
}

} // namespace

TFileListModel::TFileListModel(TFileQueue& queue, QObject* parent) : QAbstractTableModel(parent), m_Queue(queue) {}

int TFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_Queue.Count(); }

int TFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_Queue.Empty() ? 0 : kColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_Queue.Count())
        return {};
    const TFileRow& row = m_Queue.Row(index.row());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return row.Checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole) {
        // The picture as it is shown and what was done to the file, under the cell's own text.
        QString text = data(index, Qt::DisplayRole).toString();
        if (index.column() == 0 && !row.Picture.empty())
            text += QStringLiteral("\n") + QString::fromStdString(row.Picture);
        const std::string edits = row.Record ? EditSummary(*row.Record) : std::string();
        if (!edits.empty())
            text += QStringLiteral("\n") + QString::fromStdString(edits);
        if (!row.Missing.empty())
            text += QStringLiteral("\n") + QCoreApplication::translate("FileList", "Cannot be used: %1")
                                                .arg(QString::fromStdString(row.Missing));
        return text;
    }
    if (role == Qt::ForegroundRole)
        return row.Missing.empty() ? QColor(Qt::black) : QColor(Qt::gray);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return FileNameText(row.Caption);
    case 1:
        return QString::fromStdString(row.Length);
    case 2: {
        // Marks tell at a glance that the file is trimmed, cropped or changed in colour.
        const std::string marks = row.Record ? EditMarks(*row.Record) : std::string();
        return QString::fromStdString(marks.empty() ? row.TrimmedLength : row.TrimmedLength + " " + marks);
    }
    case 3:
        return FileNameText(row.Destination);
    case 4:
        return QCoreApplication::translate("FileList", row.Progress.c_str());
    default:
        return {};
    }
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= m_Queue.Count())
        return false;
    TFileRow& row = m_Queue.Row(index.row());
    if (value.toInt() == Qt::Checked && !row.Missing.empty()) {
        MessageService().Show("Warning",
                              QCoreApplication::translate("FileList", "%1 cannot be ticked: %2.")
                                  .arg(FileNameText(row.Caption), QString::fromStdString(row.Missing))
                                  .toStdString(),
                              TMsgIcon::Warning, mbOk);
        return false;
    }
    row.Checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return QCoreApplication::translate("FileList", kColumnNames[section]);
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void TFileListModel::Reload()
{
    beginResetModel();
    endResetModel();
}

void TFileListModel::RowChanged(int row)
{
    if (row >= 0 && row < m_Queue.Count() && !m_Queue.Empty())
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

QRect TFileRowDelegate::CheckBoxRect(const QRect& cell) { return QRect(cell.left() + 2, cell.top() + 2, 12, 12); }

void TFileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect cell = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focused = option.widget != nullptr && option.widget->hasFocus();
    QColor background = index.row() % 2 == 0 ? QColor(Qt::white) : kOddRow;
    if (selected)
        background = focused ? kMarkFill : kSelectedUnfocused;
    painter->fillRect(cell, background);
    if (selected) {
        // One outline around the whole row: each cell draws its share.
        painter->setPen(focused ? kMarkFrame : kOutlineUnfocused);
        painter->drawLine(cell.topLeft(), cell.topRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        if (index.column() == 0)
            painter->drawLine(cell.topLeft(), cell.bottomLeft());
        if (index.column() == index.model()->columnCount() - 1)
            painter->drawLine(cell.topRight(), cell.bottomRight());
    }

    QRect textRect = cell.adjusted(kTextIndent, 0, -kTextIndent, 0);
    if (index.column() == 0) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(Qt::black, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(CheckBoxRect(cell));
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            const QPoint origin = cell.topLeft();
            painter->drawLine(origin + QPoint(4, 6), origin + QPoint(6, 11));
            painter->drawLine(origin + QPoint(6, 11), origin + QPoint(11, 5));
        }
        textRect.setLeft(cell.left() + kCheckColumnIndent);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    painter->setFont(option.font);
    const QString elided = option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
    painter->restore();
}

QSize TFileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(kRowHeight, option.fontMetrics.height() + 4));
    return size;
}

bool TFileRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (index.column() != 0 || !(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A little room around the small box makes it easier to hit.
        if (mouse->button() != Qt::LeftButton ||
            !CheckBoxRect(option.rect).adjusted(-2, -2, 2, 2).contains(mouse->position().toPoint()))
            return false;
        if (event->type() == QEvent::MouseButtonDblClick)
            return true; // a double click on the box is two ticks, not a play
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

TFileListView::TFileListView(TFileQueue& queue, QWidget* parent)
    : QTreeView(parent), m_Queue(queue), m_Model(queue), m_Delegate()
{
    setObjectName(QStringLiteral("lvFIles"));
    setModel(&m_Model);
    setItemDelegate(&m_Delegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The column widths are fixed; a smaller font lets their names fit.
    QFont headerFont = header()->font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * 0.85);
    header()->setFont(headerFont);
    Reload();
}

void TFileListView::Reload()
{
    m_Model.Reload();
    // Report style with its five columns while there are rows, list style without.
    header()->setVisible(!m_Queue.Empty());
    for (int column = 0; column < m_Model.columnCount(); ++column)
        setColumnWidth(column, kColumnWidths[column]);
    ShowQueueSelection();
    viewport()->update();
}

void TFileListView::ShowQueueSelection()
{
    QItemSelection selection;
    for (const int row : m_Queue.SelectedRows())
        selection.select(m_Model.index(row, 0), m_Model.index(row, kColumnCount - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int current = m_Queue.FirstSelected();
    if (current >= 0)
        selectionModel()->setCurrentIndex(m_Model.index(current, 0), QItemSelectionModel::NoUpdate);
}

std::vector<int> TFileListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFileListView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!m_Queue.Empty())
        return;
    // A skin may bring its own picture for the empty list.
    if (m_SkinPicture.isNull()) {
        const QString skinFile = FileNameText(ProgramFolder() + "skin/lvBack.bmp");
        if (!QFileInfo::exists(skinFile) || !m_SkinPicture.load(skinFile))
            m_SkinPicture = EmptyListPicture(viewport()->size(), viewport()->devicePixelRatioF());
    }
    QPainter painter(viewport());
    painter.drawPixmap(0, 0, m_SkinPicture);
}

void TFileListView::contextMenuEvent(QContextMenuEvent* event)
{
    emit ContextMenuRequested(event->globalPos());
    event->accept();
}

void TFileListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (LocalFiles(event->mimeData()).empty())
        return event->ignore();
    event->acceptProposedAction();
}

void TFileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (LocalFiles(event->mimeData()).empty())
        return event->ignore();
    event->acceptProposedAction();
}

void TFileListView::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = LocalFiles(event->mimeData());
    if (paths.empty())
        return event->ignore();
    event->acceptProposedAction();
    emit FilesDropped(paths);
}

} // namespace tarnwick
