/*
 * Checks the global-object helpers and the start-up routines against real temporary folders and
 * environment variables set for the length of a scope. The tests point HOME and the XDG variables
 * into a TTempDir through TScopedEnv, so path helpers such as GetSpecialFolderPath,
 * DefaultOutputFolder and SessionListFile resolve there, and each expected string can be built
 * from home.Path(). The start-up tests hand a TIniFile or plain paths to the routine under test
 * and then read the disk back. Each expectation therefore covers both the returned value and what
 * was left behind, down to the exact wording of the messages meant for the user.
 */
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <unistd.h>

using namespace tarnwick;
using tarnwick::test::ReadFile;
using tarnwick::test::TScopedEnv;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

// Each setter keeps its earlier value when handed an empty string, and the version text keeps its
// surrounding spaces exactly as given.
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

// CSIDL_COMMON_APPDATA uses XDG_CONFIG_HOME plus "tarnwick/" only when that variable is absolute,
// and otherwise falls back to HOME/.config. For example, with XDG_CONFIG_HOME=relative/path the
// result is home.Path() + "/.config/tarnwick/". A trailing slash on the variable is not doubled:
// "/cfg/" gives "/cfg/tarnwick/".
TEST(GlobalObject, SpecialFoldersFollowTheEnvironment)
{
    TTempDir home;
    TScopedEnv homeEnv("HOME", home.Path());
    {
        // The block ends this setting before the relative value below is set, so the two cases do
        // not overlap.
        TScopedEnv config("XDG_CONFIG_HOME", "/cfg/");
        EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(CSIDL_COMMON_APPDATA), "/cfg/tarnwick/");
    }
    TScopedEnv relative("XDG_CONFIG_HOME", "relative/path"); // not absolute: ignored
    EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(CSIDL_COMMON_APPDATA), home.Path() + "/.config/tarnwick/");
    EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(CSIDL_PROFILE), home.Path() + "/");
    // A folder id the helper does not know yields an empty string, not a guess.
    EXPECT_EQ(TGlobalObject::GetSpecialFolderPath(12345), "");
}

// A writable folder is reported as writable, and the count afterwards shows that only the file
// written here remains. A missing path, a regular file and the empty path all count as not
// writable.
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
    // The version text must be padded as one space, digits, a dot, digits and one space, the same
    // shape as the title's version text above.
    EXPECT_TRUE(std::regex_match(TGlobalObject::GetFileVersionText(), std::regex(R"( \d+\.\d+ )")));
    EXPECT_FALSE(TGlobalObject::GetLoginName().empty());
    // RightChars counts characters, not bytes. In the last case the seven characters "été.mp4"
    // take nine bytes in UTF-8. A count past the length returns the whole string, and zero or a
    // negative count returns an empty string.
    EXPECT_EQ(TGlobalObject::RightChars("abcdef", 3), "def");
    EXPECT_EQ(TGlobalObject::RightChars("abc", 10), "abc");
    EXPECT_EQ(TGlobalObject::RightChars("abc", 0), "");
    EXPECT_EQ(TGlobalObject::RightChars("abc", -1), "");
    EXPECT_EQ(TGlobalObject::RightChars("x/été.mp4", 7), "été.mp4");
}

// EnsureSettingsFile copies the shipped file only when the settings file is absent, and it creates
// the missing config/tarnwick folders on the way. A second call leaves the user's edited file
// alone.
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

    // When the shipped file is missing as well, the call still succeeds and leaves an empty
    // settings file behind.
    EXPECT_TRUE(EnsureSettingsFile(folder.File("other.ini"), folder.File("no-initial.ini")));
    EXPECT_EQ(ReadFile(folder.File("other.ini")), "");
}

// CheckOutputFolders resets each output setting whose folder does not exist to
// DefaultOutputFolder() and returns the output folder. It writes the default into the settings but
// does not create that folder on disk.
TEST(StartUp, UnwritableOutputFoldersMoveToTheDefault)
{
    TTempDir home;
    TScopedEnv homeEnv("HOME", home.Path());
    TScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config"));
    TIniFile settings(home.File("tarnwick.ini"));

    // First start: no folder on disk, so both settings become the videos folder's "Tarnwick".
    EXPECT_EQ(CheckOutputFolders(settings), home.Path() + "/Videos/Tarnwick");
    EXPECT_EQ(settings.ReadString(keys::kSettings, "outputdir", ""), home.Path() + "/Videos/Tarnwick");
    EXPECT_EQ(settings.ReadString(keys::kSettings, "snapOutPutDir", ""), home.Path() + "/Videos/Tarnwick");
    EXPECT_FALSE(std::filesystem::exists(home.File("Videos"))); // not created here

    // An older user's folder that exists is kept.
    std::filesystem::create_directories(home.File("fennlow"));
    settings.WriteString(keys::kSettings, keys::kOutPutDir, home.File("fennlow"));
    EXPECT_EQ(CheckOutputFolders(settings), home.File("fennlow"));

    // The two settings are checked separately. An existing output folder stays, while a snapshot
    // folder that cannot exist is reset, and the call still returns the output folder.
    TTempDir elsewhere;
    settings.WriteString(keys::kSettings, keys::kOutPutDir, elsewhere.Path());
    settings.WriteString(keys::kSettings, keys::kSnapOutPutDir, "/proc/no-such-folder");
    EXPECT_EQ(CheckOutputFolders(settings), elsewhere.Path());
    EXPECT_EQ(settings.ReadString(keys::kSettings, keys::kSnapOutPutDir, ""), home.Path() + "/Videos/Tarnwick");
}

// DefaultOutputFolder takes XDG_VIDEOS_DIR from user-dirs.dirs in XDG_CONFIG_HOME, expands $HOME
// and appends "Tarnwick". It falls back to HOME/Videos when the file is absent, when the entry is
// HOME itself, when the path is relative, or when the value is unquoted. Comment lines and leading
// spaces are tolerated, and a trailing slash is not doubled: "/srv/clips/" gives
// "/srv/clips/Tarnwick".
TEST(StartUp, TheDefaultOutputFolderIsInTheDesktopsVideosFolder)
{
    TTempDir home;
    TScopedEnv homeEnv("HOME", home.Path());
    TScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config"));
    std::filesystem::create_directories(home.File("config"));
    const std::string h = home.Path();
    const struct {
        const char* UserDirs; // nullptr: no user-dirs.dirs
        std::string Folder;
    } cases[] = {
        {nullptr, h + "/Videos/Tarnwick"},
        {"XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n", h + "/Vidéos/Tarnwick"},
        {"# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_VIDEOS_DIR=\"/srv/clips/\"\n",
         "/srv/clips/Tarnwick"},
        {"XDG_VIDEOS_DIR=\"$HOME/\"\n", h + "/Videos/Tarnwick"}, // turned off
        {"XDG_VIDEOS_DIR=\"relative/path\"\n", h + "/Videos/Tarnwick"},
        {"XDG_VIDEOS_DIR=$HOME/Unquoted\n", h + "/Videos/Tarnwick"},
    };
    for (const auto& c : cases) {
        // Removing the file before every case makes sure a nullptr case really has no
        // user-dirs.dirs left over from the previous case.
        std::filesystem::remove(home.File("config/user-dirs.dirs"));
        if (c.UserDirs)
            WriteFile(home.File("config/user-dirs.dirs"), c.UserDirs);
        EXPECT_EQ(DefaultOutputFolder(), c.Folder) << (c.UserDirs ? c.UserDirs : "none");
    }
}

TEST(StartUp, TheSessionListLivesInTheUsersStateFolder)
{
    TTempDir home;
    TScopedEnv homeEnv("HOME", home.Path());
    {
        TScopedEnv stateEnv("XDG_STATE_HOME", "");
        EXPECT_EQ(SessionListFile(), home.Path() + "/.local/state/tarnwick/session.tarnwick");
    }
    TScopedEnv stateEnv("XDG_STATE_HOME", "/run/state/");
    EXPECT_EQ(SessionListFile(), "/run/state/tarnwick/session.tarnwick");
    TScopedEnv relative("XDG_STATE_HOME", "state");
    EXPECT_EQ(SessionListFile(), home.Path() + "/.local/state/tarnwick/session.tarnwick") << "relative: ignored";
}

// An absent volume reads as 0. Values from 0 to 128 pass through unchanged, numbers outside that
// range become 64, and text that is not a number reads as 0.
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

TEST(StartUp, SettingsTextProblems)
{
    // SettingsTextProblem returns an empty string for usable text and otherwise a short reason. An
    // embedded NUL counts as binary data, and invalid UTF-8 is named separately. A line that is
    // not blank, a [section], a key=value pair or a ; or # comment is reported with its 1-based
    // line number. CRLF endings and empty sections are accepted. The explicit length on the binary
    // case keeps the NUL and the bytes after it inside the string.
    const struct {
        std::string Text;
        std::string Problem;
    } cases[] = {
        {"", ""},
        {"; comment\n[Settings]\nkey=value\n\n# another\r\n[Empty]\n", ""},
        {std::string("[Settings]\nkey=va\0lue\n", 21), "it holds binary data"},
        {"[Settings]\nkey=\xff\xfe\n", "it is not UTF-8 text"},
        {"[Settings]\nkey=value\njust some words\n", "line 3 is neither a section, a key nor a comment"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsTextProblem(c.Text), c.Problem) << c.Text;
}

// PrepareSettingsFile decides which file to open and what to tell the user. A missing file is made
// from the initial settings without a message. An unusable file is moved aside to name.damaged, or
// to the next free .damaged-N, and replaced by the initial settings; the message names both the
// reason and the backup.
TEST(StartUp, ASettingsFileThatCannotBeUsedIsKeptAsideAndReplaced)
{
    TTempDir folder;
    const std::string initial = folder.File("initial.ini");
    WriteFile(initial, "[Settings]\nvolume=64\n");
    const std::string settings = folder.File("config/tarnwick.ini");
    const std::string session = folder.File("session");

    // Missing: made from the initial settings, nothing to tell.
    TSettingsStart start = PrepareSettingsFile(settings, initial, session);
    EXPECT_EQ(start.FileToUse, settings);
    EXPECT_EQ(start.Problem, "");
    EXPECT_EQ(ReadFile(settings), ReadFile(initial));

    // Damaged: the user's bytes are kept under a backup name, the initial settings take the name.
    const std::string garbage("\x01\x02garbage\0\xff", 11);
    // The explicit length of 11 keeps the NUL and the byte after it, so the content is judged to
    // be binary data.
    WriteFile(settings, garbage);
    start = PrepareSettingsFile(settings, initial, session);
    EXPECT_EQ(start.FileToUse, settings);
    EXPECT_EQ(ReadFile(settings), ReadFile(initial));
    EXPECT_EQ(ReadFile(settings + ".damaged"), garbage);
    EXPECT_EQ(start.Problem, "The settings file " + settings +
                                 " could not be used (it holds binary data). Tarnwick starts with its initial "
                                 "settings; the old file is kept as " +
                                 settings + ".damaged.");

    // Unreadable (a folder in its place): kept aside as well, under the next free backup name.
    std::filesystem::remove(settings);
    // A folder at the settings path cannot be read as a file. Because .damaged is already taken by
    // the previous step, this backup becomes .damaged-1.
    std::filesystem::create_directory(settings);
    start = PrepareSettingsFile(settings, initial, session);
    EXPECT_NE(start.Problem.find("it cannot be read"), std::string::npos) << start.Problem;
    EXPECT_TRUE(std::filesystem::is_directory(settings + ".damaged-1"));
    EXPECT_EQ(ReadFile(settings), ReadFile(initial));
    // Once the replacement is in place, the next call finds nothing wrong, so the user is told
    // only once.
    EXPECT_EQ(PrepareSettingsFile(settings, initial, session).Problem, "") << "told once";
}

// When the settings file can be read but not written, it is copied to tarnwick-session.ini in the
// session folder, that copy is used, and the user is warned that changes will be lost. The test is
// skipped for the superuser because permission bits do not stop its writes.
TEST(StartUp, ASettingsFileThatCannotBeChangedIsUsedThroughASessionCopy)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    TTempDir folder;
    const std::string settings = folder.File("tarnwick.ini");
    WriteFile(settings, "[Settings]\nvolume=70\n");
    // Only owner_read is left, so the process can read the file but not write it.
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read);
    // The initial settings file does not exist here, so the copy's content can only come from the
    // user's file.
    const TSettingsStart start = PrepareSettingsFile(settings, folder.File("initial.ini"), folder.File("session"));
    EXPECT_EQ(start.FileToUse, folder.File("session/tarnwick-session.ini"));
    EXPECT_EQ(ReadFile(start.FileToUse), "[Settings]\nvolume=70\n");
    EXPECT_NE(start.Problem.find("changes will not be kept"), std::string::npos) << start.Problem;
}

// CatalogueProblem names the catalogue and why it cannot be used, then appends the same reinstall
// advice each time. The reasons covered are a missing file, a folder in its place, a file with no
// profile sections, and binary content. The shipped catalogue under ProgramDataFolder() must pass
// with no problem.
TEST(StartUp, ACatalogueThatIsMissingOrDamagedIsNamed)
{
    TTempDir folder;
    const std::string advice = " Tarnwick cannot convert files until it is installed again.";
    EXPECT_EQ(CatalogueProblem(ProgramDataFolder() + "tarnwickformat.ini"), "");
    EXPECT_EQ(CatalogueProblem(folder.File("none.ini")), "The profile catalogue " + folder.File("none.ini") +
                                                            " is missing." + advice);
    std::filesystem::create_directory(folder.File("dir.ini"));
    EXPECT_EQ(CatalogueProblem(folder.File("dir.ini")),
              "The profile catalogue " + folder.File("dir.ini") + " cannot be read." + advice);
    WriteFile(folder.File("empty.ini"), "; nothing here\n");
    EXPECT_EQ(CatalogueProblem(folder.File("empty.ini")),
              "The profile catalogue " + folder.File("empty.ini") + " is damaged (it holds no profiles)." + advice);
    // The explicit length keeps three NUL bytes after a valid section header. The file is still
    // rejected as binary data even though it holds a profile section.
    WriteFile(folder.File("bad.ini"), std::string("[formatInfo1]\n\0\0\0", 17));
    EXPECT_NE(CatalogueProblem(folder.File("bad.ini")).find("is damaged (it holds binary data)"), std::string::npos);
}
