#include "core/JsonText.h"
#include "tests/cli/CliProgram.h"
#include "tests/support/PhoneClips.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

using namespace tarnwick;
using namespace tarnwick::test;
using ::testing::HasSubstr;

namespace {

// A name a script must be able to take back: a quote, a backslash, a blank and a letter beyond ASCII.
const std::string kOddName = "say \"hi\" \\ \xC3\xA9t\xC3\xA9.mp4";

// Runs tarnwick-cli with its standard output in a file; errors go to errors.
int RunCliToFile(const std::vector<std::string>& arguments, const std::string& file, std::string& errors)
{
    // The shell gets "sh" as $0 and the output file as $1; after shift, "$@" is the program and
    // its arguments, and exec makes the program's own exit status the one returned here while its
    // standard output lands in the file.
    std::vector<std::string> command = {"sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\"", "sh", file,
                                        TARNWICK_CLI_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, &errors);
}

// Python's json module reads the file (strictly) and gives back PATH=VALUE lines.
std::vector<std::string> ReadJson(const std::string& file, bool lines = false)
{
    std::string output;
    // With lines set the file is read as one JSON value per line, and the join test reads the
    // resulting paths as the line's index, a dot and the field.
    std::vector<std::string> command = {"python3", TARNWICK_CLI_TESTS_DIR "/flatten_json.py"};
    if (lines)
        command.push_back("--lines");
    command.push_back(file);
    // A document Python cannot parse fails the test, and the failure shows both the script's
    // message and the raw file.
    EXPECT_EQ(RunProgram(command, &output), 0) << output << ReadFile(file);
    std::vector<std::string> values;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        values.push_back(line);
    return values;
}

// The value at a path; "<none>" when the document has none.
std::string At(const std::vector<std::string>& values, const std::string& path)
{
    // Matching the path together with "=" keeps it from matching a longer one: looking up "0.file"
    // must not return the value of "0.file_count". The first matching line wins.
    for (const std::string& line : values)
        if (line.rfind(path + "=", 0) == 0)
            return line.substr(path.size() + 1);
    return "<none>";
}

// Each path's value, the paths after prefix.
void ExpectValues(const std::vector<std::string>& values, const std::string& prefix,
                  const std::vector<std::pair<std::string, std::string>>& expected)
{
    for (const auto& [path, value] : expected)
        EXPECT_EQ(At(values, prefix + path), value) << prefix + path;
}

double Number(const std::vector<std::string>& values, const std::string& path)
{
    return std::atof(At(values, path).c_str());
}

} // namespace

TEST(CliJson, StringsAreEscapedAndAlwaysUtf8)
{
    const struct {
        std::string Text, Json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"tab\tline\nreturn\rbell\x07" + std::string(1, '\0') + "\x1f\x7f",
         "\"tab\\tline\\nreturn\\rbell\\u0007\\u0000\\u001f\\u007f\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC\""}, // kept as UTF-8
        {"latin1 \xE9!", "\"latin1 \xEF\xBF\xBD!\""},                                      // a stray byte
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},                                 // a sequence cut short
        {"overlong \xC0\xAF surrogate \xED\xA0\x80",
         "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.Text), c.Json) << c.Text;
    // JSON has no infinity, so a non-finite number is written as null; 0.1 comes out as "0.1", not
    // as a longer digit string.
    EXPECT_EQ(JsonNumber(0.1), "0.1");
    EXPECT_EQ(JsonNumber(1.0 / 0.0), "null");
    EXPECT_EQ(JsonNumber(int64_t{-7}), "-7");

    // What python reads back is the text itself.
    TTempDir folder;
    TJsonObject object;
    // Add returns the object, so calls chain; in the second value the control byte is kept while
    // the stray high byte is replaced, as the last check shows.
    object.Add("name", JsonString(kOddName)).Add("bytes", JsonString("\x01\xFF"));
    WriteFile(folder.File("o.json"), object.Text());
    const std::vector<std::string> values = ReadJson(folder.File("o.json"));
    EXPECT_EQ(At(values, "name"), kOddName);
    EXPECT_EQ(At(values, "bytes"), "\x01\xEF\xBF\xBD");
}

TEST(CliJson, InfoDescribesEachFileAndNamesTheOnesItCannotRead)
{
    TTempDir folder;
    TMediaRecipe clip;
    clip.Duration = 1.0;
    clip.Width = 320;
    clip.Height = 180;
    clip.SampleRate = 48000;
    clip.Channels = 2;
    MakeMedia(clip, folder.File("stored.mp4"));
    // The display matrix turns the stored 320x180 picture by 90 degrees, so info reports it
    // upright as 180 wide and 320 high with rotation 90.
    WriteWithDisplayMatrix(folder.File("stored.mp4"), folder.File(kOddName), TurnMatrix(90, false));
    TMediaRecipe sound;
    sound.Video = false;
    sound.AudioCodec = "pcm_s16le";
    sound.SampleRate = 22050;
    sound.Channels = 1;
    MakeMedia(sound, folder.File("b.wav"));
    TMediaRecipe tagged;
    tagged.Duration = 0.5;
    tagged.AudioLanguages = {"fre"};
    tagged.Metadata = {{"title", "a \"title\" \xC3\xA9"}};
    MakeMedia(tagged, folder.File("tagged.mkv"));

    std::string errors;
    // One of the three files is missing, so the exit status is 1, yet the document still has three
    // entries, the missing one with an error in place of a format.
    EXPECT_EQ(RunCliToFile({"info", "--json", folder.File(kOddName), folder.File("gone.mp4"), folder.File("b.wav")},
                           folder.File("info.json"), errors),
              1);
    EXPECT_THAT(errors, HasSubstr("gone.mp4: No such file or directory"));
    const std::vector<std::string> info = ReadJson(folder.File("info.json"));
    ExpectValues(info, "", {{"#", "3"},
                            {"0.file", folder.File(kOddName)},
                            {"0.format", "mov,mp4,m4a,3gp,3g2,mj2"},
                            {"0.size", std::to_string(ReadFile(folder.File(kOddName)).size())},
                            {"0.streams#", "2"},
                            {"0.streams.0.type", "video"},
                            {"0.streams.0.codec", "mpeg4"},
                            {"0.streams.0.width", "180"}, // upright: turned by its rotation
                            {"0.streams.0.height", "320"},
                            {"0.streams.0.rotation", "90"},
                            {"0.streams.0.frame_rate", "25"},
                            {"0.streams.0.hdr", "null"},
                            {"0.streams.1.type", "audio"},
                            {"0.streams.1.codec", "aac"},
                            {"0.streams.1.sample_rate", "48000"},
                            {"0.streams.1.channels", "2"},
                            {"1.file", folder.File("gone.mp4")},
                            {"1.format", "<none>"},
                            {"2.format", "wav"},
                            {"2.streams.0.codec", "pcm_s16le"},
                            {"2.streams.0.sample_rate", "22050"}});
    EXPECT_NEAR(Number(info, "0.duration"), 1.0, 0.05);
    EXPECT_GT(Number(info, "0.bit_rate"), 0);
    EXPECT_THAT(At(info, "1.error"), HasSubstr("No such file or directory"));

    // ffprobe, which no one here wrote, agrees on the duration and the bit rate.
    std::string probed;
    // With csv=p=0 ffprobe prints "duration,bit_rate" on one line: atof reads the duration before
    // the comma, and the bit rate must follow the comma exactly as info wrote it.
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration,bit_rate", "-of", "csv=p=0",
                folder.File(kOddName)},
               &probed);
    EXPECT_NEAR(std::atof(probed.c_str()), Number(info, "0.duration"), 0.001) << probed;
    EXPECT_THAT(probed, HasSubstr("," + At(info, "0.bit_rate")));

    EXPECT_EQ(RunCliToFile({"info", "--json", folder.File("tagged.mkv")}, folder.File("one.json"), errors), 0)
        << errors;
    const std::vector<std::string> tags = ReadJson(folder.File("one.json"));
    // Only the audio stream carries a language; the video stream has none and shows null rather
    // than being left out.
    ExpectValues(tags, "0.", {{"format", "matroska,webm"},
                              {"tags.title", "a \"title\" \xC3\xA9"},
                              {"streams.1.language", "fre"},
                              {"streams.0.language", "null"}});
}

TEST(CliJson, ProfilesListTheCatalogue)
{
    TTempDir folder;
    std::string errors;
    ASSERT_EQ(RunCliToFile({"profiles", "--json"}, folder.File("p.json"), errors), 0) << errors;
    const std::vector<std::string> profiles = ReadJson(folder.File("p.json"));
    // The "#" path holds the array's length, so the catalogue must list 176 profiles.
    ASSERT_EQ(At(profiles, "#"), "176");
    // The same codes in the same order as the text list.
    ASSERT_EQ(RunCliToFile({"profiles"}, folder.File("p.txt"), errors), 0);
    std::istringstream lines(ReadFile(folder.File("p.txt")));
    int index = 0;
    // Each text line starts with the profile's code, which atoi reads up to the first non-digit;
    // line N must match entry N, so order and content agree, and a text list longer than the JSON
    // fails at its first extra line.
    for (std::string line; std::getline(lines, line); ++index)
        ASSERT_EQ(At(profiles, std::to_string(index) + ".code"), std::to_string(std::atoi(line.c_str()))) << line;
    // The first: iPod Video MPEG-4, as the catalogue gives it.
    ExpectValues(profiles, "0.", {{"name", "iPod Video MPEG-4 (*.mp4)"},
                                  {"container", "ipod"},
                                  {"extension", "mp4"},
                                  {"video_codec", "MPEG-4"},
                                  {"size", "320x240"},
                                  {"frame_rate", "29.97"},
                                  {"audio_codec", "AAC"},
                                  {"sample_rate", "44100"},
                                  {"channels", "2"}});
    // A sound-only profile has no picture.
    for (size_t i = 0; i < 176; ++i)
        if (const std::string line = std::to_string(i) + "."; At(profiles, line + "code") == "2717") {
            // If no entry has this code, the loop checks nothing.
            ExpectValues(profiles, line, {{"video_codec", "null"},
                                          {"size", "null"},
                                          {"frame_rate", "null"},
                                          {"category_name", "General Audio formates"}});
            EXPECT_NE(At(profiles, line + "audio_codec"), "null");
        }
}

TEST(CliJson, JoinProgressIsOneObjectPerLineEndingWithTheOutcome)
{
    TTempDir folder;
    TMediaRecipe clip; // long enough for the run to report on its way
    clip.Duration = 6.0;
    clip.Width = 640;
    clip.Height = 480;
    MakeMedia(clip, folder.File(kOddName));
    MakeMedia(clip, folder.File("b.mp4"));
    const std::string inputs[] = {folder.File(kOddName), folder.File("b.mp4")};
    const std::string out = folder.File("out \xC3\xA9.mkv");
    std::string errors;
    ASSERT_EQ(RunCliToFile({"join", "--progress=json", "-o", out, "--opt", "vcodec=libx264", folder.File(kOddName),
                            folder.File("b.mp4")},
                           folder.File("progress.jsonl"), errors),
              0)
        << errors;
    EXPECT_EQ(errors, "") << "nothing but JSON, and no progress line on standard error";
    const std::vector<std::string> lines = ReadJson(folder.File("progress.jsonl"), true);
    // Exactly one line may carry a done field: the closing outcome.
    const int count = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(".done=") != std::string::npos;
    }));
    ASSERT_EQ(count, 1);
    int last = 0;
    while (At(lines, std::to_string(last + 1) + ".done") == "<none>" &&
           At(lines, std::to_string(last + 1) + ".file_count") != "<none>")
        ++last;
    const std::string done = std::to_string(last + 1);
    ExpectValues(lines, done + ".", {{"done", "true"},
                                     {"exit_status", "0"},
                                     {"finished", "true"},
                                     {"output", out},
                                     {"error", "null"},
                                     {"problems#", "0"}});
    // At least two progress lines must come before the outcome: index 0 and at least one more.
    ASSERT_GE(last, 1) << "reports on the way and at the end";
    double before = 0;
    int named = 0;
    // Each progress line covers both 6-second inputs, so seconds_total is 12, and seconds_done
    // never falls from one line to the next.
    for (int i = 0; i <= last; ++i) {
        const std::string line = std::to_string(i);
        EXPECT_EQ(At(lines, line + ".file_count"), "2");
        EXPECT_NEAR(Number(lines, line + ".seconds_total"), 12.0, 0.1);
        EXPECT_GE(Number(lines, line + ".seconds_done"), before);
        before = Number(lines, line + ".seconds_done");
        EXPECT_GE(Number(lines, line + ".percent"), 0);
        EXPECT_LE(Number(lines, line + ".percent"), 100);
        EXPECT_GE(Number(lines, line + ".size"), 0); // the encoder may hold the first pictures back
        EXPECT_NE(At(lines, line + ".speed"), "<none>");
        // Some lines name no file (file_index is null); those that do must name an input, the
        // index taken modulo 2 over the two inputs.
        if (const std::string index = At(lines, line + ".file_index"); index != "null") {
            ++named;
            EXPECT_EQ(At(lines, line + ".file"), inputs[std::atoi(index.c_str()) % 2]) << line;
        }
    }
    EXPECT_GT(named, 0);
    // The last progress line reports the whole 12 s done at 100 % and an output of more than 10000
    // bytes.
    EXPECT_NEAR(Number(lines, std::to_string(last) + ".percent"), 100, 0.1);
    EXPECT_NEAR(Number(lines, std::to_string(last) + ".seconds_done"), 12.0, 0.1);
    EXPECT_GT(Number(lines, std::to_string(last) + ".size"), 10000);

    // A failure ends with its error; a usage error writes no JSON.
    EXPECT_EQ(RunCliToFile({"join", "--progress=json", "-o", out, folder.File("none.mp4")}, folder.File("f.jsonl"),
                           errors),
              1);
    // A missing input still yields one outcome line: status 1, not finished, and an error that
    // names the file.
    const std::vector<std::string> failed = ReadJson(folder.File("f.jsonl"), true);
    ExpectValues(failed, "0.", {{"done", "true"}, {"exit_status", "1"}, {"finished", "false"}});
    EXPECT_THAT(At(failed, "0.error"), HasSubstr("none.mp4: No such file or directory"));
    // An unknown progress format is a usage error with status 2; the shell creates the output
    // file, but it stays empty.
    EXPECT_EQ(RunCliToFile({"join", "--progress=xml", "-o", out, folder.File("b.mp4")}, folder.File("u.jsonl"), errors),
              2);
    EXPECT_EQ(ReadFile(folder.File("u.jsonl")), "");
}

TEST(CliUsage, OptionsComeFromOneTable)
{
    std::string output;
    // Each case pairs arguments with the expected exit status and a piece of text the program must
    // print.
    const struct {
        std::vector<std::string> Arguments;
        int Status;
        std::string Says;
    } cases[] = {
        {{"--version"}, 0, "tarnwick-cli 3."},
        {{"help", "join"}, 0, "--progress=json"},
        {{"help", "info"}, 0, "--json"},
        {{"join", "--help"}, 0, "--transition KIND[:SECONDS]"},
        {{"convert", "--help"}, 2, "unknown command 'convert'"},
        {{"help", "nothing"}, 2, "help takes one of the commands: nothing"},
        {{"join", "--bogus", "-o", "x.mp4", "a.mp4"}, 2, "join has no option --bogus"},
        {{"info", "--xml", "a.mp4"}, 2, "info has no option --xml"},
        {{"profiles", "--json", "extra"}, 2, "profiles takes no files"},
        {{"loudness", "-v", "a.wav"}, 2, "loudness has no option -v"},
        {{"join", "-o"}, 2, "-o needs a value"},
        {{"join", "--progress", "-o", "x.mp4", "a.mp4"}, 2, "join has no option --progress"},
        {{"info", "--", "--json"}, 1, "--json"}, // after "--" a file, which does not exist
    };
    for (const auto& c : cases) {
        // Status 2 marks a usage error and 1 a failure on a file: after "--", "--json" is taken as
        // a file name, which does not exist.
        EXPECT_EQ(RunCli(c.Arguments, output), c.Status) << ::testing::PrintToString(c.Arguments) << output;
        EXPECT_THAT(output, HasSubstr(c.Says)) << ::testing::PrintToString(c.Arguments);
    }
}
