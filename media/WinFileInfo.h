#pragma once

#include "media/FileInfoFields.h"

#include <QDialog>

#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

// The media information dialog: name, duration, container, the first video
// and the first audio stream of one file. Made once and reused.
class TfrmFileInfo : public QDialog {
    Q_OBJECT

public:
    explicit TfrmFileInfo(QWidget* parent = nullptr);

    // Reads the file and shows its facts modally, centred over the parent.
    void ShowFile(const std::string& path);
    // Shows the texts without reading anything or opening the dialog.
    void Fill(const TFileInfoFields& fields);
    const TFileInfoFields& Fields() const { return m_Fields; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void ShowFields();
    void ShowSourceName();

    TFileInfoFields m_Fields;
    QWidget* top = nullptr; // the name and duration rows
    QLabel* lblSourceName = nullptr;
    QLabel* lblFileLength = nullptr;
    QGroupBox* grpbx1 = nullptr;
    QLineEdit* edtFormat = nullptr;
    QLineEdit* edtResloution = nullptr;
    QLineEdit* edtBitRate = nullptr;
    QLineEdit* edtFrameRate = nullptr;
    QLineEdit* edtTotalFrame = nullptr;
    QGroupBox* grpbx2 = nullptr;
    QLineEdit* edtAudioForamt = nullptr;
    QLineEdit* edtAudioBitRate = nullptr;
    QLineEdit* edtSampleRate = nullptr;
    QLineEdit* edtChannel = nullptr;
    QPushButton* btn1 = nullptr;
};

} // namespace tarnwick
