/*
 * Runs a full join through the FFmpeg engine and checks the result with the external ffmpeg and
 * ffprobe programs. Four clips, each with its own codec, frame rate, size, sample rate and
 * container, are joined into one MPEG-4 file. The test then checks four things: the output decodes
 * without errors, its length equals the sum of the inputs, each clip's white flash and beep land
 * where they should, and the progress reports climb steadily. The engine libraries are loaded once
 * for the suite, before any test runs.
 */
#include "engine/FFmpegLoader.h"
#include "engine/FFmpegTask.h"
#include "engine/OptionRecords.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Finished stays false if an input or the output fails to open, and Error then holds the task's
// error text.
struct TRunResult {
    bool Finished = false;
    std::string Error;
    std::vector<TProgressReport> Reports;
};

// One task: the inputs in order, one output with the option lines, run in
// the calling thread.
TRunResult Convert(const std::vector<std::string>& inputs, const std::string& output, const std::string& lines,
                   bool join)
{
    TRunResult result;
    TCustomFFmpeg task;
    // The steps must run in this order: initialise, open every input after applying the input
    // record, apply the output record, open the output, then add the extra streams using the list
    // the output record returned.
    task.Initialize();
    for (const std::string& input : inputs) {
        TInputOptions options;
        ApplyInputRecord(task, options);
        if (!task.OpenInputFile(input)) {
            result.Error = task.ErrorText();
            return result;
        }
    }
    TOutputOptions options;
    options.Join = join;
    options.ExtOptions = lines;
    TDefaultList list = ApplyOutputRecord(task, options);
    // OpenOutputFile reports failure as a negative result, not as false.
    if (task.OpenOutputFile(output, join) < 0) {
        result.Error = task.ErrorText();
        return result;
    }
    AddExtraStreams(task, options, list);
    task.ProgressInterval = 0;
    // The callback captures result by reference, so each report the task sends during Start is
    // appended to Reports.
    task.ProgressCallback = [&](const TProgressReport& report) { result.Reports.push_back(report); };
    task.Start(false, tpNormal);
    result.Finished = task.Finished();
    // A task that finishes can still have raised an exception, and its message then replaces any
    // earlier error.
    if (task.ExceptionRaised())
        result.Error = task.ExceptionMsg();
    return result;
}

double FormatDuration(const std::string& path)
{
    std::string output;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &output);
    // ffprobe prints only the duration as a bare number, and atof gives 0 if the output is empty
    // or not a number.
    return std::atof(output.c_str());
}

// Times (s) at which the picture turns white, read by the ffmpeg program.
std::vector<double> FlashTimes(const std::string& path, int fps)
{
    std::string raw;
    // Each frame is shrunk to 8 x 8 grey, so it takes exactly 64 bytes of raw output, and a
    // partial last frame is ignored.
    RunProgram({"ffmpeg", "-v", "quiet", "-i", path, "-an", "-vf", "scale=8:8,format=gray", "-f", "rawvideo", "-"},
               &raw);
    std::vector<double> times;
    bool white = false;
    for (size_t frame = 0; frame * 64 + 64 <= raw.size(); ++frame) {
        int sum = 0;
        for (size_t i = 0; i < 64; ++i)
            sum += static_cast<unsigned char>(raw[frame * 64 + i]);
        // A frame counts as white when its mean brightness is over 128. Only the change from dark
        // to white is recorded; for example, frame 20 at 25 fps gives 0.8 s.
        const bool now = sum / 64 > 128;
        if (now && !white)
            times.push_back(static_cast<double>(frame) / fps);
        white = now;
    }
    return times;
}

// Times (s) at which a beep starts after quiet.
std::vector<double> BeepTimes(const std::string& path)
{
    std::string raw;
    // Mono, 8 kHz, signed 16-bit little-endian samples, so each sample is two bytes with the low
    // byte first.
    RunProgram({"ffmpeg", "-v", "quiet", "-i", path, "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"}, &raw);
    std::vector<double> times;
    size_t quiet = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8);
        if (std::abs(sample) > 6000) {
            // A loud sample counts as a beep start only after more than 2400 quiet samples, and
            // the loud samples of one beep reset the count. Its time is the sample index i / 2
            // over 8000; for example, sample 6400 gives 0.8 s.
            if (quiet > 2400) // 0.3 s of quiet before it
                times.push_back(static_cast<double>(i / 2) / 8000.0);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return times;
}

class ConversionTest : public ::testing::Test {
protected:
    // Loading the libraries in SetUpTestSuite does it once for all tests, and a failed load fails
    // the suite before any conversion runs.
    static void SetUpTestSuite() { ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)); }
    TTempDir folder;
};

} // namespace

TEST_F(ConversionTest, JoinKeepsSoundWithPictureAtEveryJoin)
{
    TMediaSpec a; // 640x480 25 fps MPEG-4 + AAC 44.1 kHz stereo
    a.Width = 640, a.Height = 480, a.FrameRate = "25", a.Duration = 2.0, a.FlashAndBeepAt = 0.8;
    TMediaSpec b; // H.264 30 fps + AAC 48 kHz mono, sound 0.3 s shorter than the picture
    b.Width = 480, b.Height = 270, b.FrameRate = "30", b.VideoCodec = "libx264", b.SampleRate = 48000,
    b.Channels = 1, b.Duration = 2.0, b.AudioDuration = 1.7, b.FlashAndBeepAt = 1.0;
    TMediaSpec c; // MJPEG 15 fps, no sound
    c.Width = 320, c.Height = 240, c.FrameRate = "15", c.VideoCodec = "mjpeg", c.PixelFormat = "yuvj420p",
    c.AudioStreams = 0, c.Duration = 1.6, c.FlashAndBeepAt = 0.6;
    TMediaSpec d; // 24 fps MPEG-4 + PCM 32 kHz stereo in QuickTime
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
    // With -xerror, decoding stops at the first error. A clean output needs both exit code 0 and
    // no error text.
    EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", output, "-f", "null", "-"}, &decodeErrors), 0);
    EXPECT_EQ(decodeErrors, "");
    double inputs = 0;
    for (const std::string& clip : clips)
        inputs += FormatDuration(clip);
    // A 0.04 s tolerance allows for frame and sample rounding at the three joins.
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

    // One report sequence covers the whole join; it never goes back or past the end.
    ASSERT_FALSE(result.Reports.empty());
    int64_t previous = 0;
    for (const TProgressReport& report : result.Reports) {
        // Progress is measured against the whole join, so CurrentDuration must never go down and
        // must never pass TotalDuration.
        EXPECT_GE(report.CurrentDuration, previous);
        EXPECT_LE(report.CurrentDuration, report.TotalDuration);
        previous = report.CurrentDuration;
    }
    EXPECT_EQ(result.Reports.back().FileIndex, -1);
}
