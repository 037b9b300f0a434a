// The "Share" profiles: joins of 2 seconds to 30 minutes land between 95 and
// 100 % of the size limit, as ffprobe measures the file.
#include "tests/cli/CliProgram.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>

using namespace tarnwick::test;

namespace {

struct TShareCase {
    const char* Profile;
    double Megabytes;
    int Seconds;
};

void PrintTo(const TShareCase& c, std::ostream* out) { *out << c.Megabytes << " MB, " << c.Seconds << " s"; }

class ShareProfiles : public ::testing::TestWithParam<TShareCase> {
protected:
    static void SetUpTestSuite() { s_Folder = std::make_unique<TTempDir>(); }
    // The clip a case joins, made when first needed: 2 s of heavy grain and 10 s at 720p, or 3 minutes at
    // 320x180. Grain, as a camera's picture has: an encoder cannot make it small for nothing; in the
    // shortest join x264's second pass misses its rate, and the pass runs again.
    static std::string Source(int seconds)
    {
        const std::string path = SourceName(seconds);
        if (std::filesystem::exists(path))
            return path;
        TMediaRecipe clip;
        clip.VideoCodec = "libx264", clip.FrameRate = "30", clip.SampleRate = 48000;
        clip.ExtraArguments = {"-vf", seconds == 2 ? "noise=alls=60:allf=t" : "noise=alls=10:allf=t", "-preset",
                               "ultrafast", "-crf", seconds == 2 ? "10" : "18"};
        if (seconds <= 10)
            clip.Width = 1280, clip.Height = 720, clip.Duration = seconds;
        else
            clip.Width = 320, clip.Height = 180, clip.Duration = 180;
        MakeMedia(clip, path);
        return path;
    }
    static std::string SourceName(int seconds)
    {
        return s_Folder->File(seconds == 2 ? "two seconds.mp4" : seconds == 10 ? "ten seconds.mp4" : "three minutes.mp4");
    }
    static void TearDownTestSuite() { s_Folder.reset(); }
    static std::unique_ptr<TTempDir> s_Folder;
};

std::unique_ptr<TTempDir> ShareProfiles::s_Folder;

} // namespace

TEST_P(ShareProfiles, JoinsLandBetween95And100PercentOfTheLimit)
{
    const TShareCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Long joins only spend the encoders' time: the sanitizers see the same code of ours in the short ones.
    if (c.Seconds > 10)
        GTEST_SKIP() << "a long join, left to the build without sanitizers";
#endif
    TTempDir work;
    TScopedEnv home("HOME", work.Path());
    TScopedEnv config("XDG_CONFIG_HOME", work.File("config"));
    std::filesystem::create_directories(work.File("tmp"));
    TScopedEnv temporary("TMPDIR", work.File("tmp"));
    std::vector<std::string> arguments = {"join", "--profile", c.Profile, "--out", work.File("out")};
    const std::string source = Source(c.Seconds);
    for (int joined = 0; joined < std::max(1, c.Seconds / 180); ++joined)
        arguments.push_back(source);
    std::string log;
    ASSERT_EQ(RunCli(arguments, log), 0) << log;
    // Only a picture too poor to watch is told of beforehand.
    EXPECT_EQ(log.find("its picture would be poor") != std::string::npos, c.Seconds == 1800) << log;
    const std::string output =
        work.File("out/" + std::filesystem::path(SourceName(c.Seconds)).stem().string() + "_(new).mp4");
    const auto probed = ProbeFields(output, "format=size,duration");
    const double share = std::atof(probed.at("size").c_str()) / (c.Megabytes * 1e6);
    EXPECT_GE(share, 0.95);
    EXPECT_LE(share, 1.0);
    EXPECT_NEAR(std::atof(probed.at("duration").c_str()), c.Seconds, 0.2);
    EXPECT_THAT(log, ::testing::HasSubstr("in two passes"));
    EXPECT_TRUE(std::filesystem::is_empty(work.File("tmp"))) << "the first pass's statistics are left";
}

INSTANTIATE_TEST_SUITE_P(Limits, ShareProfiles,
                         ::testing::Values(TShareCase{"3300", 8, 2}, TShareCase{"3300", 8, 10}, TShareCase{"3302", 25, 10},
                                           TShareCase{"3300", 8, 180}, TShareCase{"3302", 25, 180},
                                           TShareCase{"3300", 8, 1800}, TShareCase{"3302", 25, 1800}),
                         [](const ::testing::TestParamInfo<TShareCase>& parameter) {
                             return std::to_string(static_cast<int>(parameter.param.Megabytes)) + "MB_" +
                                    std::to_string(parameter.param.Seconds) + "s";
                         });
