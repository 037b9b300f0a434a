#pragma once

#include "editing/PlayerDialog.h"
#include "editing/WatermarkItems.h"

#include <atomic>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace tarnwick {

class TWatermarkStage;

// Lays texts and pictures over one file of the list: each item is placed over the playing picture
// in the file's own frame pixels, with its opacity and the seconds it is shown.
class TfrmWaterMark : public TPlayerDialog {
    Q_OBJECT

public:
    explicit TfrmWaterMark(QWidget* parent = nullptr);
    ~TfrmWaterMark() override;

    // "Add Image" asks this for the file; "" cancels. The file dialog unless replaced.
    std::function<std::string()> ChooseImageFile;

    const TWatermarkList& Items() const { return m_Items; }
    TWatermarkStage& Stage() const { return *ImgView; }

protected:
    // The in-place editor's keys and the seek bar's mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreatePositionGroup();
    QWidget* CreateRangeGroup();
    QWidget* CreateFontGroup();
    QWidget* CreateBackgroundGroup();
    // The items are there at once; opening the file waits for the player.
    void RecordShown() override;
    void LoadItems();
    void FormShow();
    void EnableEditors();

    void VAVoduriFileOpen(int64_t duration, int& screenWidth, int& screenHeight) override;
    void VAVoduriState(TPlayState state) override;
    bool FrameWanted() const override { return m_Hooked; }
    void ShowFrame();
    void Closing() override;

    // The layer's picture as the item is now.
    QImage LayerPicture(const TWmRec& item) const;
    void AddRow(const TWmRec& item);
    void SelectRow(int row);
    void ShowSelected();
    void RebuildTextLayer();
    TWmFont ChosenFont() const;

    void btnAddTextClick();
    void btnAddImageClick();
    void btnDeleteClick();
    void btnUpClick();
    void btnDownClick();
    void lsboxClick(int row);
    void lsboxDblClick(int row);
    void edt1Change(const QString& text);
    void StageLayerPressed(int index);
    void StageLayerMoved(int index, QPoint topLeft);
    void trcTextHorizChange(int value);
    void trcTextVertChange(int value);
    void trcTextTranChange(int value);
    void trcRangeChange();
    void LookChanged(const std::function<void(TWmRec&)>& change);
    void rbBackgroundClick(bool hasBackColor);
    void imgbtnPlayClick() override;
    void imgbtnPauseClick() override;
    void btnHelpClick();
    void btnOkClick() override;

    // Read by the decoding thread.
    std::atomic<bool> m_Hooked{false};

    TWatermarkList m_Items;
    int m_LengthSec = 0;
    int64_t m_ShownTime = -1;
    bool m_Showing = false; // controls being set from the selected item

    TWatermarkStage* ImgView = nullptr;
    QListWidget* lsbox = nullptr;
    QLineEdit* edt1 = nullptr;
    QPushButton* btnAddText = nullptr;
    QPushButton* btnAddImage = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QSlider* trcTextHoriz = nullptr;
    QSlider* trcTextVert = nullptr;
    QSlider* trcTextTran = nullptr;
    QLineEdit* edtTextHoriz = nullptr;
    QLineEdit* edtTextVert = nullptr;
    QLineEdit* edtTextTran = nullptr;
    TTrackBar2* trcRange = nullptr;
    QLineEdit* edtStart = nullptr;
    QLineEdit* edtEnd = nullptr;
    QToolButton* btnStartUp1 = nullptr;
    QToolButton* btnStartUpStartDown = nullptr;
    QToolButton* btnStartUpEndUp = nullptr;
    QToolButton* btnStartUpEndDown = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QComboBox* suiColorBoxbackground = nullptr;
    QComboBox* suiColorBoxcmb = nullptr;
    QFontComboBox* suiFontCmb = nullptr;
    QComboBox* suiFontSizeCmb = nullptr;
    QCheckBox* suiChkBold = nullptr;
    QCheckBox* suiChkItalic = nullptr;
    QCheckBox* suiChkUnderline = nullptr;
    QCheckBox* suiChkStrikeOut = nullptr;
    QPushButton* btnHelp = nullptr;
};

} // namespace tarnwick
