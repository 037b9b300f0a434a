#pragma once

#include "core/TaskRecord.h"
#include "editing/TrimMarkers.h"
#include "media/CustomPlayer.h"

#include <QDialog>
#include <QPixmap>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace tarnwick {

class TPlayerView;
class TTrackBar2;

// Chooses the part of one file a run converts: the file plays in the dialog,
// two markers under it give the in- and out-point in whole seconds, and "Ok"
// stores them in the file's record. Made once and shown again for each use.
class TfrmTrim : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTrim(QWidget* parent = nullptr);
    ~TfrmTrim() override;

    // Shows the dialog modally for the record; true when "Ok" stored new values into it.
    bool Edit(TlvFilesRecord& record, const std::string& settingsFile);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateControls();
    void OpenFile();
    bool OpenPlayer();
    void ShowRecordMarkers();
    void ShowButtons();
    void ShowMarkerMove(const TMarkerMove& move);
    void ResetTimes();
    void ClosePlayer();

    void imgbtnPlayClick();
    void imgbtnpauseClick();
    void imgbtnStopClick();
    void btnOkClick();
    void btnDefaultClick();

    void VAVoduriFileOpen(int64_t duration, int& screenWidth, int& screenHeight);
    void VAVoduriPosition(int64_t position);
    void VAVoduriState(TPlayState state);

    // A left press arms a seek; the next left release anywhere in the dialog makes it.
    void ApplicationMouse(QObject* watched, QEvent* event);
    void PositionMouse(QEvent* event);
    bool PreviewMouse(QEvent* event);

    void DrawPreviewTrack(QPainter& canvas);
    void MatchPictures(const QPainter& canvas);
    void DrawPreviewThumb(QPainter& canvas, int x);
    void DrawPositionRow(QPainter& canvas, int y);

    TVAVoduri VAVoduri;
    TTrimMarkers m_Markers;
    TTrimPlayback m_Playback;
    TlvFilesRecord* m_Record = nullptr;
    std::string m_SettingsFile;
    bool m_Stored = false;
    bool m_Closing = false;
    bool m_ReleaseSeen = true; // the current press's release has been checked for a seek
    QObject* m_MouseWatch = nullptr;
    QTimer* m_SeekSettle = nullptr; // runs while position reports of the old place may still arrive

    QPixmap m_InMarker, m_OutMarker, m_PreviewThumb;

    TPlayerView* imgPreview = nullptr;
    TTrackBar2* trcPreview = nullptr;
    TTrackBar2* trcPosition = nullptr;
    QLineEdit* edtStart = nullptr;
    QLineEdit* edtTrimLength = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblPTS = nullptr;
    QToolButton* imgbtnPlay = nullptr;
    QToolButton* imgbtnpause = nullptr;
    QToolButton* imgbtnStop = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace tarnwick
