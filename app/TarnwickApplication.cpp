#include "app/TarnwickApplication.h"

#include "app/ErrorReporter.h"
#include "core/GlobalObject.h"
#include "core/MessageService.h"
#include "ui/Icons.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

// Resources of a static library are only linked in when referenced; the
// macro declares a global symbol, so it must be used outside any namespace.
static void InitUiResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(tarnwick);
        return true;
    }();
    (void)registered;
}

namespace tarnwick {

TTarnwickApplication::TTarnwickApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InitUiResources();
}

bool TTarnwickApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportError(std::current_exception());
    }
    return false;
}

void TTarnwickApplication::ReportError(std::exception_ptr error)
{
    const std::string title = GlobalObject && !GlobalObject->Title().empty()
                                  ? GlobalObject->Title()
                                  : applicationName().toStdString();
    // A failing report must not end the program either.
    try {
        ReportException(error, title, MessageService());
    } catch (...) {
    }
}

QString TTarnwickApplication::StyleSheet()
{
    InitUiResources();
    QFile file(QStringLiteral(":/style.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

namespace {

// Two film strips joined by an arrow, on a 64-unit grid.
void PaintAppIcon(QPainter& painter)
{
    const QColor strip(0x1e, 0x3c, 0x72);
    const QColor edge(0x9f, 0xc3, 0xff);
    for (const int left : {4, 38}) {
        painter.setPen(QPen(edge, 2));
        painter.setBrush(strip);
        painter.drawRoundedRect(QRectF(left, 12, 22, 40), 3, 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(edge);
        for (int top = 16; top <= 44; top += 7) {
            painter.drawRect(QRectF(left + 3, top, 4, 4));
            painter.drawRect(QRectF(left + 15, top, 4, 4));
        }
    }
    QPainterPath arrow;
    arrow.moveTo(20, 32);
    arrow.lineTo(44, 32);
    arrow.moveTo(37, 25);
    arrow.lineTo(44, 32);
    arrow.lineTo(37, 39);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xff, 0xd1, 0x66), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);
}

} // namespace

QIcon TTarnwickApplication::AppIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(PaintedIcon(size));
    return SharpIcon(icon, QSize(64, 64), PaintAppIcon);
}

QPixmap TTarnwickApplication::PaintedIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    PaintAppIcon(painter);
    return pixmap;
}

} // namespace tarnwick
