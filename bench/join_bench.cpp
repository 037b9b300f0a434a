// Joins three generated 30 s clips (640x480 25 fps MPEG-4 + AAC 44.1 kHz stereo;
// 1280x720 30 fps H.264 + AAC 48 kHz; 320x240 15 fps MJPEG + PCM mono) into one
// 640x480 25 fps output, with tarnwick-cli join and with Debian's ffmpeg
// program doing the same work (concat filter, same scaling, rate, resampling,
// encoders and bit rates, automatic thread counts), in alternating runs, once
// with MPEG-4 + AAC and once with libx264 + AAC. Prints wall time, CPU time
// and peak memory of each and the ratios (tarnwick / ffmpeg; below 1 is better).
#include "bench/BenchClips.h"
#include "bench/BenchRun.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <cstdio>

using namespace tarnwick::test;

namespace {

constexpr int kRounds = 3;

} // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 ? argv[1] : std::string(TARNWICK_CLI_PROGRAM);
    TTempDir folder;
    const std::vector<std::string> clips = MakeJoinClips(folder, 30);

    std::printf("join benchmark: 3 clips of 30 s -> 640x480 25 fps, 44.1 kHz stereo; median of %d runs\n", kRounds);
    for (const std::string videoCodec : {"mpeg4", "libx264"}) {
        const std::string output = folder.File("out.mp4");
        const std::vector<std::string> ours = {cli, "join", "-o", output, "--opt", "vcodec=" + videoCodec,
                                               "--opt", "s=640x480", "--opt", "r=25", "--opt", "b=1500000",
                                               "--opt", "acodec=aac", "--opt", "ab=128000", "--opt", "ar=44100",
                                               "--opt", "ac=2", clips[0], clips[1], clips[2]};
        std::string graph;
        for (int i = 0; i < 3; ++i) {
            char part[160];
            std::snprintf(part, sizeof part,
                          "[%d:v]scale=640:480,setsar=1,fps=25[v%d];[%d:a]aresample=44100,"
                          "aformat=channel_layouts=stereo[a%d];",
                          i, i, i, i);
            graph += part;
        }
        graph += "[v0][a0][v1][a1][v2][a2]concat=n=3:v=1:a=1[v][a]";
        const std::vector<std::string> peer = {
            "ffmpeg", "-nostdin", "-y", "-i", clips[0], "-i", clips[1], "-i", clips[2], "-filter_complex", graph,
            "-map", "[v]", "-map", "[a]", "-c:v", videoCodec, "-b:v", "1500000", "-c:a", "aac", "-b:a", "128000",
            output};
        const auto [o, p] = MeasureAlternating(ours, peer, kRounds);
        std::printf("%s + aac\n", videoCodec.c_str());
        std::printf("  tarnwick-cli join: wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", o.Wall, o.Cpu, o.PeakMiB);
        std::printf("  ffmpeg concat:     wall %6.2f s  cpu %6.2f s  peak %6.1f MiB\n", p.Wall, p.Cpu, p.PeakMiB);
        std::printf("  ratio:             wall %6.3f    cpu %6.3f    peak %6.3f\n", o.Wall / p.Wall, o.Cpu / p.Cpu,
                    o.PeakMiB / p.PeakMiB);
    }
    return 0;
}
