// Encodes one 1080p 30 fps clip (soft moving test picture with grain, stereo tone) with three of our
// "Video Today" profiles and with the HandBrakeCLI preset that matches each, HandBrake held to our output's
// video bit rate so both files come out the same size; alternating runs. Prints wall time, sizes and SSIM
// against the source, and PASS where ours is no slower and its SSIM at most 0.005 below HandBrake's.
// Arguments: [CLI or "" [ROUNDS [PART-OF-A-PROFILE-NAME]]]. Run from a release build.
#include "bench/BenchRun.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace tarnwick::test;

namespace {

constexpr int kSeconds = 10;
constexpr double kSsimSlack = 0.005;
constexpr double kSizeSlack = 0.10;

struct TPair {
    const char* Name;
    int Profile;
    const char* Extension; // of both outputs
    std::vector<std::string> PeerPreset;
};

struct TRow {
    const TPair* Pair = nullptr;
    TMeasure Ours, Peer;
    double OurMB = 0, PeerMB = 0, OurSsim = 0, PeerSsim = 0;
    int OurKbps = 0, PeerKbps = 0;
    std::string PeerDecomb;
};

// Output of a program that must succeed; the benchmark ends when it does not.
std::string Output(const std::vector<std::string>& arguments)
{
    std::string output;
    if (RunProgram(arguments, &output) != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", arguments[0].c_str(), output.c_str());
        std::exit(1);
    }
    return output;
}

// Blurred grain keeps the picture from compressing trivially without HandBrake's comb detector taking it for
// interlaced (it blends sharp or pixel-fine moving pictures).
std::string MakeSource(const TTempDir& folder)
{
    const std::string path = folder.File("source.mp4");
    const std::string seconds = std::to_string(kSeconds);
    Output({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
            "testsrc2=s=1920x1080:r=30:d=" + seconds + ",noise=alls=8:allf=t+u,gblur=sigma=1.5", "-f", "lavfi",
            "-i", "sine=f=440:sample_rate=48000:d=" + seconds, "-ac", "2", "-c:v", "libx264", "-preset",
            "ultrafast", "-crf", "10", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", path});
    return path;
}

// The video stream's packets in kbit/s over the file's duration.
int VideoKbps(const std::string& path)
{
    std::istringstream lines(Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "packet=size:format=duration", "-of", "default=nw=1", path}));
    double bytes = 0, duration = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("size=", 0) == 0)
            bytes += std::atof(line.c_str() + 5);
        else if (line.rfind("duration=", 0) == 0)
            duration = std::atof(line.c_str() + 9);
    }
    return duration > 0 ? static_cast<int>(std::lround(bytes * 8 / duration / 1000)) : 0;
}

// The "All" SSIM of the output against the source, the output scaled to the source's frame first.
double Ssim(const std::string& output, const std::string& source)
{
    const std::string log = Output({"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", output, "-i", source,
                                    "-an", "-lavfi",
                                    "[0:v]scale=1920:1080,format=yuv420p,setpts=PTS-STARTPTS[o];"
                                    "[1:v]format=yuv420p,setpts=PTS-STARTPTS[s];[o][s]ssim",
                                    "-f", "null", "-"});
    const auto at = log.rfind("All:");
    return at == std::string::npos ? 0 : std::atof(log.c_str() + at + 4);
}

double MegaBytes(const std::string& path) { return static_cast<double>(std::filesystem::file_size(path)) / 1e6; }

// HandBrake's count of the pictures its decomb filter changed, from its log.
std::string DecombLine(const std::string& log)
{
    const std::string text = ReadFile(log);
    const auto at = text.rfind("decomb: ");
    return at == std::string::npos ? "no decomb report" : text.substr(at, text.find('\n', at) - at);
}

// Each program once per round, alternating which goes first; ours goes first in the first round as its
// output sets HandBrake's bit rate.
TRow Compare(const std::string& cli, const TTempDir& folder, const std::string& source, const TPair& pair,
             int rounds)
{
    const std::string ourFolder = folder.File("ours-" + std::to_string(pair.Profile));
    const std::string ourFile = ourFolder + "/source_(new)" + pair.Extension; // the first run's; later ones add _N
    const std::string peerFile = folder.File("handbrake-" + std::to_string(pair.Profile) + pair.Extension);
    const std::string peerLog = folder.File("handbrake.log");
    const std::vector<std::string> ours = {cli, "join", "--profile", std::to_string(pair.Profile), "--out",
                                           ourFolder, source};
    TRow row;
    row.Pair = &pair;
    std::vector<TMeasure> ourRuns{Measure(ours)};
    row.OurKbps = VideoKbps(ourFile);
    std::vector<std::string> peer = {"HandBrakeCLI", "-i", source, "-o", peerFile, "--vb", std::to_string(row.OurKbps)};
    peer.insert(peer.end(), pair.PeerPreset.begin(), pair.PeerPreset.end());
    std::vector<TMeasure> peerRuns{Measure(peer, peerLog)};
    for (int round = 1; round < rounds; ++round) {
        if (round % 2 == 1)
            peerRuns.push_back(Measure(peer, peerLog));
        ourRuns.push_back(Measure(ours));
        if (round % 2 == 0)
            peerRuns.push_back(Measure(peer, peerLog));
    }
    row.Ours = Median(ourRuns), row.Peer = Median(peerRuns);
    row.PeerKbps = VideoKbps(peerFile);
    row.PeerDecomb = DecombLine(peerLog);
    row.OurMB = MegaBytes(ourFile), row.PeerMB = MegaBytes(peerFile);
    row.OurSsim = Ssim(ourFile, source), row.PeerSsim = Ssim(peerFile, source);
    return row;
}

bool SizesMatch(const TRow& row) { return std::fabs(row.PeerMB / row.OurMB - 1) <= kSizeSlack; }

void PrintTable(const std::vector<TRow>& rows)
{
    std::printf("\n%-16s %9s %9s %7s %9s %9s %9s %9s %8s  %s\n", "profile", "ours s", "HB s", "ratio", "ours MB",
                "HB MB", "ours SSIM", "HB SSIM", "diff", "verdict");
    for (const TRow& row : rows) {
        const double ratio = row.Ours.Wall / row.Peer.Wall;
        const double diff = row.OurSsim - row.PeerSsim;
        const bool pass = ratio <= 1.0 && diff >= -kSsimSlack;
        std::printf("%-16s %9.2f %9.2f %7.3f %9.2f %9.2f %9.5f %9.5f %+8.5f  %s%s\n", row.Pair->Name, row.Ours.Wall,
                    row.Peer.Wall, ratio, row.OurMB, row.PeerMB, row.OurSsim, row.PeerSsim, diff,
                    pass ? "PASS" : "FAIL", SizesMatch(row) ? "" : " (sizes differ by more than 10 %)");
    }
    std::printf("\n(ratio = ours / HandBrake wall time; PASS: ratio <= 1.0 and ours SSIM >= HandBrake's - %.3f)\n",
                kSsimSlack);
    for (const TRow& row : rows)
        std::printf("%-16s video kb/s ours %d, HandBrake %d; HandBrake %s\n", row.Pair->Name, row.OurKbps,
                    row.PeerKbps, row.PeerDecomb.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 && *argv[1] ? argv[1] : std::string(TARNWICK_CLI_PROGRAM);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const std::string only = argc > 3 ? argv[3] : "";
    TTempDir folder;
    // A fresh settings file: our profiles convert with the catalogue's defaults, HandBrake with its own presets.
    TScopedEnv home("HOME", folder.Path());
    TScopedEnv config("XDG_CONFIG_HOME", folder.File("config"));
    const std::string source = MakeSource(folder);
    const TPair pairs[] = {
        {"2802 H.264 MP4", 2802, ".mp4", {"-Z", "Fast 1080p30"}},
        {"2904 H.265 MKV", 2904, ".mkv", {"-Z", "H.265 MKV 1080p30"}},
        {"3000 AV1 MP4", 3000, ".mp4", {"-Z", "Fast 2160p60 4K AV1", "--rate", "30"}},
    };
    std::printf("today benchmark: %d s 1920x1080 30 fps source; tarnwick-cli join --profile vs HandBrakeCLI at "
                "the same video bit rate; median of %d round(s)\n",
                kSeconds, rounds);
    std::vector<TRow> rows;
    for (const TPair& pair : pairs)
        if (std::string(pair.Name).find(only) != std::string::npos) {
            rows.push_back(Compare(cli, folder, source, pair, rounds));
            std::printf("%s done\n", pair.Name);
            std::fflush(stdout);
        }
    PrintTable(rows);
    return 0;
}
