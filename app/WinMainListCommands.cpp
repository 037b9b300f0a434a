// The list's commands of the main window: adding, removing and moving rows, and the edits of a row.
#include "app/WinMain.h"

#include "app/FileListView.h"
#include "app/MainPreview.h"
#include "app/QtFileNames.h"
#include "catalogue/FormatCatalogue.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "editing/WinCrop.h"
#include "editing/WinTrim.h"
#include "editing/WinWaterMark.h"
#include "join/JoinTransitions.h"
#include "join/MediaAdder.h"
#include "join/OutputOptions.h"
#include "join/RunEdits.h"
#include "media/WinFileInfo.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>

#include <algorithm>
#include <numeric>

namespace tarnwick {

namespace {

// More files than this show the adding indicator.
constexpr int kQuietAddCount = 3;

// Builds the open dialog's filter string: each entry becomes "Name (p1 p2)" from its
// semicolon-separated patterns, and the entries are joined by ";;" as QFileDialog expects. For
// example, "Video" with "*.mp4;*.avi" gives "Video (*.mp4 *.avi)".
QString NameFilters()
{
    QStringList filters;
    // SkipEmptyParts drops empty patterns, so a trailing or doubled semicolon adds no blank
    // pattern.
    for (const auto& [name, patterns] : OpenDialogFilters())
        filters << QString::fromStdString(name) + QStringLiteral(" (") +
                       QString::fromStdString(patterns).split(u';', Qt::SkipEmptyParts).join(u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}

} // namespace

// Commands call this first, so the queue's selected rows match what the view shows at that moment.
// From then on the commands act on the queue, not on the view.
void TfrmMain::TakeSelection() { m_Queue.SetSelected(lvFIles->SelectedRows()); }

// The blocker lasts until the closing brace, so it covers UpdateCommands as well as the reload.
void TfrmMain::RefreshList()
{
    // The view's own selection signals must not overwrite the queue's while it reloads.
    const QSignalBlocker blocker(lvFIles->selectionModel());
    lvFIles->Reload();
    UpdateCommands();
}

// "Transition to next": the kind for the selected rows' joins into the file after them, and its length.
void TfrmMain::BuildTransitionMenu()
{
    mnuTransition = mnuEdit->addMenu(tr("Transition to &next"));
    mnuTransition->setObjectName(QStringLiteral("mnuTransition"));
    // A QActionGroup is exclusive by default, so only one kind can be ticked at a time.
    auto* kinds = new QActionGroup(mnuTransition);
    for (const auto& [text, choice] :
         {std::pair{QT_TR_NOOP("As in the &preferences"), TTransitionChoice::AsPreferred},
          std::pair{QT_TR_NOOP("&None"), TTransitionChoice::None},
          std::pair{QT_TR_NOOP("&Fade through black"), TTransitionChoice::Fade},
          std::pair{QT_TR_NOOP("&Dissolve"), TTransitionChoice::Dissolve}}) {
        QAction* action = mnuTransition->addAction(tr(text), this,
                                                   [this, choice] { ChooseRowTransition(choice); });
        action->setCheckable(true);
        // Kind actions carry an int and length actions a double. ShowRowTransition tells the two
        // apart only by this type.
        action->setData(static_cast<int>(choice));
        kinds->addAction(action);
    }
    mnuTransition->addSeparator();
    auto* lengths = new QActionGroup(mnuTransition);
    for (const double seconds : kTransitionLengths) {
        QAction* action = mnuTransition->addAction(tr("%1 s").arg(seconds), this,
                                                   [this, seconds] { ChooseRowTransitionLength(seconds); });
        action->setCheckable(true);
        // A length such as 1.0 is stored as a double and never as an Int, so it falls into
        // ShowRowTransition's else branch.
        action->setData(seconds);
        lengths->addAction(action);
    }
    // The ticks are set each time the menu opens, not when the selection changes.
    connect(mnuTransition, &QMenu::aboutToShow, this, &TfrmMain::ShowRowTransition);
}

// The menu shows the first selected row's choice; a length only for its own fade or dissolve.
void TfrmMain::ShowRowTransition()
{
    const int row = m_Queue.FirstSelected();
    // With no selected row the actions keep whatever states they last had.
    if (row < 0)
        return;
    const TlvFilesRecord& record = *m_Queue.Row(row).Record;
    const TTransitionChoice choice = TransitionChoiceOf(record);
    const bool ownLength = choice == TTransitionChoice::Fade || choice == TTransitionChoice::Dissolve;
    // This is compared exactly with each length action's value, so a length is ticked only when it
    // equals one of kTransitionLengths.
    const double seconds = TransitionOf(record, {}).Seconds;
    for (QAction* action : mnuTransition->actions()) {
        if (action->isSeparator())
            continue;
        if (action->data().typeId() == QMetaType::Int) {
            action->setChecked(action->data().toInt() == static_cast<int>(choice));
        } else {
            // For AsPreferred and None the lengths are disabled and none is ticked.
            action->setEnabled(ownLength);
            action->setChecked(ownLength && action->data().toDouble() == seconds);
        }
    }
}

void TfrmMain::ChooseRowTransition(TTransitionChoice choice)
{
    // The choice is applied to every selected row, not just the first.
    EditSelectedRows([choice](TlvFilesRecord& record) { ChooseTransition(record, choice); });
}

void TfrmMain::ChooseRowTransitionLength(double seconds)
{
    EditSelectedRows([seconds](TlvFilesRecord& record) { ChooseTransitionLength(record, seconds); });
}

void TfrmMain::EditSelectedRows(const std::function<void(TlvFilesRecord&)>& edit)
{
    // Ignored during a run. After the edits, EditsChanged refreshes the trimmed length only of the
    // first selected row.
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
    // The dialog opens in the folder of the last Add, with NameFilters' filters.
    QFileDialog dialog(this, tr("Open"), m_AddFolder, NameFilters());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The filter list shows only the names, not the pattern lists.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    std::vector<std::string> chosen, typed;
    for (const QString& name : dialog.selectedFiles())
        chosen.push_back(FileNameBytes(name));
    // When the dialog has no such child, typed stays empty and only the selected files go on.
    if (const auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        typed = TypedFileNames(FileNameBytes(box->text()), FileNameBytes(dialog.directory().absolutePath()));
    return TypedAndChosenFiles(typed, chosen);
}

void TfrmMain::btnAddClick()
{
    // Ignored during a run or while an earlier batch is still being probed.
    if (m_Running || m_AddBatch)
        return;
    std::vector<std::string> names;
    // An injected chooser replaces the dialog and leaves m_AddFolder as it was.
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
    // The format code defaults to 1. The extension and zoom are read once here and used for every
    // row of this batch in AddOutcome.
    const int code = settings.ReadInteger(keys::kSettings, keys::kFormatCode, 1);
    m_AddExtension = TFormatCatalogue(GlobalObject->CatalogFile()).FileExt(code);
    m_AddZoom = ProfileZoom(settings, code);

    // A file already in the list, or named twice, is not added again.
    std::vector<std::string> fresh;
    // ExpandDroppedPaths turns folders into their media files first, so the duplicate check
    // applies to the expanded names.
    for (const std::string& path : ExpandDroppedPaths(paths))
        if (!m_Queue.Contains(path) && std::find(fresh.begin(), fresh.end(), path) == fresh.end())
            fresh.push_back(path);
    if (fresh.empty())
        return;
    m_AddFailures.clear();
    m_AddDone = 0;
    // The bar's range is the number of fresh files; m_AddDone counts the outcomes as they come.
    barAdding->setRange(0, static_cast<int>(fresh.size()));
    // Both callbacks post to the window's thread with a queued call, whatever thread the batch
    // calls them on. So AddOutcome and FinishAdding run in the event loop.
    m_AddBatch = std::make_unique<TProbeBatch>(
        fresh,
        [this](const TProbeOutcome& outcome) {
            // The outcome is captured by value, so the posted copy outlives the callback's
            // argument.
            QMetaObject::invokeMethod(this, [this, outcome] { AddOutcome(outcome); }, Qt::QueuedConnection);
        },
        [this] { QMetaObject::invokeMethod(this, [this] { FinishAdding(); }, Qt::QueuedConnection); });
    ShowAddingProgress();
    // With kQuietAddCount at 3, a batch of 4 or more files shows the panel; 3 or fewer add without
    // it.
    pnlAdding->setVisible(m_AddBatch->Total() > kQuietAddCount);
    UpdateCommands();
}

void TfrmMain::OpenFiles(const std::vector<std::string>& paths)
{
    // A minimized window is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    QueueFiles(paths);
}

void TfrmMain::QueueFiles(const std::vector<std::string>& paths)
{
    // Files are appended even while adding is busy. AddPendingFiles then starts them at once, or
    // leaves them for the call FinishAdding posts.
    m_PendingFiles.insert(m_PendingFiles.end(), paths.begin(), paths.end());
    AddPendingFiles();
}

void TfrmMain::AddPendingFiles()
{
    if (m_Running || m_AddBatch || m_PendingFiles.empty())
        return;
    // std::exchange empties the pending list before AddFiles, so files handed over during this add
    // gather afresh.
    AddFiles(std::exchange(m_PendingFiles, {}));
}

void TfrmMain::AddOutcome(const TProbeOutcome& outcome)
{
    // Counted before any return, so the progress includes restored, failed and skipped outcomes.
    ++m_AddDone;
    ShowAddingProgress();
    // A file of a kept or opened list becomes a row whether or not its probe succeeded, carrying
    // its kept edits. Erasing the entry makes a later add of the same path an ordinary one.
    if (const auto kept = m_Restoring.find(outcome.Path); kept != m_Restoring.end()) {
        if (!m_Queue.Contains(outcome.Path))
            RestoreRow(outcome, kept->second);
        m_Restoring.erase(kept);
        return;
    }
    // Only Failed outcomes are reported; any other kind that is not Probed is dropped without a
    // message.
    if (outcome.Kind == TProbeOutcome::Failed)
        m_AddFailures.push_back(outcome);
    if (outcome.Kind != TProbeOutcome::Probed || m_Queue.Contains(outcome.Path))
        return;
    auto record = std::make_unique<TlvFilesRecord>();
    record->SourceFile = outcome.Path;
    // Microseconds are truncated to whole seconds: 90 500 000 gives 90.
    record->DurationSec = static_cast<int>(outcome.DurationUs / 1000000);
    record->ZoomMode = m_AddZoom;
    const TOutputOptionsBuilder builder(GlobalObject->SettingsFile(), GlobalObject->CatalogFile(), MessageService());
    // The extension is appended after "_ipod.", so "mp4" gives the suffix "_ipod.mp4".
    record->DestFile = builder.MakeOutputName(outcome.Path, "_ipod." + m_AddExtension);
    m_Queue.Row(m_Queue.Append(std::move(record))).Picture = outcome.Picture;
    // Row 0 is selected after every added file, not the new row.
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
    // With the batch gone and m_Restoring empty, KeepList may write again. Kept files that never
    // got an outcome are dropped here.
    m_AddBatch.reset();
    m_Restoring.clear();
    if (!m_OpeningList.empty())
        m_ListFile.Remember(std::exchange(m_OpeningList, {}), CurrentListText());
    pnlAdding->hide();
    UpdateCommands();
    if (!m_AddFailures.empty()) {
        // The failures are taken out and cleared before the message box is shown.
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
    // The call is posted, so files handed over during this batch start only after this function
    // returns.
    QMetaObject::invokeMethod(this, &TfrmMain::AddPendingFiles, Qt::QueuedConnection);
}

void TfrmMain::btnRemoveClick()
{
    if (m_Running)
        return;
    TakeSelection();
    // Only the first selected row is removed.
    if (!m_Queue.RemoveFirstSelected())
        return;
    // The preview is stopped only when the list has become empty.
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

void TfrmMain::btnUpClick()
{
    TakeSelection();
    // The selection is taken even during a run, but the move is skipped then. The list is
    // refreshed only when MoveUp reports a move.
    if (!m_Running && m_Queue.MoveUp())
        RefreshList();
}

void TfrmMain::btnDownClick()
{
    TakeSelection();
    if (!m_Running && m_Queue.MoveDown())
        RefreshList();
}

std::vector<int> TfrmMain::AllRows() const
{
    // A Count of 3 gives {0, 1, 2}.
    std::vector<int> rows(static_cast<size_t>(m_Queue.Count()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// With even loudness on, the rows' files are measured while the user works, so that Start need not wait.
void TfrmMain::MeasureInBackground(const std::vector<int>& rows)
{
    // Measuring runs only when the loudness setting is non-zero (it defaults to 0) and a global
    // object exists.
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
    // The dialog is made once, parented to this window, and reused.
    if (frmFileInfo == nullptr)
        frmFileInfo = new TfrmFileInfo(this);
    frmFileInfo->ShowFile(m_Queue.Row(row).Caption);
}

// The dialogs play the file themselves: the preview stops first.
TlvFilesRecord* TfrmMain::RecordToEdit()
{
    TakeSelection();
    const int row = m_Queue.FirstSelected();
    // A null result ends the command: nothing is selected, a run is on, or there is no global
    // object.
    if (row < 0 || m_Running || GlobalObject == nullptr)
        return nullptr;
    m_Preview->Stop();
    return m_Queue.Row(row).Record.get();
}

void TfrmMain::EditRowIn(TPlayerDialog& dialog, TlvFilesRecord& record)
{
    // The row is refreshed only when the dialog reports that it stored something.
    if (dialog.Edit(record, GlobalObject->SettingsFile()))
        EditsChanged();
}

void TfrmMain::OpenTrim()
{
    if (TlvFilesRecord* record = RecordToEdit()) {
        // Unlike crop and watermark, the trim dialog is kept across uses.
        if (frmTrim == nullptr)
            frmTrim = new TfrmTrim(this);
        EditRowIn(*frmTrim, *record);
    }
}

void TfrmMain::OpenCrop()
{
    if (TlvFilesRecord* record = RecordToEdit()) {
        // A fresh dialog for every use: nothing of the last one is kept.
        TfrmCrop dialog(this);
        EditRowIn(dialog, *record);
    }
}

void TfrmMain::OpenWaterMark()
{
    if (TlvFilesRecord* record = RecordToEdit()) {
        TfrmWaterMark dialog(this);
        EditRowIn(dialog, *record);
    }
}

void TfrmMain::ResetRowEdits()
{
    TakeSelection();
    const int row = m_Queue.FirstSelected();
    if (row < 0 || m_Running || GlobalObject == nullptr)
        return;
    const TIniFile settings(GlobalObject->SettingsFile());
    const int code = settings.ReadInteger(keys::kSettings, keys::kFormatCode, 1);
    // The edits are reset using the zoom of the profile chosen for the current format code.
    ResetEdits(*m_Queue.Row(row).Record, ProfileZoom(settings, code));
    EditsChanged();
}

// The selected row shows what its record now holds.
void TfrmMain::EditsChanged()
{
    const int row = m_Queue.FirstSelected();
    if (row >= 0) {
        // Only the first selected row's length text is updated, even after EditSelectedRows edited
        // several rows.
        m_Queue.Row(row).TrimmedLength = TrimmedLengthText(*m_Queue.Row(row).Record);
        MeasureInBackground({row}); // a new trim is another part to measure
    }
    RefreshList();
    UpdateCommands();
}

} // namespace tarnwick
