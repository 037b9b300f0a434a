// Start in the main window: the join is prepared and run, its progress shown in the rows.
#include "app/WinMain.h"

#include "app/FileListView.h"
#include "app/MainPreview.h"
#include "app/WinProgress.h"
#include "core/DesktopShell.h"
#include "core/GlobalObject.h"
#include "core/MessageService.h"
#include "editing/WatermarkArt.h"
#include "engine/hooks/Bitmap24.h"
#include "join/ConversionRun.h"

#include <QImage>

#include <filesystem>
#include <mutex>

namespace tarnwick {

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

} // namespace tarnwick
