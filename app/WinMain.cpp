#include "app/WinMain.h"

#include "app/GlobalUnit.h"
#include "app/MessageService.h"
#include "app/SettingsKeys.h"
#include "app/TarnwickApplication.h"
#include "app/WindowDrag.h"
#include "catalogue/IniFile.h"
#include "engine/FFmpegLoader.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 914;
constexpr int kClientHeight = 566;
constexpr int kTitleBarHeight = 32;

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(kClientWidth, kClientHeight);
    CreateControls();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (GlobalObject != nullptr && GlobalObject == m_Global) {
        delete GlobalObject;
        GlobalObject = nullptr;
    }
}

void TfrmMain::CreateControls()
{
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAttribute(Qt::WA_StyledBackground);
    pnlTitle->setFixedHeight(kTitleBarHeight);

    imgIcon = new QLabel(pnlTitle);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setPixmap(TTarnwickApplication::AppIcon().pixmap(20, 20));

    lbl_appname = new QLabel(pnlTitle);
    lbl_appname->setObjectName(QStringLiteral("lbl_appname"));

    btnSmall = new QPushButton(QString(QChar(0x2013)), pnlTitle);
    btnSmall->setObjectName(QStringLiteral("btnSmall"));
    btnSmall->setToolTip(tr("Minimize"));
    btnSmall->setFocusPolicy(Qt::NoFocus);
    connect(btnSmall, &QPushButton::clicked, this, &QWidget::showMinimized);

    btnClose = new QPushButton(QString(QChar(0x2715)), pnlTitle);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(tr("Close"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* titleLayout = new QHBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(8, 0, 4, 0);
    titleLayout->setSpacing(6);
    titleLayout->addWidget(imgIcon);
    titleLayout->addWidget(lbl_appname, 1);
    titleLayout->addWidget(btnSmall);
    titleLayout->addWidget(btnClose);

    // Pressing anywhere on the bar but the buttons drags the window.
    for (QWidget* handle : {pnlTitle, static_cast<QWidget*>(imgIcon), static_cast<QWidget*>(lbl_appname)})
        handle->installEventFilter(this);

    auto* lblDirectory = new QLabel(tr("Output folder:"), this);
    lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
    edDirectory = new QLineEdit(this);
    edDirectory->setObjectName(QStringLiteral("edDirectory"));
    edDirectory->setReadOnly(true);
    auto* directoryLayout = new QHBoxLayout;
    directoryLayout->addWidget(lblDirectory);
    directoryLayout->addWidget(edDirectory, 1);

    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    mmoLog->setReadOnly(true);
    mmoLog->hide();

    auto* bodyLayout = new QVBoxLayout;
    bodyLayout->setContentsMargins(10, 10, 10, 10);
    bodyLayout->addLayout(directoryLayout);
    bodyLayout->addWidget(mmoLog, 1);
    bodyLayout->addStretch();

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(1, 1, 1, 1);
    formLayout->setSpacing(0);
    formLayout->addWidget(pnlTitle);
    formLayout->addLayout(bodyLayout, 1);
}

void TfrmMain::FormCreate()
{
    delete GlobalObject;
    GlobalObject = m_Global = new TGlobalObject;

    const std::string configFolder = TGlobalObject::GetSpecialFolderPath(CSIDL_COMMON_APPDATA);
    GlobalObject->SetSettingsFile(configFolder.empty() ? "tarnwick.ini" : configFolder + "tarnwick.ini");
    GlobalObject->SetCatalogFile(ProgramDataFolder() + "tarnwickformat.ini");
    GlobalObject->SetTitle("Tarnwick");
    GlobalObject->SetVersionText(" ver 3.30 ");
    GlobalObject->SetProductUrl("https://tarnwick.example.org/");
    GlobalObject->SetHelpUrl("https://tarnwick.example.org/help/");

    const QString title = ToQString(GlobalObject->Title());
    QGuiApplication::setApplicationName(title);
    setWindowTitle(ToQString(GlobalObject->Title() + GlobalObject->VersionText()).trimmed());
    setWindowIcon(TTarnwickApplication::AppIcon());
    lbl_appname->setText(title);

    EnsureSettingsFile(GlobalObject->SettingsFile(), ProgramDataFolder() + "tarnwick.ini");
    const TIniFile settings(GlobalObject->SettingsFile());
    m_SkinIndex = settings.ReadInteger(keys::kSettings, keys::kSkinIndex, 0);

    LoadPlayerLibraries();
}

void TfrmMain::LoadPlayerLibraries()
{
    TFFmpegLoader& loader = FFmpegLoader();
    if (loader.AreLibsLoaded(kPlayerLibrarySet))
        return;
    loader.SetLibraryPath(ProgramFolder() + "LibAV");
    if (!loader.LoadLibs(kPlayerLibrarySet))
        mmoLog->appendPlainText(ToQString(loader.LastError()));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_Shown) {
        m_Shown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    if (GlobalObject == nullptr)
        return;
    TIniFile settings(GlobalObject->SettingsFile());
    edDirectory->setText(ToQString(CheckOutputFolders(settings)));
    m_PreviewVolume = ReadPreviewVolume(settings);
    GlobalObject->SetVersionText(TGlobalObject::GetFileVersionText());
    lbl_appname->setText(ToQString(GlobalObject->Title() + GlobalObject->VersionText()));
}

bool TfrmMain::FormCloseQuery()
{
    return MessageService().Show("Warning", "Do you really want to exit?", TMsgIcon::Question,
                                 mbYes | mbNo) == TMsgResult::Yes;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (GlobalObject == m_Global) {
        delete GlobalObject;
        GlobalObject = nullptr;
    }
    m_Global = nullptr;
    event->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlTitle || watched == imgIcon || watched == lbl_appname) {
        if (m_TitleDrag.Handle(this, event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick
