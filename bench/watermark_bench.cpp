// The cost of watermarks: joins the join benchmark's three clips (10 s each) in
// process without the hook, and with the run's hook drawing a text and a PNG
// item on every frame, and has Debian's ffmpeg program do the same join with
// drawtext and overlay, in alternating runs. Prints wall and CPU time of each
// and the ratios (with watermarks / without; ours / ffmpeg).
#include "bench/BenchClips.h"
#include "bench/BenchRun.h"
#include "editing/Watermark.h"
#include "editing/WatermarkArt.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/ffmpeg/EngineRuntime.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "join/RunEdits.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr int kRounds = 5;
const char* const kText = "Tarnwick 2026";

struct TTiming {
    double Wall = 0, Cpu = 0;
};

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void CheckOutput(const std::string& output, const char* what)
{
    std::error_code error;
    if (std::filesystem::file_size(output, error) == 0 || error) {
        std::fprintf(stderr, "%s left no output\n", what);
        std::exit(1);
    }
}

std::vector<TWmRec> Items(const std::string& picture)
{
    TWmRec text;
    text.Text = kText;
    text.Font = {"DejaVu Sans", 26, 0, 0x00FFFFFFu};
    text.HasBackColor = false;
    text.TextAlpha = 200;
    text.TextLeft = text.TextTop = 20;
    const QSize box = TextBoxSize(QString::fromUtf8(kText), FontOf(text.Font));
    text.TextWidth = box.width();
    text.TextHeight = box.height();
    text.StartSec = 0;
    text.EndSec = 1000;
    TWmRec image;
    image.Kind = wkImage;
    image.ImageFile = picture;
    image.ImageLeft = 480;
    image.ImageTop = 380;
    image.ImageAlpha = 180;
    image.StartSec = 0;
    image.EndSec = 1000;
    return {text, image};
}

// In process, as hook_bench joins; with items, the art is made inside the timing as a run makes it.
TTiming Join(const std::vector<std::string>& clips, const std::string& output, const std::vector<TWmRec>* items)
{
    TFFmpegVCL engine;
    bool finished = false;
    engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            finished = info.Finished;
    };
    std::filesystem::remove(output);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    TRunEffects effects;
    if (items) {
        effects = TRunEffects(std::vector<TSegmentLook>(clips.size(), TSegmentLook{{}, *items}));
        TQtWatermarkArtist artist;
        effects.PrepareArt(artist);
        engine.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) { effects.Apply(*info); };
        engine.OnCustomHookArea = [&](TCustomFFmpegVCL*, THookArea& area) { effects.NarrowArea(area); };
    }
    engine.AddTask(clips[0]);
    for (size_t i = 1; i < clips.size(); ++i)
        engine.AddInputFile(0, clips[i]);
    TOutputOptions options;
    options.Join = true;
    options.CustomHook = effects.Wanted();
    options.ExtOptions = "vcodec=mpeg4\ns=640x480\nr=25\nb=1500000\nacodec=aac\nab=128000\nar=44100\nac=2";
    engine.SetOutputFile(0, output, &options);
    engine.StartTask(0);
    const TTiming timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                         CpuSeconds() - cpu};
    if (!finished || !effects.DrawingFailures().empty()) {
        std::fprintf(stderr, "the join failed: %s %s\n", engine.LastError().c_str(), effects.DrawingFailures().c_str());
        std::exit(1);
    }
    CheckOutput(output, "the join");
    return timing;
}

// 128x64, colours and opacity running across it, so that blending has real work everywhere.
void WritePicture(const std::string& file)
{
    QImage picture(128, 64, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(2 * x, 255 - 4 * y, 128, 64 + x + y));
    if (!picture.save(QString::fromStdString(file), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    TEngineRuntime runtime;
    if (!FFmpegLoader().LoadLibs(kEngineLibrarySet))
        return 1;
    TTempDir folder;
    const std::vector<std::string> clips = MakeJoinClips(folder, 10);
    const std::string picture = folder.File("mark.png");
    WritePicture(picture);
    const std::vector<TWmRec> items = Items(picture);

    // Same graph and encoder arguments as join_bench's peer, with the two items laid on the joined video.
    const std::string graph = PeerJoinGraph(640, 480, 25, "joined") +
                              ";[joined]drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text='" +
                              std::string(kText) +
                              "':fontsize=35:fontcolor=white@0.78:x=20:y=20[texted];"
                              "[3:v]format=rgba,colorchannelmixer=aa=0.7[mark];[texted][mark]overlay=x=480:y=380[v]";
    const std::string peerOutput = folder.File("out-ffmpeg.mp4");
    const std::vector<std::string> peer = {
        "ffmpeg", "-nostdin", "-y", "-i", clips[0], "-i", clips[1], "-i", clips[2], "-i", picture, "-filter_complex",
        graph, "-map", "[v]", "-map", "[a]", "-c:v", "mpeg4", "-b:v", "1500000", "-c:a", "aac", "-b:a", "128000",
        peerOutput};

    // "--only a", "--only b" or "--only c" runs one variant, for a profiler.
    const int only = argc == 3 && std::string(argv[1]) == "--only" ? argv[2][0] - 'a' : -1;
    const char* const names[3] = {"(a) no hook:         ", "(b) hook, 2 items:   ", "(c) ffmpeg program:  "};
    std::vector<double> wall[3], cpu[3];
    for (int round = 0; round < kRounds; ++round) {
        // Rotate the order so that no variant always meets a warmer cache.
        for (int step = 0; step < 3; ++step) {
            const int variant = (round + step) % 3;
            if (only >= 0 && variant != only)
                continue;
            TTiming timing;
            if (variant == 0)
                timing = Join(clips, folder.File("out-plain.mp4"), nullptr);
            else if (variant == 1)
                timing = Join(clips, folder.File("out-marked.mp4"), &items);
            else {
                std::filesystem::remove(peerOutput);
                const TMeasure measured = Measure(peer, folder.File("ffmpeg.log"));
                timing = {measured.Wall, measured.Cpu};
                CheckOutput(peerOutput, "ffmpeg");
            }
            wall[variant].push_back(timing.Wall);
            cpu[variant].push_back(timing.Cpu);
        }
    }
    std::printf("watermark benchmark: 3 clips of 10 s joined to 640x480 25 fps MPEG-4 + AAC, a text and a PNG item "
                "on every frame, median of %d runs\n",
                kRounds);
    if (only >= 0) {
        std::printf("  %s wall %6.2f s  cpu %6.2f s\n", names[only], Median(wall[only]), Median(cpu[only]));
        return 0;
    }
    for (int variant = 0; variant < 3; ++variant)
        std::printf("  %s wall %6.2f s  cpu %6.2f s\n", names[variant], Median(wall[variant]), Median(cpu[variant]));
    std::printf("  hook cost: (b)/(a) = %.3f (goal <= 1.15)  [cpu %.3f]\n", Median(wall[1]) / Median(wall[0]),
                Median(cpu[1]) / Median(cpu[0]));
    std::printf("  ours/ffmpeg: (b)/(c) = %.3f (goal <= 1.0)  [cpu %.3f]\n", Median(wall[1]) / Median(wall[2]),
                Median(cpu[1]) / Median(cpu[2]));
    return 0;
}
