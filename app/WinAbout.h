#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarnwick {

// The About box: the program's title and version, and its web address.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* imgIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblUrl = nullptr;
    QPushButton* btnOk = nullptr;
};

} // namespace tarnwick
