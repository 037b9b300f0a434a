// The shared Browse procedure and the mount-table rules of the folder chooser.
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "engine/common/TextRoutines.h"
#include "join/FolderRules.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnwick;
using tarnwick::test::ReadFile;
using tarnwick::test::TScopedEnv;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

namespace {

// One recorded call to the message box.
struct TShown {
    std::string Caption, Text;
    TMsgIcon Icon;
    unsigned Buttons;
};

// Records every box instead of showing it and answers Ok to each one, so tests can check caption,
// text, icon and buttons.
class TRecordedMessages : public TMessageService {
public:
    TMsgResult Show(const std::string& caption, const std::string& text, TMsgIcon icon, unsigned buttons) override
    {
        Shown.push_back({caption, text, icon, buttons});
        return TMsgResult::Ok;
    }
    std::vector<TShown> Shown;
};

class FolderRulesTest : public ::testing::Test {
protected:
    // Each test gets home, shown and chosen folders, and a regular file "plain" that no path can
    // be made below. The ini file has OutPutDir set to the shown folder, the folder the chooser
    // starts from.
    void SetUp() override
    {
        std::filesystem::create_directory(m_Work.File("home"));
        std::filesystem::create_directory(m_Work.File("shown"));
        std::filesystem::create_directory(m_Work.File("chosen"));
        WriteFile(m_Work.File("plain"), "x");
        Settings().WriteString("settings", "OutPutDir", Shown());
    }

    std::string Shown() const { return m_Work.File("shown"); }
    // The folder ApplyChosenFolder falls back to. It sits under the HOME that m_Home points into
    // the temporary folder.
    std::string Fallback() const { return m_Work.File("home") + "/Videos/Tarnwick"; }
    TIniFile Settings() const { return TIniFile(m_Work.File("tarnwick.ini")); }

    TTempDir m_Work;
    // Members are built in declaration order, and this initializer uses m_Work's path, so m_Work
    // must stay declared above it.
    TScopedEnv m_Home{"HOME", m_Work.File("home")};
    TRecordedMessages m_Messages;
};

TEST_F(FolderRulesTest, ChoicesThatChangeNothing)
{
    // The ini file's bytes are kept so the test can show that no case wrote to it.
    const std::string before = ReadFile(m_Work.File("tarnwick.ini"));
    const struct {
        std::string Chosen;
        std::string Message; // "" for none
    } cases[] = {
        {"", ""},                                         // cancelled
        {Shown(), ""},                                    // the folder already shown
        {"/", "The path / is not a valid directory."},    // a root
        {"/ab", "The path /ab is not a valid directory."}, // shorter than 4 characters
    };
    for (const auto& c : cases) {
        m_Messages.Shown.clear();
        TIniFile settings = Settings();
        // Every case hands back the folder already shown. Only root and too-short paths also show
        // a warning.
        EXPECT_EQ(ApplyChosenFolder(settings, "OutPutDir", Shown(), c.Chosen, m_Messages), Shown()) << c.Chosen;
        if (c.Message.empty()) {
            EXPECT_TRUE(m_Messages.Shown.empty()) << c.Chosen;
        } else {
            ASSERT_EQ(m_Messages.Shown.size(), 1u) << c.Chosen;
            EXPECT_EQ(m_Messages.Shown[0].Caption, "Warning");
            EXPECT_EQ(m_Messages.Shown[0].Text, c.Message);
            EXPECT_EQ(m_Messages.Shown[0].Buttons, mbOk);
        }
    }
    EXPECT_EQ(ReadFile(m_Work.File("tarnwick.ini")), before);
}

TEST_F(FolderRulesTest, WritableChoiceIsStoredAtOnce)
{
    TIniFile settings = Settings();
    const std::string chosen = m_Work.File("chosen");
    // Reading "snapoutputdir" in lower case finds the key stored as "SnapOutPutDir", so key lookup
    // here ignores letter case.
    EXPECT_EQ(ApplyChosenFolder(settings, "SnapOutPutDir", Shown(), chosen, m_Messages), chosen);
    EXPECT_EQ(Settings().ReadString("settings", "snapoutputdir", ""), chosen);
    EXPECT_EQ(Settings().ReadString("settings", "OutPutDir", ""), Shown()); // only the key asked for
    EXPECT_TRUE(m_Messages.Shown.empty());
}

TEST_F(FolderRulesTest, UnwritableChoiceNamesTheLoginAndFallsBackToTheProfileFolder)
{
    // Not even root can write below a regular file or into /proc.
    for (const std::string& chosen : {m_Work.File("plain/below"), std::string("/proc")}) {
        m_Messages.Shown.clear();
        // The fallback is removed before each case, so the is_directory check proves that
        // ApplyChosenFolder made it.
        std::filesystem::remove_all(Fallback());
        TIniFile settings = Settings();
        EXPECT_EQ(ApplyChosenFolder(settings, "OutPutDir", Shown(), chosen, m_Messages), Fallback());
        EXPECT_EQ(Settings().ReadString("settings", "OutPutDir", ""), Fallback());
        EXPECT_TRUE(std::filesystem::is_directory(Fallback())) << "the fallback is made";
        ASSERT_EQ(m_Messages.Shown.size(), 1u);
        EXPECT_EQ(m_Messages.Shown[0].Caption, "Warning");
        // The text is compared exactly, including the space before ".You", the missing space after
        // the colon, and the trimmed login name.
        EXPECT_EQ(m_Messages.Shown[0].Text, "You login as " + TrimText(TGlobalObject::GetLoginName()) +
                                                " .You don't have permission to write to directory:" + chosen);
    }
}

TEST(MountTable, BothLayoutsAreRead)
{
    // The table mixes the per-mount layout (fields, then "-", then type and source) with the older
    // layout (device, mount point, type, options). A line that fits neither, like "garbage", is
    // dropped. The octal "\040" is decoded to a space. ReadOnly follows the "ro" or "rw" option.
    const auto entries = ParseMountTable(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "40 28 11:0 / /media/cd\\040rom ro,nosuid shared:7 master:2 - iso9660 /dev/sr0 ro\n"
        "garbage\n"
        "/dev/sr1 /media/dvd udf ro,relatime 0 0\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].MountPoint, "/proc");
    EXPECT_EQ(entries[0].Type, "proc");
    EXPECT_FALSE(entries[0].ReadOnly);
    EXPECT_EQ(entries[1].MountPoint, "/media/cd rom");
    EXPECT_EQ(entries[1].Type, "iso9660");
    EXPECT_TRUE(entries[1].ReadOnly);
    EXPECT_EQ(entries[2].MountPoint, "/media/dvd");
    EXPECT_EQ(entries[2].Type, "udf");
    EXPECT_TRUE(entries[2].ReadOnly);
}

TEST(MountTable, OpticalDiscsAreRefusedAndSystemFoldersCannotBeChosen)
{
    TTempDir work;
    for (const char* name : {"cd rom/video", "cdromx", "dvd", "usb", "over"})
        std::filesystem::create_directories(work.File(name));
    std::filesystem::create_directory_symlink(work.File("cd rom"), work.File("link"));
    // The table is written with the resolved path, so the cases use it too, so that their paths
    // match the mount points.
    const std::string base = std::filesystem::canonical(work.Path()).string(); // as the kernel lists it
    // The cases show that a read-write udf mount is not taken for a disc, and that the later ext4
    // mount on "over" hides the disc beneath it.
    WriteFile(work.File("mounts"),
              "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
              "2 1 0:21 / /proc rw - proc proc rw\n"
              "3 1 11:0 / " + base + "/cd\\040rom ro - iso9660 /dev/sr0 ro\n"
              "4 1 11:1 / " + base + "/dvd ro - udf /dev/sr1 ro\n"
              "5 1 8:17 / " + base + "/usb rw - udf /dev/sdb1 rw\n"
              "6 1 11:2 / " + base + "/over ro - iso9660 /dev/sr2 ro\n"
              "7 1 8:18 / " + base + "/over rw - ext4 /dev/sdc1 rw\n"); // mounted over the disc
    const std::string mounts = work.File("mounts");
    const struct {
        std::string Path;
        bool Optical, Choosable;
    } cases[] = {
        {base + "/cd rom", true, true},       {base + "/cd rom/video", true, true},
        {base + "/link/video", true, true},   {base + "/cdromx", false, true},
        {base + "/dvd", true, true},          {base + "/usb", false, true},
        {base + "/over", false, true},        {"/proc", false, false},
        {"/proc/self", false, false},         {"/", false, true},
        {"", false, false},
    };
    // The symlink case resolves to the disc, while "cdromx" is no disc. Folders under /proc can't
    // be chosen, "/" can, and "" can't.
    for (const auto& c : cases) {
        EXPECT_EQ(IsOpticalFolder(c.Path, mounts), c.Optical) << c.Path;
        EXPECT_EQ(FolderChoosable(c.Path, mounts), c.Choosable) << c.Path;
    }

    TRecordedMessages messages;
    // A disc folder is refused with one Information box captioned with the given title. The usb
    // folder is not refused and shows nothing, so exactly one box is recorded.
    EXPECT_TRUE(RefuseOpticalFolder(base + "/cd rom/video", "Tarnwick", messages, mounts));
    EXPECT_FALSE(RefuseOpticalFolder(base + "/usb", "Tarnwick", messages, mounts));
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].Caption, "Tarnwick");
    EXPECT_EQ(messages.Shown[0].Text, "Output folder cannot be located in CD-ROM.Please select another folder.");
    EXPECT_EQ(messages.Shown[0].Icon, TMsgIcon::Information);

    // Without a readable table nothing is refused.
    EXPECT_FALSE(IsOpticalFolder(base + "/dvd", work.File("missing")));
    EXPECT_TRUE(FolderChoosable("/proc", work.File("missing")));
}

} // namespace
