/*
 * Decides whether a list of files can be joined by copying their packets, returning a sentence
 * that says why not, or an empty string when they can. Each file is opened with a probe, and its
 * best video stream and best sound stream are reduced to a TStreamShape. The first file's shapes
 * become the reference, and their codecs are checked against the container found from the output
 * name or muxer name. Every later shape is compared with the reference, and the first difference
 * found ends the check.
 */
#include "engine/conversion/CopyJoin.h"

#include "engine/common/TextRoutines.h"
#include "engine/ffmpeg/PictureCorrection.h"
#include "engine/probe/AVProbe.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace tarnwick {

namespace {

// What of one stream must agree between the files.
struct TStreamShape {
    AVCodecID Codec = AV_CODEC_ID_NONE;
    // Compared byte for byte, so any difference in the codec's setup refuses the join.
    std::string Setup; // the codec's extra data
    // Left at their zero and -1 defaults for sound streams.
    int Width = 0, Height = 0, PixelFormat = -1;
    TPictureTurn Turn; // how players turn the stored picture
    // Frames per second, or 0 when the stream gives no usable rate.
    double FrameRate = 0;
    int SampleRate = 0, Channels = 0;
};

// Returns nullopt when the file has no stream of the type.
std::optional<TStreamShape> ShapeOf(const AVFormatContext* context, AVMediaType type)
{
    const int index = av_find_best_stream(const_cast<AVFormatContext*>(context), type, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    const AVStream* stream = context->streams[index];
    const AVCodecParameters* codec = stream->codecpar;
    TStreamShape shape;
    shape.Codec = codec->codec_id;
    if (codec->extradata_size > 0)
        shape.Setup.assign(reinterpret_cast<const char*>(codec->extradata), static_cast<size_t>(codec->extradata_size));
    if (type == AVMEDIA_TYPE_VIDEO) {
        shape.Width = codec->width, shape.Height = codec->height, shape.PixelFormat = codec->format;
        shape.Turn = StreamTurn(stream);
        // The average rate is preferred and r_frame_rate is the fallback; a zero denominator
        // leaves the rate at 0.
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        shape.FrameRate = rate.den > 0 ? av_q2d(rate) : 0;
    } else {
        shape.SampleRate = codec->sample_rate, shape.Channels = codec->ch_layout.nb_channels;
    }
    return shape;
}

std::string PixelFormatName(int format)
{
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name ? name : "unknown";
}

std::string TurnName(TPictureTurn turn)
{
    return turn.None() ? "no rotation" : TurnText(turn);
}

// How the other file's stream differs from the first file's, or empty.
std::string Difference(const TStreamShape& first, const TStreamShape& other, AVMediaType type,
                       const std::string& firstName)
{
    const std::string kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "sound";
    const std::string like = " like " + firstName;
    // The checks run from the most basic, the codec, down to the extra data last, so the message
    // names the plainest difference.
    if (other.Codec != first.Codec)
        return FormatText("its %s is %s, not %s", kind.c_str(), avcodec_get_name(other.Codec),
                          avcodec_get_name(first.Codec)) + like;
    if (type == AVMEDIA_TYPE_VIDEO) {
        if (other.Width != first.Width || other.Height != first.Height)
            return FormatText("its picture is %dx%d, not %dx%d", other.Width, other.Height, first.Width,
                              first.Height) + like;
        if (other.PixelFormat != first.PixelFormat)
            return "its pixel format is " + PixelFormatName(other.PixelFormat) + ", not " +
                   PixelFormatName(first.PixelFormat) + like;
        if (!(other.Turn == first.Turn))
            return "its picture is shown with " + TurnName(other.Turn) + ", not " + TurnName(first.Turn) + like;
        // Rates of one class (29.97 and 30000/1001 written differently) agree to a thousandth.
        if (std::fabs(other.FrameRate - first.FrameRate) > 0.001 * std::max(first.FrameRate, 1.0))
            return FormatText("its frame rate is %.3f, not %.3f", other.FrameRate, first.FrameRate) + like;
    } else {
        if (other.SampleRate != first.SampleRate)
            return FormatText("its sound has %d Hz, not %d Hz", other.SampleRate, first.SampleRate) + like;
        if (other.Channels != first.Channels)
            return FormatText("its sound has %d channels, not %d", other.Channels, first.Channels) + like;
    }
    if (other.Setup != first.Setup)
        return "its " + kind + " was encoded with other settings than " + firstName;
    return {};
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

} // namespace

// Fewer than two files is refused before any file is opened.
std::string CopyJoinRefusal(const std::vector<std::string>& files, const std::string& outputName,
                            const std::string& muxerName)
{
    if (files.size() < 2)
        return "there is only one file";
    // An empty muxer name passes null, so the container is guessed from the output file's name
    // alone.
    const AVOutputFormat* muxer =
        av_guess_format(muxerName.empty() ? nullptr : muxerName.c_str(), outputName.c_str(), nullptr);
    if (muxer == nullptr)
        return "no container is known for " + FileName(outputName);
    const AVMediaType types[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO};
    std::optional<TStreamShape> first[2];
    for (size_t f = 0; f < files.size(); ++f) {
        TAVProbe probe;
        if (!probe.LoadFile(files[f]))
            return FileName(files[f]) + ": " + probe.LastError();
        for (size_t t = 0; t < 2; ++t) {
            const std::optional<TStreamShape> shape = ShapeOf(probe.FormatContext(), types[t]);
            const std::string kind = types[t] == AVMEDIA_TYPE_VIDEO ? "video" : "sound";
            if (f == 0) {
                first[t] = shape;
                // avformat_query_codec returns 0 only when the container surely cannot hold the
                // codec; an unknown answer, which is negative, lets the join go on.
                if (shape && avformat_query_codec(muxer, shape->Codec, FF_COMPLIANCE_NORMAL) == 0)
                    return FormatText("a %s file cannot hold %s %s", muxer->name, avcodec_get_name(shape->Codec),
                                      kind.c_str());
                continue;
            }
            // A stream present in only one of the two files refuses the join, e.g. "b.mp4: it has
            // no sound, a.mp4 has".
            if (shape.has_value() != first[t].has_value())
                return FileName(files[f]) + (shape ? ": it has " + kind + ", " : ": it has no " + kind + ", ") +
                       FileName(files[0]) + (shape ? " has none" : " has");
            if (shape) {
                const std::string difference = Difference(*first[t], *shape, types[t], FileName(files[0]));
                if (!difference.empty())
                    return FileName(files[f]) + ": " + difference;
            }
        }
    }
    // Empty means every file matched the first.
    return {};
}

} // namespace tarnwick
