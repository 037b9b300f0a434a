/*
 * Tests the helpers that turn media properties into the dialog's field texts and ReadFileInfo on
 * generated files. Fixed-input cases pin down path shortening, seconds, known numbers, frame
 * rates, frame counts and the audio format cut from a stream report, including the inputs that
 * yield an empty text. ReadFileInfoTest then makes real files in a shared temporary folder and
 * compares each field with values printed by the ffprobe program, or with fixed strings where the
 * recipe decides the value. A file turned by a display matrix and an unreadable file cover
 * rotation and the error path.
 */
#include "media/FileInfoFields.h"

#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/PhoneClips.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Returns count copies of piece; zero or a negative count gives an empty string.
std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Length is counted in characters, not bytes: up to 45 the path is kept; at 46 or more it becomes
// the first 40 characters, "..", the extension with its dot (nothing when there is none) and two
// spaces. For example 18 + 24 + 4 = 46 characters gives folder + 22 letters, then "..", ".mp4" and
// two spaces.
TEST(FileInfoFieldsTest, SourceNameIsShortenedFrom46Characters)
{
    const std::string folder = "/home/user/videos/"; // 18 characters
    const std::string e = "\xC3\xA9";               // one character, two bytes
    struct Case {
        std::string Path, Shown;
    } cases[] = {
        {folder + Repeat("a", 23) + ".mp4", folder + Repeat("a", 23) + ".mp4"}, // 45 characters
        {folder + Repeat("a", 24) + ".mp4", folder + Repeat("a", 22) + "...mp4  "},
        {folder + Repeat("b", 40) + ".mkv", folder + Repeat("b", 22) + "...mkv  "},
        {folder + Repeat("c", 40), folder + Repeat("c", 22) + "..  "},
        {"/" + Repeat(e, 40) + ".avi", "/" + Repeat(e, 40) + ".avi"},
        {"/" + Repeat(e, 41) + ".avi", "/" + Repeat(e, 39) + "...avi  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortSourceName(c.Path), c.Shown) << c.Path;
}

TEST(FileInfoFieldsTest, NumbersAsTheFieldsShowThem)
{
    // Input is in microseconds and is cut, not rounded, to three decimals: 65250000 gives 65.250
    // and 999 gives 0.000; 3600001000 lies past the 32-bit int range; a negative value gives an
    // empty text.
    EXPECT_EQ(SecondsText(65250000), "65.250 Second");
    EXPECT_EQ(SecondsText(999), "0.000 Second");
    EXPECT_EQ(SecondsText(3600001000), "3600.001 Second");
    EXPECT_EQ(SecondsText(-1), "");

    EXPECT_EQ(KnownNumberText(128000), "128000");
    // Zero stands for an unknown number and shows as an empty text.
    EXPECT_EQ(KnownNumberText(0), "");

    // Num/Den shown with two decimals unless whole: 25/1 gives "25", 25/2 gives "12.50",
    // 30000/1001 gives 29.97 and 24000/1001 = 23.976 rounds to 23.98; a zero or negative part
    // gives an empty text.
    struct Rate {
        int Num, Den;
        const char* Shown;
    } rates[] = {{25, 1, "25"}, {30000, 1001, "29.97"}, {24000, 1001, "23.98"}, {25, 2, "12.50"},
                 {0, 0, ""},    {25, 0, ""},            {-1, -1, ""}};
    for (const Rate& r : rates)
        EXPECT_EQ(FrameRateText(r.Num, r.Den), r.Shown) << r.Num << "/" << r.Den;

    // A positive container count is used as it is; otherwise duration times rate: 2 s × 25 = 50
    // and 1.001 s × 30000/1001 = 30. A negative duration or a zero rate gives an empty text.
    struct Frames {
        int64_t Count, DurationUs;
        int Num, Den;
        const char* Shown;
    } frames[] = {{250, 1000000, 25, 1, "250"}, // the container's count wins
                  {0, 2000000, 25, 1, "50"},
                  {-1, 1001000, 30000, 1001, "30"},
                  {0, -1, 25, 1, ""},
                  {0, 1000000, 0, 0, ""}};
    for (const Frames& f : frames)
        EXPECT_EQ(TotalFrameText(f.Count, f.DurationUs, f.Num, f.Den), f.Shown) << f.Count << " " << f.DurationUs;
}

TEST(FileInfoFieldsTest, AudioFormatIsCutFromTheStreamsReportLine)
{
    // Lines end in CRLF; the metadata line holds "Audio:" but is not a "Stream #" line, and
    // "#1(eng)" must match stream 1 without matching 11 or 12.
    const std::string report = "File Name: /tmp/a.mkv\r\n"
                               "Metadata:\r\n"
                               "  title           : Audio: fake, not a stream\r\n"
                               "Stream #0, 1/1000: Video: mpeg4 (Simple Profile), yuv420p, 320x240\r\n"
                               "Stream #1(eng), 1/1000: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\r\n"
                               "Stream #11, 1/1000: Audio: aac (LC), 48000 Hz\r\n"
                               "Stream #12, 1/1000: Audio: flac\r\n";
    // The text runs from after "Audio: " up to the first comma; stream 0 is video and stream 2
    // does not exist, so both give an empty text.
    EXPECT_EQ(AudioFormatFromReport(report, 1), "mp3");
    EXPECT_EQ(AudioFormatFromReport(report, 11), "aac (LC)");
    EXPECT_EQ(AudioFormatFromReport(report, 12), "flac"); // no comma: to the line's end
    EXPECT_EQ(AudioFormatFromReport(report, 0), "");
    EXPECT_EQ(AudioFormatFromReport(report, 2), "");
}

// Real files read through the probe; ffprobe tells what they hold.
class ReadFileInfoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)) << FFmpegLoader().LastError();
        s_Folder = std::make_unique<TTempDir>();
    }
    static void TearDownTestSuite() { s_Folder.reset(); }

    // Prints one entry, optionally for selected streams, as bare CSV and keeps it up to the first
    // comma or line end; "N/A" and "0" become empty, as unknown values are shown in the fields.
    static std::string FFprobe(const std::string& path, const std::string& streams, const std::string& entry)
    {
        std::string output;
        std::vector<std::string> command = {"ffprobe", "-v", "error"};
        if (!streams.empty())
            command.insert(command.end(), {"-select_streams", streams});
        command.insert(command.end(), {"-show_entries", entry, "-of", "csv=p=0", path});
        RunProgram(command, &output);
        output = output.substr(0, output.find_first_of(",\r\n"));
        return output == "N/A" || output == "0" ? std::string() : output;
    }
    // "1.023220" -> "1.023 Second"
    static std::string ExpectedLength(const std::string& path)
    {
        const std::string seconds = FFprobe(path, "", "format=duration");
        const size_t dot = seconds.find('.');
        return seconds.substr(0, dot) + "." + seconds.substr(dot + 1, 3) + " Second";
    }

    static std::unique_ptr<TTempDir> s_Folder;
};
std::unique_ptr<TTempDir> ReadFileInfoTest::s_Folder;

TEST_F(ReadFileInfoTest, FilesWithAndWithoutEachKindOfStream)
{
    TMediaRecipe both; // mpeg4 320x240 25 fps, AAC 44100 Hz stereo
    TMediaRecipe silent;
    silent.AudioStreams = 0;
    silent.FrameRate = "30000/1001";
    silent.Width = 176;
    silent.Height = 144;
    TMediaRecipe sound;
    sound.Video = false;
    sound.AudioCodec = "libmp3lame";
    sound.SampleRate = 22050;
    sound.Channels = 1;
    sound.Duration = 2;

    struct Case {
        const char* Name;
        TMediaRecipe Recipe;
        TFileInfoFields Expected; // bit rates, frame count and duration come from ffprobe
    } cases[] = {
        {"both.mp4", both, {.Format = "mov,mp4,m4a,3gp,3g2,mj2", .Resolution = "320x240", .FrameRate = "25",
                            .AudioFormat = "aac (LC) (mp4a / 0x6134706D)", .SampleRate = "44100", .Channel = "2"}},
        {"silent.avi", silent, {.Format = "avi", .Resolution = "176x144", .FrameRate = "29.97"}},
        {"sound.mp3", sound, {.AudioFormat = "mp3", .SampleRate = "22050", .Channel = "1"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = s_Folder->File(c.Name);
        MakeMedia(c.Recipe, path);
        // The case's fixed fields are copied, then the values only ffprobe can give are added.
        TFileInfoFields expected = c.Expected;
        expected.SourceName = path;
        expected.FileLength = ExpectedLength(path);
        // Streams the recipe leaves out keep their expected fields empty.
        if (c.Recipe.Video) {
            expected.BitRate = FFprobe(path, "v:0", "stream=bit_rate");
            expected.TotalFrame = FFprobe(path, "v:0", "stream=nb_frames");
            // An empty count would make the frame comparison pass without testing anything.
            EXPECT_FALSE(expected.TotalFrame.empty());
        }
        if (c.Recipe.AudioStreams > 0)
            expected.AudioBitRate = FFprobe(path, "a:0", "stream=bit_rate");

        const TFileInfoFields shown = ReadFileInfo(path);
        EXPECT_EQ(shown.Path, path);
        EXPECT_EQ(shown.SourceName, expected.SourceName);
        EXPECT_EQ(shown.FileLength, expected.FileLength);
        EXPECT_EQ(shown.Format, expected.Format);
        EXPECT_EQ(shown.Resolution, expected.Resolution);
        EXPECT_EQ(shown.BitRate, expected.BitRate);
        EXPECT_EQ(shown.FrameRate, expected.FrameRate);
        EXPECT_EQ(shown.TotalFrame, expected.TotalFrame);
        EXPECT_EQ(shown.AudioFormat, expected.AudioFormat);
        EXPECT_EQ(shown.AudioBitRate, expected.AudioBitRate);
        EXPECT_EQ(shown.SampleRate, expected.SampleRate);
        EXPECT_EQ(shown.Channel, expected.Channel);
        EXPECT_EQ(shown.Error, "");
    }
}

TEST_F(ReadFileInfoTest, APhonesPortraitClipShowsItsUprightSizeAndTurn)
{
    TMediaRecipe stored; // 320x240, stored sideways
    MakeMedia(stored, s_Folder->File("stored.mp4"));
    WriteWithDisplayMatrix(s_Folder->File("stored.mp4"), s_Folder->File("portrait.mp4"), TurnMatrix(90, false));
    // A 90-degree display matrix on a 320x240 stream shows the upright size with width and height
    // swapped plus the turn; the file without the matrix keeps its stored size.
    EXPECT_EQ(ReadFileInfo(s_Folder->File("portrait.mp4")).Resolution, "240x320, rotation: 90°");
    EXPECT_EQ(ReadFileInfo(s_Folder->File("stored.mp4")).Resolution, "320x240");
}

TEST_F(ReadFileInfoTest, AFileThatCannotBeReadShowsOnlyItsNameAndWhy)
{
    const std::string path = s_Folder->File("empty.mp4");
    WriteFile(path, "");
    const TFileInfoFields shown = ReadFileInfo(path);
    EXPECT_EQ(shown.SourceName, path);
    EXPECT_EQ(shown.Path, path);
    // The reason names the file: it contains the path followed by ": ".
    EXPECT_NE(shown.Error.find(path + ": "), std::string::npos) << shown.Error;
    for (const std::string& field : {shown.FileLength, shown.Format, shown.Resolution, shown.BitRate, shown.FrameRate,
                                     shown.TotalFrame, shown.AudioFormat, shown.AudioBitRate, shown.SampleRate,
                                     shown.Channel})
        EXPECT_EQ(field, "");
}

} // namespace
