// The main window's list files: Save List, Open List, and the session list kept between runs.
#include "app/WinMain.h"

#include "app/MainPreview.h"
#include "app/QtFileNames.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/ListDocument.h"
#include "core/MessageService.h"
#include "join/ListSession.h"

#include <QFileDialog>
#include <QTimer>

#include <fstream>
#include <memory>
#include <sstream>

namespace tarnwick {

std::string TfrmMain::CurrentListText()
{
    // The read-only settings view is made on the first call and reused for every later list text.
    if (!m_SettingsView)
        m_SettingsView = std::make_unique<TIniFile>(GlobalObject->SettingsFile(), true);
    return ListDocumentText(CurrentListDocument(*m_SettingsView), "");
}

TListDocument TfrmMain::CurrentListDocument(const TIniFile& settings) const
{
    TListDocument document = ListDocumentOf(m_Queue, settings);
    // The members read from the list's document are carried over, so a save keeps what this
    // version does not know.
    document.Read = m_ListRead;
    return document;
}

std::string TfrmMain::ChooseListFile(bool save)
{
    if (m_ListFileChooser)
        return m_ListFileChooser(save);
    // The dialog starts at the list file when one is known, otherwise in the folder of the last
    // Add.
    const QString start = m_ListFile.Path().empty() ? m_AddFolder : FileNameText(m_ListFile.Path());
    const QString filter = tr("Tarnwick lists (*.tarnwick)");
    const QString chosen = save ? QFileDialog::getSaveFileName(this, tr("Save List"), start, filter)
                                : QFileDialog::getOpenFileName(this, tr("Open List"), start, filter);
    // A cancelled dialog gives an empty string, which callers treat as a cancelled choice.
    return FileNameBytes(chosen);
}

bool TfrmMain::SaveList()
{
    // Saving is refused while files are still being probed.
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
    // The text as saved is remembered, so the list counts as unsaved only after a later change.
    m_ListFile.Remember(path, CurrentListText());
    return true;
}

bool TfrmMain::ConfirmListChange(const QString& question)
{
    // Returns true without asking when nothing is unsaved.
    if (!m_ListFile.Unsaved(CurrentListText(), m_Queue.Empty()))
        return true;
    switch (MessageService().Show("Warning", question.toStdString(), TMsgIcon::Question, mbYes | mbNo | mbCancel)) {
    case TMsgResult::Yes:
        // Yes saves to the known file or asks for one. A failed or cancelled save returns false,
        // so the change is abandoned.
        return m_ListFile.Path().empty() ? SaveList() : SaveListTo(m_ListFile.Path());
    case TMsgResult::No:
        return true;
    // Cancel, or closing the box, abandons the change.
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
    // Skipped entries are reported, and the rest of the list still opens.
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
    // The old list is cleared first, so it is gone even if choosing the profile fails.
    ClearList();
    try {
        TIniFile settings(GlobalObject->SettingsFile());
        ChooseDocumentProfile(document, settings);
    } catch (const EIniFileException& error) {
        // A settings error is shown, and the list's files are still loaded.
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
    // An empty list has nothing to probe, so FinishAdding would never remember it; it is
    // remembered here instead.
    if (paths.empty())
        m_ListFile.Remember(std::exchange(m_OpeningList, {}), CurrentListText());
    QueueFiles(paths);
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

void TfrmMain::RestoreKeptList()
{
    const std::string file = SessionListFile();
    // The writer is made before the file is read, so KeepList can write once the list is back.
    m_ListWriter = std::make_unique<TBackgroundFileWriter>(file);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const TListReading reading = in ? ReadListDocument(text.str(), "") : TListReading{};
    // When the file cannot be opened, the list starts empty and no message is shown.
    if (!reading.Document) {
        if (in)
            MessageService().Show("Warning",
                                  tr("The list of your last session could not be read: %1.\n%2 is kept as it is "
                                     "until you change the list.")
                                      .arg(QString::fromStdString(reading.Error), FileNameText(file))
                                      .toStdString(),
                                  TMsgIcon::Warning, mbOk);
        // The current list's text becomes the kept text, so KeepList writes nothing until the list
        // changes, and the unreadable file stays as it is.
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
    // The timer starts in both branches.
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
    // Offer hands the text to the writer's own thread.
    m_ListWriter->Offer(text);
}

void TfrmMain::RestoreRow(const TProbeOutcome& outcome, const TListFile& kept)
{
    // The row starts from a copy of the kept record, edits included. Its kept duration stays
    // unless the probe succeeded.
    auto record = std::make_unique<TlvFilesRecord>(kept.Record);
    if (outcome.Kind == TProbeOutcome::Probed)
        record->DurationSec = static_cast<int>(outcome.DurationUs / 1000000);
    const int index = m_Queue.Append(std::move(record));
    TFileRow& row = m_Queue.Row(index);
    row.Picture = outcome.Picture;
    row.ReadObject = kept.Read;
    row.ReadWatermarks = kept.ReadWatermarks;
    // A file whose probe failed is unticked whatever the list held.
    row.Checked = kept.Ticked && outcome.Kind == TProbeOutcome::Probed;
    if (outcome.Kind != TProbeOutcome::Probed) {
        // For example, an empty reason gives the entry "/a.mp4 (it is not a file)".
        row.Missing = outcome.Reason.empty() ? "it is not a file" : outcome.Reason;
        m_RestoredMissing.push_back(outcome.Path + " (" + row.Missing + ")");
    }
    // Row 0 is selected after each restored row.
    m_Queue.SelectOnly(0);
    RefreshList();
}

} // namespace tarnwick
