#pragma once

#include "app/LoudnessProgress.h"
#include "app/WindowDrag.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/ListDocument.h"
#include "engine/conversion/ConversionComponent.h"
#include "join/ConversionRun.h"
#include "join/FileQueue.h"
#include "join/JoinTransitions.h"
#include "join/ListSession.h"
#include "join/MediaAdder.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace tarnwick {

class TGlobalObject;
class TFileListView;
class TFormatPicker;
class TfrmProgress;
class TfrmPreference;
class TfmDirectory;
class TfrmSettings;
class TfrmAbout;
class TfrmFileInfo;
class TfrmTrim;
class TPlayerDialog;
class TMainPreview;

// The main window: fixed size, no system frame, its own title bar; the file
// list, the preview area, the output format and folder, and the commands.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    int PreviewVolume() const { return m_PreviewVolume; }

    TFileQueue& Queue() { return m_Queue; }
    TFFmpegVCL& Engine() { return CCAVC; }
    // Adds files as Add and a drop do: folders give their media files.
    void AddFiles(const std::vector<std::string>& paths);
    // Files handed over by a later start of the program: the window comes to the front and they are added,
    // once a run or an earlier add has ended.
    void OpenFiles(const std::vector<std::string>& paths);
    // Adds files once a run or an earlier add has ended.
    void QueueFiles(const std::vector<std::string>& paths);
    // Brings back the list as the user left it (the session list) and keeps it from now on: every change
    // is written to the session list within a moment.
    void RestoreKeptList();
    // Writes the list now when it changed since it was last kept.
    void KeepList();
    // "Save List...": true once the list is in a file.
    bool SaveList();
    // "Open List...": the list and its profile become the file's, after the question on unsaved changes.
    void OpenList();
    // The list file the list was last saved to or opened from; "" when none.
    const std::string& ListFile() const { return m_ListFile.Path(); }
    // Files are still being probed.
    bool Adding() const { return m_AddBatch != nullptr; }
    // Chooses the files for Add in place of the open dialog (tests, scripting).
    void SetFileChooser(std::function<std::vector<std::string>()> chooser) { m_FileChooser = std::move(chooser); }
    // Chooses the list file for Save List (save: true) and Open List in place of the file dialog; an empty
    // answer is a cancelled choice.
    void SetListFileChooser(std::function<std::string(bool save)> chooser) { m_ListFileChooser = std::move(chooser); }
    // Chooses the folder for Browse (here and in the preferences) in place of
    // the folder chooser; an empty answer is a cancelled choice.
    void SetFolderChooser(std::function<std::string()> chooser) { m_FolderChooser = std::move(chooser); }
    // Made on the first "Preference" and kept.
    TfrmPreference* PreferenceWindow() const { return frmPreference; }
    bool Running() const { return m_Running; }
    TfrmProgress* ProgressWindow() const { return frmProgress; }
    // The output file of the last Start.
    const std::string& LastOutputFile() const { return m_Run.OutputFile; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateTitleBar();
    void CreateMenus();
    void CreateCommandButtons();
    void CreatePreview();
    void CreateOutputRows();
    void CreateAddingIndicator();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void LoadPlayerLibraries();
    void ConnectEngine();
    void DetachEngine();
    void ShowFormatName();

    // Commands.
    void btnAddClick();
    std::vector<std::string> ChooseFiles();
    void btnRemoveClick();
    void btnClearClick();
    void btnUpClick();
    void btnDownClick();
    void btnStartClick();
    void OpenSettings();
    void btnOptionsClick();
    void ShowFileInformation();
    // A dialog that plays the row's file edits its record; the row shows what it stored.
    void EditRowIn(TPlayerDialog& dialog, TlvFilesRecord& record);
    void OpenTrim();
    void OpenCrop();
    void OpenWaterMark();
    void ResetRowEdits();
    void BuildTransitionMenu();
    void ShowRowTransition();
    void ChooseRowTransition(TTransitionChoice choice);
    void ChooseRowTransitionLength(double seconds);
    void EditSelectedRows(const std::function<void(TlvFilesRecord&)>& edit);
    void MeasureInBackground(const std::vector<int>& rows);
    std::vector<int> AllRows() const;
    TlvFilesRecord* RecordToEdit();
    void EditsChanged();
    void btnOpenClick();
    void btnBrowsClick();
    void menubtnPreferenceClick();
    // The shared folder chooser's answer; empty when cancelled.
    std::string ChooseFolder();
    void ShowMenuBelow(QMenu* menu, QWidget* button);
    void lvFIlesContextMenu(const QPoint& globalPos);
    void UpdateCommands();
    // The view's selection goes to the queue before a command acts on it.
    void TakeSelection();
    void RefreshList();

    // Adding.
    void AddOutcome(const TProbeOutcome& outcome);
    void FinishAdding();
    void AddPendingFiles();
    std::string CurrentListText();
    // The list's document with the members of the document it came from.
    TListDocument CurrentListDocument(const TIniFile& settings) const;
    std::string ChooseListFile(bool save);
    bool SaveListTo(const std::string& path);
    // Asks whether to save a list no file holds before the list is replaced; false when the user cancels.
    bool ConfirmListChange(const QString& question);
    void ClearList();
    void ApplyListDocument(const std::string& path, const TListDocument& document);
    // A probed file of a kept list becomes its row again, with its edits; one that cannot be read stays,
    // marked and unticked.
    void RestoreRow(const TProbeOutcome& outcome, const TListFile& kept);
    void ShowAddingProgress();

    // The run.
    void CCAVCProgress(const TProgressInfo& info);
    void CCAVCPreviewBitmap(const TPreviewInfo& info);
    void CCAVCTerminate(const TTerminateInfo& info);
    void OutputDone(); // the output is complete: the rows, the folder and the power-off
    void SetRunning(bool running);

    TFFmpegVCL CCAVC;
    TFileQueue m_Queue;

    QWidget* pnlTitle = nullptr;
    QLabel* imgIcon = nullptr;
    QLabel* lbl_appname = nullptr;
    QPushButton* btnSmall = nullptr;
    QPushButton* btnClose = nullptr;

    QPushButton* menubtnFile = nullptr;
    QPushButton* menubtnEdit = nullptr;
    QPushButton* menubtnPreference = nullptr;
    QPushButton* menubtnHelp = nullptr;
    QPushButton* menubtnWebsite = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* actFileAdd = nullptr;
    QAction* actFileRemove = nullptr;
    QAction* actFileClear = nullptr;
    QAction* actFileStart = nullptr;
    QAction* actFileOpenList = nullptr;
    QAction* actFileSaveList = nullptr;
    QAction* actFileSettings = nullptr;
    QAction* actFileExit = nullptr;
    QAction* actCrop = nullptr;
    QAction* actTrim = nullptr;
    QAction* actEffects = nullptr;
    QAction* actEditSeparator = nullptr;
    QAction* actResetEdits = nullptr;
    QMenu* mnuTransition = nullptr;
    QAction* actEditAdd = nullptr;
    QAction* actEditRemove = nullptr;
    QAction* actEditClear = nullptr;
    QAction* actEditStart = nullptr;
    QAction* actInformation = nullptr;
    QAction* actHelp = nullptr;
    QAction* actSupport = nullptr;
    QAction* actAbout = nullptr;

    QToolButton* btnAdd = nullptr;
    QToolButton* btnRemove = nullptr;
    QToolButton* btnClear = nullptr;
    QToolButton* btnSettings = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;
    QToolButton* btnStart = nullptr;
    QToolButton* btnExit = nullptr;

    TFileListView* lvFIles = nullptr;

    TMainPreview* m_Preview = nullptr; // the preview panel with its controls and player

    TFormatPicker* m_FormatPicker = nullptr;
    QLineEdit* edt1 = nullptr;
    QToolButton* imgbtn1 = nullptr;
    QPushButton* btnOptions = nullptr;
    QLineEdit* edDirectory = nullptr;
    QPushButton* btnBrows = nullptr;
    QPushButton* btnOpen = nullptr;
    QToolButton* btnStartBelow = nullptr;

    QWidget* pnlAdding = nullptr;
    QLabel* lblAdding = nullptr;
    QProgressBar* barAdding = nullptr;
    QPushButton* btnAddingCancel = nullptr;

    QPlainTextEdit* mmoLog = nullptr;
    TfrmProgress* frmProgress = nullptr;
    TfrmSettings* frmSettings = nullptr; // made on first use and kept
    TfrmAbout* frmAbout = nullptr;       // made on first use and kept
    TfrmFileInfo* frmFileInfo = nullptr; // made on first use and kept
    TfrmTrim* frmTrim = nullptr;         // made on first use and kept
    TfrmPreference* frmPreference = nullptr;
    TfmDirectory* fmDirectory = nullptr;

    TGlobalObject* m_Global = nullptr; // the application object this window made
    bool m_Shown = false;
    int m_SkinIndex = 0;
    int m_PreviewVolume = 0;
    TWindowDrag m_TitleDrag;

    std::function<std::vector<std::string>()> m_FileChooser;
    std::function<std::string()> m_FolderChooser;
    std::function<std::string(bool)> m_ListFileChooser;
    QString m_AddFolder; // where the open dialog starts: the folder of the last Add
    std::unique_ptr<TProbeBatch> m_AddBatch;
    int m_AddDone = 0;
    std::string m_AddExtension;
    std::string m_AddZoom;
    std::vector<TProbeOutcome> m_AddFailures;
    std::vector<std::string> m_RestoredMissing; // files of a kept or opened list that cannot be used, with why
    std::vector<std::string> m_PendingFiles; // handed over while the list could not take them
    // The session list: written on its own thread; the text last written or read; kept only once the
    // list it held has been brought back (or found unreadable), so that nothing is lost before.
    std::unique_ptr<TBackgroundFileWriter> m_ListWriter;
    std::string m_KeptText;
    std::map<std::string, TListFile> m_Restoring; // files of a kept list still being probed, by path
    std::unique_ptr<TIniFile> m_SettingsView;     // read-only, for the chosen profile of the kept list
    QTimer* tmrKeepList = nullptr;
    TListFileState m_ListFile;
    TJsonValue m_ListRead;      // the top of the list's document, for the members this version does not know
    std::string m_OpeningList; // the list file whose files are being probed

    bool m_Running = false;
    TPreparedRun m_Run;
    TLoudnessProgress m_Loudness{this}; // files measured once stay known while the window lives
    TBackgroundLoudness m_BackgroundLoudness{m_Loudness.Cache()};
    std::string m_RunError;
    std::string m_RunProblems; // what went wrong with the inputs without stopping the run
    bool m_OutputWritten = false; // the output's pass (or its correction) ended well
    QImage LastPreviewFrame;
};

} // namespace tarnwick
