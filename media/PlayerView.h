#pragma once

#include "media/VideoPicture.h"

#include <QWidget>

class QPainter;

#include <atomic>
#include <memory>
#include <mutex>

namespace tarnwick {

// The panel a player draws into: keeps the newest picture the player hands
// over and paints it with the aspect rules, black around it.
class TPlayerView : public QWidget, public TPictureSink {
    Q_OBJECT
public:
    explicit TPlayerView(QWidget* parent = nullptr);

    void ShowPicture(std::shared_ptr<const TVideoPicture> picture) override;
    void ClearPicture() override;
    std::shared_ptr<const TVideoPicture> Picture() const;
    // Where the picture lands in the widget; empty without a picture.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ScheduleUpdate();
    static void DrawSubtitleText(QPainter& painter, const QRect& target, const QString& text);

    mutable std::mutex m_Lock;
    std::shared_ptr<const TVideoPicture> m_Picture;
    std::atomic<bool> m_UpdatePending{false};
};

} // namespace tarnwick
