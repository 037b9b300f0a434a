/*
 * Plays one record's file in a hidden player screen and shows each received frame twice. The left
 * pane shows the frame whole. The right pane shows it after the colour effects and the crop. A
 * rectangle dragged over the left pane sets the crop margins. RecordShown queues FormShow, which
 * resets the controls from the record, opens the file and places the crop frame m_Crop over the
 * preview pane, but only when the first frame has a size. The tracker's mouse callbacks feed
 * m_Crop's Press, Drag and Release, and ShowCrop copies m_Crop's margins and bounds back to the
 * screen. m_Stopped and m_Paused reach the decoding thread through FrameWanted, and btnOkClick
 * writes into the record only when the file opened.
 */
#include "editing/WinCrop.h"

#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "editing/PictureEffects.h"
#include "editing/PlayerControls.h"
#include "editing/RectTracker.h"
#include "editing/TrackBar.h"
#include "ui/FormHelpers.h"
#include "ui/Icons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <tuple>

namespace tarnwick {

namespace {

// kZoomEntries for the translations: the list itself lives where Qt is not.
[[maybe_unused]] const char* const kZoomTranslations[] = {QT_TRANSLATE_NOOP("tarnwick::TfrmCrop", "Full screen"),
                                                          QT_TRANSLATE_NOOP("tarnwick::TfrmCrop", "Letterbox"),
                                                          QT_TRANSLATE_NOOP("tarnwick::TfrmCrop", "Pan and Scan")};

// Fixed dialog size handed to TPlayerDialog; every pane, bar and button below is placed by
// absolute geometry inside it.
const QSize kSize(870, 600);
// Given in the dialog's coordinates: FormShow hands this geometry to m_Crop.Place, and the tracker
// is also a child of the dialog, so both use the same frame of reference.
const QRect kPreviewPane(10, 10, 420, 303);
const QRect kOutputPane(440, 10, 420, 303);
const QColor kPaneColour(0xA6, 0xCA, 0xF0);
// The pixels at the bars' ends that a drag does not reach.
constexpr int kSeekReserve = 15;
// Passed to SeekBarMouse for the volume bar in eventFilter, as kSeekReserve is passed to
// SeekBarEvent for the seek bar.
constexpr int kVolumeReserve = 20;
// The volume bar's position is given unchanged to SetAudioVolume and to the settings file, so
// stored volumes lie in 0 to 128.
constexpr int kMaxVolume = 128;

// A margin is only shown: the rectangle over the picture sets it.
QSpinBox* MarginEdit(const char* name, QWidget* parent)
{
    auto* edit = Named(new QSpinBox(parent), name);
    // ShowCrop's setValue is clamped by QSpinBox to this range, so a margin outside 0 to 9999
    // would show as the nearest bound.
    edit->setRange(0, 9999);
    edit->setReadOnly(true);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(60);
    return edit;
}

// Returns a null image for an empty bitmap, which TCropPicture paints as bare ground.
QImage ImageOf(const TBitmap24& bitmap, const TCropRect& area)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return {};
    // The QImage only wraps the bitmap's rows, 3 bytes per pixel in blue, green, red order, with
    // Stride skipping any row padding; copy() then makes the deep copy that outlives later changes
    // to the bitmap.
    const QImage whole(bitmap.Row(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888);
    return whole.copy(area.Left, area.Top, area.Width, area.Height);
}

// Field-for-field conversions that keep width and height, so QRect's inclusive right() and
// bottom() never come in: QRect(10, 10, 420, 303) becomes {10, 10, 420, 303}.
TCropRect RectOf(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }
QRect QRectOf(const TCropRect& rect) { return {rect.Left, rect.Top, rect.Width, rect.Height}; }

} // namespace

// A pane that shows a picture fitted into it on the light blue ground.
class TCropPicture : public QWidget {
public:
    using QWidget::QWidget;

    // Takes the image by value and moves it in; update() only schedules the repaint.
    void SetPicture(QImage picture)
    {
        m_Picture = std::move(picture);
        update();
    }
    // A null picture makes paintEvent stop after filling the ground.
    void Clear() { SetPicture({}); }
    const QImage& Picture() const { return m_Picture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kPaneColour);
        if (m_Picture.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // FitPicture works in the widget's own rect, which starts at 0,0, so the placement is
        // local to the pane and needs no offset.
        const TCropRect place = FitPicture(m_Picture.width(), m_Picture.height(), RectOf(rect()));
        painter.drawImage(QRectOf(place), m_Picture);
    }

private:
    QImage m_Picture;
};

// Builds every control before loading the player libraries; the file itself is opened later, from
// FormShow.
TfrmCrop::TfrmCrop(QWidget* parent) : TPlayerDialog(parent, "frmCrop", tr("Crop"), kSize)
{
    CreateControls();
    LoadPlayerLibraries();
}

// Shutdown runs here, while the derived members that the player callbacks touch still exist.
TfrmCrop::~TfrmCrop() { Shutdown(); }

void TfrmCrop::CreateControls()
{
    imgPreview = Named(new TCropPicture(this), "imgPreview");
    imgPreview->setGeometry(kPreviewPane);
    imgOutput = Named(new TCropPicture(this), "imgOutput");
    imgOutput->setGeometry(kOutputPane);
    // Kept hidden until FormShow finds a frame with a size.
    RectTracker = Named(new TRectTracker(this), "RectTracker");
    RectTracker->hide();
    // Each callback passes on only the button; the crop code reads the rectangle from the
    // tracker's geometry rather than from the mouse point.
    RectTracker->OnMouseDown = [this](TCustomRectTracker*, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
        RectTrackerMouseDown(button);
    };
    RectTracker->OnMouseMove = [this](TCustomRectTracker*, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
        RectTrackerMouseMove();
    };
    RectTracker->OnMouseUp = [this](TCustomRectTracker*, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
        RectTrackerMouseUp(button);
    };
    // The player draws here unseen; the dialog paints the frames it hands over.
    CreateHiddenScreen("pnlScreen", 100, [this] { PaintPreview(); });

    // The player's controls on the dark ground their pictures are drawn for.
    QWidget* pnlPlayer = PlayerPanel("pnlPlayer", QRect(10, 318, 850, 76), this);

    CreateSeekBar(pnlPlayer, QRect(6, 4, 838, 18));
    // PlayerClocks returns the two labels as a pair, which std::tie unpacks into the members.
    std::tie(lblTime, lblPTS) = PlayerClocks(QRect(8, 24, 834, 18), 90, kStoppedTime, pnlPlayer);

    CreatePlayerButtons(pnlPlayer, tr("Play"), tr("Pause"), tr("Stop"));
    // Lays out play, pause and stop at x = 6, 40 and 74: a 30 pixel button plus a 4 pixel gap
    // each.
    int x = 6;
    for (QToolButton* button : {imgbtnPlay, imgbtnpause, imgbtnStop}) {
        button->setGeometry(x, 42, 30, 30);
        button->setAutoRaise(true);
        x += 34;
    }
    // Nothing plays until the file is open.
    imgbtnpause->setEnabled(false);
    imgbtnStop->setEnabled(false);
    imgbtnMute = PlayerButton("imgbtnMute", tr("Mute"), TIconId::SoundOn, pnlPlayer);
    imgbtnMute->setGeometry(696, 42, 30, 30);
    imgbtnMute->setAutoRaise(true);
    // Installing the dialog as the bar's event filter routes its mouse events through eventFilter.
    trcVolume = PlayerBar("trcVolume", pnlPlayer, kPlayerTrack);
    trcVolume->SetMax(kMaxVolume);
    trcVolume->setGeometry(734, 48, 108, 18);
    trcVolume->installEventFilter(this);

    pgcEdit = Named(new QTabWidget(this), "pgcEdit");
    pgcEdit->setGeometry(10, 402, 850, 146);
    pgcEdit->addTab(CreateCropPage(), tr("Crop"));
    pgcEdit->addTab(CreateEffectPage(), tr("Effect"));
    // Index 1 opens the dialog on the Effect page.
    pgcEdit->setCurrentIndex(1);

    btnDefault = CreateFootRow({560, 28, 10, 670, 770}, "btnDefault", tr("&Default"), tr("Ok"), tr("Cancel"),
                               tr("Close"));

    // Connected to pressed, not clicked, so mute toggles as the button goes down.
    connect(imgbtnMute, &QToolButton::pressed, this, &TfrmCrop::imgbtnMuteClick);
    connect(trcVolume, &TTrackBar2::OnChange, this, &TfrmCrop::trcVolumeChange);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmCrop::btnDefaultClick);
    // The Crop page's Reset and the footer's Default run the same handler.
    connect(btnCropReset, &QPushButton::clicked, this, &TfrmCrop::btnDefaultClick);
    connect(btnEffectReset, &QPushButton::clicked, this, &TfrmCrop::btnEffectResetClick);
}

QWidget* TfrmCrop::CreateCropPage()
{
    auto* page = Named(new QWidget, "tabCrop");
    spedUp = MarginEdit("spedUp", page);
    spedLeft = MarginEdit("spedLeft", page);
    spedRight = MarginEdit("spedRight", page);
    spedDown = MarginEdit("spedDown", page);
    cmbZoom = Named(new QComboBox(page), "cmbZoom");
    // The combo's index is what ZoomIndexOf returns and what StoreChoice receives, so the order of
    // kZoomEntries fixes the meaning of each index.
    for (const char* entry : kZoomEntries)
        cmbZoom->addItem(tr(entry));
    btnCropReset = Named(new QPushButton(tr("Reset"), page), "btnCropReset");
    btnCropReset->setAutoDefault(false);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(Caption(tr("Up:"), page), 0, 0);
    grid->addWidget(spedUp, 0, 1);
    grid->addWidget(Caption(tr("Left:"), page), 0, 2);
    grid->addWidget(spedLeft, 0, 3);
    grid->addWidget(Caption(tr("Right:"), page), 0, 4);
    grid->addWidget(spedRight, 0, 5);
    grid->addWidget(Caption(tr("Down:"), page), 0, 6);
    grid->addWidget(spedDown, 0, 7);
    grid->addWidget(Caption(tr("Zoom:"), page), 1, 0);
    // The zoom combo spans columns 1 to 3, under the Up and Left edits.
    grid->addWidget(cmbZoom, 1, 1, 1, 3);
    grid->addWidget(btnCropReset, 2, 9);
    // The stretching column 8 pushes the Reset button in column 9 to the right edge, and the
    // stretching row 2 keeps the rows above at the top.
    grid->setColumnStretch(8, 1);
    grid->setRowStretch(2, 1);

    // activated is emitted only on a user's choice, not on setCurrentIndex, so m_ZoomPicked tells
    // StoreChoice whether the user touched the zoom.
    connect(cmbZoom, &QComboBox::activated, this, [this] { m_ZoomPicked = true; });
    return page;
}

QWidget* TfrmCrop::CreateEffectPage()
{
    auto* page = Named(new QWidget, "tabEffect");
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Slider and Spin are references to the member pointers, so the loop below fills
    // trcBrightness, spedtBrightness and the others directly.
    struct TPair {
        const char* Caption;
        const char* Bar;
        const char* Edit;
        int Min, Max, Value;
        QSlider*& Slider;
        QSpinBox*& Spin;
    };
    // Each row gives the range and the starting value: brightness and saturation run 0 to 512 from
    // 256, contrast runs -100 to 100 from 0, and exposure runs -255 to 512 from 0.
    const TPair pairs[] = {
        {QT_TR_NOOP("Brightness:"), "trcBrightness", "spedtBrightness", 0, 512, 256, trcBrightness, spedtBrightness},
        {QT_TR_NOOP("Contrast:"), "trcContrast", "spedtContrast", -100, 100, 0, trcContrast, spedtContrast},
        {QT_TR_NOOP("Saturation:"), "trcSaturation", "spedtSaturation", 0, 512, 256, trcSaturation, spedtSaturation},
        {QT_TR_NOOP("Exposure:"), "trcExposure", "spedtExposure", -255, 512, 0, trcExposure, spedtExposure},
    };
    int index = 0;
    for (const TPair& pair : pairs) {
        QSlider* slider = Named(new QSlider(Qt::Horizontal, page), pair.Bar);
        QSpinBox* spin = Named(new QSpinBox(page), pair.Edit);
        slider->setRange(pair.Min, pair.Max);
        spin->setRange(pair.Min, pair.Max);
        slider->setValue(pair.Value);
        spin->setValue(pair.Value);
        spin->setMinimumWidth(70);
        // Each shows the other's value; the slider's range clamps what is typed.
        connect(slider, &QSlider::valueChanged, spin, [spin](int value) {
            // Blocking the spin box keeps its valueChanged from setting the slider again in a
            // loop.
            const QSignalBlocker blocker(spin);
            spin->setValue(value);
        });
        connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        // Two pairs to a row, each taking a caption, slider and spin column: index 3 (Exposure)
        // gives row 1 and column 3, so its slider sits in column 4 and its spin box in column 5.
        const int row = index / 2, column = index % 2 * 3;
        grid->addWidget(Caption(tr(pair.Caption), page), row, column);
        grid->addWidget(slider, row, column + 1);
        grid->addWidget(spin, row, column + 2);
        pair.Slider = slider;
        pair.Spin = spin;
        ++index;
    }
    btnEffectReset = Named(new QPushButton(tr("Reset"), page), "btnEffectReset");
    btnEffectReset->setAutoDefault(false);
    // Placed under the second group's spin boxes; the stretching columns 1 and 4 give the extra
    // width to the sliders.
    grid->addWidget(btnEffectReset, 2, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(2, 1);
    return page;
}

// A zero-delay single shot runs FormShow from the event loop, after the show that called this has
// returned.
void TfrmCrop::RecordShown()
{
    // Once the dialog is up: opening the file waits for the player.
    QTimer::singleShot(0, this, &TfrmCrop::FormShow);
}

void TfrmCrop::FormShow()
{
    // A missing record or an already closed dialog leaves the controls as they are.
    if (m_Record == nullptr || m_Closed)
        return;
    const TlvFilesRecord& record = *m_Record;
    lblPTS->clear();
    lblTime->clear();
    // Both flags set makes FrameWanted false while the panes and controls are reset.
    m_Stopped = m_Paused = true;
    m_FileOpened = m_HasVideo = false;
    {
        // The blocker keeps currentIndexChanged quiet while the record's zoom is shown;
        // m_ZoomPicked is then cleared so only a later user choice counts.
        const QSignalBlocker blocker(cmbZoom);
        cmbZoom->setCurrentIndex(ZoomIndexOf(record.ZoomMode));
    }
    m_ZoomPicked = false;
    imgPreview->Clear();
    imgOutput->Clear();
    // Setting the sliders also updates the spin boxes through the slider-to-spin connections made
    // in CreateEffectPage.
    ShowEffects(EffectsOfRecord(record));

    // The open reports the file at once and takes the volume and mute from the bar and the setting.
    const TIniFile settings(m_SettingsFile);
    {
        // Blocking the bar keeps this load from firing trcVolumeChange, which would set the
        // player's volume and write the value straight back to the settings.
        const QSignalBlocker blocker(trcVolume);
        trcVolume->SetPositionL(VolumeOfSetting(settings.ReadInteger(keys::kSettings, keys::kVolume, 0)));
    }
    // Only a stored 1 means muted; a missing key reads as 0.
    m_Muted = settings.ReadInteger(keys::kSettings, keys::kMute, 0) == 1;
    ShowMute();

    AttachPlayer(prPosition | prFrames);
    // A close during the open ends the show the same way a failed open does.
    if (!OpenFile() || m_Closed) {
        EnablePlayer(false, false, false);
        // "Ok" keeps the record as it is: nothing here can be edited.
        EnablePicture(false);
        return;
    }
    m_FileOpened = true;
    m_Stopped = m_Paused = false;
    // While playing, play is disabled and pause, stop and seeking are enabled.
    EnablePlayer(false, true, true, true);

    // The frame at hand right after the open decides between a picture and an audio-only file.
    const TBitmap24& frame = VAVoduri.CurrentFrame();
    const QSize source = SourceSize(frame);
    m_HasVideo = frame.Width() > 0 && frame.Height() > 0;
    // With no picture size, m_Crop goes back to a fresh TCropFrame, the picture controls are
    // disabled, and the margin edits show that frame's margins.
    if (!m_HasVideo) {
        m_Crop = TCropFrame();
        EnablePicture(false);
        ShowCrop();
        return;
    }
    // The frame must be placed over the preview pane before the record's margins are applied,
    // because the setters work within the placed frame.
    m_Crop.Place(frame.Width(), frame.Height(), RectOf(imgPreview->geometry()), source.width(), source.height());
    m_Crop.SetUp(record.ViewCropUp);
    m_Crop.SetDown(record.ViewCropDown);
    m_Crop.SetLeft(record.ViewCropLeft);
    m_Crop.SetRight(record.ViewCropRight);
    EnablePicture(true);
    ShowCrop();
    // Raising the tracker keeps it above imgPreview, so it receives the mouse over the picture.
    RectTracker->show();
    RectTracker->raise();
    StartFrameTimer();
}

void TfrmCrop::EnablePicture(bool enabled)
{
    // The tracker is shown only when there is a picture. The enabled flag of every crop and effect
    // control, Default included, follows the argument.
    RectTracker->setVisible(enabled && m_HasVideo);
    RectTracker->setEnabled(enabled);
    for (QWidget* control : std::initializer_list<QWidget*>{
             spedUp, spedLeft, spedRight, spedDown, cmbZoom, btnCropReset, btnDefault, trcBrightness, trcContrast,
             trcSaturation, trcExposure, spedtBrightness, spedtContrast, spedtSaturation, spedtExposure,
             btnEffectReset})
        control->setEnabled(enabled);
}

void TfrmCrop::ShowCrop()
{
    const TCropMargins& margins = m_Crop.Margins();
    const std::pair<QSpinBox*, int> edits[] = {
        {spedUp, margins.Top}, {spedLeft, margins.Left}, {spedRight, margins.Right}, {spedDown, margins.Bottom}};
    for (const auto& [edit, value] : edits)
        edit->setValue(value);
    // The margins are always copied out, but the tracker is moved only when a picture exists,
    // since m_Crop has no placement otherwise.
    if (m_HasVideo)
        RectTracker->setGeometry(QRectOf(m_Crop.Bounds()));
}

void TfrmCrop::ShowEffects(const TCropEffects& effects)
{
    trcBrightness->setValue(effects.Brightness);
    trcContrast->setValue(effects.Contrast);
    trcSaturation->setValue(effects.Saturation);
    trcExposure->setValue(effects.Exposure);
    // These two flags have no controls; they are carried so that Effects and Ok hand them back
    // unchanged.
    m_ProcessText = effects.ProcessText;
    m_ProcessImage = effects.ProcessImage;
}

TCropEffects TfrmCrop::Effects() const
{
    // Reads the sliders only; the spin boxes mirror them, so typed values are already here.
    return {trcBrightness->value(), trcContrast->value(), trcSaturation->value(),
            trcExposure->value(),   m_ProcessText,        m_ProcessImage};
}

// The open is why FormShow loads the volume bar and m_Muted first: this applies both as soon as
// the file reports its duration. The screen size arguments are left untouched.
void TfrmCrop::VAVoduriFileOpen(int64_t duration, int&, int&)
{
    m_LengthUs = duration;
    lblPTS->setText(QString::fromStdString(ClockText(duration)));
    ResetSeekBar();
    VAVoduri.SetAudioVolume(trcVolume->PositionL());
    VAVoduri.SetMute(m_Muted);
}

void TfrmCrop::VAVoduriPosition(int64_t position)
{
    lblTime->setText(QString::fromStdString(ClockText(position)));
    ShowSeekPosition(position);
}

// On a pause only play stays enabled; on a stop, seeking is also turned off. At the end the dialog
// marks itself stopped and rewinds and pauses, without changing m_Paused.
void TfrmCrop::VAVoduriState(TPlayState state)
{
    switch (state) {
    case psPause:
        m_Paused = true;
        m_Stopped = false;
        EnablePlayer(true, false);
        break;
    case psStop:
        m_Paused = false;
        m_Stopped = true;
        EnablePlayer(true, false, false, false);
        break;
    case psEnd:
        m_Stopped = true;
        EnablePlayer(true, false);
        RewindAndPause();
        break;
    default:
        break;
    }
}

void TfrmCrop::PaintPreview()
{
    // The frame stays for the next round: the effects may change while the picture does not.
    const bool received = WithFrame([this](const TFrame& frame) {
        if (frame.Received)
            m_Work.CopyFrom(frame.Bitmap);
        return frame.Received;
    });
    if (!received)
        return;
    const int width = m_Work.Width(), height = m_Work.Height();
    // The preview is taken before the effects change m_Work in place, so the left pane shows the
    // untouched frame.
    imgPreview->SetPicture(ImageOf(m_Work, {0, 0, width, height}));
    const TCropEffects effects = Effects();
    if (EffectsWanted(effects)) {
        ApplyColorAdjust(m_Work, effects.Brightness, effects.Contrast, effects.Saturation);
        ApplyExposure(m_Work, static_cast<float>(effects.Exposure));
    }
    // The kept area comes from the source margins, so the right pane is cut in frame pixels, not
    // in pane pixels.
    imgOutput->SetPicture(ImageOf(m_Work, KeptArea(width, height, m_Crop.SourceMargins())));
}

void TfrmCrop::RectTrackerMouseDown(Qt::MouseButton button)
{
    // Only a left press starts a crop action; whether it moves or resizes depends on the tracker's
    // drag mode.
    if (button == Qt::LeftButton)
        m_Crop.Press(RectOf(RectTracker->geometry()), RectTracker->DragMode() == rhMove);
}

void TfrmCrop::RectTrackerMouseMove()
{
    // Moves without a drag in progress are ignored.
    if (RectTracker->DragMode() == rhNone)
        return;
    // m_Crop.Drag returns the rectangle it accepts, and the tracker is set to that rectangle
    // rather than to where the mouse put it.
    RectTracker->setGeometry(QRectOf(m_Crop.Drag(RectOf(RectTracker->geometry()))));
    ShowCrop();
}

void TfrmCrop::RectTrackerMouseUp(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        m_Crop.Release(RectOf(RectTracker->geometry()));
}

void TfrmCrop::imgbtnPlayClick()
{
    // A paused player resumes, a stopped one reopens the file, and a playing one ignores the
    // click.
    if (m_Paused) {
        m_Paused = m_Stopped = false;
        ResumePaused();
    } else if (m_Stopped) {
        // A failed reopen leaves only play enabled, so the user can try again.
        if (!OpenFile() || m_Closed) {
            EnablePlayer(true, false, false, false);
            return;
        }
        m_Paused = m_Stopped = false;
    } else {
        return;
    }
    EnablePlayer(false, true, true, true);
}

void TfrmCrop::imgbtnPauseClick()
{
    m_Paused = true;
    m_Stopped = false;
    VAVoduri.Pause();
    EnablePlayer(true, false);
}

void TfrmCrop::imgbtnStopClick()
{
    m_Stopped = true;
    m_Paused = false;
    StopPlayer();
    EnablePlayer(true, false, false, false);
}

void TfrmCrop::trcVolumeChange()
{
    // Each change is applied to the player and written to the settings at once, which is where
    // FormShow reads it on the next show.
    VAVoduri.SetAudioVolume(trcVolume->PositionL());
    TIniFile(m_SettingsFile).WriteInteger(keys::kSettings, keys::kVolume, trcVolume->PositionL());
}

void TfrmCrop::imgbtnMuteClick()
{
    m_Muted = !m_Muted;
    VAVoduri.SetMute(m_Muted);
    // Stored as 1 or 0, the form FormShow compares against 1.
    TIniFile(m_SettingsFile).WriteInteger(keys::kSettings, keys::kMute, m_Muted ? 1 : 0);
    ShowMute();
}

void TfrmCrop::ShowMute()
{
    ShowMuteButton(imgbtnMute, m_Muted);
}

bool TfrmCrop::eventFilter(QObject* watched, QEvent* event)
{
    // Seek bar events are tried first; the volume bar passes an empty release action and a flag
    // that nothing reads.
    if (SeekBarEvent(watched, event, kSeekReserve))
        return true;
    if (watched == trcVolume) {
        bool unused = false; // the volume follows the thumb: nothing to carry out at the release
        return SeekBarMouse(*trcVolume, event, kVolumeReserve, unused, [] {}) || QDialog::eventFilter(watched, event);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCrop::btnDefaultClick()
{
    // Without a picture, m_Crop was never placed, so there is nothing to reset.
    if (!m_HasVideo)
        return;
    m_Crop.Default();
    ShowCrop();
}

void TfrmCrop::btnEffectResetClick() { ShowEffects(ResetEffects()); }

void TfrmCrop::btnOkClick()
{
    // A file that could not be opened offers nothing to store: the record stays as it was.
    if (m_Record != nullptr && m_FileOpened) {
        TCropChoice choice;
        // Without a picture, choice.View and choice.Source keep their default values.
        if (m_HasVideo) {
            choice.View = m_Crop.Margins();
            choice.Source = SourceMarginsOf(choice.View, m_Crop.SourceWidth(), m_Crop.SourceHeight(),
                                            m_Crop.FitWidth(), m_Crop.FitHeight());
        }
        choice.ZoomIndex = cmbZoom->currentIndex();
        choice.ZoomPicked = m_ZoomPicked;
        choice.Effects = Effects();
        StoreChoice(choice, *m_Record);
        // accept() follows in both cases; only m_Stored says whether the record was written.
        m_Stored = true;
    }
    accept();
}

bool TfrmCrop::OpenFile()
{
    if (m_Record == nullptr)
        return false;
    // The player buttons stay disabled while the open runs; the caller enables them again
    // according to the outcome.
    EnablePlayer(false, false, false);
    return OpenRecordFile();
}

void TfrmCrop::Closing()
{
    // Setting m_Stopped makes FrameWanted false for the decoding thread, and the work bitmap is
    // emptied.
    m_Stopped = true;
    m_Work.SetSize(0, 0);
}

} // namespace tarnwick
