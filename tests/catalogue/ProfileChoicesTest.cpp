#include "catalogue/FormatCatalogue.h"
#include "catalogue/ProfileChoices.h"
#include "core/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

TEST(ProfileChoices, Translations)
{
    EXPECT_EQ(VideoEncoderName("H264"), "libx264");
    EXPECT_EQ(VideoEncoderName("Xvid"), "libxvid");
    EXPECT_EQ(VideoEncoderName("MPEG-4"), "mpeg4");
    EXPECT_EQ(VideoEncoderName("VP9"), "libvpx-vp9");
    EXPECT_EQ(VideoEncoderName("H265"), "libx265");
    EXPECT_EQ(VideoEncoderName("AV1"), "libsvtav1");
    EXPECT_EQ(VideoEncoderName("theora"), std::nullopt);
    EXPECT_EQ(AudioEncoderName("Opus"), "libopus");
    EXPECT_EQ(AudioEncoderName("GSM"), "libgsm");
    EXPECT_EQ(AudioEncoderName("AAC"), "libfaac");
    EXPECT_EQ(AudioEncoderName("pcm_mulaw "), "pcm_mulaw");
    EXPECT_EQ(AudioEncoderName("pcm_mulaw"), std::nullopt);
    EXPECT_EQ(ChannelValue("stereo 2 channels"), "2");
    EXPECT_EQ(ChannelValue("as source"), "as source");
    EXPECT_EQ(ChannelValue("Stereo"), std::nullopt);
    EXPECT_EQ(VolumeValue("100%"), "256");
    EXPECT_EQ(VolumeValue("25%"), "64");
    EXPECT_EQ(VolumeValue("400%"), "1024");
    EXPECT_EQ(VolumeValue("110%"), std::nullopt);
    EXPECT_EQ(VolumeValue("%"), std::nullopt);
}

TEST(ProfileChoices, DefaultsAreStoredAsTheDialogWould)
{
    TTempDir folder;
    WriteFile(folder.File("format.ini"), "[formatInfo1]\nVideoSize=320x240,640x480\niVideoSize=1\n"
                                         "VideoBitRate=as source,512,768\niVideoBitRate=2\nFrameRate=25,29.97\n"
                                         "VideoEncoder=MPEG-4,H264\niVideoEncoder=1\nparaLevel=30\nparaCoder=0\n"
                                         "paraGop=x\nSampleRate=44100,48000\nAudioBitRate=96,128\niAudioBitRate=1\n"
                                         "AudioEncoder=AAC\nChannel=stereo 2 channels\nVolume=100%,200%\n"
                                         "[formatInfo2700]\nAudioEncoder=GSM,MP3\nSampleRate=44100\n");
    const TFormatCatalogue catalogue(folder.File("format.ini"));
    TIniFile settings(folder.File("tarnwick.ini"));
    ASSERT_TRUE(EnsureProfileChoices(settings, catalogue, 1));
    const auto value = [&](const char* key) { return settings.ReadString("formatInfo1", key, "(none)"); };
    EXPECT_EQ(value("Description"), "iPod Video H.264 (*.mp4)");
    EXPECT_EQ(value("iVideoSize"), "1");
    EXPECT_EQ(value("paraVideoSize"), "640x480");
    EXPECT_EQ(value("paraVideoBitRate"), "768");
    EXPECT_EQ(value("paraFrameRate"), "25");
    EXPECT_EQ(value("paraVideoEncoder"), "libx264");
    EXPECT_EQ(value("paraLevel"), "30");
    EXPECT_EQ(value("paraCoder"), "0");
    EXPECT_EQ(value("paraGop"), "(none)");
    EXPECT_EQ(value("paraZoom"), "lbox");
    EXPECT_EQ(value("paraSampleRate"), "44100");
    EXPECT_EQ(value("paraAudioBitRate"), "128");
    EXPECT_EQ(value("paraAudioEncoder"), "libfaac");
    EXPECT_EQ(value("paraChannel"), "2");
    EXPECT_EQ(value("paraVolume"), "256");

    settings.WriteString("formatInfo1", "paraVideoSize", "320x240"); // the user's own choice stays
    EXPECT_FALSE(EnsureProfileChoices(settings, catalogue, 1));
    EXPECT_EQ(value("paraVideoSize"), "320x240");

    ASSERT_TRUE(EnsureProfileChoices(settings, catalogue, 2700));
    EXPECT_EQ(settings.ReadString("formatInfo2700", "paraAudioEncoder", ""), "libgsm");
    EXPECT_EQ(settings.ReadString("formatInfo2700", "paraSampleRate", ""), "8000");
    EXPECT_EQ(settings.ReadString("formatInfo2700", "paraChannel", ""), "1");
    EXPECT_EQ(settings.ReadString("formatInfo2700", "paraVideoEncoder", "(none)"), "(none)");
}
