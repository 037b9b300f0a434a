/*
 * A modal folder chooser built on a file-system model rooted at "/". The model lists only
 * directories and drives, shown as a single sorted name column. Each show clears the previous
 * choice and selects the user's profile folder. Because the model reads folders in the background,
 * a directoryLoaded handler re-centres the selection whenever the root, the selected folder or one
 * of its ancestors finishes loading. Ok is enabled only while the selected folder passes
 * FolderChoosable against the mount table file. Clicking it stores the path unless
 * RefuseOpticalFolder returns true. Execute runs the dialog and returns the stored path, which
 * Cancel, a refusal and reject all leave empty. Paths cross between Qt text and byte strings
 * through FileNameText and FileNameBytes.
 */
#include "app/WinDirectory.h"

#include "app/QtFileNames.h"
#include "core/GlobalObject.h"
#include "core/MessageService.h"

#include <QFile>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

constexpr int kWidth = 322;
constexpr int kHeight = 351;


// Supplies the title passed to RefuseOpticalFolder. A non-empty global title wins; otherwise the
// Qt application name is used.
std::string ApplicationTitle()
{
    if (GlobalObject != nullptr && !GlobalObject->Title().empty())
        return GlobalObject->Title();
    return QGuiApplication::applicationName().toStdString();
}

} // namespace

TfmDirectory::TfmDirectory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDirectory"));
    setWindowTitle(tr("Browse"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    lblSelect = new QLabel(tr("Please select an output directory:"), this);
    lblSelect->setObjectName(QStringLiteral("lblSelect"));

    m_Folders = new QFileSystemModel(this);
    // Files are filtered out and "." and ".." entries dropped, so only real folders and drives
    // appear in the tree.
    m_Folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_Folders->setRootPath(QStringLiteral("/"));
    tvFolders = new QTreeView(this);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setModel(m_Folders);
    // Column 0 holds the name; every other column the model offers is hidden.
    for (int column = 1; column < m_Folders->columnCount(); ++column)
        tvFolders->hideColumn(column);
    tvFolders->setHeaderHidden(true);
    tvFolders->setSortingEnabled(true);
    tvFolders->sortByColumn(0, Qt::AscendingOrder);
    tvFolders->setUniformRowHeights(true);
    tvFolders->setAnimated(false);
    tvFolders->setSelectionMode(QAbstractItemView::SingleSelection);

    btnOk = new QPushButton(tr("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, focusing Cancel does not make it the default, so Enter keeps meaning
    // Ok.
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(lblSelect);
    layout->addWidget(tvFolders, 1);
    layout->addLayout(buttons);

    // Every change of the current item re-evaluates whether Ok is enabled.
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmDirectory::UpdateOk);
    // Folders are read in the background: the selection is kept in the middle
    // while the folders above it arrive, not when the user opens others.
    connect(m_Folders, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // Example: with "/home/user/videos" selected, a load of "/home" matches the "/home/"
        // prefix and re-centres the selection, while "/homework" does not match because the slash
        // is appended before comparing.
        const QModelIndex current = tvFolders->currentIndex();
        const QString selected = m_Folders->filePath(current);
        if (current.isValid() && (loaded == QStringLiteral("/") || selected == loaded ||
                                  selected.startsWith(loaded + u'/')))
            tvFolders->scrollTo(current, QAbstractItemView::PositionAtCenter);
    });
    connect(btnOk, &QPushButton::clicked, this, &TfmDirectory::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmDirectory::reject);
}

std::string TfmDirectory::Execute()
{
    // The path is cleared before the blocking exec, so every return path that does not store a
    // folder yields an empty string.
    m_ChosenPath.clear();
    exec();
    return m_ChosenPath;
}

void TfmDirectory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmDirectory::FormShow()
{
    m_ChosenPath.clear();
    // Each show starts again from the profile folder rather than from the last folder chosen.
    SelectFolder(UserProfileFolder());
    tvFolders->setFocus();
}

void TfmDirectory::SelectFolder(const std::string& folder)
{
    const QModelIndex index = m_Folders->index(FileNameText(folder));
    tvFolders->setCurrentIndex(index);
    tvFolders->scrollTo(index, QAbstractItemView::PositionAtCenter);
    // UpdateOk is called directly because currentChanged does not fire when the index is already
    // current.
    UpdateOk();
}

std::string TfmDirectory::SelectedFolder() const
{
    const QModelIndex index = tvFolders->currentIndex();
    // With no valid current item, the result is an empty string.
    return index.isValid() ? FileNameBytes(m_Folders->filePath(index)) : std::string();
}

void TfmDirectory::UpdateOk() { btnOk->setEnabled(FolderChoosable(SelectedFolder(), m_MountsFile)); }

void TfmDirectory::btnOkClick()
{
    const std::string folder = SelectedFolder();
    // The rule is checked again at click time; a folder that fails it leaves the dialog open with
    // nothing chosen.
    if (!FolderChoosable(folder, m_MountsFile))
        return;
    // The path is stored before the refusal check and cleared again if refused, so the dialog
    // stays open with no choice kept.
    m_ChosenPath = folder;
    if (RefuseOpticalFolder(folder, ApplicationTitle(), MessageService(), m_MountsFile)) {
        m_ChosenPath.clear();
        return;
    }
    accept();
}

// reject also covers Escape and closing the window, not only the Cancel button, so every way out
// without Ok leaves the chosen path empty.
void TfmDirectory::reject()
{
    m_ChosenPath.clear();
    QDialog::reject();
}

} // namespace tarnwick
