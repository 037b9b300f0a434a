/*
 * Plays one record's file in a visible player view and lets the user set a trim start and end with
 * two markers on a bar below the preview seek bar. m_Markers holds the marker positions and texts
 * and decides when a release seeks, and m_Playback turns clicks and player states into the enabled
 * buttons. Mouse input arrives two ways. The dialog's own filter on the two bars drives the drags.
 * A filter on the whole application, installed only while shown, notes each left press and the
 * first sighting of its release, so a preview drag ends in one seek. btnOkClick writes TrimStart
 * and TrimLength back only when m_Markers returns Store.
 */
#include "editing/WinTrim.h"

#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "editing/PlayerControls.h"
#include "editing/TrackBar.h"
#include "engine/common/TextRoutines.h"
#include "media/PlayerView.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <tuple>

namespace tarnwick {

namespace {

const QSize kSize(902, 594);
// The marker bar's place and size; its arithmetic depends on them.
const QRect kPositionBar(32, 473, 838, 20);
// Used for the marker pictures, for the position bar's thumb size and for the height passed to
// m_Markers.
constexpr int kMarkerSize = 16;
// This picture width is also passed to PreviewDragValue, so the drag arithmetic matches what is
// drawn.
constexpr int kPreviewThumbWidth = 13;
constexpr int kPreviewThumbHeight = 23;
// The preview bar's own thumb: wide enough for the picture drawn 2 pixels into it.
constexpr int kPreviewThumbSize = 17;

const QColor kRow(0x20, 0x4b, 0x8b);
const QColor kRange(0xff, 0x99, 0x00);
const QColor kLight(0xe8, 0xf0, 0xff);
const QColor kDeep(0x08, 0x14, 0x29);
const QColor kEdge(0x2a, 0x4a, 0x80);
const QColor kButton(0x1e, 0x3c, 0x72);

// A bracket with a post down to the bar: "[" for the in-point, "]" for the out-point.
// The orange range runs inside the brackets' arms.
QPixmap MarkerPicture(bool in, qreal ratio)
{
    // The ratio is passed on so that MatchPictures can rebuild the picture for another screen.
    return PaintedAtRatio(QSize(kMarkerSize, kMarkerSize), ratio, [in](QPainter& painter) {
        const int post = in ? 2 : 11;
        painter.fillRect(post, 0, 3, kMarkerSize, kLight);
        painter.fillRect(2, 0, 12, 2, kLight);
        painter.fillRect(2, 7, 12, 2, kLight);
        painter.fillRect(post + 1, 10, 1, kMarkerSize - 10, kButton); // a groove down the post
    });
}

// Three grip lines at y = 8, 11 and 14, each 5 pixels wide (13 minus 4 on each side).
QPixmap PreviewThumbPicture(qreal ratio)
{
    return PaintedAtRatio(QSize(kPreviewThumbWidth, kPreviewThumbHeight), ratio, [](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kButton, 1));
        painter.setBrush(kLight);
        // The half-pixel offset puts the 1 pixel pen on whole pixels, so the outline is not
        // smeared over two.
        painter.drawRoundedRect(QRectF(0.5, 0.5, kPreviewThumbWidth - 1, kPreviewThumbHeight - 1), 3, 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int y : {8, 11, 14})
            painter.fillRect(4, y, kPreviewThumbWidth - 8, 1, kPlayedColour);
    });
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Sees the mouse of the whole application, before the widgets and their own filters do.
class TMouseWatch : public QObject {
public:
    // Hands only presses and releases to the callback.
    TMouseWatch(QObject* parent, std::function<void(QObject*, QEvent*)> watch)
        : QObject(parent), m_Watch(std::move(watch))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            m_Watch(watched, event);
        // Never consumes the event, so every widget and filter still sees it.
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_Watch;
};

} // namespace

// The markers are sized to the bar's 838 pixel width. The pictures start at ratio 1 until
// MatchPictures sees the real screen.
TfrmTrim::TfrmTrim(QWidget* parent)
    : TPlayerDialog(parent, "frmTrim", tr("Trim"), kSize), m_Markers(kPositionBar.width(), kMarkerSize),
      m_InMarker(MarkerPicture(true, 1)), m_OutMarker(MarkerPicture(false, 1)),
      m_PreviewThumb(PreviewThumbPicture(1))
{
    CreateControls();

    // Created here but installed only by showEvent.
    m_MouseWatch = new TMouseWatch(this, [this](QObject* watched, QEvent* event) { ApplicationMouse(watched, event); });
    // While this single-shot timer runs, position reports do not move the preview thumb.
    m_SeekSettle = new QTimer(this);
    m_SeekSettle->setSingleShot(true);
    m_SeekSettle->setInterval(kSeekSettleMs);

    // Only position reports are requested; the picture goes to imgPreview, which was given to the
    // player as its screen.
    AttachPlayer(prPosition);
    ShowButtons();
}

TfrmTrim::~TfrmTrim()
{
    // The callbacks are cleared before the closing wait, so no report raised during the close
    // reaches this object while it is being destroyed.
    VAVoduri.OnFileOpen = nullptr;
    VAVoduri.OnPosition = nullptr;
    VAVoduri.OnState = nullptr;
    VAVoduri.Close(true);
}

void TfrmTrim::CreateControls()
{
    imgPreview = new TPlayerView(this);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setGeometry(32, 14, 838, 396);
    SetScreen(imgPreview);

    trcPreview = OwnerDrawnBar("trcPreview", kPreviewThumbSize, this);
    trcPreview->setGeometry(32, 414, 838, 26);
    // A maximum of 0 holds the bar still until VAVoduriFileOpen sets the length in seconds.
    trcPreview->SetMax(0);
    trcPreview->OnDrawTrack = [this](QPainter& canvas) { DrawPreviewTrack(canvas); };
    trcPreview->OnDrawThumb = [this](QPainter& canvas, int x, int) { DrawPreviewThumb(canvas, x); };
    trcPreview->installEventFilter(this);

    std::tie(lblTime, lblPTS) = PlayerClocks(QRect(32, 442, 838, 26), 120, "", this);

    CreatePlayerButtons(this, tr("Play"), tr("Pause"), tr("Stop"));
    // Centres the three buttons: 902 / 2 - 49 = 402, so they sit at 402, 436 and 470 and end at
    // 500, around the middle at 451.
    int x = kSize.width() / 2 - 49;
    for (QToolButton* button : {imgbtnPlay, imgbtnpause, imgbtnStop}) {
        button->setGeometry(x, 442, 30, 26);
        x += 34;
    }

    // Only the markers are drawn: the bar's own thumbs, track and ticks stay invisible.
    trcPosition = OwnerDrawnBar("trcPosition", kMarkerSize, this);
    trcPosition->setGeometry(kPositionBar);
    trcPosition->SetTrackSize(0);
    // Two thumbs give the bar a lower and an upper position; OnDrawThumb ignores x and paints the
    // whole marker row from m_Markers.
    trcPosition->SetSecondThumb(true);
    trcPosition->OnDrawThumb = [this](QPainter& canvas, int, int y) { DrawPositionRow(canvas, y); };
    trcPosition->installEventFilter(this);

    auto* lblStart = new QLabel(tr("Trim Start: "), this);
    lblStart->setGeometry(32, 506, 76, 26);
    edtStart = new QLineEdit(this);
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtStart->setGeometry(108, 506, 110, 26);
    // The start and end edits only display m_Markers' texts.
    edtStart->setEnabled(false);
    auto* lblEnd = new QLabel(tr("Trim End: "), this);
    lblEnd->setGeometry(250, 506, 70, 26);
    edtTrimLength = new QLineEdit(this);
    edtTrimLength->setObjectName(QStringLiteral("edtTrimLength"));
    edtTrimLength->setGeometry(320, 506, 110, 26);
    edtTrimLength->setEnabled(false);

    btnDefault = CreateFootRow({550, 30, 32, 684, 780}, "btnDefault", tr("&Default"), tr("Ok"), tr("Cancel"));

    connect(btnDefault, &QPushButton::clicked, this, &TfrmTrim::btnDefaultClick);
}

void TfrmTrim::OpenFile()
{
    trcPosition->setGeometry(kPositionBar);
    lblPTS->clear();
    lblTime->clear();
    // The markers are forgotten before the open, so they become known only if this open reports a
    // duration.
    m_Markers.Forget();
    m_Playback.Opened(OpenPlayer());
    ShowRecordMarkers();
    ShowButtons();
}

bool TfrmTrim::OpenPlayer()
{
    // Without the libraries or the file there is just no picture.
    if (!LoadPlayerLibraries())
        return false;
    // On success, ShowRecordMarkers runs next; on failure, the view's last picture is cleared.
    if (VAVoduri.Open(m_Record->SourceFile, imgPreview, false))
        return true;
    imgPreview->ClearPicture();
    return false;
}

void TfrmTrim::ShowRecordMarkers()
{
    m_Markers.ShowRecord(m_Record->TrimStart, m_Record->TrimLength);
    edtStart->setText(Q(m_Markers.StartText()));
    edtTrimLength->setText(Q(m_Markers.EndText()));
    // Nothing to mark in a file the player could not open.
    trcPosition->setEnabled(m_Markers.Known());
    // The position bar and Default follow whether the markers are known.
    btnDefault->setEnabled(m_Markers.Known());
    trcPosition->update();
}

void TfrmTrim::ShowButtons()
{
    const TTrimButtons& buttons = m_Playback.Buttons();
    EnablePlayer(buttons.Play, buttons.Pause, buttons.Stop, buttons.Seek);
}

void TfrmTrim::imgbtnPlayClick()
{
    switch (m_Playback.Play()) {
    case TTrimPlayback::TPlayAction::Resume:
        ResumePaused();
        break;
    case TTrimPlayback::TPlayAction::Reopen: {
        // Remembered before the reopen, so the record's markers are shown only when this reopen is
        // the first to make them known; otherwise the user's marker moves are kept.
        const bool known = m_Markers.Known();
        m_Playback.Opened(OpenPlayer());
        if (!known && m_Markers.Known())
            ShowRecordMarkers(); // the file opens now that it could not at the show
        break;
    }
    case TTrimPlayback::TPlayAction::None:
        break;
    }
    ShowButtons();
}

void TfrmTrim::imgbtnPauseClick()
{
    VAVoduri.Pause();
    m_Playback.Pause();
    ShowButtons();
}

void TfrmTrim::imgbtnStopClick()
{
    StopPlayer();
    m_Playback.Stop();
    ShowButtons();
}

void TfrmTrim::btnDefaultClick()
{
    m_Markers.Default();
    edtStart->setText(Q(m_Markers.StartText()));
    edtTrimLength->setText(Q(m_Markers.EndText()));
    trcPosition->update();
}

void TfrmTrim::btnOkClick()
{
    // Ignored while done() waits for the player, and without a record.
    if (m_Closing || m_Record == nullptr)
        return;
    const TTrimResult result = m_Markers.Ok();
    switch (result.Kind) {
    case TTrimResult::Refuse:
        // A refusal shows the markers' message and keeps the dialog open.
        MessageService().Show("Trim", result.Message, TMsgIcon::Warning, mbOk);
        return;
    case TTrimResult::Store:
        m_Record->TrimStart = result.TrimStart;
        m_Record->TrimLength = result.TrimLength;
        m_Stored = true;
        break;
    case TTrimResult::Keep:
        break;
    }
    accept();
}

void TfrmTrim::done(int result)
{
    // Waiting for the player serves queued events: a second close must not start another wait.
    if (m_Closing)
        return;
    // The flag covers the whole wait and also blocks btnOkClick; it is cleared before the base
    // done(), which ends the dialog.
    m_Closing = true;
    ClosePlayer();
    m_Closing = false;
    QDialog::done(result); // the file opened before the modal loop: no open to wait for
}

// Also after the modal loop, in case the dialog ended without done().
void TfrmTrim::ClosePlayer()
{
    // Waits for the player to close, then stops the settle timer so it cannot run after the dialog
    // has ended.
    VAVoduri.Close(true);
    m_SeekSettle->stop();
}

void TfrmTrim::showEvent(QShowEvent* event)
{
    TPlayerDialog::showEvent(event);
    // Treating the release as seen means a release whose press came before the show is ignored.
    m_ReleaseSeen = true;
    qApp->installEventFilter(m_MouseWatch);
}

void TfrmTrim::hideEvent(QHideEvent* event)
{
    // Removed before the base hide, so the application filter is in place only while the dialog is
    // visible.
    qApp->removeEventFilter(m_MouseWatch);
    QDialog::hideEvent(event);
}

void TfrmTrim::VAVoduriFileOpen(int64_t duration, int& screenWidth, int& screenHeight)
{
    // The player is told to use the view's full size.
    screenWidth = imgPreview->width();
    screenHeight = imgPreview->height();
    m_Markers.FileOpened(duration);
    // The length is cast to whole seconds and used for both bars' maximum; the position bar's
    // upper thumb is put at the end and its lower thumb at 0.
    const int seconds = static_cast<int>(m_Markers.LengthSec());
    lblPTS->setText(Q(FormatTimeHMS(seconds)));
    trcPreview->SetMax(seconds);
    trcPosition->SetMax(seconds);
    trcPosition->SetPositionU(seconds);
    trcPosition->SetPositionL(0);

    const int mute = TIniFile(m_SettingsFile, true).ReadInteger(keys::kSettings, keys::kMute, -1);
    // Only a stored 0 or 1 is applied; the default of -1 leaves the player's mute as it is.
    if (mute == 1 || mute == 0)
        VAVoduri.SetMute(mute == 1);

    trcPreview->setEnabled(true);
    trcPreview->SetPositionL(0);
}

void TfrmTrim::VAVoduriPosition(int64_t position)
{
    lblTime->setText(Q(FormatTimeHMS(RoundedSeconds(position))));
    // The thumb follows playback unless a press on the preview is pending or a seek is still
    // settling.
    if (!m_Markers.PreviewArmed() && !m_SeekSettle->isActive())
        trcPreview->SetPositionL(m_Markers.PreviewBarPosition(position, trcPreview->Max()));
}

void TfrmTrim::VAVoduriState(TPlayState state)
{
    // PlayerState returns true only at the end of the file, which triggers the rewind.
    if (m_Playback.PlayerState(state)) {
        RewindAndPause(); // the end
    }
    ShowButtons();
}

void TfrmTrim::ApplicationMouse(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets in this dialog's window count, and only while it is visible.
    if (widget == nullptr || widget->window() != this || !isVisible())
        return;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return;
    if (event->type() == QEvent::MouseButtonPress) {
        // A press clears the flag and tells m_Markers which bar, if enabled, was pressed.
        m_ReleaseSeen = false;
        if (widget == trcPreview && trcPreview->isEnabled())
            m_Markers.PressOnPreview();
        else if (widget == trcPosition && trcPosition->isEnabled())
            m_Markers.PressOnPosition();
        return;
    }
    // A release a widget ignores reaches its parents too: only its first sighting counts.
    if (m_ReleaseSeen)
        return;
    m_ReleaseSeen = true;
    int64_t target = 0;
    // m_Markers decides from the preview bar's position whether to seek and fills in the target.
    if (m_Markers.ReleaseSeeks(trcPreview->PositionL(), trcPreview->Max(), target)) {
        VAVoduri.Seek(0, false, target);
        m_SeekSettle->start(); // position reports of the old place may still be on their way
    }
}

bool TfrmTrim::eventFilter(QObject* watched, QEvent* event)
{
    // Position bar events are handled but passed on, so the bar keeps its own behaviour; preview
    // events are consumed only during a drag.
    if (watched == trcPosition && trcPosition->isEnabled())
        PositionMouse(event);
    else if (watched == trcPreview && trcPreview->isEnabled() && PreviewMouse(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmTrim::PositionMouse(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int x = static_cast<int>(mouse->position().x());
    if (type == QEvent::MouseMove) {
        // A move drags only with the left button held and when m_Markers allows a drag; the bar's
        // lower thumb is then set to the dragged value.
        if (!(mouse->buttons() & Qt::LeftButton) || !m_Markers.CanDrag())
            return;
        trcPosition->SetPositionL(m_Markers.DragThumbValue(x, trcPosition->Max()));
        ShowMarkerMove(m_Markers.Drag(x));
    } else if (mouse->button() == Qt::LeftButton) {
        ShowMarkerMove(type == QEvent::MouseButtonPress ? m_Markers.Press(x) : m_Markers.Release(x));
    }
}

bool TfrmTrim::PreviewMouse(QEvent* event)
{
    if (event->type() != QEvent::MouseMove)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->buttons() & Qt::LeftButton))
        return false;
    // The value is worked out from the mouse's x, the bar width, the thumb picture width and the
    // maximum.
    trcPreview->SetPositionL(TTrimMarkers::PreviewDragValue(static_cast<int>(mouse->position().x()),
                                                            trcPreview->width(), kPreviewThumbWidth,
                                                            trcPreview->Max()));
    return true; // the bar's own dragging would put the thumb elsewhere
}

void TfrmTrim::ShowMarkerMove(const TMarkerMove& move)
{
    // Nothing is redrawn unless the markers actually moved; the preview thumb then jumps to the
    // moved marker's place.
    if (!move.Moved())
        return;
    trcPreview->SetPositionL(static_cast<int>(move.PreviewPosition));
    edtStart->setText(Q(m_Markers.StartText()));
    edtTrimLength->setText(Q(m_Markers.EndText()));
    trcPosition->update();
}

void TfrmTrim::DrawPreviewTrack(QPainter& canvas)
{
    const int width = trcPreview->width();
    const int height = trcPreview->height();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(kEdge, 1));
    canvas.setBrush(kDeep);
    canvas.drawRoundedRect(QRectF(1.5, 2.5, width - 3, height - 5), 3, 3);
    canvas.setRenderHint(QPainter::Antialiasing, false);

    // Both spans stay inside the frame and leave the thumb a gap.
    const int thumb = trcPreview->ThumbRect(false).x();
    // With the bar's 838 pixel width and the thumb at x = 100, the stops are 5, 111, 113 and 833.
    PaintBarSpans(canvas, *trcPreview, {5, thumb + 11, thumb + 13, width - 5}, false);
}

// The bars' pictures follow the ratio of the screen they are painted on.
void TfrmTrim::MatchPictures(const QPainter& canvas)
{
    const qreal ratio = canvas.device()->devicePixelRatioF();
    // All three pictures are rebuilt together, so checking one of them is enough.
    if (m_InMarker.devicePixelRatio() == ratio)
        return;
    m_InMarker = MarkerPicture(true, ratio);
    m_OutMarker = MarkerPicture(false, ratio);
    m_PreviewThumb = PreviewThumbPicture(ratio);
}

void TfrmTrim::DrawPreviewThumb(QPainter& canvas, int x)
{
    MatchPictures(canvas);
    if (trcPreview->isEnabled())
        canvas.drawPixmap(x + 2, (trcPreview->height() - kPreviewThumbHeight) / 2, m_PreviewThumb);
}

void TfrmTrim::DrawPositionRow(QPainter& canvas, int y)
{
    const int left = m_Markers.LeftX();
    const int right = m_Markers.RightX();
    MatchPictures(canvas);
    // The ground band runs from y - 6 to y + 10 inclusive, 17 pixel rows.
    canvas.fillRect(QRect(QPoint(0, y - 6), QPoint(trcPosition->width() - 1, y + 10)), kRow);
    // The range runs from 10 pixels past the in-marker to 2 pixels past the out-marker, on rows y
    // + 2 to y + 6: with left 0 and right 100 it covers x = 10 to 102. It is skipped when the
    // markers are too close.
    if (right + 2 >= left + 10)
        canvas.fillRect(QRect(QPoint(left + 10, y + 2), QPoint(right + 2, y + 6)), kRange);
    // A marker is drawn only while its x lies within 0 to the markers' travel.
    if (right <= m_Markers.Travel())
        canvas.drawPixmap(right, y, m_OutMarker);
    if (left >= 0)
        canvas.drawPixmap(left, y, m_InMarker);
}

} // namespace tarnwick
