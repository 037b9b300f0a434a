/*
 * Drives the main window's preview: it builds the panel, seek bar, clocks and buttons at fixed
 * positions and connects them to the player and to TPreviewState. Player callbacks for file open,
 * position and state feed the state and the clocks, and ShowButtons refreshes which controls are
 * enabled from the state after each change. m_SeekDragging, set by an event filter on the seek
 * bar, keeps position reports from moving the bar while the user drags it. Volume and mute are
 * written to the settings file on each change, and Restore reads them back.
 */
#include "app/MainPreview.h"

#include "app/SnapshotFiles.h"
#include "core/DesktopShell.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "editing/PlayerControls.h"
#include "editing/TrackBar.h"
#include "engine/common/ProgramFolder.h"
#include "join/FileQueue.h"
#include "media/PlayerView.h"
#include "ui/Icons.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <tuple>

namespace tarnwick {

// The controls are created first because the player callbacks set below use them.
TMainPreview::TMainPreview(const THost& host) : QObject(host.Window), m_Host(host)
{
    CreateControls(host.Window);
    VAVoduri.OnFileOpen = [this](TCustomPlayer*, int64_t duration, int width, int height, int& screenWidth,
                                 int& screenHeight) {
        VAVoduriFileOpen(duration, width, height, screenWidth, screenHeight);
    };
    VAVoduri.OnPosition = [this](TCustomPlayer*, int64_t position) { VAVoduriPosition(position); };
    VAVoduri.OnState = [this](TCustomPlayer*, TPlayState state) { VAVoduriState(state); };
    ShowButtons();
}

TMainPreview::~TMainPreview() { Shutdown(); }

void TMainPreview::CreateControls(QWidget* window)
{
    pan1 = new TPlayerView(window);
    pan1->setObjectName(QStringLiteral("pan1"));
    pan1->setGeometry(517, 126, 370, 240);

    trcPreview = PlayerBar("trcPreview", window);
    trcPreview->setGeometry(517, 370, 370, 18);
    trcPreview->installEventFilter(this);
    std::tie(lblTime, lblPTS) = PlayerClocks(QRect(517, 390, 370, 18), 90, kStoppedTime, window);

    imgbtnPre = PlayerButton("imgbtnPre", tr("Previous"), TIconId::Previous, window);
    imgbtnPlay = PlayerButton("imgbtnPlay", tr("Play"), TIconId::Play, window);
    imgbtnPause = PlayerButton("imgbtnPause", tr("Pause"), TIconId::Pause, window);
    imgbtnStop = PlayerButton("imgbtnStop", tr("Stop"), TIconId::Stop, window);
    imgbtnNext = PlayerButton("imgbtnNext", tr("Next"), TIconId::Next, window);
    imgbtnSnap = PlayerButton("imgbtnSnap", tr("Snapshot"), TIconId::Snapshot, window);
    imgbtnMute = PlayerButton("imgbtnMute", tr("Mute"), TIconId::SoundOn, window);
    int x = 517;
    // The six buttons sit 34 pixels apart starting at x = 517: 517, 551, 585, 619, 653 and 687.
    // Mute sits apart at 745.
    for (QToolButton* button : {imgbtnPre, imgbtnPlay, imgbtnPause, imgbtnStop, imgbtnNext, imgbtnSnap}) {
        button->setGeometry(x, 412, 30, 30);
        x += 34;
    }
    imgbtnMute->setGeometry(745, 412, 30, 30);
    trcVolume = PlayerBar("trcVolume", window);
    // The volume range is 0..128, and the bar position is passed straight to SetAudioVolume.
    trcVolume->SetMax(128);
    trcVolume->setGeometry(779, 418, 108, 18);

    connect(imgbtnPlay, &QToolButton::clicked, this, &TMainPreview::Play);
    connect(imgbtnPause, &QToolButton::clicked, this, &TMainPreview::Pause);
    connect(imgbtnStop, &QToolButton::clicked, this, &TMainPreview::Stop);
    connect(imgbtnNext, &QToolButton::clicked, this, &TMainPreview::Next);
    connect(imgbtnPre, &QToolButton::clicked, this, &TMainPreview::Previous);
    connect(imgbtnSnap, &QToolButton::clicked, this, &TMainPreview::Snapshot);
    connect(imgbtnMute, &QToolButton::clicked, this, &TMainPreview::imgbtnMuteClick);
    connect(trcVolume, &TTrackBar2::OnChange, this, &TMainPreview::trcVolumeChange);
}

void TMainPreview::Restore()
{
    const TIniFile settings(m_Host.SettingsFile());
    const int volume = ReadPreviewVolume(settings);
    {
        // Signals are blocked so that restoring the position does not run trcVolumeChange and
        // write the same value back.
        const QSignalBlocker blocker(trcVolume);
        trcVolume->SetPositionL(volume);
    }
    // Only the value 1 counts as muted.
    m_Muted = settings.ReadInteger(keys::kSettings, keys::kMute, 0) == 1;
    ShowMute();
}

void TMainPreview::ShowButtons()
{
    const TPreviewButtons& buttons = m_State.Buttons();
    imgbtnPlay->setEnabled(buttons.Play);
    imgbtnPause->setEnabled(buttons.Pause);
    imgbtnStop->setEnabled(buttons.Stop);
    imgbtnSnap->setEnabled(buttons.Snap);
    imgbtnPre->setEnabled(buttons.Previous);
    imgbtnNext->setEnabled(buttons.Next);
    trcPreview->setEnabled(buttons.Seek);
}

void TMainPreview::UpdateNeighbours()
{
    m_State.UpdateNeighbours(TPreviewState::CurrentRow(m_Host.Queue->LastSelected()), m_Host.Queue->Count());
    ShowButtons();
}

void TMainPreview::Play()
{
    UpdateNeighbours();
    // A paused preview only resumes the open file; nothing is reopened.
    if (m_State.Paused()) {
        m_State.Resumed();
        if (VAVoduri.IsOpen() && VAVoduri.IsPaused())
            VAVoduri.Resume();
        ShowButtons();
        return;
    }
    // The player libraries are loaded once, from the LibAV folder under the program folder. On
    // failure the error is logged and nothing plays.
    if (!TCustomPlayer::LibrariesLoaded() && !VAVoduri.LoadLibraries(ProgramFolder() + "LibAV")) {
        m_Host.Log->appendPlainText(QString::fromStdString(VAVoduri.LastError()));
        return;
    }
    // On an empty list, Add runs and FilesAdded starts playing afterwards.
    if (m_Host.Queue->Empty()) {
        m_PlayAfterAdd = true;
        m_Host.Add();
        return;
    }
    // With no row selected, row 0 is selected and played.
    int row = m_Host.Queue->FirstSelected();
    if (row < 0) {
        row = 0;
        m_Host.SelectRow(row);
    }
    OpenRow(row);
}

void TMainPreview::OpenRow(int row)
{
    // These buttons are turned off while Open runs. ShowButtons then sets them from the state.
    imgbtnStop->setEnabled(false);
    imgbtnPlay->setEnabled(false);
    imgbtnPause->setEnabled(false);
    imgbtnSnap->setEnabled(false);
    // A file the player cannot open leaves Stop and Pause usable and nothing playing.
    VAVoduri.Open(m_Host.Queue->Row(row).Caption, pan1, false);
    m_State.Opened();
    ShowButtons();
}

void TMainPreview::FilesAdded()
{
    if (!m_PlayAfterAdd)
        return;
    m_PlayAfterAdd = false;
    // Add may have added nothing, so Play runs only when the queue has rows.
    if (!m_Host.Queue->Empty())
        Play();
}

void TMainPreview::Pause()
{
    if (m_State.Paused())
        return;
    if (!VAVoduri.IsPaused())
        VAVoduri.Pause();
    m_State.PausedByUser();
    ShowButtons();
}

void TMainPreview::Stop()
{
    if (VAVoduri.IsOpen() && VAVoduri.IsPaused())
        VAVoduri.Resume();
    VAVoduri.Close(true);
    m_State.StoppedByUser();
    trcPreview->SetPositionL(0);
    ResetTimes();
    pan1->ClearPicture();
    ShowButtons();
}

void TMainPreview::Next()
{
    // The current row is read before UpdateNeighbours. At the last row Next does nothing; at row 0
    // Previous does nothing.
    const int current = TPreviewState::CurrentRow(m_Host.Queue->LastSelected());
    UpdateNeighbours();
    if (current + 1 >= m_Host.Queue->Count())
        return;
    m_Host.SelectRow(current + 1);
    Play();
}

void TMainPreview::Previous()
{
    const int current = TPreviewState::CurrentRow(m_Host.Queue->LastSelected());
    UpdateNeighbours();
    if (current <= 0)
        return;
    m_Host.SelectRow(current - 1);
    Play();
}

void TMainPreview::ResetTimes()
{
    ShowStoppedClocks(lblTime, lblPTS);
}

void TMainPreview::VAVoduriFileOpen(int64_t duration, int width, int height, int& screenWidth, int& screenHeight)
{
    if (TAVProbe* probe = VAVoduri.Probe())
        m_Host.Log->appendPlainText(QString::fromStdString(probe->GetInfoText()));
    char line[96];
    // The duration is printed divided by a million, so 90000000 shows as "90.000000".
    std::snprintf(line, sizeof line, "duration: %f, frame size: %dx%d", duration / 1e6, width, height);
    m_Host.Log->appendPlainText(QString::fromLatin1(line));
    // The player is told to draw at the panel's size.
    screenWidth = pan1->width();
    screenHeight = pan1->height();
    m_State.FileOpened(duration);
    lblPTS->setText(QString::fromStdString(PreviewTimeText(duration)));
    m_SeekDragging = true; // setting the bar must not seek
    // The bar's maximum is its width in pixels, one step per pixel.
    trcPreview->SetMax(trcPreview->width());
    trcPreview->SetPositionL(0);
    m_SeekDragging = false;
    // The current volume and mute are applied to each newly opened file.
    VAVoduri.SetAudioVolume(trcVolume->PositionL());
    VAVoduri.SetMute(m_Muted);
    ShowButtons();
}

void TMainPreview::VAVoduriPosition(int64_t position)
{
    // The rewind at the end reports position 0; a stopped preview shows no time.
    if (m_State.Stopped())
        return;
    lblTime->setText(QString::fromStdString(PreviewTimeText(position)));
    if (!m_SeekDragging)
        trcPreview->SetPositionL(TPreviewState::BarPosition(position, m_State.Duration(), trcPreview->Max()));
}

void TMainPreview::VAVoduriState(TPlayState state)
{
    // Only the end state is handled; every other state is ignored.
    if (state != psEnd)
        return;
    // Rewound and paused, ready to play again. Paused first: a seek while paused shows its
    // picture and stays there, where a pause after the seek could come a few pictures late.
    trcPreview->SetPositionL(0);
    VAVoduri.Pause();
    VAVoduri.Seek(4, false, 0);
    m_State.Ended();
    ResetTimes();
    ShowButtons();
}

bool TMainPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Presses and releases are watched only while the bar is enabled. The event still passes on to
    // the bar afterwards.
    if (watched == trcPreview && trcPreview->isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_SeekDragging = true;
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_SeekDragging)
            // After the bar has taken the release, so that its position is the final one.
            QTimer::singleShot(0, this, &TMainPreview::SeekToBar);
    }
    return QObject::eventFilter(watched, event);
}

void TMainPreview::SeekToBar()
{
    // SeekTarget maps the bar position, out of its maximum, onto the file's duration.
    VAVoduri.Seek(0, false, TPreviewState::SeekTarget(trcPreview->PositionL(), trcPreview->Max(), m_State.Duration()));
    // Position reports of the old place may still be on their way.
    QTimer::singleShot(300, this, [this] { m_SeekDragging = false; });
}

void TMainPreview::trcVolumeChange()
{
    VAVoduri.SetAudioVolume(trcVolume->PositionL());
    // Every volume change also writes the settings file.
    TIniFile(m_Host.SettingsFile()).WriteInteger(keys::kSettings, keys::kVolume, trcVolume->PositionL());
}

void TMainPreview::imgbtnMuteClick()
{
    m_Muted = !m_Muted;
    VAVoduri.SetMute(m_Muted);
    TIniFile(m_Host.SettingsFile()).WriteInteger(keys::kSettings, keys::kMute, m_Muted ? 1 : 0);
    ShowMute();
}

void TMainPreview::ShowMute()
{
    ShowMuteButton(imgbtnMute, m_Muted);
}

void TMainPreview::Snapshot()
{
    TBitmap24& frame = VAVoduri.CurrentFrame();
    // An empty frame, such as when nothing has been shown yet, saves nothing.
    if (frame.Width() <= 0 || frame.Height() <= 0)
        return;
    // copy() makes the image own its pixels instead of pointing into the player's frame.
    const QImage full =
        QImage(frame.Row(0), frame.Width(), frame.Height(), frame.Stride(), QImage::Format_BGR888).copy();
    // The small picture has the panel's size. The full frame is stretched onto it over a black
    // fill, without keeping its aspect ratio.
    QImage small(pan1->size(), QImage::Format_RGB888);
    small.fill(Qt::black);
    QPainter painter(&small);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(small.rect(), full);
    painter.end();
    // The folder returned by SaveSnapshotPictures is opened in the desktop's file browser.
    DesktopShell().OpenFolder(SaveSnapshotPictures(full, small, m_Host.SettingsFile(), MessageService()));
}

void TMainPreview::Shutdown()
{
    // The callbacks are cleared first so that closing cannot call back into a preview that is
    // being torn down. The destructor also calls this.
    VAVoduri.OnFileOpen = nullptr;
    VAVoduri.OnPosition = nullptr;
    VAVoduri.OnState = nullptr;
    VAVoduri.Close(true);
}

} // namespace tarnwick
