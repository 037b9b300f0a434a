#pragma once

#include "core/TaskRecord.h"
#include "editing/PlayerControls.h"
#include "engine/hooks/Bitmap24.h"
#include "media/CustomPlayer.h"

#include <QColor>
#include <QDialog>
#include <QSize>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace tarnwick {

class TPlayerView;
class TTrackBar2;

// The track under the players' seek bars.
inline const QColor kPlayerTrack(0x20, 0x4B, 0x8B);
// How long position reports of the old place may still arrive after a seek.
inline constexpr int kSeekSettleMs = 300;

// A dialog that edits one file of the list while the file plays in it: the player and its
// controls, the modal Edit of the record, and the frames the decoding thread hands over.
//
// A dialog that attaches the player shuts it down in its own destructor (Shutdown), before its
// members go: the player's threads call into it until then.
class TPlayerDialog : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog modally for the record; true when "Ok" stored new values into it.
    bool Edit(TlvFilesRecord& record, const std::string& settingsFile);

    // Every way of closing ends here: the player is closed and let go first.
    void done(int result) override;

protected:
    // Which of the player's reports a dialog takes, besides the open and the states.
    enum TPlayerReports : unsigned { prPosition = 1, prFrames = 2 };

    // The newest frame of the decoding thread and its time.
    struct TFrame {
        TBitmap24 Bitmap;
        int64_t Time = 0;
        bool Received = false;
    };

    TPlayerDialog(QWidget* parent, const char* name, const QString& title, QSize size);

    void showEvent(QShowEvent* event) override;

    // Around the modal loop of Edit.
    virtual void BeforeModal() {}
    virtual void AfterModal() {}
    // The dialog is up for a new record.
    virtual void RecordShown() {}
    // What stops before the player is let go.
    virtual void Closing() {}

    // The player's reports; they come on the user-interface thread.
    virtual void VAVoduriFileOpen(int64_t duration, int& screenWidth, int& screenHeight);
    virtual void VAVoduriPosition(int64_t position);
    virtual void VAVoduriState(TPlayState state);
    // Asked on the decoding thread for each frame.
    virtual bool FrameWanted() const { return true; }
    virtual void imgbtnPlayClick() {}
    virtual void imgbtnPauseClick() {}
    virtual void imgbtnStopClick() {}
    virtual void btnOkClick() {}

    // Loads the player's libraries unless they are; false without them.
    bool LoadPlayerLibraries();
    void AttachPlayer(unsigned reports);
    // The player shows its pictures here.
    void SetScreen(TPlayerView* screen) { m_Screen = screen; }
    // The player draws on this screen unseen; showFrame paints the frames it hands over, every
    // interval once the frame timer runs.
    void CreateHiddenScreen(const char* name, int frameIntervalMs, const std::function<void()>& showFrame);
    // A seek bar on the panel, off until a file plays.
    void CreateSeekBar(QWidget* panel, const QRect& place);
    // The player's buttons, each clicked into its handler; without a hint there is no Stop.
    void CreatePlayerButtons(QWidget* parent, const QString& play, const QString& pause,
                             const QString& stop = QString());
    // The row of buttons at the foot, 90 wide: the dialog's own at the left, "Ok" and "Cancel".
    struct TFootRow {
        int Y, Height, LeftX, OkX, CancelX;
    };
    // Returns the left button; it and "Cancel", which rejects, never take Enter. With a close text
    // "Ok" takes Enter, and a hidden "Close" does what the title bar's button does, for closing the
    // dialog by name.
    QPushButton* CreateFootRow(const TFootRow& row, const char* leftName, const QString& left, const QString& ok,
                               const QString& cancel, const QString& close = QString());
    // The buttons, and the seek bar where seek is given; a dialog without Stop leaves it out.
    void EnablePlayer(bool play, bool pause, std::optional<bool> stop = std::nullopt,
                      std::optional<bool> seek = std::nullopt);

    // Opens the record's file; a close asked for meanwhile is carried out once the open returns.
    bool OpenRecordFile();
    // The picture's size as the file gives it, or else as the frame has it.
    QSize SourceSize(const TBitmap24& frame);
    void ResumePaused();
    // Rewound and paused, ready to play again.
    void RewindAndPause();
    // Closed, the seek bar at its start, the clocks stopped and the screen empty.
    void StopPlayer();
    // Closes the player and drops the frames; before the derived members go.
    void Shutdown();

    // The seek bar spans the bar's width for a file of m_LengthUs; setting it does not seek.
    void ResetSeekBar();
    void ShowSeekPosition(int64_t time);
    // The seek bar under the mouse; true when the event is taken.
    bool SeekBarEvent(QObject* watched, QEvent* event, int reserve);

    void StartFrameTimer();
    // Runs use on the newest frame under the lock and returns what it returns.
    template <typename F>
    auto WithFrame(F&& use)
    {
        std::lock_guard guard(m_FrameLock);
        return use(m_Frame);
    }

    // Declared first so that it goes last, after everything its threads could reach.
    TVAVoduri VAVoduri;

private:
    void KeepFrame(const TBitmap24& bitmap, int64_t time);
    void SeekToBar();

    std::mutex m_FrameLock;
    TFrame m_Frame;
    TGuardedOpen m_Open;
    bool m_ShowHandled = false;
    TPlayerView* m_Screen = nullptr;
    QTimer* m_FrameTimer = nullptr;

protected:
    TlvFilesRecord* m_Record = nullptr;
    std::string m_SettingsFile;
    bool m_Stored = false;
    bool m_Closed = false;
    int64_t m_LengthUs = 0;
    bool m_SeekArmed = false;

    TTrackBar2* trcPreview = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblPTS = nullptr;
    QToolButton* imgbtnPlay = nullptr;
    QToolButton* imgbtnpause = nullptr;
    QToolButton* imgbtnStop = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace tarnwick
