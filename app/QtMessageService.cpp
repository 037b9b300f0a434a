#include "app/QtMessageService.h"

#include "app/MessageTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

#include <memory>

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

namespace {

TMsgResult Answer(int pressed, unsigned buttons)
{
    switch (pressed) {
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

std::unique_ptr<QMessageBox> NewBox(const std::string& caption, const std::string& text, TMsgIcon icon,
                                    unsigned buttons)
{
    QMessageBox::StandardButtons boxButtons;
    if (buttons & mbOk)
        boxButtons |= QMessageBox::Ok;
    if (buttons & mbYes)
        boxButtons |= QMessageBox::Yes;
    if (buttons & mbNo)
        boxButtons |= QMessageBox::No;
    if (buttons & mbCancel)
        boxButtons |= QMessageBox::Cancel;
    auto box = std::make_unique<QMessageBox>(BoxIcon(icon), TranslatedMessage(caption), TranslatedMessage(text),
                                             boxButtons, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    // The first button offered is the default one.
    for (const QMessageBox::StandardButton button : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No})
        if (boxButtons.testFlag(button)) {
            box->setDefaultButton(button);
            break;
        }
    return box;
}

} // namespace

TMsgResult TQtMessageService::Show(const std::string& caption, const std::string& text, TMsgIcon icon,
                                   unsigned buttons)
{
    if (buttons == 0)
        buttons = mbOk;
    return Answer(NewBox(caption, text, icon, buttons)->exec(), buttons);
}

TMsgResult TQtMessageService::Ask(const std::string& caption, const std::string& text, const std::string& checkText,
                                  bool& checked)
{
    const unsigned buttons = mbYes | mbNo;
    const std::unique_ptr<QMessageBox> box = NewBox(caption, text, TMsgIcon::Question, buttons);
    auto* check = new QCheckBox(TranslatedMessage(checkText));
    check->setObjectName(QStringLiteral("ckDontAskAgain"));
    box->setCheckBox(check);
    const TMsgResult answer = Answer(box->exec(), buttons);
    checked = check->isChecked();
    return answer;
}

} // namespace tarnwick
