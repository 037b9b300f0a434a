#include "app/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace tarnwick {

namespace {

QMessageBox::Icon BoxIcon(TMsgIcon icon)
{
    switch (icon) {
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

TMsgResult TQtMessageService::Show(const std::string& caption, const std::string& text, TMsgIcon icon,
                                   unsigned buttons)
{
    if (buttons == 0)
        buttons = mbOk;
    QMessageBox::StandardButtons boxButtons;
    if (buttons & mbOk)
        boxButtons |= QMessageBox::Ok;
    if (buttons & mbYes)
        boxButtons |= QMessageBox::Yes;
    if (buttons & mbNo)
        boxButtons |= QMessageBox::No;
    if (buttons & mbCancel)
        boxButtons |= QMessageBox::Cancel;

    QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    boxButtons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The first button offered is the default one.
    for (const QMessageBox::StandardButton button : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No})
        if (boxButtons.testFlag(button)) {
            box.setDefaultButton(button);
            break;
        }

    switch (box.exec()) {
    case QMessageBox::Ok:
        return TMsgResult::Ok;
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    case QMessageBox::Cancel:
        return TMsgResult::Cancel;
    default:
        break;
    }
    // Dismissed without a button: the most cautious answer offered.
    if (buttons & mbCancel)
        return TMsgResult::Cancel;
    if (buttons & mbNo)
        return TMsgResult::No;
    return TMsgResult::Ok;
}

} // namespace tarnwick
