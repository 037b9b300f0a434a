/*
 * Builds an ffmpeg command line from a TMediaRecipe and runs it without a shell to make a test
 * clip. MediaCommand turns the recipe into lavfi inputs: one picture source when Video is set,
 * then one sound source per audio stream. It maps every input in that order, then adds codec,
 * language, tag, bit-exact and container options, with ExtraArguments and the path last. MakeMedia
 * runs that command through RunProgram and turns a non-zero status into an exception carrying the
 * captured output. RunProgram spawns the program with its standard output and error joined on one
 * pipe, reads until the pipe closes, then waits for the exit status.
 */
#include "tests/support/MediaGenerator.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child inherits this process's environment, including variables a
// test has just set with setenv.
extern char** environ;

namespace tarnwick::test {

namespace {

// Three decimals for ffmpeg's filter options: 1.0 becomes "1.000" and the default flash time -1
// becomes "-1.000".
std::string Seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

std::vector<std::string> MediaCommand(const TMediaRecipe& recipe, const std::string& path)
{
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    const std::string duration = Seconds(recipe.Duration);
    // An AudioDuration of 0 or less falls back to the picture's length; Duration 2 with
    // AudioDuration 0 gives "2.000".
    const std::string audioDuration = Seconds(recipe.AudioDuration > 0 ? recipe.AudioDuration : recipe.Duration);
    const std::string size = std::to_string(recipe.Width) + "x" + std::to_string(recipe.Height);
    // Any FlashAndBeepAt of 0 or more, including 0, switches both the picture and every sound
    // stream to the flash-and-beep sources.
    const bool flash = recipe.FlashAndBeepAt >= 0;
    const std::string at = Seconds(recipe.FlashAndBeepAt);
    int inputs = 0;
    if (recipe.Video) {
        // The white box is enabled for half a frame period after the time, so at most one frame
        // time falls inside it: at rate 25 the window is 0.02 s while frames are 0.04 s apart.
        const std::string source =
            flash ? "color=c=black:s=" + size + ":r=" + recipe.FrameRate + ":d=" + duration +
                        ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(t," + at + "," + at +
                        "+0.5/" + recipe.FrameRate + ")'"
                  : "testsrc2=size=" + size + ":rate=" + recipe.FrameRate + ":duration=" + duration;
        command.insert(command.end(), {"-f", "lavfi", "-i", source});
        ++inputs;
    }
    // Each audio stream is its own lavfi input; tones step by 110 Hz (440, 550, 660...) so the
    // streams can be told apart.
    for (int a = 0; a < recipe.AudioStreams; ++a) {
        const std::string rate = std::to_string(recipe.SampleRate);
        const std::string source =
            flash ? "aevalsrc='if(between(t," + at + "," + at + "+0.1),0.8*sin(2*PI*1000*t),0)':s=" + rate +
                        ":d=" + audioDuration
                  : "sine=frequency=" + std::to_string(440 + 110 * a) + ":sample_rate=" + rate +
                        ":duration=" + audioDuration;
        command.insert(command.end(), {"-f", "lavfi", "-i", source});
    }
    // The video input, when present, is input 0 and sound inputs follow, so mapping 0 to n-1 in
    // order keeps the output streams in the recipe's order.
    for (int i = 0; i < inputs + recipe.AudioStreams; ++i)
        command.insert(command.end(), {"-map", std::to_string(i)});
    if (recipe.Video) {
        command.insert(command.end(), {"-c:v", recipe.VideoCodec, "-pix_fmt", recipe.PixelFormat});
        if (!recipe.Aspect.empty())
            command.insert(command.end(), {"-aspect", recipe.Aspect});
        if (!recipe.VideoLanguage.empty())
            command.insert(command.end(), {"-metadata:s:v:0", "language=" + recipe.VideoLanguage});
    }
    if (recipe.AudioStreams > 0)
        command.insert(command.end(), {"-c:a", recipe.AudioCodec, "-ar", std::to_string(recipe.SampleRate), "-ac",
                                       std::to_string(recipe.Channels)});
    // Entry a tags output audio stream a; empty entries add no option.
    for (size_t a = 0; a < recipe.AudioLanguages.size(); ++a)
        if (!recipe.AudioLanguages[a].empty())
            command.insert(command.end(),
                           {"-metadata:s:a:" + std::to_string(a), "language=" + recipe.AudioLanguages[a]});
    for (const auto& [key, value] : recipe.Metadata)
        command.insert(command.end(), {"-metadata", key + "=" + value});
    // Bit-exact output keeps library version strings out of the file.
    command.insert(command.end(), {"-fflags", "+bitexact", "-flags", "+bitexact"});
    if (!recipe.Container.empty())
        command.insert(command.end(), {"-f", recipe.Container});
    // These come after every generated option and just before the path, so they apply to this
    // output file.
    command.insert(command.end(), recipe.ExtraArguments.begin(), recipe.ExtraArguments.end());
    command.push_back(path);
    return command;
}

// The captured output holds ffmpeg's error messages because RunProgram joins standard error into
// it.
void MakeMedia(const TMediaRecipe& recipe, const std::string& path)
{
    std::string output;
    if (RunProgram(MediaCommand(recipe, path), &output) != 0)
        throw std::runtime_error("ffmpeg could not make " + path + ": " + output);
}

// The argv pointers point into the strings of arguments, which must stay alive until the spawn;
// posix_spawnp takes char*, hence the const_cast.
int RunProgram(const std::vector<std::string>& arguments, std::string* output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child except as descriptors 1 and 2 made by
    // dup2; a stray inherited write end would keep the read loop below from ever seeing end of
    // file.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    pid_t child = -1;
    // The p variant searches PATH for argv[0], so bare names such as "ffmpeg" work.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string collected;
    char buffer[4096];
    // Reads until every holder of the write end has closed it; if the spawn failed nobody holds it
    // and this ends at once with nothing collected.
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        collected.append(buffer, static_cast<size_t>(count));
    ::close(pipeEnds[0]);
    if (output)
        *output = collected;
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) < 0)
        return -1;
    // A child killed by a signal yields -1, the same as a failed spawn or wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tarnwick::test
