#include "media/FFPlay.h"

#include "engine/conversion/ColourPlan.h"

#include "engine/common/TextRoutines.h"
#include "engine/ffmpeg/CodecLock.h"
#include "engine/ffmpeg/FFmpegLogger.h"

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarnwick {

namespace {

constexpr int64_t kMaxQueueBytes = 15 * 1024 * 1024;
constexpr int64_t kEnoughAudioBytes = 320 * 1024;
constexpr int kEnoughVideoPackets = 5;
constexpr int kAudioSamples = 1024;
constexpr size_t kWaveSamples = 131072;
constexpr int kPicturesQueued = 2;
constexpr size_t kSubtitlesQueued = 4;
constexpr double kNoSyncThreshold = 10.0;
constexpr size_t kPoolLimit = 6;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double Seconds(int64_t ts, AVRational base) { return static_cast<double>(ts) * av_q2d(base); }

} // namespace

TFFPlay::TFFPlay(TSettings settings, TCallbacks callbacks, TPictureSink* sink, const std::atomic<int>& volume,
                 const std::atomic<bool>& mute)
    : m_Settings(settings), m_Callbacks(std::move(callbacks)), m_Sink(sink), m_Volume(volume), m_Mute(mute)
{
    m_AspectRatio = settings.AspectRatio;
    if (m_Settings.DisableDisplay)
        m_Settings.DisableVideo = true;
    m_Paused = settings.StartPaused;
    m_StartPausedRunning = settings.StartPaused;
    m_ShowWhilePaused = settings.StartPaused ? 1 : 0;
    m_PausedAt = Now();
    m_WaveRing.assign(kWaveSamples, 0);
}

TFFPlay::~TFFPlay() { Close(); }

double TFFPlay::Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string TFFPlay::Error() const
{
    std::lock_guard guard(m_ErrorLock);
    return m_Error;
}

void TFFPlay::Start(const std::string& fileName)
{
    m_FileName = fileName;
    m_ReadThread = std::thread([this] { ReadThread(); });
}

void TFFPlay::Close()
{
    if (m_Closed)
        return;
    m_Closed = true;
    m_Abort = true;
    m_AudioQueue.Abort();
    m_VideoQueue.Abort();
    m_SubtitleQueue.Abort();
    WakeReader();
    {
        std::lock_guard guard(m_PictureLock);
        m_PictureChanged.notify_all();
    }
    {
        std::lock_guard guard(m_SubtitleLock);
        m_SubtitleChanged.notify_all();
    }
    if (m_ReadThread.joinable())
        m_ReadThread.join();
    if (m_VideoThread.joinable())
        m_VideoThread.join();
    if (m_SubtitleThread.joinable())
        m_SubtitleThread.join();
    if (m_AudioDevice != 0) {
        SDL_CloseAudioDevice(m_AudioDevice); // waits for a running callback
        m_AudioDevice = 0;
    }
    if (m_Sink)
        m_Sink->ClearPicture();
    m_AudioQueue.Flush();
    m_VideoQueue.Flush();
    m_SubtitleQueue.Flush();
    {
        std::lock_guard guard(CodecLock());
        avcodec_free_context(&m_AudioContext);
        avcodec_free_context(&m_VideoContext);
        avcodec_free_context(&m_SubtitleContext);
    }
    swr_free(&m_Resampler);
    av_frame_free(&m_AudioFrame);
    sws_freeContext(m_ToPicture);
    sws_freeContext(m_ToBitmap);
    sws_freeContext(m_FromBitmap);
    m_ToPicture = m_ToBitmap = m_FromBitmap = nullptr;
    m_Probe.CloseFile();
}

void TFFPlay::ReadThread()
{
    try {
        if (!m_Probe.LoadFile(m_FileName)) {
            std::lock_guard guard(m_ErrorLock);
            m_Error = m_Probe.LastError();
        } else if (OpenStreams()) {
            m_OpenStatus = 1;
            ReadLoop();
            return;
        }
    } catch (const std::exception& error) {
        std::lock_guard guard(m_ErrorLock);
        m_Error = error.what();
    }
    m_OpenStatus = -1;
}

bool TFFPlay::OpenStreams()
{
    AVFormatContext* format = m_Probe.FormatContext();
    m_ImageSequence = std::strcmp(format->iformat->name, "image2") == 0;
    m_SeekByBytes = (format->iformat->flags & AVFMT_TS_DISCONT) != 0 && std::strcmp(format->iformat->name, "ogg") != 0;
    m_StartTime = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    m_Duration = format->duration;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = AVDISCARD_ALL;
    const int video = m_Settings.DisableVideo ? -1
                                              : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = m_Settings.DisableAudio ? -1
                                              : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (audio >= 0)
        OpenStream(audio);
    if (video >= 0)
        OpenStream(video);
    // Subtitles are drawn over the pictures, so they need the video.
    const int subtitle = m_VideoContext ? av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, video, nullptr, 0)
                                        : -1;
    if (subtitle >= 0)
        OpenStream(subtitle);
    if (!m_AudioContext && !m_VideoContext) {
        std::lock_guard guard(m_ErrorLock);
        m_Error = m_FileName + ": could not open codecs, no stream to play.";
        return false;
    }
    return true;
}

bool TFFPlay::OpenStream(int index)
{
    AVFormatContext* format = m_Probe.FormatContext();
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    context->pkt_timebase = stream->time_base;
    context->workaround_bugs = 1;
    context->err_recognition = 1;
    context->error_concealment = 3;
    context->thread_count = 0; // as many as the machine has
    int result = 0;
    {
        std::lock_guard guard(CodecLock());
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0) {
        std::lock_guard guard(CodecLock());
        avcodec_free_context(&context);
        return false;
    }
    stream->discard = AVDISCARD_DEFAULT;

    if (context->codec_type == AVMEDIA_TYPE_AUDIO) {
        m_AudioRate = context->sample_rate;
        m_AudioChannels = context->ch_layout.nb_channels == 1 ? 1 : 2;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, m_AudioChannels);
        int swrResult = swr_alloc_set_opts2(&m_Resampler, &outLayout, AV_SAMPLE_FMT_S16, m_AudioRate,
                                            &context->ch_layout, context->sample_fmt, context->sample_rate, 0,
                                            nullptr);
        if (swrResult < 0 || swr_init(m_Resampler) < 0) {
            FFLogger().LogFmt(this, llError, "Cannot convert %s sample format to %s sample format",
                              av_get_sample_fmt_name(context->sample_fmt), av_get_sample_fmt_name(AV_SAMPLE_FMT_S16));
            swr_free(&m_Resampler);
            std::lock_guard guard(CodecLock());
            avcodec_free_context(&context);
            stream->discard = AVDISCARD_ALL;
            return false;
        }
        SDL_AudioSpec wanted{}, obtained{};
        wanted.freq = m_AudioRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(m_AudioChannels);
        wanted.samples = kAudioSamples;
        wanted.callback = &TFFPlay::AudioCallback;
        wanted.userdata = this;
        m_AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_AudioDevice == 0) {
            // The file plays on without sound.
            FFLogger().Log(this, llError, std::string("SDL_OpenAudio() failed: ") + SDL_GetError());
            swr_free(&m_Resampler);
            std::lock_guard guard(CodecLock());
            avcodec_free_context(&context);
            stream->discard = AVDISCARD_ALL;
            return false;
        }
        m_DeviceBytes = static_cast<int>(obtained.size);
        m_AudioFrame = av_frame_alloc();
        m_AudioContext = context;
        m_AudioIndex = index;
        m_AudioQueue.Start();
        SDL_PauseAudioDevice(m_AudioDevice, 0);
    } else if (context->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        m_SubtitleContext = context;
        m_SubtitleIndex = index;
        m_SubtitleQueue.Start();
        m_SubtitleThread = std::thread([this] { SubtitleThread(); });
    } else {
        m_VideoContext = context;
        m_VideoIndex = index;
        UprightSize(stream, m_FrameWidth, m_FrameHeight);
        m_Corrector = std::make_unique<TPictureCorrector>(TPictureCorrection{StreamTurn(stream, this), true});
        m_VideoQueue.Start();
        m_VideoThread = std::thread([this] { VideoThread(); });
    }
    return true;
}

void TFFPlay::ReadLoop()
{
    AVFormatContext* format = m_Probe.FormatContext();
    AVPacket* packet = av_packet_alloc();
    bool errorLogged = false;
    while (!m_Abort) {
        if (m_SeekRequest) {
            DoSeek();
            errorLogged = false;
        }
        const bool audioFull = !m_AudioContext || m_AudioQueue.Bytes() > kEnoughAudioBytes;
        const bool videoFull = !m_VideoContext || m_VideoQueue.Count() > kEnoughVideoPackets;
        const bool subtitlesFull = !m_SubtitleContext || m_SubtitleQueue.Count() > kEnoughVideoPackets;
        const int64_t queued = m_AudioQueue.Bytes() + m_VideoQueue.Bytes() + m_SubtitleQueue.Bytes();
        if (queued > kMaxQueueBytes || (audioFull && videoFull && subtitlesFull)) {
            WaitForReadWork();
            continue;
        }
        if (m_Eof) {
            if (m_VideoContext && !m_VideoEofSent) {
                m_VideoEofSent = true; // an empty packet drains the decoder's delayed pictures
                m_VideoQueue.Put(av_packet_alloc());
            }
            WaitForReadWork();
            continue;
        }
        const int result = av_read_frame(format, packet);
        if (result == AVERROR(EAGAIN)) {
            SleepMs(10);
            continue;
        }
        if (result < 0) {
            const bool atEnd = result == AVERROR_EOF || avio_feof(format->pb);
            if (!errorLogged && !m_ImageSequence) {
                errorLogged = true;
                if (atEnd)
                    FFLogger().LogFmt(this, llVerbose, "reach end of file: %s", m_FileName.c_str());
                else
                    FFLogger().LogFmt(this, llError, "error #%d while reading file: %s", result, m_FileName.c_str());
            }
            if (atEnd || (format->pb && format->pb->error)) {
                m_Eof = true; // the read side is done; what is queued still plays
                continue;
            }
            SleepMs(100);
            continue;
        }
        if (packet->stream_index == m_AudioIndex && m_AudioContext) {
            m_AudioQueue.Put(av_packet_clone(packet));
        } else if (packet->stream_index == m_VideoIndex && m_VideoContext) {
            m_VideoQueue.Put(av_packet_clone(packet));
        } else if (packet->stream_index == m_SubtitleIndex && m_SubtitleContext) {
            m_SubtitleQueue.Put(av_packet_clone(packet));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

void TFFPlay::WaitForReadWork()
{
    // A seek or the close cuts the wait short: a seek starts at once.
    std::unique_lock guard(m_ReadWakeLock);
    m_ReadWake.wait_for(guard, std::chrono::milliseconds(10), [this] { return m_SeekRequest || m_Abort; });
}

void TFFPlay::WakeReader()
{
    std::lock_guard guard(m_ReadWakeLock);
    m_ReadWake.notify_all();
}

void TFFPlay::DoSeek()
{
    AVFormatContext* format = m_Probe.FormatContext();
    int64_t target = m_SeekTarget;
    int flags = m_SeekFlags;
    if (m_SeekByBytes && (flags & AVSEEK_FLAG_BYTE) == 0 && format->bit_rate > 0) {
        // Time stamps that may jump cannot be sought by time: go by the bytes the time makes.
        target = (target - m_StartTime) * format->bit_rate / 8 / AV_TIME_BASE;
        flags |= AVSEEK_FLAG_BYTE;
    }
    const bool byBytes = (flags & AVSEEK_FLAG_BYTE) != 0;
    // Land at or before the target; the pictures and the sound before it are skipped.
    int result = avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), target, target, flags);
    if (result < 0)
        result = av_seek_frame(format, -1, target, flags);
    if (result < 0)
        result = av_seek_frame(format, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        FFLogger().LogFmt(this, llError, "%s: error while seeking", m_FileName.c_str());
        m_FrameDecodedAfterSeek = true;
    } else {
        m_DropUntil = byBytes ? -1e300 : static_cast<double>(target) / AV_TIME_BASE;
        {
            std::lock_guard guard(m_PictureLock);
            ResetForSeekLocked();
        }
        if (m_AudioContext) {
            m_AudioQueue.Flush();
            m_AudioQueue.PutFlush();
        }
        if (m_VideoContext) {
            m_VideoQueue.Flush();
            m_VideoQueue.PutFlush();
        }
        if (m_SubtitleContext) {
            m_SubtitleQueue.Flush();
            m_SubtitleQueue.PutFlush();
        }
        m_Eof = false;
        m_VideoEofSent = false;
        m_VideoDrained = false;
        m_AudioDrained = false;
        m_EndReported = false;
    }
    m_SeekRequest = false;
}

void TFFPlay::ResetForSeekLocked()
{
    ++m_Serial;
    m_Pictures.clear();
    if (m_VideoContext)
        m_FrameDecodedAfterSeek = false;
    m_ResetTimer = true;
    if (m_Paused)
        m_ShowWhilePaused = 1; // a seek while paused shows its picture
    m_PictureChanged.notify_all();
    std::lock_guard guard(m_SubtitleLock);
    m_SubtitleChanged.notify_all(); // a subtitle of the old serial waits no longer
}

bool TFFPlay::RequestSeek(int64_t target, int flags)
{
    if (m_SeekRequest || m_Abort || m_OpenStatus != 1)
        return false;
    {
        std::lock_guard guard(m_PictureLock);
        m_SeekTarget = target;
        m_SeekFlags = flags;
    }
    if (m_VideoContext)
        m_FrameDecodedAfterSeek = false;
    m_SeekRequest = true;
    {
        std::lock_guard guard(m_PictureLock);
        m_PictureChanged.notify_all();
    }
    WakeReader();
    return true;
}

bool TFFPlay::SeekSettled() const
{
    return m_Abort || (!m_SeekRequest && (!m_VideoContext || m_FrameDecodedAfterSeek));
}

void TFFPlay::VideoThread()
{
    AVFrame* frame = av_frame_alloc();
    int serial = 0;
    for (;;) {
        while (m_Paused && !m_Abort && !m_SeekRequest && !m_StartPausedRunning && !m_Stepping) {
            std::unique_lock guard(m_PictureLock);
            if (m_ShowWhilePaused > 0 && m_Pictures.empty())
                break; // a seek while paused wants its picture
            guard.unlock();
            SleepMs(10);
        }
        TPacketQueue::TEntry entry;
        if (m_VideoQueue.Get(entry, true) < 0)
            break;
        if (entry.Flush) {
            avcodec_flush_buffers(m_VideoContext);
            std::lock_guard guard(m_PictureLock);
            serial = m_Serial;
            m_SkipFactor = 1.0;
            m_SkipCounter = 0;
            continue;
        }
        const bool drain = entry.Packet->data == nullptr;
        SkipUnreferencedBeforeTarget(*entry.Packet);
        int result = avcodec_send_packet(m_VideoContext, drain ? nullptr : entry.Packet);
        av_packet_free(&entry.Packet);
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
            continue;
        for (;;) {
            result = avcodec_receive_frame(m_VideoContext, frame);
            if (result == AVERROR_EOF) {
                m_VideoDrained = true;
                m_FrameDecodedAfterSeek = true;
                if (m_StartPausedRunning.exchange(false) && m_Callbacks.PausedAtStart)
                    m_Callbacks.PausedAtStart(); // fewer than two pictures in the file
                break;
            }
            if (result < 0)
                break;
            HandleFrame(frame, serial);
            av_frame_unref(frame);
            if (m_Abort)
                break;
        }
    }
    av_frame_free(&frame);
}

void TFFPlay::SubtitleThread()
{
    const AVStream* stream = m_Probe.FormatContext()->streams[m_SubtitleIndex];
    int serial = 0;
    for (;;) {
        TPacketQueue::TEntry entry;
        if (m_SubtitleQueue.Get(entry, true) < 0)
            break;
        if (entry.Flush) {
            avcodec_flush_buffers(m_SubtitleContext);
            serial = m_Serial;
            std::lock_guard guard(m_SubtitleLock);
            m_Subtitles.clear();
            continue;
        }
        AVSubtitle decoded{};
        int got = 0;
        const int result = avcodec_decode_subtitle2(m_SubtitleContext, &decoded, &got, entry.Packet);
        const int64_t stamp = entry.Packet->pts;
        av_packet_free(&entry.Packet);
        if (result < 0 || !got)
            continue;
        // The subtitle's own time is in microseconds; the packet's is the fallback.
        const double pts = decoded.pts != AV_NOPTS_VALUE ? static_cast<double>(decoded.pts) / AV_TIME_BASE
                           : stamp != AV_NOPTS_VALUE ? Seconds(stamp, stream->time_base)
                                                     : 0.0;
        TSubtitle subtitle = SubtitleFromAV(decoded, pts, m_SubtitleContext->width, m_SubtitleContext->height);
        avsubtitle_free(&decoded);
        QueueSubtitle(std::move(subtitle), serial);
    }
}

void TFFPlay::QueueSubtitle(TSubtitle subtitle, int serial)
{
    std::unique_lock guard(m_SubtitleLock);
    m_SubtitleChanged.wait(guard, [&] {
        return m_Subtitles.size() < kSubtitlesQueued || m_Abort || serial != m_Serial;
    });
    if (!m_Abort && serial == m_Serial)
        m_Subtitles.push_back(std::move(subtitle));
}

void TFFPlay::LaySubtitlesOverLocked(TVideoPicture& picture)
{
    picture.SubtitleText.clear();
    if (!m_SubtitleContext)
        return;
    std::lock_guard guard(m_SubtitleLock);
    // A subtitle goes when its end has passed or the next one has begun.
    const auto ended = [&](size_t i) {
        const TSubtitle& subtitle = m_Subtitles[i];
        if (subtitle.End > subtitle.Start && picture.Pts >= subtitle.End)
            return true;
        return i + 1 < m_Subtitles.size() && picture.Pts >= m_Subtitles[i + 1].Start;
    };
    size_t gone = 0;
    while (gone < m_Subtitles.size() && ended(gone))
        ++gone;
    if (gone > 0) {
        m_Subtitles.erase(m_Subtitles.begin(), m_Subtitles.begin() + static_cast<ptrdiff_t>(gone));
        m_SubtitleChanged.notify_all();
    }
    for (const TSubtitle& subtitle : m_Subtitles)
        if (subtitle.ShowsAt(picture.Pts))
            LaySubtitleOver(subtitle, picture);
}

void TFFPlay::SkipUnreferencedBeforeTarget(const AVPacket& packet)
{
    // On the way to a seek target only the pictures others refer to need decoding; the
    // margin covers the reordering of pictures around the target.
    constexpr double kMargin = 0.15;
    const int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    AVDiscard wanted = AVDISCARD_DEFAULT;
    if (packet.data && stamp != AV_NOPTS_VALUE) {
        const AVStream* stream = m_Probe.FormatContext()->streams[m_VideoIndex];
        if (Seconds(stamp, stream->time_base) < m_DropUntil.load() - kMargin)
            wanted = AVDISCARD_NONREF;
    }
    m_VideoContext->skip_frame = wanted;
}

std::shared_ptr<TVideoPicture> TFFPlay::SparePicture(std::vector<std::shared_ptr<TVideoPicture>>& pool)
{
    for (auto& picture : pool)
        if (picture.use_count() == 1) // nobody else holds it any more
            return picture;
    auto picture = std::make_shared<TVideoPicture>();
    if (pool.size() < kPoolLimit)
        pool.push_back(picture);
    return picture;
}

void TFFPlay::HandleFrame(AVFrame* frame, int serial)
{
    AVStream* stream = m_Probe.FormatContext()->streams[m_VideoIndex];
    double pts = 0;
    const AVRational rate = av_guess_frame_rate(m_Probe.FormatContext(), stream, nullptr);
    const double period = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        pts = Seconds(frame->best_effort_timestamp, stream->time_base);
    else
        pts = m_LastFramePts + period * (1.0 + 0.5 * frame->repeat_pict);
    m_LastFramePts = pts;
    if (pts + period / 2 < m_DropUntil.load())
        return;

    // The skip factor lets the decoder show fewer pictures when the display falls behind.
    m_SkipCounter += 1;
    if (m_SkipCounter < m_SkipFactor)
        return;
    m_SkipCounter -= m_SkipFactor;

    frame = UprightPicture(frame);
    auto picture = SparePicture(m_PicturePool);
    if (!ConvertFrame(frame, *picture, pts))
        return;
    const double sar = frame->sample_aspect_ratio.num > 0 ? av_q2d(frame->sample_aspect_ratio) : 0;
    picture->DisplayAspect = m_AspectRatio < 0 ? -1 : (m_AspectRatio > 0 ? m_AspectRatio.load()
                                                                          : (sar > 0 ? sar : 1.0) * frame->width /
                                                                                frame->height);
    {
        std::unique_lock guard(m_PictureLock);
        if (m_Pictures.size() > 1)
            m_SkipFactor = std::max(m_SkipFactor * 0.95, 0.95);
        m_PictureChanged.wait(guard, [&] {
            return m_Pictures.size() < kPicturesQueued || m_Abort || serial != m_Serial;
        });
        if (m_Abort || serial != m_Serial)
            return; // a seek replaced this picture
        m_Pictures.push_back({picture, serial, 0, false});
        m_FrameDecodedAfterSeek = true;
    }
    if (m_StartPausedRunning && ++m_StartPausedCount >= 2 && m_StartPausedRunning.exchange(false)) {
        if (m_Callbacks.PausedAtStart)
            m_Callbacks.PausedAtStart();
    }
    std::lock_guard guard(m_DisplayLock);
    m_DisplayWake.notify_all();
}

namespace {

// The picture's own YUV matrix and range (an untagged HD picture is BT.709), as players show it; the
// scaler's default is BT.601 for all.
void ReadInPictureColours(SwsContext* scaler, const AVFrame* frame)
{
    int *inverse = nullptr, *table = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                                 &saturation) < 0)
        return;
    const AVColorSpace matrix = SourceColours({frame->colorspace, frame->color_primaries, frame->color_trc,
                                               frame->color_range},
                                              frame->width, frame->height, false)
                                    .Matrix;
    const int* wanted = sws_getCoefficients(matrix);
    const int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : sourceRange;
    if (std::equal(wanted, wanted + 4, inverse) && range == sourceRange)
        return;
    sws_setColorspaceDetails(scaler, wanted, range, table, targetRange, brightness, contrast, saturation);
}

} // namespace

// Turned as the stream's display matrix says and tone-mapped when HDR; a picture the filters fail on is
// shown as it is.
AVFrame* TFFPlay::UprightPicture(AVFrame* frame)
{
    if (!m_Corrector)
        return frame;
    try {
        return m_Corrector->Correct(frame);
    } catch (const std::runtime_error& error) {
        FFLogger().Log(this, llError, error.what());
        m_Corrector.reset();
        return frame;
    }
}

bool TFFPlay::ConvertFrame(AVFrame* frame, TVideoPicture& picture, double pts)
{
    const int width = frame->width, height = frame->height;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    picture.SetSize(width, height);
    picture.Pts = pts;
    uint8_t* target[4] = {picture.Pixels.data(), nullptr, nullptr, nullptr};
    int targetStride[4] = {picture.Stride, 0, 0, 0};

    const bool hook = m_Callbacks.Hook && m_Callbacks.HookWanted && m_Callbacks.HookWanted();
    if (hook) {
        m_ToBitmap = sws_getCachedContext(m_ToBitmap, width, height, format, width, height, AV_PIX_FMT_BGR24,
                                          SWS_BICUBIC, nullptr, nullptr, nullptr);
        m_FromBitmap = sws_getCachedContext(m_FromBitmap, width, height, AV_PIX_FMT_BGR24, width, height,
                                            AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!m_ToBitmap)
            FFLogger().Log(this, llError, "Cannot initialize the toRGB conversion context");
        else if (!m_FromBitmap)
            FFLogger().Log(this, llError, "Cannot initialize the fromRGB conversion context");
        if (m_ToBitmap && m_FromBitmap) {
            ReadInPictureColours(m_ToBitmap, frame);
            m_HookBitmap.SetSize(width, height);
            uint8_t* bitmap[4] = {m_HookBitmap.Row(0), nullptr, nullptr, nullptr};
            int bitmapStride[4] = {m_HookBitmap.Stride(), 0, 0, 0};
            sws_scale(m_ToBitmap, frame->data, frame->linesize, 0, height, bitmap, bitmapStride);
            bool drawn = true;
            {
                std::lock_guard drawing(m_HookBitmap.DrawingLock());
                try {
                    const double start = static_cast<double>(m_StartTime) / AV_TIME_BASE;
                    m_Callbacks.Hook(m_HookBitmap, std::llround((pts - start) * 1e6));
                } catch (const std::exception& error) {
                    FFLogger().Log(this, llError, std::string("Error occurs OnHook: ") + error.what());
                    drawn = false;
                } catch (...) {
                    FFLogger().Log(this, llError, "Error occurs OnHook: unknown error");
                    drawn = false;
                }
            }
            if (drawn) {
                const uint8_t* source[4] = {m_HookBitmap.Row(0), nullptr, nullptr, nullptr};
                sws_scale(m_FromBitmap, source, bitmapStride, 0, height, target, targetStride);
                return true;
            }
        }
    }
    m_ToPicture = sws_getCachedContext(m_ToPicture, width, height, format, width, height, AV_PIX_FMT_BGRA,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_ToPicture)
        return false;
    ReadInPictureColours(m_ToPicture, frame);
    sws_scale(m_ToPicture, frame->data, frame->linesize, 0, height, target, targetStride);
    return true;
}

void TFFPlay::AudioCallback(void* self, uint8_t* stream, int length)
{
    static_cast<TFFPlay*>(self)->FillAudio(stream, length);
}

void TFFPlay::FillAudio(uint8_t* stream, int length)
{
    const double callbackTime = Now();
    std::memset(stream, 0, static_cast<size_t>(length));
    const int bytesPerSecond = 2 * m_AudioChannels * m_AudioRate;
    int realBytes = 0, position = 0;
    double firstPts = -1;
    while (position < length && !m_Paused) {
        if (m_AudioBufferIndex >= m_AudioBufferSize) {
            if (m_AudioQueue.Aborted())
                break;
            const int size = DecodeAudio();
            if (size <= 0) {
                // Nothing to play now: this part of the buffer stays silent.
                position += std::min(length - position, kAudioSamples * 2 * m_AudioChannels);
                continue;
            }
        }
        const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(length - position),
                                                            m_AudioBufferSize - m_AudioBufferIndex));
        if (firstPts < 0)
            firstPts = m_AudioClockEnd -
                       static_cast<double>(m_AudioBufferSize - m_AudioBufferIndex) / bytesPerSecond;
        if (!m_Mute)
            SDL_MixAudioFormat(stream + position, m_AudioBuffer.data() + m_AudioBufferIndex, AUDIO_S16SYS,
                               static_cast<Uint32>(count), std::clamp(m_Volume.load(), 0, SDL_MIX_MAXVOLUME));
        m_AudioBufferIndex += static_cast<size_t>(count);
        position += count;
        realBytes += count;
    }
    std::lock_guard guard(m_AudioLock);
    if (realBytes > 0) {
        // What was handed over now starts to play: the clock runs from its first sample.
        m_ClockBase = firstPts;
        m_ClockSpan = static_cast<double>(realBytes) / bytesPerSecond;
        m_CallbackTime = callbackTime;
        m_LastSound = callbackTime;
        m_ClockValid = true;
    }
}

int TFFPlay::DecodeAudio()
{
    for (;;) {
        if (m_Paused || m_Abort)
            return -1;
        int result = avcodec_receive_frame(m_AudioContext, m_AudioFrame);
        if (result == 0) {
            AVStream* stream = m_Probe.FormatContext()->streams[m_AudioIndex];
            const int samples = m_AudioFrame->nb_samples;
            if (m_AudioFrame->pts != AV_NOPTS_VALUE)
                m_AudioClockEnd = Seconds(m_AudioFrame->pts, stream->time_base);
            m_AudioClockEnd += static_cast<double>(samples) / m_AudioFrame->sample_rate;
            if (m_AudioClockEnd < m_DropUntil.load()) {
                av_frame_unref(m_AudioFrame);
                continue;
            }
            const int room = swr_get_out_samples(m_Resampler, samples);
            m_AudioBuffer.resize(static_cast<size_t>(room) * 2 * static_cast<size_t>(m_AudioChannels));
            uint8_t* out[1] = {m_AudioBuffer.data()};
            const int converted = swr_convert(m_Resampler, out, room, const_cast<const uint8_t**>(m_AudioFrame->extended_data),
                                              samples);
            av_frame_unref(m_AudioFrame);
            if (converted <= 0) {
                if (converted < 0)
                    FFLogger().Log(this, llError, "av_audio_convert() failed");
                continue;
            }
            m_AudioBufferSize = static_cast<size_t>(converted) * 2 * static_cast<size_t>(m_AudioChannels);
            m_AudioBufferIndex = 0;
            {
                const auto* sample = reinterpret_cast<const int16_t*>(m_AudioBuffer.data());
                const size_t count = m_AudioBufferSize / 2;
                std::lock_guard guard(m_AudioLock);
                for (size_t i = 0; i < count; ++i) {
                    m_WaveRing[m_WaveIndex] = sample[i];
                    m_WaveIndex = (m_WaveIndex + 1) % kWaveSamples;
                }
            }
            return static_cast<int>(m_AudioBufferSize);
        }
        if (result == AVERROR_EOF) {
            m_AudioDrained = true;
            return -1;
        }
        if (result != AVERROR(EAGAIN))
            FFLogger().Log(this, llError, "avcodec_decode_audio2() failed");
        TPacketQueue::TEntry entry;
        const int got = m_AudioQueue.Get(entry, false); // the callback never waits for a packet
        if (got < 0)
            return -1;
        if (got == 0) {
            if (m_Eof && !m_AudioEofSent && !m_SeekRequest) {
                m_AudioEofSent = true;
                avcodec_send_packet(m_AudioContext, nullptr);
                continue;
            }
            return -1;
        }
        if (entry.Flush) {
            avcodec_flush_buffers(m_AudioContext);
            m_AudioEofSent = false;
            m_AudioBufferSize = m_AudioBufferIndex = 0;
            std::lock_guard guard(m_AudioLock);
            m_ClockValid = false;
            continue;
        }
        if (avcodec_send_packet(m_AudioContext, entry.Packet) < 0)
            FFLogger().Log(this, llError, "avcodec_decode_audio2() failed");
        av_packet_free(&entry.Packet);
    }
}

double TFFPlay::AudioClock() const
{
    std::lock_guard guard(m_AudioLock);
    if (!m_ClockValid)
        return std::numeric_limits<double>::quiet_NaN();
    if (m_Paused)
        return m_FrozenClock;
    return m_ClockBase + std::clamp(Now() - m_CallbackTime, 0.0, m_ClockSpan);
}

double TFFPlay::VideoClock() const
{
    std::lock_guard guard(m_PictureLock);
    if (m_CurrentPts < 0)
        return static_cast<double>(m_StartTime) / AV_TIME_BASE;
    if (m_Paused)
        return m_CurrentPts;
    // Between pictures the clock runs on, but never past where the next one is due.
    return m_CurrentPts + std::clamp(Now() - m_ShownAt, 0.0, m_LastDelay);
}

double TFFPlay::MasterClockLocked(double now, bool& valid) const
{
    std::lock_guard guard(m_AudioLock);
    // Without fresh sound (no audio, or it ended or stalls) the pictures keep their own pace.
    valid = m_AudioContext && m_ClockValid && now - m_LastSound < 0.25;
    if (!valid)
        return 0;
    return m_ClockBase + std::clamp(now - m_CallbackTime, 0.0, m_ClockSpan);
}

void TFFPlay::SetPaused(bool paused)
{
    const double now = Now();
    {
        std::lock_guard guard(m_PictureLock);
        if (paused == m_Paused)
            return;
        if (paused) {
            m_PausedAt = now;
            // Pausing just after a seek still shows the sought picture.
            if (m_SeekRequest || m_ShownSerial != m_Serial)
                m_ShowWhilePaused = 1;
        } else {
            // The frame timer moves by the pause, so the pictures do not race to catch up.
            const double pause = now - m_PausedAt;
            m_ShowWhilePaused = 0;
            m_FrameTimer += pause;
            m_ShownAt += pause;
            for (auto& queued : m_Pictures)
                queued.Target += pause;
        }
    }
    {
        std::lock_guard guard(m_AudioLock);
        if (paused && m_ClockValid)
            m_FrozenClock = m_ClockBase + std::clamp(now - m_CallbackTime, 0.0, m_ClockSpan);
        else if (!paused && m_ClockValid) {
            m_ClockBase = m_FrozenClock;
            m_ClockSpan = 0;
            m_CallbackTime = now;
        }
        m_Paused = paused;
    }
    std::lock_guard guard(m_DisplayLock);
    m_DisplayWake.notify_all();
}

void TFFPlay::TogglePause()
{
    // A running seek first finishes (or is treated as finished after 250 ms).
    for (int i = 0; i < 25 && m_SeekRequest; ++i)
        SleepMs(10);
    if (!m_Paused && m_VideoContext)
        for (int i = 0; i < 25 && !m_FrameDecodedAfterSeek && !m_Abort; ++i)
            SleepMs(10);
    SetPaused(!m_Paused);
}

bool TFFPlay::StepFrame()
{
    const bool marked = m_Stepping.exchange(true);
    if (m_Paused)
        SetPaused(false);
    return !marked;
}

void TFFPlay::RequestQuit()
{
    std::lock_guard guard(m_DisplayLock);
    m_Quit = true;
    m_DisplayWake.notify_all();
}

void TFFPlay::RunDisplayLoop(std::mutex& playerLock)
{
    for (;;) {
        {
            const bool wave = !m_VideoContext && !m_Settings.DisableDisplay;
            std::unique_lock guard(m_DisplayLock);
            m_DisplayWake.wait_for(guard, std::chrono::milliseconds(wave ? 20 : 5), [this] { return m_Quit; });
            if (m_Quit)
                return;
        }
        std::lock_guard guard(playerLock);
        Refresh();
    }
}

void TFFPlay::Refresh()
{
    if (m_OpenStatus != 1)
        return;
    const double now = Now();
    if (m_VideoContext)
        RefreshVideo(now);
    else {
        if (!m_Settings.DisableDisplay && !m_Paused)
            ShowWave();
        if (m_Stepping.exchange(false)) {
            SetPaused(true);
            if (m_Callbacks.StepDone)
                m_Callbacks.StepDone();
        }
    }
    ReportPosition();
}

void TFFPlay::RefreshVideo(double now)
{
    std::shared_ptr<TVideoPicture> shown;
    bool stepped = false;
    {
        std::unique_lock guard(m_PictureLock);
        while (!m_Pictures.empty()) {
            TQueuedPicture& queued = m_Pictures.front();
            if (queued.Serial != m_Serial) {
                m_Pictures.pop_front();
                m_PictureChanged.notify_all();
                continue;
            }
            if (m_ResetTimer) {
                m_ResetTimer = false;
                m_FrameTimer = now;
                m_LastPts = -1;
            }
            const bool forced = m_Paused && m_ShowWhilePaused > 0;
            if (m_Paused && !forced)
                break;
            if (!queued.TargetSet) {
                const double pts = queued.Picture->Pts;
                double delay = m_LastPts < 0 ? 0 : pts - m_LastPts;
                if (delay <= 0 || delay >= 10)
                    delay = m_LastPts < 0 ? 0 : m_LastDelay;
                else
                    m_LastDelay = delay;
                m_LastPts = pts;
                bool valid = false;
                const double master = MasterClockLocked(now, valid);
                if (valid && m_CurrentPts >= 0) {
                    const double diff = m_CurrentPts + (now - m_ShownAt) - master;
                    const double threshold = std::max(m_LastDelay, 0.01);
                    if (std::fabs(diff) < kNoSyncThreshold) {
                        if (diff <= -threshold)
                            delay = std::max(0.0, delay + diff);
                        else if (diff >= threshold)
                            delay = 2 * delay;
                    }
                }
                m_FrameTimer += delay;
                if (now - m_FrameTimer > 0.1) // after a stall the timer starts again from now
                    m_FrameTimer = now;
                queued.Target = m_FrameTimer;
                queued.TargetSet = true;
            }
            if (!forced && now < queued.Target)
                break;
            if (!forced && m_Pictures.size() > 1) {
                const double nextTarget = queued.Target + (m_Pictures[1].Picture->Pts - queued.Picture->Pts);
                if (now > nextTarget && now > queued.Target + m_LastDelay) {
                    m_SkipFactor = m_SkipFactor * 1.05;
                    m_Pictures.pop_front();
                    m_PictureChanged.notify_all();
                    continue;
                }
            }
            shown = queued.Picture;
            LaySubtitlesOverLocked(*shown);
            m_Shown = shown;
            m_ShownSerial = queued.Serial;
            m_CurrentPts = shown->Pts;
            m_ShownAt = now;
            if (forced)
                --m_ShowWhilePaused;
            m_Pictures.pop_front();
            m_PictureChanged.notify_all();
            if (m_Stepping.exchange(false))
                stepped = true;
            break;
        }
    }
    if (shown && m_Sink)
        m_Sink->ShowPicture(shown);
    if (stepped) {
        SetPaused(true);
        if (m_Callbacks.StepDone)
            m_Callbacks.StepDone();
    }
}

void TFFPlay::ShowWave()
{
    const int width = m_Settings.ScreenWidth > 0 ? m_Settings.ScreenWidth : 640;
    const int height = m_Settings.ScreenHeight > 0 ? m_Settings.ScreenHeight : 480;
    auto picture = SparePicture(m_WavePool);
    picture->SetSize(width, height);
    picture->DisplayAspect = -1;
    std::fill(picture->Pixels.begin(), picture->Pixels.end(), uint8_t{0});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->Pixels[static_cast<size_t>(y) * static_cast<size_t>(picture->Stride) + x * 4 + 3] = 255;
    const int channels = m_AudioChannels;
    const int laneHeight = height / channels;
    std::lock_guard guard(m_AudioLock);
    picture->Pts = m_ClockValid ? m_ClockBase : 0;
    for (int channel = 0; channel < channels; ++channel) {
        const int middle = laneHeight * channel + laneHeight / 2;
        int previous = middle;
        for (int x = 0; x < width; ++x) {
            const size_t back = static_cast<size_t>(width - x) * static_cast<size_t>(channels);
            const size_t index = (m_WaveIndex + kWaveSamples - back + static_cast<size_t>(channel)) % kWaveSamples;
            const int y = std::clamp(middle - m_WaveRing[index] * (laneHeight / 2) / 32768, 0, height - 1);
            for (int row = std::min(previous, y); row <= std::max(previous, y); ++row) {
                uint8_t* pixel = &picture->Pixels[static_cast<size_t>(row) * static_cast<size_t>(picture->Stride) + x * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
            }
            previous = y;
        }
    }
    if (m_Sink)
        m_Sink->ShowPicture(picture);
}

void TFFPlay::ReportPosition()
{
    if (m_ImageSequence)
        return;
    double clock = 0;
    if (m_VideoContext) {
        clock = VideoClock();
    } else {
        clock = AudioClock();
        if (std::isnan(clock))
            clock = static_cast<double>(m_StartTime) / AV_TIME_BASE;
    }
    int64_t position = std::llround(clock * 1e6) - m_StartTime;
    if (m_Duration != AV_NOPTS_VALUE && m_Duration > 0)
        position = std::min(position, m_Duration);
    position = std::max<int64_t>(position, 0);
    if (!m_PositionReported || std::llabs(position - m_LastPosition) > 10000) {
        m_PositionReported = true;
        m_LastPosition = position;
        if (m_Callbacks.Position)
            m_Callbacks.Position(position);
    }
    bool atEnd = m_Eof && !m_SeekRequest && m_AudioQueue.Count() == 0 && m_VideoQueue.Count() == 0;
    if (atEnd && m_VideoContext) {
        std::lock_guard guard(m_PictureLock);
        atEnd = m_VideoDrained && m_Pictures.empty();
    }
    if (atEnd && m_AudioContext && !m_VideoContext)
        atEnd = m_AudioDrained;
    if (atEnd && !m_EndReported.exchange(true) && m_Callbacks.End)
        m_Callbacks.End();
}

void TFFPlay::CurrentFrame(TBitmap24& bitmap)
{
    if (!m_VideoContext || m_OpenStatus != 1) {
        bitmap.SetSize(0, 0);
        return;
    }
    bitmap.SetSize(m_FrameWidth, m_FrameHeight);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memset(bitmap.Row(y), 0, static_cast<size_t>(bitmap.Stride()));
    std::shared_ptr<TVideoPicture> shown;
    {
        std::lock_guard guard(m_PictureLock);
        shown = m_Shown;
    }
    if (!shown)
        return;
    const int width = std::min(shown->Width, bitmap.Width());
    const int height = std::min(shown->Height, bitmap.Height());
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = shown->Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(shown->Stride);
        uint8_t* target = bitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            target[x * 3] = source[x * 4];
            target[x * 3 + 1] = source[x * 4 + 1];
            target[x * 3 + 2] = source[x * 4 + 2];
        }
    }
}

} // namespace tarnwick
