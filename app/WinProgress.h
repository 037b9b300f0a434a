#pragma once

#include "join/ConversionRun.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace tarnwick {

class TFFmpegVCL;

// The modal window that follows a run: the picture being written, times,
// size, speed, Pause, Resume and Cancel, and what to do at the end.
// Closing it in any way stops the run and waits for it.
class TfrmProgress : public QDialog {
    Q_OBJECT

public:
    // The preview frame is the main window's; it stays valid while this window lives.
    TfrmProgress(TFFmpegVCL& engine, const QImage& lastPreviewFrame, QWidget* parent = nullptr);

    // Shows the window and starts the engine's run; returns when the window closes.
    void RunModal(int64_t runLength);
    void ShowProgress(const TProgressInfo& info, const std::string& rowCaption, const TJoinPlace& place);
    void SetPercent(int percent);
    bool OpenFolderWhenDone() const;
    bool ShutDownWhenDone() const;
    // The run has ended: the window closes.
    void EndRun();
    // What the preview image shows now.
    const QImage& ShownPicture() const { return m_Shown; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void CreateControls();
    void FormShow();
    void btnPauseClick();
    void btnResumeClick();
    void imgbtnSnapClick();
    void tmrPreviewTimer();
    void PaintPreview();

    TFFmpegVCL& m_Engine;
    const QImage& m_LastPreviewFrame;
    QImage m_Shown;
    int64_t m_RunLength = 0;
    bool m_Stopping = false;
    TRunClock m_Clock;

    QLabel* imgPreview = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblRemaining = nullptr;
    QLabel* lblSpeed = nullptr;
    QLabel* lblOutput = nullptr;
    QProgressBar* progbarFile = nullptr;
    QCheckBox* ckOpen = nullptr;
    QCheckBox* ckShutDown = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnResume = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* imgbtnSnap = nullptr;
    QTimer* tmrPreview = nullptr;
};

} // namespace tarnwick
