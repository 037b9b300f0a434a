#include "engine/conversion/ConversionComponent.h"
#include "engine/conversion/CopyJoin.h"
#include "engine/conversion/FFmpegFiles.h"
#include "engine/conversion/FFmpegTask.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/options/OptionRecords.h"
#include "tests/engine/conversion/EngineRun.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <iterator>
#include <mutex>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

class ConversionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)); }
    TTempDir folder;
};

} // namespace

TEST_F(ConversionTest, JoinKeepsSoundWithPictureAtEveryJoin)
{
    TMediaRecipe a; // 640x480 25 fps MPEG-4 + AAC 44.1 kHz stereo
    a.Width = 640, a.Height = 480, a.FrameRate = "25", a.Duration = 2.0, a.FlashAndBeepAt = 0.8;
    TMediaRecipe b; // H.264 30 fps + AAC 48 kHz mono, sound 0.3 s shorter than the picture
    b.Width = 480, b.Height = 270, b.FrameRate = "30", b.VideoCodec = "libx264", b.SampleRate = 48000,
    b.Channels = 1, b.Duration = 2.0, b.AudioDuration = 1.7, b.FlashAndBeepAt = 1.0;
    TMediaRecipe c; // MJPEG 15 fps, no sound
    c.Width = 320, c.Height = 240, c.FrameRate = "15", c.VideoCodec = "mjpeg", c.PixelFormat = "yuvj420p",
    c.AudioStreams = 0, c.Duration = 1.6, c.FlashAndBeepAt = 0.6;
    TMediaRecipe d; // 24 fps MPEG-4 + PCM 32 kHz stereo in QuickTime
    d.Width = 352, d.Height = 288, d.FrameRate = "24", d.AudioCodec = "pcm_s16le", d.SampleRate = 32000,
    d.Duration = 1.5, d.FlashAndBeepAt = 0.5;
    const std::vector<std::string> clips = {folder.File("a.mp4"), folder.File("b.mkv"), folder.File("c.avi"),
                                            folder.File("d.mov")};
    MakeMedia(a, clips[0]);
    MakeMedia(b, clips[1]);
    MakeMedia(c, clips[2]);
    MakeMedia(d, clips[3]);

    const std::string output = folder.File("joined.mp4");
    const TRunResult result = Convert(clips, output,
                                      "vcodec=mpeg4\ns=640x480\nr=25\nb=2000000\nacodec=aac\nar=44100\nac=2", true);
    ASSERT_TRUE(result.Finished) << result.Error;

    std::string decodeErrors;
    EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", output, "-f", "null", "-"}, &decodeErrors), 0);
    EXPECT_EQ(decodeErrors, "");
    double inputs = 0;
    for (const std::string& clip : clips)
        inputs += FormatDuration(clip);
    EXPECT_NEAR(FormatDuration(output), inputs, 0.04);

    const std::vector<double> flashes = FlashTimes(output, 25);
    const std::vector<double> beeps = BeepTimes(output);
    ASSERT_EQ(flashes.size(), 4u) << ::testing::PrintToString(flashes);
    ASSERT_EQ(beeps.size(), 3u) << ::testing::PrintToString(beeps);
    // Clip c has no sound: the beeps belong to clips a, b and d.
    const double expectedFlashes[] = {0.8, 2.0 + 1.0, 4.0 + 0.6, 5.6 + 0.5};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(flashes[i], expectedFlashes[i], 0.05) << "flash " << i;
    const size_t withSound[] = {0, 1, 3};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(beeps[i], flashes[withSound[i]], 0.04) << "segment " << withSound[i];

    // One report sequence covers the whole join; it never goes back or past the end, and names the files in
    // turn with the part of the time line each takes.
    ASSERT_FALSE(result.Reports.empty());
    int64_t previous = 0;
    int file = 0;
    const int64_t starts[] = {0, 2000000, 4000000, 5600000};
    for (const TProgressReport& report : result.Reports) {
        EXPECT_GE(report.CurrentDuration, previous);
        EXPECT_LE(report.CurrentDuration, report.TotalDuration);
        previous = report.CurrentDuration;
        EXPECT_EQ(report.FileCount, 4);
        if (report.FileIndex < 0)
            continue;
        EXPECT_GE(report.FileIndex, file);
        file = report.FileIndex;
        EXPECT_NEAR(static_cast<double>(report.FileStart), static_cast<double>(starts[file]), 40000) << file;
        EXPECT_NEAR(static_cast<double>(report.FileLength), FormatDuration(clips[static_cast<size_t>(file)]) * 1e6,
                    40000)
            << file;
    }
    EXPECT_EQ(file, 3);
    EXPECT_EQ(result.Reports.back().FileIndex, -1);
}

TEST_F(ConversionTest, EachInputOfAJoinIsCutToItsPartAndTheSoundStaysInSync)
{
    TMediaRecipe a; // the part in use is 2..5 s, with the flash at 3 s
    a.Duration = 6.0, a.FlashAndBeepAt = 3.0;
    TMediaRecipe b; // whole
    b.Duration = 2.0, b.FlashAndBeepAt = 1.0, b.FrameRate = "30", b.SampleRate = 48000;
    TMediaRecipe c; // the first 1.5 s only: its flash at 2 s is cut away
    c.Duration = 3.0, c.FlashAndBeepAt = 2.0, c.FrameRate = "24";
    std::vector<TInputOptions> inputs = {InputNamed(folder.File("a.mp4")), InputNamed(folder.File("b.mkv")),
                                         InputNamed(folder.File("c.mp4"))};
    MakeMedia(a, inputs[0].FileName);
    MakeMedia(b, inputs[1].FileName);
    MakeMedia(c, inputs[2].FileName);
    inputs[0].StartTime = 2000000;
    inputs[0].Edits.Length = 3000000;
    inputs[2].Edits.Length = 1500000;

    std::vector<int> hookedInputs;
    std::vector<int64_t> firstTimes; // of each input's pictures, from the start of its part in use
    TOutputOptions options;
    options.Join = true;
    options.ExtOptions = "vcodec=mpeg4\ns=320x240\nr=25\nacodec=aac\nar=44100\nac=2";
    const std::string output = folder.File("joined.mp4");
    const TRunResult result = Convert(inputs, output, options, [&](TFrameEvent& frame) {
        if (hookedInputs.empty() || hookedInputs.back() != frame.InputIndex) {
            hookedInputs.push_back(frame.InputIndex);
            firstTimes.push_back(frame.SegmentTime);
        }
    });
    ASSERT_TRUE(result.Finished) << result.Error;

    EXPECT_NEAR(FormatDuration(output), 3.0 + 2.0 + 1.5, 0.1);
    const std::vector<double> flashes = FlashTimes(output, 25);
    const std::vector<double> beeps = BeepTimes(output);
    ASSERT_EQ(flashes.size(), 2u) << ::testing::PrintToString(flashes);
    ASSERT_EQ(beeps.size(), 2u) << ::testing::PrintToString(beeps);
    EXPECT_NEAR(flashes[0], 1.0, 0.05);
    EXPECT_NEAR(flashes[1], 3.0 + 1.0, 0.05);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(beeps[i], flashes[i], 0.04) << "segment " << i;
    // The hook is told which input each picture comes from, in the join's order.
    EXPECT_EQ(hookedInputs, (std::vector<int>{0, 1, 2}));
    // Each part's time starts again at its own start, the first one's after its trim.
    ASSERT_EQ(firstTimes.size(), 3u);
    for (const int64_t time : firstTimes)
        EXPECT_NEAR(static_cast<double>(time), 0, 45000);
    ASSERT_FALSE(result.Reports.empty());
    EXPECT_NEAR(static_cast<double>(result.Reports.back().TotalDuration), 6.5e6, 5e4);
}

TEST_F(ConversionTest, EachInputIsCroppedAndFittedByItsOwnEdits)
{
    // 4:3 pictures, white inside a red 40-pixel frame, joined into a 16:9 output.
    const std::string framed = folder.File("framed.mp4");
    MakeFramedClip(framed, 320, 240, 40, "red", "white", 1.0);
    struct TCase {
        TFitMode Fit;
        bool Crop;
        int BarWidth; // black columns each side of a 640x360 frame
    } const cases[] = {
        {TFitMode::Letterbox, true, 50},  // cropped to 240x160 (3:2): 540x360 in the middle
        {TFitMode::Letterbox, false, 80}, // 4:3: 480x360 in the middle
        {TFitMode::Pan, false, 0},        // fills the frame, the top and bottom cut
        {TFitMode::Stretch, true, 0},
    };
    for (const TCase& test : cases) {
        TInputOptions input = InputNamed(framed);
        input.Edits.Fit = test.Fit;
        if (test.Crop)
            input.Edits.CropTop = input.Edits.CropBottom = input.Edits.CropLeft = input.Edits.CropRight = 40;
        TInputOptions plain = InputNamed(framed); // the second input keeps the whole picture, stretched
        TOutputOptions options;
        options.Join = true;
        options.ExtOptions = "vcodec=mpeg4\ns=640x360\naspect=16:9\nr=25\nb=4000000\nacodec=aac";
        const std::string output = folder.File("fit.mp4");
        const TRunResult result = Convert({input, plain}, output, options);
        ASSERT_TRUE(result.Finished) << result.Error;
        const std::vector<uint8_t> first = PictureAt(output, 0.5), second = PictureAt(output, 1.5);
        ASSERT_EQ(first.size(), 640u * 360 * 3);
        ASSERT_EQ(second.size(), 640u * 360 * 3);
        const auto pixel = [](const std::vector<uint8_t>& picture, int x, int y) {
            return &picture[static_cast<size_t>((y * 640 + x) * 3)];
        };
        const auto isBlack = [](const uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; };
        const auto isRed = [](const uint8_t* p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; };
        const auto isWhite = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
        const int fit = static_cast<int>(test.Fit);
        if (test.BarWidth > 0) {
            EXPECT_TRUE(isBlack(pixel(first, test.BarWidth / 2, 180))) << fit;
            EXPECT_FALSE(isBlack(pixel(first, test.BarWidth + 6, 180))) << fit;
        }
        // With the crop no red is left; without it the frame shows at the picture's edge.
        const int edge = test.BarWidth + 4;
        EXPECT_EQ(isRed(pixel(first, edge, 180)), !test.Crop) << fit;
        EXPECT_EQ(isWhite(pixel(first, edge, 180)), test.Crop) << fit;
        // Pan keeps the shape: of the red frame's 80 scaled rows at the top, the cut leaves 20.
        if (test.Fit == TFitMode::Pan) {
            EXPECT_TRUE(isRed(pixel(first, 320, 10))) << fit;
            EXPECT_TRUE(isWhite(pixel(first, 320, 30))) << fit;
        }
        // The second input is unaffected: stretched, with its red frame on every side.
        EXPECT_TRUE(isRed(pixel(second, 4, 180)));
        EXPECT_TRUE(isRed(pixel(second, 320, 4)));
    }
}

TEST_F(ConversionTest, SetUpRefusals)
{
    TMediaRecipe recipe;
    recipe.Duration = 0.5;
    const std::string clip = folder.File("clip.mp4");
    MakeMedia(recipe, clip);

    const struct {
        std::string Output;
        std::string Lines;
        std::string Error;
    } cases[] = {
        {folder.File("noextension"), "", "Unable to find a suitable output format for '" + folder.File("noextension") + "'"},
        {folder.File("x1.mp4"), "vcodec=no_such_encoder", "Unknown encoder 'no_such_encoder'"},
        {folder.File("x2.mp4"), "map=0.0", "Number of stream maps must match number of output streams"},
        {folder.File("x3.mp4"), "map=0.0\nmap=0.7", "Could not find input stream #0.7"},
        {folder.File("x.3gp"), "vcodec=h263\ns=640x480",
         "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters such as "
         "bit_rate, rate, width or height. Please check error log message to find out more detail information."},
    };
    for (const auto& c : cases) {
        const TRunResult result = Convert({clip}, c.Output, c.Lines, false);
        EXPECT_FALSE(result.Finished) << c.Lines;
        EXPECT_EQ(result.Error, c.Error) << c.Lines;
        EXPECT_FALSE(std::filesystem::exists(c.Output)) << c.Lines; // nothing unplayable is left behind
    }
}

TEST_F(ConversionTest, JoinTotalsAndOneOutputOnly)
{
    TMediaRecipe one, two;
    one.Duration = 1.0;
    two.Duration = 2.0;
    MakeMedia(one, folder.File("one.mp4"));
    MakeMedia(two, folder.File("two.mp4"));
    TCustomFFmpeg task;
    task.Initialize();
    ASSERT_TRUE(task.OpenInputFile(folder.File("one.mp4")));
    ASSERT_TRUE(task.OpenInputFile(folder.File("two.mp4")));
    ASSERT_EQ(task.OpenOutputFile(folder.File("out.mp4"), true), 1);
    EXPECT_TRUE(task.JoinMode());
    EXPECT_NEAR(static_cast<double>(task.TotalDuration()), 3000000.0, 50000.0);
    EXPECT_EQ(task.OpenOutputFile(folder.File("second.mp4"), false), -1);
    EXPECT_EQ(task.ErrorText(), "Cannot join more than one output file.");
}

TEST_F(ConversionTest, FrameRateChangeDuplicatesAndVariableRateFormatsDoNot)
{
    TMediaRecipe recipe;
    recipe.AudioStreams = 0;
    recipe.Duration = 2.0;
    const std::string clip = folder.File("25.mp4");
    MakeMedia(recipe, clip);

    const std::string constant = folder.File("ntsc.mpg");
    ASSERT_TRUE(Convert({clip}, constant, "vcodec=mpeg2video\nr=30000/1001\nvsync=1", false).Finished);
    std::string frames;
    RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                "stream=nb_read_frames", "-of", "csv=p=0", constant},
               &frames);
    EXPECT_NEAR(std::atoi(frames.c_str()), 60, 1); // 50 pictures in, about one in five doubled

    const std::string variable = folder.File("vfr.mkv");
    ASSERT_TRUE(Convert({clip}, variable, "vcodec=mpeg4\nr=30000/1001", false).Finished);
    RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                "stream=nb_read_frames", "-of", "csv=p=0", variable},
               &frames);
    EXPECT_EQ(std::atoi(frames.c_str()), 50);
}

TEST_F(ConversionTest, LateSoundGetsSilenceWithAsync)
{
    const std::string clip = folder.File("late.mkv");
    // The sound stream itself starts 200 ms after the picture.
    std::string made;
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=black:s=320x240:r=25:d=1.0,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:"
                          "enable='between(t,0.4,0.42)'",
                          "-itsoffset", "0.2", "-f", "lavfi", "-i",
                          "aevalsrc='if(between(t,0.2,0.3),0.8*sin(2*PI*1000*t),0)':s=44100:d=0.8", "-c:v",
                          "mpeg4", "-c:a", "pcm_s16le", clip},
                         &made),
              0)
        << made;
    const std::string output = folder.File("synced.mp4");
    TOutputOptions options;
    options.AudioCodec = "aac";
    options.AudioSyncMethod = 1;
    const TRunResult result = Convert({clip}, output, options);
    ASSERT_TRUE(result.Finished) << result.Error;
    const std::vector<double> flashes = FlashTimes(output, 25);
    const std::vector<double> beeps = BeepTimes(output);
    ASSERT_EQ(flashes.size(), 1u);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_NEAR(beeps[0], flashes[0], 0.04);
    EXPECT_NEAR(beeps[0], 0.4, 0.04);
}

// The first sound stream of a file as mono 16-bit samples at 48 kHz.
std::vector<int16_t> SoundSamples(const std::string& path)
{
    std::string raw;
    RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", "48000", "-f",
                "s16le", "-"},
               &raw);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// Two tones that end and start at full amplitude, on opposite sides: joined as they are, the wave would jump
// from top to bottom at the join.
TEST_F(ConversionTest, TheSoundMeetsItselfAtAJoinWithoutAStep)
{
    const std::string first = folder.File("ends high.mkv"), second = folder.File("starts low.mkv");
    for (const auto& [path, tone] : {std::pair{first, "0.9*cos(2*PI*500*(t-1+1/48000))"},
                                     std::pair{second, "-0.9*cos(2*PI*500*t)"}}) {
        std::string made;
        ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "color=c=black:s=160x120:r=25:d=1", "-f", "lavfi", "-i",
                              std::string("aevalsrc='") + tone + "':s=48000:d=1", "-c:v", "mpeg4", "-c:a", "pcm_s16le",
                              path},
                             &made),
                  0)
            << made;
    }
    const std::string output = folder.File("joined.mkv");
    ASSERT_TRUE(Convert({first, second}, output, "vcodec=mpeg4\nacodec=pcm_s16le\nar=48000", true).Finished);
    const std::vector<int16_t> samples = SoundSamples(output);
    ASSERT_NEAR(static_cast<double>(samples.size()), 96000, 48);
    // The tones' own largest step, and a little for rounding.
    const double largest = 0.9 * 32767 * 2 * std::sin(std::numbers::pi * 500 / 48000) + 2;
    for (size_t i = 1; i < samples.size(); ++i)
        ASSERT_LE(std::abs(samples[i] - samples[i - 1]), largest) << "at sample " << i;
    // Away from the join the tones are as they were.
    EXPECT_NEAR(std::abs(samples[48000 - 480]), 0.9 * 32767, 200);
    EXPECT_NEAR(std::abs(samples[48000 + 480]), 0.9 * 32767, 200);
}

// Each file of a join takes its own gain, and a limiter keeps the join's true peak under its ceiling: the
// quiet file's burst would go far over it once raised.
TEST_F(ConversionTest, EachSegmentTakesItsGainAndTheTruePeakStaysUnderTheCeiling)
{
    const std::vector<std::pair<std::string, std::string>> sounds = {
        {"quiet with a burst.mkv", "0.03*sin(2*PI*440*t)+if(between(t,2.5,2.52),0.5*sin(2*PI*1000*t),0)"},
        {"loud.mkv", "0.7*sin(2*PI*440*t)"},
        {"middling.mkv", "0.1*sin(2*PI*440*t)"},
    };
    std::vector<TInputOptions> inputs;
    for (const auto& [name, tone] : sounds) {
        std::string made;
        ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "color=c=black:s=160x120:r=25:d=3", "-f", "lavfi", "-i",
                              "aevalsrc='" + tone + "':s=48000:d=3", "-c:v", "mpeg4", "-c:a", "pcm_s16le",
                              folder.File(name)},
                             &made),
                  0)
            << made;
        TInputOptions input = InputNamed(folder.File(name));
        // The gain that brings each file's steady part to -16 LUFS.
        input.Edits.SoundGain = -16 - CheckedLoudness(folder.File(name), 0.2, 2).Integrated;
        inputs.push_back(input);
    }
    TOutputOptions options;
    options.Join = true;
    options.AudioCodec = "aac";
    options.TruePeakCeiling = -1;
    const std::string output = folder.File("even.mp4");
    const TRunResult result = Convert(inputs, output, options);
    ASSERT_TRUE(result.Finished) << result.Error;
    for (int segment = 0; segment < 3; ++segment) {
        SCOPED_TRACE(segment);
        EXPECT_NEAR(CheckedLoudness(output, segment * 3 + 0.2, 2).Integrated, -16, 1.0);
    }
    EXPECT_LE(CheckedLoudness(output).TruePeak, -1.0);
    EXPECT_NEAR(FormatDuration(output), 9, 0.1);
}

// Files of the folder whose names start with a dot: part files left behind.
std::vector<std::string> HiddenFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            names.push_back(entry.path().filename().string());
    return names;
}

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(ConversionTest, OutputsTakeTheirNameOnlyWhenComplete)
{
    TMediaRecipe recipe;
    recipe.Duration = 1.0;
    const std::string clip = folder.File("clip.mp4");
    MakeMedia(recipe, clip);
    const std::string output = folder.File("out.mp4");
    std::ofstream(output) << "an earlier output";

    // While the run writes, the name still holds the earlier file; the run writes beside it.
    bool checked = false;
    TOutputOptions options;
    options.ExtOptions = "vcodec=mpeg4";
    const TRunResult run = Convert({InputNamed(clip)}, output, options, [&](TFrameEvent&) {
        if (checked)
            return;
        checked = true;
        EXPECT_EQ(Contents(output), "an earlier output");
        EXPECT_TRUE(std::filesystem::exists(PartNameFor(output)));
    });
    ASSERT_TRUE(run.Finished) << run.Error;
    EXPECT_TRUE(checked);
    EXPECT_NEAR(FormatDuration(output), 1.0, 0.1);
    EXPECT_TRUE(HiddenFiles(folder.Path()).empty());

    // A run that fails leaves the earlier output as it was, and nothing else.
    const TRunResult failed = Convert({clip}, output, "acodec=libopencore_amrnb\nar=44100", false);
    EXPECT_FALSE(failed.Finished);
    EXPECT_FALSE(failed.Error.empty());
    EXPECT_NEAR(FormatDuration(output), 1.0, 0.1);
    EXPECT_TRUE(HiddenFiles(folder.Path()).empty());

    // Devices are written as they are.
    TOutputOptions toDevice;
    toDevice.FileFormat = "matroska";
    const TRunResult device = Convert({InputNamed(clip)}, "/dev/null", toDevice);
    EXPECT_TRUE(device.Finished) << device.Error;
}

TEST_F(ConversionTest, PartsOfRunsKilledOutrightAreRemovedByTheNextRunInTheFolder)
{
    TMediaRecipe recipe;
    recipe.Duration = 0.5;
    const std::string clip = folder.File("clip.mp4");
    MakeMedia(recipe, clip);
    // A process that has ended: its part file is no one's.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string abandoned = folder.File(".old.mp4.tarnwick-" + std::to_string(child) + ".part");
    const std::string living = folder.File(".other.mp4.tarnwick-" + std::to_string(::getppid()) + ".part");
    const std::string unrelated = folder.File(".notes.part");
    for (const std::string& name : {abandoned, living, unrelated})
        std::ofstream(name) << "x";
    ASSERT_TRUE(Convert({clip}, folder.File("new.mp4"), "vcodec=mpeg4", false).Finished);
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_TRUE(std::filesystem::exists(living));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
}

TEST_F(ConversionTest, AFullDiskEndsTheRunWithTheSystemsReason)
{
    TMediaRecipe recipe;
    recipe.Duration = 1.0;
    const std::string clip = folder.File("clip.mp4");
    MakeMedia(recipe, clip);
    TOutputOptions toDevice;
    toDevice.FileFormat = "matroska";
    const TRunResult full = Convert({InputNamed(clip)}, "/dev/full", toDevice);
    EXPECT_FALSE(full.Finished) << full.Error;
    EXPECT_NE(full.Error.find("No space left on device"), std::string::npos) << full.Error;

    // A file size limit: the write fails with the system's reason instead of ending the process.
    const std::string output = folder.File("limited.mp4");
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const TRunResult run = Convert({clip}, output, "vcodec=mpeg4\nb=4000000", false);
        if (run.Finished || run.Error.find("File too large") == std::string::npos || std::filesystem::exists(output))
            std::fprintf(stderr, "finished %d, exists %d: %s\n", run.Finished,
                         static_cast<int>(std::filesystem::exists(output)), run.Error.c_str());
        ::_exit(!run.Finished && run.Error.find("File too large") != std::string::npos &&
                        !std::filesystem::exists(output)
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(HiddenFiles(folder.Path()).empty());
}

// Every picture takes the output slot nearest its own time, whatever the clip's rate: a beep and a flash made
// at the same instant stay within 25 ms of each other in a 25 fps join.
TEST_F(ConversionTest, PicturesOfEveryRateTakeTheSlotNearestTheirTime)
{
    struct TClip {
        const char* Name;
        const char* Rate;
        double FlashAt; // on a frame of the clip
        int AudioStreams;
        double AudioDuration;
    };
    const TClip clips[] = {
        {"a.mp4", "24000/1001", 1.001, 1, 0},   {"b.mkv", "25", 1.0, 1, 0},
        {"c.mkv", "30000/1001", 1.001, 1, 1.6}, // sound shorter than the picture
        {"d.mp4", "30", 1.0, 0, 0},             // no sound
        {"e.mkv", "15", 1.0, 1, 0},
    };
    std::vector<std::string> inputs;
    for (const TClip& clip : clips) {
        TMediaRecipe recipe;
        recipe.FrameRate = clip.Rate, recipe.FlashAndBeepAt = clip.FlashAt, recipe.Duration = 2.0;
        recipe.AudioStreams = clip.AudioStreams, recipe.AudioDuration = clip.AudioDuration;
        recipe.SampleRate = 48000;
        inputs.push_back(folder.File(clip.Name));
        MakeMedia(recipe, inputs.back());
    }
    const std::string output = folder.File("joined.mkv");
    ASSERT_TRUE(Convert(inputs, output, "vcodec=mpeg4\ns=320x240\nr=25\nacodec=aac\nar=44100\nac=2", true).Finished);
    const std::vector<double> flashes = FlashPresentationTimes(output);
    const std::vector<double> beeps = BeepTimes(output);
    ASSERT_EQ(flashes.size(), 5u) << ::testing::PrintToString(flashes);
    ASSERT_EQ(beeps.size(), 4u) << ::testing::PrintToString(beeps);
    const size_t withSound[] = {0, 1, 2, 4};
    for (size_t b = 0; b < beeps.size(); ++b)
        EXPECT_NEAR(flashes[withSound[b]], beeps[b], 0.025) << clips[withSound[b]].Name;
}

// Packets of the file's streams of a kind ("v" or "a"), counted by ffprobe.
int PacketCount(const std::string& path, const char* kind)
{
    std::string counted;
    RunProgram({"ffprobe", "-v", "error", "-select_streams", kind, "-count_packets", "-show_entries",
                "stream=nb_read_packets", "-of", "csv=p=0", path},
               &counted);
    return std::atoi(counted.c_str());
}

TEST_F(ConversionTest, ACopyJoinKeepsEveryPacketOnOneTimeLineWithSoundInSync)
{
    // H.264 with B-frames and AAC in MP4: both start with edit lists.
    std::vector<std::string> clips;
    for (const double length : {2.0, 1.6, 2.0}) {
        TMediaRecipe recipe;
        recipe.VideoCodec = "libx264", recipe.Duration = length, recipe.FlashAndBeepAt = 0.6;
        recipe.ExtraArguments = {"-bf", "2"};
        clips.push_back(folder.File("clip" + std::to_string(clips.size()) + ".mp4"));
        MakeMedia(recipe, clips.back());
    }
    ASSERT_EQ(CopyJoinRefusal(clips, "joined.mp4"), "");
    for (const char* name : {"joined.mp4", "joined.mkv"}) {
        SCOPED_TRACE(name);
        const std::string output = folder.File(name);
        const TRunResult run = Convert(clips, output, "vcodec=copy\nacodec=copy", true);
        ASSERT_TRUE(run.Finished) << run.Error;
        EXPECT_EQ(run.Problems, "");
        int video = 0, audio = 0;
        for (const std::string& clip : clips)
            video += PacketCount(clip, "v"), audio += PacketCount(clip, "a");
        EXPECT_EQ(PacketCount(output, "v"), video);
        EXPECT_EQ(PacketCount(output, "a"), audio);
        std::string decodeErrors;
        EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", output, "-f", "null", "-"}, &decodeErrors), 0);
        EXPECT_EQ(decodeErrors, "");
        EXPECT_NEAR(FormatDuration(output), 5.6, 0.1);
        // The sound as its time stamps place it: a later file's first (priming) frame overlaps the end of the
        // file before it.
        const std::vector<double> flashes = FlashPresentationTimes(output);
        const std::vector<double> beeps = BeepPresentationTimes(output);
        ASSERT_EQ(flashes.size(), 3u) << ::testing::PrintToString(flashes);
        ASSERT_EQ(beeps.size(), 3u) << ::testing::PrintToString(beeps);
        // Each file follows the one before it without a gap (a container may start the whole line later).
        const double starts[] = {0, 2.0, 3.6};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(flashes[i] - flashes[0], starts[i], 0.002) << "clip " << i;
            EXPECT_NEAR(beeps[i], flashes[i], 0.025) << "clip " << i;
        }
    }
}

TEST_F(ConversionTest, ACopyJoinIsRefusedWithTheFirstMismatch)
{
    TMediaRecipe base;
    base.Duration = 0.5;
    const std::string first = folder.File("first.mp4");
    MakeMedia(base, first);
    struct TCase {
        const char* Name;
        std::function<void(TMediaRecipe&)> Change;
        const char* Output;
        std::string Refusal; // after "other.mp4: "
    };
    const TCase cases[] = {
        {"same", [](TMediaRecipe&) {}, "out.mkv", ""},
        {"size", [](TMediaRecipe& r) { r.Width = 640, r.Height = 480; }, "out.mkv",
         "its picture is 640x480, not 320x240 like first.mp4"},
        {"codec", [](TMediaRecipe& r) { r.VideoCodec = "libx264"; }, "out.mkv", "its video is h264, not mpeg4 like first.mp4"},
        {"rate", [](TMediaRecipe& r) { r.FrameRate = "30"; }, "out.mkv", "its frame rate is 30.000, not 25.000 like first.mp4"},
        {"sample rate", [](TMediaRecipe& r) { r.SampleRate = 48000; }, "out.mkv",
         "its sound has 48000 Hz, not 44100 Hz like first.mp4"},
        {"channels", [](TMediaRecipe& r) { r.Channels = 1; }, "out.mkv", "its sound has 1 channels, not 2 like first.mp4"},
        {"no sound", [](TMediaRecipe& r) { r.AudioStreams = 0; }, "out.mkv", "it has no sound, first.mp4 has"},
        {"settings", [](TMediaRecipe& r) { r.ExtraArguments = {"-g", "7", "-bf", "1"}; }, "out.mkv",
         "its video was encoded with other settings than first.mp4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMediaRecipe recipe = base;
        c.Change(recipe);
        const std::string other = folder.File("other.mp4");
        MakeMedia(recipe, other);
        EXPECT_EQ(CopyJoinRefusal({first, other}, folder.File(c.Output)), c.Refusal.empty() ? "" : "other.mp4: " + c.Refusal);
    }
    EXPECT_EQ(CopyJoinRefusal({first, first}, "out.wav"), "a wav file cannot hold mpeg4 video");
    EXPECT_EQ(CopyJoinRefusal({first}, "out.mkv"), "there is only one file");
}

// What happens to the middle file of a three-file join, and what the run must tell of it.
struct TInputMishap {
    const char* Name;
    const char* Extension;
    // Applied to the middle file while the run reads it (at its first picture).
    std::function<void(const std::string&)> WhileRead;
    // Applied before the run starts.
    std::function<void(const std::string&)> Before;
    std::vector<std::string> Told; // texts the run's problems must hold (after the file's name)
    bool Shortened;                // the output lacks part of the middle file
    const char* AudioCodec;        // of the three files
};

void CutToHalf(const std::string& path)
{
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 / 188 * 188);
}

// Overwrites a tenth of the file with noise, from the given share of it on.
void Damage(const std::string& path, double from)
{
    const auto size = std::filesystem::file_size(path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(static_cast<double>(size) * from));
    unsigned state = 12345;
    for (auto i = size / 10; i > 0; --i) {
        state = state * 1103515245u + 12345u;
        file.put(static_cast<char>(state >> 16));
    }
}

// Zeroes the payload of an AVI's last sound chunk, as a file whose last sound frame was lost.
void ZeroLastSoundChunk(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t chunk = bytes.rfind("01wb", bytes.rfind("idx1"));
    ASSERT_NE(chunk, std::string::npos);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + chunk + 4, 4);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(chunk + 8));
    file << std::string(size, '\0');
}

TEST_F(ConversionTest, AnInputThatChangesOrIsDamagedIsToldAndTheJoinGoesOnInSync)
{
    const std::vector<TInputMishap> mishaps = {
        {"transport stream cut", ".ts", CutToHalf, nullptr,
         {": the file ends at 0:00:0", "of 0:00:06; the rest is missing or damaged."}, true, "aac"},
        {"MP4 cut", ".mp4", CutToHalf, nullptr, {": the file ends at 0:00:0", "of 0:00:06; the rest is missing or damaged."}, true, "aac"},
        {"deleted", ".ts", [](const std::string& path) { std::filesystem::remove(path); }, nullptr, {}, false, "aac"},
        {"made unreadable", ".ts",
         [](const std::string& path) { std::filesystem::permissions(path, std::filesystem::perms::none); }, nullptr,
         {}, false, "aac"},
        {"damaged middle", ".ts", nullptr, [](const std::string& path) { Damage(path, 0.5); },
         {"damaged data from 0:00:0", "on was decoded as well as it could be ("}, false, "aac"},
        {"damaged tail", ".mp4", nullptr, [](const std::string& path) { Damage(path, 0.8); },
         {"from 0:00:04 on"}, false, "aac"},
        {"AVI's last sound frame lost", ".avi", nullptr, ZeroLastSoundChunk,
         {": 1 damaged packet from 0:00:05 on could not be decoded and was left out."}, false, "ac3"},
    };
    for (const TInputMishap& mishap : mishaps) {
        SCOPED_TRACE(mishap.Name);
        TTempDir here;
        TMediaRecipe clip;
        clip.Width = 320, clip.Height = 240, clip.FlashAndBeepAt = 0.5;
        clip.Duration = 2.0, clip.AudioCodec = mishap.AudioCodec;
        const std::string first = here.File(std::string("first") + mishap.Extension),
                          middle = here.File(std::string("middle") + mishap.Extension),
                          last = here.File(std::string("last") + mishap.Extension);
        MakeMedia(clip, first);
        MakeMedia(clip, last);
        clip.Duration = 6.0;
        clip.ExtraArguments = {"-vf", "noise=alls=10:allf=t", "-q:v", "3"}; // far bigger than a read buffer
        MakeMedia(clip, middle);
        if (mishap.Before)
            mishap.Before(middle);
        bool changed = false;
        TOutputOptions options;
        options.Join = true;
        options.ExtOptions = "vcodec=mpeg4\ns=320x240\nr=25\nacodec=aac\nar=44100\nac=2";
        const std::string output = here.File("joined.mp4");
        const TRunResult run = Convert({InputNamed(first), InputNamed(middle), InputNamed(last)}, output, options,
                                       [&](TFrameEvent& frame) {
                                           if (frame.InputIndex == 1 && !changed && mishap.WhileRead) {
                                               mishap.WhileRead(middle);
                                               changed = true;
                                           }
                                       });
        ASSERT_TRUE(run.Finished) << run.Error;
        for (const std::string& told : mishap.Told)
            EXPECT_NE(run.Problems.find(told), std::string::npos) << run.Problems;
        if (!mishap.Told.empty()) {
            EXPECT_EQ(run.Problems.rfind(middle + ": ", 0), 0u) << run.Problems;
        }
        if (mishap.Told.empty()) {
            EXPECT_EQ(run.Problems, "");
        }
        EXPECT_EQ(run.Problems.find(first), std::string::npos) << run.Problems;
        const double length = FormatDuration(output);
        if (mishap.Shortened)
            EXPECT_LT(length, 9.5);
        else
            EXPECT_NEAR(length, 10.0, 0.1);

        // The later join keeps its sound with its picture.
        const std::vector<double> flashes = FlashTimes(output, 25);
        const std::vector<double> beeps = BeepTimes(output);
        ASSERT_GE(flashes.size(), 2u) << ::testing::PrintToString(flashes);
        ASSERT_EQ(beeps.size(), flashes.size()) << ::testing::PrintToString(flashes) << ::testing::PrintToString(beeps);
        EXPECT_NEAR(flashes.back(), length - 1.5, 0.1);
        for (size_t i = 0; i < flashes.size(); ++i)
            EXPECT_NEAR(beeps[i], flashes[i], 0.04) << "segment " << i;
        // The last file's chapter starts where the join really put it.
        const std::vector<std::string> chapters = ChaptersOf(output);
        ASSERT_EQ(chapters.size(), 3u);
        EXPECT_NEAR(std::stod(chapters[2]), flashes.back() - 0.5, 0.1) << chapters[2];
    }
}

TEST_F(ConversionTest, LimitsAndEmptyOutputs)
{
    TMediaRecipe recipe;
    recipe.Duration = 3.0;
    recipe.Width = 640;
    recipe.Height = 480;
    const std::string clip = folder.File("long.mp4");
    MakeMedia(recipe, clip);

    const std::string limited = folder.File("limited.mp4");
    ASSERT_TRUE(Convert({clip}, limited, "vcodec=mpeg4\nb=4000000\nfs=100000", false).Finished);
    const auto size = std::filesystem::file_size(limited);
    EXPECT_GT(size, 100000u);
    EXPECT_LT(size, 400000u);

    // An encoder that holds pictures back still gets exactly as many as asked for.
    const std::string counted = folder.File("counted.mp4");
    ASSERT_TRUE(Convert({clip}, counted, "vcodec=libx264\nvframes=10", false).Finished);
    EXPECT_EQ(PacketCount(counted, "v"), 10);

    const std::string shortened = folder.File("short.mp4");
    ASSERT_TRUE(Convert({clip}, shortened, "t=1.5", false).Finished);
    EXPECT_NEAR(FormatDuration(shortened), 1.5, 0.05);

    // A raw stream that receives nothing has no bytes at all and is removed.
    const std::string empty = folder.File("empty.h264");
    EXPECT_TRUE(Convert({clip}, empty, "t=0", false).Finished);
    EXPECT_FALSE(std::filesystem::exists(empty));
}

TEST_F(ConversionTest, StopLeavesAPlayableFile)
{
    TMediaRecipe recipe;
    recipe.Duration = 20.0;
    recipe.Width = 640;
    recipe.Height = 480;
    const std::string clip = folder.File("long.mp4");
    MakeMedia(recipe, clip);

    TCustomFFmpeg task;
    task.Initialize();
    ASSERT_TRUE(task.OpenInputFile(clip));
    TOutputOptions options;
    options.ExtOptions = "vcodec=libx264";
    ApplyOutputRecord(task, options);
    const std::string output = folder.File("stopped.mp4");
    ASSERT_EQ(task.OpenOutputFile(output, false), 1);
    std::atomic<int> reports{0};
    std::atomic<int> lastFileIndex{0};
    task.ProgressInterval = 0;
    task.ProgressCallback = [&](const TProgressReport& report) {
        ++reports;
        lastFileIndex = report.FileIndex;
    };
    task.Start(true, tpNormal);
    while (reports < 5 && !task.WaitDone(std::chrono::milliseconds(5))) {
    }
    task.RequestStop();
    ASSERT_TRUE(task.WaitDone(std::chrono::seconds(20)));
    EXPECT_FALSE(task.Finished());
    EXPECT_FALSE(task.ExceptionRaised()) << task.ExceptionMsg();
    EXPECT_EQ(lastFileIndex, -1); // the last report still came
    std::string errors;
    EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", output, "-f", "null", "-"}, &errors), 0)
        << errors;
    EXPECT_LT(FormatDuration(output), 19.0);
    EXPECT_TRUE(HiddenFiles(folder.Path()).empty()) << "the stopped output took its name";
}

TEST_F(ConversionTest, AJoinHasOneChapterPerFileWhereTheContainerCarriesThem)
{
    TMediaRecipe recipe;
    recipe.Duration = 2.0;
    const std::string a = folder.File("a.mp4"), b = folder.File("b clip.mkv"), c = folder.File("c.v1.avi");
    MakeMedia(recipe, a);
    recipe.Duration = 2.5;
    MakeMedia(recipe, b);
    recipe.Duration = 1.5, recipe.AudioStreams = 0;
    MakeMedia(recipe, c);
    std::vector<TInputOptions> inputs = {InputNamed(a), InputNamed(b), InputNamed(c)};
    inputs[1].StartTime = 500000; // the middle file from 0.5 s for 1 s
    inputs[1].Edits.Length = 1000000;
    TOutputOptions options;
    options.Join = true;
    options.ExtOptions = "vcodec=mpeg4\ns=320x240\nr=25\nacodec=aac\nar=44100\nac=2";
    for (const char* extension : {".mkv", ".mp4", ".mov", ".webm"}) {
        SCOPED_TRACE(extension);
        const std::string output = folder.File(std::string("joined") + extension);
        TOutputOptions format = options;
        if (std::string(extension) == ".webm")
            format.ExtOptions = "vcodec=libvpx\ns=320x240\nr=25\nacodec=libvorbis\nar=44100\nac=2\ndeadline=realtime";
        ASSERT_TRUE(Convert(inputs, output, format).Finished);
        const std::vector<std::string> chapters = ChaptersOf(output);
        ASSERT_EQ(chapters.size(), 3u) << ::testing::PrintToString(chapters);
        EXPECT_THAT(chapters[0], ::testing::MatchesRegex("0\\.0+,2\\.0[0-4][0-9]*,a"));
        EXPECT_THAT(chapters[1], ::testing::MatchesRegex("2\\.0[0-4][0-9]*,3\\.0[0-4][0-9]*,b clip"));
        EXPECT_THAT(chapters[2], ::testing::MatchesRegex("3\\.0[0-4][0-9]*,4\\.5[0-4][0-9]*,c\\.v1"));
    }

    // Switched off, and in a container without chapters, there are none.
    const std::string plain = folder.File("plain.mkv");
    ASSERT_TRUE(Convert(inputs, plain, options, nullptr, false).Finished);
    EXPECT_THAT(ChaptersOf(plain), ::testing::IsEmpty());
    const std::string avi = folder.File("joined.avi");
    ASSERT_TRUE(Convert(inputs, avi, options).Finished);
    EXPECT_THAT(ChaptersOf(avi), ::testing::IsEmpty());
}

TEST_F(ConversionTest, JoinedSegmentWithoutPictureKeepsTheLastOne)
{
    TMediaRecipe picture, sound;
    picture.Duration = 1.0;
    picture.FlashAndBeepAt = 0.96; // the last picture is white
    sound.Video = false;
    sound.AudioCodec = "pcm_s16le";
    sound.Duration = 1.0;
    sound.FlashAndBeepAt = 0.5;
    MakeMedia(picture, folder.File("picture.mp4"));
    MakeMedia(sound, folder.File("sound.wav"));
    const std::string output = folder.File("joined.mp4");
    const TRunResult result =
        Convert({folder.File("picture.mp4"), folder.File("sound.wav")}, output, "r=25", true);
    ASSERT_TRUE(result.Finished) << result.Error;
    EXPECT_NEAR(FormatDuration(output), 2.0, 0.05);
    const std::vector<double> beeps = BeepTimes(output);
    ASSERT_EQ(beeps.size(), 2u);
    EXPECT_NEAR(beeps[1], 1.5, 0.04);
    // The picture stays white while the second file plays.
    std::string raw;
    RunProgram({"ffmpeg", "-v", "quiet", "-ss", "1.5", "-i", output, "-frames:v", "1", "-vf", "scale=8:8,format=gray",
                "-f", "rawvideo", "-"},
               &raw);
    ASSERT_EQ(raw.size(), 64u);
    EXPECT_GT(static_cast<unsigned char>(raw[27]), 200);
}

TEST_F(ConversionTest, CopiedVideoCannotGoThroughTheFrameHook)
{
    TMediaRecipe recipe;
    recipe.Duration = 0.5;
    const std::string clip = folder.File("clip.mp4");
    MakeMedia(recipe, clip);
    TFFmpegVCL engine;
    TTerminateInfo outcome;
    engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            outcome = info;
    };
    ASSERT_EQ(engine.AddTask(clip), 0) << engine.LastError();
    TOutputOptions options;
    options.VideoCodec = "copy";
    options.CustomHook = true;
    ASSERT_TRUE(engine.SetOutputFile(0, folder.File("copy.mp4"), &options)) << engine.LastError();
    engine.StartTask(0);
    EXPECT_TRUE(outcome.ExceptionRaised);
    EXPECT_EQ(outcome.ExceptionMsg, "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
    EXPECT_FALSE(std::filesystem::exists(folder.File("copy.mp4")));
}

TEST_F(ConversionTest, StatusLinesAndDuplicateMessages)
{
    TMediaRecipe recipe;
    recipe.AudioStreams = 0;
    recipe.Duration = 1.0;
    const std::string clip = folder.File("25.mp4");
    MakeMedia(recipe, clip);
    std::vector<std::string> lines;
    std::mutex lock;
    FFLogger().SetLogLevel(llVerbose);
    FFLogger().SetOnLog([&](const void*, uint32_t, TLogLevel, const std::string& msg) {
        std::lock_guard guard(lock);
        lines.push_back(msg);
    });
    TCustomFFmpeg task;
    task.Initialize();
    ASSERT_TRUE(task.OpenInputFile(clip));
    TOutputOptions options;
    options.ExtOptions = "vcodec=mpeg2video\nr=30000/1001\nv=3";
    ApplyOutputRecord(task, options);
    ASSERT_EQ(task.OpenOutputFile(folder.File("ntsc.mpg"), false), 1);
    task.Start(false, tpNormal); // no progress callback: status lines go to the log
    FFLogger().SetOnLog(nullptr);
    FFLogger().SetLogLevel(llInfo);
    ASSERT_TRUE(task.Finished()) << task.ExceptionMsg();
    EXPECT_THAT(lines, ::testing::Contains("*** 1 dup!"));
    EXPECT_THAT(lines, ::testing::Contains(::testing::ContainsRegex("^frame= +(29|30) fps= *[0-9]+ q=.*Lsize=.*dup=[45] drop=0$")));
    EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("video:")));
}

TEST_F(ConversionTest, SubtitlesAreReEncodedAsText)
{
    TMediaRecipe recipe;
    recipe.AudioStreams = 0;
    recipe.Duration = 2.5;
    MakeMedia(recipe, folder.File("plain.mkv"));
    WriteFile(folder.File("words.srt"), "1\n00:00:00,500 --> 00:00:01,000\nHello there\n\n"
                                        "2\n00:00:01,500 --> 00:00:02,000\nGoodbye\n");
    std::string made;
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", folder.File("plain.mkv"), "-i",
                          folder.File("words.srt"), "-c:v", "copy", "-c:s", "srt", folder.File("subtitled.mkv")},
                         &made),
              0)
        << made;
    for (const auto& [name, lines] : {std::pair<std::string, std::string>{"out.mkv", ""},
                                      std::pair<std::string, std::string>{"out.mp4", "scodec=mov_text"}}) {
        const TRunResult result = Convert({folder.File("subtitled.mkv")}, folder.File(name), lines, false);
        ASSERT_TRUE(result.Finished) << name << ": " << result.Error;
        std::string text;
        RunProgram({"ffmpeg", "-v", "quiet", "-i", folder.File(name), "-map", "0:s", "-f", "srt", "-"}, &text);
        EXPECT_EQ(text, "1\n00:00:00,500 --> 00:00:01,000\nHello there\n\n"
                        "2\n00:00:01,500 --> 00:00:02,000\nGoodbye\n\n")
            << name;
    }
}

TEST_F(ConversionTest, TwoPassesAndBitstreamFilters)
{
    TMediaRecipe recipe;
    recipe.Duration = 1.0;
    recipe.VideoCodec = "libx264";
    const std::string clip = folder.File("clip.mp4");
    MakeMedia(recipe, clip);
    const std::string prefix = folder.File("stats");
    ASSERT_TRUE(Convert({clip}, folder.File("pass1.mp4"), "vcodec=mpeg4\nb=300000\npass=1\npasslogfile=" + prefix, false)
                    .Finished);
    EXPECT_GT(std::filesystem::file_size(prefix + "-0.log"), 0u);
    ASSERT_TRUE(Convert({clip}, folder.File("pass2.mp4"), "vcodec=mpeg4\nb=300000\npass=2\npasslogfile=" + prefix, false)
                    .Finished);
    // An encoder refuses a second pass longer than its first in the middle of the run: the run fails with the
    // reason, and the refused encoder is not asked for its last packets (x264 would wait for ever; it is not
    // used here because it may also crash on such statistics).
    const TRunResult longer = Convert({clip, clip, clip}, folder.File("pass2-longer.mp4"),
                                      "vcodec=mpeg4\nb=300000\npass=2\npasslogfile=" + prefix, true);
    EXPECT_FALSE(longer.Finished);
    EXPECT_EQ(longer.Error, "Video encoding failed");

    const TRunResult copied =
        Convert({clip}, folder.File("raw.h264"), "vcodec=copy\nan=1\nvbsf=h264_mp4toannexb", false);
    ASSERT_TRUE(copied.Finished) << copied.Error;
    std::string errors;
    EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", folder.File("raw.h264"), "-f", "null", "-"},
                         &errors),
              0)
        << errors;
}
