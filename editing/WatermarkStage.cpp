#include "editing/WatermarkStage.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

constexpr int kSquare = 13;
const QColor kGroundGrey(0xB0, 0xB0, 0xB0);

QPoint Rounded(QPointF point) { return {static_cast<int>(std::lround(point.x())), static_cast<int>(std::lround(point.y()))}; }

} // namespace

// A movable picture that tells the stage when the user dragged it; positions stay whole pixels.
class TWatermarkStage::TLayer : public QGraphicsPixmapItem {
public:
    explicit TLayer(TWatermarkStage& stage) : m_Stage(stage)
    {
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setShapeMode(BoundingRectShape);
        setCursor(Qt::SizeAllCursor);
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemPositionChange)
            return QPointF(Rounded(value.toPointF()));
        if (change == ItemPositionHasChanged)
            m_Stage.LayerDragged(this);
        return QGraphicsPixmapItem::itemChange(change, value);
    }

private:
    TWatermarkStage& m_Stage;
};

TWatermarkStage::TWatermarkStage(QWidget* parent) : QGraphicsView(parent), m_Scene(new QGraphicsScene(this))
{
    setScene(m_Scene);
    setAlignment(Qt::AlignCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_Frame = m_Scene->addPixmap(QPixmap());
    m_Frame->setZValue(-1);
    SetFrameSize(m_FrameSize.width(), m_FrameSize.height());
}

TWatermarkStage::~TWatermarkStage()
{
    // The scene deletes the layers; none may report on its way out.
    m_Placing = true;
    m_Layers.clear();
}

void TWatermarkStage::SetFrameSize(int width, int height)
{
    m_FrameSize = QSize(std::max(width, 1), std::max(height, 1));
    m_Scene->setSceneRect(0, 0, m_FrameSize.width(), m_FrameSize.height());
    Fit();
}

void TWatermarkStage::SetFrame(const QImage& frame)
{
    if (frame.size() != m_FrameSize)
        SetFrameSize(frame.width(), frame.height());
    m_Frame->setPixmap(QPixmap::fromImage(frame));
}

void TWatermarkStage::ClearFrame() { m_Frame->setPixmap(QPixmap()); }

void TWatermarkStage::InsertLayer(int index, const QImage& picture, QPoint topLeft, int alpha)
{
    index = std::clamp(index, 0, LayerCount());
    auto* layer = new TLayer(*this);
    m_Placing = true;
    layer->setPixmap(QPixmap::fromImage(picture));
    layer->setPos(topLeft);
    layer->setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    m_Scene->addItem(layer);
    m_Placing = false;
    m_Layers.insert(m_Layers.begin() + index, layer);
    Restack();
}

void TWatermarkStage::RemoveLayer(int index)
{
    if (index < 0 || index >= LayerCount())
        return;
    TLayer* layer = m_Layers[static_cast<size_t>(index)];
    m_Layers.erase(m_Layers.begin() + index);
    m_Scene->removeItem(layer);
    delete layer;
    Restack();
}

void TWatermarkStage::SwapLayers(int first, int second)
{
    if (first < 0 || second < 0 || first >= LayerCount() || second >= LayerCount())
        return;
    std::swap(m_Layers[static_cast<size_t>(first)], m_Layers[static_cast<size_t>(second)]);
    Restack();
}

void TWatermarkStage::SetLayerPicture(int index, const QImage& picture)
{
    if (index >= 0 && index < LayerCount())
        m_Layers[static_cast<size_t>(index)]->setPixmap(QPixmap::fromImage(picture));
}

void TWatermarkStage::SetLayerPosition(int index, QPoint topLeft)
{
    if (index < 0 || index >= LayerCount())
        return;
    m_Placing = true;
    m_Layers[static_cast<size_t>(index)]->setPos(topLeft);
    m_Placing = false;
}

void TWatermarkStage::SetLayerAlpha(int index, int alpha)
{
    if (index >= 0 && index < LayerCount())
        m_Layers[static_cast<size_t>(index)]->setOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void TWatermarkStage::SetLayerVisible(int index, bool visible)
{
    if (index >= 0 && index < LayerCount())
        m_Layers[static_cast<size_t>(index)]->setVisible(visible);
}

bool TWatermarkStage::LayerVisible(int index) const
{
    return index >= 0 && index < LayerCount() && m_Layers[static_cast<size_t>(index)]->isVisible();
}

void TWatermarkStage::SelectLayer(int index)
{
    for (int i = 0; i < LayerCount(); ++i)
        m_Layers[static_cast<size_t>(i)]->setSelected(i == index);
}

int TWatermarkStage::SelectedLayer() const
{
    for (int i = 0; i < LayerCount(); ++i)
        if (m_Layers[static_cast<size_t>(i)]->isSelected())
            return i;
    return -1;
}

QRect TWatermarkStage::LayerRect(int index) const
{
    if (index < 0 || index >= LayerCount())
        return {};
    const TLayer* layer = m_Layers[static_cast<size_t>(index)];
    return {Rounded(layer->pos()), layer->pixmap().size()};
}

int TWatermarkStage::LayerAlpha(int index) const
{
    if (index < 0 || index >= LayerCount())
        return 0;
    return static_cast<int>(std::lround(m_Layers[static_cast<size_t>(index)]->opacity() * 255));
}

QPoint TWatermarkStage::ViewPointOf(QPointF framePoint) const { return mapFromScene(framePoint); }

QPointF TWatermarkStage::VisibleCentre() const { return mapToScene(viewport()->rect().center()); }

void TWatermarkStage::drawBackground(QPainter* painter, const QRectF&)
{
    painter->save();
    painter->resetTransform();
    const QRect area = viewport()->rect();
    painter->fillRect(area, Qt::white);
    for (int row = 0; row * kSquare < area.height(); ++row)
        for (int column = row % 2; column * kSquare < area.width(); column += 2)
            painter->fillRect(column * kSquare, row * kSquare, kSquare, kSquare, kGroundGrey);
    painter->restore();
}

void TWatermarkStage::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    Fit();
}

void TWatermarkStage::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int index = IndexOf(itemAt(event->position().toPoint()));
    if (index >= 0)
        emit LayerPressed(index);
}

void TWatermarkStage::Fit()
{
    resetTransform();
    const QSize room = viewport()->size();
    if (m_FrameSize.width() > room.width() || m_FrameSize.height() > room.height())
        fitInView(m_Scene->sceneRect(), Qt::KeepAspectRatio);
}

void TWatermarkStage::Restack()
{
    for (int i = 0; i < LayerCount(); ++i)
        m_Layers[static_cast<size_t>(i)]->setZValue(i);
}

void TWatermarkStage::LayerDragged(const TLayer* layer)
{
    if (m_Placing)
        return;
    const int index = IndexOf(layer);
    if (index >= 0)
        emit LayerMoved(index, Rounded(layer->pos()));
}

int TWatermarkStage::IndexOf(const QGraphicsItem* item) const
{
    const auto found = std::find(m_Layers.begin(), m_Layers.end(), item);
    return found == m_Layers.end() ? -1 : static_cast<int>(found - m_Layers.begin());
}

} // namespace tarnwick
