/*
 * Makes and inspects clips shaped like phone recordings, with libavformat and the ffmpeg program.
 * TurnMatrix builds a display matrix, and WriteWithDisplayMatrix remuxes a file into MP4 with that
 * matrix attached to each video stream, copying packets without decoding them. MakeHdrClip has
 * ffmpeg convert the test picture to 10-bit HEVC with a chosen transfer. FilteredPictureAt grabs
 * one filtered frame as rgb24 bytes, and Psnr compares two such frames.
 */
#include "tests/support/PhoneClips.h"

#include "tests/support/MediaGenerator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace tarnwick::test {

TDisplayMatrix TurnMatrix(double degreesClockwise, bool mirrored)
{
    TDisplayMatrix matrix{};
    // This libavutil's setter turns clockwise (its getter answers counterclockwise).
    av_display_rotation_set(matrix.data(), degreesClockwise);
    // Mirroring is applied on top of the rotation; flip with horizontal 1 and vertical 0 mirrors
    // left to right only.
    av_display_matrix_flip(matrix.data(), mirrored ? 1 : 0, 0);
    return matrix;
}

void WriteWithDisplayMatrix(const std::string& source, const std::string& target, const TDisplayMatrix& matrix)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, source.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(input, nullptr) < 0)
        throw std::runtime_error("cannot read " + source);
    AVFormatContext* output = nullptr;
    avformat_alloc_output_context2(&output, nullptr, "mp4", target.c_str());
    // One output stream per input stream at the same index, so a packet's stream_index needs no
    // translation.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        // Zero lets the MP4 muxer choose its own tag, since the source container's tag may not be
        // valid in MP4.
        stream->codecpar->codec_tag = 0;
        // Only a hint: the muxer may change the time base in avformat_write_header, which is why
        // packets are rescaled to the output stream's time base read after the header.
        stream->time_base = input->streams[i]->time_base;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Every video stream gets the same matrix; audio and other streams get none.
            uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix);
            std::copy_n(reinterpret_cast<const uint8_t*>(matrix.data()), sizeof matrix, data);
        }
    }
    if (avio_open(&output->pb, target.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(output, nullptr) < 0)
        throw std::runtime_error("cannot write " + target);
    AVPacket* packet = av_packet_alloc();
    // av_interleaved_write_frame takes the packet's data and resets it, so the one packet can be
    // reused on each pass.
    while (av_read_frame(input, packet) >= 0) {
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        av_interleaved_write_frame(output, packet);
    }
    av_packet_free(&packet);
    // The trailer must be written while the output file is still open, before avio_closep.
    av_write_trailer(output);
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
}

void MakeHdrClip(const std::string& path, const std::string& transfer, int width, int height, double seconds)
{
    // std::to_string prints six decimals, so 1.5 becomes "1.500000".
    const std::string source = "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) +
                               ":r=25:d=" + std::to_string(seconds);
    // The picture is tagged BT.709 limited range, made linear at 100 nits, turned into float RGB,
    // then into BT.2020 with the requested transfer and 10-bit 4:2:0 for the encoder.
    const std::string toHdr = "format=yuv420p,setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:"
                              "range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=" +
                              transfer + ":m=bt2020nc:r=tv:npl=100,format=yuv420p10le";
    std::string output;
    // The colour options on the encoder repeat the filter's choices so the file's stream flags
    // match the pixels.
    if (RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", source, "-vf", toHdr, "-c:v", "libx265",
                    "-x265-params", "log-level=error", "-preset", "ultrafast", "-color_primaries", "bt2020",
                    "-color_trc", transfer, "-colorspace", "bt2020nc", path},
                   &output) != 0)
        throw std::runtime_error(output);
}

std::vector<uint8_t> FilteredPictureAt(const std::string& path, double seconds, const std::string& filters)
{
    std::string raw;
    // -ss before -i seeks the input, and one frame goes to standard output as raw rgb24; with -v
    // quiet nothing reaches standard error, which RunProgram would mix in.
    RunProgram({"ffmpeg", "-v", "quiet", "-ss", std::to_string(seconds), "-i", path, "-vf", filters, "-frames:v",
                "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
               &raw);
    // The exit status is not checked: a failed run returns whatever was captured, possibly
    // nothing.
    return {raw.begin(), raw.end()};
}

// Mean squared difference over every byte; sizes that differ or empty input give 0, identical
// pictures 99. Every byte off by 1 gives mean 1 and 10·log10(65025) ≈ 48.13 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double difference = static_cast<double>(a[i]) - b[i];
        squares += difference * difference;
    }
    const double mean = squares / static_cast<double>(a.size());
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

} // namespace tarnwick::test
