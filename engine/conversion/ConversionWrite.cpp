// Encoding and writing (each video stream's encoding stage; the sound stages encode their own), the end of
// the run and its progress reports.
#include "engine/common/TextRoutines.h"
#include "engine/conversion/Conversion.h"
#include "engine/ffmpeg/FFmpegLogger.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/time.h>
}

namespace tarnwick {

// Feeds one frame to the stream's encoder and writes every packet it gives back. A null frame
// flushes the encoder, as Finish does at the end. Streams with Amr go through that object's
// SendFrame and ReceivePacket instead of avcodec, and write until ReceivePacket returns nonzero.
void TConversion::SendToEncoder(TOutStream& out, const AVFrame* frame)
{
    const bool video = out.Plan->Type == AVMEDIA_TYPE_VIDEO;
    const char* failure = video ? "Video encoding failed" : "Audio encoding failed";
    // EncoderFailed is set before refusing so that Finish neither sends held pictures nor flushes
    // an encoder that has already refused.
    const auto refuse = [&] {
        out.EncoderFailed = true;
        Refuse(failure);
    };
    TPacketPtr packet(av_packet_alloc());
    if (out.Amr) {
        if (out.Amr->SendFrame(frame) < 0)
            refuse();
        while (out.Amr->ReceivePacket(packet.get()) == 0) {
            Write(out, packet.get(), out.EncoderTimeBase);
            av_packet_unref(packet.get());
        }
        return;
    }
    // AVERROR_EOF from sending is let through because the encoder was flushed before; the packets
    // it still holds are drained by the loop below.
    int result = avcodec_send_frame(out.Encoder, frame);
    if (result < 0 && result != AVERROR_EOF)
        refuse();
    for (;;) {
        result = avcodec_receive_packet(out.Encoder, packet.get());
        // EAGAIN means the encoder wants more input, and EOF means a flush has been fully drained;
        // either way every packet ready so far has been written.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            refuse();
        size_t size = 0;
        // The quality side data starts with a little-endian 32-bit quality in lambda units;
        // dividing by FF_QP2LAMBDA (118) turns it into the quantizer shown as q=, e.g. 2950 gives
        // 25.
        if (const uint8_t* stats = av_packet_get_side_data(packet.get(), AV_PKT_DATA_QUALITY_STATS, &size);
            stats && size >= 4)
            out.Quality = static_cast<float>(AV_RL32(stats)) / FF_QP2LAMBDA;
        // The pass log gets the encoder's statistics text once per packet, and only when a log
        // file is open.
        WriteTwoPassStatistics(out);
        Write(out, packet.get(), out.EncoderTimeBase);
        av_packet_unref(packet.get());
    }
}

void TConversion::WriteTwoPassStatistics(TOutStream& out)
{
    if (out.PassLog && out.Encoder && out.Encoder->stats_out)
        std::fputs(out.Encoder->stats_out, out.PassLog);
}

// Several stages write: the muxer takes one packet at a time.
void TConversion::Write(TOutStream& out, AVPacket* packet, AVRational timeBase)
{
    // Bytes and Frames are counted before the bitstream filters, so they count the encoder's or
    // reader's packets rather than the filtered ones.
    packet->stream_index = out.Stream->index;
    av_packet_rescale_ts(packet, timeBase, out.Stream->time_base);
    out.Bytes += packet->size;
    ++out.Frames;
    // The filters run in order, each taking the packet the previous one gave back.
    for (AVBSFContext* filter : out.Filters) {
        if (av_bsf_send_packet(filter, packet) < 0 || av_bsf_receive_packet(filter, packet) < 0) {
            const std::string message = FormatText("%s failed for stream %d, codec %s", filter->filter->name,
                                                   out.Stream->index,
                                                   out.Plan->Copy ? "copy" : out.Plan->Encoder.Name.c_str());
            // With ExitOnError a filter failure stops the run; otherwise the packet is logged and
            // dropped, and the run goes on.
            if (m_Options.ExitOnError)
                Refuse(message);
            FFLogger().Log(&m_Task, llError, message);
            return;
        }
    }
    // Report reads the output size under the same lock, so it never reads while a packet is being
    // written.
    std::lock_guard guard(m_MuxLock);
    if (const int result = av_interleaved_write_frame(m_Output.Context, packet); result < 0)
        Refuse(ErrorText("av_interleaved_write_frame()", result));
}

// Gives the microsecond time at which the stream's next frame starts. Encoded video counts NextPts
// in picture slots at the frame rate: at 25 fps, 50 gives 2,000,000. Audio counts in the encoder
// time base, with 1/1 used while that has no numerator.
int64_t TConversion::NextTime(const TOutStream& out) const
{
    if (out.Plan->Type == AVMEDIA_TYPE_AUDIO)
        return av_rescale_q(out.NextPts, out.EncoderTimeBase.num ? out.EncoderTimeBase : AVRational{1, 1},
                            kMicroseconds);
    if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && !out.Plan->Copy)
        return av_rescale_q(out.NextPts, av_inv_q(out.Plan->FrameRate), kMicroseconds);
    return av_rescale_q(out.NextPts, out.EncoderTimeBase, kMicroseconds);
}

// The picture stage first: it hands work to the encoding stages.
void TConversion::DrainStages(bool rethrow)
{
    // The order matters: draining an encoding stage before the picture stage would let the picture
    // stage post more work to it afterwards.
    std::vector<TStageThread*> stages{m_PictureStage.get()};
    for (TOutStream& out : m_OutStreams)
        stages.push_back(out.Encoding.get());
    for (const auto& stage : m_SoundStages)
        stages.push_back(stage.get());
    // Finish passes rethrow as !failing, so a failing run settles the stages instead of draining
    // them.
    for (TStageThread* stage : stages) {
        if (stage && rethrow)
            stage->Drain();
        else if (stage)
            stage->Settle();
    }
}

void TConversion::LogStageCosts()
{
    // Reading and decoding are timed as the calling thread's processor time since
    // m_ReadingCpuStart.
    double pictures = m_PictureStage ? m_PictureStage->CpuSeconds() : 0, encoding = 0, sound = 0;
    for (const TOutStream& out : m_OutStreams)
        encoding += out.Encoding ? out.Encoding->CpuSeconds() : 0;
    for (const auto& stage : m_SoundStages)
        sound += stage->CpuSeconds();
    FFLogger().Log(&m_Task, llVerbose,
                   FormatText("Processor time by stage: reading and decoding %.2f s, pictures %.2f s, video "
                              "encoding and writing %.2f s, sound %.2f s",
                              TStageThread::CallerCpuSeconds() - m_ReadingCpuStart, pictures, encoding, sound));
}

// Does nothing when already finished or when no header was written. It drains the stages, sends
// the held pictures, queued sound and a flush to each encoder, then writes chapters, the trailer
// and the last report.
void TConversion::Finish(bool failing)
{
    if (m_Finished || !m_Output.HeaderWritten)
        return;
    // Decoders and video graphs are flushed only on a normal run that is not a join and was not
    // stopped.
    if (!failing && !m_Task.BreakRequested() && !m_Join) {
        for (TInStream& in : m_InStreams)
            if (in.Decoder && in.Used)
                DecodeAndDeliver(in, nullptr);
        for (TOutStream& out : m_OutStreams)
            if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && out.Maker)
                out.Maker->Post([this, &out] {
                    FlushVideoGraph(out);
                    PublishReached(out);
                });
    }
    // The stages are drained before the encoders are flushed, so every posted picture reaches its
    // encoder before the null frame.
    DrainStages(!failing);
    m_Finished = true;
    LogStageCosts();
    for (TOutStream& out : m_OutStreams) {
        if (out.Plan->Copy)
            continue;
        if (!out.EncoderFailed)
            SendHeldPictures(out);
        if (out.Fifo)
            EncodeQueuedAudio(out, true);
        // x264 waits forever on its own threads when flushed after a refusal.
        if ((out.Encoder || out.Amr) && out.Plan->Type != AVMEDIA_TYPE_SUBTITLE && !out.EncoderFailed)
            SendToEncoder(out, nullptr);
    }
    // Chapters are set before the trailer is written; a false result from SetJoinChapters is
    // refused as an allocation failure.
    if (WantsJoinChapters() && !SetJoinChapters(m_Output.Context, JoinChapters(true)))
        Refuse("av_mallocz fail");
    if (const int result = av_write_trailer(m_Output.Context); result < 0)
        Refuse(ErrorText("av_write_trailer()", result));
    m_Output.TrailerWritten = true;
    // The last report carries file index -1, so it has no file start or length.
    Report(true, -1);
}

// Builds a progress report and a text line. The first video stream in m_OutStreams supplies the
// frame count, speed and quality.
void TConversion::Report(bool last, int fileIndex)
{
    const TOutStream* video = nullptr;
    for (const TOutStream& out : m_OutStreams)
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && !video)
            video = &out;
    if (video && video->Frames == 0 && !last)
        return; // nothing to tell before the first picture

    TProgressReport report;
    report.FileIndex = fileIndex;
    report.FileCount = static_cast<int>(m_Inputs.size());
    if (fileIndex >= 0 && fileIndex < report.FileCount) {
        report.FileStart = m_Join ? m_SegmentStart : 0;
        report.FileLength = m_Inputs[static_cast<size_t>(fileIndex)]->UsedDuration();
    }
    // avio_size is negative when the output cannot tell its size, such as a pipe; the write
    // position is used instead.
    if (AVIOContext* io = m_Output.Context->pb) {
        std::lock_guard guard(m_MuxLock);
        const int64_t size = avio_size(io);
        report.CurrentSize = size >= 0 ? size : avio_tell(io);
    }
    // The time every stream has reached; never less than reported before.
    int64_t reached = INT64_MAX;
    // Subtitles are left out; with no other streams the time is 0, and m_ReportedTime keeps it
    // from going backwards.
    for (const TOutStream& out : m_OutStreams)
        if (out.Plan->Type != AVMEDIA_TYPE_SUBTITLE)
            reached = std::min(reached, out.Reached.load());
    if (reached == INT64_MAX)
        reached = 0;
    reached = m_ReportedTime = std::max(m_ReportedTime, reached);
    // The 0.01 s floor keeps the bit rate finite: 1,000,000 bytes at 8 s gives 1000 kbit/s.
    const double seconds = std::max(static_cast<double>(reached) / AV_TIME_BASE, 0.01);
    report.TotalDuration = RecordingLimit() != INT64_MAX ? RecordingLimit() : m_Task.TotalDuration();
    report.CurrentDuration = static_cast<int64_t>(seconds * AV_TIME_BASE);
    if (report.TotalDuration > 0)
        report.CurrentDuration = std::min(report.CurrentDuration, report.TotalDuration);
    report.BitRate = static_cast<float>(static_cast<double>(report.CurrentSize) * 8 / seconds / 1000);

    std::string line;
    if (video) {
        report.FrameNumber = static_cast<int>(video->Frames);
        const double elapsed = static_cast<double>(av_gettime_relative() - m_StartClock) / AV_TIME_BASE;
        // Speed is shown only after one second of wall time and is rounded: 250 frames in 10 s
        // gives 25.
        report.FPS = elapsed > 1 ? static_cast<int>(static_cast<double>(video->Frames) / elapsed + 0.5) : 0;
        report.Quality = video->Plan->Copy ? -1.0f : video->Quality.load();
        line = FormatText("frame=%5d fps=%3d q=%3.1f %s", report.FrameNumber, report.FPS,
                          static_cast<double>(report.Quality), last ? "L" : "");
    }
    line += FormatText("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                       static_cast<double>(report.CurrentSize) / 1024, seconds, static_cast<double>(report.BitRate));
    if (const int duplicated = m_Duplicated, dropped = m_Dropped; duplicated || dropped)
        line += FormatText(" dup=%d drop=%d", duplicated, dropped);
    if (m_Task.ProgressCallback) {
        // With a callback the line is logged only when a duplicate or drop happened since the last
        // report; exchange clears that flag.
        if (m_DupDropSinceReport.exchange(false) && m_Options.Verbose >= 0)
            FFLogger().Log(&m_Task, llVerbose, line);
        m_Task.ProgressCallback(report);
    } else if (m_Options.Verbose >= 0) {
        FFLogger().Log(&m_Task, llVerbose, line);
    }
    if (last && m_Options.Verbose >= 0) {
        double videoBytes = 0, audioBytes = 0, headerBytes = 0;
        for (const TOutStream& out : m_OutStreams) {
            (out.Plan->Type == AVMEDIA_TYPE_VIDEO ? videoBytes : audioBytes) += static_cast<double>(out.Bytes);
            headerBytes += out.Stream->codecpar->extradata_size;
        }
        // Overhead is the file size beyond the streams' bytes: a 1,030,000-byte file with a
        // 1,000,000-byte payload gives 3%.
        const double payload = videoBytes + audioBytes + headerBytes;
        FFLogger().Log(&m_Task, llVerbose,
                       FormatText("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
                                  videoBytes / 1024, audioBytes / 1024, headerBytes / 1024,
                                  payload > 0 ? (static_cast<double>(report.CurrentSize) - payload) * 100 / payload
                                              : 0.0));
    }
}

} // namespace tarnwick
