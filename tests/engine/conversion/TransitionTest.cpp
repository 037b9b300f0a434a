#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/options/OptionRecords.h"
#include "tests/engine/conversion/EngineRun.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

const char* const kOutput = "vcodec=mpeg4\nq=2\nr=25\nacodec=aac\nar=44100";

class TransitionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)); }

    TInputOptions Clip(const std::string& name, double seconds, double flashAt = -1)
    {
        TMediaRecipe recipe;
        recipe.Duration = seconds;
        recipe.FlashAndBeepAt = flashAt;
        MakeMedia(recipe, folder.File(name));
        return InputNamed(folder.File(name));
    }
    // The inputs joined into the output, as the plain options say.
    static TRunResult Join(const std::vector<TInputOptions>& inputs, const std::string& output,
                           const std::string& lines = kOutput)
    {
        TOutputOptions options;
        options.Join = true;
        options.ExtOptions = lines;
        return Convert(inputs, output, options);
    }
    static TTransition Parsed(const std::string& text)
    {
        TTransition transition;
        EXPECT_TRUE(ParseTransition(text, transition)) << text;
        return transition;
    }
    static double Brightness(const std::vector<uint8_t>& rgb)
    {
        double sum = 0;
        for (const uint8_t value : rgb)
            sum += value;
        return rgb.empty() ? -1 : sum / static_cast<double>(rgb.size());
    }

    TTempDir folder;
};

} // namespace

// A fade keeps the join's length and passes through black at the join; a dissolve shortens it by its overlap,
// and the next file's chapter starts where its picture begins to show.
TEST_F(TransitionTest, FadesKeepTheLengthAndDissolvesShortenItByTheirOverlap)
{
    std::vector<TInputOptions> inputs = {Clip("a.mp4", 2.0), Clip("b.mp4", 3.0), Clip("c.mp4", 2.0)};
    inputs[0].Edits.Next = Parsed("fade:1");
    inputs[1].Edits.Next = Parsed("dissolve:1.5");
    const std::string output = folder.File("joined.mp4");
    const TRunResult result = Join(inputs, output);
    ASSERT_TRUE(result.Finished) << result.Error;

    const double frame = 1.0 / 25;
    EXPECT_NEAR(FormatDuration(output), 2 + 3 + 2 - 1.5, frame);
    EXPECT_NEAR(std::stod(ProbeFields(output, "stream=codec_type,duration")["audio.duration"]), 5.5, frame);
    EXPECT_LT(Brightness(PictureAt(output, 2.0 - frame)), 8) << "black where the fade turns";
    EXPECT_GT(Brightness(PictureAt(output, 2.6)), 60) << "the next file's picture is back";
    const std::vector<std::string> chapters = ChaptersOf(output);
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_NEAR(std::stod(chapters[1]), 2.0, frame);
    EXPECT_NEAR(std::stod(chapters[2]), 3.5, frame);
    // The sound fades with the picture and comes back.
    EXPECT_LT(CheckedLoudness(output, 1.9, 0.2).Integrated, CheckedLoudness(output, 1.0, 0.5).Integrated - 10);
    EXPECT_NEAR(CheckedLoudness(output, 2.7, 0.5).Integrated, CheckedLoudness(output, 1.0, 0.5).Integrated, 1.5);
}

// In the overlap the pictures of both files show, half each in its middle: each pixel the average of theirs.
TEST_F(TransitionTest, ADissolvesMiddlePictureIsTheAverageOfTheTwoFiles)
{
    const std::string first = folder.File("framed.mp4"), second = folder.File("inverse.mp4");
    MakeFramedClip(first, 320, 240, 40, "black", "white", 3.0);
    MakeFramedClip(second, 320, 240, 90, "0xE0C020", "0x2040A0", 3.0);
    std::vector<TInputOptions> inputs = {InputNamed(first), InputNamed(second)};
    inputs[0].Edits.Next = Parsed("dissolve:1.8"); // 45 pictures: the 23rd is the middle one
    const std::string output = folder.File("dissolved.mkv");
    const TRunResult result = Join(inputs, output, "vcodec=ffv1\nr=25\nacodec=pcm_s16le");
    ASSERT_TRUE(result.Finished) << result.Error;
    EXPECT_NEAR(FormatDuration(output), 6.0 - 1.8, 1.0 / 25);

    const std::vector<uint8_t> a = PictureAt(first, 1.5), b = PictureAt(second, 1.5);
    const std::vector<uint8_t> middle = PictureAt(output, (75 - 45 + 22) / 25.0 - 0.005);
    ASSERT_EQ(middle.size(), a.size());
    ASSERT_EQ(b.size(), a.size());
    double error = 0;
    for (size_t i = 0; i < a.size(); ++i)
        error += std::abs(middle[i] - (a[i] + b[i]) / 2.0);
    EXPECT_LT(error / static_cast<double>(a.size()), 2.5);
    // Before and after the overlap each file shows alone.
    EXPECT_EQ(PictureAt(output, 0.5).size(), a.size());
    EXPECT_NEAR(Brightness(PictureAt(output, 0.5)), Brightness(a), 2);
    EXPECT_NEAR(Brightness(PictureAt(output, 3.5)), Brightness(b), 2);
}

// A dissolve moves the next file forward by its overlap: its sound goes with it, to the millisecond.
TEST_F(TransitionTest, AFlashAfterADissolveKeepsItsBeep)
{
    std::vector<TInputOptions> inputs = {Clip("before.mp4", 2.0, 0.5), Clip("after.mp4", 3.0, 1.5)};
    inputs[0].Edits.Next = Parsed("dissolve:1");
    const std::string output = folder.File("joined.mp4");
    const TRunResult result = Join(inputs, output);
    ASSERT_TRUE(result.Finished) << result.Error;
    const std::vector<double> flashes = FlashTimes(output, 25), beeps = BeepTimes(output);
    ASSERT_EQ(flashes.size(), 2u) << ::testing::PrintToString(flashes);
    ASSERT_EQ(beeps.size(), 2u) << ::testing::PrintToString(beeps);
    EXPECT_NEAR(flashes[1], 2.0 - 1.0 + 1.5, 1.0 / 25);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(beeps[i], flashes[i], 0.025) << "file " << i;
}

TEST_F(TransitionTest, AFileShorterThanItsTransitionsIsRefusedByName)
{
    std::vector<TInputOptions> inputs = {Clip("first.mp4", 2.0), Clip("short one.mp4", 1.5), Clip("last.mp4", 2.0)};
    inputs[0].Edits.Next = Parsed("dissolve:1");
    inputs[1].Edits.Next = Parsed("fade:2"); // takes a second of each file
    const TRunResult result = Join(inputs, folder.File("joined.mp4"));
    EXPECT_FALSE(result.Finished);
    EXPECT_THAT(result.Error, ::testing::HasSubstr("short one.mp4 lasts 1.5"));
    // A trim counts: what is left of the file is what takes the transitions.
    inputs[1].Edits.Next = Parsed("fade:1");
    EXPECT_TRUE(Join(inputs, folder.File("joined.mp4")).Finished);
    inputs[1].Edits.Length = 900000;
    EXPECT_THAT(Join(inputs, folder.File("joined.mp4")).Error, ::testing::HasSubstr("short one.mp4"));
}
