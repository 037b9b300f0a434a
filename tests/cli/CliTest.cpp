/*
 * Drives the built command-line program end to end. Each test makes small media files with ffmpeg
 * in a temporary folder, runs the program through RunCli or a spawned process, and checks the exit
 * status, the printed text and the file it made with ffprobe and the media checks. Status 0 means
 * success, 1 a failure while working, and 2 a usage error. Tests that read profiles point HOME and
 * XDG_CONFIG_HOME into the temporary folder. MakeFlashClip and LevelAround make and measure the
 * pictures whose flashes, beeps, crops and brightness the join tests check.
 */
#include "tests/cli/CliProgram.h"
#include "tests/support/MediaChecks.h"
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

// Declared so the interrupt test can hand the test's own environment to posix_spawn.
extern char** environ;

using namespace tarnwick::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A 2 s clip: a picture of one colour (with a border of another when border > 0)
// whose inside turns white at 1 s for one frame, and a beep at 1 s.
void MakeFlashClip(const std::string& path, const std::string& inside, const std::string& outside, int border)
{
    // The outside colour covers the whole 320x240 frame at 25 frames per second for 2 s; both
    // boxes drawn next cover all but a border of the given width on each side.
    std::string picture = "color=c=" + outside + ":s=320x240:r=25:d=2";
    // With border 40 the box is x=40, y=40, w=240, h=160; with border 0 it is the whole frame, so
    // the outside colour never shows.
    const std::string box = ":x=" + std::to_string(border) + ":y=" + std::to_string(border) +
                            ":w=" + std::to_string(320 - 2 * border) + ":h=" + std::to_string(240 - 2 * border);
    picture += ",drawbox=color=" + inside + ":t=fill" + box;
    // The white box is enabled only from 1 s to 1.02 s, which at 25 frames per second (0.04 s a
    // frame) covers the single frame at 1 s.
    picture += ",drawbox=color=white:t=fill:enable='between(t,1,1.02)'" + box;
    // A 1000 Hz tone at 0.8 amplitude sounds only from 1 s to 1.1 s and is silent otherwise, at
    // 44100 Hz for 2 s.
    const std::string sound = "aevalsrc='if(between(t,1,1.1),0.8*sin(2*PI*1000*t),0)':s=44100:d=2";
    std::string output;
    // ASSERT_EQ in a void helper returns only from the helper; the calling test goes on, and its
    // later checks fail on the missing file.
    ASSERT_EQ(RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", sound,
                          "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", path},
                         &output),
              0)
        << output;
}

// Mean of the red, green and blue levels over a square around a point of an rgb24 picture.
double LevelAround(const std::vector<uint8_t>& picture, int width, int x, int y)
{
    double sum = 0;
    int count = 0;
    // Walks a 9x9 square from -4 to +4 around (x, y) with no bounds check, so the caller must keep
    // the point at least 4 pixels from every edge.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx, ++count)
            for (int c = 0; c < 3; ++c)
                sum += picture[static_cast<size_t>(((y + dy) * width + x + dx) * 3 + c)];
    // count ends at 81 pixels, each giving three channel levels, so 243 values are averaged; a
    // grey of 80 in every channel gives 80.
    return sum / (count * 3);
}

} // namespace

// Joins three inputs, each shaped by the edits placed before it: a trimmed, b cropped by its
// 40-pixel border and fitted full, c brightened. Then checks length, flash and beep times, picture
// levels, and the usage and run errors.
TEST(CliJoin, EachInputsEditsShapeItsPartOfTheJoin)
{
    TTempDir folder;
    TMediaRecipe a; // 7 s; the part 2..5 s is used, with its flash at 3 s
    a.Duration = 7.0, a.FlashAndBeepAt = 3.0;
    MakeMedia(a, folder.File("a.mp4"));
    MakeFlashClip(folder.File("b.mp4"), "0x505050", "red", 40); // cropped by its red border
    MakeFlashClip(folder.File("c.mp4"), "0x404040", "0x404040", 0); // brightened by half
    const std::string out = folder.File("out.mp4");
    std::string output;
    // The --opt pairs fix the output codec, bit rate, size, aspect and rate; each edit option
    // applies to the input that follows it on the command line.
    ASSERT_EQ(RunCli({"join", "-o", out, "--opt", "vcodec=mpeg4", "--opt", "b=3000000", "--opt", "s=320x240", "--opt",
                      "aspect=4:3", "--opt", "r=25", "--trim", "2,3", folder.File("a.mp4"), "--crop", "40,40,40,40",
                      "--fit", "full", folder.File("b.mp4"), "--effects", "384,0,256,0", folder.File("c.mp4")},
                     output),
              0)
        << output;

    // The trim 2,3 keeps 3 s of a (start 2, length 3, the 2..5 s part), and b and c add 2 s each:
    // 7 s in all.
    EXPECT_NEAR(FormatDuration(out), 3.0 + 2.0 + 2.0, 0.1);
    const std::vector<double> flashes = FlashTimes(out, 25), beeps = BeepTimes(out);
    ASSERT_EQ(flashes.size(), 3u) << ::testing::PrintToString(flashes);
    ASSERT_EQ(beeps.size(), 3u) << ::testing::PrintToString(beeps);
    // a's flash at 3 s lands at 3 - 2 = 1 s of the output; b and c flash at 1 s of their own and
    // start at 3 s and 5 s, hence 4 s and 6 s.
    const double expected[] = {1.0, 3.0 + 1.0, 5.0 + 1.0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(flashes[i], expected[i], 0.05) << "segment " << i;
        // Each beep must fall within 0.04 s of its segment's flash, so the edits keep sound and
        // picture together.
        EXPECT_NEAR(beeps[i], flashes[i], 0.04) << "segment " << i;
    }
    // The cropped part fills the frame with what was inside the border.
    const std::vector<uint8_t> cropped = PictureAt(out, 3.5);
    // rgb24 at 320x240 is 230400 bytes; any other size would make LevelAround read the wrong
    // pixels.
    ASSERT_EQ(cropped.size(), 320u * 240 * 3);
    // Two points 6 pixels in from opposite corners and the centre: after cropping 40 from each
    // side and fitting full, no red border may show anywhere, only the inside grey 0x50, level 80.
    for (const auto& [x, y] : {std::pair{6, 6}, std::pair{160, 120}, std::pair{313, 233}})
        EXPECT_NEAR(LevelAround(cropped, 320, x, y), 80, 6) << x << "," << y; // the grey inside, no red
    // Brightness 384 takes level 64 to (384 * 63 + 256) / 256 = 95.
    const std::vector<uint8_t> source = PictureAt(folder.File("c.mp4"), 0.5), brighter = PictureAt(out, 5.5);
    ASSERT_EQ(brighter.size(), 320u * 240 * 3);
    // 0x404040 is level 64 in each channel; encoding lets levels drift by a few, hence the
    // tolerances.
    EXPECT_NEAR(LevelAround(source, 320, 160, 120), 64, 3);
    EXPECT_NEAR(LevelAround(brighter, 320, 160, 120), 95, 4);

    // Edits need an input after them, and values they understand.
    EXPECT_EQ(RunCli({"join", "-o", out, folder.File("a.mp4"), "--trim", "1"}, output), 2);
    EXPECT_THAT(output, HasSubstr("edits and transitions go before the input they apply to"));
    // Three values instead of four for --crop are refused before any work starts.
    EXPECT_EQ(RunCli({"join", "-o", out, "--crop", "1,2,3", folder.File("a.mp4")}, output), 2);
    EXPECT_THAT(output, HasSubstr("--crop needs LEFT,TOP,RIGHT,BOTTOM"));
    // A first --effects value of 600 and a fit mode of zoom are both refused as usage errors;
    // their messages are not checked.
    EXPECT_EQ(RunCli({"join", "-o", out, "--effects", "600,0,255,0", folder.File("a.mp4")}, output), 2);
    EXPECT_EQ(RunCli({"join", "-o", out, "--fit", "zoom", folder.File("a.mp4")}, output), 2);
    // Values that parse but cannot apply to the actual file give status 1: a trim starting at 8 s
    // of a 7 s file leaves nothing.
    EXPECT_EQ(RunCli({"join", "-o", out, "--trim", "8", folder.File("a.mp4")}, output), 1);
    EXPECT_THAT(output, HasSubstr("nothing of the file is left after its trim"));
    // Left and right crops of 200 each take all of a's width, so this run also fails with status
    // 1.
    EXPECT_EQ(RunCli({"join", "-o", out, "--crop", "200,0,200,0", folder.File("a.mp4")}, output), 1);
    EXPECT_THAT(output, HasSubstr("the crop leaves no picture"));
}

// Two clips, 4:3 and square, go into profile 8's 640x360 frame. The profile's own letterbox fit
// adds black side columns; --fit pan fills the frame instead.
TEST(CliProfiles, PicturesKeepTheirShapeInAWideProfile)
{
    TTempDir folder;
    // The settings the program finds under HOME and XDG_CONFIG_HOME now come from the temporary
    // folder, which holds none for this test.
    TScopedEnv home("HOME", folder.Path());
    TScopedEnv config("XDG_CONFIG_HOME", folder.File("config"));
    // A 320x240 and a 240x240 clip of 1 s each, with a 40-pixel red frame whose left edge the
    // checks below look for.
    MakeFramedClip(folder.File("four-three.mp4"), 320, 240, 40, "red", "white", 1.0);
    MakeFramedClip(folder.File("square.mp4"), 240, 240, 40, "red", "white", 1.0);
    // Profile 8 makes 640x360 with square pixels; its own fit is "lbox".
    struct TCase {
        std::vector<std::string> Edits; // for both inputs
        // 80 = (640 - 480) / 2, since a 320x240 picture scaled to 360 high is 480 wide; a 240x240
        // one becomes 360x360, leaving (640 - 360) / 2 = 140.
        int FourThreeBars, SquareBars;  // black columns each side
    } const cases[] = {
        {{}, 80, 140},
        {{"--fit", "pan"}, 0, 0},
    };
    for (const TCase& test : cases) {
        // --out names a folder rather than a file; the program makes the file's name itself.
        std::vector<std::string> arguments = {"join", "--profile", "8", "--out", folder.File("out")};
        for (const char* clip : {"four-three.mp4", "square.mp4"}) {
            // The edits are repeated before each input, since an edit applies only to the input
            // after it.
            arguments.insert(arguments.end(), test.Edits.begin(), test.Edits.end());
            arguments.push_back(folder.File(clip));
        }
        std::string output;
        ASSERT_EQ(RunCli(arguments, output), 0) << output;
        // Named after the last input, square.mp4, with _(new) added.
        const std::string made = folder.File("out/square_(new).mp4");
        // The first clip fills 0..1 s and the second 1..2 s, so 0.5 s and 1.5 s fall in the middle
        // of each.
        for (const auto& [at, bars] : {std::pair{0.5, test.FourThreeBars}, std::pair{1.5, test.SquareBars}}) {
            const std::vector<uint8_t> picture = PictureAt(made, at);
            ASSERT_EQ(picture.size(), 640u * 360 * 3);
            if (bars > 0) {
                // Samples the middle of each bar's width on the centre row; a level under 30
                // counts as black.
                EXPECT_LT(LevelAround(picture, 640, bars / 2, 180), 30) << at;
                EXPECT_LT(LevelAround(picture, 640, 640 - bars / 2, 180), 30) << at;
            }
            // The red border shows at the picture's left edge, with or without bars.
            const std::vector<uint8_t>::size_type edge = static_cast<size_t>((180 * 640 + bars + 6) * 3);
            // Red: a high red channel with a low green one.
            EXPECT_GT(picture[edge], 150) << at;
            EXPECT_LT(picture[edge + 1], 90) << at;
        }
        // Removed so the next case cannot pass its checks on this case's file.
        std::filesystem::remove(made);
    }
}

// info prints a report for each file in turn and keeps going past a missing one, ending with
// status 1.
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
    // The missing file sits in the middle, so b.wav's report shows that the run went on after the
    // failure.
    EXPECT_EQ(RunCli({"info", folder.File("a.mp4"), folder.File("gone.mp4"), folder.File("b.wav")}, output), 1);
    // The output starts with the first file's name line, so nothing is printed before it.
    EXPECT_THAT(output, StartsWith("File Name: " + folder.File("a.mp4") + "\n"));
    EXPECT_THAT(output, HasSubstr("tarnwick-cli: " + folder.File("gone.mp4") + ": No such file or directory\n"));
    EXPECT_THAT(output, HasSubstr("File Name: " + folder.File("b.wav") + "\nFormat Name: wav\n"));
    // Lines end with a bare newline, with no carriage return.
    EXPECT_THAT(output, ::testing::Not(HasSubstr("\r")));

    // With only readable files the status is 0.
    EXPECT_EQ(RunCli({"info", folder.File("b.wav")}, output), 0);
}

// --help gives status 0 and the usage text; no arguments, a command with no files, or an unknown
// command each give status 2.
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

// Joins a 1 s and a 0.5 s input of different sizes and sample rates, checks size, length and
// chapters, then the --copy path and the failures.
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
    // s=320x240 sets the output size, so the 640x360 second input is scaled to fit.
    EXPECT_EQ(RunCli({"join", "-o", folder.File("out.mp4"), "--opt", "s=320x240", "--opt", "r=25",
                      folder.File("a.mp4"), folder.File("b.mkv")},
                     output),
              0)
        << output;
    std::string probed;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration:stream=width,height:chapter_tags=title",
                "-of", "default=nw=1", folder.File("out.mp4")},
               &probed);
    EXPECT_THAT(probed, HasSubstr("width=320\nheight=240\n"));
    // 1 s plus 0.5 s.
    EXPECT_THAT(probed, ::testing::ContainsRegex("duration=1\\.5[0-9]*\n"));
    // One chapter for each input, titled with the file's name without its extension, in input
    // order.
    EXPECT_THAT(probed, HasSubstr("TAG:title=a\nTAG:title=b\n"));
    // --no-chapters leaves the output with no chapter titles, so ffprobe prints nothing.
    EXPECT_EQ(RunCli({"join", "--no-chapters", "-o", folder.File("plain.mkv"), folder.File("a.mp4"),
                      folder.File("b.mkv")},
                     output),
              0)
        << output;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "chapter_tags=title", "-of", "default=nw=1",
                folder.File("plain.mkv")},
               &probed);
    EXPECT_EQ(probed, "");

    // Without re-encoding: refused for files that differ, naming the first difference; done for equal ones.
    EXPECT_EQ(RunCli({"join", "--copy", "-o", folder.File("c.mkv"), folder.File("a.mp4"), folder.File("b.mkv")},
                     output),
              1);
    // The refusal compares each input with the first and names the first property that differs;
    // here it is the picture size.
    EXPECT_EQ(output, "tarnwick-cli: cannot join without re-encoding: b.mkv: its picture is 640x360, not 320x240 "
                      "like a.mp4\n");
    // A refused join leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("c.mkv")));
    // The same file twice matches itself in every respect, so its streams are copied.
    EXPECT_EQ(RunCli({"join", "--copy", "-o", folder.File("c.mkv"), folder.File("a.mp4"), folder.File("a.mp4")},
                     output),
              0)
        << output;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1",
                folder.File("c.mkv")},
               &probed);
    // Two copies of the 1 s file.
    EXPECT_THAT(probed, ::testing::ContainsRegex("duration=2\\.0[0-9]*\n"));
    // A trim together with --copy is a usage error, status 2.
    EXPECT_EQ(RunCli({"join", "--copy", "--trim", "0,1", "-o", folder.File("d.mkv"), folder.File("a.mp4"),
                      folder.File("a.mp4")},
                     output),
              2);

    EXPECT_EQ(RunCli({"join", "-o", folder.File("x.mp4"), "--opt", "threads=2", folder.File("a.mp4")}, output), 1);
    EXPECT_EQ(output, "tarnwick-cli: TODO: option - threads\n");
    // A missing input is a run failure with status 1, reported as the path followed by the
    // system's error text.
    EXPECT_EQ(RunCli({"join", "-o", folder.File("x.mp4"), folder.File("none.mp4")}, output), 1);
    EXPECT_EQ(output, "tarnwick-cli: " + folder.File("none.mp4") + ": No such file or directory\n");
    // join with neither -o nor --out is a usage error.
    EXPECT_EQ(RunCli({"join", folder.File("a.mp4")}, output), 2);
}

// Starts a long libx264 join of two 30 s inputs and sends SIGINT once the working file has data.
// It then expects exit status 130 and an output that decodes without error, shorter than the
// inputs, with a single chapter.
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
                                                folder.File("long.mp4"), folder.File("long.mp4")};
    // posix_spawn takes a null-terminated array of char pointers; the strings stay owned by
    // arguments, which lives until the test ends.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    // argv[0] is the program's path, used as given because posix_spawn does not search PATH.
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Interrupt once the run has written something (beside the output, until the output is complete).
    const std::string part = folder.File(".out.mp4.tarnwick-" + std::to_string(child) + ".part");
    const auto written = [&part] {
        std::error_code error;
        // The error_code overload reports a file that does not exist yet as an error instead of
        // throwing.
        const auto size = std::filesystem::file_size(part, error);
        return !error && size > 0;
    };
    // Polls every 10 ms, up to 500 times (about 5 s); the interrupt is sent even if nothing was
    // seen by then.
    for (int i = 0; i < 500 && !written(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A further 300 ms lets frames be written beyond the file's first bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus SIGINT's number 2. WIFEXITED shows the program caught the signal and exited
    // by itself rather than being killed by it.
    EXPECT_EQ(WEXITSTATUS(status), 130);

    std::string errors;
    // -xerror makes ffmpeg fail on the first decoding error, so status 0 means the whole
    // interrupted file decodes.
    EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", out, "-f", "null", "-"}, &errors), 0) << errors;
    std::string duration;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out}, &duration);
    EXPECT_GT(std::atof(duration.c_str()), 0.0);
    // Under 29 s means the run stopped inside the first 30 s input.
    EXPECT_LT(std::atof(duration.c_str()), 29.0);
    // Only the file reached has a chapter, and it ends where the output does.
    std::string chapter;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "chapter=end_time:chapter_tags=title", "-of", "csv=p=0",
                out},
               &chapter);
    // The chapter's end time is the first field of the csv line; atof stops at the comma.
    EXPECT_NEAR(std::atof(chapter.c_str()), std::atof(duration.c_str()), 0.1) << chapter;
    // Exactly one chapter line, titled long: the second input was never reached.
    EXPECT_THAT(chapter, ::testing::MatchesRegex("[0-9.]+,long\n"));
}

// Lists the profiles, then joins by a profile whose settings come from a settings file in the
// temporary config folder.
TEST(CliProfiles, ListsEveryProfileAndJoinsByOne)
{
    std::string output;
    ASSERT_EQ(RunCli({"profiles"}, output), 0);
    // Counts newline characters, so a last line without one would not be counted.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 176);
    EXPECT_THAT(output, HasSubstr("2717  General Audio formates    MMF - Yamaha SMAF audio (*.mmf)\n"));
    EXPECT_THAT(output, HasSubstr("3300  Share - Size Limit"));

    TTempDir folder;
    TScopedEnv home("HOME", folder.Path());
    TScopedEnv config("XDG_CONFIG_HOME", folder.File("config"));
    // The settings file goes in a tarnwick folder under XDG_CONFIG_HOME.
    std::filesystem::create_directories(folder.File("config/tarnwick"));
    // The section for profile 2602 sets the values the probe below finds: mpeg4 at 320x240 and
    // aac.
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
    EXPECT_EQ(probed, "mpeg4,320,240\naac\nbin_data\n"); // the last: the inputs as chapters

    // An unknown profile code is a usage error.
    EXPECT_EQ(RunCli({"join", "--profile", "9999", folder.File("first.mp4")}, output), 2);
    EXPECT_THAT(output, HasSubstr("no profile has the code 9999"));
}
