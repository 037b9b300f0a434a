/*
 * Measures the integrated loudness of a file's first audio stream, over the whole file or over a
 * part given by a start and length in microseconds. MeasureLoudness opens the file through
 * TAVProbe, discards all other streams, decodes the sound and trims each decoded frame to the part
 * in use. TMeterFeed turns the kept samples into planar floats and passes them to a TLoudnessMeter
 * with a weight per channel. The progress callback gets the share done and stops the scan by
 * returning false. A file without sound counts as measured, at minus infinity.
 */
#include "engine/probe/LoudnessScan.h"

#include "engine/common/TextRoutines.h"
#include "engine/ffmpeg/CodecLock.h"
#include "engine/ffmpeg/LibraryPointers.h"
#include "engine/probe/AVProbe.h"
#include "engine/sound/LoudnessMeter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tarnwick {

namespace {

// Surrounds count a little more than the front, the LFE not at all.
std::vector<double> ChannelWeights(const AVChannelLayout& layout)
{
    // One weight per channel in layout order: front left, front right, LFE, side left, side right
    // gives 1, 1, 0, 1.41, 1.41.
    std::vector<double> weights;
    for (int i = 0; i < layout.nb_channels; ++i) {
        switch (av_channel_layout_channel_from_index(&layout, static_cast<unsigned>(i))) {
        case AV_CHAN_LOW_FREQUENCY:
        case AV_CHAN_LOW_FREQUENCY_2:
            weights.push_back(0);
            break;
        case AV_CHAN_SIDE_LEFT:
        case AV_CHAN_SIDE_RIGHT:
        case AV_CHAN_BACK_LEFT:
        case AV_CHAN_BACK_RIGHT:
            weights.push_back(1.41);
            break;
        default:
            weights.push_back(1);
        }
    }
    return weights;
}

// Decoded frames as planar floats at their own rate, into the meter.
class TMeterFeed {
public:
    // skip and count choose which of the frame's samples are metered; a count of 0 or below adds
    // nothing and still succeeds.
    bool Add(const AVFrame& frame, int skip, int count)
    {
        if (count <= 0)
            return true;
        // The first frame, and any change of rate, sample format or layout, rebuilds the meter and
        // the converter.
        if (!m_Meter || frame.sample_rate != m_Rate || frame.format != m_Format ||
            av_channel_layout_compare(&frame.ch_layout, &m_Layout) != 0) {
            if (!Configure(frame))
                return false;
        }
        const int channels = frame.ch_layout.nb_channels;
        std::vector<const float*> planes(static_cast<size_t>(channels));
        // Planar float frames are metered in place, without a copy.
        if (!m_Converter) {
            for (int c = 0; c < channels; ++c)
                planes[static_cast<size_t>(c)] = reinterpret_cast<const float*>(frame.extended_data[c]) + skip;
            m_Meter->Add(planes.data(), count);
            return true;
        }
        // The converted output is planar: each channel's nb_samples floats follow the previous
        // channel's in m_Buffer.
        m_Buffer.resize(static_cast<size_t>(channels) * static_cast<size_t>(frame.nb_samples));
        std::vector<uint8_t*> out(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(c)] = reinterpret_cast<uint8_t*>(&m_Buffer[static_cast<size_t>(c) * frame.nb_samples]);
        // Both sides have the same rate and layout, so only the sample format changes and the
        // whole frame converts in one call; skip is applied afterwards.
        const int converted = swr_convert(m_Converter.get(), out.data(), frame.nb_samples,
                                          const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        if (converted < 0)
            return false;
        for (int c = 0; c < channels; ++c)
            planes[static_cast<size_t>(c)] = reinterpret_cast<const float*>(out[static_cast<size_t>(c)]) + skip;
        // count is cut to what the converter returned beyond the skipped samples.
        m_Meter->Add(planes.data(), std::min(count, converted - skip));
        return true;
    }
    // Minus infinity when no frame was ever metered.
    double Integrated() const { return m_Meter ? m_Meter->Integrated() : -std::numeric_limits<double>::infinity(); }
    ~TMeterFeed() { av_channel_layout_uninit(&m_Layout); }

private:
    bool Configure(const AVFrame& frame)
    {
        AVChannelLayout layout{};
        // A layout of unspecified order is replaced by the default one for that channel count, so
        // ChannelWeights can find the LFE and the surrounds.
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
        else
            av_channel_layout_copy(&layout, &frame.ch_layout);
        // A change of rate or channels midway starts a meter of its own; the first one's blocks go with it,
        // which only happens in files that are odd anyway.
        m_Meter.emplace(frame.sample_rate, ChannelWeights(layout));
        // Planar float input needs no converter; the old one is dropped either way.
        m_Converter.reset();
        if (frame.format != AV_SAMPLE_FMT_FLTP) {
            SwrContext* converter = nullptr;
            if (swr_alloc_set_opts2(&converter, &layout, AV_SAMPLE_FMT_FLTP, frame.sample_rate, &layout,
                                    static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
                swr_init(converter) < 0) {
                swr_free(&converter);
                av_channel_layout_uninit(&layout);
                return false;
            }
            m_Converter.reset(converter);
        }
        // m_Layout keeps the frame's own layout, unordered ones included, so Add's comparison
        // matches later frames of the same kind.
        av_channel_layout_uninit(&m_Layout);
        av_channel_layout_copy(&m_Layout, &frame.ch_layout);
        av_channel_layout_uninit(&layout);
        m_Rate = frame.sample_rate;
        m_Format = frame.format;
        return true;
    }

    std::optional<TLoudnessMeter> m_Meter;
    TSwrPtr m_Converter;
    std::vector<float> m_Buffer;
    AVChannelLayout m_Layout{};
    // m_Format starts at -1, which matches no frame's format.
    int m_Rate = 0, m_Format = -1;
};

} // namespace

TLoudnessResult MeasureLoudness(const std::string& file, int64_t startUs, int64_t lengthUs,
                                const std::function<bool(double)>& progress)
{
    TLoudnessResult result;
    TAVProbe probe;
    if (!probe.LoadFile(file)) {
        result.Error = probe.LastError();
        return result;
    }
    AVFormatContext* format = probe.FormatContext();
    const int index = probe.FirstAudioStream();
    // No sound is a measured result, not an error.
    if (index < 0) {
        result.Measured = true;
        result.Integrated = -std::numeric_limits<double>::infinity();
        return result;
    }
    AVStream* stream = format->streams[index];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            format->streams[i]->discard = AVDISCARD_ALL; // nothing but the sound is read

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    TCodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        result.Error = file + ": the sound cannot be decoded";
        return result;
    }
    // pkt_timebase lets the decoder's best-effort timestamps use the stream's units.
    decoder->pkt_timebase = stream->time_base;
    {
        std::lock_guard guard(CodecLock());
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
            result.Error = file + ": the sound cannot be decoded";
            return result;
        }
    }
    // Times in the part are counted from the file's start time, so 0 means its first sample.
    const int64_t fileStart = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    if (startUs > 0)
        av_seek_frame(format, -1, fileStart + startUs, AVSEEK_FLAG_BACKWARD);
    // length serves only progress: the given length, else the file's remaining duration, else 0,
    // which turns reports off.
    const int64_t fileLength = format->duration > 0 ? format->duration - startUs : 0;
    const int64_t length = lengthUs > 0 ? lengthUs : fileLength;
    // INT64_MAX marks an open end, where frames are never cut at the back.
    const int64_t endUs = lengthUs > 0 ? startUs + lengthUs : INT64_MAX;

    TMeterFeed feed;
    TFramePtr frame(av_frame_alloc());
    TPacketPtr packet(av_packet_alloc());
    bool ended = false;
    int64_t reachedUs = startUs;
    const auto takeFrames = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // A frame without a rate is timed as 48000 Hz.
            const int rate = frame->sample_rate > 0 ? frame->sample_rate : 48000;
            int64_t pts = frame->best_effort_timestamp;
            // A frame without a timestamp is taken to follow the previous one.
            int64_t timeUs = pts == AV_NOPTS_VALUE ? reachedUs
                                                   : av_rescale_q(pts, stream->time_base, AV_TIME_BASE_Q) - fileStart;
            // Only the samples inside the part in use.
            const int skip = timeUs < startUs
                                 ? static_cast<int>(std::min<int64_t>(frame->nb_samples,
                                                                      av_rescale(startUs - timeUs, rate, AV_TIME_BASE)))
                                 : 0;
            // The skip drops samples before the start: a frame at 990000 µs with start 1000000 at
            // 48000 Hz loses its first 480; capped at the frame size, so a frame wholly before the
            // start gives count 0.
            int count = frame->nb_samples - skip;
            if (endUs != INT64_MAX) {
                // Samples left before the end, counted from the later of the frame's time and the
                // start: with end 2000000, a 1024-sample frame at 1990000 at 48000 Hz keeps 480
                // and sets ended.
                const int64_t left = av_rescale(endUs - std::max(timeUs, startUs), rate, AV_TIME_BASE);
                count = static_cast<int>(std::clamp<int64_t>(left, 0, count));
                ended = ended || count < frame->nb_samples - skip;
            }
            if (!feed.Add(*frame, skip, count))
                return false;
            // Advanced by the whole frame, trimmed or not: 1024 samples at 48000 Hz add 21333 µs.
            reachedUs = timeUs + av_rescale(frame->nb_samples, AV_TIME_BASE, rate);
            av_frame_unref(frame.get());
        }
        return true;
    };
    int64_t lastReport = -1;
    while (!ended) {
        // End of file or a read error ends the loop, after which the decoder is drained.
        const int read = av_read_frame(format, packet.get());
        if (read < 0)
            break;
        // Packets of other streams are only released; a packet the decoder refuses is passed over,
        // while a failed conversion ends the scan with an error.
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0 && !takeFrames()) {
            result.Error = file + ": the sound cannot be decoded";
            return result;
        }
        av_packet_unref(packet.get());
        // About a hundred reports over the part in use.
        if (progress && length > 0 && (reachedUs - startUs) * 100 / length != lastReport) {
            // A report is made only when the whole percent changes; false from the callback
            // returns a result with Measured still false and no error.
            lastReport = (reachedUs - startUs) * 100 / length;
            if (!progress(std::clamp(static_cast<double>(reachedUs - startUs) / static_cast<double>(length), 0.0, 1.0)))
                return result;
        }
    }
    // A null packet flushes the decoder so its buffered frames are metered too.
    avcodec_send_packet(decoder.get(), nullptr);
    takeFrames();
    result.Measured = true;
    result.Integrated = feed.Integrated();
    return result;
}

} // namespace tarnwick
