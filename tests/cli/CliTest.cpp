#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <thread>

extern char** environ;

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
    TMediaRecipe clip;
    clip.Duration = 0.5;
    MakeMedia(clip, folder.File("a.mp4"));
    TMediaRecipe tone;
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

TEST(CliJoin, JoinsInOrderAndReportsErrors)
{
    TTempDir folder;
    TMediaRecipe first, second;
    first.Duration = 1.0;
    second.Duration = 0.5;
    second.Width = 640;
    second.Height = 360;
    second.SampleRate = 22050;
    MakeMedia(first, folder.File("a.mp4"));
    MakeMedia(second, folder.File("b.mkv"));

    std::string output;
    EXPECT_EQ(RunCli({"join", "-o", folder.File("out.mp4"), "--opt", "s=320x240", "--opt", "r=25",
                      folder.File("a.mp4"), folder.File("b.mkv")},
                     output),
              0)
        << output;
    std::string probed;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration:stream=width,height", "-of",
                "default=nw=1", folder.File("out.mp4")},
               &probed);
    EXPECT_THAT(probed, HasSubstr("width=320\nheight=240\n"));
    EXPECT_THAT(probed, ::testing::ContainsRegex("duration=1\\.5[0-9]*\n"));

    EXPECT_EQ(RunCli({"join", "-o", folder.File("x.mp4"), "--opt", "threads=2", folder.File("a.mp4")}, output), 1);
    EXPECT_EQ(output, "tarnwick-cli: TODO: option - threads\n");
    EXPECT_EQ(RunCli({"join", "-o", folder.File("x.mp4"), folder.File("none.mp4")}, output), 1);
    EXPECT_EQ(output, "tarnwick-cli: " + folder.File("none.mp4") + ": No such file or directory\n");
    EXPECT_EQ(RunCli({"join", folder.File("a.mp4")}, output), 2);
}

TEST(CliJoin, InterruptStopsWithAPlayableFile)
{
    TTempDir folder;
    TMediaRecipe clip;
    clip.Duration = 30;
    clip.Width = 640;
    clip.Height = 480;
    MakeMedia(clip, folder.File("long.mp4"));
    const std::string out = folder.File("out.mp4");

    const std::vector<std::string> arguments = {TARNWICK_CLI_PROGRAM, "join", "-o", out, "--opt", "vcodec=libx264",
                                                folder.File("long.mp4")};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Interrupt once the run has written something.
    for (int i = 0; i < 500 && !(std::filesystem::exists(out) && std::filesystem::file_size(out) > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);

    std::string errors;
    EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", out, "-f", "null", "-"}, &errors), 0) << errors;
    std::string duration;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out}, &duration);
    EXPECT_GT(std::atof(duration.c_str()), 0.0);
    EXPECT_LT(std::atof(duration.c_str()), 29.0);
}

TEST(CliProfiles, ListsEveryProfileAndJoinsByOne)
{
    std::string output;
    ASSERT_EQ(RunCli({"profiles"}, output), 0);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 133);
    EXPECT_THAT(output, HasSubstr("2717  General Audio formates    MMF - Yamaha SMAF audio (*.mmf)\n"));

    TTempDir folder;
    TScopedEnv home("HOME", folder.Path());
    TScopedEnv config("XDG_CONFIG_HOME", folder.File("config"));
    std::filesystem::create_directories(folder.File("config/tarnwick"));
    WriteFile(folder.File("config/tarnwick/tarnwick.ini"),
              "[formatInfo2602]\nparaVideoEncoder=mpeg4\nparaVideoSize=320x240\nparaFrameRate=25\n"
              "paraVideoBitRate=800\nparaAudioEncoder=aac\nparaChannel=2\nparaSampleRate=44100\n"
              "paraAudioBitRate=128\n");
    TMediaRecipe first, second;
    first.Duration = 0.5;
    second.Duration = 0.5;
    second.Width = 640;
    second.Height = 360;
    MakeMedia(first, folder.File("first.mp4"));
    MakeMedia(second, folder.File("second.mkv"));
    ASSERT_EQ(RunCli({"join", "--profile", "2602", "--out", folder.File("out"), folder.File("first.mp4"),
                      folder.File("second.mkv")},
                     output),
              0)
        << output;
    const std::string made = folder.File("out/second_(new).mp4"); // named after the last input
    std::string probed;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", made},
               &probed);
    EXPECT_EQ(probed, "mpeg4,320,240\naac\n");

    EXPECT_EQ(RunCli({"join", "--profile", "9999", folder.File("first.mp4")}, output), 2);
    EXPECT_THAT(output, HasSubstr("no profile has the code 9999"));
}
