// Joins three generated 30 s clips with tarnwick-cli join and with Debian's ffmpeg
// program doing the same work (concat filter, same scaling, rate, resampling,
// encoders and bit rates, automatic thread counts), in alternating runs:
// - mixed clips (640x480 25 fps MPEG-4 + AAC 44.1 kHz stereo; 1280x720 30 fps
//   H.264 + AAC 48 kHz; 320x240 15 fps MJPEG + PCM mono) into 640x480 25 fps,
//   once with MPEG-4 + AAC and once with libx264 + AAC;
// - three 1280x720 30 fps H.264 + AAC clips into 1280x720 30 fps H.264 + AAC.
// Arguments: [CLI or "" [PART-OF-A-CASE-NAME]]. Prints wall time, CPU time and peak
// memory of each, the ratios (tarnwick / ffmpeg; below 1 is better) and the
// processor time of each of our stages.
#include "bench/BenchClips.h"
#include "bench/BenchRun.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fstream>

using namespace tarnwick::test;

namespace {

constexpr int kRounds = 3;

struct TCase {
    const char* Name;
    const std::vector<std::string>* Clips;
    std::string VideoCodec;
    int Width, Height, Rate;
    int BitRate;
};

// One more run of ours that tells the processor time of each stage thread; the rest of the total went to the
// libraries' own threads (frame and slice threads of the decoders and encoders).
void PrintStageCosts(std::vector<std::string> ours, const TTempDir& folder, const TMeasure& measured)
{
    ours.insert(ours.begin() + 2, "--stage-times");
    const std::string log = folder.File("stages.log");
    Measure(ours, log);
    std::ifstream text(log);
    for (std::string line; std::getline(text, line);) {
        const auto at = line.find("Processor time by stage: ");
        if (at != std::string::npos)
            std::printf("  stages (cpu):      %s; all threads %.2f s\n", line.substr(at + 25).c_str(), measured.Cpu);
    }
}

void Run(const std::string& cli, const TTempDir& folder, const TCase& c)
{
    const std::vector<std::string>& clips = *c.Clips;
    const std::string output = folder.File("out.mp4");
    const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
    const std::vector<std::string> ours = {cli, "join", "--no-chapters", "-o", output, "--opt",
                                           "vcodec=" + c.VideoCodec, "--opt", "s=" + size, "--opt",
                                           "r=" + std::to_string(c.Rate), "--opt", "b=" + std::to_string(c.BitRate),
                                           "--opt", "acodec=aac", "--opt", "ab=128000", "--opt", "ar=44100",
                                           "--opt", "ac=2", clips[0], clips[1], clips[2]};
    const std::string graph = PeerJoinGraph(c.Width, c.Height, c.Rate);
    const std::vector<std::string> peer = {
        "ffmpeg", "-nostdin", "-y", "-i", clips[0], "-i", clips[1], "-i", clips[2], "-filter_complex", graph,
        "-map", "[v]", "-map", "[a]", "-c:v", c.VideoCodec, "-b:v", std::to_string(c.BitRate), "-c:a", "aac",
        "-b:a", "128000", output};
    const auto [o, p] = MeasureAlternating(ours, peer, kRounds);
    std::printf("%s\n", c.Name);
    std::printf("  tarnwick-cli join: wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", o.Wall, o.Cpu, o.PeakMiB);
    std::printf("  ffmpeg concat:     wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", p.Wall, p.Cpu, p.PeakMiB);
    std::printf("  ratio:             wall %6.3f    cpu %6.3f    peak %6.3f\n", o.Wall / p.Wall, o.Cpu / p.Cpu,
                o.PeakMiB / p.PeakMiB);
    PrintStageCosts(ours, folder, o);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 && *argv[1] ? argv[1] : std::string(TARNWICK_CLI_PROGRAM);
    TTempDir folder;
    const std::vector<std::string> mixed = MakeJoinClips(folder, 30);
    std::vector<std::string> hd;
    for (const char* name : {"hd1.mp4", "hd2.mp4", "hd3.mp4"}) {
        TMediaRecipe recipe;
        recipe.Width = 1280, recipe.Height = 720, recipe.FrameRate = "30", recipe.VideoCodec = "libx264";
        recipe.SampleRate = 48000, recipe.Duration = 30;
        hd.push_back(folder.File(name));
        MakeMedia(recipe, hd.back());
    }
    std::printf("join benchmark: 3 clips of 30 s each; median of %d runs\n", kRounds);
    const TCase cases[] = {
        {"mixed -> 640x480 25 fps mpeg4 + aac", &mixed, "mpeg4", 640, 480, 25, 1500000},
        {"mixed -> 640x480 25 fps libx264 + aac", &mixed, "libx264", 640, 480, 25, 1500000},
        {"720p H.264 -> 1280x720 30 fps libx264 + aac", &hd, "libx264", 1280, 720, 30, 4000000},
    };
    const std::string only = argc > 2 ? argv[2] : ""; // a part of a case's name: that case alone
    for (const TCase& c : cases)
        if (std::string(c.Name).find(only) != std::string::npos)
            Run(cli, folder, c);
    return 0;
}
