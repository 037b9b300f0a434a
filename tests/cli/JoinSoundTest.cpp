// The sound and the look of joins: even loudness across files of different sources, transitions.
#include "tests/cli/CliProgram.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tarnwick::test;

namespace {

// Three clips of 3 s whose sound is a tone at about -30, -12 and -22 LUFS.
std::vector<std::string> UnevenClips(const TTempDir& folder)
{
    // Each clip is black 160x120 video with the same tone on both channels. Only the amplitude
    // differs: 0.26 / 0.033 is about 7.9, or 18 dB, which is the gap from -30 to -12 LUFS.
    std::vector<std::string> paths;
    for (const auto& [name, amplitude] : {std::pair{"quiet.mp4", "0.033"}, std::pair{"loud.mp4", "0.26"},
                                          std::pair{"middling.mp4", "0.083"}}) {
        const std::string path = folder.File(name);
        const std::string tone = std::string(amplitude) + "*sin(2*PI*440*t)";
        std::string made;
        // EXPECT rather than ASSERT, since this helper returns a value; a clip that failed to
        // build shows up in the loudness checks that follow.
        EXPECT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "color=c=black:s=160x120:r=25:d=3", "-f", "lavfi", "-i",
                              "aevalsrc='" + tone + "|" + tone + "':s=48000:d=3", "-c:v", "mpeg4", "-c:a", "aac", path},
                             &made),
                  0)
            << made;
        paths.push_back(path);
    }
    return paths;
}

} // namespace

TEST(JoinSound, LoudnessBringsEachFileToTheTargetAndOffLeavesItAsItWas)
{
    TTempDir folder;
    const std::vector<std::string> clips = UnevenClips(folder);
    // Each clip's own integrated loudness, which is the expected value when no target is given.
    std::vector<double> own;
    for (const std::string& clip : clips)
        own.push_back(CheckedLoudness(clip).Integrated);
    ASSERT_NEAR(own[0], -30, 1.5);
    ASSERT_NEAR(own[1], -12, 1.5);
    ASSERT_NEAR(own[2], -22, 1.5);

    // The empty target runs the join without --loudness, and its output is named joined.mp4.
    for (const char* target : {"-16", "-23", ""}) {
        SCOPED_TRACE(target);
        const std::string output = folder.File(std::string("joined") + target + ".mp4");
        std::vector<std::string> arguments = {"join", "-o", output, "--opt", "vcodec=mpeg4", "--opt", "acodec=aac"};
        // *target is false only for the empty target.
        if (*target)
            arguments.insert(arguments.end(), {"--loudness", target});
        arguments.insert(arguments.end(), clips.begin(), clips.end());
        std::string log;
        ASSERT_EQ(RunCli(arguments, log), 0) << log;
        for (size_t segment = 0; segment < clips.size(); ++segment) {
            // Each file's own part of the output, the joins' fades left out.
            const double measured = CheckedLoudness(output, static_cast<double>(segment) * 3 + 0.2, 2.6).Integrated;
            EXPECT_NEAR(measured, *target ? std::atof(target) : own[segment], 1.0) << "file " << segment;
        }
        // The whole output's true peak must stay at or below -1 in every case, even with no
        // target.
        EXPECT_LE(CheckedLoudness(output).TruePeak, -1.0);
    }
}

TEST(JoinSound, TheLoudnessCommandReadsWhatTheEbur128FilterReads)
{
    TTempDir folder;
    const std::vector<std::string> clips = UnevenClips(folder);
    std::vector<std::string> arguments = {"loudness"};
    arguments.insert(arguments.end(), clips.begin(), clips.end());
    std::string printed;
    ASSERT_EQ(RunCli(arguments, printed), 0) << printed;
    for (const std::string& clip : clips) {
        const size_t at = printed.find(clip + ": ");
        ASSERT_NE(at, std::string::npos) << printed;
        // Reads the number right after the clip's path and ": "; it must come within 0.15 of
        // ebur128's integrated value.
        EXPECT_NEAR(std::atof(printed.c_str() + at + clip.size() + 2), CheckedLoudness(clip).Integrated, 0.15) << clip;
    }
    // A missing file gives status 1 and a message that names it.
    EXPECT_EQ(RunCli({"loudness", folder.File("gone.mp4")}, printed), 1);
    EXPECT_THAT(printed, ::testing::HasSubstr("gone.mp4"));
}

TEST(JoinSound, ATargetOutsideTheRangeIsRefused)
{
    std::string log;
    // -3 and 0 are above -5, -60 is below -40, and loud is not a number; all four get the same
    // message.
    for (const char* target : {"-3", "-60", "loud", "0"}) {
        EXPECT_EQ(RunCli({"join", "-o", "x.mp4", "--loudness", target, "in.mp4"}, log), 2) << target;
        EXPECT_THAT(log, ::testing::HasSubstr("--loudness takes a target from -40 to -5 LUFS")) << target;
    }
    // Even a valid target is refused with --copy.
    EXPECT_EQ(RunCli({"join", "--copy", "-o", "x.mp4", "--loudness", "-16", "in.mp4"}, log), 2);
    EXPECT_THAT(log, ::testing::HasSubstr("loudness need re-encoding"));
}

// A transition goes between the two inputs it joins; anything else is a usage error.
TEST(JoinSound, TransitionsGoBetweenTheInputsTheyJoin)
{
    TTempDir folder;
    const std::vector<std::string> clips = UnevenClips(folder);
    const std::string output = folder.File("joined.mp4");
    std::string log;
    ASSERT_EQ(RunCli({"join", "-o", output, "--opt", "vcodec=mpeg4", "--opt", "r=25", "--opt", "acodec=aac", clips[0],
                      "--transition", "fade:1", clips[1], "--transition", "dissolve:1", clips[2]},
                     log),
              0)
        << log;
    // Three 3 s clips less 1 s: the two 1 s transitions together shorten the join by 1 s.
    EXPECT_NEAR(FormatDuration(output), 3 + 3 + 3 - 1, 0.05);

    // Each set of arguments goes after -o and must give status 2 with its message.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--transition", "fade:1", clips[0], clips[1]}, "--transition goes between two inputs"},
        {{clips[0], clips[1], "--transition", "fade:1"}, "none follows the last ones"},
        {{clips[0], "--transition", "wipe:1", clips[1]}, "--transition takes none, fade:SECONDS or dissolve:SECONDS"},
        {{clips[0], "--transition", "dissolve:4", clips[1]}, "from 0.5 to 3 seconds"},
        {{"--copy", clips[0], "--transition", "fade", clips[1]}, "transitions and loudness need re-encoding"},
    };
    for (const auto& [arguments, message] : refused) {
        SCOPED_TRACE(message);
        std::vector<std::string> command = {"join", "-o", folder.File("refused.mp4")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(RunCli(command, log), 2);
        EXPECT_THAT(log, ::testing::HasSubstr(message));
    }
}
