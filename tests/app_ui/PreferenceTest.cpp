// The preferences dialog, the folder chooser and the main window's Browse.
#include "MainWindowDriver.h"

#include "app/WinDirectory.h"
#include "app/WinPreference.h"
#include "core/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>

#include <filesystem>

namespace tarnwick::test {
namespace {

class PreferenceTest : public TUiTest {
protected:
    void SetUp() override
    {
        TUiTest::SetUp();
        std::filesystem::create_directories(Snaps());
        std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
        TIniFile(SettingsFile()).WriteString("settings", "SnapOutPutDir", Snaps());
        Dialog = std::make_unique<TfrmPreference>(SettingsFile());
        Dialog->SetFolderChooser([this] { return Chosen; });
    }
    void TearDown() override
    {
        Dialog.reset();
        TUiTest::TearDown();
    }

    std::string Snaps() const { return Home() + "/snaps"; }
    std::string Stored(const char* key) const { return TIniFile(SettingsFile()).ReadString("settings", key, ""); }
    std::string Settings() const { return ReadFile(SettingsFile()); }
    void Click(const char* name) { Control<QAbstractButton>(*Dialog, name)->click(); }
    bool Checked(const char* name) { return Control<QCheckBox>(*Dialog, name)->isChecked(); }
    std::string Box() { return Control<QLineEdit>(*Dialog, "edtSnapDirectory")->text().toStdString(); }

    std::unique_ptr<TfrmPreference> Dialog;
    std::string Chosen;
};

TEST_F(PreferenceTest, ShowsTheStoredValuesInAFixedModalWindow)
{
    TIniFile settings(SettingsFile());
    settings.WriteString("settings", "snapJpg", "0");
    settings.WriteString("settings", "jpgCmp", "64");
    settings.WriteString("settings", "priority", "3");
    Dialog->show();
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Preference"));
    EXPECT_EQ(Dialog->size(), QSize(480, 540));
    EXPECT_TRUE(Dialog->isModal());
    EXPECT_EQ(Box(), Snaps());
    EXPECT_TRUE(Control<QLineEdit>(*Dialog, "edtSnapDirectory")->isReadOnly());
    EXPECT_TRUE(Checked("ckBmp"));
    EXPECT_FALSE(Checked("ckJpg"));
    EXPECT_EQ(Control<QSpinBox>(*Dialog, "spedCmp")->value(), 64);
    EXPECT_EQ(Control<QSlider>(*Dialog, "trcCmp")->value(), 64);
    EXPECT_FALSE(Control<QSpinBox>(*Dialog, "spedCmp")->isEnabled());
    EXPECT_FALSE(Control<QSlider>(*Dialog, "trcCmp")->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(*Dialog, "rbPriority3")->isChecked());
    EXPECT_EQ(Control<QRadioButton>(*Dialog, "rbPriority3")->text(), QStringLiteral("Lowest"));
    EXPECT_EQ(Control<QPushButton>(*Dialog, "btnBrows")->text(), QStringLiteral("&Brows"));

    Click("ckJpg");
    EXPECT_TRUE(Control<QSpinBox>(*Dialog, "spedCmp")->isEnabled());
    Control<QSlider>(*Dialog, "trcCmp")->setValue(85);
    EXPECT_EQ(Control<QSpinBox>(*Dialog, "spedCmp")->value(), 85);
}

TEST_F(PreferenceTest, NeitherBothFormatsNorBothSizesCanBeUnticked)
{
    Dialog->show();
    const std::pair<const char*, const char*> pairs[] = {{"ckBmp", "ckJpg"}, {"ckFullSize", "ckSmallSize"}};
    for (const auto& [first, second] : pairs) {
        Click(first);
        Click(second);
        EXPECT_FALSE(Checked(first)) << first;
        EXPECT_TRUE(Checked(second)) << second << " stays checked";
    }
    EXPECT_TRUE(Control<QSpinBox>(*Dialog, "spedCmp")->isEnabled()); // JPG stayed
    EXPECT_TRUE(Checked("ckJoinChapters"));
    Click("ckJoinChapters");
    auto* lossless = Control<QComboBox>(*Dialog, "cbLosslessJoin");
    EXPECT_EQ(lossless->currentText(), QStringLiteral("Ask each time"));
    lossless->setCurrentIndex(1);
    emit lossless->activated(1);
    auto* loudness = Control<QComboBox>(*Dialog, "cbLoudness");
    EXPECT_EQ(loudness->currentText(), QStringLiteral("Off"));
    const int broadcast = loudness->findText(QStringLiteral("-23 LUFS (broadcast)"));
    ASSERT_GE(broadcast, 0);
    loudness->setCurrentIndex(broadcast);
    emit loudness->activated(broadcast);
    auto* transition = Control<QComboBox>(*Dialog, "cbTransition");
    auto* length = Control<QDoubleSpinBox>(*Dialog, "spTransitionLength");
    EXPECT_EQ(transition->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(length->isEnabled()) << "no length for no transition";
    transition->setCurrentIndex(transition->findText(QStringLiteral("Dissolve")));
    emit transition->activated(transition->currentIndex());
    ASSERT_TRUE(length->isEnabled());
    length->setValue(2.5);

    Click("btnOk");
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Stored("snapBmp"), "0");
    EXPECT_EQ(Stored("snapJpg"), "1");
    EXPECT_EQ(Stored("snapFullSize"), "0");
    EXPECT_EQ(Stored("snapSmallSize"), "1");
    EXPECT_EQ(Stored("JoinChapters"), "0");
    EXPECT_EQ(Stored("LosslessJoin"), "1");
    EXPECT_EQ(Stored("Loudness"), "-23");
    EXPECT_EQ(Stored("Transition"), "dissolve:2.5");
}

TEST_F(PreferenceTest, DefaultThenCancelWritesNothing)
{
    Dialog->show();
    const std::string before = Settings();
    Click("btnDefault");
    EXPECT_EQ(Box(), Home() + "/Videos/Tarnwick");
    EXPECT_FALSE(Checked("ckJpg"));
    EXPECT_FALSE(Checked("ckSmallSize"));
    EXPECT_EQ(Control<QSpinBox>(*Dialog, "spedCmp")->value(), 20);
    EXPECT_TRUE(Control<QRadioButton>(*Dialog, "rbPriority1")->isChecked());
    Click("btnCancel");
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Settings(), before);

    // Shown again, the dialog reads the file again.
    Dialog->show();
    EXPECT_EQ(Box(), Snaps());
    EXPECT_TRUE(Checked("ckJpg"));
}

TEST_F(PreferenceTest, BrowseStoresAtOnceEvenWhenCancelledAfterwards)
{
    Dialog->show();
    const struct {
        std::string Chosen, Box, Message;
    } cases[] = {
        {Snaps(), Snaps(), ""},                        // the folder shown: nothing happens
        {"", Snaps(), ""},                             // the chooser was cancelled
        {"/", Snaps(), "The path / is not a valid directory."},
        {Home(), Home(), ""},
    };
    for (const auto& c : cases) {
        Messages.Shown.clear();
        const std::string before = Settings();
        Chosen = c.Chosen;
        Click("btnBrows");
        EXPECT_EQ(Box(), c.Box) << c.Chosen;
        EXPECT_EQ(Stored("SnapOutPutDir"), c.Box) << c.Chosen;
        if (c.Message.empty()) {
            EXPECT_TRUE(Messages.Shown.empty()) << c.Chosen;
        } else {
            ASSERT_EQ(Messages.Shown.size(), 1u);
            EXPECT_EQ(Messages.Shown[0].Text, c.Message);
            EXPECT_EQ(Settings(), before) << "nothing written";
        }
    }
    Click("btnCancel");
    EXPECT_EQ(Stored("SnapOutPutDir"), Home());
}

TEST_F(PreferenceTest, OkWithAnEmptyBoxStoresTheDefaultFolderAndOpenOpensTheStoredOne)
{
    Dialog->show();
    Click("btnOpen");
    EXPECT_EQ(Shell.OpenedFolders, std::vector<std::string>{Snaps()});
    Control<QLineEdit>(*Dialog, "edtSnapDirectory")->clear();
    Click("btnOpen"); // nothing to open
    EXPECT_EQ(Shell.OpenedFolders.size(), 1u);
    Control<QRadioButton>(*Dialog, "rbPriority0")->click();
    Click("btnOk");
    EXPECT_EQ(Stored("SnapOutPutDir"), Home() + "/Videos/Tarnwick");
    EXPECT_EQ(Stored("priority"), "0");
    EXPECT_TRUE(Messages.Shown.empty());
}

// The chooser, with a mount table in which a folder of the test is a CD.
class DirectoryTest : public TUiTest {
protected:
    void SetUp() override
    {
        TUiTest::SetUp();
        std::filesystem::create_directories(Home() + "/disc/video");
        std::filesystem::create_directories(Home() + "/work");
        WriteFile(Home() + "/mounts", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                      "2 1 0:21 / /proc rw - proc proc rw\n"
                                      "3 1 11:0 / " + std::filesystem::canonical(Home()).string() +
                                          "/disc ro - iso9660 /dev/sr0 ro\n");
        Chooser.SetMountsFile(Home() + "/mounts");
    }

    bool OkEnabled() { return Control<QPushButton>(Chooser, "btnOk")->isEnabled(); }
    void Click(const char* name) { Control<QPushButton>(Chooser, name)->click(); }

    TfmDirectory Chooser;
};

TEST_F(DirectoryTest, StartsAtHomeAndRefusesSystemFoldersAndDiscs)
{
    Chooser.show();
    EXPECT_EQ(Chooser.windowTitle(), QStringLiteral("Browse"));
    EXPECT_EQ(Chooser.size(), QSize(322, 351));
    EXPECT_EQ(Chooser.SelectedFolder(), Home());
    EXPECT_TRUE(OkEnabled());
    Chooser.SelectFolder("/proc");
    EXPECT_FALSE(OkEnabled());
    Chooser.SelectFolder("/");
    EXPECT_TRUE(OkEnabled()); // the caller refuses it with its own message

    Chooser.SelectFolder(Home() + "/disc/video");
    EXPECT_TRUE(OkEnabled());
    Click("btnOk");
    EXPECT_TRUE(Chooser.isVisible()) << "stays open";
    EXPECT_EQ(Chooser.ChosenPath(), "");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Caption, "Tarnwick");
    EXPECT_EQ(Messages.Shown[0].Text, "Output folder cannot be located in CD-ROM.Please select another folder.");
    EXPECT_EQ(Messages.Shown[0].Icon, TMsgIcon::Information);

    Chooser.SelectFolder(Home() + "/work");
    Click("btnOk");
    EXPECT_FALSE(Chooser.isVisible());
    EXPECT_EQ(Chooser.ChosenPath(), Home() + "/work");

    Chooser.show();
    Click("btnCancel");
    EXPECT_FALSE(Chooser.isVisible());
    EXPECT_EQ(Chooser.ChosenPath(), "");
}

using MainWindowFolderTest = TMainWindowTest;

TEST_F(MainWindowFolderTest, BrowseAndPreferenceShareTheChooser)
{
    std::filesystem::create_directories(Home() + "/movies");
    std::string chosen = Home() + "/movies";
    int asked = 0;
    Window->SetFolderChooser([&] {
        ++asked;
        return chosen;
    });
    Click("btnBrows");
    EXPECT_EQ(Control<QLineEdit>(*Window, "edDirectory")->text().toStdString(), chosen);
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString("settings", "OutPutDir", ""), chosen);

    chosen = "/";
    Click("btnBrows");
    EXPECT_EQ(Control<QLineEdit>(*Window, "edDirectory")->text().toStdString(), Home() + "/movies");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "The path / is not a valid directory.");

    // The preferences are modal: they are driven from inside their own loop.
    chosen = Home();
    bool driven = false;
    QTimer::singleShot(0, [&] {
        TfrmPreference* preferences = Window->PreferenceWindow();
        ASSERT_NE(preferences, nullptr);
        EXPECT_TRUE(preferences->isVisible());
        Control<QAbstractButton>(*preferences, "btnBrows")->click();
        Control<QAbstractButton>(*preferences, "btnCancel")->click();
        driven = true;
    });
    Click("menubtnPreference");
    EXPECT_TRUE(driven);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString("settings", "SnapOutPutDir", ""), Home());
}

} // namespace
} // namespace tarnwick::test
