/*
 * Checks that the main window keeps its file list in a session file as it changes, restores it on
 * the next start, and saves and opens named list files. KeptListTest reads and writes that session
 * file directly, and WrittenList polls the window's KeepList until the written document meets a
 * condition. ListFileTest adds a folder of copied clips and replaces the window's list file
 * chooser with one that returns Chosen and records whether each request was for saving. The tests
 * then drive Add, Select and Click, answer messages through Messages, and compare the queue, the
 * written files and the messages shown.
 */
#include "MainWindowDriver.h"

#include "catalogue/FormatCatalogue.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/ListDocument.h"
#include "join/ListSession.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>

#include <filesystem>
#include <fstream>

namespace tarnwick::test {
namespace {

class KeptListTest : public TMainWindowTest {
protected:
    static std::string Kept() { return ReadFile(SessionListFile()); }
    // The session file's folder is made first, as it may not yet exist in a fresh home.
    static void Keep(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(SessionListFile()).parent_path());
        WriteFile(SessionListFile(), text);
    }
    // The list as the session file holds it once the window has written what the test waits for.
    TListDocument WrittenList(const std::function<bool(const TListDocument&)>& written)
    {
        // Each poll asks the window to write the list and reads it back, since writing may not
        // happen at once. On timeout the failure shows the file's text and an empty document is
        // returned.
        std::optional<TListDocument> document;
        EXPECT_TRUE(WaitUntil([&] {
            Window->KeepList();
            document = ReadListDocument(Kept(), "").Document;
            return document && written(*document);
        }, 5000)) << Kept();
        return document.value_or(TListDocument{});
    }
};

TEST_F(KeptListTest, TheListComesBackAsItWasLeftWithGoneFilesMarked)
{
    // Three entries: one with edits, one whose path does not exist, and one left unticked with a
    // watermark.
    TListDocument left;
    TListFile trimmed;
    trimmed.Record.SourceFile = TClips::Get().Path("alpha.mp4");
    trimmed.Record.TrimStart = 500'000, trimmed.Record.TrimLength = 500'000, trimmed.Record.Transition = "fade:1";
    TListFile gone;
    gone.Record.SourceFile = Home() + "/gone since.mp4";
    gone.Record.CropLeft = 8;
    TListFile unticked;
    unticked.Ticked = false;
    unticked.Record.SourceFile = TClips::Get().Path("bravo.mp4");
    unticked.Record.WaterMarks.resize(1);
    unticked.Record.WaterMarks[0].Text = "Hello";
    left.Files = {trimmed, gone, unticked};
    Keep(ListDocumentText(left, ""));

    Window->RestoreKeptList();
    ASSERT_TRUE(WaitUntil([this] { return !Window->Adding() && Window->Queue().Count() == 3; }));
    // The missing file is reported in one message and stays in the list.
    ASSERT_EQ(Messages.Shown.size(), 1u) << "a gone file is told once, and kept";
    EXPECT_NE(Messages.Shown[0].Text.find("cannot be used; they stay in it, greyed, and cannot be ticked:\n" +
                                          Home() + "/gone since.mp4 ("),
              std::string::npos)
        << Messages.Shown[0].Text;
    Messages.Shown.clear();
    const TFileQueue& queue = Window->Queue();
    EXPECT_EQ(queue.Row(0).Record->TrimStart, 500'000);
    EXPECT_EQ(queue.Row(0).Record->Transition, "fade:1");
    // The length is not in the written document; it comes from the file on disk when restored.
    EXPECT_GT(queue.Row(0).Record->DurationSec, 0) << "the file's length as it is now";
    EXPECT_TRUE(queue.Row(0).Checked);
    EXPECT_EQ(queue.Row(1).Record->SourceFile, gone.Record.SourceFile);
    EXPECT_EQ(queue.Row(1).Record->CropLeft, 8);
    // Missing holds the reason the file cannot be used.
    EXPECT_FALSE(queue.Row(1).Missing.empty());
    EXPECT_FALSE(queue.Row(1).Checked);
    EXPECT_EQ(queue.Row(2).Record->WaterMarks, unticked.Record.WaterMarks);
    EXPECT_FALSE(queue.Row(2).Checked);

    // The gone file shows why, and cannot be ticked.
    const QModelIndex goneRow = List().model()->index(1, 0);
    EXPECT_TRUE(goneRow.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Cannot be used: ")));
    // Ticking a missing file is refused, and the refusal shows one message of its own.
    EXPECT_FALSE(List().model()->setData(goneRow, Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].Text.find("gone since.mp4 cannot be ticked: "), std::string::npos)
        << Messages.Shown[0].Text;
    EXPECT_FALSE(queue.Row(1).Checked);

    // Every change is kept: here a tick.
    List().model()->setData(List().model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    const TListDocument written =
        WrittenList([](const TListDocument& list) { return list.Files.size() == 3 && list.Files[2].Ticked; });
    EXPECT_EQ(written.Files[1].Record.SourceFile, gone.Record.SourceFile) << "a gone file is kept in the list";
}

TEST_F(KeptListTest, AKeptListThatCannotBeReadIsToldAndLeftUntilTheListChanges)
{
    // A document cut off in the middle, so it is not whole JSON.
    const std::string damaged = R"({"format": "tarnwick list", "version": 1, "files": [{"path": "/v/a.mp4", "tri)";
    Keep(damaged);
    Window->RestoreKeptList();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].Text.find("could not be read: it is not a whole JSON document"), std::string::npos)
        << Messages.Shown[0].Text;
    // With no change by the user yet, keeping the list must leave the damaged file as it was.
    Window->KeepList();
    EXPECT_EQ(Kept(), damaged) << "nothing is overwritten before the user changes the list";

    // Adding a file is a change, so the damaged file is then replaced.
    Add({TClips::Get().Path("charlie.mp4")});
    WrittenList([](const TListDocument& list) {
        return list.Files.size() == 1 && list.Files[0].Record.SourceFile == TClips::Get().Path("charlie.mp4");
    });
}

TEST_F(KeptListTest, EveryKindOfChangeReachesTheSessionList)
{
    Window->RestoreKeptList();
    const std::string alpha = TClips::Get().Path("alpha.mp4"), bravo = TClips::Get().Path("bravo.mp4");
    Add({alpha, bravo});
    WrittenList([](const TListDocument& list) { return list.Files.size() == 2; });

    // Waits for each condition in turn and returns how many files were written.
    const auto kept = [this](const std::function<bool(const TListDocument&)>& written) {
        return WrittenList(written).Files.size();
    };
    List().model()->setData(List().model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    kept([](const TListDocument& list) { return !list.Files[1].Ticked; });
    Select({1});
    Click("btnUp");
    kept([&](const TListDocument& list) { return list.Files[0].Record.SourceFile == bravo; });
    // Record edits made without the interface must still be written.
    Window->Queue().Row(0).Record->TrimStart = 250'000;
    kept([](const TListDocument& list) { return list.Files[0].Record.TrimStart == 250'000; });
    Window->Queue().Row(1).Record->WaterMarks.resize(1);
    Window->Queue().Row(1).Record->WaterMarks[0].Text = "Mine";
    kept([](const TListDocument& list) {
        return list.Files[1].Record.WaterMarks.size() == 1 && list.Files[1].Record.WaterMarks[0].Text == "Mine";
    });
    // Profile changes in the settings file are carried into the list: the code, plus its settings
    // with the changed pair last.
    TIniFile settings(SettingsFile());
    settings.WriteString("settings", "FormatCode", "3108");
    settings.WriteString("formatInfo3108", "videoSize", "640x360");
    kept([](const TListDocument& list) {
        return list.ProfileCode == 3108 && !list.ProfileSettings.empty() &&
               list.ProfileSettings.back() == std::pair<std::string, std::string>("videoSize", "640x360");
    });
    Select({0});
    Click("btnRemove");
    EXPECT_EQ(kept([&](const TListDocument& list) { return list.Files.size() == 1; }), 1u);
    EXPECT_EQ(Window->Queue().Row(0).Record->SourceFile, alpha);
}

// A list file beside its clips, the window driven through Save List and Open List.
class ListFileTest : public KeptListTest {
protected:
    // The chooser records true for a save and false for an open, and returns whatever Chosen holds
    // at that moment. The two clips are copied into a folder whose name has a space.
    void SetUp() override
    {
        KeptListTest::SetUp();
        Clips = Home() + "/holiday clips";
        Window->SetListFileChooser([this](bool save) {
            Asked.push_back(save);
            return Chosen;
        });
        std::filesystem::create_directories(Clips);
        for (const char* name : {"alpha.mp4", "bravo.mp4"})
            std::filesystem::copy_file(TClips::Get().Path(name), Clips + "/" + name);
    }
    std::vector<std::string> ClipsIn(const std::string& folder) const
    {
        return {folder + "/alpha.mp4", folder + "/bravo.mp4"};
    }
    // Sets the answer the chooser will give, then waits until the window's add from the opened
    // list is over.
    void Open(const std::string& file)
    {
        Chosen = file;
        Window->OpenList();
        ASSERT_TRUE(WaitUntil([this] { return !Window->Adding(); }));
    }

    std::string Clips;
    std::string Chosen;
    std::vector<bool> Asked;
};

TEST_F(ListFileTest, ASavedListOpensWithItsEditsAndProfileAfterItsFolderMoved)
{
    Add(ClipsIn(Clips));
    Window->Queue().Row(0).Record->TrimStart = 200'000, Window->Queue().Row(0).Record->TrimLength = 500'000;
    Window->Queue().Row(1).Record->Transition = "fade:1";
    Window->Queue().Row(1).Checked = false;
    TIniFile settings(SettingsFile());
    settings.WriteString("settings", "FormatCode", "3108");
    settings.WriteString("settings", "FormatName", ProfileName(3108));
    settings.WriteString("formatInfo3108", "videoSize", "640x360");

    // Chosen has no extension; the saved file gets ".tarnwick".
    Chosen = Clips + "/trip"; // the extension is added
    ASSERT_TRUE(Window->SaveList());
    EXPECT_EQ(Window->ListFile(), Clips + "/trip.tarnwick");
    const std::string text = ReadFile(Clips + "/trip.tarnwick");
    // Clips beside the list are stored by name relative to the list's folder, which lets them be
    // found again after the folder moves.
    EXPECT_NE(text.find("\"path\": \"alpha.mp4\""), std::string::npos) << text;

    // The folder and its list move together; another profile is chosen meanwhile.
    const std::string moved = Home() + "/moved clips";
    std::filesystem::rename(Clips, moved);
    settings.WriteString("settings", "FormatCode", "101");
    settings.WriteString("settings", "FormatName", ProfileName(101));
    settings.WriteString("formatInfo3108", "videoSize", "320x240");
    // Answers No when asked to save the changed list before opening another.
    Messages.Answer = TMsgResult::No; // the list that was in the old folder is not saved again
    Open(moved + "/trip.tarnwick");
    ASSERT_EQ(Window->Queue().Count(), 2);
    EXPECT_EQ(Window->Queue().Row(0).Record->SourceFile, moved + "/alpha.mp4");
    EXPECT_TRUE(Window->Queue().Row(0).Missing.empty());
    EXPECT_EQ(Window->Queue().Row(0).Record->TrimLength, 500'000);
    EXPECT_EQ(Window->Queue().Row(1).Record->Transition, "fade:1");
    EXPECT_FALSE(Window->Queue().Row(1).Checked);
    // Opening the list writes its profile back into the settings file, replacing the choice made
    // in between.
    EXPECT_EQ(settings.ReadString("settings", "FormatCode", ""), "3108");
    EXPECT_EQ(settings.ReadString("formatInfo3108", "videoSize", ""), "640x360");
    EXPECT_EQ(Control<QLineEdit>(*Window, "edt1")->text().toStdString(), ProfileName(3108));
    EXPECT_EQ(Window->ListFile(), moved + "/trip.tarnwick");

    // Just opened: Clear asks nothing.
    Messages.Shown.clear();
    // A list just opened and unchanged needs no question before clearing.
    Click("btnClear");
    EXPECT_TRUE(Messages.Shown.empty());
    EXPECT_TRUE(Window->Queue().Empty());
    EXPECT_TRUE(Window->ListFile().empty());
}

TEST_F(ListFileTest, UnsavedChangesAreAskedForOnClearOpenAndClose)
{
    Add(ClipsIn(Clips));
    // Never saved: Clear asks; Cancel keeps the list, Yes saves it under a chosen name first.
    Messages.Answer = TMsgResult::Cancel;
    Click("btnClear");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].Text.find("not saved in a list file"), std::string::npos);
    EXPECT_EQ(Messages.Shown[0].Buttons, unsigned{mbYes | mbNo | mbCancel});
    EXPECT_EQ(Window->Queue().Count(), 2);
    // Yes asks for a name through the chooser, saves there, then clears.
    Messages.Answer = TMsgResult::Yes;
    Chosen = Clips + "/kept.tarnwick";
    Click("btnClear");
    EXPECT_TRUE(Window->Queue().Empty());
    ASSERT_TRUE(ReadListFile(Clips + "/kept.tarnwick").Document);
    EXPECT_EQ(ReadListFile(Clips + "/kept.tarnwick").Document->Files.size(), 2u);

    // Tied to a file and changed: opening another list saves into that file without asking a name.
    Open(Clips + "/kept.tarnwick");
    Messages.Shown.clear();
    Asked.clear();
    Select({0});
    Click("btnRemove");
    Messages.Answer = TMsgResult::Yes;
    // The list is tied to kept.tarnwick, so Yes saves there without asking for a name; only the
    // open asks the chooser.
    Open(Clips + "/kept.tarnwick");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Asked, std::vector<bool>{false}) << "only the list to open was asked for";
    EXPECT_EQ(Window->Queue().Count(), 1) << "the removal was saved, then the list opened again";

    // Closing a changed list tied to a file names the file; No closes without saving.
    Select({0});
    Click("btnRemove");
    Messages.Shown.clear();
    // No closes without saving, so the file keeps the one remaining clip.
    Messages.Answer = TMsgResult::No;
    EXPECT_TRUE(Window->close());
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].Text.find("not saved in " + Clips + "/kept.tarnwick"), std::string::npos)
        << Messages.Shown[0].Text;
    EXPECT_EQ(ReadListFile(Clips + "/kept.tarnwick").Document->Files.size(), 1u);
}

TEST_F(ListFileTest, ListsThatCannotBeOpenedAreToldAndTheListStays)
{
    Add({TClips::Get().Path("charlie.mp4")});
    Chosen = Clips + "/mine.tarnwick";
    ASSERT_TRUE(Window->SaveList());
    const std::string newer = Clips + "/newer.tarnwick";
    WriteFile(newer, R"({"format": "tarnwick list", "version": 7, "files": []})");
    const std::string cut = Clips + "/cut.tarnwick";
    // The first 40 bytes of a valid list, so the file is not whole JSON.
    WriteFile(cut, ReadFile(Clips + "/mine.tarnwick").substr(0, 40));
    const std::string folder = Clips;
    const std::pair<std::string, std::string> cases[] = {
        {newer, "newer.tarnwick could not be opened: it was written by a newer Tarnwick (list version 7"},
        {cut, "cut.tarnwick could not be opened: it is not a whole JSON document"},
        {Clips + "/absent.tarnwick", "absent.tarnwick could not be opened: No such file or directory."},
        {folder, "holiday clips could not be opened: it is a folder."},
    };
    for (const auto& [file, told] : cases) {
        Messages.Shown.clear();
        Open(file);
        ASSERT_EQ(Messages.Shown.size(), 1u) << file;
        EXPECT_NE(Messages.Shown[0].Text.find(told), std::string::npos) << Messages.Shown[0].Text;
        // After each failed open the queue and the tied list file are as before.
        ASSERT_EQ(Window->Queue().Count(), 1);
        EXPECT_EQ(Window->ListFile(), Clips + "/mine.tarnwick");
    }

    // A file in a folder that cannot be written.
    Messages.Shown.clear();
    // The parent folder does not exist, so saving fails and the list stays tied to its earlier
    // file.
    Chosen = Home() + "/no such folder/list.tarnwick";
    EXPECT_FALSE(Window->SaveList());
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].Text.find("could not be saved to " + Chosen + ": No such file or directory."),
              std::string::npos)
        << Messages.Shown[0].Text;
    EXPECT_EQ(Window->ListFile(), Clips + "/mine.tarnwick");
}

} // namespace
} // namespace tarnwick::test
