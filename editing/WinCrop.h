#pragma once

#include "editing/CropFrame.h"
#include "editing/PlayerDialog.h"

#include <atomic>

class QComboBox;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tarnwick {

class TCropPicture;
class TRectTracker;

// Crops one file of the list by a rectangle over its playing picture and sets its picture
// effects; the right pane shows what a run makes of the picture.
class TfrmCrop : public TPlayerDialog {
    Q_OBJECT

public:
    explicit TfrmCrop(QWidget* parent = nullptr);
    ~TfrmCrop() override;

protected:
    // The seek and the volume bar follow the mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateCropPage();
    QWidget* CreateEffectPage();
    void RecordShown() override;
    void FormShow();
    // Opens the record's file in the hidden screen.
    bool OpenFile();
    void EnablePicture(bool enabled);
    void ShowCrop();
    void ShowEffects(const TCropEffects& effects);
    TCropEffects Effects() const;

    void VAVoduriFileOpen(int64_t duration, int& screenWidth, int& screenHeight) override;
    void VAVoduriPosition(int64_t position) override;
    void VAVoduriState(TPlayState state) override;
    // Frames only while playing.
    bool FrameWanted() const override { return !m_Stopped && !m_Paused; }
    void PaintPreview();
    void Closing() override;

    void RectTrackerMouseDown(Qt::MouseButton button);
    void RectTrackerMouseMove();
    void RectTrackerMouseUp(Qt::MouseButton button);

    void imgbtnPlayClick() override;
    void imgbtnPauseClick() override;
    void imgbtnStopClick() override;
    void imgbtnMuteClick();
    void ShowMute();
    void trcVolumeChange();
    void btnDefaultClick();
    void btnEffectResetClick();
    void btnOkClick() override;

    // Read by the decoding thread.
    std::atomic<bool> m_Stopped{true}, m_Paused{true};

    TBitmap24 m_Work; // the user-interface thread's copy, processed for the right pane
    TCropFrame m_Crop;
    bool m_FileOpened = false;
    bool m_HasVideo = false;
    bool m_Muted = false;
    bool m_ZoomPicked = false;
    bool m_ProcessText = false;
    bool m_ProcessImage = false;

    TCropPicture* imgPreview = nullptr;
    TCropPicture* imgOutput = nullptr;
    TRectTracker* RectTracker = nullptr;
    TTrackBar2* trcVolume = nullptr;
    QToolButton* imgbtnMute = nullptr;
    QTabWidget* pgcEdit = nullptr;
    QSpinBox* spedUp = nullptr;
    QSpinBox* spedLeft = nullptr;
    QSpinBox* spedRight = nullptr;
    QSpinBox* spedDown = nullptr;
    QComboBox* cmbZoom = nullptr;
    QPushButton* btnCropReset = nullptr;
    QSlider* trcBrightness = nullptr;
    QSlider* trcContrast = nullptr;
    QSlider* trcSaturation = nullptr;
    QSlider* trcExposure = nullptr;
    QSpinBox* spedtBrightness = nullptr;
    QSpinBox* spedtContrast = nullptr;
    QSpinBox* spedtSaturation = nullptr;
    QSpinBox* spedtExposure = nullptr;
    QPushButton* btnEffectReset = nullptr;
    QPushButton* btnDefault = nullptr;
};

} // namespace tarnwick
