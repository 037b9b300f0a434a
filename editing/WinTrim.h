#pragma once

#include "editing/PlayerDialog.h"
#include "editing/TrimMarkers.h"

#include <QPixmap>

class QLineEdit;
class QPushButton;
class QTimer;

namespace tarnwick {

class TPlayerView;

// Chooses the part of one file a run converts: the file plays in the dialog,
// two markers under it give the in- and out-point in whole seconds, and "Ok"
// stores them in the file's record. Made once and shown again for each use.
class TfrmTrim : public TPlayerDialog {
    Q_OBJECT

public:
    explicit TfrmTrim(QWidget* parent = nullptr);
    ~TfrmTrim() override;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateControls();
    // The file opens before the dialog shows and closes after it.
    void BeforeModal() override { OpenFile(); }
    void AfterModal() override { ClosePlayer(); }
    void OpenFile();
    bool OpenPlayer();
    void ShowRecordMarkers();
    void ShowButtons();
    void ShowMarkerMove(const TMarkerMove& move);
    void ClosePlayer();

    void imgbtnPlayClick() override;
    void imgbtnPauseClick() override;
    void imgbtnStopClick() override;
    void btnOkClick() override;
    void btnDefaultClick();

    void VAVoduriFileOpen(int64_t duration, int& screenWidth, int& screenHeight) override;
    void VAVoduriPosition(int64_t position) override;
    void VAVoduriState(TPlayState state) override;

    // A left press arms a seek; the next left release anywhere in the dialog makes it.
    void ApplicationMouse(QObject* watched, QEvent* event);
    void PositionMouse(QEvent* event);
    bool PreviewMouse(QEvent* event);

    void DrawPreviewTrack(QPainter& canvas);
    void MatchPictures(const QPainter& canvas);
    void DrawPreviewThumb(QPainter& canvas, int x);
    void DrawPositionRow(QPainter& canvas, int y);

    TTrimMarkers m_Markers;
    TTrimPlayback m_Playback;
    bool m_Closing = false;
    bool m_ReleaseSeen = true; // the current press's release has been checked for a seek
    QObject* m_MouseWatch = nullptr;
    QTimer* m_SeekSettle = nullptr; // runs while position reports of the old place may still arrive

    QPixmap m_InMarker, m_OutMarker, m_PreviewThumb;

    TPlayerView* imgPreview = nullptr;
    TTrackBar2* trcPosition = nullptr;
    QLineEdit* edtStart = nullptr;
    QLineEdit* edtTrimLength = nullptr;
    QPushButton* btnDefault = nullptr;
};

} // namespace tarnwick
