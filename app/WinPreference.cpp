/*
 * The dialog builds its controls once, then on every showing loads the settings file into m_Values
 * (a TPreferences) and copies each value into its control. Each control writes a user change
 * straight back into m_Values. Check boxes and "&Default" then redraw the whole form from
 * m_Values, so TPreferences decides which combinations stand. Only "&Ok" calls Save, after writing
 * the folder text back; "&Cancel" rejects, and the next showing reloads the file over any unsaved
 * edits. "&Brows" asks an injected chooser when one is set, else a TfmDirectory made on first use.
 */
#include "app/WinPreference.h"

#include "app/QtFileNames.h"
#include "app/WinDirectory.h"
#include "core/DesktopShell.h"
#include "core/MessageService.h"
#include "ui/FormHelpers.h"
#include "ui/Icons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace tarnwick {

namespace {

// The dialog is fixed at 480 by 540 pixels and cannot be enlarged, so every group laid out below
// has to fit inside that size.
constexpr int kWidth = 480;
constexpr int kHeight = 540;


// A slider of the skin: a styled groove makes Qt leave out the tick marks,
// so they are drawn here, in the slider's text colour.
class TTickedSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    // The base class paints the styled groove and handle first, and the ticks are then drawn over
    // them.
    void paintEvent(QPaintEvent* event) override
    {
        QSlider::paintEvent(event);
        // A zero or negative interval would never move the loop below past the maximum, and an
        // empty range has no positions to mark.
        if (tickPosition() == NoTicks || tickInterval() <= 0 || maximum() <= minimum())
            return;
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        QPainter painter(this);
        painter.setPen(option.palette.color(QPalette::WindowText));
        // Span is how far the handle's centre travels: with a 200 pixel groove and a 20 pixel
        // handle it is 180. The first tick then sits 10 pixels into the groove and the last one
        // 190. With the quality range 1 to 100 and interval 10, ticks fall at 1, 11 and so on up
        // to 91, so 100 gets no tick.
        const int span = groove.width() - handle.width();
        for (int value = minimum(); value <= maximum(); value += tickInterval()) {
            const int x = groove.left() + handle.width() / 2 +
                          QStyle::sliderPositionFromValue(minimum(), maximum(), value, span);
            // Each tick is a 3 pixel stroke near the widget's bottom edge, which is why the
            // quality slider is given a minimum height of 26.
            painter.drawLine(x, height() - 5, x, height() - 2);
        }
    }
};

} // namespace

// m_Values only knows the settings file's path here; nothing is read until the dialog is shown.
TfrmPreference::TfrmPreference(const std::string& settingsFile, QWidget* parent)
    : QDialog(parent), m_Values(settingsFile)
{
    setObjectName(QStringLiteral("frmPreference"));
    setWindowTitle(tr("Preference"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    CreateControls();
}

void TfrmPreference::CreateControls()
{
    grpSnapshot = Named(new QGroupBox(tr("Snapshot"), this), "grpSnapshot");
    edtSnapDirectory = Named(new QLineEdit(grpSnapshot), "edtSnapDirectory");
    // The folder is changed only through "&Brows", but the text is still read back into m_Values
    // before browsing, opening and saving.
    edtSnapDirectory->setReadOnly(true);
    btnBrows = Named(new QPushButton(ProjectIcon(TIconId::Browse), tr("&Brows"), grpSnapshot), "btnBrows");
    btnOpen = Named(new QPushButton(ProjectIcon(TIconId::OpenFolder), tr("&Open"), grpSnapshot), "btnOpen");
    ckSmallSize = Named(new QCheckBox(tr("Small Size"), grpSnapshot), "ckSmallSize");
    ckFullSize = Named(new QCheckBox(tr("Full Size"), grpSnapshot), "ckFullSize");
    ckBmp = Named(new QCheckBox(QStringLiteral("BMP"), grpSnapshot), "ckBmp");
    ckJpg = Named(new QCheckBox(QStringLiteral("JPG"), grpSnapshot), "ckJpg");
    spedCmp = Named(new QSpinBox(grpSnapshot), "spedCmp");
    // The spin box has the same 1 to 100 range as the slider, so QualityChange can copy the stored
    // value into both without clamping either.
    spedCmp->setRange(1, 100);
    spedCmp->setToolTip(tr("Higher values give better pictures and larger files (1 to 100)."));
    // The arrows and the slider change it; the number is not typed.
    if (auto* editor = spedCmp->findChild<QLineEdit*>())
        editor->setReadOnly(true);
    // The member is typed as a plain QSlider, but the tick drawing comes from this subclass.
    trcCmp = Named(new TTickedSlider(Qt::Horizontal, grpSnapshot), "trcCmp");
    trcCmp->setMinimumHeight(26);
    trcCmp->setRange(1, 100);
    trcCmp->setTickInterval(10);
    trcCmp->setTickPosition(QSlider::TicksBelow);
    lblCmpNote = Named(new QLabel(tr("(The higher the value, the better the image quality.)"), grpSnapshot),
                       "lblCmpNote");

    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(6);
    folderRow->addWidget(edtSnapDirectory, 1);
    folderRow->addWidget(btnBrows);
    folderRow->addWidget(btnOpen);
    auto* folder = new QVBoxLayout;
    folder->setSpacing(4);
    folder->addWidget(Caption(tr("Snapshot folder:"), grpSnapshot));
    folder->addLayout(folderRow);

    auto* snapshot = new QGridLayout(grpSnapshot);
    snapshot->setContentsMargins(14, 20, 14, 14);
    snapshot->setHorizontalSpacing(10);
    snapshot->setVerticalSpacing(15);
    snapshot->addLayout(folder, 1, 0, 1, 4);
    snapshot->addWidget(Caption(tr("Snapshot size:"), grpSnapshot), 2, 0);
    snapshot->addWidget(ckSmallSize, 2, 1);
    snapshot->addWidget(ckFullSize, 2, 2);
    snapshot->addWidget(Caption(tr("Snapshot format:"), grpSnapshot), 3, 0);
    snapshot->addWidget(ckBmp, 3, 1);
    snapshot->addWidget(ckJpg, 3, 2);
    snapshot->addWidget(Caption(tr("Jpg Compression Quality:"), grpSnapshot), 4, 0);
    snapshot->addWidget(spedCmp, 4, 1);
    snapshot->addWidget(trcCmp, 4, 2, 1, 2);
    snapshot->addWidget(lblCmpNote, 5, 0, 1, 4);
    // Only the last column stretches, so the captions and boxes keep their natural widths and the
    // extra room goes to the right.
    snapshot->setColumnStretch(3, 1);

    rgPriority = Named(new QGroupBox(tr("Work priority"), this), "rgPriority");
    m_PriorityButtons = new QButtonGroup(rgPriority);
    auto* priorities = new QHBoxLayout(rgPriority);
    priorities->setContentsMargins(14, 20, 14, 14);
    // The button ids run 0 to 3 in list order. SetPriority receives these numbers and ShowValues
    // looks up a button by Priority(), so reordering the list changes what each stored number
    // means.
    int id = 0;
    // QT_TR_NOOP only marks the texts for translation; tr translates them when the button is made.
    for (const char* item : {QT_TR_NOOP("Idle"), QT_TR_NOOP("Normal"), QT_TR_NOOP("Lower"), QT_TR_NOOP("Lowest")}) {
        auto* radio = new QRadioButton(tr(item), rgPriority);
        radio->setObjectName(QStringLiteral("rbPriority%1").arg(id));
        m_PriorityButtons->addButton(radio, id++);
        priorities->addWidget(radio);
    }

    grpJoin = Named(new QGroupBox(tr("Joins"), this), "grpJoin");
    ckJoinChapters =
        Named(new QCheckBox(tr("Mark each joined file as a chapter"), grpJoin), "ckJoinChapters");
    ckJoinChapters->setToolTip(
        tr("Joined files get one chapter per file where the output's container carries chapters."));
    cbLosslessJoin = Named(new QComboBox(grpJoin), "cbLosslessJoin");
    // The item index is cast directly to TLosslessJoin, and the stored value is shown with
    // setCurrentIndex, so these items must stay in the enum's order.
    cbLosslessJoin->addItems({tr("Ask each time"), tr("Always"), tr("Never")});
    cbLosslessJoin->setToolTip(tr(
        "Files with the same video and sound formats and no edits can be joined without re-encoding."));
    cbLoudness = Named(new QComboBox(grpJoin), "cbLoudness");
    // Each item carries its loudness target as data, with 0 for "Off". A stored value that matches
    // no item shows as "Off", because findData returns -1 and ShowValues raises it to 0.
    for (const auto& [text, target] : {std::pair{QT_TR_NOOP("Off"), 0}, std::pair{QT_TR_NOOP("-16 LUFS (phones, streaming)"), -16},
                                       std::pair{QT_TR_NOOP("-14 LUFS (music services)"), -14},
                                       std::pair{QT_TR_NOOP("-23 LUFS (broadcast)"), -23}})
        cbLoudness->addItem(tr(text), target);
    cbLoudness->setToolTip(tr("Each file's sound is measured and raised or lowered to the same "
                                          "loudness; peaks stay at or below -1 dBTP."));
    cbTransition = Named(new QComboBox(grpJoin), "cbTransition");
    // The transition kind is stored as its integer value; an unmatched kind shows as the first
    // item, "None".
    for (const auto& [text, kind] : {std::pair{QT_TR_NOOP("None"), TTransitionKind::None},
                                     std::pair{QT_TR_NOOP("Fade through black"), TTransitionKind::Fade},
                                     std::pair{QT_TR_NOOP("Dissolve"), TTransitionKind::Dissolve}})
        cbTransition->addItem(tr(text), static_cast<int>(kind));
    cbTransition->setToolTip(tr("What happens where one file ends and the next begins; a file's own "
                                            "choice (\"Transition to next\" in the list's menu) comes first. A "
                                            "dissolve overlaps the two files, so the output is shorter."));
    spTransitionLength = Named(new QDoubleSpinBox(grpJoin), "spTransitionLength");
    spTransitionLength->setRange(kShortestTransition, kLongestTransition);
    spTransitionLength->setSingleStep(0.5);
    spTransitionLength->setDecimals(1);
    spTransitionLength->setSuffix(tr(" s"));
    // A caption, its controls after it, the rest of the line empty.
    const auto captioned = [this](const QString& caption, std::initializer_list<QWidget*> controls) {
        auto* row = new QHBoxLayout;
        row->addWidget(Caption(caption, grpJoin));
        for (QWidget* control : controls)
            row->addWidget(control);
        row->addStretch();
        return row;
    };
    auto* joins = new QVBoxLayout(grpJoin);
    joins->setContentsMargins(14, 20, 14, 14);
    joins->setSpacing(10);
    joins->addWidget(ckJoinChapters);
    joins->addLayout(captioned(tr("Join without re-encoding when the files allow it:"), {cbLosslessJoin}));
    joins->addLayout(captioned(tr("Even out the files' loudness:"), {cbLoudness}));
    joins->addLayout(captioned(tr("Transition between files:"), {cbTransition, spTransitionLength}));

    btnDefault = Named(new QPushButton(tr("&Default"), this), "btnDefault");
    btnOk = Named(new QPushButton(tr("&Ok"), this), "btnOk");
    btnCancel = Named(new QPushButton(tr("&Cancel"), this), "btnCancel");
    // With auto-default off, Enter presses only "&Ok", which is set as the default button.
    for (QPushButton* button : {btnBrows, btnOpen, btnDefault, btnCancel})
        button->setAutoDefault(false);
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(16);
    layout->addWidget(grpSnapshot);
    layout->addWidget(rgPriority);
    layout->addWidget(grpJoin);
    layout->addStretch();
    layout->addLayout(buttons);

    const std::pair<QCheckBox*, TPreferences::TBox> boxes[] = {
        {ckSmallSize, TPreferences::bxSmallSize},
        {ckFullSize, TPreferences::bxFullSize},
        {ckBmp, TPreferences::bxBmp},
        {ckJpg, TPreferences::bxJpg},
    };
    // clicked fires only for the user, not for setChecked, so ShowValues ticking the boxes never
    // calls CheckBoxClick again.
    for (const auto& [box, which] : boxes)
        connect(box, &QCheckBox::clicked, this, [this, which](bool checked) { CheckBoxClick(which, checked); });
    // valueChanged also fires when QualityChange sets the values, so the spin box and the slider
    // feed each other until both hold the stored number.
    connect(spedCmp, &QSpinBox::valueChanged, this, &TfrmPreference::QualityChange);
    connect(trcCmp, &QSlider::valueChanged, this, &TfrmPreference::QualityChange);
    connect(m_PriorityButtons, &QButtonGroup::idClicked, this, [this](int index) { m_Values.SetPriority(index); });
    connect(ckJoinChapters, &QCheckBox::clicked, this, [this](bool checked) { m_Values.SetJoinChapters(checked); });
    // activated fires only on a user choice, so setCurrentIndex in ShowValues does not write the
    // value back.
    connect(cbLosslessJoin, &QComboBox::activated, this,
            [this](int index) { m_Values.SetLosslessJoin(static_cast<TPreferences::TLosslessJoin>(index)); });
    connect(cbLoudness, &QComboBox::activated, this,
            [this](int index) { m_Values.SetLoudness(cbLoudness->itemData(index).toInt()); });
    // Changing the kind keeps the stored length; ShowTransition then enables or disables the
    // length box.
    connect(cbTransition, &QComboBox::activated, this, [this](int index) {
        TTransition chosen = m_Values.Transition();
        chosen.Kind = static_cast<TTransitionKind>(cbTransition->itemData(index).toInt());
        m_Values.SetTransition(chosen);
        ShowTransition();
    });
    // valueChanged also fires on setValue, which is why ShowTransition blocks this box's signals
    // while it fills it.
    connect(spTransitionLength, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        TTransition chosen = m_Values.Transition();
        chosen.Seconds = seconds;
        m_Values.SetTransition(chosen);
    });
    connect(btnBrows, &QPushButton::clicked, this, &TfrmPreference::btnBrowsClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmPreference::btnOpenClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmPreference::btnDefaultClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPreference::btnOkClick);
    // Cancel closes without Save; the edits stay only in m_Values until the next showing reloads
    // the file.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmPreference::Execute() { return exec() == QDialog::Accepted; }

// Each showing runs FormShow, so every Execute starts from the file's current contents.
void TfrmPreference::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPreference::FormShow()
{
    // Loading here throws away unsaved edits from an earlier cancelled showing.
    m_Values.Load();
    ShowValues();
    btnOk->setFocus();
}

void TfrmPreference::ShowValues()
{
    ShowSnapFolder();
    ckSmallSize->setChecked(m_Values.Checked(TPreferences::bxSmallSize));
    ckFullSize->setChecked(m_Values.Checked(TPreferences::bxFullSize));
    ckBmp->setChecked(m_Values.Checked(TPreferences::bxBmp));
    ckJpg->setChecked(m_Values.Checked(TPreferences::bxJpg));
    spedCmp->setValue(m_Values.Quality());
    trcCmp->setValue(m_Values.Quality());
    spedCmp->setEnabled(m_Values.QualityEnabled());
    trcCmp->setEnabled(m_Values.QualityEnabled());
    // If no button has the stored number, the radios keep whatever they showed before.
    if (QAbstractButton* radio = m_PriorityButtons->button(m_Values.Priority()))
        radio->setChecked(true);
    ckJoinChapters->setChecked(m_Values.JoinChapters());
    cbLosslessJoin->setCurrentIndex(m_Values.LosslessJoin());
    cbLoudness->setCurrentIndex(std::max(0, cbLoudness->findData(m_Values.Loudness())));
    ShowTransition();
}

void TfrmPreference::ShowTransition()
{
    const TTransition& transition = m_Values.Transition();
    cbTransition->setCurrentIndex(std::max(0, cbTransition->findData(static_cast<int>(transition.Kind))));
    // Without the blocker, filling the box would run its handler and call SetTransition, for
    // example writing back a length that the box had clamped to its range.
    const QSignalBlocker quiet(spTransitionLength);
    spTransitionLength->setValue(transition.Seconds);
    // A length only means something when a transition is chosen.
    spTransitionLength->setEnabled(transition.Kind != TTransitionKind::None);
}

void TfrmPreference::ShowSnapFolder()
{
    // A long folder shows its beginning; the hint holds all of it.
    const QString folder = FileNameText(m_Values.SnapFolder());
    // Moving the cursor to 0 keeps the folder's beginning in view after setText.
    edtSnapDirectory->setText(folder);
    edtSnapDirectory->setCursorPosition(0);
    edtSnapDirectory->setToolTip(folder);
}

void TfrmPreference::CheckBoxClick(TPreferences::TBox box, bool checked)
{
    // ShowValues redraws every control from m_Values, so any box or quality state that Click
    // changes, including the clicked box itself, appears at once.
    m_Values.Click(box, checked);
    ShowValues();
}

void TfrmPreference::QualityChange(int value)
{
    // Both controls then show what SetQuality stored. A slider move to 40 sets the spin box to 40,
    // its signal calls this again with 40, and nothing changes the second time.
    m_Values.SetQuality(value);
    // Equal values send no signal, so the two settle at once.
    spedCmp->setValue(m_Values.Quality());
    trcCmp->setValue(m_Values.Quality());
}

void TfrmPreference::btnBrowsClick()
{
    // The injected chooser wins; otherwise one TfmDirectory, parented to this dialog, is made on
    // first use and reused.
    std::string chosen;
    if (m_FolderChooser) {
        chosen = m_FolderChooser();
    } else {
        if (fmDirectory == nullptr)
            fmDirectory = new TfmDirectory(this);
        chosen = fmDirectory->Execute();
    }
    // The shown folder goes into m_Values first, so BrowseSnapFolder works from it; ShowSnapFolder
    // then shows whatever it chose to keep.
    m_Values.SetSnapFolder(FileNameBytes(edtSnapDirectory->text()));
    m_Values.BrowseSnapFolder(chosen, MessageService());
    ShowSnapFolder();
}

void TfrmPreference::btnOpenClick()
{
    m_Values.SetSnapFolder(FileNameBytes(edtSnapDirectory->text()));
    // An empty answer from FolderToOpen opens nothing.
    const std::string folder = m_Values.FolderToOpen();
    if (!folder.empty())
        DesktopShell().OpenFolder(folder);
}

void TfrmPreference::btnDefaultClick()
{
    m_Values.SetDefaults();
    ShowValues();
}

void TfrmPreference::btnOkClick()
{
    // The folder text is written back before Save, so the file gets what the box shows.
    m_Values.SetSnapFolder(FileNameBytes(edtSnapDirectory->text()));
    m_Values.Save(MessageService());
    // accept is what makes Execute return true.
    accept();
}

} // namespace tarnwick
