/*
 * The dialog shows one running conversion and controls it. RunModal stores the run length and
 * enters exec. Each showing clears the labels and preview, starts the 100 ms preview timer and the
 * run clock, and starts the engine's task 1, so the engine only begins once the dialog is on
 * screen. The caller passes each progress report to ShowProgress, and the timer repaints the
 * preview from m_LastPreviewFrame. Every close, whether Cancel, Escape, the window's close box or
 * EndRun, goes through done, which stops the timer and then the engine before the dialog closes.
 */
#include "app/WinProgress.h"

#include "app/QtFileNames.h"
#include "app/SnapshotFiles.h"
#include "core/GlobalObject.h"
#include "core/MessageService.h"
#include "engine/common/TextRoutines.h"
#include "engine/conversion/ConversionComponent.h"
#include "ui/FormHelpers.h"
#include "ui/Icons.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

namespace tarnwick {

namespace {

// The logic writes a number and its unit in English; the unit shows in the user's language.
QString UnitText(const std::string& text, std::string_view unit, const QString& translated)
{
    // A text without the unit is shown as it stands. "12.5 Second" loses its 7-character suffix
    // and "12.5" fills the translated "%1 Second".
    if (!text.ends_with(unit))
        return QString::fromStdString(text);
    return translated.arg(QString::fromStdString(text.substr(0, text.size() - unit.size())));
}

constexpr int kWidth = 420;
constexpr int kHeight = 460;
// Snapshots save the preview picture at this size, and the preview label is fixed to it.
constexpr QSize kPreviewSize(372, 210);
const QColor kPreviewBackground(166, 202, 240);

QLabel* ValueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(70);
    return label;
}

} // namespace

TfrmProgress::TfrmProgress(TFFmpegVCL& engine, const QImage& lastPreviewFrame, QWidget* parent)
    : QDialog(parent), m_Engine(engine), m_LastPreviewFrame(lastPreviewFrame)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(tr("Converting"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    CreateControls();
}

void TfrmProgress::CreateControls()
{
    imgPreview = new QLabel(this);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedSize(kPreviewSize);

    lblTime = ValueLabel("lblTime", this);
    lblLength = ValueLabel("lblLength", this);
    lblSize = ValueLabel("lblSize", this);
    lblProgress = ValueLabel("lblProgress", this);
    lblRemaining = ValueLabel("lblRemaining", this);
    lblSpeed = ValueLabel("lblSpeed", this);
    lblOutput = ValueLabel("lblOutput", this);
    // The file label gives up the 70 pixel minimum because its text is elided to whatever width it
    // gets.
    lblOutput->setMinimumWidth(0);
    auto* values = new QGridLayout;
    values->setHorizontalSpacing(8);
    values->setVerticalSpacing(3);
    values->addWidget(Caption(tr("Current Time:"), this), 0, 0);
    values->addWidget(lblTime, 0, 1);
    values->addWidget(Caption(tr("Length:"), this), 0, 2);
    values->addWidget(lblLength, 0, 3);
    values->addWidget(Caption(tr("File Size:"), this), 1, 0);
    values->addWidget(lblSize, 1, 1);
    values->addWidget(Caption(tr("Progress:"), this), 1, 2);
    values->addWidget(lblProgress, 1, 3);
    values->addWidget(Caption(tr("Time Remaining:"), this), 2, 0);
    values->addWidget(lblRemaining, 2, 1);
    values->addWidget(Caption(tr("Speed:"), this), 2, 2);
    values->addWidget(lblSpeed, 2, 3);
    values->addWidget(Caption(tr("File:"), this), 3, 0);
    values->addWidget(lblOutput, 3, 1, 1, 3);
    values->setColumnStretch(1, 1);
    values->setColumnStretch(3, 1);

    progbarFile = new QProgressBar(this);
    progbarFile->setObjectName(QStringLiteral("progbarFile"));
    progbarFile->setRange(0, 100);
    progbarFile->setTextVisible(true);

    ckOpen = new QCheckBox(tr("Open the output folder after conversion"), this);
    ckOpen->setObjectName(QStringLiteral("ckOpen"));
    ckShutDown = new QCheckBox(tr("Shut down computer after conversion"), this);
    ckShutDown->setObjectName(QStringLiteral("ckShutDown"));

    imgbtnSnap = new QToolButton(this);
    imgbtnSnap->setObjectName(QStringLiteral("imgbtnSnap"));
    imgbtnSnap->setIcon(ProjectIcon(TIconId::Snapshot));
    imgbtnSnap->setIconSize(QSize(24, 24));
    imgbtnSnap->setToolTip(tr("Save snapshot picture"));
    btnPause = new QPushButton(tr("Pause"), this);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    btnResume = new QPushButton(tr("Resume"), this);
    btnResume->setObjectName(QStringLiteral("btnResume"));
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, pressing Enter does not pause or cancel the run.
    for (QPushButton* button : {btnPause, btnResume, btnCancel})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(imgbtnSnap);
    buttons->addStretch();
    buttons->addWidget(btnPause);
    buttons->addWidget(btnResume);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 14);
    layout->setSpacing(8);
    layout->addWidget(imgPreview, 0, Qt::AlignHCenter);
    layout->addLayout(values);
    layout->addWidget(progbarFile);
    layout->addWidget(ckOpen);
    layout->addWidget(ckShutDown);
    layout->addStretch();
    layout->addLayout(buttons);

    tmrPreview = new QTimer(this);
    tmrPreview->setObjectName(QStringLiteral("tmrPreview"));
    // A 100 ms interval repaints the preview at most ten times a second, however often the engine
    // delivers frames.
    tmrPreview->setInterval(100);
    connect(tmrPreview, &QTimer::timeout, this, &TfrmProgress::tmrPreviewTimer);
    connect(btnPause, &QPushButton::clicked, this, &TfrmProgress::btnPauseClick);
    connect(btnResume, &QPushButton::clicked, this, &TfrmProgress::btnResumeClick);
    // Cancel goes through reject and so into done, which stops the engine.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(imgbtnSnap, &QToolButton::clicked, this, &TfrmProgress::imgbtnSnapClick);
}

void TfrmProgress::RunModal(int64_t runLength)
{
    // The length must be stored before exec, because showing the dialog starts the engine and
    // ShowProgress reads it.
    m_RunLength = runLength;
    exec();
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmProgress::FormShow()
{
    for (QLabel* label : {lblTime, lblLength, lblSize, lblProgress, lblOutput, lblRemaining, lblSpeed})
        label->clear();
    // "Open the output folder" is ticked again on every run; "Shut down" keeps its last state.
    ckOpen->setChecked(true);
    btnPause->setEnabled(true);
    btnResume->setEnabled(false);
    // m_Shown holds the small preview picture; until a frame arrives it stays plain background.
    m_Shown = QImage(kPreviewSize, QImage::Format_RGB32);
    m_Shown.fill(kPreviewBackground);
    imgPreview->setPixmap(QPixmap::fromImage(m_Shown));
    tmrPreview->start();
    progbarFile->setRange(0, 100);
    progbarFile->setValue(0);
    // The clock starts just before the engine, so its first report is measured from this point.
    m_Clock.Start(TRunClock::TClock::now());
    m_Engine.StartTask(1);
}

void TfrmProgress::ShowProgress(const TProgressInfo& info, const std::string& rowCaption, const TJoinPlace& place)
{
    const TProgressTexts texts = ProgressTextsFor(info, m_RunLength, place);
    progbarFile->setValue(texts.Percent);
    lblTime->setText(UnitText(texts.Time, " Second", tr("%1 Second")));
    lblLength->setText(UnitText(texts.Length, " Second", tr("%1 Second")));
    lblSize->setText(UnitText(texts.Size, " kb", tr("%1 kb")));
    lblProgress->setText(QString::fromStdString(texts.Progress));
    // The short form can still be wider than the window: the middle gives way.
    const QString output = FileNameText(ShortOutputText(rowCaption));
    // The label's current width sets where the middle is cut; the hint keeps the full caption.
    lblOutput->setText(lblOutput->fontMetrics().elidedText(output, Qt::ElideMiddle, lblOutput->width()));
    lblOutput->setToolTip(FileNameText(rowCaption));
    const auto now = TRunClock::TClock::now();
    // A negative estimate means no estimate yet, and the label stays blank.
    const int64_t remaining = m_Clock.RemainingSeconds(info.CurrentDuration, info.TotalDuration, now);
    lblRemaining->setText(remaining < 0 ? QString() : QString::fromStdString(FormatTimeHMS(remaining)));
    lblSpeed->setText(UnitText(SpeedText(m_Clock.Speed(info.CurrentDuration, now)), "x real time", tr("%1x real time")));
}

void TfrmProgress::SetPercent(int percent) { progbarFile->setValue(percent); }

bool TfrmProgress::OpenFolderWhenDone() const { return ckOpen->isChecked(); }

bool TfrmProgress::ShutDownWhenDone() const { return ckShutDown->isChecked(); }

void TfrmProgress::EndRun()
{
    // When the dialog is no longer visible, exec has already returned and there is nothing to
    // close.
    if (isVisible())
        done(QDialog::Accepted);
}

void TfrmProgress::done(int result)
{
    // Stopping waits for the run, and the run's last events may close us meanwhile.
    if (m_Stopping)
        return;
    // The flag is set before Stop, which waits for the run. Calls that arrive during the wait
    // return at once, and only this outer call closes the dialog once the engine has stopped.
    m_Stopping = true;
    tmrPreview->stop();
    m_Engine.Stop(true);
    m_Stopping = false;
    QDialog::done(result);
}

void TfrmProgress::btnPauseClick()
{
    // The clock is paused too, so paused time does not count toward the speed or the remaining
    // time.
    m_Engine.Pause();
    m_Clock.Pause(TRunClock::TClock::now());
    btnPause->setEnabled(false);
    btnResume->setEnabled(true);
}

void TfrmProgress::btnResumeClick()
{
    m_Engine.Resume();
    m_Clock.Resume(TRunClock::TClock::now());
    btnPause->setEnabled(true);
    btnResume->setEnabled(false);
}

void TfrmProgress::tmrPreviewTimer() { PaintPreview(); }

void TfrmProgress::PaintPreview()
{
    // Until the first frame arrives, the preview keeps its background.
    if (m_LastPreviewFrame.width() <= 0 || m_LastPreviewFrame.height() <= 0)
        return;
    m_Shown.fill(kPreviewBackground);
    // FitPicture gives the rectangle the frame fills inside the small picture; the same rectangle
    // is reused for the sharp copy.
    const TFitRect fit =
        FitPicture(m_LastPreviewFrame.width(), m_LastPreviewFrame.height(), m_Shown.width(), m_Shown.height());
    const QRect place(fit.X, fit.Y, fit.Width, fit.Height);
    QPainter painter(&m_Shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, m_LastPreviewFrame);
    painter.end();
    const qreal ratio = imgPreview->devicePixelRatioF();
    // At a ratio of 1 the small picture already matches the screen's pixels and is shown as it is.
    if (ratio == 1.0) {
        imgPreview->setPixmap(QPixmap::fromImage(m_Shown));
        return;
    }
    // A scaled screen shows the frame at its own pixels, not the small picture blown up;
    // the small picture stays what snapshots save.
    QPixmap sharp(kPreviewSize * ratio);
    sharp.setDevicePixelRatio(ratio);
    sharp.fill(kPreviewBackground);
    painter.begin(&sharp);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, m_LastPreviewFrame);
    painter.end();
    imgPreview->setPixmap(sharp);
}

void TfrmProgress::imgbtnSnapClick()
{
    // Nothing is saved without a frame or without the global object that holds the settings file.
    if (m_LastPreviewFrame.isNull() || GlobalObject == nullptr)
        return;
    // Both the full frame and the small picture are passed; which of them are written depends on
    // the saved snapshot settings.
    SaveSnapshotPictures(m_LastPreviewFrame, m_Shown, GlobalObject->SettingsFile(), MessageService());
}

} // namespace tarnwick
