#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace tarnwick {

// The splash picture shown while the program starts; it closes itself once
// the main window is on screen.
class TfrmCover : public QWidget {
    Q_OBJECT

public:
    explicit TfrmCover(QWidget* mainWindow, QWidget* parent = nullptr);

    const QPixmap& Picture() const { return m_Picture; }
    QTimer* CloseTimer() const { return tmrClose; }

    // The picture drawn when the skin brings none.
    static QPixmap BuiltInPicture(qreal ratio = 1);

public Q_SLOTS:
    void tmrCloseTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_MainWindow;
    QPixmap m_Picture;
    QTimer* tmrClose;
};

} // namespace tarnwick
