#pragma once

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <exception>

namespace tarnwick {

// The application object. An exception that reaches the event loop is shown
// through the message service and the program goes on.
class TTarnwickApplication : public QApplication {
    Q_OBJECT

public:
    TTarnwickApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The skin compiled into the program.
    static QString StyleSheet();
    // The program icon: the compiled-in drawing, or a painted copy of it when
    // Qt has no SVG reader installed.
    static QIcon AppIcon();
    static QPixmap PaintedIcon(int size);

private:
    static void ReportError(std::exception_ptr error);
};

} // namespace tarnwick
