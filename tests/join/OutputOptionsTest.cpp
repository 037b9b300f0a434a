/*
 * Drives TOutputOptionsBuilder against settings and catalogue files written into a temporary
 * folder, and checks the encoder options it derives. The cases cover sound-only conversions,
 * catalogue defaults, frame sizes and display aspect, bit rates against the catalogue's ranges,
 * disc targets and presets, output file names, and the quality, bit-rate or size modes of the
 * shipped catalogue. Before each Build the fixture rewrites the user's choices. TAnswering answers
 * for the user by recording each question and giving a preset reply, so a test can tell whether
 * the builder asked and steer what it does next.
 */
#include "core/MessageService.h"
#include "join/OutputOptions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Records the text of every message the builder shows and returns Answer, so a test can count the
// questions and choose the reply.
class TAnswering : public TMessageService {
public:
    TMsgResult Answer = TMsgResult::Yes;
    std::vector<std::string> Texts;
    TMsgResult Show(const std::string&, const std::string& text, TMsgIcon, unsigned) override
    {
        Texts.push_back(text);
        return Answer;
    }
};

// Profile section used unless a test passes another code; its catalogue entry in SetUp holds the
// lists the range checks use.
constexpr int kCode = 101;

class OutputOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue lists the values each setting may take, with bit rates in kbit/s (768
        // becomes 768000 below). 256..768 is the video list a 900 kbit/s source is checked
        // against, and paraVideoBitRate=384 is the profile's own value.
        WriteFile(Folder.File("tarnwickformat.ini"), "[formatInfo101]\nFormat=mp4\nFileExt=mp4\n"
                                                      "VideoBitRate=as source,256,512,768\nparaVideoBitRate=384\n"
                                                      "SampleRate=22050,44100,48000\nAudioBitRate=as source,64,128\n"
                                                      "[formatInfo2200]\nFormat=ntsc-dvd\n"
                                                      "[formatInfo400]\nFormat=psp\n");
    }
    // The user's choices for the profile, as the settings dialog stores them.
    void Choose(const std::string& lines) { WriteFile(Folder.File("tarnwick.ini"), "[formatInfo101]\n" + lines); }
    // Runs the builder for one profile with a fresh input and output. The input options are kept
    // in LastInput because some results, such as dropping video, land there rather than in the
    // output.
    TOutputOptions Build(const TSourceFacts& source, int code = kCode)
    {
        TOutputOptions output;
        TInputOptions input;
        Builder.BuildOutputOptions(Record, code, output, source, input);
        LastInput = input;
        return output;
    }

    // Members are built in declaration order, so Folder and Messages must come before Builder,
    // which is built from them.
    TTempDir Folder;
    TAnswering Messages;
    TOutputOptionsBuilder Builder{Folder.File("tarnwick.ini"), Folder.File("tarnwickformat.ini"), Messages};
    TlvFilesRecord Record;
    TInputOptions LastInput;
    // A 640x480 source with 900 kbit/s video, 44100 Hz sound and 128 kbit/s audio; tests copy it
    // to vary one fact at a time.
    TSourceFacts Video{true, 640, 480, 900000, 44100, 128000};
};

} // namespace

TEST_F(OutputOptionsTest, ChoicesWithoutVideoEncoderConvertSoundOnly)
{
    Choose("Description=sound\n");
    const TOutputOptions output = Build(Video);
    // No paraVideoEncoder among the choices makes the conversion sound-only: video and subtitles
    // are switched off, the input gets vn=1, and the audio takes the source's 44100 Hz and 128
    // kbit/s.
    EXPECT_TRUE(output.DisableVideo);
    EXPECT_TRUE(output.DisableSubtitle);
    EXPECT_EQ(LastInput.ExtOptions, "vn=1");
    EXPECT_EQ(output.AudioCodec, "libfaac");
    EXPECT_EQ(output.AudioChannels, 2);
    EXPECT_EQ(output.AudioSampleRate, 44100);
    EXPECT_EQ(output.AudioBitrate, 128000);
    EXPECT_EQ(output.AudioVolume, -1); // the sound keeps its level
}

TEST_F(OutputOptionsTest, AProfileNeverConfirmedTakesTheCatalogueDefaults)
{
    WriteFile(Folder.File("tarnwickformat.ini"), "[formatInfo101]\nFormat=mp4\nVideoSize=320x240\n"
                                                  "VideoEncoder=MPEG-4\nVideoBitRate=768\nFrameRate=25\n"
                                                  "AudioEncoder=AAC\nSampleRate=44100\nAudioBitRate=128\n"
                                                  "Channel=stereo 2 channels\nVolume=100%\n");
    // An empty settings file means the profile was never confirmed, so every value comes from the
    // catalogue: MPEG-4 maps to mpeg4, AAC to libfaac, 768 to 768000, and a volume of 100% to -1,
    // with no question to the user.
    WriteFile(Folder.File("tarnwick.ini"), "");
    const TOutputOptions output = Build(Video);
    EXPECT_FALSE(output.DisableVideo); // not a sound-only conversion
    EXPECT_EQ(output.VideoCodec, "mpeg4");
    EXPECT_EQ(output.FrameSize, "320x240");
    EXPECT_EQ(output.VideoBitrate, 768000);
    EXPECT_EQ(output.FrameRate, "25");
    EXPECT_EQ(output.AudioCodec, "libfaac");
    EXPECT_EQ(output.AudioVolume, -1);
    EXPECT_EQ(Messages.Texts.size(), 0u);
}

TEST_F(OutputOptionsTest, FrameSizes)
{
    const struct {
        std::string Size, Encoder;
        std::string Expected;
        TMsgResult Answer;
        bool Asked;
    } cases[] = {
        {"320x240", "h263", "352x288", TMsgResult::Yes, false},
        {"176x144", "h263", "176x144", TMsgResult::Yes, false},
        {"640x480", "h263", "704x576", TMsgResult::Yes, false},
        {"640x480", "mpeg4", "640x480", TMsgResult::Yes, false},
        {"abcx240", "mpeg4", "640x240", TMsgResult::Yes, false},
        {"as source", "mpeg4", "640x480", TMsgResult::Yes, false},
        {"640x", "mpeg4", "320x240", TMsgResult::Yes, true},
        {"x480", "mpeg4", "320x240", TMsgResult::Yes, true},
        {"x480", "mpeg4", "640x480", TMsgResult::No, true},
    };
    // Each case rewrites the choices and clears the recorded questions. h263 sizes end at 352x288,
    // 176x144 or 704x576 as the table shows. A width that is not a number takes the source's 640.
    // A size with an empty half asks the user, who gets 320x240 on Yes and the source's 640x480 on
    // No.
    for (const auto& c : cases) {
        Choose("paraVideoEncoder=" + c.Encoder + "\nparaVideoSize=" + c.Size + "\n");
        Messages.Answer = c.Answer;
        Messages.Texts.clear();
        const TOutputOptions output = Build(Video);
        EXPECT_EQ(output.FrameSize, c.Expected) << c.Size << " " << c.Encoder;
        // The expected aspect ratio is the frame size with ':' in place of 'x', e.g. 352x288 gives
        // 352:288.
        std::string aspect = c.Expected;
        aspect[aspect.find('x')] = ':';
        EXPECT_EQ(output.FrameAspectRatio, aspect) << c.Size;
        EXPECT_EQ(Messages.Texts.size(), c.Asked ? 1u : 0u) << c.Size;
        if (c.Asked) {
            EXPECT_EQ(Messages.Texts[0], "Error output Video Size.Use the default size 320x240?");
        }
    }
}

// Disc players show 4:3 or 16:9 only, whatever the pixel size; other profiles keep the pixel shape.
TEST_F(OutputOptionsTest, DiscProfilesShowFourByThreeOrSixteenByNine)
{
    WriteFile(Folder.File("tarnwickformat.ini"), "[formatInfo2200]\nFormat=ntsc-dvd\n[formatInfo2301]\nFormat=pal-svcd\n"
                                                  "[formatInfo2400]\nFormat=ntsc-vcd\n[formatInfo2601]\nFormat=vob\n");
    const struct {
        int Code;
        std::string Size;
        int Width, Height;
        double SourceAspect;
        std::string Expected;
    } cases[] = {
        {2200, "720x480", 1280, 720, 0, "16:9"},
        {2200, "720x480", 640, 480, 0, "4:3"},
        {2200, "720x480", 720, 576, 16.0 / 9, "16:9"}, // anamorphic PAL: its shape, not its pixels
        {2200, "720x480", 720, 480, 4.0 / 3, "4:3"},
        {2200, "720x480", 360, 640, 0, "4:3"},         // a portrait clip is nearer 4:3
        {2200, "352x240", 1280, 720, 0, "4:3"},        // DVD's half sizes are 4:3 alone
        {2301, "480x576", 1920, 1080, 0, "16:9"},
        {2400, "352x240", 1280, 720, 0, "4:3"},        // VCD is 4:3 alone
        {2601, "720x480", 1280, 720, 0, "720:480"},
    };
    // Each case writes the profile's size choice and varies the source's shape. A nonzero
    // DisplayAspect decides over the pixel ratio, so 720x576 with 16/9 gives 16:9.
    for (const auto& c : cases) {
        WriteFile(Folder.File("tarnwick.ini"), "[formatInfo" + std::to_string(c.Code) +
                                                   "]\nparaVideoEncoder=mpeg2video\nparaVideoSize=" + c.Size + "\n");
        TSourceFacts source = Video;
        source.Width = c.Width, source.Height = c.Height, source.DisplayAspect = c.SourceAspect;
        EXPECT_EQ(Build(source, c.Code).FrameAspectRatio, c.Expected) << c.Code << " " << c.Width << "x" << c.Height;
    }
}

TEST_F(OutputOptionsTest, BitRatesAndTheSourceRanges)
{
    // 'as source' with a 900 kbit/s source falls outside the catalogue's 256..768, so the
    // profile's own 384 becomes 384000. A fractional audio choice of 96.5 scales to 96500 bit/s.
    Choose("paraVideoEncoder=mpeg4\nparaVideoSize=320x240\nparaVideoBitRate=as source\nparaAudioBitRate=96.5\n");
    TOutputOptions output = Build(Video); // 900 kbit/s is outside 256..768
    EXPECT_EQ(output.VideoBitrate, 384000);
    EXPECT_EQ(output.AudioBitrate, 96500);
    // At 600 kbit/s the source lies inside 256..768 and its own rate is kept.
    TSourceFacts slower = Video;
    slower.VideoBitRate = 600000;
    EXPECT_EQ(Build(slower).VideoBitrate, 600000);

    // An audio bit rate of 0 becomes -1, and a video choice of 1200 above the catalogue's list is
    // still used as 1200000.
    Choose("paraVideoEncoder=mpeg4\nparaVideoSize=320x240\nparaAudioBitRate=0\nparaVideoBitRate=1200\n");
    output = Build(Video);
    EXPECT_EQ(output.AudioBitrate, -1);
    EXPECT_EQ(output.VideoBitrate, 1200000);

    // SourceFitsRange compares a source value with the catalogue's list for a key: 128000 lies
    // within 64..128 kbit/s but 192000 does not, and 22050 Hz is the lowest rate listed while 8000
    // is below it.
    EXPECT_TRUE(Builder.SourceFitsRange(kCode, "audiobitrate", 128000));
    EXPECT_FALSE(Builder.SourceFitsRange(kCode, "audiobitrate", 192000));
    EXPECT_TRUE(Builder.SourceFitsRange(kCode, "audiosamplerate", 22050));
    EXPECT_FALSE(Builder.SourceFitsRange(kCode, "audiosamplerate", 8000));
    EXPECT_FALSE(Builder.SourceFitsRange(9999, "videobitrate", 500000)); // "null": no range
}

TEST_F(OutputOptionsTest, CropTargetsAndPresets)
{
    Choose("paraVideoEncoder=mpeg4\nparaVideoSize=320x240\n");
    // The record's crop and fit belong to its input, not to the output.
    Record.CropBottom = 2;
    Record.ZoomMode = "pan";
    TOutputOptions output = Build(Video);
    EXPECT_EQ(output.CropTop, 0);
    EXPECT_EQ(output.CropBottom, 0);
    EXPECT_EQ(Record.ZoomMode, "pan");

    WriteFile(Folder.File("tarnwick.ini"), "[formatInfo2200]\nparaVideoEncoder=mpeg2video\nparaVideoSize=720x480\n"
                                           "[formatInfo400]\nparaVideoEncoder=libx264\nparaVideoSize=320x240\n");
    // The DVD profile yields TargetType 3 and TargetNorm 2, and the libx264 choice in section 400
    // picks the preset libx264-psp.
    output = Build(Video, 2200);
    EXPECT_EQ(output.TargetType, 3);
    EXPECT_EQ(output.TargetNorm, 2);
    EXPECT_EQ(Build(Video, 400).VideoPreset, "libx264-psp");

    // An MPEG-2 profile with an SVCD target stays SVCD.
    WriteFile(Folder.File("tarnwickformat.ini"), "[formatInfo2301]\nFormat=pal-svcd\n");
    WriteFile(Folder.File("tarnwick.ini"), "[formatInfo2301]\nparaVideoEncoder=mpeg2video\nparaVideoSize=480x576\n");
    output = Build(Video, 2301);
    // pal-svcd gives TargetType 2 and TargetNorm 1.
    EXPECT_EQ(output.TargetType, 2);
    EXPECT_EQ(output.TargetNorm, 1);
}

TEST_F(OutputOptionsTest, OutputNamesAvoidExistingFiles)
{
    // The output folder comes from OutPutDir in the settings' [settings] section and does not
    // exist yet.
    const std::string out = Folder.File("out");
    WriteFile(Folder.File("tarnwick.ini"), "[settings]\nOutPutDir=" + out + "\n");
    const std::string source = "/media/v/clip.part1.avi";
    // The name keeps everything before the source's last dot, so clip.part1 survives, and adds
    // _(new) before the new extension.
    EXPECT_EQ(Builder.MakeOutputName(source, ".mp4"), out + "/clip.part1_(new).mp4");
    ASSERT_TRUE(std::filesystem::is_directory(out)); // made when missing
    WriteFile(out + "/clip.part1_(new).mp4", "");
    // Once that name is taken a counter inside the brackets starts at 1 and the first free number
    // is used. With _(new), _(new_1) and _(new_2) present, the next is _(new_3).
    EXPECT_EQ(Builder.MakeOutputName(source, ".mp4"), out + "/clip.part1_(new_1).mp4");
    WriteFile(out + "/clip.part1_(new_1).mp4", "");
    WriteFile(out + "/clip.part1_(new_2).mp4", "");
    EXPECT_EQ(Builder.MakeOutputName(source, ".mp4"), out + "/clip.part1_(new_3).mp4");
    // Choosing a name never asks the user anything.
    EXPECT_TRUE(Messages.Texts.empty());
}

TEST(TodaysProfiles, QualityBitRateOrSizeAsTheSettingsHoldThem)
{
    TTempDir folder;
    TAnswering messages;
    // Reads the catalogue shipped with the sources, so these cases check the real profile entries
    // rather than written ones.
    const std::string catalogue = std::string(TARNWICK_SOURCE_DATA_DIR) + "/tarnwickformat.ini";
    const TOutputOptionsBuilder builder(folder.File("tarnwick.ini"), catalogue, messages);
    const TSourceFacts source{true, 1920, 1080, 8000000, 48000, 192000};
    // Each build starts from a fresh record and input, so a result depends only on the code and
    // the settings file.
    const auto build = [&](int code) {
        TOutputOptions output;
        TInputOptions input;
        TlvFilesRecord record;
        builder.BuildOutputOptions(record, code, output, source, input);
        return output;
    };
    // A profile never confirmed holds its quality: no bit rate at all, so the encoder cannot cap it.
    TOutputOptions output = build(2802);
    EXPECT_EQ(output.VideoCodec, "libx264");
    EXPECT_EQ(output.VideoBitrate, 0);
    for (const char* line : {"vb=0\ncrf=22\n", "preset=fast\n", "profile=high\n", "level=41\n", "movflags=+faststart\n",
                             "pix_fmt=yuv420p\n"})
        EXPECT_NE(output.ExtOptions.find(line), std::string::npos) << line << " in " << output.ExtOptions;
    // A quality profile has no size limit, which reads as 0.
    EXPECT_EQ(builder.SizeLimitBytes(2802), 0);

    // Confirming 5000 with bitrate rate control replaces the quality: 5000000 bit/s and no crf
    // option. Size rate control with 16 reads back as 16000000 bytes and leaves no quality chosen.
    WriteFile(folder.File("tarnwick.ini"), "[formatInfo2802]\nparaVideoEncoder=libx264\nparaVideoBitRate=5000\n"
                                           "paraRateControl=bitrate\n"
                                           "[formatInfo3300]\nparaRateControl=size\nparaSizeLimit=16\n");
    output = build(2802);
    EXPECT_EQ(output.VideoBitrate, 5000000);
    EXPECT_EQ(output.ExtOptions.find("crf="), std::string::npos);
    EXPECT_EQ(builder.SizeLimitBytes(3300), 16000000);
    EXPECT_EQ(builder.ChosenQuality(3300), "");

    // HEVC for Apple: tagged hvc1, its level as x265 takes it; a lossless archive keeps the picture's format.
    output = build(3102);
    EXPECT_NE(output.ExtOptions.find("x265-params=level-idc=5.1\n"), std::string::npos) << output.ExtOptions;
    EXPECT_NE(output.ExtOptions.find("vtag=hvc1\n"), std::string::npos);
    EXPECT_EQ(build(3401).ExtOptions.find("pix_fmt="), std::string::npos);
}
