#include "app/GlobalUnit.h"
#include "app/SettingsKeys.h"
#include "catalogue/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace tarnwick;
using tarnwick::test::ReadFile;
using tarnwick::test::TScopedEnv;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

TEST(GlobalObject, SettersIgnoreEmptyAndShortValues)
{
    TGlobalObject global;
    global.SetTitle("Tarnwick");
    global.SetTitle("");
    EXPECT_EQ(global.Title(), "Tarnwick");
    global.SetVersionText(" ver 3.30 ");
    global.SetVersionText("");
    EXPECT_EQ(global.VersionText(), " ver 3.30 ");
    global.SetSettingsFile("/etc/tarnwick.ini");
    global.SetSettingsFile("a.i"); // three characters or fewer are ignored
    EXPECT_EQ(global.SettingsFile(), "/etc/tarnwick.ini");
    global.SetCatalogFile("x.ini");
    global.SetCatalogFile("");
    EXPECT_EQ(global.CatalogFile(), "x.ini");
    global.SetHelpUrl("https://h");
    global.SetHelpUrl("");
    global.SetProductUrl("https://p");
    global.SetProductUrl("");
    EXPECT_EQ(global.HelpUrl(), "https://h");
    EXPECT_EQ(global.ProductUrl(), "https://p");
}

TEST(GlobalObject, SpecialFoldersFollowTheEnvironment)
{
    TTempDir home;
    TScopedEnv homeEnv("HOME", home.Path());
    {
        TScopedEnv config("XDG_CONFIG_HOME", "/cfg/");
        EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(CSIDL_COMMON_APPDATA), "/cfg/tarnwick/");
    }
    TScopedEnv relative("XDG_CONFIG_HOME", "relative/path"); // not absolute: ignored
    EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(CSIDL_COMMON_APPDATA), home.Path() + "/.config/tarnwick/");
    EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(CSIDL_PROFILE), home.Path() + "/");
    EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(12345), "");
}

TEST(GlobalObject, DirectoryWritability)
{
    TTempDir folder;
    WriteFile(folder.File("plain"), "x");
    EXPECT_TRUE(TGlobalObject::IsDirectoryWritable(folder.Path()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1); // probe removed
    EXPECT_FALSE(TGlobalObject::IsDirectoryWritable(folder.File("missing")));
    EXPECT_FALSE(TGlobalObject::IsDirectoryWritable(folder.File("plain")));
    EXPECT_FALSE(TGlobalObject::IsDirectoryWritable(""));
}

TEST(GlobalObject, SmallOperations)
{
    EXPECT_TRUE(std::regex_match(TGlobalObject::GetFileVersionText(), std::regex(R"( \d+\.\d+ )")));
    EXPECT_FALSE(TGlobalObject::GetLoginName().empty());
    EXPECT_EQ(TGlobalObject::RightChars("abcdef", 3), "def");
    EXPECT_EQ(TGlobalObject::RightChars("abc", 10), "abc");
    EXPECT_EQ(TGlobalObject::RightChars("abc", 0), "");
    EXPECT_EQ(TGlobalObject::RightChars("abc", -1), "");
    EXPECT_EQ(TGlobalObject::RightChars("x/été.mp4", 7), "été.mp4");
}

TEST(StartUp, SettingsFileIsMadeFromTheShippedOneOnce)
{
    TTempDir folder;
    WriteFile(folder.File("initial.ini"), "[formatInfo1]\nparaZoom=lbox\n");
    const std::string settings = folder.File("config/tarnwick/tarnwick.ini");
    ASSERT_TRUE(EnsureSettingsFile(settings, folder.File("initial.ini")));
    EXPECT_EQ(ReadFile(settings), "[formatInfo1]\nparaZoom=lbox\n");

    WriteFile(settings, "[settings]\nvolume=5\n");
    ASSERT_TRUE(EnsureSettingsFile(settings, folder.File("initial.ini")));
    EXPECT_EQ(ReadFile(settings), "[settings]\nvolume=5\n"); // the user's file is kept

    EXPECT_TRUE(EnsureSettingsFile(folder.File("other.ini"), folder.File("no-initial.ini")));
    EXPECT_EQ(ReadFile(folder.File("other.ini")), "");
}

TEST(StartUp, UnwritableOutputFoldersMoveUnderTheProfile)
{
    TTempDir home;
    TScopedEnv homeEnv("HOME", home.Path());
    TIniFile settings(home.File("tarnwick.ini"));

    // First start: no folder on disk, so both settings become the profile folder's "fennlow".
    EXPECT_EQ(CheckOutputFolders(settings), home.Path() + "/fennlow");
    EXPECT_EQ(settings.ReadString(keys::kSettings, "outputdir", ""), home.Path() + "/fennlow");
    EXPECT_EQ(settings.ReadString(keys::kSettings, "snapOutPutDir", ""), home.Path() + "/fennlow");
    EXPECT_FALSE(std::filesystem::exists(home.File("fennlow"))); // not created here

    TTempDir elsewhere;
    settings.WriteString(keys::kSettings, keys::kOutPutDir, elsewhere.Path());
    settings.WriteString(keys::kSettings, keys::kSnapOutPutDir, "/proc/no-such-folder");
    EXPECT_EQ(CheckOutputFolders(settings), elsewhere.Path());
    EXPECT_EQ(settings.ReadString(keys::kSettings, keys::kSnapOutPutDir, ""), home.Path() + "/fennlow");
}

TEST(StartUp, PreviewVolumeOutsideTheRangeIs64)
{
    TTempDir folder;
    TIniFile settings(folder.File("v.ini"));
    EXPECT_EQ(ReadPreviewVolume(settings), 0);
    const struct {
        const char* Value;
        int Volume;
    } cases[] = {{"200", 64}, {"-1", 64}, {"128", 128}, {"0", 0}, {"100", 100}, {"loud", 0}};
    for (const auto& c : cases) {
        settings.WriteString(keys::kSettings, keys::kVolume, c.Value);
        EXPECT_EQ(ReadPreviewVolume(settings), c.Volume) << c.Value;
    }
}
