/*
 * Exercises the main window's file list. It covers adding files through the chooser, by drop or
 * directly, and rejecting unreadable files in one warning. It also checks removing and moving rows
 * with their selection and ticks, the edit and transition context menus, and the video information
 * dialog. Tests act through the driver's Add, Select, Click and Caption helpers. Wherever files
 * are added in the background, they wait on Adding() becoming false before checking anything.
 */
#include "MainWindowDriver.h"

#include "join/FileQueue.h"
#include "media/WinFileInfo.h"

#include <QDropEvent>
#include <gmock/gmock.h>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <filesystem>

namespace tarnwick::test {
namespace {

using FileListTest = TMainWindowTest;

TEST_F(FileListTest, AddButtonAddsThreeTickedRowsAndSelectsTheFirst)
{
    const TClips& clips = TClips::Get();
    std::filesystem::create_directories(Output());
    // A file already named "bravo_(new)_ipod.mp4" moves bravo's destination to "_(new_1)", while
    // alpha and charlie keep "_(new)".
    WriteFile(Output() + "bravo_(new)_ipod.mp4", "taken");
    // The chooser is replaced so that the Add button receives these three paths without a dialog.
    Window->SetFileChooser([&] {
        return std::vector<std::string>{clips.Path("alpha.mp4"), clips.Path("bravo.mp4"), clips.Path("charlie.mp4")};
    });
    EXPECT_FALSE(Enabled("btnStart"));

    Click("btnAdd");
    // Files are added in the background, so the checks wait until adding has finished.
    ASSERT_TRUE(WaitUntil([this] { return !Window->Adding(); }));

    const TFileQueue& queue = Window->Queue();
    ASSERT_EQ(queue.Count(), 3);
    const char* destinations[] = {"alpha_(new)_ipod.mp4", "bravo_(new_1)_ipod.mp4", "charlie_(new)_ipod.mp4"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(queue.Row(row).Checked);
        // One-second clips show "1"; untrimmed rows show the same trimmed length.
        EXPECT_EQ(queue.Row(row).Length, "1");
        EXPECT_EQ(queue.Row(row).TrimmedLength, "1");
        EXPECT_EQ(queue.Row(row).Destination, destinations[row]);
        EXPECT_EQ(queue.Row(row).Record->ZoomMode, "lbox"); // the profile's own keyword
    }
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{0});
    EXPECT_TRUE(List().header()->isVisible());
    EXPECT_EQ(List().model()->columnCount(), 5);
    EXPECT_EQ(List().columnWidth(3), 120);
    EXPECT_EQ(List().model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Trimmed Length");
    EXPECT_TRUE(Enabled("btnStart") && Enabled("btnRemove") && Enabled("btnClear"));
    EXPECT_EQ(Window->Engine().TaskCount(), 0) << "probing leaves no task behind";

    // The same path again adds nothing, and says nothing.
    Add({clips.Path("alpha.mp4")});
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(FileListTest, FilesThatCannotBeAddedAreNamedInOneMessage)
{
    const TClips& clips = TClips::Get();
    TTempDir bad;
    // An empty file, 5000 bytes of filler, the first 400 bytes of a clip, and a path that does not
    // exist all fail to probe.
    WriteFile(bad.File("zero.mp4"), "");
    WriteFile(bad.File("noise.avi"), std::string(5000, '\x33'));
    WriteFile(bad.File("truncated.mp4"), ReadFile(clips.Path("alpha.mp4")).substr(0, 400));
    // A name containing "file:" and a name with a Latin-1 byte are valid copies, and both must be
    // added.
    std::filesystem::copy_file(clips.Path("alpha.mp4"), bad.File("file:odd name.mp4"));
    std::filesystem::copy_file(clips.Path("alpha.mp4"), bad.File("lat\xe9.mp4"));

    Add({bad.File("zero.mp4"), bad.File("noise.avi"), bad.File("missing.mp4"), bad.File("truncated.mp4"),
         bad.File("file:odd name.mp4"), bad.File("lat\xe9.mp4")});

    // Only the two valid copies are added, in the order they were given.
    ASSERT_EQ(Window->Queue().Count(), 2);
    EXPECT_EQ(Caption(0), bad.File("file:odd name.mp4"));
    EXPECT_EQ(Caption(1), bad.File("lat\xe9.mp4"));
    ASSERT_EQ(Messages.Shown.size(), 1u);
    const std::string& text = Messages.Shown[0].Text;
    EXPECT_EQ(Messages.Shown[0].Caption, "Warning");
    // Each rejected path appears in the one warning.
    for (const char* name : {"zero.mp4", "noise.avi", "missing.mp4", "truncated.mp4"})
        EXPECT_NE(text.find(bad.File(name)), std::string::npos) << name << " in " << text;
}

TEST_F(FileListTest, RemoveSelectsTheRowThatTookItsPlaceAndTheLastRowEmptiesTheList)
{
    const TClips& clips = TClips::Get();
    Add({clips.Path("alpha.mp4"), clips.Path("bravo.mp4"), clips.Path("charlie.mp4")});
    // Removing the last row selects the row that is now last.
    Select({2});
    Click("btnRemove");
    ASSERT_EQ(Window->Queue().Count(), 2);
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{1});

    // With two rows selected, Remove takes out only the first of them.
    Select({0, 1});
    Click("btnRemove");
    ASSERT_EQ(Window->Queue().Count(), 1);
    EXPECT_EQ(Caption(0), clips.Path("bravo.mp4")) << "the first selected row goes";
    Click("btnRemove");
    EXPECT_TRUE(Window->Queue().Empty());
    EXPECT_EQ(List().model()->columnCount(), 0);
    EXPECT_FALSE(List().header()->isVisible());
    EXPECT_FALSE(Enabled("btnStart"));
}

TEST_F(FileListTest, MoveUpKeepsTheSelectionAndTicksWithTheRows)
{
    const TClips& clips = TClips::Get();
    Add({clips.Path("alpha.mp4"), clips.Path("bravo.mp4"), clips.Path("charlie.mp4")});
    // alpha is unticked, so the ticks can be seen following the rows when they move.
    List().model()->setData(List().model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    Select({1, 2});
    // Both selected rows move up one place past alpha, which ends up last; the ticks stay with
    // bravo and charlie.
    Click("btnUp");
    EXPECT_EQ(Caption(0), clips.Path("bravo.mp4"));
    EXPECT_EQ(Caption(1), clips.Path("charlie.mp4"));
    EXPECT_EQ(Caption(2), clips.Path("alpha.mp4"));
    EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Window->Queue().CheckedRows(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(Enabled("btnUp")) << "the first row is selected now";

    Click("btnDown");
    EXPECT_EQ(Caption(2), clips.Path("charlie.mp4"));
}

TEST_F(FileListTest, ContextMenuActsOnlyWithASelectedRow)
{
    const TClips& clips = TClips::Get();
    auto* menu = Control<QMenu>(*Window, "mnuEdit");
    // Finds an action by its exact text, including the ampersand. When none matches, it records a
    // failure.
    const auto entry = [menu](const char* text) {
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromLatin1(text))
                return action;
        ADD_FAILURE() << text;
        return static_cast<QAction*>(nullptr);
    };
    Add({clips.Path("alpha.mp4")});
    List().clearSelection();
    // The signal is emitted as a right-click would emit it, so the menu updates its entries.
    emit List().ContextMenuRequested(Window->mapToGlobal(QPoint(100, 200)));
    // With no row selected, the row actions are disabled but Add stays enabled.
    EXPECT_FALSE(entry("&Remove")->isEnabled());
    EXPECT_FALSE(entry("Video &Infomation")->isEnabled());
    EXPECT_FALSE(entry("&Start")->isEnabled());
    EXPECT_TRUE(entry("&Add")->isEnabled());
    EXPECT_TRUE(entry("&Crop")->isVisible());
    EXPECT_FALSE(entry("&Crop")->isEnabled());
    EXPECT_FALSE(entry("&Trim")->isEnabled());
    menu->hide();

    Select({0});
    emit List().ContextMenuRequested(Window->mapToGlobal(QPoint(100, 200)));
    EXPECT_TRUE(entry("&Remove")->isEnabled());
    EXPECT_TRUE(entry("Video &Infomation")->isEnabled());
    EXPECT_TRUE(entry("&Clear")->isEnabled());
    EXPECT_TRUE(entry("&Start")->isEnabled());
    EXPECT_TRUE(entry("&Crop")->isEnabled());
    EXPECT_TRUE(entry("&Trim")->isEnabled());
    EXPECT_FALSE(entry("Reset &edits")->isEnabled()) << "nothing to reset yet";
    menu->hide();

    // An edited row shows its marks; "Reset edits" takes it back to how it was added.
    TlvFilesRecord& record = *Window->Queue().Row(0).Record;
    // Trim and crop values are set straight on the record to stand for edits made in their
    // dialogs.
    record.TrimStart = 200000;
    record.CropLeft = 8;
    emit List().ContextMenuRequested(Window->mapToGlobal(QPoint(100, 200)));
    // Column 2 gains two edit marks after the length, and the tooltip lists the crop.
    EXPECT_THAT(List().model()->index(0, 2).data().toString().toStdString(), ::testing::EndsWith("\u2702\u25E7"));
    EXPECT_THAT(List().model()->index(0, 0).data(Qt::ToolTipRole).toString().toStdString(),
                ::testing::HasSubstr("Cropped: left 8"));
    ASSERT_TRUE(entry("Reset &edits")->isEnabled());
    entry("Reset &edits")->trigger();
    menu->hide();
    EXPECT_EQ(record.TrimStart, 0);
    EXPECT_EQ(record.CropLeft, 0);
    // After the reset, column 2 shows the plain length again.
    EXPECT_EQ(List().model()->index(0, 2).data().toString(), "1");
}

// "Transition to next" sets the selected rows' joins into the file after them; the menu shows the first
// selected row's choice, and a length only for a transition of the row's own.
TEST_F(FileListTest, TransitionToNextSetsTheSelectedRowsJoins)
{
    const TClips& clips = TClips::Get();
    Add({clips.Path("alpha.mp4"), clips.Path("bravo.mp4"), clips.Path("charlie.mp4")});
    auto* menu = Control<QMenu>(*Window, "mnuTransition");
    const auto entry = [menu](const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << text.toStdString();
        return static_cast<QAction*>(nullptr);
    };
    Select({0, 1});
    emit List().ContextMenuRequested(Window->mapToGlobal(QPoint(100, 200)));
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    Control<QMenu>(*Window, "mnuEdit")->hide();
    // aboutToShow is emitted by hand so that the menu refreshes its checks and enabled states
    // without being opened.
    emit menu->aboutToShow();
    EXPECT_TRUE(entry("As in the &preferences")->isChecked());
    // Length entries stay disabled until the row has a transition of its own.
    EXPECT_FALSE(entry("1.5 s")->isEnabled());
    entry("&Dissolve")->trigger();
    emit menu->aboutToShow();
    ASSERT_TRUE(entry("1.5 s")->isEnabled());
    // A newly chosen dissolve starts at 1 s.
    EXPECT_TRUE(entry("1 s")->isChecked());
    entry("1.5 s")->trigger();
    // The choice is stored as "dissolve:1.5" on both selected rows. Row 2 was not selected and
    // keeps an empty value.
    for (const int row : {0, 1})
        EXPECT_EQ(Window->Queue().Row(row).Record->Transition, "dissolve:1.5") << row;
    EXPECT_EQ(Window->Queue().Row(2).Record->Transition, "");
    EXPECT_THAT(List().model()->index(1, 0).data(Qt::ToolTipRole).toString().toStdString(),
                ::testing::HasSubstr("Transition to the next file: dissolve, 1.5 s"));
}

TEST_F(FileListTest, DroppedFolderAddsItsMediaFilesInNameOrder)
{
    const TClips& clips = TClips::Get();
    TTempDir folder;
    std::filesystem::copy_file(clips.Path("bravo.mp4"), folder.File("2 second.mp4"));
    // Name order puts "1 first" before "2 second" even though the extension's case differs.
    // readme.txt is not added.
    std::filesystem::copy_file(clips.Path("alpha.mp4"), folder.File("1 first.MP4"));
    WriteFile(folder.File("readme.txt"), "not media");
    // A file manager sends a name that is not UTF-8 percent-encoded, byte for byte.
    TTempDir other;
    std::filesystem::copy_file(clips.Path("charlie.mp4"), other.File("caf\xe9.mp4"));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.Path())),
                  QUrl::fromEncoded("file://" + QByteArray::fromStdString(other.File("caf\xe9.mp4")).toPercentEncoding("/"))});
    QWidget* target = List().viewport();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The list accepts the drag before the drop is sent.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(WaitUntil([this] { return !Window->Adding(); }));

    ASSERT_EQ(Window->Queue().Count(), 3);
    EXPECT_EQ(Caption(0), folder.File("1 first.MP4"));
    EXPECT_EQ(Caption(1), folder.File("2 second.mp4"));
    // The loose file comes after the folder's files, in the order of the URLs.
    EXPECT_EQ(Caption(2), other.File("caf\xe9.mp4"));
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(FileListTest, ManyFilesShowTheAddingIndicatorAndKeepTheirOrder)
{
    const TClips& clips = TClips::Get();
    TTempDir folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(folder.File("clip" + std::to_string(100 + i) + ".mp4"));
        // Twelve copies, alternating between two clips, enough for the adding indicator to show.
        std::filesystem::copy_file(clips.Path(i % 2 ? "alpha.mp4" : "bravo.mp4"), paths.back());
    }
    Window->AddFiles(paths);
    // Straight after AddFiles, the indicator is up and Start is disabled.
    EXPECT_TRUE(Control<QWidget>(*Window, "pnlAdding")->isVisible());
    EXPECT_FALSE(Enabled("btnStart")) << "no Start while files are still coming";
    ASSERT_TRUE(WaitUntil([this] { return !Window->Adding(); }));
    EXPECT_FALSE(Control<QWidget>(*Window, "pnlAdding")->isVisible());
    ASSERT_EQ(Window->Queue().Count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Caption(i), paths[static_cast<size_t>(i)]);
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test {
namespace {

TEST_F(FileListTest, VideoInformationShowsTheSelectedFile)
{
    const TClips& clips = TClips::Get();
    Add({clips.Path("alpha.mp4"), clips.Path("bravo.mp4")});
    Select({1});
    TFileInfoFields shown;
    // Runs once the triggered action has opened the dialog. It reads the dialog's fields and then
    // closes it, so the trigger can return.
    QTimer::singleShot(0, Window.get(), [&] {
        auto* dialog = Window->findChild<TfrmFileInfo*>();
        ASSERT_NE(dialog, nullptr);
        shown = dialog->Fields();
        dialog->close();
    });
    auto* menu = Control<QMenu>(*Window, "mnuEdit");
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Video &Infomation"))
            action->trigger();
    // The dialog shows the selected second row, a resolution and no error.
    EXPECT_EQ(shown.Path, clips.Path("bravo.mp4"));
    EXPECT_EQ(shown.Resolution.empty(), false);
    EXPECT_EQ(shown.Error, "");
}

} // namespace
} // namespace tarnwick::test
