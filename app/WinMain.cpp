#include "app/WinMain.h"

#include "app/FileListView.h"
#include "app/FolderRules.h"
#include "app/ListSession.h"
#include "app/MainPreview.h"
#include "app/OutputOptions.h"
#include "app/QtFileNames.h"
#include "app/RunEdits.h"
#include "app/TarnwickApplication.h"
#include "app/WinAbout.h"
#include "app/WinDirectory.h"
#include "app/WinPreference.h"
#include "app/WinProgress.h"
#include "catalogue/FormatCatalogue.h"
#include "catalogue/FormatPicker.h"
#include "catalogue/WinSettings.h"
#include "core/DesktopShell.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "editing/WatermarkArt.h"
#include "editing/WinCrop.h"
#include "editing/WinTrim.h"
#include "editing/WinWaterMark.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/hooks/Bitmap24.h"
#include "media/WinFileInfo.h"
#include "ui/Icons.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <numeric>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 914;
constexpr int kClientHeight = 566;
constexpr int kTitleBarHeight = 32;
// More files than this show the adding indicator.
constexpr int kQuietAddCount = 3;

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

QString NameFilters()
{
    QStringList filters;
    for (const auto& [name, patterns] : OpenDialogFilters())
        filters << ToQString(name) + QStringLiteral(" (") + ToQString(patterns).split(u';', Qt::SkipEmptyParts).join(u' ') +
                       u')';
    return filters.join(QStringLiteral(";;"));
}

QToolButton* CommandButton(const char* name, const QString& caption, TIconId icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setIcon(ProjectIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* MenuButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("role", QStringLiteral("menubutton"));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(kClientWidth, kClientHeight);
    CreateControls();
    FormCreate();
    ConnectEngine();
}

TfrmMain::~TfrmMain()
{
    m_AddBatch.reset();
    KeepList();
    m_ListWriter.reset(); // writes what is pending
    DetachEngine();
    CCAVC.Stop(true);
    // They show the queue and the engine, which go before the base class frees children.
    delete m_Preview;
    delete frmProgress;
    delete lvFIles;
    if (GlobalObject != nullptr && GlobalObject == m_Global) {
        delete GlobalObject;
        GlobalObject = nullptr;
    }
}

void TfrmMain::CreateControls()
{
    tmrKeepList = new QTimer(this);
    tmrKeepList->setInterval(500); // a change is kept within half a second, at most twice a second
    connect(tmrKeepList, &QTimer::timeout, this, &TfrmMain::KeepList);
    CreateTitleBar();
    CreateMenus();
    CreateCommandButtons();

    lvFIles = new TFileListView(m_Queue, this);
    lvFIles->setGeometry(10, 126, 479, 329);
    connect(lvFIles, &TFileListView::FilesDropped, this, &TfrmMain::AddFiles);
    connect(lvFIles, &TFileListView::ContextMenuRequested, this, &TfrmMain::lvFIlesContextMenu);
    connect(lvFIles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        TakeSelection();
        UpdateCommands();
    });

    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    mmoLog->setReadOnly(true);
    mmoLog->hide();

    CreatePreview();
    CreateOutputRows();
    CreateAddingIndicator();

    frmProgress = new TfrmProgress(CCAVC, LastPreviewFrame, this);
    UpdateCommands();
}

void TfrmMain::CreateTitleBar()
{
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAttribute(Qt::WA_StyledBackground);
    pnlTitle->setGeometry(1, 1, kClientWidth - 2, kTitleBarHeight);

    imgIcon = new QLabel(pnlTitle);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setPixmap(TTarnwickApplication::AppIcon().pixmap(20, 20));

    lbl_appname = new QLabel(pnlTitle);
    lbl_appname->setObjectName(QStringLiteral("lbl_appname"));

    btnSmall = new QPushButton(QString(QChar(0x2013)), pnlTitle);
    btnSmall->setObjectName(QStringLiteral("btnSmall"));
    btnSmall->setToolTip(tr("Minimize"));
    btnSmall->setFocusPolicy(Qt::NoFocus);
    btnSmall->setFlat(true);
    connect(btnSmall, &QPushButton::clicked, this, &QWidget::showMinimized);

    btnClose = new QPushButton(QString(QChar(0x2715)), pnlTitle);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(tr("Close"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setFlat(true);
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
}

void TfrmMain::CreateMenus()
{
    menubtnFile = MenuButton("menubtnFile", tr("File"), this);
    menubtnEdit = MenuButton("menubtnEdit", tr("Edit"), this);
    menubtnPreference = MenuButton("menubtnPreference", tr("Preference"), this);
    menubtnHelp = MenuButton("menubtnHelp", tr("Help"), this);
    menubtnWebsite = MenuButton("menubtnWebsite", tr("Website"), this);
    int x = 6;
    for (QPushButton* button : {menubtnFile, menubtnEdit, menubtnPreference, menubtnHelp, menubtnWebsite}) {
        const int width = button->fontMetrics().horizontalAdvance(button->text()) + 24;
        button->setGeometry(x, 34, width, 24);
        x += width + 2;
    }

    mnuFile = new QMenu(this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    actFileAdd = mnuFile->addAction(tr("&Add"), this, &TfrmMain::btnAddClick);
    actFileRemove = mnuFile->addAction(tr("&Remove"), this, &TfrmMain::btnRemoveClick);
    actFileClear = mnuFile->addAction(tr("&Clear"), this, &TfrmMain::btnClearClick);
    actFileStart = mnuFile->addAction(tr("&Start"), this, &TfrmMain::btnStartClick);
    mnuFile->addSeparator();
    actFileOpenList = mnuFile->addAction(tr("&Open List..."), this, &TfrmMain::OpenList);
    actFileSaveList = mnuFile->addAction(tr("Save &List..."), this, &TfrmMain::SaveList);
    mnuFile->addSeparator();
    actFileSettings = mnuFile->addAction(tr("Se&ttings"), this, &TfrmMain::OpenSettings);
    mnuFile->addSeparator();
    actFileExit = mnuFile->addAction(tr("&Exit"), this, &QWidget::close);

    // The Edit menu is also the list's context menu.
    mnuEdit = new QMenu(this);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    actCrop = mnuEdit->addAction(tr("&Crop"), this, &TfrmMain::OpenCrop);
    actTrim = mnuEdit->addAction(tr("&Trim"), this, &TfrmMain::OpenTrim);
    actEffects = mnuEdit->addAction(tr("&Video Effect && Water Mark"), this, &TfrmMain::OpenWaterMark);
    actResetEdits = mnuEdit->addAction(tr("Reset &edits"), this, &TfrmMain::ResetRowEdits);
    BuildTransitionMenu();
    actEditSeparator = mnuEdit->addSeparator();
    actEditAdd = mnuEdit->addAction(tr("&Add"), this, &TfrmMain::btnAddClick);
    actEditRemove = mnuEdit->addAction(tr("&Remove"), this, &TfrmMain::btnRemoveClick);
    actEditClear = mnuEdit->addAction(tr("&Clear"), this, &TfrmMain::btnClearClick);
    actEditStart = mnuEdit->addAction(tr("&Start"), this, &TfrmMain::btnStartClick);
    mnuEdit->addSeparator();
    actInformation = mnuEdit->addAction(tr("Video &Infomation"), this, &TfrmMain::ShowFileInformation);
    connect(mnuEdit, &QMenu::aboutToShow, this, &TfrmMain::UpdateCommands);

    mnuHelp = new QMenu(this);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    actHelp = mnuHelp->addAction(tr("&Help"), this, [] {
        if (GlobalObject)
            DesktopShell().OpenUrl(GlobalObject->HelpUrl());
    });
    actSupport = mnuHelp->addAction(tr("&Support and Contact"), this, [] {
        if (GlobalObject)
            DesktopShell().OpenUrl(GlobalObject->ProductUrl() + "support/");
    });
    actAbout = mnuHelp->addAction(tr("&About"), this, [this] {
        if (frmAbout == nullptr)
            frmAbout = new TfrmAbout(this);
        frmAbout->exec();
    });

    connect(menubtnFile, &QPushButton::clicked, this, [this] { ShowMenuBelow(mnuFile, menubtnFile); });
    connect(menubtnEdit, &QPushButton::clicked, this, [this] { ShowMenuBelow(mnuEdit, menubtnEdit); });
    connect(menubtnHelp, &QPushButton::clicked, this, [this] { ShowMenuBelow(mnuHelp, menubtnHelp); });
    connect(menubtnPreference, &QPushButton::clicked, this, &TfrmMain::menubtnPreferenceClick);
    connect(menubtnWebsite, &QPushButton::clicked, this, [] {
        if (GlobalObject)
            DesktopShell().OpenUrl(GlobalObject->ProductUrl());
    });
}

void TfrmMain::CreateCommandButtons()
{
    btnAdd = CommandButton("btnAdd", tr("Add"), TIconId::Add, this);
    btnRemove = CommandButton("btnRemove", tr("Remove"), TIconId::Remove, this);
    btnClear = CommandButton("btnClear", tr("Clear"), TIconId::Clear, this);
    btnSettings = CommandButton("btnSettings", tr("Settings"), TIconId::Settings, this);
    btnUp = CommandButton("btnUp", tr("Up"), TIconId::MoveUp, this);
    btnDown = CommandButton("btnDown", tr("Down"), TIconId::MoveDown, this);
    btnStart = CommandButton("btnStart", tr("Start"), TIconId::Start, this);
    btnExit = CommandButton("btnExit", tr("Exit"), TIconId::Exit, this);
    int x = 10;
    for (QToolButton* button : {btnAdd, btnRemove, btnClear, btnSettings, btnUp, btnDown, btnStart, btnExit}) {
        button->setProperty("role", QStringLiteral("command"));
        // 70 wide, or as wide as a translated caption needs.
        button->ensurePolished();
        const int width = std::max(70, button->fontMetrics().horizontalAdvance(button->text()) + 12);
        button->setGeometry(x, 62, width, 58);
        x += width + 4;
    }
    connect(btnSettings, &QToolButton::clicked, this, &TfrmMain::OpenSettings);
    connect(btnAdd, &QToolButton::clicked, this, &TfrmMain::btnAddClick);
    connect(btnRemove, &QToolButton::clicked, this, &TfrmMain::btnRemoveClick);
    connect(btnClear, &QToolButton::clicked, this, &TfrmMain::btnClearClick);
    connect(btnUp, &QToolButton::clicked, this, &TfrmMain::btnUpClick);
    connect(btnDown, &QToolButton::clicked, this, &TfrmMain::btnDownClick);
    connect(btnStart, &QToolButton::clicked, this, &TfrmMain::btnStartClick);
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
}

void TfrmMain::CreatePreview()
{
    TMainPreview::THost host;
    host.Window = this;
    host.Queue = &m_Queue;
    host.Log = mmoLog;
    host.SelectRow = [this](int row) {
        m_Queue.SelectOnly(row);
        RefreshList();
        lvFIles->setFocus();
    };
    host.Add = [this] { btnAddClick(); };
    host.SettingsFile = [] { return GlobalObject ? GlobalObject->SettingsFile() : std::string(); };
    m_Preview = new TMainPreview(host);
    connect(lvFIles, &QAbstractItemView::clicked, this, [this] {
        TakeSelection();
        m_Preview->UpdateNeighbours();
    });
    connect(lvFIles, &QAbstractItemView::doubleClicked, this, [this] {
        TakeSelection();
        if (m_Queue.HasSelectedRow())
            m_Preview->Play();
    });
}

void TfrmMain::CreateOutputRows()
{
    auto* lblFormat = new QLabel(tr("Output Format:"), this);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    lblFormat->setGeometry(10, 468, 112, 26);
    const auto settingsFile = [] { return GlobalObject != nullptr ? GlobalObject->SettingsFile() : std::string(); };
    m_FormatPicker =
        new TFormatPicker(TFormatPicker::TMode::MainWindow, this, QRect(124, 468, 508, 26), settingsFile);
    edt1 = m_FormatPicker->Edit();
    imgbtn1 = m_FormatPicker->Button();
    btnOptions = new QPushButton(tr("Settings"), this);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->setGeometry(666, 468, 96, 26);
    connect(btnOptions, &QPushButton::clicked, this, &TfrmMain::btnOptionsClick);

    auto* lblDirectory = new QLabel(tr("Output Directory:"), this);
    lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory->setGeometry(10, 502, 112, 26);
    edDirectory = new QLineEdit(this);
    edDirectory->setObjectName(QStringLiteral("edDirectory"));
    edDirectory->setReadOnly(true);
    btnBrows = new QPushButton(tr("Browse"), this);
    btnBrows->setObjectName(QStringLiteral("btnBrows"));
    connect(btnBrows, &QPushButton::clicked, this, &TfrmMain::btnBrowsClick);
    btnOpen = new QPushButton(tr("Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    connect(btnOpen, &QPushButton::clicked, this, &TfrmMain::btnOpenClick);
    // The buttons end where the settings button does; a translated caption wider than
    // the usual button takes its room from the folder field.
    const auto neededWidth = [](QPushButton* button, int usual) {
        button->ensurePolished();
        return std::max(usual, button->fontMetrics().horizontalAdvance(button->text()) + 16);
    };
    const int openWidth = neededWidth(btnOpen, 60), browseWidth = neededWidth(btnBrows, 62);
    btnOpen->setGeometry(762 - openWidth, 502, openWidth, 26);
    btnBrows->setGeometry(btnOpen->x() - 4 - browseWidth, 502, browseWidth, 26);
    edDirectory->setGeometry(124, 502, btnBrows->x() - 4 - 124, 26);

    btnStartBelow = new QToolButton(this);
    btnStartBelow->setObjectName(QStringLiteral("btnStartBelow"));
    btnStartBelow->setText(tr("Start"));
    btnStartBelow->setIcon(ProjectIcon(TIconId::Start));
    btnStartBelow->setIconSize(QSize(36, 36));
    btnStartBelow->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnStartBelow->setGeometry(776, 466, 128, 62);
    btnStartBelow->setFocusPolicy(Qt::NoFocus);
    connect(btnStartBelow, &QToolButton::clicked, this, &TfrmMain::btnStartClick);
}

void TfrmMain::CreateAddingIndicator()
{
    pnlAdding = new QWidget(this);
    pnlAdding->setObjectName(QStringLiteral("pnlAdding"));
    pnlAdding->setGeometry(10, 536, 479, 24);
    lblAdding = new QLabel(pnlAdding);
    lblAdding->setObjectName(QStringLiteral("lblAdding"));
    barAdding = new QProgressBar(pnlAdding);
    barAdding->setObjectName(QStringLiteral("barAdding"));
    barAdding->setTextVisible(false);
    btnAddingCancel = new QPushButton(tr("Cancel"), pnlAdding);
    btnAddingCancel->setObjectName(QStringLiteral("btnAddingCancel"));
    auto* layout = new QHBoxLayout(pnlAdding);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblAdding);
    layout->addWidget(barAdding, 1);
    layout->addWidget(btnAddingCancel);
    connect(btnAddingCancel, &QPushButton::clicked, this, [this] {
        if (m_AddBatch)
            m_AddBatch->Cancel();
    });
    pnlAdding->hide();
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

    // Start-up problems with the settings or the catalogue are told once, before the window shows.
    const TSettingsStart start =
        PrepareSettingsFile(GlobalObject->SettingsFile(), ProgramDataFolder() + "tarnwick.ini", SessionFolder());
    GlobalObject->SetSettingsFile(start.FileToUse);
    for (const std::string& problem : {start.Problem, CatalogueProblem(GlobalObject->CatalogFile())})
        if (!problem.empty())
            MessageService().Show("Warning", problem, TMsgIcon::Warning, mbOk);
    const TIniFile settings(GlobalObject->SettingsFile());
    m_SkinIndex = settings.ReadInteger(keys::kSettings, keys::kSkinIndex, 0);
    m_AddFolder = FileNameText(UserProfileFolder());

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

void TfrmMain::ConnectEngine()
{
    CCAVC.SetPreviewBitmap(true);
    CCAVC.OnProgress = [this](TCustomFFmpegVCL*, PProgressInfo info) { CCAVCProgress(*info); };
    // On the engine's worker, with the frame's bitmap locked; only called when a row changes its picture.
    CCAVC.OnCustomHook = [this](TCustomFFmpegVCL*, PHookInfo info) { m_Run.Effects.Apply(*info); };
    CCAVC.OnCustomHookArea = [this](TCustomFFmpegVCL*, THookArea& area) { m_Run.Effects.NarrowArea(area); };
    CCAVC.OnPreviewBitmap = [this](TCustomFFmpegVCL*, const TPreviewInfo& info) { CCAVCPreviewBitmap(info); };
    // Reports arrive on the engine's short-lived threads; queued calls keep
    // their order (the task's end first, then the end of all).
    CCAVC.OnTerminate = [this](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        QMetaObject::invokeMethod(this, [this, info] { CCAVCTerminate(info); }, Qt::QueuedConnection);
    };
}

void TfrmMain::DetachEngine()
{
    CCAVC.OnCustomHook = nullptr;
    CCAVC.OnCustomHookArea = nullptr;
    CCAVC.OnProgress = nullptr;
    CCAVC.OnPreviewBitmap = nullptr;
    CCAVC.OnTerminate = nullptr;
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
    edDirectory->setText(FileNameText(CheckOutputFolders(settings)));
    m_PreviewVolume = ReadPreviewVolume(settings);
    m_Preview->Restore();
    GlobalObject->SetVersionText(TGlobalObject::GetFileVersionText());
    lbl_appname->setText(ToQString(GlobalObject->Title() + GlobalObject->VersionText()));
    ShowFormatName();
}

void TfrmMain::ShowFormatName() { m_FormatPicker->FillProfileList(); }

void TfrmMain::ShowMenuBelow(QMenu* menu, QWidget* button)
{
    UpdateCommands();
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TfrmMain::lvFIlesContextMenu(const QPoint& globalPos)
{
    TakeSelection();
    UpdateCommands();
    mnuEdit->popup(globalPos);
}

void TfrmMain::TakeSelection() { m_Queue.SetSelected(lvFIles->SelectedRows()); }

void TfrmMain::RefreshList()
{
    // The view's own selection signals must not overwrite the queue's while it reloads.
    const QSignalBlocker blocker(lvFIles->selectionModel());
    lvFIles->Reload();
    UpdateCommands();
}

void TfrmMain::UpdateCommands()
{
    // Nothing changes the list while a run or an Add is going on.
    const bool idle = !m_Running && !m_AddBatch;
    const bool rows = !m_Queue.Empty();
    const bool rowSelected = rows && m_Queue.HasSelectedRow();
    btnAdd->setEnabled(idle);
    btnRemove->setEnabled(idle && rows);
    btnClear->setEnabled(idle && rows);
    btnStart->setEnabled(idle && rows);
    btnStartBelow->setEnabled(idle && rows);
    btnUp->setEnabled(idle && m_Queue.CanMoveUp());
    btnDown->setEnabled(idle && m_Queue.CanMoveDown());
    actFileAdd->setEnabled(idle);
    actFileRemove->setEnabled(idle && rows);
    actFileClear->setEnabled(idle && rows);
    actFileStart->setEnabled(idle && rows);
    actFileOpenList->setEnabled(idle);
    actFileSaveList->setEnabled(!m_AddBatch);
    actEditAdd->setEnabled(idle);
    // The list's menu acts on a selected row.
    for (QAction* action : {actEditRemove, actEditClear, actEditStart, actInformation})
        action->setEnabled(idle && rowSelected);
    for (QAction* action : {actCrop, actTrim, actEffects})
        action->setEnabled(idle && rowSelected);
    actResetEdits->setEnabled(idle && rowSelected && HasEdits(*m_Queue.Row(m_Queue.FirstSelected()).Record));
    mnuTransition->menuAction()->setEnabled(idle && rowSelected);
}

// "Transition to next": the kind for the selected rows' joins into the file after them, and its length.
void TfrmMain::BuildTransitionMenu()
{
    mnuTransition = mnuEdit->addMenu(tr("Transition to &next"));
    mnuTransition->setObjectName(QStringLiteral("mnuTransition"));
    auto* kinds = new QActionGroup(mnuTransition);
    for (const auto& [text, choice] :
         {std::pair{QT_TR_NOOP("As in the &preferences"), TTransitionChoice::AsPreferred},
          std::pair{QT_TR_NOOP("&None"), TTransitionChoice::None},
          std::pair{QT_TR_NOOP("&Fade through black"), TTransitionChoice::Fade},
          std::pair{QT_TR_NOOP("&Dissolve"), TTransitionChoice::Dissolve}}) {
        QAction* action = mnuTransition->addAction(tr(text), this,
                                                   [this, choice] { ChooseRowTransition(choice); });
        action->setCheckable(true);
        action->setData(static_cast<int>(choice));
        kinds->addAction(action);
    }
    mnuTransition->addSeparator();
    auto* lengths = new QActionGroup(mnuTransition);
    for (const double seconds : kTransitionLengths) {
        QAction* action = mnuTransition->addAction(tr("%1 s").arg(seconds), this,
                                                   [this, seconds] { ChooseRowTransitionLength(seconds); });
        action->setCheckable(true);
        action->setData(seconds);
        lengths->addAction(action);
    }
    connect(mnuTransition, &QMenu::aboutToShow, this, &TfrmMain::ShowRowTransition);
}

// The menu shows the first selected row's choice; a length only for its own fade or dissolve.
void TfrmMain::ShowRowTransition()
{
    const int row = m_Queue.FirstSelected();
    if (row < 0)
        return;
    const TlvFilesRecord& record = *m_Queue.Row(row).Record;
    const TTransitionChoice choice = TransitionChoiceOf(record);
    const bool ownLength = choice == TTransitionChoice::Fade || choice == TTransitionChoice::Dissolve;
    const double seconds = TransitionOf(record, {}).Seconds;
    for (QAction* action : mnuTransition->actions()) {
        if (action->isSeparator())
            continue;
        if (action->data().typeId() == QMetaType::Int) {
            action->setChecked(action->data().toInt() == static_cast<int>(choice));
        } else {
            action->setEnabled(ownLength);
            action->setChecked(ownLength && action->data().toDouble() == seconds);
        }
    }
}

void TfrmMain::ChooseRowTransition(TTransitionChoice choice)
{
    EditSelectedRows([choice](TlvFilesRecord& record) { ChooseTransition(record, choice); });
}

void TfrmMain::ChooseRowTransitionLength(double seconds)
{
    EditSelectedRows([seconds](TlvFilesRecord& record) { ChooseTransitionLength(record, seconds); });
}

void TfrmMain::EditSelectedRows(const std::function<void(TlvFilesRecord&)>& edit)
{
    if (m_Running)
        return;
    TakeSelection();
    for (const int row : m_Queue.SelectedRows())
        edit(*m_Queue.Row(row).Record);
    EditsChanged();
}

// The open dialog's files, with the typed names its filter would leave out.
std::vector<std::string> TfrmMain::ChooseFiles()
{
    QFileDialog dialog(this, tr("Open"), m_AddFolder, NameFilters());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    std::vector<std::string> chosen, typed;
    for (const QString& name : dialog.selectedFiles())
        chosen.push_back(FileNameBytes(name));
    if (const auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        typed = TypedFileNames(FileNameBytes(box->text()), FileNameBytes(dialog.directory().absolutePath()));
    return TypedAndChosenFiles(typed, chosen);
}

void TfrmMain::btnAddClick()
{
    if (m_Running || m_AddBatch)
        return;
    std::vector<std::string> names;
    if (m_FileChooser) {
        names = m_FileChooser();
    } else {
        names = ChooseFiles();
        if (!names.empty())
            m_AddFolder = QFileInfo(FileNameText(names.front())).absolutePath();
    }
    // Folders picked in the dialog are skipped; the probe tells them apart.
    AddFiles(names);
}

void TfrmMain::AddFiles(const std::vector<std::string>& paths)
{
    if (m_Running || m_AddBatch || paths.empty())
        return;
    if (!CCAVC.LoadLibraries(ProgramFolder() + "LibAV"))
        return; // the loader's error was logged at start
    CCAVC.ClearTasks();
    const TIniFile settings(GlobalObject->SettingsFile());
    const int code = settings.ReadInteger(keys::kSettings, keys::kFormatCode, 1);
    m_AddExtension = TFormatCatalogue(GlobalObject->CatalogFile()).FileExt(code);
    m_AddZoom = ProfileZoom(settings, code);

    // A file already in the list, or named twice, is not added again.
    std::vector<std::string> fresh;
    for (const std::string& path : ExpandDroppedPaths(paths))
        if (!m_Queue.Contains(path) && std::find(fresh.begin(), fresh.end(), path) == fresh.end())
            fresh.push_back(path);
    if (fresh.empty())
        return;
    m_AddFailures.clear();
    m_AddDone = 0;
    barAdding->setRange(0, static_cast<int>(fresh.size()));
    m_AddBatch = std::make_unique<TProbeBatch>(
        fresh,
        [this](const TProbeOutcome& outcome) {
            QMetaObject::invokeMethod(this, [this, outcome] { AddOutcome(outcome); }, Qt::QueuedConnection);
        },
        [this] { QMetaObject::invokeMethod(this, [this] { FinishAdding(); }, Qt::QueuedConnection); });
    ShowAddingProgress();
    pnlAdding->setVisible(m_AddBatch->Total() > kQuietAddCount);
    UpdateCommands();
}

void TfrmMain::OpenFiles(const std::vector<std::string>& paths)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    QueueFiles(paths);
}

void TfrmMain::QueueFiles(const std::vector<std::string>& paths)
{
    m_PendingFiles.insert(m_PendingFiles.end(), paths.begin(), paths.end());
    AddPendingFiles();
}

void TfrmMain::AddPendingFiles()
{
    if (m_Running || m_AddBatch || m_PendingFiles.empty())
        return;
    AddFiles(std::exchange(m_PendingFiles, {}));
}

std::string TfrmMain::CurrentListText()
{
    if (!m_SettingsView)
        m_SettingsView = std::make_unique<TIniFile>(GlobalObject->SettingsFile(), true);
    return ListDocumentText(CurrentListDocument(*m_SettingsView), "");
}

TListDocument TfrmMain::CurrentListDocument(const TIniFile& settings) const
{
    TListDocument document = ListDocumentOf(m_Queue, settings);
    document.Read = m_ListRead;
    return document;
}

std::string TfrmMain::ChooseListFile(bool save)
{
    if (m_ListFileChooser)
        return m_ListFileChooser(save);
    const QString start = m_ListFile.Path().empty() ? m_AddFolder : FileNameText(m_ListFile.Path());
    const QString filter = tr("Tarnwick lists (*.tarnwick)");
    const QString chosen = save ? QFileDialog::getSaveFileName(this, tr("Save List"), start, filter)
                                : QFileDialog::getOpenFileName(this, tr("Open List"), start, filter);
    return FileNameBytes(chosen);
}

bool TfrmMain::SaveList()
{
    if (m_AddBatch)
        return false;
    const std::string chosen = ChooseListFile(true);
    return !chosen.empty() && SaveListTo(WithListExtension(chosen));
}

bool TfrmMain::SaveListTo(const std::string& path)
{
    const TListDocument document = CurrentListDocument(TIniFile(GlobalObject->SettingsFile(), true));
    if (const std::string error = SaveListFile(path, document); !error.empty()) {
        MessageService().Show("Error",
                              tr("The list could not be saved to %1: %2.")
                                  .arg(FileNameText(path), QString::fromStdString(error))
                                  .toStdString(),
                              TMsgIcon::Error, mbOk);
        return false;
    }
    m_ListFile.Remember(path, CurrentListText());
    return true;
}

bool TfrmMain::ConfirmListChange(const QString& question)
{
    if (!m_ListFile.Unsaved(CurrentListText(), m_Queue.Empty()))
        return true;
    switch (MessageService().Show("Warning", question.toStdString(), TMsgIcon::Question, mbYes | mbNo | mbCancel)) {
    case TMsgResult::Yes:
        return m_ListFile.Path().empty() ? SaveList() : SaveListTo(m_ListFile.Path());
    case TMsgResult::No:
        return true;
    default:
        return false;
    }
}

void TfrmMain::OpenList()
{
    if (m_Running || m_AddBatch)
        return;
    if (!ConfirmListChange(tr("The list has changes that are not saved in a list file.\nSave them before "
                              "another list is opened?")))
        return;
    const std::string path = ChooseListFile(false);
    if (path.empty())
        return;
    const TListReading reading = ReadListFile(path);
    if (!reading.Document) {
        MessageService().Show("Warning",
                              tr("%1 could not be opened: %2.")
                                  .arg(FileNameText(path), QString::fromStdString(reading.Error))
                                  .toStdString(),
                              TMsgIcon::Warning, mbOk);
        return;
    }
    if (!reading.Skipped.empty()) {
        QString skipped;
        for (const std::string& entry : reading.Skipped)
            skipped += QStringLiteral("\n") + QString::fromStdString(entry);
        MessageService().Show("Warning",
                              tr("Some entries of %1 were left out:%2").arg(FileNameText(path), skipped).toStdString(),
                              TMsgIcon::Warning, mbOk);
    }
    ApplyListDocument(path, *reading.Document);
}

void TfrmMain::ApplyListDocument(const std::string& path, const TListDocument& document)
{
    ClearList();
    try {
        TIniFile settings(GlobalObject->SettingsFile());
        ChooseDocumentProfile(document, settings);
    } catch (const EIniFileException& error) {
        MessageService().Show("Error", error.what(), TMsgIcon::Error, mbOk);
    }
    ShowFormatName();
    m_ListRead = document.Read;
    std::vector<std::string> paths;
    for (const TListFile& file : document.Files)
        if (m_Restoring.emplace(file.Record.SourceFile, file).second)
            paths.push_back(file.Record.SourceFile);
    // The list is the file's once its files are back.
    m_OpeningList = path;
    if (paths.empty())
        m_ListFile.Remember(std::exchange(m_OpeningList, {}), CurrentListText());
    QueueFiles(paths);
}

void TfrmMain::RestoreKeptList()
{
    const std::string file = SessionListFile();
    m_ListWriter = std::make_unique<TBackgroundFileWriter>(file);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const TListReading reading = in ? ReadListDocument(text.str(), "") : TListReading{};
    if (!reading.Document) {
        if (in)
            MessageService().Show("Warning",
                                  tr("The list of your last session could not be read: %1.\n%2 is kept as it is "
                                     "until you change the list.")
                                      .arg(QString::fromStdString(reading.Error), FileNameText(file))
                                      .toStdString(),
                                  TMsgIcon::Warning, mbOk);
        m_KeptText = CurrentListText();
        tmrKeepList->start();
        return;
    }
    m_KeptText = text.str();
    m_ListRead = reading.Document->Read;
    std::vector<std::string> paths;
    for (const TListFile& kept : reading.Document->Files)
        if (m_Restoring.emplace(kept.Record.SourceFile, kept).second)
            paths.push_back(kept.Record.SourceFile);
    QueueFiles(paths);
    tmrKeepList->start();
}

void TfrmMain::KeepList()
{
    // While a kept list comes back, the file holds more than the window.
    if (!m_ListWriter || Adding() || !m_Restoring.empty())
        return;
    const std::string text = CurrentListText();
    if (text == m_KeptText)
        return;
    m_KeptText = text;
    m_ListWriter->Offer(text);
}

void TfrmMain::RestoreRow(const TProbeOutcome& outcome, const TListFile& kept)
{
    auto record = std::make_unique<TlvFilesRecord>(kept.Record);
    if (outcome.Kind == TProbeOutcome::Probed)
        record->DurationSec = static_cast<int>(outcome.DurationUs / 1000000);
    const int index = m_Queue.Append(std::move(record));
    TFileRow& row = m_Queue.Row(index);
    row.Picture = outcome.Picture;
    row.ReadObject = kept.Read;
    row.ReadWatermarks = kept.ReadWatermarks;
    row.Checked = kept.Ticked && outcome.Kind == TProbeOutcome::Probed;
    if (outcome.Kind != TProbeOutcome::Probed) {
        row.Missing = outcome.Reason.empty() ? "it is not a file" : outcome.Reason;
        m_RestoredMissing.push_back(outcome.Path + " (" + row.Missing + ")");
    }
    m_Queue.SelectOnly(0);
    RefreshList();
}

void TfrmMain::AddOutcome(const TProbeOutcome& outcome)
{
    ++m_AddDone;
    ShowAddingProgress();
    if (const auto kept = m_Restoring.find(outcome.Path); kept != m_Restoring.end()) {
        if (!m_Queue.Contains(outcome.Path))
            RestoreRow(outcome, kept->second);
        m_Restoring.erase(kept);
        return;
    }
    if (outcome.Kind == TProbeOutcome::Failed)
        m_AddFailures.push_back(outcome);
    if (outcome.Kind != TProbeOutcome::Probed || m_Queue.Contains(outcome.Path))
        return;
    auto record = std::make_unique<TlvFilesRecord>();
    record->SourceFile = outcome.Path;
    record->DurationSec = static_cast<int>(outcome.DurationUs / 1000000);
    record->ZoomMode = m_AddZoom;
    const TOutputOptionsBuilder builder(GlobalObject->SettingsFile(), GlobalObject->CatalogFile(), MessageService());
    record->DestFile = builder.MakeOutputName(outcome.Path, "_ipod." + m_AddExtension);
    m_Queue.Row(m_Queue.Append(std::move(record))).Picture = outcome.Picture;
    m_Queue.SelectOnly(0);
    RefreshList();
    lvFIles->setFocus();
}

void TfrmMain::ShowAddingProgress()
{
    if (!m_AddBatch)
        return;
    lblAdding->setText(tr("Adding files... %1 of %2").arg(m_AddDone).arg(m_AddBatch->Total()));
    barAdding->setValue(m_AddDone);
}

void TfrmMain::FinishAdding()
{
    m_AddBatch.reset();
    m_Restoring.clear();
    if (!m_OpeningList.empty())
        m_ListFile.Remember(std::exchange(m_OpeningList, {}), CurrentListText());
    pnlAdding->hide();
    UpdateCommands();
    if (!m_AddFailures.empty()) {
        const std::vector<TProbeOutcome> failures = std::move(m_AddFailures);
        m_AddFailures.clear();
        MessageService().Show("Warning", AddFailuresText(failures), TMsgIcon::Warning, mbOk);
    }
    if (!m_RestoredMissing.empty()) {
        QString missing;
        for (const std::string& file : std::exchange(m_RestoredMissing, {}))
            missing += QStringLiteral("\n") + FileNameText(file);
        MessageService().Show(
            "Warning",
            tr("These files of the list cannot be used; they stay in it, greyed, and cannot be ticked:%1")
                .arg(missing)
                .toStdString(),
            TMsgIcon::Warning, mbOk);
    }
    m_Preview->FilesAdded();
    MeasureInBackground(AllRows());
    QMetaObject::invokeMethod(this, &TfrmMain::AddPendingFiles, Qt::QueuedConnection);
}

void TfrmMain::btnRemoveClick()
{
    if (m_Running)
        return;
    TakeSelection();
    if (!m_Queue.RemoveFirstSelected())
        return;
    if (m_Queue.Empty())
        m_Preview->Stop();
    RefreshList();
}

void TfrmMain::btnClearClick()
{
    if (m_Running || m_Queue.Empty())
        return;
    if (!ConfirmListChange(tr("The list has changes that are not saved in a list file.\nSave them before the "
                              "list is cleared?")))
        return;
    ClearList();
}

// A new, empty list that no file holds.
void TfrmMain::ClearList()
{
    CCAVC.ClearTasks();
    m_Preview->Stop();
    m_Queue.Clear();
    m_ListFile.Forget();
    m_ListRead = TJsonValue();
    RefreshList();
}

void TfrmMain::btnUpClick()
{
    TakeSelection();
    if (!m_Running && m_Queue.MoveUp())
        RefreshList();
}

void TfrmMain::btnDownClick()
{
    TakeSelection();
    if (!m_Running && m_Queue.MoveDown())
        RefreshList();
}

void TfrmMain::btnOpenClick()
{
    if (GlobalObject == nullptr)
        return;
    const TIniFile settings(GlobalObject->SettingsFile());
    DesktopShell().OpenFolder(settings.ReadString(keys::kSettings, keys::kOutPutDir, DefaultOutputFolder()));
}

std::string TfrmMain::ChooseFolder()
{
    if (m_FolderChooser)
        return m_FolderChooser();
    if (fmDirectory == nullptr)
        fmDirectory = new TfmDirectory(this);
    return fmDirectory->Execute();
}

void TfrmMain::btnBrowsClick()
{
    if (GlobalObject == nullptr)
        return;
    const std::string chosen = ChooseFolder();
    TIniFile settings(GlobalObject->SettingsFile());
    const std::string shown =
        ApplyChosenFolder(settings, keys::kOutPutDir, FileNameBytes(edDirectory->text()), chosen, MessageService());
    edDirectory->setText(FileNameText(shown));
}

void TfrmMain::menubtnPreferenceClick()
{
    if (GlobalObject == nullptr)
        return;
    if (frmPreference == nullptr) {
        frmPreference = new TfrmPreference(GlobalObject->SettingsFile(), this);
        // One chooser for both callers.
        frmPreference->SetFolderChooser([this] { return ChooseFolder(); });
    }
    if (frmPreference->Execute())
        MeasureInBackground(AllRows());
}

std::vector<int> TfrmMain::AllRows() const
{
    std::vector<int> rows(static_cast<size_t>(m_Queue.Count()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// With even loudness on, the rows' files are measured while the user works, so that Start need not wait.
void TfrmMain::MeasureInBackground(const std::vector<int>& rows)
{
    if (GlobalObject == nullptr ||
        TIniFile(GlobalObject->SettingsFile()).ReadInteger(keys::kSettings, keys::kLoudness, 0) == 0)
        return;
    std::vector<TlvFilesRecord> records;
    for (const int row : rows)
        records.push_back(*m_Queue.Row(row).Record);
    m_BackgroundLoudness.Add(records);
}

void TfrmMain::ShowFileInformation()
{
    TakeSelection();
    const int row = m_Queue.FirstSelected();
    if (row < 0)
        return;
    if (frmFileInfo == nullptr)
        frmFileInfo = new TfrmFileInfo(this);
    frmFileInfo->ShowFile(m_Queue.Row(row).Caption);
}

// The dialogs play the file themselves: the preview stops first.
TlvFilesRecord* TfrmMain::RecordToEdit()
{
    TakeSelection();
    const int row = m_Queue.FirstSelected();
    if (row < 0 || m_Running || GlobalObject == nullptr)
        return nullptr;
    m_Preview->Stop();
    return m_Queue.Row(row).Record.get();
}

void TfrmMain::OpenTrim()
{
    TlvFilesRecord* record = RecordToEdit();
    if (record == nullptr)
        return;
    if (frmTrim == nullptr)
        frmTrim = new TfrmTrim(this);
    if (frmTrim->Edit(*record, GlobalObject->SettingsFile()))
        EditsChanged();
}

void TfrmMain::OpenCrop()
{
    TlvFilesRecord* record = RecordToEdit();
    if (record == nullptr)
        return;
    // A fresh dialog for every use: nothing of the last one is kept.
    TfrmCrop dialog(this);
    if (dialog.Edit(*record, GlobalObject->SettingsFile()))
        EditsChanged();
}

void TfrmMain::OpenWaterMark()
{
    TlvFilesRecord* record = RecordToEdit();
    if (record == nullptr)
        return;
    TfrmWaterMark dialog(this);
    if (dialog.Edit(*record, GlobalObject->SettingsFile()))
        EditsChanged();
}

void TfrmMain::ResetRowEdits()
{
    TakeSelection();
    const int row = m_Queue.FirstSelected();
    if (row < 0 || m_Running || GlobalObject == nullptr)
        return;
    const TIniFile settings(GlobalObject->SettingsFile());
    const int code = settings.ReadInteger(keys::kSettings, keys::kFormatCode, 1);
    ResetEdits(*m_Queue.Row(row).Record, ProfileZoom(settings, code));
    EditsChanged();
}

// The selected row shows what its record now holds.
void TfrmMain::EditsChanged()
{
    const int row = m_Queue.FirstSelected();
    if (row >= 0) {
        m_Queue.Row(row).TrimmedLength = TrimmedLengthText(*m_Queue.Row(row).Record);
        MeasureInBackground({row}); // a new trim is another part to measure
    }
    RefreshList();
    UpdateCommands();
}

void TfrmMain::btnOptionsClick()
{
    // The dialog's list starts from the states this list has now.
    m_FormatPicker->SaveCategoryStates();
    OpenSettings();
}

void TfrmMain::OpenSettings()
{
    if (GlobalObject == nullptr || m_Running)
        return;
    if (frmSettings == nullptr) {
        frmSettings = new TfrmSettings([] { return GlobalObject ? GlobalObject->SettingsFile() : std::string(); },
                                       [] { return GlobalObject ? GlobalObject->CatalogFile() : std::string(); },
                                       this);
        connect(frmSettings, &TfrmSettings::Stored, this, [this] { m_FormatPicker->FillProfileList(); });
    }
    frmSettings->exec();
}

void TfrmMain::btnStartClick()
{
    if (m_Running || m_AddBatch || GlobalObject == nullptr)
        return;
    TakeSelection();
    if (!m_Queue.CheckedRows().empty())
        m_Preview->Stop();
    TPreparedRun run;
    m_BackgroundLoudness.Stop(); // what it has not measured yet, Start measures with its progress shown
    const bool ready = PrepareJoinRun(CCAVC, m_Queue, GlobalObject->SettingsFile(), GlobalObject->CatalogFile(),
                                      MessageService(), run, &m_Loudness);
    if (!ready)
        return;
    m_Run = run;
    TQtWatermarkArtist artist;
    m_Run.Effects.PrepareArt(artist);
    m_RunError.clear();
    m_RunProblems.clear();
    m_OutputWritten = false;
    LastPreviewFrame = QImage();
    SetRunning(true);
    frmProgress->RunModal(m_Run.RunLength);
    // Closed by the user or by the end of the run; the engine has stopped either way.
    if (m_Running) {
        SetRunning(false);
        CCAVC.ClearTasks();
    }
    if (!m_RunError.empty()) {
        const std::string error = m_RunError;
        m_RunError.clear();
        MessageService().Show("Warning", "The conversion failed:\n" + error, TMsgIcon::Warning, mbOk);
    }
    if (!m_RunProblems.empty())
        MessageService().Show("Warning", "The output was written, but some of the input could not be used:\n" +
                                             m_RunProblems,
                              TMsgIcon::Warning, mbOk);
    if (const std::string miss = SizeLimitMiss(m_Run.Limit); m_OutputWritten && !miss.empty())
        MessageService().Show("Warning", miss, TMsgIcon::Warning, mbOk);
    if (const std::string failures = m_Run.Effects.DrawingFailures(); !failures.empty())
        MessageService().Show("Warning",
                              "A watermark item could not be drawn; the frames it belongs on were written unchanged:\n" +
                                  failures,
                              TMsgIcon::Warning, mbOk);
}

void TfrmMain::SetRunning(bool running)
{
    m_Running = running;
    UpdateCommands();
    if (!running)
        QMetaObject::invokeMethod(this, &TfrmMain::AddPendingFiles, Qt::QueuedConnection);
}

void TfrmMain::CCAVCProgress(const TProgressInfo& info)
{
    // A join is one task (two with a first pass); its reports name the file being read.
    if (info.TaskIndex < 0 || info.TaskIndex > m_Run.FinalTask || m_Run.QueueRows.empty())
        return;
    const TJoinPlace place = m_Run.Place = JoinPlaceOf(info, static_cast<int>(m_Run.QueueRows.size()), m_Run.Place);
    for (int i = 0; i <= place.Index; ++i) {
        const int row = m_Run.QueueRows[static_cast<size_t>(i)];
        if (row >= m_Queue.Count())
            return;
        const std::string progress = std::to_string(i < place.Index ? 100 : place.FilePercent) + "%";
        if (m_Queue.Row(row).Progress != progress) {
            m_Queue.Row(row).Progress = progress;
            lvFIles->Model().RowChanged(row);
        }
    }
    const int row = m_Run.QueueRows[static_cast<size_t>(place.Index)];
    frmProgress->ShowProgress(info, m_Queue.Row(row).Caption, place);
}

void TfrmMain::CCAVCPreviewBitmap(const TPreviewInfo& info)
{
    TBitmap24* bitmap = info.Bitmap;
    if (bitmap == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return;
    std::lock_guard drawing(bitmap->DrawingLock());
    LastPreviewFrame = QImage(bitmap->Row(0), bitmap->Width(), bitmap->Height(), bitmap->Stride(),
                              QImage::Format_BGR888)
                           .copy();
}

void TfrmMain::CCAVCTerminate(const TTerminateInfo& info)
{
    if (info.TaskIndex >= 0) {
        // A first pass that ended well only leads to the second.
        if (info.TaskIndex < m_Run.FinalTask && info.Finished)
            return;
        const bool correction = !m_Run.Limit.CorrectionFile.empty();
        KeepBetterFit(m_Run.Limit, info.Finished);
        if (correction && info.ExceptionRaised) {
            // The output of the pass before stands.
            m_RunProblems += "The output could not be brought within its size limit: " + info.ExceptionMsg + "\n";
            return;
        }
        m_RunProblems = info.Problems;
        m_OutputWritten = info.Finished;
        if (info.ExceptionRaised) {
            // The rows show that this run did not make its output.
            for (const int row : m_Run.QueueRows)
                if (row < m_Queue.Count())
                    m_Queue.Row(row).Progress = "Failed";
            lvFIles->viewport()->update();
            m_RunError = info.ExceptionMsg;
        }
        return;
    }
    std::string refused;
    if (m_OutputWritten && QueueSizeCorrection(CCAVC, m_Run.Limit, refused)) {
        // The output missed its limit: its pass runs again at a corrected rate.
        m_Run.FinalTask = 0;
        CCAVC.StartTask(1);
        return;
    }
    if (!refused.empty())
        m_RunProblems += refused + "\n";
    if (m_OutputWritten)
        OutputDone();
    SetRunning(false);
    CCAVC.ClearTasks();
    RemovePassLogs(m_Run.PassLogPrefix);
    frmProgress->EndRun();
}

void TfrmMain::OutputDone()
{
    for (const int row : m_Run.QueueRows)
        if (row < m_Queue.Count())
            m_Queue.Row(row).Progress = "100%";
    lvFIles->viewport()->update();
    frmProgress->SetPercent(100);
    if (frmProgress->OpenFolderWhenDone())
        DesktopShell().OpenFolder(std::filesystem::path(m_Run.OutputFile).parent_path().string());
    if (frmProgress->ShutDownWhenDone())
        DesktopShell().PowerOff();
}

bool TfrmMain::FormCloseQuery()
{
    // A list no file holds is kept for the next start all the same; one tied to a file would leave it behind.
    if (!m_ListFile.Path().empty() && m_ListFile.Unsaved(CurrentListText(), m_Queue.Empty()))
        return ConfirmListChange(tr("The list has changes that are not saved in %1.\nSave them before exiting?")
                                     .arg(FileNameText(m_ListFile.Path())));
    return MessageService().Show("Warning", "Do you really want to exit?", TMsgIcon::Question,
                                 mbYes | mbNo) == TMsgResult::Yes;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_FormatPicker->SaveCategoryStates();
    m_Preview->Shutdown();
    m_AddBatch.reset();
    // A run stops cleanly: its output keeps what was written.
    if (frmProgress->isVisible())
        frmProgress->EndRun();
    DetachEngine();
    CCAVC.Stop(true);
    LastPreviewFrame = QImage();
    m_Run.QueueRows.clear();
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
