#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tarnwick::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

int RunCli(const std::vector<std::string>& arguments, std::string& output)
{
    std::vector<std::string> command = {TARNWICK_CLI_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, &output);
}

} // namespace

TEST(CliInfo, ReportsEachFileAndGoesOnAfterAFailure)
{
    TTempDir folder;
    TMediaSpec clip;
    clip.Duration = 0.5;
    MakeMedia(clip, folder.File("a.mp4"));
    TMediaSpec tone;
    tone.Video = false;
    tone.AudioCodec = "pcm_s16le";
    MakeMedia(tone, folder.File("b.wav"));

    std::string output;
    EXPECT_EQ(RunCli({"info", folder.File("a.mp4"), folder.File("gone.mp4"), folder.File("b.wav")}, output), 1);
    EXPECT_THAT(output, StartsWith("File Name: " + folder.File("a.mp4") + "\n"));
    EXPECT_THAT(output, HasSubstr("tarnwick-cli: " + folder.File("gone.mp4") + ": No such file or directory\n"));
    EXPECT_THAT(output, HasSubstr("File Name: " + folder.File("b.wav") + "\nFormat Name: wav\n"));
    EXPECT_THAT(output, ::testing::Not(HasSubstr("\r")));

    EXPECT_EQ(RunCli({"info", folder.File("b.wav")}, output), 0);
}

TEST(CliInfo, UsageAndUsageErrors)
{
    std::string output;
    EXPECT_EQ(RunCli({"--help"}, output), 0);
    EXPECT_THAT(output, StartsWith("Usage: tarnwick-cli COMMAND"));
    EXPECT_THAT(output, HasSubstr("info FILE..."));
    EXPECT_EQ(RunCli({}, output), 2);
    EXPECT_EQ(RunCli({"info"}, output), 2);
    EXPECT_THAT(output, StartsWith("tarnwick-cli: info needs at least one file\n"));
    EXPECT_EQ(RunCli({"convert"}, output), 2);
    EXPECT_THAT(output, StartsWith("tarnwick-cli: unknown command 'convert'\n"));
}
