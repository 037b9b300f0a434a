#pragma once

#include "join/FolderRules.h"

#include <QDialog>

#include <string>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace tarnwick {

// The folder chooser: the folder tree from "/" with the user's home folder
// selected when shown. "Ok" takes the selected folder unless it lies on an
// optical disc; "Cancel" leaves the chosen path empty.
class TfmDirectory : public QDialog {
    Q_OBJECT

public:
    explicit TfmDirectory(QWidget* parent = nullptr);

    // Shows the chooser modally; the chosen path, empty after "Cancel".
    std::string Execute();
    const std::string& ChosenPath() const { return m_ChosenPath; }
    // Selects the folder in the tree, as a click on it does.
    void SelectFolder(const std::string& folder);
    std::string SelectedFolder() const;
    // The mount table the optical-disc and system-folder rules read (tests).
    void SetMountsFile(std::string mountsFile) { m_MountsFile = std::move(mountsFile); }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void UpdateOk();
    void btnOkClick();

    std::string m_ChosenPath;
    std::string m_MountsFile = kMountInfoFile;

    QLabel* lblSelect = nullptr;
    QTreeView* tvFolders = nullptr;
    QFileSystemModel* m_Folders = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace tarnwick
