#include "editing/PlayerDialog.h"

#include "editing/CropFrame.h"
#include "editing/TrackBar.h"
#include "engine/common/ProgramFolder.h"
#include "engine/probe/AVProbe.h"
#include "media/PlayerView.h"
#include "ui/FormHelpers.h"
#include "ui/Icons.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

namespace tarnwick {

TPlayerDialog::TPlayerDialog(QWidget* parent, const char* name, const QString& title, QSize size) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    setModal(true);
    setFixedSize(size);
}

bool TPlayerDialog::Edit(TlvFilesRecord& record, const std::string& settingsFile)
{
    m_Record = &record;
    m_SettingsFile = settingsFile;
    m_Stored = false;
    m_ShowHandled = false;
    m_Closed = false;
    m_Open.Reset();
    BeforeModal();
    exec();
    AfterModal();
    m_Record = nullptr;
    return m_Stored;
}

void TPlayerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_Record == nullptr || m_ShowHandled)
        return;
    m_ShowHandled = true;
    RecordShown();
}

void TPlayerDialog::done(int result)
{
    if (m_Open.Hold(result))
        return;
    Shutdown();
    QDialog::done(result);
}

void TPlayerDialog::VAVoduriFileOpen(int64_t, int&, int&) {}
void TPlayerDialog::VAVoduriPosition(int64_t) {}
void TPlayerDialog::VAVoduriState(TPlayState) {}

bool TPlayerDialog::LoadPlayerLibraries()
{
    return TCustomPlayer::LibrariesLoaded() || VAVoduri.LoadLibraries(ProgramFolder() + "LibAV");
}

void TPlayerDialog::AttachPlayer(unsigned reports)
{
    VAVoduri.OnFileOpen = [this](TCustomPlayer*, int64_t duration, int, int, int& screenWidth, int& screenHeight) {
        VAVoduriFileOpen(duration, screenWidth, screenHeight);
    };
    // A report nobody takes is not sent to the user-interface thread at all.
    if (reports & prPosition)
        VAVoduri.OnPosition = [this](TCustomPlayer*, int64_t position) { VAVoduriPosition(position); };
    VAVoduri.OnState = [this](TCustomPlayer*, TPlayState state) { VAVoduriState(state); };
    if (reports & prFrames) {
        VAVoduri.OnHook = [this](TCustomPlayer*, TBitmap24& bitmap, int64_t time) { KeepFrame(bitmap, time); };
        VAVoduri.Hook = true;
    }
}

void TPlayerDialog::CreateHiddenScreen(const char* name, int frameIntervalMs, const std::function<void()>& showFrame)
{
    m_Screen = Named(new TPlayerView(this), name);
    m_Screen->setGeometry(0, 0, 65, 65);
    m_Screen->hide();
    m_FrameTimer = new QTimer(this);
    m_FrameTimer->setInterval(frameIntervalMs);
    connect(m_FrameTimer, &QTimer::timeout, this, showFrame);
}

void TPlayerDialog::CreateSeekBar(QWidget* panel, const QRect& place)
{
    trcPreview = PlayerBar("trcPreview", panel, kPlayerTrack);
    trcPreview->setGeometry(place);
    trcPreview->setEnabled(false);
    trcPreview->installEventFilter(this);
}

void TPlayerDialog::CreatePlayerButtons(QWidget* parent, const QString& play, const QString& pause,
                                        const QString& stop)
{
    imgbtnPlay = PlayerButton("imgbtnPlay", play, TIconId::Play, parent);
    imgbtnpause = PlayerButton("imgbtnpause", pause, TIconId::Pause, parent);
    connect(imgbtnPlay, &QToolButton::clicked, this, &TPlayerDialog::imgbtnPlayClick);
    connect(imgbtnpause, &QToolButton::clicked, this, &TPlayerDialog::imgbtnPauseClick);
    if (stop.isEmpty())
        return;
    imgbtnStop = PlayerButton("imgbtnStop", stop, TIconId::Stop, parent);
    connect(imgbtnStop, &QToolButton::clicked, this, &TPlayerDialog::imgbtnStopClick);
}

QPushButton* TPlayerDialog::CreateFootRow(const TFootRow& row, const char* leftName, const QString& left,
                                          const QString& ok, const QString& cancel, const QString& close)
{
    auto* leftButton = Named(new QPushButton(left, this), leftName);
    leftButton->setGeometry(row.LeftX, row.Y, 90, row.Height);
    leftButton->setAutoDefault(false);
    btnOk = Named(new QPushButton(ok, this), "btnOk");
    btnOk->setGeometry(row.OkX, row.Y, 90, row.Height);
    btnCancel = Named(new QPushButton(cancel, this), "btnCancel");
    btnCancel->setGeometry(row.CancelX, row.Y, 90, row.Height);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TPlayerDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (close.isEmpty()) {
        btnOk->setAutoDefault(false);
        return leftButton;
    }
    auto* btnClose = Named(new QPushButton(close, this), "btnClose");
    btnClose->hide();
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    btnOk->setDefault(true);
    return leftButton;
}

void TPlayerDialog::EnablePlayer(bool play, bool pause, std::optional<bool> stop, std::optional<bool> seek)
{
    imgbtnPlay->setEnabled(play);
    imgbtnpause->setEnabled(pause);
    if (stop && imgbtnStop != nullptr)
        imgbtnStop->setEnabled(*stop);
    if (seek)
        trcPreview->setEnabled(*seek);
}

bool TPlayerDialog::OpenRecordFile()
{
    if (m_Record == nullptr)
        return false;
    return m_Open.Run([this] { return VAVoduri.Open(m_Record->SourceFile, m_Screen, false); },
                      [this](int result) { done(result); });
}

QSize TPlayerDialog::SourceSize(const TBitmap24& frame)
{
    if (TAVProbe* probe = VAVoduri.Probe()) {
        TVideoStreamInfo info;
        if (probe->VideoStreamCount() > 0 && probe->GetVideoStreamInfo(-1, info) && info.Width > 0 &&
            info.Height > 0)
            return {info.Width, info.Height};
    }
    return {frame.Width(), frame.Height()};
}

void TPlayerDialog::ResumePaused()
{
    if (VAVoduri.IsOpen() && VAVoduri.IsPaused())
        VAVoduri.Resume();
}

void TPlayerDialog::RewindAndPause()
{
    VAVoduri.Seek(0, false, 0);
    VAVoduri.Pause();
}

void TPlayerDialog::StopPlayer()
{
    ResumePaused();
    VAVoduri.Close(true);
    trcPreview->SetPositionL(0);
    ShowStoppedClocks(lblTime, lblPTS);
    m_Screen->ClearPicture();
}

void TPlayerDialog::Shutdown()
{
    m_Closed = true;
    if (m_FrameTimer)
        m_FrameTimer->stop();
    Closing();
    LetGoOfPlayer(VAVoduri);
    std::lock_guard guard(m_FrameLock);
    m_Frame.Bitmap.SetSize(0, 0);
    m_Frame.Received = false;
}

void TPlayerDialog::KeepFrame(const TBitmap24& bitmap, int64_t time)
{
    // On the decoding thread: only the copy is shared with the frame timer.
    if (!FrameWanted())
        return;
    std::lock_guard guard(m_FrameLock);
    m_Frame.Bitmap.CopyFrom(bitmap);
    m_Frame.Time = time;
    m_Frame.Received = true;
}

void TPlayerDialog::ResetSeekBar()
{
    m_SeekArmed = true;
    trcPreview->SetMax(trcPreview->width());
    trcPreview->SetPositionL(0);
    m_SeekArmed = false;
}

void TPlayerDialog::ShowSeekPosition(int64_t time)
{
    if (!m_SeekArmed)
        trcPreview->SetPositionL(BarPositionOf(time, m_LengthUs, trcPreview->Max()));
}

bool TPlayerDialog::SeekBarEvent(QObject* watched, QEvent* event, int reserve)
{
    return watched == trcPreview && SeekBarMouse(*trcPreview, event, reserve, m_SeekArmed, [this] { SeekToBar(); });
}

void TPlayerDialog::SeekToBar()
{
    VAVoduri.Seek(0, false, SeekTimeOf(trcPreview->PositionL(), trcPreview->Max(), m_LengthUs));
    QTimer::singleShot(kSeekSettleMs, this, [this] { m_SeekArmed = false; });
}

void TPlayerDialog::StartFrameTimer() { m_FrameTimer->start(); }

} // namespace tarnwick
