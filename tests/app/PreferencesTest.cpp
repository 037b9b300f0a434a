// What the preferences dialog shows, how its check boxes hold and what it stores.
#include "app/Preferences.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnwick;
using tarnwick::test::ReadFile;
using tarnwick::test::TScopedEnv;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

namespace {

class TRecordedMessages : public TMessageService {
public:
    TMsgResult Show(const std::string&, const std::string& text, TMsgIcon, unsigned) override
    {
        Shown.push_back(text);
        return TMsgResult::Ok;
    }
    std::vector<std::string> Shown;
};

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_Work.File("home"));
        std::filesystem::create_directory(m_Work.File("snaps"));
    }

    std::string File() const { return m_Work.File("tarnwick.ini"); }
    std::string Value(const char* key) const { return TIniFile(File()).ReadString("settings", key, "<none>"); }
    std::string Fallback() const { return m_Work.File("home") + "/Videos/Tarnwick"; }
    void Store(const char* key, const std::string& value) { TIniFile(File()).WriteString("settings", key, value); }

    TTempDir m_Work;
    TScopedEnv m_Home{"HOME", m_Work.File("home")};
    TRecordedMessages m_Messages;
};

TEST_F(PreferencesTest, LoadShowsTheStoredValuesWithinTheirRanges)
{
    const struct {
        const char *Small, *Full, *Bmp, *Jpg, *Quality, *Priority;
        bool ExpectSmall, ExpectFull, ExpectBmp, ExpectJpg;
        int ExpectQuality, ExpectPriority;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, true, true, true, 30, 1}, // missing keys
        {"0", "1", "1", "0", "75", "3", false, true, true, false, 75, 3},
        {"1", "yes", "0", "1", "500", "9", true, false, false, true, 100, 1}, // only "1" checks
        {"0", "0", "0", "0", "0", "-1", false, true, true, false, 1, 1},      // a whole pair off: the default's box
    };
    for (const auto& c : cases) {
        std::filesystem::remove(File());
        const std::pair<const char*, const char*> stored[] = {{"snapSmallSize", c.Small}, {"snapFullSize", c.Full},
                                                              {"snapBmp", c.Bmp},         {"snapJpg", c.Jpg},
                                                              {"jpgCmp", c.Quality},      {"Priority", c.Priority}};
        for (const auto& [key, value] : stored)
            if (value)
                Store(key, value);
        TPreferences preferences(File());
        preferences.Load();
        const std::string label = c.Quality ? c.Quality : "missing";
        EXPECT_EQ(preferences.Checked(TPreferences::bxSmallSize), c.ExpectSmall) << label;
        EXPECT_EQ(preferences.Checked(TPreferences::bxFullSize), c.ExpectFull) << label;
        EXPECT_EQ(preferences.Checked(TPreferences::bxBmp), c.ExpectBmp) << label;
        EXPECT_EQ(preferences.Checked(TPreferences::bxJpg), c.ExpectJpg) << label;
        EXPECT_EQ(preferences.QualityEnabled(), c.ExpectJpg) << label;
        EXPECT_EQ(preferences.Quality(), c.ExpectQuality) << label;
        EXPECT_EQ(preferences.Priority(), c.ExpectPriority) << label;
    }
}

TEST_F(PreferencesTest, UnwritableSnapshotFolderIsReplacedAndStoredWhenShown)
{
    Store("SnapOutPutDir", m_Work.File("gone"));
    TPreferences preferences(File());
    preferences.Load();
    EXPECT_EQ(preferences.SnapFolder(), Fallback());
    EXPECT_EQ(Value("SnapOutPutDir"), Fallback());

    Store("SnapOutPutDir", m_Work.File("snaps"));
    preferences.Load();
    EXPECT_EQ(preferences.SnapFolder(), m_Work.File("snaps"));
    EXPECT_TRUE(m_Messages.Shown.empty());
}

TEST_F(PreferencesTest, OneSizeAndOneFormatStayChecked)
{
    using B = TPreferences::TBox;
    const struct {
        B First, Second;
    } pairs[] = {{B::bxBmp, B::bxJpg}, {B::bxJpg, B::bxBmp}, {B::bxSmallSize, B::bxFullSize},
                 {B::bxFullSize, B::bxSmallSize}};
    for (const auto& p : pairs) {
        TPreferences preferences(File());
        preferences.Load();
        preferences.Click(p.First, false);
        EXPECT_FALSE(preferences.Checked(p.First));
        preferences.Click(p.Second, false);
        EXPECT_TRUE(preferences.Checked(p.Second)) << "the second one clicked stays checked: " << p.Second;
        EXPECT_FALSE(preferences.Checked(p.First));
        preferences.Click(p.First, true);
        preferences.Click(p.Second, false);
        EXPECT_FALSE(preferences.Checked(p.Second)) << p.Second;
        EXPECT_EQ(preferences.QualityEnabled(), preferences.Checked(B::bxJpg));
    }
}

TEST_F(PreferencesTest, DefaultsChangeOnlyTheValuesAndOkStoresThem)
{
    Store("SnapOutPutDir", m_Work.File("snaps"));
    TPreferences preferences(File());
    preferences.Load();
    preferences.SetPriority(0);
    preferences.SetPriority(7); // not a priority: ignored
    preferences.SetQuality(0);
    EXPECT_TRUE(preferences.JoinChapters()); // on without a key
    EXPECT_EQ(preferences.LosslessJoin(), TPreferences::ljAsk);
    EXPECT_EQ(preferences.Loudness(), 0); // off without a key
    preferences.SetLoudness(-3); // no target: ignored
    EXPECT_EQ(preferences.Loudness(), 0);
    preferences.SetLoudness(-16);
    EXPECT_EQ(preferences.Transition().Kind, TTransitionKind::None); // none without a key
    preferences.SetTransition({TTransitionKind::Fade, 2});
    preferences.SetJoinChapters(false);
    preferences.SetLosslessJoin(TPreferences::ljAlways);
    EXPECT_EQ(preferences.Priority(), 0);
    EXPECT_EQ(preferences.Quality(), 1);

    const std::string before = ReadFile(File());
    preferences.SetDefaults();
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(preferences.SnapFolder(), Fallback());
    EXPECT_TRUE(preferences.Checked(TPreferences::bxBmp));
    EXPECT_FALSE(preferences.Checked(TPreferences::bxJpg));
    EXPECT_TRUE(preferences.Checked(TPreferences::bxFullSize));
    EXPECT_FALSE(preferences.Checked(TPreferences::bxSmallSize));
    EXPECT_FALSE(preferences.QualityEnabled());
    EXPECT_EQ(preferences.Priority(), 1);
    EXPECT_EQ(preferences.Quality(), 20);
    EXPECT_TRUE(preferences.JoinChapters());
    EXPECT_EQ(preferences.LosslessJoin(), TPreferences::ljAsk);
    EXPECT_EQ(preferences.Loudness(), 0);
    EXPECT_EQ(preferences.Transition().Kind, TTransitionKind::None);

    preferences.SetJoinChapters(false);
    preferences.SetLosslessJoin(TPreferences::ljNever);
    preferences.SetLoudness(-23);
    preferences.SetTransition({TTransitionKind::Dissolve, 1.5});
    preferences.Save(m_Messages);
    EXPECT_EQ(Value("snapOutPutDir"), Fallback());
    EXPECT_TRUE(std::filesystem::is_directory(Fallback()));
    EXPECT_EQ(Value("snapBmp"), "1");
    EXPECT_EQ(Value("snapJpg"), "0");
    EXPECT_EQ(Value("snapFullSize"), "1");
    EXPECT_EQ(Value("snapSmallSize"), "0");
    EXPECT_EQ(Value("jpgCmp"), "20");
    EXPECT_EQ(Value("priority"), "1");
    EXPECT_EQ(Value("JoinChapters"), "0");
    EXPECT_EQ(Value("LosslessJoin"), "0");
    EXPECT_EQ(Value("Loudness"), "-23");
    EXPECT_EQ(Value("Transition"), "dissolve:1.5");
    EXPECT_TRUE(m_Messages.Shown.empty());
    preferences.Load();
    EXPECT_FALSE(preferences.JoinChapters());
    EXPECT_EQ(preferences.LosslessJoin(), TPreferences::ljNever);
    EXPECT_EQ(preferences.Loudness(), -23);
    EXPECT_EQ(preferences.Transition(), (TTransition{TTransitionKind::Dissolve, 1.5}));
    // Stored values that mean nothing read as off.
    Store("Loudness", "-99");
    Store("Transition", "dissolve:9");
    preferences.Load();
    EXPECT_EQ(preferences.Loudness(), 0);
    EXPECT_EQ(preferences.Transition().Kind, TTransitionKind::None);
}

TEST_F(PreferencesTest, OkStoresTheDefaultForAnEmptyBoxAndTellsOfAFolderGoneMeanwhile)
{
    Store("SnapOutPutDir", m_Work.File("snaps"));
    TPreferences preferences(File());
    preferences.Load();
    preferences.SetSnapFolder("");
    preferences.Save(m_Messages);
    EXPECT_EQ(Value("SnapOutPutDir"), Fallback());
    EXPECT_TRUE(m_Messages.Shown.empty());

    std::filesystem::create_directory(m_Work.File("brief"));
    preferences.SetSnapFolder(m_Work.File("brief"));
    std::filesystem::remove(m_Work.File("brief"));
    preferences.Save(m_Messages);
    EXPECT_EQ(Value("SnapOutPutDir"), Fallback());
    ASSERT_EQ(m_Messages.Shown.size(), 1u);
    EXPECT_TRUE(m_Messages.Shown[0].ends_with("You don't have permission to write to directory:" +
                                              m_Work.File("brief")))
        << m_Messages.Shown[0];
}

TEST_F(PreferencesTest, BrowseStoresAtOnceAndOpenShowsTheStoredFolder)
{
    Store("SnapOutPutDir", m_Work.File("snaps"));
    std::filesystem::create_directory(m_Work.File("chosen"));
    TPreferences preferences(File());
    preferences.Load();
    preferences.BrowseSnapFolder(m_Work.File("chosen"), m_Messages);
    EXPECT_EQ(preferences.SnapFolder(), m_Work.File("chosen"));
    EXPECT_EQ(Value("SnapOutPutDir"), m_Work.File("chosen")); // before any "&Ok"

    preferences.SetDefaults();
    EXPECT_EQ(preferences.FolderToOpen(), m_Work.File("chosen")); // what is stored, not what is shown
    preferences.SetSnapFolder("ab");
    EXPECT_EQ(preferences.FolderToOpen(), "");
}

} // namespace
