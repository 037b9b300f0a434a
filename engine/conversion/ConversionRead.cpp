// The reading loop on the task's thread: which input to read next, the packets' time stamps, the limits,
// and what went wrong with each input.
#include "engine/common/TextRoutines.h"
#include "engine/conversion/Conversion.h"
#include "engine/ffmpeg/FFmpegLogger.h"

#include <chrono>
#include <cstdlib>
#include <thread>

extern "C" {
#include <libavutil/time.h>
}

namespace tarnwick {

void TConversion::Run()
{
    Prepare();
    while (!m_Task.BreakRequested()) {
        m_Task.WaitWhileSuspended();
        if (m_Task.BreakRequested() || LimitsReached())
            break;
        const int file = ChooseInput();
        if (file < 0)
            break;
        AVFormatContext* context = m_Inputs[static_cast<size_t>(file)]->Context;
        const int result = av_read_frame(context, m_Packet.get());
        if (result == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (result < 0) {
            if (result != AVERROR_EOF)
                m_Trouble[static_cast<size_t>(file)].ReadError = ErrorCodeText(result);
            if (EndInput(file))
                break;
            continue;
        }
        HandlePacket(file, m_Packet.get());
        av_packet_unref(m_Packet.get());
        if (UsedPartDone(file) && EndInput(file))
            break;
        if (av_gettime_relative() - m_LastReport > m_Task.ProgressInterval) {
            Report(false, m_Join ? m_Segment : file);
            m_LastReport = av_gettime_relative();
        }
    }
    Finish(false);
}

int TConversion::ChooseInput()
{
    if (m_Join)
        return m_Segment < static_cast<int>(m_Inputs.size()) ? m_Segment : -1;
    // The file whose stream is furthest behind on the output time line.
    int chosen = -1;
    int64_t earliest = INT64_MAX;
    for (const TOutStream& out : m_OutStreams) {
        if (out.Source < 0 || out.Plan->Type == AVMEDIA_TYPE_SUBTITLE) // sparse: they do not lead
            continue;
        const int file = m_InStreams[static_cast<size_t>(out.Source)].File;
        if (m_FileEnded[static_cast<size_t>(file)])
            continue;
        // With "isync" the reading follows the inputs' own clocks instead.
        const int64_t inputTime = m_InStreams[static_cast<size_t>(out.Source)].NextDts;
        const int64_t position = m_Options.InputSync ? (inputTime == AV_NOPTS_VALUE ? 0 : inputTime)
                                                     : out.Reached.load();
        if (position < earliest) {
            earliest = position;
            chosen = file;
        }
    }
    return chosen;
}

int64_t TConversion::RecordingLimit() const { return m_Options.RecordingTime; }

bool TConversion::LimitsReached()
{
    if (m_Options.MaxFileSize > 0 && m_Output.Context->pb) {
        std::lock_guard guard(m_MuxLock);
        if (avio_tell(m_Output.Context->pb) > m_Options.MaxFileSize)
            return true;
    }
    for (const TOutStream& out : m_OutStreams) {
        const int limit = out.Plan->Type == AVMEDIA_TYPE_VIDEO   ? m_Options.VideoFrames
                          : out.Plan->Type == AVMEDIA_TYPE_AUDIO ? m_Options.AudioFrames
                                                                 : INT32_MAX;
        // An encoder holds pictures back: what it was given counts, or reading would go on to the end.
        const int64_t done = out.Plan->Type == AVMEDIA_TYPE_VIDEO && out.Maker ? out.Pictures.load() : out.Frames.load();
        if (done >= limit)
            return true;
    }
    if (RecordingLimit() != INT64_MAX) {
        for (const TOutStream& out : m_OutStreams)
            if (out.Plan->Type != AVMEDIA_TYPE_SUBTITLE && out.Reached < RecordingLimit())
                return false;
        return true;
    }
    return false;
}

void TConversion::HandlePacket(int file, AVPacket* packet)
{
    const int index = m_FirstStream[static_cast<size_t>(file)] + packet->stream_index;
    if (packet->stream_index < 0 ||
        packet->stream_index >= static_cast<int>(m_Inputs[static_cast<size_t>(file)]->Context->nb_streams))
        return; // a stream the file did not have at set-up
    TInStream& in = m_InStreams[static_cast<size_t>(index)];
    if (m_Options.DoDump)
        av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet, m_Options.DoHexDump, in.Stream);
    if (!in.Used)
        return;
    const double scale = packet->stream_index < kMaxStreams
                             ? m_Inputs[static_cast<size_t>(file)]->TsScale[static_cast<size_t>(packet->stream_index)]
                             : 0;
    if (scale != 0) {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts = static_cast<int64_t>(static_cast<double>(packet->pts) * scale);
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts = static_cast<int64_t>(static_cast<double>(packet->dts) * scale);
    }
    FixDiscontinuity(in, packet);
    if (m_Options.ReadNativeRate)
        WaitForNativeRate(in, packet);
    for (TOutStream& out : m_OutStreams)
        if (out.Source == index && out.Plan->Copy)
            CopyPacket(out, in, packet);
    if (in.Decoder)
        DecodeAndDeliver(in, packet);
}

// A jump in the time stamps of a format that allows them (transport streams)
// moves the file's offset, so the time line goes on without a hole.
void TConversion::FixDiscontinuity(TInStream& in, AVPacket* packet)
{
    TCustomFFmpeg::TInputFile& file = *m_Inputs[static_cast<size_t>(in.File)];
    if (packet->dts == AV_NOPTS_VALUE)
        return;
    const int64_t dts = av_rescale_q(packet->dts, in.Stream->time_base, kMicroseconds);
    if (in.NextDts != AV_NOPTS_VALUE && (file.Context->iformat->flags & AVFMT_TS_DISCONT) &&
        !m_Options.CopyTimestamps) {
        const int64_t delta = dts - in.NextDts;
        if (std::llabs(delta) > static_cast<int64_t>(m_Options.DtsDeltaThreshold * AV_TIME_BASE)) {
            file.TimeOffset -= delta;
            if (m_Options.Verbose >= 3)
                FFLogger().Log(&m_Task, llVerbose,
                               FormatText("timestamp discontinuity %lld, new offset= %lld",
                                          static_cast<long long>(delta),
                                          static_cast<long long>(file.TimeOffset)));
        }
    }
    in.NextDts = dts + av_rescale_q(packet->duration, in.Stream->time_base, kMicroseconds);
}

// Reading no faster than the sound and picture play.
void TConversion::WaitForNativeRate(const TInStream& in, const AVPacket* packet)
{
    const int64_t time = OutputTime(in, packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts);
    if (time == AV_NOPTS_VALUE)
        return;
    const int64_t ahead = time - (av_gettime_relative() - m_StartClock);
    if (ahead > 1000)
        std::this_thread::sleep_for(std::chrono::microseconds(ahead));
}

// Microseconds on the output time line of a time stamp of the stream.
int64_t TConversion::OutputTime(const TInStream& in, int64_t pts) const
{
    if (pts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    const TCustomFFmpeg::TInputFile& file = *m_Inputs[static_cast<size_t>(in.File)];
    const int64_t inFile = av_rescale_q(pts, in.Stream->time_base, kMicroseconds) + file.TimeOffset;
    return SegmentOrigin() + inFile;
}

bool TConversion::PastUsedEnd(const TInStream& in, int64_t time) const
{
    const int64_t length = m_Inputs[static_cast<size_t>(in.File)]->Edits.Length;
    return length > 0 && time != AV_NOPTS_VALUE && time - SegmentOrigin() >= length;
}

// Every stream taken from the file has gone past the part in use: reading on would only be dropped.
bool TConversion::UsedPartDone(int file) const
{
    if (m_Inputs[static_cast<size_t>(file)]->Edits.Length <= 0 || m_FileEnded[static_cast<size_t>(file)])
        return false;
    bool any = false;
    for (const TInStream& in : m_InStreams) {
        if (in.File != file || !in.Used || in.Stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (!in.PastEnd && !in.Ended)
            return false;
        any = true;
    }
    return any;
}

bool TConversion::EndInput(int file)
{
    if (!m_FileEnded[static_cast<size_t>(file)])
        TellTrouble(file);
    m_FileEnded[static_cast<size_t>(file)] = true;
    if (m_Join) {
        EndSegment();
        return m_Segment >= static_cast<int>(m_Inputs.size());
    }
    return m_Options.Shortest;
}

// The latest content delivered from the file, for the texts about a file that ends early.
void TConversion::NoteReached(int file, int64_t outputTime)
{
    if (outputTime == AV_NOPTS_VALUE)
        return;
    int64_t& reached = m_Trouble[static_cast<size_t>(file)].Reached;
    reached = std::max(reached == AV_NOPTS_VALUE ? 0 : reached, outputTime - SegmentOrigin());
}

void TConversion::TDamage::Note(int64_t at)
{
    if (Count++ == 0 || at < From)
        From = at;
}

// pts: the damaged packet's or frame's own time in its stream's time base (for a refusal, the last packet
// the decoder was given), when known; else the damage is placed where the file's content has got to.
void TConversion::NoteDamage(const TInStream& in, TDamageKind kind, int64_t pts)
{
    TInputTrouble& trouble = m_Trouble[static_cast<size_t>(in.File)];
    const int64_t time = OutputTime(in, pts);
    const int64_t at = time != AV_NOPTS_VALUE              ? time - SegmentOrigin()
                       : trouble.Reached != AV_NOPTS_VALUE ? trouble.Reached
                                                           : 0;
    (kind == TDamageKind::Refused ? trouble.Refused : trouble.Repaired).Note(at);
}

void TConversion::TellTrouble(int file)
{
    const TInputTrouble& trouble = m_Trouble[static_cast<size_t>(file)];
    const TCustomFFmpeg::TInputFile& input = *m_Inputs[static_cast<size_t>(file)];
    const auto clock = [](int64_t microseconds) { return FormatTimeHMS(std::max<int64_t>(microseconds, 0) / 1000000); };
    const int64_t reached = trouble.Reached == AV_NOPTS_VALUE ? 0 : trouble.Reached;
    if (!trouble.ReadError.empty())
        m_Task.AddProblem(input.Name + ": reading stopped at " + clock(reached) + " (" + trouble.ReadError +
                          "); the rest of the file is left out.");
    if (trouble.Refused.Count > 0)
        m_Task.AddProblem(FormatText("%s: %d damaged %s from %s on could not be decoded and %s left out.",
                                     input.Name.c_str(), trouble.Refused.Count,
                                     trouble.Refused.Count == 1 ? "packet" : "packets",
                                     clock(trouble.Refused.From).c_str(),
                                     trouble.Refused.Count == 1 ? "was" : "were"));
    if (trouble.Repaired.Count > 0)
        m_Task.AddProblem(FormatText("%s: damaged data from %s on was decoded as well as it could be (%d %s).",
                                     input.Name.c_str(), clock(trouble.Repaired.From).c_str(), trouble.Repaired.Count,
                                     trouble.Repaired.Count == 1 ? "fault" : "faults"));
    // A file that ends well before its own length is short or damaged at its tail.
    constexpr int64_t kShortBy = 1000000;
    const int64_t expected = input.UsedDuration();
    if (m_Join && trouble.ReadError.empty() && expected > 0 && reached + kShortBy < expected)
        m_Task.AddProblem(input.Name + ": the file ends at " + clock(reached) + " of " + clock(expected) +
                          "; the rest is missing or damaged.");
}

// ---- The task's side -------------------------------------------------------------

void TCustomFFmpeg::RunConversion()
{
    TConversion conversion(*this);
    try {
        conversion.Run();
    } catch (...) {
        // The stages stop and the file is closed; a failed run's output goes when the files are released.
        try {
            conversion.Finish(true);
        } catch (...) {
        }
        throw;
    }
}

void TCustomFFmpeg::CloseCodecs() {}

} // namespace tarnwick
