#pragma once

#include "app/Preferences.h"

#include <QDialog>

#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tarnwick {

class TfmDirectory;

// The preferences: snapshot folder, sizes, formats and JPEG quality, and the
// conversion priority. A thin shell over TPreferences.
class TfrmPreference : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPreference(const std::string& settingsFile, QWidget* parent = nullptr);

    // Shows the dialog modally; true after "&Ok".
    bool Execute();
    // Chooses the folder for "&Brows" in place of the folder chooser (the
    // main window's shared chooser, tests); an empty answer changes nothing.
    void SetFolderChooser(std::function<std::string()> chooser) { m_FolderChooser = std::move(chooser); }
    const TPreferences& Values() const { return m_Values; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void FormShow();
    void ShowValues();
    void ShowTransition();
    void ShowSnapFolder();
    void CheckBoxClick(TPreferences::TBox box, bool checked);
    void QualityChange(int value);
    void btnBrowsClick();
    void btnOpenClick();
    void btnDefaultClick();
    void btnOkClick();

    TPreferences m_Values;
    std::function<std::string()> m_FolderChooser;
    TfmDirectory* fmDirectory = nullptr; // only without a chooser from outside

    QGroupBox* grpSnapshot = nullptr;
    QLineEdit* edtSnapDirectory = nullptr;
    QPushButton* btnBrows = nullptr;
    QPushButton* btnOpen = nullptr;
    QCheckBox* ckSmallSize = nullptr;
    QCheckBox* ckFullSize = nullptr;
    QCheckBox* ckBmp = nullptr;
    QCheckBox* ckJpg = nullptr;
    QSpinBox* spedCmp = nullptr;
    QSlider* trcCmp = nullptr;
    QLabel* lblCmpNote = nullptr;
    QGroupBox* rgPriority = nullptr;
    QButtonGroup* m_PriorityButtons = nullptr;
    QGroupBox* grpJoin = nullptr;
    QCheckBox* ckJoinChapters = nullptr;
    QComboBox* cbLosslessJoin = nullptr;
    QComboBox* cbLoudness = nullptr;
    QComboBox* cbTransition = nullptr;
    QDoubleSpinBox* spTransitionLength = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace tarnwick
