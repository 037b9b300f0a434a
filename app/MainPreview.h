#pragma once

#include "app/PreviewState.h"
#include "media/CustomPlayer.h"

#include <QObject>

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace tarnwick {

class TFileQueue;
class TPlayerView;
class TTrackBar2;

// The main window's preview: the selected row plays in the black panel, with
// play, pause, stop, previous, next, the seek and volume bars, mute and the
// snapshot. The window tells it about selection changes and runs its Stop
// before Start, Clear and the removal of the last row.
class TMainPreview : public QObject {
    Q_OBJECT

public:
    struct THost {
        QWidget* Window = nullptr;
        TFileQueue* Queue = nullptr;
        QPlainTextEdit* Log = nullptr;
        std::function<void(int row)> SelectRow; // selects and focuses one row
        std::function<void()> Add;              // runs Add (Play on an empty list)
        std::function<std::string()> SettingsFile;
    };
    explicit TMainPreview(const THost& host);
    ~TMainPreview() override;

    // Volume and mute from the settings (the window's first show).
    void Restore();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Snapshot();
    void UpdateNeighbours();
    // Add has finished: Play pressed on an empty list plays now.
    void FilesAdded();
    // Closes the player, waiting (the window closes).
    void Shutdown();

    TVAVoduri& Player() { return VAVoduri; }
    const TPreviewState& State() const { return m_State; }
    bool SeekDragging() const { return m_SeekDragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls(QWidget* window);
    void ShowButtons();
    void OpenRow(int row);
    void ResetTimes();
    void VAVoduriFileOpen(int64_t duration, int width, int height, int& screenWidth, int& screenHeight);
    void VAVoduriPosition(int64_t position);
    void VAVoduriState(TPlayState state);
    void trcVolumeChange();
    void imgbtnMuteClick();
    void ShowMute();
    void SeekToBar();

    THost m_Host;
    TVAVoduri VAVoduri;
    TPreviewState m_State;
    bool m_SeekDragging = false;
    bool m_PlayAfterAdd = false;
    bool m_Muted = false;

    TPlayerView* pan1 = nullptr;
    TTrackBar2* trcPreview = nullptr;
    TTrackBar2* trcVolume = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblPTS = nullptr;
    QToolButton* imgbtnPre = nullptr;
    QToolButton* imgbtnPlay = nullptr;
    QToolButton* imgbtnPause = nullptr;
    QToolButton* imgbtnStop = nullptr;
    QToolButton* imgbtnNext = nullptr;
    QToolButton* imgbtnSnap = nullptr;
    QToolButton* imgbtnMute = nullptr;
};

} // namespace tarnwick
