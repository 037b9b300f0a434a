// Decoding on the reading thread, and handing the frames to the stages that make the output streams.
#include "engine/common/TextRoutines.h"
#include "engine/conversion/Conversion.h"
#include "engine/ffmpeg/CodecLock.h"
#include "engine/ffmpeg/FFmpegLogger.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

void TConversion::DecodeAndDeliver(TInStream& in, const AVPacket* packet)
{
    if (in.Ended)
        return;
    if (in.Stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        DecodeSubtitle(in, packet);
        return;
    }
    if (packet && (packet->pts != AV_NOPTS_VALUE || packet->dts != AV_NOPTS_VALUE))
        in.LastPacketTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (packet && (packet->flags & AV_PKT_FLAG_CORRUPT))
        NoteDamage(in, TDamageKind::Repaired, in.LastPacketTime);
    int result = avcodec_send_packet(in.Decoder, packet);
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        const std::string message = FormatText("Error while decoding stream #%d.%d (%s)", in.File, in.Index,
                                               MediaTypeName(in.Stream->codecpar->codec_type).c_str());
        if (m_Options.ExitOnError)
            Refuse(message);
        NoteDamage(in, TDamageKind::Refused, in.LastPacketTime);
        if (m_Options.Verbose >= 0)
            FFLogger().Log(&m_Task, llVerbose, message);
        return;
    }
    const TCustomFFmpeg::TInputFile& file = *m_Inputs[static_cast<size_t>(in.File)];
    for (;;) {
        result = avcodec_receive_frame(in.Decoder, m_Frame.get());
        if (result == AVERROR(EAGAIN))
            return;
        if (result == AVERROR_EOF) {
            in.Ended = true;
            return;
        }
        if (result < 0) {
            if (m_Options.ExitOnError)
                Refuse(FormatText("Error while decoding stream #%d.%d (%s)", in.File, in.Index,
                                  MediaTypeName(in.Stream->codecpar->codec_type).c_str()));
            NoteDamage(in, TDamageKind::Refused, in.LastPacketTime);
            return;
        }
        if (m_Frame->decode_error_flags != 0 || (m_Frame->flags & AV_FRAME_FLAG_CORRUPT))
            NoteDamage(in, TDamageKind::Repaired, m_Frame->best_effort_timestamp);
        const int64_t time = OutputTime(in, m_Frame->best_effort_timestamp);
        const bool beforeStart = file.StartTime != 0 && time != AV_NOPTS_VALUE && time < SegmentOrigin();
        if (PastUsedEnd(in, time))
            in.PastEnd = true;
        else if (!beforeStart)
            DeliverFrame(in, m_Frame.get(), time);
        av_frame_unref(m_Frame.get());
    }
}

void TConversion::DeliverFrame(TInStream& in, AVFrame* frame, int64_t time)
{
    NoteReached(in.File, time);
    const bool video = in.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    const int64_t length = m_Inputs[static_cast<size_t>(in.File)]->Edits.Length;
    if (!video && length > 0 && time != AV_NOPTS_VALUE && frame->sample_rate > 0) {
        // Sound ends where the used part ends, to the sample.
        const int64_t room = av_rescale(SegmentOrigin() + length - time, frame->sample_rate, AV_TIME_BASE);
        frame->nb_samples = static_cast<int>(std::clamp<int64_t>(room, 0, frame->nb_samples));
    }
    int64_t contentEnd = AV_NOPTS_VALUE;
    if (time != AV_NOPTS_VALUE) {
        const int64_t lasts = video ? NominalLength(in.Stream, frame->pkt_duration, kMicroseconds)
                                    : NominalLength(in.Stream, frame->pkt_duration, kMicroseconds, frame->nb_samples,
                                                    frame->sample_rate);
        contentEnd = time + std::max<int64_t>(lasts, 0);
        if (length > 0)
            contentEnd = std::min(contentEnd, SegmentOrigin() + length);
    }
    const int index = static_cast<int>(&in - m_InStreams.data());
    TPictureJob pictures;
    for (TOutStream& out : m_OutStreams) {
        if (out.Source != index || out.Plan->Copy)
            continue;
        if (contentEnd != AV_NOPTS_VALUE)
            out.ContentEnd = std::max(out.ContentEnd == AV_NOPTS_VALUE ? contentEnd : out.ContentEnd, contentEnd);
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && out.Maker)
            pictures.Outputs.push_back(&out);
        else if (out.Plan->Type == AVMEDIA_TYPE_AUDIO && out.Maker && frame->nb_samples > 0)
            out.Maker->Post([this, &out, sound = SharedFrame(frame), time] {
                AudioOut(out, sound.get(), time);
                PublishReached(out);
            });
    }
    if (!video)
        return;
    pictures.Frame = SharedFrame(frame);
    pictures.Time = time;
    pictures.OwnTime = frame->best_effort_timestamp == AV_NOPTS_VALUE
                           ? AV_NOPTS_VALUE
                           : av_rescale_q(frame->best_effort_timestamp, in.Stream->time_base, kMicroseconds);
    pictures.File = in.File;
    pictures.Corrector = in.Corrector.get();
    pictures.SegmentTime = time == AV_NOPTS_VALUE ? INT64_MIN : time - SegmentOrigin();
    if (m_PictureStage)
        m_PictureStage->Post([this, job = std::move(pictures)] { ConvertPicture(job); });
    else
        ConvertPicture(pictures);
}

// ---- Subtitles -----------------------------------------------------------------

void TConversion::DecodeSubtitle(TInStream& in, const AVPacket* packet)
{
    if (packet == nullptr) {
        in.Ended = true;
        return;
    }
    AVSubtitle subtitle{};
    int got = 0;
    if (avcodec_decode_subtitle2(in.Decoder, &subtitle, &got, const_cast<AVPacket*>(packet)) < 0) {
        if (m_Options.ExitOnError)
            Refuse(FormatText("Error while decoding stream #%d.%d (%s)", in.File, in.Index, "Subtitle"));
        return;
    }
    if (!got)
        return;
    const int64_t time = subtitle.pts != AV_NOPTS_VALUE
                             ? SegmentOrigin() + subtitle.pts +
                                   m_Inputs[static_cast<size_t>(in.File)]->TimeOffset
                             : AV_NOPTS_VALUE;
    const int index = static_cast<int>(&in - m_InStreams.data());
    for (TOutStream& out : m_OutStreams)
        if (out.Source == index && !out.Plan->Copy && out.Plan->Type == AVMEDIA_TYPE_SUBTITLE &&
            !PastUsedEnd(in, time))
            SubtitleOut(out, subtitle, time);
    avsubtitle_free(&subtitle);
}

void TConversion::SubtitleOut(TOutStream& out, AVSubtitle& subtitle, int64_t outputTime)
{
    if (outputTime == AV_NOPTS_VALUE) {
        if (m_Options.ExitOnError)
            Refuse("Subtitle packets must have a pts");
        FFLogger().Log(&m_Task, llError, "Subtitle packets must have a pts");
        return;
    }
    if (outputTime >= RecordingLimit() || !out.Encoder)
        return;
    constexpr int kBufferSize = 1024 * 1024;
    std::vector<uint8_t> buffer(kBufferSize);
    // DVB subtitles are sent twice: once to show, once to clear.
    const bool dvb = out.Encoder->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const uint32_t start = subtitle.start_display_time, end = subtitle.end_display_time;
    subtitle.pts = outputTime + int64_t{start} * 1000;
    subtitle.end_display_time -= start;
    subtitle.start_display_time = 0;
    for (int pass = 0; pass < (dvb ? 2 : 1); ++pass) {
        if (pass == 1)
            subtitle.num_rects = 0;
        const int size = avcodec_encode_subtitle(out.Encoder, buffer.data(), kBufferSize, &subtitle);
        if (size < 0)
            Refuse("Subtitle encoding failed");
        TPacketPtr packet(av_packet_alloc());
        av_new_packet(packet.get(), size);
        std::memcpy(packet->data, buffer.data(), static_cast<size_t>(size));
        packet->pts = packet->dts = av_rescale_q(subtitle.pts, kMicroseconds, out.EncoderTimeBase);
        packet->duration = av_rescale_q(end - start, AVRational{1, 1000}, out.EncoderTimeBase);
        if (dvb)
            packet->pts += av_rescale_q(90 * (pass == 0 ? start : end), AVRational{1, 90000}, out.EncoderTimeBase);
        Write(out, packet.get(), out.EncoderTimeBase);
    }
    out.NextPts = av_rescale_q(outputTime + int64_t{end} * 1000, kMicroseconds, out.EncoderTimeBase);
}

// A segment's decoders hold their picture buffers until freed: a long join keeps only the current one's.
void TConversion::ReleaseDecoders(int file)
{
    std::lock_guard guard(CodecLock());
    for (TInStream& in : m_InStreams)
        if (in.File == file)
            avcodec_free_context(&in.Decoder);
}

} // namespace tarnwick
