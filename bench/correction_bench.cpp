// What turning a phone's portrait picture upright and tone-mapping an HDR picture cost per 1080p frame: our
// picture corrector against the ffmpeg program doing the same (its autorotation; zscale and tonemap), each
// counted as what it adds to decoding the clip alone: ours timed around each picture's correction, the
// ffmpeg program's as the difference between a run with and one without. Prints the ratio (ours / ffmpeg's; below 1 is
// cheaper). Run from a release build.
#include "bench/BenchClips.h"
#include "engine/ffmpeg/PictureCorrection.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/PhoneClips.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr int kRuns = 5;
constexpr double kSeconds = 4;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Decodes the clip and corrects every picture as the run does; the seconds spent correcting per picture.
double OurCostPerPicture(const std::string& path)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(context, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = context->streams[index];
    AVCodecContext* decoder = avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id));
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->thread_count = 1; // as the ffmpeg program's runs below: nothing decodes beside the correction
    avcodec_open2(decoder, decoder->codec, nullptr);
    TPictureCorrector corrector(TPictureCorrection{StreamTurn(stream), true});
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double spent = 0;
    int pictures = 0, configured = 0;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            const double start = Now();
            corrector.Correct(frame);
            // The first picture also builds the filters, once per clip: a cost the ffmpeg program's runs
            // with and without both pay.
            if (configured++ > 0) {
                spent += Now() - start;
                ++pictures;
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == index)
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return spent / std::max(pictures, 1);
}

double ProgramSeconds(const std::vector<std::string>& arguments)
{
    const double start = Now();
    std::string output;
    if (RunProgram(arguments, &output) != 0)
        throw std::runtime_error(output);
    return Now() - start;
}

// Options of the ffmpeg program before and after its input.
struct TPeerOptions {
    std::vector<std::string> Input, Output;
};

// What the ffmpeg program's filters add to decoding, per picture.
double PeerCostPerPicture(const std::string& path, const TPeerOptions& with, const TPeerOptions& without)
{
    const auto command = [&](const TPeerOptions& options) {
        // One decoding thread: the filters' time then adds to the decoder's instead of hiding beside it.
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-threads", "1"};
        arguments.insert(arguments.end(), options.Input.begin(), options.Input.end());
        arguments.insert(arguments.end(), {"-i", path, "-an"});
        arguments.insert(arguments.end(), options.Output.begin(), options.Output.end());
        arguments.insert(arguments.end(), {"-f", "null", "-"});
        return arguments;
    };
    const double pictures = kSeconds * 25;
    return (ProgramSeconds(command(with)) - ProgramSeconds(command(without))) / pictures;
}

void Compare(const char* name, const std::string& path, const TPeerOptions& with, const TPeerOptions& without)
{
    std::vector<double> ours, peers;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(OurCostPerPicture(path));
        peers.push_back(PeerCostPerPicture(path, with, without));
    }
    const double our = Median(ours), peer = Median(peers);
    std::printf("%-22s ours %7.2f ms/frame   ffmpeg %7.2f ms/frame   ratio %.2f x\n", name, our * 1000,
                peer * 1000, peer > 0 ? our / peer : 0.0);
}

} // namespace

int main()
{
    TTempDir folder;
    std::string output;
    if (RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc2=s=1920x1080:r=25:d=" + std::to_string(kSeconds), "-c:v", "libx264", "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", folder.File("stored.mp4")},
                   &output) != 0) {
        std::fprintf(stderr, "%s", output.c_str());
        return 1;
    }
    WriteWithDisplayMatrix(folder.File("stored.mp4"), folder.File("portrait.mp4"), TurnMatrix(90, false));
    MakeHdrClip(folder.File("hdr.mp4"), "smpte2084", 1920, 1080, kSeconds);
    std::printf("1080p, %.0f s at 25 fps, median of %d runs\n", kSeconds, kRuns);
    Compare("rotation (90°)", folder.File("portrait.mp4"), {}, {{"-noautorotate"}, {}});
    const std::string toneMap = "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
    Compare("tone mapping (PQ)", folder.File("hdr.mp4"), {{}, {"-vf", toneMap}}, {});
    return 0;
}
