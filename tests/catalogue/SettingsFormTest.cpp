#include "catalogue/FormatCatalogue.h"
#include "catalogue/SettingsForm.h"
#include "core/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

const std::string kCatalogFile = std::string(TARNWICK_SOURCE_DATA_DIR) + "/tarnwickformat.ini";

TEST(SettingsForm, LeavingATypedFieldChecksItsValue)
{
    const struct {
        TFieldCheck (*Check)(const std::string&);
        const char* Text;
        bool Accepted;
        const char* Message;
        const char* Corrected;
    } cases[] = {
        {CheckVideoSize, "320x240", true, "", ""},
        {CheckVideoSize, "AS SOURCE", true, "", ""},
        {CheckVideoSize, "641x480", true, "Frame Size must be a multiple of 2.\nThe correct value:640x480", "640x480"},
        {CheckVideoSize, "0x0", true, "Frame Size must be a multiple of 2.\nThe correct value:2x2", "2x2"},
        {CheckVideoSize, "640", false, "Frame Size is not a valid value!", ""},
        {CheckVideoSize, "640x", false, "Frame Size is not a valid value!", ""},
        {CheckVideoSize, "abcx240", false, "Frame Size is not a valid value!", ""},
        {CheckVideoBitRate, "768", true, "", ""},
        {CheckVideoBitRate, "as source", true, "", ""},
        {CheckVideoBitRate, "AS SOURCE", false, "Video BitRate is not a valid value!", ""},
        {CheckVideoBitRate, "7.5", false, "Video BitRate is not a valid value!", ""},
        {CheckSampleRate, "44100", true, "", ""},
        {CheckSampleRate, "", false, "Audio SampleRate is not a valid value!", ""},
        {CheckAudioBitRate, "96.5", true, "", ""},
        {CheckAudioBitRate, "9a", false, "Audio BitRate is not a valid value!", ""},
        {CheckSizeLimit, "16", true, "", ""},
        {CheckSizeLimit, "0", false, "Size Limit is not a valid value!", ""},
        {CheckSizeLimit, "", false, "Size Limit is not a valid value!", ""},
    };
    for (const auto& c : cases) {
        const TFieldCheck check = c.Check(c.Text);
        EXPECT_EQ(check.Accepted, c.Accepted) << c.Text;
        EXPECT_EQ(check.Message, c.Message) << c.Text;
        EXPECT_EQ(check.CorrectedText, c.Corrected) << c.Text;
        EXPECT_EQ(check.SelectSecondEntry, !c.Accepted) << c.Text;
    }
    EXPECT_EQ(CheckVideoSize("641x480").Caption, "Input Error!");
    EXPECT_EQ(CheckVideoBitRate("x").Caption, "Warning");
}

TEST(SettingsForm, KeyFiltersTakeDigitsAndOneX)
{
    EXPECT_EQ(FilterVideoSizeKey('7', ""), TKeyVerdict::Accept);
    EXPECT_EQ(FilterVideoSizeKey('x', "640"), TKeyVerdict::Accept);
    EXPECT_EQ(FilterVideoSizeKey('x', "640x"), TKeyVerdict::Refuse);
    EXPECT_EQ(FilterVideoSizeKey('a', ""), TKeyVerdict::Refuse);
    EXPECT_EQ(FilterVideoSizeKey(kBackspace, "640x"), TKeyVerdict::Accept);
    EXPECT_EQ(FilterNumberKey('4'), TKeyVerdict::Accept);
    EXPECT_EQ(FilterNumberKey('.'), TKeyVerdict::RefuseWithMessage);
    EXPECT_EQ(FilterNumberKey(kBackspace), TKeyVerdict::Accept);
}

TEST(SettingsForm, ShownProfileTakesStoredSelectionsAndTypedTexts)
{
    TTempDir work;
    TIniFile settings(work.File("tarnwick.ini"));
    settings.WriteInteger("formatInfo1", "iVideoSize", -1);
    settings.WriteString("formatInfo1", "paraVideoSize", "500x300");
    settings.WriteInteger("formatInfo1", "iVideoBitRate", 3);
    settings.WriteString("formatInfo1", "paraZoom", "lbox");
    const TFormatCatalogue catalogue(kCatalogFile);

    const TSettingsForm shown = TSettingsForm::ForShow(catalogue, settings, 1);
    EXPECT_EQ(shown.VideoSize.Selected, -1);
    EXPECT_EQ(shown.VideoSize.Text, "500x300");
    EXPECT_EQ(shown.VideoBitRate.Text, "320");
    EXPECT_EQ(shown.VideoEncoder.Entries, (std::vector<std::string>{"MPEG-4", "H264"}));
    EXPECT_EQ(shown.Zoom, 1);
    EXPECT_TRUE(shown.VideoGroup && shown.AudioGroup);

    // Picked in the dialog: stored indexes only, a negative one shows nothing.
    const TSettingsForm picked = TSettingsForm::ForProfileChange(catalogue, settings, 1);
    EXPECT_EQ(picked.VideoSize.Text, "");

    TSettingsForm defaults = shown;
    defaults.ApplyDefaults(catalogue, 1);
    EXPECT_EQ(defaults.VideoSize.Text, "320x240");
    EXPECT_EQ(defaults.VideoEncoder.Text, "H264");
    EXPECT_EQ(defaults.Zoom, 1); // letterbox
    EXPECT_EQ(defaults.Choices().VideoEncoderEntry, "H264");
}

TEST(SettingsForm, AudioProfileDisablesTheVideoFields)
{
    TTempDir work;
    const TIniFile settings(work.File("tarnwick.ini"));
    const TSettingsForm form = TSettingsForm::ForShow(TFormatCatalogue(kCatalogFile), settings, 2713);
    EXPECT_FALSE(form.VideoGroup);
    for (const TChoiceField* field : {&form.VideoSize, &form.VideoBitRate, &form.FrameRate, &form.VideoEncoder})
        EXPECT_FALSE(field->Enabled);
    EXPECT_TRUE(form.AudioGroup);
    EXPECT_TRUE(form.SampleRate.Enabled);
    EXPECT_FALSE(form.AudioBitRate.Enabled) << "FLAC has no bit rates";
}

TEST(SettingsForm, GarbageSettingsOpenOnUsableValues)
{
    TTempDir work;
    WriteFile(work.File("tarnwick.ini"), "[settings]\nFormatCode=9999\n[formatInfo1]\niVideoSize=banana\n"
                                         "iAudioEncoder=77\n[formatInfo9999]\n\x01\x02garbage\n");
    const TIniFile settings(work.File("tarnwick.ini"));
    EXPECT_EQ(ProfileCodeForDialog(settings), 1);
    const TSettingsForm form = TSettingsForm::ForShow(TFormatCatalogue(kCatalogFile), settings, 1);
    EXPECT_EQ(form.VideoSize.Text, "320x240") << "a garbage index reads as the catalogue's default";
    EXPECT_EQ(form.AudioEncoder.Selected, -1);
    const TSettingsForm missing = TSettingsForm::ForShow(TFormatCatalogue(work.File("none.ini")), settings, 1);
    EXPECT_FALSE(missing.VideoGroup || missing.AudioGroup);
}

} // namespace

namespace {

TEST(SettingsForm, TodaysProfilesHoldAQualityOrASizeAndOnlyThatFieldIsOpen)
{
    TTempDir folder;
    const TFormatCatalogue catalogue(kCatalogFile);
    TIniFile settings(folder.File("settings.ini"));

    // H.264 High 1080p: constant quality (CRF 22) or a bit rate.
    TSettingsForm form = TSettingsForm::ForShow(catalogue, settings, 2802);
    EXPECT_EQ(form.RateControl.Entries, (std::vector<std::string>{"Constant quality", "Average bit rate"}));
    EXPECT_EQ(form.RateControl.Text, "Constant quality");
    EXPECT_EQ(form.Quality.Text, "22");
    EXPECT_TRUE(form.Quality.Enabled);
    EXPECT_FALSE(form.VideoBitRate.Enabled);
    EXPECT_FALSE(form.SizeLimit.Enabled);
    form.ChooseRateControl(1);
    EXPECT_TRUE(form.VideoBitRate.Enabled);
    EXPECT_FALSE(form.Quality.Enabled);
    TProfileChoices choices = form.Choices();
    EXPECT_EQ(choices.RateControl, "bitrate");
    StoreChoices(settings, catalogue, 2802, choices);
    EXPECT_EQ(TSettingsForm::ForShow(catalogue, settings, 2802).RateControl.Text, "Average bit rate");

    // Share 8 MB: a size typed by the user is kept.
    form = TSettingsForm::ForShow(catalogue, settings, 3300);
    EXPECT_EQ(form.RateControl.Text, "Size limit");
    EXPECT_TRUE(form.SizeLimit.Enabled);
    EXPECT_EQ(form.SizeLimit.Text, "8");
    form.SizeLimit.Show("16");
    StoreChoices(settings, catalogue, 3300, form.Choices());
    EXPECT_EQ(settings.ReadString("formatInfo3300", "paraSizeLimit", ""), "16");
    EXPECT_EQ(settings.ReadString("formatInfo3300", "paraRateControl", ""), "size");
    form.ApplyDefaults(catalogue, 3300);
    EXPECT_EQ(form.SizeLimit.Text, "8");

    // The profiles of old hold their bit rate, with no choice of it.
    form = TSettingsForm::ForShow(catalogue, settings, 1);
    EXPECT_TRUE(form.RateControl.Entries.empty());
    EXPECT_FALSE(form.RateControl.Enabled);
    EXPECT_TRUE(form.VideoBitRate.Enabled);
    EXPECT_EQ(form.Choices().RateControl, "");
}

} // namespace
