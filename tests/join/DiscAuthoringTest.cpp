// The disc profiles' outputs go through the authoring programs a user burns them with: dvdauthor for DVD,
// vcdimager for VCD and SVCD. A file those programs take with no warning, shown 4:3 or 16:9 as the disc's
// players show it, is what the profile promises.
#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/join/ProfileRun.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

struct TDiscCase {
    int Code;
    const char* Name;
    const char* Disc;       // "dvd", or vcdimager's type: "svcd", "vcd2"
    double WideShownAs;     // the display aspect a 16:9 source gets
};

const TDiscCase kDiscCases[] = {
    {2200, "DvdNtsc", "dvd", 16.0 / 9}, {2201, "DvdPal", "dvd", 16.0 / 9},
    {2300, "SvcdNtsc", "svcd", 16.0 / 9}, {2301, "SvcdPal", "svcd", 16.0 / 9},
    // VCD players know 4:3 only: a wide source is letterboxed.
    {2400, "VcdNtsc", "vcd2", 4.0 / 3}, {2401, "VcdPal", "vcd2", 4.0 / 3},
};

void PrintTo(const TDiscCase& disc, std::ostream* out) { *out << disc.Code; }

// The lines of the authoring program's report that say something is wrong: the first few, and how many more.
std::string Complaints(const std::string& report)
{
    constexpr int kShown = 5;
    std::string complaints;
    int count = 0;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (line.find("WARN") != std::string::npos || line.find("ERR") != std::string::npos)
            if (++count <= kShown)
                complaints += line + "\n";
    if (count > kShown)
        complaints += "... and " + std::to_string(count - kShown) + " more\n";
    return complaints;
}

// What the authoring program for the disc says of the file; "" when it takes it without a word.
std::string AuthoringProblems(const TDiscCase& disc, const std::string& file, const std::string& workFolder)
{
    std::string report;
    int status = 0;
    if (std::string(disc.Disc) == "dvd") {
        status = RunProgram({"dvdauthor", "-o", workFolder + "/dvd", "-t", file}, &report);
        if (status == 0 && report.find("VOBUs") == std::string::npos)
            return "dvdauthor found no navigation units:\n" + Complaints(report);
    } else {
        status = RunProgram({"vcdimager", "-t", disc.Disc, "-c", workFolder + "/disc.cue", "-b",
                             workFolder + "/disc.bin", file},
                            &report);
        if (status == 0 && report.find("finished ok") == std::string::npos)
            return "vcdimager did not finish:\n" + Complaints(report);
    }
    if (status != 0)
        return std::string(disc.Disc) + " authoring ended with " + std::to_string(status) + ":\n" +
               Complaints(report);
    return Complaints(report);
}

double DisplayAspect(const std::string& file)
{
    std::string ratio;
    RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=display_aspect_ratio",
                "-of", "csv=p=0", file},
               &ratio);
    const auto colon = ratio.find(':');
    const double height = colon == std::string::npos ? 0 : std::atof(ratio.c_str() + colon + 1);
    return height == 0 ? 0 : std::atof(ratio.c_str()) / height;
}

class DiscAuthoring : public ::testing::TestWithParam<TDiscCase> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet));
        s_Folder = std::make_unique<TTempDir>();
        // A phone's landscape clip with 5.1 sound, and an old 4:3 camcorder clip.
        TMediaRecipe wide;
        wide.Width = 1280, wide.Height = 720, wide.FrameRate = "30000/1001", wide.Duration = 2;
        wide.SampleRate = 48000, wide.Channels = 6;
        MakeMedia(wide, s_Folder->File("wide.mp4"));
        TMediaRecipe square;
        square.Width = 640, square.Height = 480, square.FrameRate = "25", square.Duration = 2;
        MakeMedia(square, s_Folder->File("square.mp4"));
    }
    static void TearDownTestSuite() { s_Folder.reset(); }

    static std::unique_ptr<TTempDir> s_Folder;
};

std::unique_ptr<TTempDir> DiscAuthoring::s_Folder;

} // namespace

TEST_P(DiscAuthoring, TheAuthoringProgramTakesTheOutputAndItsAspectIsADiscOne)
{
    const TDiscCase& disc = GetParam();
    for (const auto& [source, shownAs] : {std::pair{"wide.mp4", disc.WideShownAs}, std::pair{"square.mp4", 4.0 / 3}}) {
        SCOPED_TRACE(source);
        TTempDir work;
        std::string error;
        const std::string output = ConvertWithProfileDefaults(disc.Code, s_Folder->File(source), work.Path(), "disc",
                                                              error);
        ASSERT_FALSE(output.empty()) << error;
        EXPECT_EQ(AuthoringProblems(disc, output, work.Path()), "");
        // MPEG-1 states the shape through a table of pixel shapes: near, not exact.
        EXPECT_NEAR(DisplayAspect(output), shownAs, 0.02);
    }
}

INSTANTIATE_TEST_SUITE_P(DiscProfiles, DiscAuthoring, ::testing::ValuesIn(kDiscCases),
                         [](const ::testing::TestParamInfo<TDiscCase>& parameter) {
                             return std::to_string(parameter.param.Code) + parameter.param.Name;
                         });
