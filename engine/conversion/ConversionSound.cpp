// The sound stage of an output stream: resampling, the volume, keeping the sound on the time line
// (silence into gaps, overlaps cut) and encoding.
#include "engine/common/TextRoutines.h"
#include "engine/conversion/Conversion.h"
#include "engine/ffmpeg/FFmpegLogger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace tarnwick {

namespace {

constexpr AVSampleFormat kWorkFormat = AV_SAMPLE_FMT_FLTP; // what the sound is queued in
// Worked number: at 48000 Hz, lround(0.005 * 48000) gives 240 samples faded out at the end of a
// plain join and 240 faded in after it.
constexpr double kJoinFade = 0.005; // seconds faded out and in at a join, so that the wave does not jump
// dB below the ceiling the limiter aims at: lossy encoders raise sudden peaks by up to a decibel or so.
constexpr double kLossyPeakRoom = 1.5, kLosslessPeakRoom = 0.1;

// Multiplies the first count samples of every plane by gain, so the planes must hold planar float.
// A gain of exactly 1 skips the loop.
void ApplySegmentGain(const std::vector<void*>& planes, int count, float gain)
{
    if (gain == 1.0f)
        return;
    for (void* plane : planes)
        for (int i = 0; i < count; ++i)
            static_cast<float*>(plane)[i] *= gain;
}

// A half-cosine rise over length samples, at sample at of them: no step where it starts or ends.
float FadeGain(int64_t at, int64_t length)
{
    // FadeGain(0, length) is 0 and the gain nears 1 as at nears length: with length 240, at 120
    // gives 0.5. RewriteQueue counts at back from the queue's last sample, and FadeIn counts
    // forward from a segment's first.
    return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(at) / static_cast<double>(length)));
}

// A quarter sine over length samples: with its mirror it keeps the power of two unrelated sounds even across a
// crossfade.
float PowerGain(int64_t at, int64_t length)
{
    // The half-sample offset keeps both ends off 0 and 1: with length 4 the gains are the sines of
    // pi/16, 3pi/16, 5pi/16 and 7pi/16. SetAsideCrossfade indexes with count-1-i, which turns each
    // gain into the cosine of the gain FadeIn gives the same sample, so the squares sum to 1 when
    // both lengths match.
    return static_cast<float>(std::sin(std::numbers::pi / 2 * (static_cast<double>(at) + 0.5) / static_cast<double>(length)));
}

// Planar float buffers of the queue's kind, freed with the object.
class TSoundBuffer {
public:
    // One call allocates the pointer array and one block for all planes. At least one sample is
    // asked for, so a zero count still gets planes.
    TSoundBuffer(int channels, int samples)
    {
        av_samples_alloc_array_and_samples(&m_Planes, nullptr, channels, std::max(samples, 1), kWorkFormat, 0);
    }
    ~TSoundBuffer()
    {
        // Plane 0 points at the block that holds every plane's samples, so the block is freed
        // first and the pointer array after it.
        if (m_Planes)
            av_freep(&m_Planes[0]);
        av_freep(&m_Planes);
    }
    // A copy would free the same planes twice.
    TSoundBuffer(const TSoundBuffer&) = delete;
    TSoundBuffer& operator=(const TSoundBuffer&) = delete;
    uint8_t** Planes() const { return m_Planes; }
    float* Plane(int channel) const { return reinterpret_cast<float*>(m_Planes[channel]); }

private:
    uint8_t** m_Planes = nullptr;
};

// Scales decoded samples in place: 256 leaves them unchanged.
void ApplyVolume(AVFrame* frame, int volume)
{
    // Volume is in 1/256 steps: 128 halves, 512 doubles.
    if (volume == 256)
        return;
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
    // Packed sound interleaves all channels in one plane, so one pass covers nb_samples times
    // channels values. Planar sound takes one pass per channel plane.
    const int planes = planar ? frame->ch_layout.nb_channels : 1;
    const int count = frame->nb_samples * (planar ? 1 : frame->ch_layout.nb_channels);
    for (int p = 0; p < planes; ++p) {
        // The packed counterpart lets S16P, FLTP, S32P and DBLP share the cases below. Formats
        // with no case, such as U8, are left as they are.
        switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame->format))) {
        case AV_SAMPLE_FMT_S16: {
            auto* s = reinterpret_cast<int16_t*>(frame->extended_data[p]);
            for (int i = 0; i < count; ++i)
                s[i] = static_cast<int16_t>(std::clamp((s[i] * volume + 128) >> 8, -32768, 32767));
            break;
        }
        case AV_SAMPLE_FMT_FLT: {
            auto* s = reinterpret_cast<float*>(frame->extended_data[p]);
            for (int i = 0; i < count; ++i)
                s[i] = s[i] * static_cast<float>(volume) / 256.0f;
            break;
        }
        case AV_SAMPLE_FMT_S32: {
            auto* s = reinterpret_cast<int32_t*>(frame->extended_data[p]);
            for (int i = 0; i < count; ++i)
                s[i] = static_cast<int32_t>(std::clamp<int64_t>((int64_t{s[i]} * volume + 128) >> 8, INT32_MIN,
                                                                INT32_MAX));
            break;
        }
        case AV_SAMPLE_FMT_DBL: {
            auto* s = reinterpret_cast<double*>(frame->extended_data[p]);
            for (int i = 0; i < count; ++i)
                s[i] = s[i] * volume / 256.0;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

int TConversion::SoundRate(const TOutStream& out)
{
    // AMR streams run at the AMR-NB encoder's fixed rate and in mono; every other stream follows
    // its encoder's rate and channel count.
    return out.Amr ? TAmrNbEncoder::kSampleRate : out.Encoder->sample_rate;
}

int TConversion::SoundChannels(const TOutStream& out) { return out.Amr ? 1 : out.Encoder->ch_layout.nb_channels; }

// Sound is queued as planar float and takes the encoder's sample format on its way out.
void TConversion::OpenSoundQueue(TOutStream& out, const AVChannelLayout& layout, AVSampleFormat format, int rate)
{
    // AudioOut and FitAudio do nothing until this queue exists. 4096 is only the starting
    // capacity, because av_audio_fifo_write grows it.
    out.Fifo = av_audio_fifo_alloc(kWorkFormat, layout.nb_channels, 4096);
    if (out.Fifo == nullptr)
        Refuse("av_fifo_alloc fail");
    // A negative ceiling turns the limiter on. With a ceiling of -1 dB and a lossy encoder, it
    // aims at -2.5 dB.
    if (out.Plan->TruePeakCeiling < 0) {
        // With no encoder, as for AMR, no descriptor is found and the lossy room applies.
        const AVCodecDescriptor* codec = out.Encoder ? avcodec_descriptor_get(out.Encoder->codec_id) : nullptr;
        const bool lossless = codec && (codec->props & AV_CODEC_PROP_LOSSLESS);
        out.Limiter = std::make_unique<TPeakLimiter>(
            rate, layout.nb_channels, out.Plan->TruePeakCeiling - (lossless ? kLosslessPeakRoom : kLossyPeakRoom));
        // LimiterSkip counts the samples of the limiter's delay that still have to be dropped from
        // its output.
        out.LimiterSkip = out.Limiter->Latency();
        out.Limited = av_audio_fifo_alloc(kWorkFormat, layout.nb_channels, 4096);
        if (out.Limited == nullptr)
            Refuse("av_fifo_alloc fail");
    }
    // When the encoder takes planar float, no converter is made and EncodeQueuedAudio copies the
    // samples straight into the frame.
    if (format == kWorkFormat)
        return;
    AVChannelLayout channels{};
    av_channel_layout_copy(&channels, &layout);
    // Only the sample format changes here: layout and rate are the same on both sides.
    const int made = swr_alloc_set_opts2(&out.SampleConverter, &channels, format, rate, &channels, kWorkFormat, rate, 0,
                                         nullptr);
    av_channel_layout_uninit(&channels);
    if (made < 0 || swr_init(out.SampleConverter) < 0)
        Refuse(FormatText("Can not convert sound to the encoder's sample format %s", av_get_sample_fmt_name(format)));
}

void TConversion::ConfigureResampler(TOutStream& out, const AVFrame* frame)
{
    // The resampler is kept while the input rate, format and layout stay the same, so its buffered
    // samples and any drift compensation carry across frames. Any change rebuilds it.
    if (out.Resampler && out.ResamplerRate == frame->sample_rate && out.ResamplerFormat == frame->format &&
        av_channel_layout_compare(&out.ResamplerLayout, &frame->ch_layout) == 0)
        return;
    swr_free(&out.Resampler);
    AVChannelLayout outLayout{};
    if (out.Amr)
        outLayout = AV_CHANNEL_LAYOUT_MONO;
    else
        av_channel_layout_copy(&outLayout, &out.Encoder->ch_layout);
    const AVSampleFormat outFormat = kWorkFormat;
    const int outRate = SoundRate(out);
    AVChannelLayout inLayout{};
    // An unordered or empty layout is replaced by the default layout for its channel count, at
    // least mono, so that the resampler has a usable input layout.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
        av_channel_layout_default(&inLayout, std::max(1, frame->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &frame->ch_layout);
    const int created = swr_alloc_set_opts2(&out.Resampler, &outLayout, outFormat, outRate, &inLayout,
                                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                            nullptr);
    av_channel_layout_uninit(&inLayout);
    const int outChannels = outLayout.nb_channels;
    av_channel_layout_uninit(&outLayout);
    if (created < 0 || swr_init(out.Resampler) < 0)
        Refuse(FormatText("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                          frame->ch_layout.nb_channels, frame->sample_rate, outChannels, outRate));
    out.ResamplerRate = frame->sample_rate;
    out.ResamplerFormat = frame->format;
    av_channel_layout_uninit(&out.ResamplerLayout);
    // The frame's own layout is cached, not the substituted default, so the check at the top
    // matches the next frame of the same kind.
    av_channel_layout_copy(&out.ResamplerLayout, &frame->ch_layout);
}

void TConversion::QueueSilence(TOutStream& out, int64_t samples)
{
    if (samples <= 0)
        return;
    const int channels = SoundChannels(out);
    // Silence is built in chunks of at most 65536 samples, so a long gap needs no buffer of its
    // full length: 100000 samples go in as 65536 and then 34464.
    const int chunk = static_cast<int>(std::min<int64_t>(samples, 65536));
    const TSoundBuffer silence(channels, chunk);
    std::vector<void*> planes(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        planes[static_cast<size_t>(c)] = silence.Plane(c);
    for (int64_t left = samples; left > 0;) {
        const int n = static_cast<int>(std::min<int64_t>(left, chunk));
        av_samples_set_silence(silence.Planes(), 0, n, channels, kWorkFormat); // a crossfade may have mixed in
        QueueSamples(out, planes, n);
        left -= n;
        // QueueSilence moves NextPts itself; QueueSamples leaves that to its callers.
        out.NextPts += n;
    }
}

void TConversion::QueueSamples(TOutStream& out, const std::vector<void*>& planes, int count)
{
    // A waiting crossfade tail is added into the start of whatever is queued next. CrossfadeAt
    // marks how much of it is used, so a tail of 240 is mixed into a 100-sample call and then,
    // from 100 on, into the next call. Once the tail is used up it is dropped.
    if (!out.Crossfade.empty()) {
        const size_t n = std::min(static_cast<size_t>(count), out.Crossfade.front().size() - out.CrossfadeAt);
        // Only channels present in both the planes and the tail are mixed.
        for (size_t c = 0; c < planes.size() && c < out.Crossfade.size(); ++c) {
            auto* samples = static_cast<float*>(planes[c]);
            for (size_t i = 0; i < n; ++i)
                samples[i] += out.Crossfade[c][out.CrossfadeAt + i];
        }
        out.CrossfadeAt += n;
        if (out.CrossfadeAt >= out.Crossfade.front().size()) {
            out.Crossfade.clear();
            out.CrossfadeAt = 0;
        }
    }
    av_audio_fifo_write(out.Fifo, const_cast<void**>(planes.data()), count);
}

void TConversion::AudioOut(TOutStream& out, AVFrame* frame, int64_t outputTime)
{
    if (!out.Fifo)
        return;
    ConfigureResampler(out, frame);
    // If the frame cannot be made writable, its samples keep their volume.
    if (out.Plan->Volume != 256 && av_frame_make_writable(frame) == 0) // the decoder may still use the samples
        ApplyVolume(frame, out.Plan->Volume);
    const int outRate = SoundRate(out);
    const int channels = SoundChannels(out);

    // The buffer is sized from swr_get_out_samples for this frame, plus 32 samples, and
    // swr_convert writes no more than that capacity.
    const int capacity = swr_get_out_samples(out.Resampler, frame->nb_samples) + 32;
    const TSoundBuffer buffer(channels, capacity);
    const int converted = swr_convert(out.Resampler, buffer.Planes(), capacity,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted < 0) {
        // A failed conversion drops the frame and logs it, unless ExitOnError makes it stop the
        // conversion.
        if (m_Options.ExitOnError)
            Refuse("av_audio_convert() failed");
        FFLogger().Log(&m_Task, llError, "av_audio_convert() failed");
        return;
    }
    int offset = 0;
    int count = converted;
    // Keep the sound where its time stamps put it: silence into gaps, overlaps cut.
    const bool sync = m_Join || out.Plan->AudioSync > 0;
    if (sync && outputTime != AV_NOPTS_VALUE) {
        const int64_t delay = swr_get_delay(out.Resampler, outRate);
        // The target is the sample where this frame's output belongs: the output time rescaled to
        // outRate, less the samples the resampler still holds. At 48000 Hz, 2 s with a delay of 64
        // gives 96000 - 64 = 95936.
        const int64_t target = av_rescale(outputTime, outRate, AV_TIME_BASE) - delay + 0;
        const int64_t delta = target - out.NextPts;
        // The threshold is in seconds: at 48000 Hz, 0.1 gives 4800 samples.
        const bool large = std::llabs(delta) > static_cast<int64_t>(out.Plan->AudioDriftThreshold * outRate);
        // A drift of more than 50 samples inside a running segment, below the threshold, and with
        // AudioSync above 1, is corrected gradually. With AudioSync 100, a delta of 300 asks for
        // 100 samples over one second.
        if (std::llabs(delta) > 50 && out.SegmentStarted && !large && out.Plan->AudioSync > 1) {
            // Small drift: stretch or squeeze by resampling, at most AudioSync samples a second.
            const int compensation = static_cast<int>(
                std::clamp<int64_t>(delta, -out.Plan->AudioSync, out.Plan->AudioSync));
            if (m_Options.Verbose > 2)
                FFLogger().Log(&m_Task, llVerbose,
                               FormatText("compensating audio timestamp drift:%f compensation:%d in:%d",
                                          static_cast<double>(delta), compensation, outRate));
            swr_set_compensation(out.Resampler, compensation, outRate);
        } else if (std::llabs(delta) > 50 && (!out.SegmentStarted || large)) {
            if (delta > 0) {
                if (m_Options.Verbose > 2)
                    FFLogger().Log(&m_Task, llVerbose,
                                   FormatText("adding %d audio samples of silence", static_cast<int>(delta)));
                // The silence moves NextPts up to the target, so this frame's samples follow at
                // their time.
                QueueSilence(out, delta);
            } else {
                // A frame can shed at most its own samples. NextPts does not move for dropped
                // samples, so the next frame's delta measures the overlap that is left.
                const int drop = static_cast<int>(std::min<int64_t>(-delta, count));
                if (m_Options.Verbose > 2)
                    FFLogger().Log(&m_Task, llVerbose,
                                   FormatText("discarding %d audio samples", static_cast<int>(-delta)));
                offset = drop;
                count -= drop;
            }
        }
    }
    // From here on, drift within the threshold is only compensated, not filled or cut.
    out.SegmentStarted = true;
    // Nothing past the recording time.
    const int64_t limit = RecordingLimit() == INT64_MAX ? INT64_MAX : av_rescale(RecordingLimit(), outRate, AV_TIME_BASE);
    if (limit != INT64_MAX && out.NextPts + count > limit)
        count = static_cast<int>(std::max<int64_t>(0, limit - out.NextPts));
    if (count > 0) {
        std::vector<void*> planes(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            planes[static_cast<size_t>(c)] = buffer.Plane(c) + offset;
        // The order matters: the segment gain and the fade in touch only this segment's samples,
        // and QueueSamples then adds any crossfade tail, unscaled.
        ApplySegmentGain(planes, count, SegmentGain(out));
        FadeIn(out, planes, count);
        QueueSamples(out, planes, count);
        out.NextPts += count;
    }
    // Encoding runs after every frame, but in join mode the held samples stay queued.
    EncodeQueuedAudio(out, false);
}

// Pads with silence or cuts what is still queued, so that the stream ends at the time.
void TConversion::FitAudio(TOutStream& out, int64_t untilMicroseconds)
{
    if (!out.Fifo)
        return;
    // At 44100 Hz, 1500000 microseconds give 66150 samples.
    const int64_t until = av_rescale(untilMicroseconds, SoundRate(out), AV_TIME_BASE);
    if (out.NextPts < until) {
        QueueSilence(out, until - out.NextPts);
        return;
    }
    // Only samples still queued can be cut. Samples already encoded stay, and NextPts is lowered
    // only by what was cut.
    const int64_t excess = std::min<int64_t>(out.NextPts - until, av_audio_fifo_size(out.Fifo));
    if (excess <= 0)
        return;
    RewriteQueue(out, av_audio_fifo_size(out.Fifo) - static_cast<int>(excess), 0);
    out.NextPts -= excess;
}

// The segment's sound ends at the time: padded or cut there, then its end fades out and the next segment's
// start will fade in: over a few milliseconds, so that the wave meets itself at the join without a step, or
// over half a fade through black. A dissolve takes its last samples out of the queue, faded out, to be
// mixed into the next segment's first ones, which fade in over the same length.
void TConversion::EndSoundSegment(TOutStream& out, int64_t untilMicroseconds, const TTransition& transition,
                                  int64_t nextStart)
{
    if (!out.Fifo)
        return;
    // Fitting comes first, so that the fades and the crossfade act on the segment's true end.
    FitAudio(out, untilMicroseconds);
    const int rate = SoundRate(out);
    const int queued = av_audio_fifo_size(out.Fifo);
    int fade = static_cast<int>(std::lround(kJoinFade * rate));
    if (transition.Kind == TTransitionKind::Fade)
        fade = static_cast<int>(av_rescale(TransitionShare(transition), rate, AV_TIME_BASE));
    if (transition.Kind == TTransitionKind::Dissolve) {
        // The overlap is how far this segment's end lies past the next one's start, in samples:
        // 0.5 s at 48000 Hz gives 24000. It is clamped to what is queued, and to 0 when the next
        // segment starts at or after the end.
        const int64_t overlap = av_rescale(untilMicroseconds, rate, AV_TIME_BASE) - av_rescale(nextStart, rate, AV_TIME_BASE);
        fade = static_cast<int>(std::clamp<int64_t>(overlap, 0, queued));
        SetAsideCrossfade(out, fade);
    } else {
        // The fade out never covers more than is queued, because encoded samples can no longer be
        // changed.
        RewriteQueue(out, queued, std::min(fade, queued));
    }
    // The next segment fades in over the same length. After a dissolve it uses PowerGain, matching
    // the set-aside tail sample for sample.
    out.FadeInLength = out.FadeInLeft = fade;
    out.FadeInKeepsPower = transition.Kind == TTransitionKind::Dissolve;
    // A cleared SegmentStarted lets AudioOut put the next segment's first frame on its time stamp
    // with silence or a cut, and the next SoundSegment picks the next input's gain.
    out.SegmentStarted = false;
    ++out.SoundSegment;
}

// The queue's last samples leave it, faded out, and wait to be mixed into what follows.
void TConversion::SetAsideCrossfade(TOutStream& out, int count)
{
    const int channels = SoundChannels(out);
    // count must not exceed what is queued; EndSoundSegment clamps it. The peek copies the last
    // count samples without removing them, and RewriteQueue then drops them.
    const int keep = av_audio_fifo_size(out.Fifo) - count;
    const TSoundBuffer tail(channels, count);
    av_audio_fifo_peek_at(out.Fifo, reinterpret_cast<void**>(tail.Planes()), count, keep);
    RewriteQueue(out, keep, 0);
    out.Crossfade.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(count)));
    out.CrossfadeAt = 0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < count; ++i)
            out.Crossfade[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                tail.Plane(c)[i] * PowerGain(count - 1 - i, count);
    // NextPts steps back by the tail's length, so the next segment's first count samples land
    // under the tail and are mixed with it.
    out.NextPts -= count;
}

float TConversion::SegmentGain(const TOutStream& out) const
{
    // Segments past the last input play at unity gain.
    if (out.SoundSegment >= static_cast<int>(m_Inputs.size()))
        return 1.0f;
    const double decibels = m_Inputs[static_cast<size_t>(out.SoundSegment)]->Edits.SoundGain;
    // Decibels become an amplitude factor as 10^(dB/20): -6 dB gives about 0.501, +6 dB about
    // 1.995.
    return decibels == 0 ? 1.0f : static_cast<float>(std::pow(10.0, decibels / 20));
}

// Keeps the first keep samples of the queue, the last fadeOut of them faded out.
void TConversion::RewriteQueue(TOutStream& out, int keep, int fadeOut)
{
    const int channels = SoundChannels(out);
    // The queue cannot be trimmed from its end, so the part to keep is read out, the queue is
    // emptied, which drops the rest, and the kept part is faded and written back. fadeOut must not
    // exceed keep.
    const TSoundBuffer buffer(channels, keep);
    av_audio_fifo_read(out.Fifo, reinterpret_cast<void**>(buffer.Planes()), keep);
    av_audio_fifo_reset(out.Fifo);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < fadeOut; ++i)
            buffer.Plane(c)[keep - 1 - i] *= FadeGain(i, fadeOut);
    av_audio_fifo_write(out.Fifo, reinterpret_cast<void**>(buffer.Planes()), keep);
}

// The first samples of a segment after a join rise from silence.
void TConversion::FadeIn(TOutStream& out, const std::vector<void*>& planes, int count)
{
    if (out.FadeInLeft <= 0)
        return;
    const int length = out.FadeInLength;
    // A fade in can span several frames. FadeInLeft keeps the place, so with length 240, a first
    // frame of 100 samples takes gains 0 to 99 and the next frame starts at 100.
    const int n = std::min(count, out.FadeInLeft);
    for (void* plane : planes)
        for (int i = 0; i < n; ++i)
            static_cast<float*>(plane)[i] *= out.FadeInKeepsPower ? PowerGain(length - out.FadeInLeft + i, length)
                                                                  : FadeGain(length - out.FadeInLeft + i, length);
    out.FadeInLeft -= n;
}

void TConversion::EncodeQueuedAudio(TOutStream& out, bool draining)
{
    // AMR has its fixed frame, and an encoder that reports frame_size 0 gets 1024 samples per
    // frame.
    const int frameSize = out.Amr                                     ? TAmrNbEncoder::kFrameSamples
                          : out.Encoder->frame_size > 0               ? out.Encoder->frame_size
                                                                      : 1024;
    const int outRate = SoundRate(out);
    // In join mode some sound stays queued so that a segment's end can still be cut.
    const int held = m_Join && !draining ? static_cast<int>(av_rescale(m_SoundHold, outRate, AV_TIME_BASE)) : 0;
    const int channels = SoundChannels(out);
    const AVSampleFormat format = out.Amr ? AV_SAMPLE_FMT_S16 : out.Encoder->sample_fmt;
    const bool variable = !out.Amr && (out.Encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    const bool smallLast = !out.Amr && (out.Encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    AVAudioFifo* source = out.Fifo;
    int waiting = held;
    if (out.Limiter) {
        // What may leave the queue passes the limiter first.
        PassThroughLimiter(out, draining ? av_audio_fifo_size(out.Fifo) : std::max(0, av_audio_fifo_size(out.Fifo) - held),
                           draining);
        source = out.Limited;
        waiting = 0;
    }
    const TSoundBuffer work(channels, frameSize);
    // Full frames are sent while enough samples lie beyond the hold. When draining, the remainder
    // goes out as well.
    while (av_audio_fifo_size(source) >= frameSize + waiting || (draining && av_audio_fifo_size(source) > 0)) {
        const int samples = std::min(frameSize, av_audio_fifo_size(source));
        // A short last frame is padded to full size unless the encoder takes variable or smaller
        // last frames: with 300 samples left and a frame of 1024, 1024 are sent, 724 of them
        // silent.
        const int allocated = samples < frameSize && !variable && !smallLast ? frameSize : samples;
        // Silencing first makes the padding zero.
        av_samples_set_silence(work.Planes(), 0, allocated, channels, kWorkFormat);
        av_audio_fifo_read(source, reinterpret_cast<void**>(work.Planes()), samples);
        TFramePtr frame = NewFrame();
        frame->nb_samples = allocated;
        frame->format = format;
        frame->sample_rate = outRate;
        if (out.Amr)
            frame->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        else
            av_channel_layout_copy(&frame->ch_layout, &out.Encoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            Refuse("av_frame_get_buffer fail");
        if (out.SampleConverter) {
            if (swr_convert(out.SampleConverter, frame->extended_data, allocated,
                            const_cast<const uint8_t**>(work.Planes()), allocated) != allocated)
                Refuse("av_audio_convert() failed");
        } else {
            av_samples_copy(frame->extended_data, work.Planes(), 0, 0, allocated, channels, kWorkFormat);
        }
        // The pts counts samples handed to the encoder, padding included, apart from NextPts.
        frame->pts = out.EncodedSamples;
        out.EncodedSamples += allocated;
        SendToEncoder(out, frame.get());
    }
}

// Moves count samples of the queue through the limiter; draining, its delay is flushed with silence.
void TConversion::PassThroughLimiter(TOutStream& out, int count, bool draining)
{
    const int channels = SoundChannels(out);
    const auto pass = [&](const TSoundBuffer& buffer, int n) {
        std::vector<float*> planes(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            planes[static_cast<size_t>(c)] = buffer.Plane(c);
        out.Limiter->Process(planes.data(), n);
        // Its first samples come from its delay, not from the sound.
        const int skip = std::min(out.LimiterSkip, n);
        out.LimiterSkip -= skip;
        std::vector<void*> kept(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            kept[static_cast<size_t>(c)] = planes[static_cast<size_t>(c)] + skip;
        // The limited queue gets n - skip samples, which keeps it aligned with the sound that went
        // in.
        av_audio_fifo_write(out.Limited, kept.data(), n - skip);
    };
    for (int left = count; left > 0;) {
        // Chunks of at most 4096 samples bound the size of each buffer.
        const int n = std::min(left, 4096);
        const TSoundBuffer buffer(channels, n);
        av_audio_fifo_read(out.Fifo, reinterpret_cast<void**>(buffer.Planes()), n);
        pass(buffer, n);
        left -= n;
    }
    // Draining pushes one delay's worth of silence through the limiter to bring out its last real
    // samples. LimiterFlushed stops a second flush on later draining calls.
    if (draining && !out.LimiterFlushed) {
        const int n = out.Limiter->Latency();
        const TSoundBuffer silence(channels, n);
        av_samples_set_silence(silence.Planes(), 0, n, channels, kWorkFormat);
        pass(silence, n);
        out.LimiterFlushed = true;
    }
}

} // namespace tarnwick
