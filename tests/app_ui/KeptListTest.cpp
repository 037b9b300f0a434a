#include "MainWindowDriver.h"

#include "core/GlobalUnit.h"
#include "core/ListDocument.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>

namespace tarnwick::test {
namespace {

class KeptListTest : public TMainWindowTest {
protected:
    static std::string Kept() { return ReadFile(SessionListFile()); }
    static void Keep(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(SessionListFile()).parent_path());
        WriteFile(SessionListFile(), text);
    }
    // The list as the session file holds it once the window has written what the test waits for.
    TListDocument WrittenList(const std::function<bool(const TListDocument&)>& written)
    {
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
    EXPECT_TRUE(Messages.Shown.empty()) << "a gone file is marked, not reported";
    const TFileQueue& queue = Window->Queue();
    EXPECT_EQ(queue.Row(0).Record->TrimStart, 500'000);
    EXPECT_EQ(queue.Row(0).Record->Transition, "fade:1");
    EXPECT_GT(queue.Row(0).Record->DurationSec, 0) << "the file's length as it is now";
    EXPECT_TRUE(queue.Row(0).Checked);
    EXPECT_EQ(queue.Row(1).Record->SourceFile, gone.Record.SourceFile);
    EXPECT_EQ(queue.Row(1).Record->CropLeft, 8);
    EXPECT_FALSE(queue.Row(1).Missing.empty());
    EXPECT_FALSE(queue.Row(1).Checked);
    EXPECT_EQ(queue.Row(2).Record->WaterMarks, unticked.Record.WaterMarks);
    EXPECT_FALSE(queue.Row(2).Checked);

    // The gone file shows why, and cannot be ticked.
    const QModelIndex goneRow = List().model()->index(1, 0);
    EXPECT_TRUE(goneRow.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Cannot be used: ")));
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
    const std::string damaged = R"({"format": "tarnwick list", "version": 1, "files": [{"path": "/v/a.mp4", "tri)";
    Keep(damaged);
    Window->RestoreKeptList();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].Text.find("could not be read: it is not a whole JSON document"), std::string::npos)
        << Messages.Shown[0].Text;
    Window->KeepList();
    EXPECT_EQ(Kept(), damaged) << "nothing is overwritten before the user changes the list";

    Add({TClips::Get().Path("charlie.mp4")});
    WrittenList([](const TListDocument& list) {
        return list.Files.size() == 1 && list.Files[0].Record.SourceFile == TClips::Get().Path("charlie.mp4");
    });
}

} // namespace
} // namespace tarnwick::test
