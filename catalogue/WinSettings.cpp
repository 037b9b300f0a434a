/*
 * Qt dialog that edits one profile's settings through a TSettingsForm. Showing the dialog loads
 * the form from the settings and catalogue files, ShowForm copies it into the combo boxes, and
 * ReadForm copies the boxes back onto the loaded form. Picking another profile, another rate
 * control or "&Default" reads the boxes, changes the form and shows it again. An event filter on
 * the typed boxes refuses keys and checks a field when the focus leaves it. "&Ok" checks every
 * open typed field before writing the choices, the profile name and code, and the picker's
 * category states.
 */
#include "catalogue/WinSettings.h"

#include "catalogue/FormatCatalogue.h"
#include "catalogue/FormatPicker.h"
#include "catalogue/ProfileChoices.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "ui/FocusMark.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace tarnwick {

namespace {

constexpr int kGroupWidth = 284; // the longest entries ("stereo 2 channels") read in full
// Two groups side by side plus margins: 2 * 284 + 24 = 592 pixels.
constexpr int kWidth = 2 * kGroupWidth + 24;
constexpr int kHeight = 462;
constexpr int kButtonsTop = 414;

QComboBox* Choice(const char* name, bool editable, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(editable);
    // NoInsert keeps Enter from adding typed text to the list, so the items stay those the form
    // loaded, which ReadField relies on.
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (editable)
        combo->setCompleter(nullptr); // "12" must not become "128" while typing
    combo->setItemDelegate(new TChoiceDelegate(combo));
    combo->setMinimumWidth(90);
    return combo;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

void ShowField(QComboBox* combo, const TChoiceField& field)
{
    // Blocking signals keeps clear and setCurrentIndex from firing currentIndexChanged, which on
    // cmbRateControl would re-enter cmbRateControlChange.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& entry : field.Entries)
        combo->addItem(Q(entry));
    combo->setCurrentIndex(field.Selected);
    // An editable box with no selected entry shows the stored or typed text instead; a Selected of
    // -1 has already left it with no current item.
    if (combo->isEditable() && field.Selected < 0)
        combo->setEditText(Q(field.Text));
    combo->setEnabled(field.Enabled);
    // Opens the whole list without scrolling, with at least one row even for an empty list.
    combo->setMaxVisibleItems(std::max(1, static_cast<int>(field.Entries.size())));
}

TChoiceField ReadField(const QComboBox* combo, const TChoiceField& loaded)
{
    // The loaded field supplies the entries, so the box's items must be the ones ShowField put
    // there; an editable box's text selects the equal entry or stays as typed.
    TChoiceField field = loaded;
    if (combo->isEditable())
        field.Show(combo->currentText().toStdString());
    else
        field.Select(combo->currentIndex());
    return field;
}

} // namespace

void TChoiceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect cell = option.rect;
    // Selected and focused rows both get the focus mark on a white cell; the text is black, inset
    // by 3 pixels and cut with an ellipsis on the right.
    const bool marked = option.state.testFlag(QStyle::State_Selected) || option.state.testFlag(QStyle::State_HasFocus);
    painter->fillRect(cell, Qt::white);
    if (marked)
        PaintFocusMark(*painter, cell);
    painter->setPen(Qt::black);
    const QRect textRect = cell.adjusted(3, 0, -3, 0);
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

// The two functions are called at every load and store rather than once here.
TfrmSettings::TfrmSettings(std::function<std::string()> settingsFile, std::function<std::string()> catalogFile,
                           QWidget* parent)
    : QDialog(parent), m_SettingsFile(std::move(settingsFile)), m_CatalogFile(std::move(catalogFile))
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(tr("Settings"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    CreateControls();
}

void TfrmSettings::CreateControls()
{
    auto* lblFormat = new QLabel(tr("Output Format:"), this);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    lblFormat->setGeometry(14, 14, 100, 24);

    grpbxVideo = new QGroupBox(tr("Video Options"), this);
    grpbxVideo->setObjectName(QStringLiteral("grpbxVideo"));
    grpbxVideo->setGeometry(10, 52, kGroupWidth, 250);
    cmbVideoSize = Choice("cmbVideoSize", true, grpbxVideo);
    cmbVideoEncoder = Choice("cmbVideoEncoder", false, grpbxVideo);
    cmbVideoBitRate = Choice("cmbVideoBitRate", true, grpbxVideo);
    cmbFrameRate = Choice("cmbFrameRate", false, grpbxVideo);
    cmbZoom = Choice("cmbZoom", false, grpbxVideo);
    // Only three zoom entries exist, so a form Zoom of 3 ("center") has no item of its own.
    cmbZoom->addItems({tr("Full screen"), tr("Letterbox"), tr("Pan and Scan")});
    lblZoom = new QLabel(tr("Zoom:"), grpbxVideo);
    auto* video = new QFormLayout(grpbxVideo);
    video->setContentsMargins(8, 16, 8, 8);
    video->setVerticalSpacing(12);
    video->addRow(tr("Frame Size:"), cmbVideoSize);
    video->addRow(tr("Encoder:"), cmbVideoEncoder);
    video->addRow(tr("BitRate (Kbps):"), cmbVideoBitRate);
    video->addRow(tr("FrameRate (Fps):"), cmbFrameRate);
    video->addRow(lblZoom, cmbZoom);

    grpbxAudio = new QGroupBox(tr("Audio Options"), this);
    grpbxAudio->setObjectName(QStringLiteral("grpbxAudio"));
    grpbxAudio->setGeometry(14 + kGroupWidth, 52, kGroupWidth, 250);
    cmbSamplerate = Choice("cmbSamplerate", true, grpbxAudio);
    cmbAudioBitRate = Choice("cmbAudioBitRate", true, grpbxAudio);
    cmbAudioEncoder = Choice("cmbAudioEncoder", false, grpbxAudio);
    cmbChannel = Choice("cmbChannel", false, grpbxAudio);
    cmbVolume = Choice("cmbVolume", false, grpbxAudio);
    auto* audio = new QFormLayout(grpbxAudio);
    audio->setContentsMargins(8, 16, 8, 8);
    audio->setVerticalSpacing(12);
    audio->addRow(tr("SampleRate (Hz):"), cmbSamplerate);
    audio->addRow(tr("BitRate (Kbps):"), cmbAudioBitRate);
    audio->addRow(tr("Encoder:"), cmbAudioEncoder);
    audio->addRow(tr("Channel:"), cmbChannel);
    audio->addRow(tr("Volume:"), cmbVolume);

    // What the video holds constant: its bit rate, a quality (CRF) or the file's size.
    grpbxRate = new QGroupBox(tr("Rate Control"), this);
    grpbxRate->setObjectName(QStringLiteral("grpbxRate"));
    grpbxRate->setGeometry(10, 306, 2 * kGroupWidth + 4, 94);
    cmbRateControl = Choice("cmbRateControl", false, grpbxRate);
    cmbQuality = Choice("cmbQuality", false, grpbxRate);
    cmbSizeLimit = Choice("cmbSizeLimit", true, grpbxRate);
    auto* rate = new QGridLayout(grpbxRate);
    rate->setContentsMargins(8, 16, 8, 8);
    rate->setVerticalSpacing(12);
    rate->addWidget(new QLabel(tr("Hold:"), grpbxRate), 0, 0);
    rate->addWidget(cmbRateControl, 0, 1, 1, 3);
    rate->addWidget(new QLabel(tr("Quality (CRF):"), grpbxRate), 1, 0);
    rate->addWidget(cmbQuality, 1, 1);
    rate->addWidget(new QLabel(tr("Size Limit (MB):"), grpbxRate), 1, 2);
    rate->addWidget(cmbSizeLimit, 1, 3);
    rate->setColumnStretch(1, 1);
    rate->setColumnStretch(3, 1);
    // Only the rate control reacts to a change at once; the other boxes are read when needed.
    connect(cmbRateControl, &QComboBox::currentIndexChanged, this, &TfrmSettings::cmbRateControlChange);

    btnDefault = new QPushButton(tr("&Default"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnDefault->setGeometry(10, kButtonsTop, 90, 30);
    btnOk = new QPushButton(tr("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(kWidth - 195, kButtonsTop, 90, 30);
    btnCancel = new QPushButton(tr("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(kWidth - 99, kButtonsTop, 90, 30);
    // No button is auto-default, so Enter in a field presses none of them.
    for (QPushButton* button : {btnDefault, btnOk, btnCancel})
        button->setAutoDefault(false);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmSettings::btnDefaultClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSettings::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSettings::btnCancelClick);

    // The field, not its line edit, has the focus and gets the keys first.
    for (QComboBox* typed : TypedFields())
        typed->installEventFilter(this);

    // Created last so that its list opens above the groups.
    m_Picker = new TFormatPicker(TFormatPicker::TMode::Dialog, this, QRect(116, 14, kWidth - 156, 24), m_SettingsFile);
    // The picker reports a chosen profile's code and name to edt1Change.
    connect(m_Picker, &TFormatPicker::ProfileChosen, this, &TfrmSettings::edt1Change);
}

void TfrmSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reloads everything from the files each time the dialog opens, so selections left in the
    // boxes by a cancelled run are replaced.
    FormShow();
}

void TfrmSettings::FormShow()
{
    const TIniFile settings(m_SettingsFile());
    m_Code = ProfileCodeForDialog(settings);
    // The stored FormatName is used only when the dialog opens on the stored code; when that code
    // named no profile and 1 was taken instead, the name comes from ProfileName.
    m_Name = m_Code == settings.ReadInteger("settings", "FormatCode", 1)
                 ? settings.ReadString("settings", "FormatName", "iPod Video MPEG-4")
                 : ProfileName(m_Code);
    m_Picker->FillProfileList();
    m_Picker->SetCurrentName(m_Name);
    // m_Form keeps the loaded entries that ReadForm later reads the boxes against.
    m_Form = TSettingsForm::ForShow(TFormatCatalogue(m_CatalogFile()), settings, m_Code);
    ShowForm(m_Form);
}

void TfrmSettings::edt1Change(int code, const QString& name)
{
    m_Code = code;
    m_Name = name.toStdString();
    m_Picker->SetCurrentName(m_Name);
    // The settings are read afresh, but only stored indexes are restored; unlike FormShow, typed
    // texts are not.
    m_Form = TSettingsForm::ForProfileChange(TFormatCatalogue(m_CatalogFile()), TIniFile(m_SettingsFile()), m_Code);
    ShowForm(m_Form);
}

void TfrmSettings::ShowForm(const TSettingsForm& form)
{
    ShowField(cmbVideoSize, form.VideoSize);
    ShowField(cmbVideoEncoder, form.VideoEncoder);
    ShowField(cmbVideoBitRate, form.VideoBitRate);
    ShowField(cmbFrameRate, form.FrameRate);
    ShowField(cmbSamplerate, form.SampleRate);
    ShowField(cmbAudioBitRate, form.AudioBitRate);
    ShowField(cmbAudioEncoder, form.AudioEncoder);
    ShowField(cmbChannel, form.Channel);
    ShowField(cmbVolume, form.Volume);
    ShowField(cmbRateControl, form.RateControl);
    ShowField(cmbQuality, form.Quality);
    ShowField(cmbSizeLimit, form.SizeLimit);
    // The whole rate group closes for profiles without rate control.
    grpbxRate->setEnabled(form.RateControl.Enabled);
    // The box holds three items, so an index of 3 or more shows nothing, just as -1 does.
    cmbZoom->setCurrentIndex(form.Zoom < cmbZoom->count() ? form.Zoom : -1);
    cmbZoom->setEnabled(form.VideoGroup);
}

TSettingsForm TfrmSettings::ReadForm() const
{
    // Starting from m_Form keeps its group flags, and each box is read against the entries it was
    // loaded with.
    TSettingsForm form = m_Form;
    form.VideoSize = ReadField(cmbVideoSize, m_Form.VideoSize);
    form.VideoEncoder = ReadField(cmbVideoEncoder, m_Form.VideoEncoder);
    form.VideoBitRate = ReadField(cmbVideoBitRate, m_Form.VideoBitRate);
    form.FrameRate = ReadField(cmbFrameRate, m_Form.FrameRate);
    form.SampleRate = ReadField(cmbSamplerate, m_Form.SampleRate);
    form.AudioBitRate = ReadField(cmbAudioBitRate, m_Form.AudioBitRate);
    form.AudioEncoder = ReadField(cmbAudioEncoder, m_Form.AudioEncoder);
    form.Channel = ReadField(cmbChannel, m_Form.Channel);
    form.Volume = ReadField(cmbVolume, m_Form.Volume);
    form.RateControl = ReadField(cmbRateControl, m_Form.RateControl);
    form.Quality = ReadField(cmbQuality, m_Form.Quality);
    form.SizeLimit = ReadField(cmbSizeLimit, m_Form.SizeLimit);
    form.Zoom = cmbZoom->currentIndex();
    return form;
}

std::vector<QComboBox*> TfrmSettings::TypedFields() const
{
    // The editable boxes: the ones the event filter watches and "&Ok" checks.
    return {cmbVideoSize, cmbVideoBitRate, cmbSamplerate, cmbAudioBitRate, cmbSizeLimit};
}

void TfrmSettings::cmbRateControlChange(int index)
{
    // Reading the boxes first keeps what was typed in them across the re-show.
    TSettingsForm form = ReadForm();
    form.ChooseRateControl(index);
    ShowForm(form);
}

void TfrmSettings::btnDefaultClick()
{
    TSettingsForm form = ReadForm();
    form.ApplyDefaults(TFormatCatalogue(m_CatalogFile()), m_Code);
    ShowForm(form);
}

void TfrmSettings::btnCancelClick() { reject(); }

void TfrmSettings::btnOkClick()
{
    // Nothing the fields cannot take reaches the settings file.
    for (QComboBox* typed : TypedFields())
        if (typed->isEnabled() && !CheckField(typed))
            return;
    // Fields are checked in TypedFields order and the first refusal stops the store; a correction
    // is already in its box when ReadForm reads it below.
    TIniFile settings(m_SettingsFile());
    const TFormatCatalogue catalogue(m_CatalogFile());
    StoreChoices(settings, catalogue, m_Code, ReadForm().Choices());
    // The name goes to the profile's own section as Description, and, with the code, to the
    // "settings" section, which FormShow reads at the next opening.
    settings.WriteString(ProfileSectionName(m_Code), "Description", m_Name);
    m_Picker->SaveCategoryStates();
    settings.WriteString("settings", "FormatName", m_Name);
    settings.WriteString("settings", "FormatCode", std::to_string(m_Code));
    // Stored is emitted while the dialog is still open; accept then closes it.
    emit Stored();
    accept();
}

bool TfrmSettings::CheckField(QComboBox* field)
{
    const std::string text = field->currentText().toStdString();
    TFieldCheck check;
    // Dispatches by box; the final else serves cmbAudioBitRate, the only typed box left.
    if (field == cmbVideoSize)
        check = CheckVideoSize(text);
    else if (field == cmbVideoBitRate)
        check = CheckVideoBitRate(text);
    else if (field == cmbSamplerate)
        check = CheckSampleRate(text);
    else if (field == cmbSizeLimit)
        check = CheckSizeLimit(text);
    else
        check = CheckAudioBitRate(text);
    // An empty message means a silent acceptance.
    if (check.Message.empty())
        return true;
    // m_Checking is raised while the modal message is up, because the message takes the focus and
    // the resulting FocusOut must not start another check.
    m_Checking = true;
    MessageService().Show(check.Caption, check.Message, check.Accepted ? TMsgIcon::Information : TMsgIcon::Warning,
                          mbOk);
    m_Checking = false;
    // An accepted correction replaces the text; a refusal selects the second entry when there is
    // one and keeps the focus in the box.
    if (!check.CorrectedText.empty())
        field->setEditText(Q(check.CorrectedText));
    if (check.SelectSecondEntry && field->count() > 1)
        field->setCurrentIndex(1);
    if (!check.Accepted)
        field->setFocus(Qt::OtherFocusReason);
    return check.Accepted;
}

bool TfrmSettings::KeyAllowed(QComboBox* field, QKeyEvent* event)
{
    // Only Backspace and single printable characters are filtered. A character outside Latin-1
    // becomes 0 and is refused.
    char key = 0;
    if (event->key() == Qt::Key_Backspace)
        key = kBackspace;
    else if (event->text().size() == 1 && event->text()[0].isPrint())
        key = event->text()[0].toLatin1();
    else
        return true; // navigation and editing keys pass
    const TKeyVerdict verdict = field == cmbVideoSize
                                    ? FilterVideoSizeKey(key, field->currentText().toStdString())
                                    : FilterNumberKey(key);
    if (verdict == TKeyVerdict::Accept)
        return true;
    // Every refusal beeps; only the number fields add the message.
    QApplication::beep();
    if (verdict == TKeyVerdict::RefuseWithMessage)
        MessageService().Show("Warning", kNumbersOnlyMessage, TMsgIcon::Warning, mbOk);
    return false;
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event)
{
    for (QComboBox* field : TypedFields()) {
        if (watched != field)
            continue;
        // Returning true swallows the refused key.
        if (event->type() == QEvent::KeyPress && !KeyAllowed(field, static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusOut && !m_Checking) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Opening the field's own list, leaving by Cancel or closing the dialog is no exit.
            if (reason != Qt::PopupFocusReason && QApplication::focusWidget() != btnCancel && isVisible())
                QTimer::singleShot(0, this, [this, field] {
                    if (isVisible() && !m_Checking)
                        CheckField(field);
                });
        }
        break;
    }
    // Accepted keys and all other events go on as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
