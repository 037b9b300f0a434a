/*
 * A frameless, always-on-top splash widget that shows one picture while the program starts and
 * closes itself once a given main window becomes visible. The picture is drawn in code at the
 * widget's pixel ratio. If a skin image exists in the program folder and loads, that image
 * replaces it. A timer started in the constructor checks every two seconds whether the main window
 * is visible, then stops itself and closes the splash. On show, the widget fixes its size to the
 * picture's device-independent size and centres itself on its screen. Painting draws the picture
 * at the origin.
 */
#include "app/WinCover.h"

#include "app/QtFileNames.h"
#include "core/GlobalObject.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace tarnwick {

TfrmCover::TfrmCover(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_MainWindow(mainWindow),
      m_Picture(BuiltInPicture(devicePixelRatioF())),
      tmrClose(new QTimer(this))
{
    setObjectName(QStringLiteral("frmCover"));

    // File names are bytes: decode them the way the file system does.
    const QString skinPicture =
        FileNameText(ProgramFolder() + "skin/videocover.jpg");
    // The image is loaded into a separate pixmap, so a file that exists but fails to load leaves
    // the built-in picture in place.
    if (QFileInfo::exists(skinPicture)) {
        QPixmap loaded;
        if (loaded.load(skinPicture))
            m_Picture = loaded;
    }
    // Device-independent size keeps high-DPI pictures at their logical size. A built-in picture at
    // ratio 2 is 960x600 pixels but sizes the widget to 480x300.
    resize(m_Picture.deviceIndependentSize().toSize());

    tmrClose->setObjectName(QStringLiteral("tmrClose"));
    // The first check comes 2000 ms after construction. The splash therefore stays at least that
    // long, then closes on the first tick that finds the main window visible.
    tmrClose->setInterval(2000);
    connect(tmrClose, &QTimer::timeout, this, &TfrmCover::tmrCloseTimer);
    tmrClose->start();
}

QPixmap TfrmCover::BuiltInPicture(qreal ratio)
{
    constexpr int width = 480;
    constexpr int height = 300;
    // The pixmap is allocated in device pixels, for example 720x450 at ratio 1.5.
    // setDevicePixelRatio then lets every drawing call below use the 480x300 logical coordinates.
    QPixmap picture(QSize(width, height) * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 0, height);
    background.setColorAt(0.0, QColor(0x1e, 0x3c, 0x72));
    background.setColorAt(1.0, QColor(0x08, 0x12, 0x2b));
    painter.fillRect(QRect(0, 0, width, height), background);

    painter.setPen(QPen(QColor(0x9f, 0xc3, 0xff, 90), 2));
    // The frame is inset so that the 2-pixel pen, centred on the rectangle's edge, stays inside
    // the picture.
    painter.drawRect(QRect(0, 0, width, height).adjusted(1, 1, -2, -2));

    QFont titleFont = painter.font();
    titleFont.setPixelSize(56);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(QColor(0xe8, 0xf0, 0xff));
    // The title fills the band from y 70 to 160, and the subtitle's band starts right below it at
    // 160.
    painter.drawText(QRect(0, 70, width, 90), Qt::AlignCenter, QStringLiteral("Tarnwick"));

    QFont subtitleFont = painter.font();
    subtitleFont.setPixelSize(20);
    subtitleFont.setBold(false);
    painter.setFont(subtitleFont);
    painter.setPen(QColor(0x9f, 0xc3, 0xff));
    painter.drawText(QRect(0, 160, width, 40), Qt::AlignCenter,
                     tr("video joiner & converter"));
    // Painting ends explicitly so the painter releases the pixmap before it is returned.
    painter.end();
    return picture;
}

void TfrmCover::tmrCloseTimer()
{
    // While the main window is missing or not yet visible, nothing happens and the timer keeps
    // firing.
    if (m_MainWindow && m_MainWindow->isVisible()) {
        tmrClose->stop();
        close();
    }
}

void TfrmCover::showEvent(QShowEvent* event)
{
    // The size is fixed again on each show, so the widget always matches the current picture.
    setFixedSize(m_Picture.deviceIndependentSize().toSize());
    // With no screen of its own, the primary screen is used; with neither, the position is left as
    // is. Example: an available area of 1920x1040 and a 480x300 picture give a top-left of (720,
    // 370).
    if (const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen())
        move(target->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TfrmCover::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_Picture);
}

} // namespace tarnwick
