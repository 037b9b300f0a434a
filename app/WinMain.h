#pragma once

#include "app/WindowDrag.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

class TGlobalObject;

// The main window: fixed size, no system frame, its own title bar.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    int PreviewVolume() const { return m_PreviewVolume; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void LoadPlayerLibraries();

    QWidget* pnlTitle = nullptr;
    QLabel* imgIcon = nullptr;
    QLabel* lbl_appname = nullptr;
    QPushButton* btnSmall = nullptr;
    QPushButton* btnClose = nullptr;
    QLineEdit* edDirectory = nullptr;
    QPlainTextEdit* mmoLog = nullptr;

    TGlobalObject* m_Global = nullptr; // the application object this window made
    bool m_Shown = false;
    int m_SkinIndex = 0;
    int m_PreviewVolume = 0;
    TWindowDrag m_TitleDrag;
};

} // namespace tarnwick
