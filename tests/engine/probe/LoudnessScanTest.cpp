// The loudness scan of real files, with the ffmpeg program's ebur128 filter as the checker.
#include "engine/probe/LoudnessScan.h"

#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// A tone of the given level over noise, so that the file sounds like something.
void MakeSound(const std::string& path, double volumeDb, const std::string& codec, int channels, double seconds)
{
    TMediaRecipe recipe;
    recipe.Video = false;
    recipe.AudioCodec = codec;
    recipe.Channels = channels;
    recipe.SampleRate = 48000;
    recipe.Duration = seconds;
    recipe.ExtraArguments = {"-af", "volume=" + std::to_string(volumeDb) + "dB"};
    MakeMedia(recipe, path);
}

class LoudnessScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)) << FFmpegLoader().LastError(); }
    TTempDir folder;
};

} // namespace

TEST_F(LoudnessScanTest, ReadsWhatTheEbur128FilterReads)
{
    struct TCase {
        const char* Name;
        double VolumeDb;
        const char* Codec;
        int Channels;
    };
    const TCase cases[] = {
        {"quiet.m4a", -18, "aac", 2},
        {"loud.mp3", 0, "libmp3lame", 2},
        {"mono.wav", -6, "pcm_s16le", 1},
        {"surround.mka", -10, "ac3", 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.File(c.Name);
        MakeSound(path, c.VolumeDb, c.Codec, c.Channels, 6);
        const TLoudnessResult result = MeasureLoudness(path, 0, 0);
        ASSERT_TRUE(result.Measured) << result.Error;
        EXPECT_NEAR(result.Integrated, CheckedLoudness(path).Integrated, 0.15);
    }
}

TEST_F(LoudnessScanTest, MeasuresOnlyThePartInUse)
{
    // Loud, then quiet: the trimmed part is the quiet one.
    const std::string loud = folder.File("loud.wav"), quiet = folder.File("quiet.wav");
    MakeSound(loud, 0, "pcm_s16le", 2, 4);
    MakeSound(quiet, -20, "pcm_s16le", 2, 4);
    const std::string both = folder.File("loud then quiet.m4a");
    std::string log;
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", loud, "-i", quiet, "-filter_complex",
                          "[0:a][1:a]concat=n=2:v=0:a=1", "-c:a", "aac", both},
                         &log),
              0)
        << log;
    const TLoudnessResult part = MeasureLoudness(both, 4500000, 3000000);
    ASSERT_TRUE(part.Measured) << part.Error;
    EXPECT_NEAR(part.Integrated, CheckedLoudness(both, 4.5, 3).Integrated, 0.2);
    EXPECT_LT(part.Integrated, MeasureLoudness(both, 0, 0).Integrated - 5);
}

TEST_F(LoudnessScanTest, SilenceMissingSoundUnreadableFilesAndStopping)
{
    TMediaRecipe pictureOnly;
    pictureOnly.AudioStreams = 0;
    MakeMedia(pictureOnly, folder.File("no sound.mp4"));
    const TLoudnessResult none = MeasureLoudness(folder.File("no sound.mp4"), 0, 0);
    EXPECT_TRUE(none.Measured);
    EXPECT_TRUE(std::isinf(none.Integrated));

    const TLoudnessResult missing = MeasureLoudness(folder.File("gone.mp4"), 0, 0);
    EXPECT_FALSE(missing.Measured);
    EXPECT_NE(missing.Error.find("gone.mp4"), std::string::npos) << missing.Error;

    MakeSound(folder.File("long.wav"), -10, "pcm_s16le", 2, 20);
    double seen = 0;
    const TLoudnessResult stopped = MeasureLoudness(folder.File("long.wav"), 0, 0, [&seen](double done) {
        seen = done;
        return done < 0.3;
    });
    EXPECT_FALSE(stopped.Measured);
    EXPECT_GE(seen, 0.3);
    EXPECT_LT(seen, 0.5);
}
