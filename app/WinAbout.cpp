/*
 * Builds a fixed-size modal About dialog with the application icon, a title label, a link label
 * and an Ok button, all laid out once in the constructor. The texts are not set at construction.
 * Each showEvent fills the title from the global object's title and version text, and turns its
 * product address into an HTML link, so a dialog built before that object exists still shows
 * current values. Activating the link hands the address to the desktop shell instead of letting
 * the label open it. When no global object exists, the labels keep whatever they showed before.
 */
#include "app/WinAbout.h"

#include "app/TarnwickApplication.h"
#include "core/DesktopShell.h"
#include "core/GlobalObject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    setModal(true);
    setFixedSize(340, 187);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // The icon is requested at 48x48 device-independent pixels, matching the fixed 340x187 dialog.
    imgIcon->setPixmap(TTarnwickApplication::AppIcon().pixmap(48, 48));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblUrl = new QLabel(this);
    lblUrl->setObjectName(QStringLiteral("lblUrl"));
    // Rich text makes the anchor markup set in showEvent render as a link. Without the link
    // interaction flags below, linkActivated would never fire.
    lblUrl->setTextFormat(Qt::RichText);
    lblUrl->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The desktop shell opens it, so that tests and the program take one path.
    connect(lblUrl, &QLabel::linkActivated, this,
            [](const QString& url) { DesktopShell().OpenUrl(url.toStdString()); });
    btnOk = new QPushButton(tr("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As default button, Ok is triggered by Enter, which accepts the dialog.
    btnOk->setDefault(true);
    btnOk->setMinimumWidth(80);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblUrl);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    // The icon sits at the top, and the text column's stretch factor of 1 gives it all the
    // remaining width.
    top->addWidget(imgIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    // The top row takes the spare height, which keeps the button row at the bottom edge.
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    // The base class runs first; the early return below then leaves the labels untouched when
    // there is no global object.
    QDialog::showEvent(event);
    if (GlobalObject == nullptr)
        return;
    // Title and version text are joined with no separator, so any spacing must come from the
    // version text itself.
    lblTitle->setText(QString::fromStdString(GlobalObject->Title() + GlobalObject->VersionText()));
    // The address is HTML-escaped so that characters such as &, < or " cannot break the markup.
    // The same escaped text fills both %1 places, the href and the visible text.
    const QString url = QString::fromStdString(GlobalObject->ProductUrl()).toHtmlEscaped();
    lblUrl->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url));
}

} // namespace tarnwick
