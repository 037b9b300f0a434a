#pragma once

#include <QGraphicsView>
#include <QImage>

#include <vector>

class QGraphicsPixmapItem;
class QGraphicsScene;

namespace tarnwick {

// The watermark dialog's stage: the current frame at scale 1 (shrunk to fit when larger), centred
// on a chequered ground, with one layer per item in the list's order, the later over the earlier.
// Layers are placed in frame pixels; the user moves the selected one by dragging its inside.
class TWatermarkStage : public QGraphicsView {
    Q_OBJECT

public:
    explicit TWatermarkStage(QWidget* parent = nullptr);
    ~TWatermarkStage() override;

    // The frame's size sets the stage's coordinates.
    void SetFrameSize(int width, int height);
    QSize FrameSize() const { return m_FrameSize; }
    void SetFrame(const QImage& frame);
    void ClearFrame();

    int LayerCount() const { return static_cast<int>(m_Layers.size()); }
    void InsertLayer(int index, const QImage& picture, QPoint topLeft, int alpha);
    void RemoveLayer(int index);
    void SwapLayers(int first, int second);
    void SetLayerPicture(int index, const QImage& picture);
    void SetLayerPosition(int index, QPoint topLeft);
    void SetLayerAlpha(int index, int alpha);
    void SetLayerVisible(int index, bool visible);
    bool LayerVisible(int index) const;
    // -1 selects none.
    void SelectLayer(int index);
    int SelectedLayer() const;
    // In frame pixels.
    QRect LayerRect(int index) const;
    int LayerAlpha(int index) const;
    // Where a frame point is in the view's own pixels, and the reverse.
    QPoint ViewPointOf(QPointF framePoint) const;
    // The middle of what the view shows, in frame pixels.
    QPointF VisibleCentre() const;

signals:
    // The user pressed on the layer.
    void LayerPressed(int index);
    // The user dragged the layer to the new top-left corner.
    void LayerMoved(int index, QPoint topLeft);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class TLayer;
    void Fit();
    void Restack();
    void LayerDragged(const TLayer* layer);
    int IndexOf(const QGraphicsItem* item) const;

    QGraphicsScene* m_Scene = nullptr;
    QGraphicsPixmapItem* m_Frame = nullptr;
    std::vector<TLayer*> m_Layers;
    QSize m_FrameSize{100, 100};
    bool m_Placing = false; // layers moved by the program, not the user
};

} // namespace tarnwick
