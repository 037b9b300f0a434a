#include "MainWindowDriver.h"

#include "catalogue/FormatCatalogue.h"
#include "catalogue/FormatListBox.h"
#include "catalogue/FormatPicker.h"
#include "catalogue/WinSettings.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace tarnwick::test {
namespace {

const std::string kCatalogFile = std::string(TARNWICK_SOURCE_DATA_DIR) + "/tarnwickformat.ini";

class SettingsDialogTest : public TUiTest {
protected:
    void SetUp() override
    {
        TUiTest::SetUp();
        std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
        WriteFile(SettingsFile(), ""); // a fresh settings file
        Dialog = std::make_unique<TfrmSettings>([this] { return SettingsFile(); }, [] { return kCatalogFile; });
        Dialog->show();
        QApplication::setActiveWindow(Dialog.get());
    }
    void TearDown() override
    {
        Dialog.reset();
        TUiTest::TearDown();
    }
    QComboBox* Field(const char* name) { return Control<QComboBox>(*Dialog, name); }
    void Press(const char* name) { Control<QPushButton>(*Dialog, name)->click(); }
    // Types into a field, then moves the focus on, as the Tab key would.
    void TypeAndLeave(const char* name, const char* text, const char* next)
    {
        QComboBox* field = Field(name);
        field->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(text));
        Field(next)->setFocus();
        WaitUntil([] { return false; }, 50);
    }
    std::string Stored(const char* section, const char* key)
    {
        return TIniFile(SettingsFile()).ReadString(section, key, "<none>");
    }

    std::unique_ptr<TfrmSettings> Dialog;
};

TEST_F(SettingsDialogTest, FreshSettingsOkStoresTheFirstProfile)
{
    EXPECT_EQ(Dialog->CurrentCode(), 1);
    EXPECT_EQ(Field("cmbVideoSize")->currentText(), "320x240");
    EXPECT_EQ(Field("cmbVideoEncoder")->currentText(), "H264");
    // The fit is the user's to choose; pictures keep their shape unless told otherwise.
    EXPECT_TRUE(Control<QComboBox>(*Dialog, "cmbZoom")->isVisible());
    EXPECT_EQ(Control<QComboBox>(*Dialog, "cmbZoom")->currentText(), "Letterbox");
    Control<QComboBox>(*Dialog, "cmbZoom")->setCurrentIndex(2);
    Press("btnOk");
    EXPECT_EQ(Stored("formatInfo1", "paraZoom"), "pan");
    EXPECT_EQ(Stored("settings", "FormatCode"), "1");
    EXPECT_EQ(Stored("settings", "FormatName"), "iPod Video MPEG-4");
    EXPECT_EQ(Stored("formatInfo1", "paraVideoEncoder"), "libx264");
    EXPECT_EQ(Stored("formatInfo1", "paraMaxBitrate"), "768");
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(SettingsDialogTest, FrameSizeIsCorrectedToEvenNumbers)
{
    TypeAndLeave("cmbVideoSize", "641x480", "cmbVideoBitRate");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Caption, "Input Error!");
    EXPECT_EQ(Messages.Shown[0].Text, "Frame Size must be a multiple of 2.\nThe correct value:640x480");
    EXPECT_EQ(Field("cmbVideoSize")->currentText(), "640x480");

    TypeAndLeave("cmbVideoSize", "0x0", "cmbVideoBitRate");
    EXPECT_EQ(Field("cmbVideoSize")->currentText(), "2x2");
    Press("btnOk");
    EXPECT_EQ(Stored("formatInfo1", "paraVideoSize"), "2x2");
    EXPECT_EQ(Stored("formatInfo1", "iVideoSize"), "-1");
}

TEST_F(SettingsDialogTest, KeysAndValuesAFieldCannotTakeAreRefusedThere)
{
    TypeAndLeave("cmbVideoBitRate", "12a", "cmbVideoSize");
    ASSERT_FALSE(Messages.Shown.empty());
    EXPECT_EQ(Messages.Shown[0].Text, "Please enter numerical.");
    EXPECT_EQ(Field("cmbVideoBitRate")->currentText(), "12");
    Messages.Shown.clear();

    // Pasted texts get past the keys, not past the checks: "as source" in capitals.
    Field("cmbVideoSize")->setEditText(QStringLiteral("AS SOURCE"));
    Field("cmbVideoBitRate")->setEditText(QStringLiteral("AS SOURCE"));
    Press("btnOk");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "Video BitRate is not a valid value!");
    EXPECT_EQ(Field("cmbVideoBitRate")->currentIndex(), 1) << "the second entry is selected";
    EXPECT_TRUE(Field("cmbVideoBitRate")->hasFocus()) << "the field keeps the focus";
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Stored("settings", "FormatCode"), "<none>") << "nothing stored";

    Press("btnOk");
    EXPECT_EQ(Stored("formatInfo1", "paraVideoSize"), "AS SOURCE");
}

TEST_F(SettingsDialogTest, DefaultThenCancelStoresNothing)
{
    Field("cmbVideoSize")->setCurrentIndex(0);
    Press("btnDefault");
    EXPECT_EQ(Field("cmbVideoSize")->currentText(), "320x240");
    Press("btnCancel");
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(ReadFile(SettingsFile()), "");
}

// The entry a field shows is read in full, for every profile.
TEST_F(SettingsDialogTest, EveryProfilesChoicesFitTheirFields)
{
    for (const int code : AllProfileCodes()) {
        emit Dialog->Picker().ProfileChosen(code, QStringLiteral("profile"));
        for (const QComboBox* field : Dialog->findChildren<QComboBox*>(QRegularExpression(QStringLiteral("^cmb")))) {
            if (!field->isEnabled())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(field);
            const QRect room = field->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, field);
            for (int i = 0; i < field->count(); ++i)
                EXPECT_LE(field->fontMetrics().horizontalAdvance(field->itemText(i)), room.width())
                    << code << " " << field->objectName().toStdString() << ": " << field->itemText(i).toStdString();
        }
    }
}

TEST_F(SettingsDialogTest, AnAudioProfileGreysTheVideoFields)
{
    emit Dialog->Picker().ProfileChosen(2713, QStringLiteral("FLAC - audio (*.flac)"));
    for (const char* name : {"cmbVideoSize", "cmbVideoEncoder", "cmbVideoBitRate", "cmbFrameRate"})
        EXPECT_FALSE(Field(name)->isEnabled()) << name;
    EXPECT_TRUE(Field("cmbSamplerate")->isEnabled());
    Press("btnOk");
    EXPECT_EQ(Stored("settings", "FormatCode"), "2713");
    EXPECT_EQ(Stored("settings", "FormatName"), "FLAC - audio (*.flac)");
    EXPECT_EQ(Stored("formatInfo2713", "paraAudioEncoder"), "flac");
}

// ffprobe's values of one stream ("v:0", "a:0"), by name.
std::map<std::string, std::string> StreamValues(const std::string& path, const char* stream)
{
    std::string text;
    RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                "stream=width,height,r_frame_rate,bit_rate,sample_rate,channels", "-of", "default=nw=1", path},
               &text);
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

class SettingsConversionTest : public TMainWindowTest {};

// Expands or collapses a category as a click on its marker does.
void ClickCategoryMarker(TFormatPicker& picker, int category)
{
    picker.Open();
    auto* list = static_cast<TFormatListBox*>(picker.List());
    int row = 0;
    while (row < static_cast<int>(list->Rows().size()) && list->Rows()[static_cast<size_t>(row)].Text != CategoryCaption(category))
        ++row;
    ASSERT_LT(row, static_cast<int>(list->Rows().size()));
    list->SetCurrentRow(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(8, list->RowRect(row).center().y()));
    picker.Close();
}

TEST_F(SettingsConversionTest, CategoryStatesFollowTheDialogsOkButNotItsCancel)
{
    const auto expanded = [this](int category) {
        return TIniFile(SettingsFile()).ReadString("lstformat", std::to_string(category), "1") == "0";
    };
    const auto inDialog = [this](const char* button) {
        QTimer::singleShot(0, Window.get(), [this, button] {
            auto* dialog = Window->findChild<TfrmSettings*>();
            ASSERT_TRUE(WaitUntil([dialog] { return dialog != nullptr && dialog->isVisible(); }, 5000));
            ClickCategoryMarker(dialog->Picker(), 2);
            dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        Click("btnOptions");
    };
    TFormatPicker* mainPicker = Window->findChild<TFormatPicker*>();
    ASSERT_NE(mainPicker, nullptr);
    ClickCategoryMarker(*mainPicker, 1);

    inDialog("btnCancel");
    EXPECT_TRUE(expanded(1)) << "saved when the dialog opened";
    EXPECT_FALSE(expanded(2)) << "the dialog's change is dropped";

    inDialog("btnOk");
    EXPECT_TRUE(expanded(1));
    EXPECT_TRUE(expanded(2));
    const auto& rows = mainPicker->Model().Rows();
    const auto apple = std::find_if(rows.begin(), rows.end(), [](const TItemInfo& row) {
        return row.IsCategory && row.Code == 2;
    });
    ASSERT_NE(apple, rows.end());
    EXPECT_FALSE(apple->Collapsed) << "the main list shows the states the dialog stored";
}

TEST_F(SettingsConversionTest, TheNextStartConvertsWithWhatTheDialogStored)
{
    QTimer::singleShot(0, Window.get(), [this] {
        auto* dialog = Window->findChild<TfrmSettings*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitUntil([dialog] { return dialog->isVisible(); }, 5000));
        const auto choose = [dialog](const char* name, const char* entry) {
            auto* field = dialog->findChild<QComboBox*>(QString::fromLatin1(name));
            const int index = field->findText(QString::fromLatin1(entry));
            ASSERT_GE(index, 0) << name << " " << entry;
            field->setCurrentIndex(index);
        };
        choose("cmbVideoSize", "640x360");
        choose("cmbFrameRate", "15");
        dialog->findChild<QComboBox*>(QStringLiteral("cmbVideoBitRate"))->setEditText(QStringLiteral("300"));
        choose("cmbSamplerate", "32000");
        choose("cmbAudioBitRate", "64");
        choose("cmbChannel", "mono 1 channel");
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    Click("btnSettings");
    ASSERT_TRUE(Messages.Shown.empty());

    TMediaRecipe recipe;
    recipe.Width = 320;
    recipe.Height = 240;
    recipe.Duration = 4;
    recipe.SampleRate = 48000;
    TTempDir folder;
    MakeMedia(recipe, folder.File("source.mp4"));
    Add({folder.File("source.mp4")});
    Click("btnStartBelow");

    auto video = StreamValues(Window->LastOutputFile(), "v:0");
    auto audio = StreamValues(Window->LastOutputFile(), "a:0");
    EXPECT_EQ(video["width"], "640");
    EXPECT_EQ(video["height"], "360");
    EXPECT_EQ(video["r_frame_rate"], "15/1");
    // Encoders hold a bit rate over time, not exactly on a four-second clip.
    EXPECT_NEAR(std::atof(video["bit_rate"].c_str()), 300000, 120000);
    EXPECT_EQ(audio["sample_rate"], "32000");
    EXPECT_EQ(audio["channels"], "1");
    EXPECT_NEAR(std::atof(audio["bit_rate"].c_str()), 64000, 16000);
}

} // namespace
} // namespace tarnwick::test
