// The main window itself: its controls, menus and how they are wired, showing and closing.
#include "app/WinMain.h"

#include "app/FileListView.h"
#include "app/MainPreview.h"
#include "app/QtFileNames.h"
#include "app/TarnwickApplication.h"
#include "app/WinAbout.h"
#include "app/WinDirectory.h"
#include "app/WinPreference.h"
#include "app/WinProgress.h"
#include "catalogue/FormatPicker.h"
#include "catalogue/WinSettings.h"
#include "core/DesktopShell.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "editing/WinTrim.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "join/FolderRules.h"
#include "media/WinFileInfo.h"
#include "ui/Icons.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace tarnwick {

namespace {

// These sizes fix the whole window. The title bar ends at y 33, just above the menu buttons placed
// at y 34.
constexpr int kClientWidth = 914;
constexpr int kClientHeight = 566;
constexpr int kTitleBarHeight = 32;

// No focus policy, so clicking a command button leaves keyboard focus on the file list.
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
    // The menu buttons carry the "role" value "menubutton", while the command buttons get
    // "command", so each group can be told apart by that property.
    button->setProperty("role", QStringLiteral("menubutton"));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The order matters. Controls must exist before FormCreate sets the title label and
// LoadPlayerLibraries writes to the log, and engine callbacks are attached last.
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
    // Teardown runs in this order: cancel any Add batch, keep the list, flush the writer, detach
    // the engine's callbacks so none reach this half-destroyed window, then stop the engine.
    m_AddBatch.reset();
    KeepList();
    m_ListWriter.reset(); // writes what is pending
    DetachEngine();
    CCAVC.Stop(true);
    // They show the queue and the engine, which go before the base class frees children.
    delete m_Preview;
    delete frmProgress;
    delete lvFIles;
    // Only the global object this window installed is freed. After closeEvent both pointers are
    // already null, so nothing is deleted twice.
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
    // TakeSelection copies the view's selection into the queue before UpdateCommands reads the
    // queue.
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

    // The progress window is created last, once the engine and the last preview frame it receives
    // are in place.
    frmProgress = new TfrmProgress(CCAVC, LastPreviewFrame, this);
    // The first pass sets every control's enabled state now that all of them exist.
    UpdateCommands();
}

void TfrmMain::CreateTitleBar()
{
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAttribute(Qt::WA_StyledBackground);
    // The title bar is inset by 1 pixel on each side, so it is 912 wide inside the 914-wide
    // window.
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
        // Each button is its caption's width plus 24, and the next starts 2 pixels further on. A
        // 40-pixel caption gives a 64-wide button, and the next one starts 66 further right.
        const int width = button->fontMetrics().horizontalAdvance(button->text()) + 24;
        button->setGeometry(x, 34, width, 24);
        x += width + 2;
    }

    mnuFile = new QMenu(this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // The File menu and the Edit menu call the same slots for Add, Remove, Clear and Start.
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
    // States are refreshed whenever the menu opens, including as the list's context menu.
    connect(mnuEdit, &QMenu::aboutToShow, this, &TfrmMain::UpdateCommands);

    mnuHelp = new QMenu(this);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    actHelp = mnuHelp->addAction(tr("&Help"), this, [] {
        // Each link action checks GlobalObject, which is null after the window has closed.
        if (GlobalObject)
            DesktopShell().OpenUrl(GlobalObject->HelpUrl());
    });
    actSupport = mnuHelp->addAction(tr("&Support and Contact"), this, [] {
        if (GlobalObject)
            DesktopShell().OpenUrl(GlobalObject->ProductUrl() + "support/");
    });
    actAbout = mnuHelp->addAction(tr("&About"), this, [this] {
        // The About dialog is created on first use and reused afterwards.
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
    // Selecting a row from the preview marks only that row in the queue, redraws the list and
    // moves focus back to it.
    host.SelectRow = [this](int row) {
        m_Queue.SelectOnly(row);
        RefreshList();
        lvFIles->setFocus();
    };
    host.Add = [this] { btnAddClick(); };
    host.SettingsFile = [] { return GlobalObject ? GlobalObject->SettingsFile() : std::string(); };
    m_Preview = new TMainPreview(host);
    connect(lvFIles, &QAbstractItemView::clicked, this, [this] {
        // The selection is taken into the queue before the preview updates its neighbours from it.
        TakeSelection();
        m_Preview->UpdateNeighbours();
    });
    connect(lvFIles, &QAbstractItemView::doubleClicked, this, [this] {
        TakeSelection();
        // Playing starts only when the double click left a row selected.
        if (m_Queue.HasSelectedRow())
            m_Preview->Play();
    });
}

void TfrmMain::CreateOutputRows()
{
    auto* lblFormat = new QLabel(tr("Output Format:"), this);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    lblFormat->setGeometry(10, 468, 112, 26);
    // The lambda reads GlobalObject on every call, so it follows the current object and yields an
    // empty name once that object is gone.
    const auto settingsFile = [] { return GlobalObject != nullptr ? GlobalObject->SettingsFile() : std::string(); };
    m_FormatPicker =
        new TFormatPicker(TFormatPicker::TMode::MainWindow, this, QRect(124, 468, 508, 26), settingsFile);
    // The edit and its button belong to the format picker; these fields only keep pointers to
    // them.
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
    // The Open button's right edge is the Settings button's right edge (666 + 96 = 762). With
    // usual widths, Open starts at 702, Browse at 636, and the folder field is 508 wide. A
    // 70-pixel Open caption makes Open 86 wide at 676, moves Browse to 610, and leaves the field
    // 482.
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
    // The Add progress panel lies under the file list and is hidden at start.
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
        // Cancel only asks a running Add batch to stop; without a batch it does nothing.
        if (m_AddBatch)
            m_AddBatch->Cancel();
    });
    pnlAdding->hide();
}

void TfrmMain::FormCreate()
{
    // Any earlier global object is freed and replaced. m_Global remembers this one, so close and
    // destruction free only their own.
    delete GlobalObject;
    GlobalObject = m_Global = new TGlobalObject;

    const std::string configFolder = TGlobalObject::GetSpecialFolderPath(CSIDL_COMMON_APPDATA);
    // With no common data folder, the settings file name is relative to the working folder.
    GlobalObject->SetSettingsFile(configFolder.empty() ? "tarnwick.ini" : configFolder + "tarnwick.ini");
    GlobalObject->SetCatalogFile(ProgramDataFolder() + "tarnwickformat.ini");
    GlobalObject->SetTitle("Tarnwick");
    // This version text only lasts until the first show, when FormShow replaces it with the file's
    // version text.
    GlobalObject->SetVersionText(" ver 3.30 ");
    GlobalObject->SetProductUrl("https://tarnwick.example.org/");
    GlobalObject->SetHelpUrl("https://tarnwick.example.org/help/");

    const QString title = QString::fromStdString(GlobalObject->Title());
    QGuiApplication::setApplicationName(title);
    // The joined text is trimmed, since the version text may begin or end with spaces.
    setWindowTitle(QString::fromStdString(GlobalObject->Title() + GlobalObject->VersionText()).trimmed());
    setWindowIcon(TTarnwickApplication::AppIcon());
    lbl_appname->setText(title);

    // Start-up problems with the settings or the catalogue are told once, before the window shows.
    const TSettingsStart start =
        PrepareSettingsFile(GlobalObject->SettingsFile(), ProgramDataFolder() + "tarnwick.ini", SessionFolder());
    GlobalObject->SetSettingsFile(start.FileToUse);
    // The settings problem and the catalogue problem are each shown once, in that order, and empty
    // ones are skipped.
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
    // Libraries already loaded are kept; otherwise they are loaded from the program's LibAV
    // folder.
    if (loader.AreLibsLoaded(kPlayerLibrarySet))
        return;
    loader.SetLibraryPath(ProgramFolder() + "LibAV");
    if (!loader.LoadLibs(kPlayerLibrarySet))
        mmoLog->appendPlainText(QString::fromStdString(loader.LastError()));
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
        // The report is copied into the lambda, and the queued call runs CCAVCTerminate on the
        // window's thread with that copy.
        QMetaObject::invokeMethod(this, [this, info] { CCAVCTerminate(info); }, Qt::QueuedConnection);
    };
}

void TfrmMain::DetachEngine()
{
    // All five callbacks are cleared, so stopping the engine afterwards cannot call back into the
    // window.
    CCAVC.OnCustomHook = nullptr;
    CCAVC.OnCustomHookArea = nullptr;
    CCAVC.OnProgress = nullptr;
    CCAVC.OnPreviewBitmap = nullptr;
    CCAVC.OnTerminate = nullptr;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show; restoring after a minimise does not re-read settings.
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
    // The output folder from CheckOutputFolders is shown as text in the read-only field.
    edDirectory->setText(FileNameText(CheckOutputFolders(settings)));
    m_PreviewVolume = ReadPreviewVolume(settings);
    m_Preview->Restore();
    GlobalObject->SetVersionText(TGlobalObject::GetFileVersionText());
    lbl_appname->setText(QString::fromStdString(GlobalObject->Title() + GlobalObject->VersionText()));
    ShowFormatName();
}

void TfrmMain::ShowFormatName() { m_FormatPicker->FillProfileList(); }

void TfrmMain::ShowMenuBelow(QMenu* menu, QWidget* button)
{
    UpdateCommands();
    // The menu pops up under the button's bottom-left corner, in global coordinates, after its
    // states are refreshed.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TfrmMain::lvFIlesContextMenu(const QPoint& globalPos)
{
    // The clicked selection is taken into the queue before the menu's states are worked out.
    TakeSelection();
    UpdateCommands();
    mnuEdit->popup(globalPos);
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
    // Saving the list stays possible during a run, but not while an Add is still filling it.
    actFileSaveList->setEnabled(!m_AddBatch);
    actEditAdd->setEnabled(idle);
    // The list's menu acts on a selected row.
    for (QAction* action : {actEditRemove, actEditClear, actEditStart, actInformation})
        action->setEnabled(idle && rowSelected);
    for (QAction* action : {actCrop, actTrim, actEffects})
        action->setEnabled(idle && rowSelected);
    // Short-circuit evaluation means the first selected row's record is only read when a row is
    // selected.
    actResetEdits->setEnabled(idle && rowSelected && HasEdits(*m_Queue.Row(m_Queue.FirstSelected()).Record));
    mnuTransition->menuAction()->setEnabled(idle && rowSelected);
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
    // A chooser set through m_FolderChooser replaces the dialog. Otherwise the dialog is created
    // on first use and kept.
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
    // The field's current text, as bytes, and the chosen path go to ApplyChosenFolder. Its result
    // is what the field shows, so an empty choice can still leave a folder in place.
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
    // When the preference dialog reports true, every row is measured again in the background.
    if (frmPreference->Execute())
        MeasureInBackground(AllRows());
}

void TfrmMain::btnOptionsClick()
{
    // The dialog's list starts from the states this list has now.
    m_FormatPicker->SaveCategoryStates();
    OpenSettings();
}

void TfrmMain::OpenSettings()
{
    // Settings cannot open during a run or without a global object.
    if (GlobalObject == nullptr || m_Running)
        return;
    if (frmSettings == nullptr) {
        // Both lambdas read GlobalObject at each call, so the dialog, once created, follows the
        // current object.
        frmSettings = new TfrmSettings([] { return GlobalObject ? GlobalObject->SettingsFile() : std::string(); },
                                       [] { return GlobalObject ? GlobalObject->CatalogFile() : std::string(); },
                                       this);
        // After the settings dialog stores, the format picker refills its profile list.
        connect(frmSettings, &TfrmSettings::Stored, this, [this] { m_FormatPicker->FillProfileList(); });
    }
    frmSettings->exec();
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
        // Refusing keeps the window open, and none of the shutdown below runs.
        event->ignore();
        return;
    }
    // Shutdown runs in this order: save the picker's category states, shut down the preview,
    // cancel any Add, end a visible run, detach callbacks, stop the engine, then drop the last
    // frame and the run's rows.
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
    // The global object is freed only if it is still this window's. Nulling m_Global makes the
    // destructor skip it.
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
        // Only the title-bar handles reach the drag logic; an event it reports as handled is
        // consumed, and any other event goes on to the base class.
        if (m_TitleDrag.Handle(this, event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick
