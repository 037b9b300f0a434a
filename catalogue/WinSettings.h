#pragma once

#include "catalogue/SettingsForm.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tarnwick {

class TFormatPicker;

// Entries of the dialog's drop-downs: the focus mark as the picker draws it,
// one line of text with an ellipsis.
class TChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The output settings dialog: a profile and its video and audio choices,
// stored per profile in the settings file on "&Ok", nothing on "&Cancel".
class TfrmSettings : public QDialog {
    Q_OBJECT

public:
    TfrmSettings(std::function<std::string()> settingsFile, std::function<std::string()> catalogFile,
                 QWidget* parent = nullptr);

    int CurrentCode() const { return m_Code; }
    const std::string& CurrentName() const { return m_Name; }
    TFormatPicker& Picker() { return *m_Picker; }

signals:
    // "&Ok" stored the choices: the main window's picker shows them again.
    void Stored();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void FormShow();
    void edt1Change(int code, const QString& name);
    void btnOkClick();
    void btnDefaultClick();
    void btnCancelClick();
    void ShowForm(const TSettingsForm& form);
    TSettingsForm ReadForm() const;
    // The exit check of a typed field; false when its text was refused.
    bool CheckField(QComboBox* field);
    bool KeyAllowed(QComboBox* field, QKeyEvent* event);
    void cmbRateControlChange(int index);
    // The fields the user may type into, each checked as it is left.
    std::vector<QComboBox*> TypedFields() const;

    std::function<std::string()> m_SettingsFile;
    std::function<std::string()> m_CatalogFile;
    int m_Code = 1;
    std::string m_Name;
    TSettingsForm m_Form; // the lists of the current profile
    bool m_Checking = false;

    TFormatPicker* m_Picker = nullptr;
    QGroupBox* grpbxVideo = nullptr;
    QGroupBox* grpbxAudio = nullptr;
    QComboBox* cmbVideoSize = nullptr;
    QComboBox* cmbVideoEncoder = nullptr;
    QComboBox* cmbVideoBitRate = nullptr;
    QComboBox* cmbFrameRate = nullptr;
    QComboBox* cmbZoom = nullptr;
    QLabel* lblZoom = nullptr;
    QComboBox* cmbSamplerate = nullptr;
    QComboBox* cmbAudioBitRate = nullptr;
    QComboBox* cmbAudioEncoder = nullptr;
    QComboBox* cmbChannel = nullptr;
    QComboBox* cmbVolume = nullptr;
    QGroupBox* grpbxRate = nullptr;
    QComboBox* cmbRateControl = nullptr;
    QComboBox* cmbQuality = nullptr;
    QComboBox* cmbSizeLimit = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace tarnwick
