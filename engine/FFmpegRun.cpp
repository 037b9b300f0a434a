// The run of a task: read, decode, keep the streams on one output time line,
// encode and write; in join mode the inputs follow one another.
#include "engine/Chapters.h"
#include "engine/CodecLock.h"
#include "engine/FFmpegException.h"
#include "engine/FFmpegFiles.h"
#include "engine/FFmpegLogger.h"
#include "engine/PictureFit.h"
#include "engine/TextRoutines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <cmath>
#include <thread>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tarnwick {

namespace {

// The microsecond time base, 1/AV_TIME_BASE. It is the unit of every output-time-line value in
// this file, such as OutputTime, ContentEnd, SegmentStart and the recording limit.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
// EncodeQueuedAudio keeps kJoinAudioLag × the output rate in the FIFO until it drains. At 48 kHz
// that is 96000 samples, which FitAudio can still trim when the segment ends.
constexpr int64_t kJoinAudioLag = 2; // seconds of sound held back so a segment's end can still be cut

// Every refusal throws FFmpegException. RunConversion catches it, tries to finish the file, and
// throws it again.
[[noreturn]] void Refuse(const std::string& message) { throw FFmpegException(message); }

// Frees an AVFrame and its buffers when the owning pointer goes.
struct TFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;
struct TPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;

// Returns an empty owned frame. It holds a null pointer if av_frame_alloc failed.
TFramePtr NewFrame() { return TFramePtr(av_frame_alloc()); }

// Scales decoded samples in place: 256 leaves them unchanged.
void ApplyVolume(AVFrame* frame, int volume)
{
    // A volume of 256 is unity gain, so the samples are not touched.
    if (volume == 256)
        return;
    // Planar formats keep one channel per plane, so each plane holds nb_samples values. Packed
    // formats interleave all channels in plane 0, which then holds nb_samples × channels values.
    // For example, packed stereo with 1024 samples is one pass over 2048 values.
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
    const int planes = planar ? frame->ch_layout.nb_channels : 1;
    const int count = frame->nb_samples * (planar ? 1 : frame->ch_layout.nb_channels);
    for (int p = 0; p < planes; ++p) {
        // The switch is on the packed equivalent, so planar and packed forms of one sample type
        // share a case. Formats not listed, such as unsigned 8-bit, are left unchanged.
        switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame->format))) {
        case AV_SAMPLE_FMT_S16: {
            // Fixed-point gain: adding 128 rounds before the shift by 8 divides by 256. For
            // example, volume 512 turns 20000 into 40000, which is clamped to 32767.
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
            // The samples are widened to 64 bits so the product cannot overflow before it is
            // clamped to the 32-bit range.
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

// Where a decoded frame's content ends on the output time line.
int64_t ContentEndOf(const AVFrame* frame, const AVStream* stream, int64_t outputTime)
{
    if (outputTime == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    // Audio content lasts nb_samples at the frame's rate. For example, 1024 samples at 48000 Hz
    // give 21333 µs.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0)
        return outputTime + av_rescale(frame->nb_samples, AV_TIME_BASE, frame->sample_rate);
    // Video uses the packet duration. If that is missing or zero, one frame at the stream's
    // r_frame_rate is used instead: 40000 µs at 25 fps.
    int64_t duration = av_rescale_q(frame->pkt_duration, stream->time_base, kMicroseconds);
    if (duration <= 0 && stream->r_frame_rate.num > 0)
        duration = av_rescale_q(1, av_inv_q(stream->r_frame_rate), kMicroseconds);
    return outputTime + std::max<int64_t>(duration, 0);
}

} // namespace

// One run of a task. Owns the codecs, scalers and buffers it makes; the
// task owns the files.
class TConversion {
public:
    explicit TConversion(TCustomFFmpeg& task);
    ~TConversion();
    TConversion(const TConversion&) = delete;
    TConversion& operator=(const TConversion&) = delete;

    void Prepare();
    void Run();
    // Drains the encoders and writes the trailer; safe to call after an error.
    void Finish();

private:
    // One stream of one input file. m_InStreams holds them flat, file after file, and
    // m_FirstStream[File] + Index finds one.
    struct TInStream {
        int File = 0;
        int Index = 0;
        AVStream* Stream = nullptr;
        AVCodecContext* Decoder = nullptr;
        // Set by MapSegment while some output stream takes this stream in the current segment.
        // HandlePacket drops packets of streams without it.
        bool Used = false;
        // Set when the decoder reports end of file after a drain. Later calls to DecodeAndDeliver
        // for the stream do nothing.
        bool Ended = false;
        bool PastEnd = false; // a frame at or past the end of the input's used length came
        int64_t NextDts = AV_NOPTS_VALUE; // microseconds, where the next packet should start
    };
    // The state of one output stream across the whole run. In join mode it is fed by a different
    // input stream in each segment.
    struct TOutStream {
        TOutputStreamPlan* Plan = nullptr;
        AVStream* Stream = nullptr;
        AVCodecContext* Encoder = nullptr; // opened here; the plan owns it
        // When set, audio goes to this encoder instead of a library codec context, as mono S16 at
        // TAmrNbEncoder::kSampleRate.
        std::unique_ptr<TAmrNbEncoder> Amr;
        // The time base of the timestamps handed to Write from the encoder side. For copied
        // streams it is the source stream's time base.
        AVRational EncoderTimeBase{1, 1};
        int64_t NextPts = 0; // frames (video) or samples (audio) on the output time line
        int64_t Frames = 0;  // frames handed to the muxer
        // Packet bytes counted before bitstream filters. They are summed per media type in the
        // final report.
        int64_t Bytes = 0;
        // The last quantizer value read from the encoder's quality side data; -1 until one
        // arrives.
        float Quality = -1.0f;
        int Source = -1;     // input stream of the current segment, -1 = none
        bool SegmentStarted = false;
        int64_t ContentEnd = AV_NOPTS_VALUE; // microseconds: where the segment's own content ends
        int64_t LastDts = AV_NOPTS_VALUE;    // copied packets of a join: the last one written
        // Video
        AVFilterGraph* Graph = nullptr;
        AVFilterContext* GraphSource = nullptr;
        AVFilterContext* GraphSink = nullptr;
        // What the current filter graph was built for. A frame that differs in any of these values
        // makes FilterVideo rebuild the graph.
        int GraphWidth = 0, GraphHeight = 0, GraphFormat = -1, GraphInput = -1;
        // A reference to the last picture sent to the encoder. It is repeated for duplicates and
        // for padding.
        TFramePtr LastPicture;
        // Audio
        SwrContext* Resampler = nullptr;
        AVChannelLayout ResamplerLayout{};
        // The input the resampler was built for. ConfigureResampler rebuilds it only when a
        // frame's rate, format or layout changes.
        int ResamplerRate = 0, ResamplerFormat = -1;
        // Converted samples waiting to fill whole encoder frames. It exists only for encoded
        // audio, and AudioOut does nothing without it.
        AVAudioFifo* Fifo = nullptr;
        // The pts of the next frame handed to the encoder, in samples. It includes the silence
        // used to pad a short last frame.
        int64_t EncodedSamples = 0;
        // Bitstream filters, applied one after another in Write.
        std::vector<AVBSFContext*> Filters;
        FILE* PassLog = nullptr; // first-pass statistics
    };

    void BuildStreams();
    void MapSegment(int segment);
    int BestInputStream(int file, AVMediaType type) const;
    void OpenDecoders();
    void OpenEncoders();
    void PrepareTwoPass(TOutStream& out, int index);
    void WriteTwoPassStatistics(TOutStream& out);
    void CopyMetadata();
    void CopyChapters();
    void FixDiscontinuity(TInStream& in, AVPacket* packet);
    void WaitForNativeRate(const TInStream& in, const AVPacket* packet);
    void WriteHeaders();
    void LogStreamMapping();
    int ChooseInput();
    // After the last packet of an input, or when the part of it in use is done: true ends the run.
    bool EndInput(int file);
    bool UsedPartDone(int file) const;
    // The output time where the current input's content begins. In join mode that is the segment
    // start; otherwise it is 0, since all files share one origin.
    int64_t SegmentOrigin() const { return m_Join ? m_SegmentStart : 0; }
    bool PastUsedEnd(const TInStream& in, int64_t time) const;
    void EndSegment();
    int64_t CurrentSegmentEnd(bool stopped) const;
    bool WantsJoinChapters() const;
    std::vector<TJoinChapter> JoinChapters(bool final) const;
    bool LimitsReached() const;

    void HandlePacket(int file, AVPacket* packet);
    void DecodeAndDeliver(TInStream& in, const AVPacket* packet);
    // A decoded frame in the part of its input in use: to the output streams it feeds.
    void DeliverFrame(TInStream& in, AVFrame* frame, int64_t time);
    void CopyPacket(TOutStream& out, TInStream& in, const AVPacket* packet);
    void KeepCopiedPacketInLine(TOutStream& out, const TInStream& in, AVPacket* packet);
    int64_t OutputTime(const TInStream& in, int64_t pts) const; // microseconds, or AV_NOPTS_VALUE
    void DecodeSubtitle(TInStream& in, const AVPacket* packet);
    void SubtitleOut(TOutStream& out, AVSubtitle& subtitle, int64_t outputTime);
    void VideoOut(TOutStream& out, AVFrame* frame, int64_t outputTime);
    void FilterVideo(TOutStream& out, AVFrame* frame);
    std::string VideoChain(const TOutStream& out, const AVFrame* frame) const;
    void ConfigureVideoGraph(TOutStream& out, const AVFrame* frame);
    void EmitVideo(TOutStream& out, const AVFrame* picture, int64_t outputTime);
    void EncodeVideoFrame(TOutStream& out, const AVFrame* picture);
    void PadVideo(TOutStream& out, int64_t untilMicroseconds);
    void AudioOut(TOutStream& out, AVFrame* frame, int64_t outputTime);
    void ConfigureResampler(TOutStream& out, const AVFrame* frame);
    void QueueSilence(TOutStream& out, int64_t samples);
    void FitAudio(TOutStream& out, int64_t untilMicroseconds);
    void EncodeQueuedAudio(TOutStream& out, bool draining);
    void SendToEncoder(TOutStream& out, const AVFrame* frame);
    void Write(TOutStream& out, AVPacket* packet, AVRational timeBase);
    void Report(bool last, int fileIndex);
    int64_t OutputPosition(const TOutStream& out) const; // microseconds written
    int64_t RecordingLimit() const;

    TCustomFFmpeg& m_Task;
    const TOptionState& m_Options;
    std::vector<std::unique_ptr<TCustomFFmpeg::TInputFile>>& m_Inputs;
    TCustomFFmpeg::TOutputFile& m_Output;
    std::vector<TInStream> m_InStreams;
    // The flat index of each input file's first stream, filled in by BuildStreams.
    std::vector<int> m_FirstStream; // per input file
    // Set by EndInput. ChooseInput skips ended files, and UsedPartDone stops checking them.
    std::vector<bool> m_FileEnded;
    // What went wrong with each input without stopping the run, told when it ends.
    struct TInputTrouble {
        std::string ReadError;
        int Damaged = 0;                   // packets the decoders refused
        int64_t DamagedFrom = AV_NOPTS_VALUE; // microseconds into the part in use
        int Faulty = 0;                    // damaged packets and frames that were decoded as well as possible
        int64_t FaultyFrom = AV_NOPTS_VALUE;
        int64_t Reached = AV_NOPTS_VALUE;  // the latest frame delivered, microseconds into the part in use
    };
    std::vector<TInputTrouble> m_Trouble;
    void NoteDamage(const TInStream& in);
    void NoteFault(const TInStream& in, int64_t pts);
    void ReleaseDecoders(int file);
    void TellTrouble(int file);
    std::vector<TOutStream> m_OutStreams;
    bool m_Join = false;
    int m_Segment = 0;
    int64_t m_SegmentStart = 0; // microseconds on the output time line
    std::vector<int64_t> m_SegmentEnds; // of the segments done
    // Taken at the end of Prepare. It is the wall-clock base for native-rate reading and for the
    // reported frames per second.
    int64_t m_StartClock = 0;
    int64_t m_LastReport = 0;
    // The highest time reported so far. It keeps the progress time from ever going back.
    int64_t m_ReportedTime = 0;
    int m_Duplicated = 0, m_Dropped = 0;
    bool m_DupDropSinceReport = false;
    bool m_Finished = false;
    // One packet and one frame are reused for every read and decode. Each is unreferenced after
    // use, so it never holds data between turns.
    TPacketPtr m_Packet{av_packet_alloc()};
    TFramePtr m_Frame = NewFrame();
};

// Only the first output file is converted. The task keeps the files open and owns them.
TConversion::TConversion(TCustomFFmpeg& task)
    : m_Task(task), m_Options(task.Options()), m_Inputs(task.m_Inputs), m_Output(*task.m_Outputs.front()),
      m_Join(task.m_JoinMode)
{
}

TConversion::~TConversion()
{
    // Decoder contexts are freed under the codec lock, as the lock's rule requires for closing
    // codecs.
    std::lock_guard guard(CodecLock());
    for (TInStream& in : m_InStreams)
        avcodec_free_context(&in.Decoder);
    for (TOutStream& out : m_OutStreams) {
        // Encoder contexts are closed but not freed here, because the plan owns them.
        if (out.Encoder)
            avcodec_close(out.Encoder);
        avfilter_graph_free(&out.Graph);
        swr_free(&out.Resampler);
        av_channel_layout_uninit(&out.ResamplerLayout);
        if (out.Fifo)
            av_audio_fifo_free(out.Fifo);
        for (AVBSFContext*& filter : out.Filters)
            av_bsf_free(&filter);
        if (out.PassLog)
            std::fclose(out.PassLog);
        // stats_in was filled by av_strdup in PrepareTwoPass for a pass-2 encode.
        if (out.Encoder)
            av_freep(&out.Encoder->stats_in);
    }
}

// ---- Set-up ------------------------------------------------------------------

void TConversion::Prepare()
{
    // The order matters. BuildStreams fills the tables that MapSegment reads. Decoders open before
    // encoders because a subtitle encoder copies its header from its decoder. Metadata and
    // chapters must be in place before the header is written.
    BuildStreams();
    MapSegment(0);
    OpenDecoders();
    OpenEncoders();
    CopyMetadata();
    CopyChapters();
    WriteHeaders();
    LogStreamMapping();
    // Progress reports, native-rate pacing and frames per second are all measured from this point.
    m_StartClock = m_LastReport = av_gettime_relative();
}

void TConversion::BuildStreams()
{
    for (size_t f = 0; f < m_Inputs.size(); ++f) {
        // For example, file 0 with three streams and file 1 with two give m_FirstStream {0, 3}, so
        // stream #1.1 is flat index 4.
        m_FirstStream.push_back(static_cast<int>(m_InStreams.size()));
        AVFormatContext* context = m_Inputs[f]->Context;
        for (unsigned i = 0; i < context->nb_streams; ++i)
            m_InStreams.push_back({static_cast<int>(f), static_cast<int>(i), context->streams[i]});
    }
    m_FileEnded.assign(m_Inputs.size(), false);
    m_Trouble.assign(m_Inputs.size(), {});
    if (m_Output.Streams.empty())
        Refuse("Output file #0 does not contain any stream");
    const std::vector<TStreamMap>& maps = m_Options.StreamMaps;
    // Maps are positional: map o feeds output stream o, so either there are none or exactly one
    // per output stream.
    if (!maps.empty() && maps.size() != m_Output.Streams.size())
        Refuse("Number of stream maps must match number of output streams");
    for (const TStreamMap& map : maps) {
        // Each map's stream and its sync stream must both name an existing file and stream, or the
        // run is refused before anything opens.
        if (map.File < 0 || map.File >= static_cast<int>(m_Inputs.size()) || map.Stream < 0 ||
            map.Stream >= static_cast<int>(m_Inputs[static_cast<size_t>(map.File)]->Context->nb_streams))
            Refuse(FormatText("Could not find input stream #%d.%d", map.File, map.Stream));
        if (map.SyncFile < 0 || map.SyncFile >= static_cast<int>(m_Inputs.size()) || map.SyncStream < 0 ||
            map.SyncStream >=
                static_cast<int>(m_Inputs[static_cast<size_t>(map.SyncFile)]->Context->nb_streams))
            Refuse(FormatText("Could not find sync stream #%d.%d", map.SyncFile, map.SyncStream));
    }
    for (auto& plan : m_Output.Streams) {
        TOutStream out;
        out.Plan = plan.get();
        out.Stream = plan->Stream;
        out.Encoder = plan->EncoderContext;
        if (plan->Encoder.OwnAmrNb) {
            out.Amr = std::make_unique<TAmrNbEncoder>(static_cast<int>(plan->Stream->codecpar->bit_rate));
            out.EncoderTimeBase = {1, TAmrNbEncoder::kSampleRate};
        }
        for (const std::string& text : plan->BitstreamFilters) {
            // The text is parsed as a filter list. It is refused only when parsing fails and the
            // part before the first '=' (searched from index 1) names no known filter.
            const auto equals = text.find('=', 1);
            const std::string name = text.substr(0, equals);
            AVBSFContext* filter = nullptr;
            if (av_bsf_list_parse_str(text.c_str(), &filter) < 0 && av_bsf_get_by_name(name.c_str()) == nullptr)
                Refuse("Unknown bitstream filter " + text);
            out.Filters.push_back(filter);
        }
        m_OutStreams.push_back(std::move(out));
    }
}

int TConversion::BestInputStream(int file, AVMediaType type) const
{
    AVFormatContext* context = m_Inputs[static_cast<size_t>(file)]->Context;
    const int best = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    // Returns -1 when the file has no stream of the type, or when the library's choice is
    // discarded. Otherwise it returns the flat index.
    if (best < 0 || context->streams[best]->discard == AVDISCARD_ALL)
        return -1;
    return m_FirstStream[static_cast<size_t>(file)] + best;
}

// Chooses each output stream's source for a segment (join mode: one input
// file; otherwise all files at once).
void TConversion::MapSegment(int segment)
{
    // Used is cleared first, so only this segment's sources accept packets in HandlePacket.
    for (TInStream& in : m_InStreams)
        in.Used = false;
    for (size_t o = 0; o < m_OutStreams.size(); ++o) {
        TOutStream& out = m_OutStreams[o];
        const AVMediaType type = out.Plan->Type;
        int source = -1;
        // Explicit stream maps apply only outside join mode. In a join, every segment picks from
        // its own file.
        if (!m_Options.StreamMaps.empty() && !m_Join) {
            const TStreamMap& map = m_Options.StreamMaps[o];
            source = m_FirstStream[static_cast<size_t>(map.File)] + map.Stream;
            const AVMediaType sourceType = m_InStreams[static_cast<size_t>(source)].Stream->codecpar->codec_type;
            if (sourceType != type)
                Refuse(FormatText("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", map.File,
                                  map.Stream, MediaTypeName(sourceType).c_str(), 0, static_cast<int>(o),
                                  MediaTypeName(type).c_str()));
        } else if (m_Join) {
            // In a join, the output takes the segment file's best stream of its type, which may be
            // -1. For example, a file without sound leaves the audio output without a source, and
            // EndSegment fills that segment with silence through FitAudio.
            source = BestInputStream(segment, type);
        } else {
            // Without maps, each output takes the best stream of its type from the first file
            // whose best stream is not already taken by an earlier output. With two video outputs
            // and two video files, output 0 reads file 0 and output 1 reads file 1.
            for (size_t f = 0; f < m_Inputs.size() && source < 0; ++f) {
                const int candidate = BestInputStream(static_cast<int>(f), type);
                if (candidate >= 0 && !m_InStreams[static_cast<size_t>(candidate)].Used)
                    source = candidate;
            }
            if (source < 0)
                Refuse(FormatText("Could not find input stream matching output stream #%d.%d (%s)", 0,
                                  static_cast<int>(o), MediaTypeName(type).c_str()));
        }
        out.Source = source;
        // Clearing SegmentStarted makes AudioOut place the first sound of the segment by adding
        // silence or cutting, not by slow drift compensation.
        out.SegmentStarted = false;
        if (source >= 0)
            m_InStreams[static_cast<size_t>(source)].Used = true;
    }
}

void TConversion::OpenDecoders()
{
    // In join mode every file's chosen streams are decoded in turn.
    std::vector<int> needed;
    // In a join, every segment is mapped in turn to collect all the sources that will ever be
    // decoded. The mapping of segment 0 is then restored.
    for (int segment = 0; segment < (m_Join ? static_cast<int>(m_Inputs.size()) : 1); ++segment) {
        if (m_Join)
            MapSegment(segment);
        for (const TOutStream& out : m_OutStreams)
            if (out.Source >= 0 && !out.Plan->Copy)
                needed.push_back(out.Source);
    }
    MapSegment(0);
    std::lock_guard guard(CodecLock());
    for (const int index : needed) {
        TInStream& in = m_InStreams[static_cast<size_t>(index)];
        // A stream that feeds several outputs or segments is opened once.
        if (in.Decoder)
            continue;
        const TCustomFFmpeg::TInputFile& file = *m_Inputs[static_cast<size_t>(in.File)];
        const AVMediaType type = in.Stream->codecpar->codec_type;
        // A forced decoder name is chosen per media type. Any type that is neither video nor audio
        // uses the subtitle name.
        const std::string& forced = type == AVMEDIA_TYPE_VIDEO   ? file.VideoDecoder
                                    : type == AVMEDIA_TYPE_AUDIO ? file.AudioDecoder
                                                                 : file.SubtitleDecoder;
        const AVCodec* codec = forced.empty() ? avcodec_find_decoder(in.Stream->codecpar->codec_id)
                                              : avcodec_find_decoder_by_name(forced.c_str());
        const std::string where =
            FormatText("input stream #%d.%d (%s)", in.File, in.Index, MediaTypeName(type).c_str());
        if (codec == nullptr)
            Refuse(FormatText("Decoder (codec id %d) not found for ", in.Stream->codecpar->codec_id) + where);
        in.Decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(in.Decoder, in.Stream->codecpar);
        // pkt_timebase tells the decoder the unit of the packet timestamps it receives, so
        // best_effort_timestamp comes back in the stream's time base.
        in.Decoder->pkt_timebase = in.Stream->time_base;
        // A thread count of 0 lets the library choose how many threads to use.
        in.Decoder->thread_count = 0;
        if (avcodec_open2(in.Decoder, codec, nullptr) < 0)
            Refuse("Error while opening decoder for " + where);
    }
}

void TConversion::OpenEncoders()
{
    std::lock_guard guard(CodecLock());
    for (size_t o = 0; o < m_OutStreams.size(); ++o) {
        TOutStream& out = m_OutStreams[o];
        TOutputStreamPlan& plan = *out.Plan;
        const std::string where =
            FormatText("output stream #0.%d (%s)", static_cast<int>(o), MediaTypeName(plan.Type).c_str());
        // A copied stream takes its parameters and time base from its source. It is refused when
        // an option needs decoded frames: frame hooks, plugins, post hooks or a volume other than
        // 256.
        if (plan.Copy) {
            if (out.Source < 0)
                Refuse(FormatText("Could not find input stream matching output stream #0.%d (%s)",
                                  static_cast<int>(o), MediaTypeName(plan.Type).c_str()));
            const AVStream* source = m_InStreams[static_cast<size_t>(out.Source)].Stream;
            if (plan.Type == AVMEDIA_TYPE_VIDEO && m_Task.HasFrameHook())
                Refuse("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
            if (plan.Type == AVMEDIA_TYPE_VIDEO && m_Task.HasPlugins())
                Refuse("-vcodec copy and -vhook are incompatible (frames are not decoded)");
            if (plan.Type == AVMEDIA_TYPE_VIDEO && m_Task.HasPostHooks())
                Refuse("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
            if (plan.Type == AVMEDIA_TYPE_AUDIO && plan.Volume != 256)
                Refuse("-acodec copy and -vol are incompatible (frames are not decoded)");
            avcodec_parameters_copy(out.Stream->codecpar, source->codecpar);
            // The codec tag is reset to 0 so the muxer chooses a tag that suits its own container.
            out.Stream->codecpar->codec_tag = 0;
            out.Stream->time_base = source->time_base;
            out.EncoderTimeBase = source->time_base;
            continue;
        }
        // AMR streams use their own encoder. Their FIFO and time base are set in the second loop.
        if (out.Amr)
            continue;
        AVCodecContext* encoder = out.Encoder;
        if (encoder == nullptr)
            Refuse(FormatText("Encoder (codec id %d) not found for ", out.Stream->codecpar->codec_id) + where);
        // A video encoder without a size takes the size of input video streams in order, stopping
        // at the first one whose width is positive.
        if (plan.Type == AVMEDIA_TYPE_VIDEO && (encoder->width <= 0 || encoder->height <= 0)) {
            for (const TInStream& in : m_InStreams)
                if (in.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && encoder->width <= 0) {
                    encoder->width = in.Stream->codecpar->width;
                    encoder->height = in.Stream->codecpar->height;
                }
        }
        if (plan.Type == AVMEDIA_TYPE_SUBTITLE && out.Source >= 0) {
            // Text subtitles carry their styles in the header the decoder made.
            const AVCodecContext* decoder = m_InStreams[static_cast<size_t>(out.Source)].Decoder;
            if (decoder && decoder->subtitle_header && !encoder->subtitle_header) {
                // One extra zeroed byte ends the copied header text.
                encoder->subtitle_header = static_cast<uint8_t*>(av_mallocz(decoder->subtitle_header_size + 1));
                std::memcpy(encoder->subtitle_header, decoder->subtitle_header, decoder->subtitle_header_size);
                encoder->subtitle_header_size = decoder->subtitle_header_size;
            }
        }
        // Pass-2 statistics must be in stats_in before avcodec_open2 reads them.
        PrepareTwoPass(out, static_cast<int>(o));
        if (avcodec_open2(encoder, plan.Encoder.Codec, &plan.EncoderOptions) < 0) {
            const std::string message = "Error while opening encoder for " + where +
                                        " - maybe incorrect parameters such as bit_rate, rate, width or "
                                        "height. Please check error log message to find out more detail "
                                        "information.";
            FFLogger().Log(&m_Task, llError, message);
            Refuse(message);
        }
        // The stream's parameters and time base come from the opened encoder, so the header
        // describes what is really encoded.
        avcodec_parameters_from_context(out.Stream->codecpar, encoder);
        out.Stream->time_base = encoder->time_base;
        out.EncoderTimeBase = encoder->time_base;
        if (plan.Type == AVMEDIA_TYPE_AUDIO) {
            // The FIFO starts with room for 4096 samples; av_audio_fifo_write enlarges it as
            // needed.
            out.Fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096);
            if (out.Fifo == nullptr)
                Refuse("av_fifo_alloc fail");
        }
        out.Stream->avg_frame_rate = plan.FrameRate;
    }
    for (TOutStream& out : m_OutStreams) {
        if (out.Amr) {
            out.Fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, 1, 4096);
            out.Stream->time_base = out.EncoderTimeBase;
        }
        AVCodecParameters* previous = out.Stream->codecpar;
        // Each bitstream filter's input parameters are the previous filter's output, starting from
        // the stream's own. The last filter's output becomes the stream's parameters before the
        // header is written.
        for (AVBSFContext* filter : out.Filters) {
            avcodec_parameters_copy(filter->par_in, previous);
            filter->time_base_in = out.Stream->time_base;
            if (av_bsf_init(filter) < 0)
                Refuse("Unknown bitstream filter " + std::string(filter->filter->name));
            previous = filter->par_out;
        }
        if (!out.Filters.empty())
            avcodec_parameters_copy(out.Stream->codecpar, previous);
    }
}

// Pass 1 writes the encoder's statistics to "<prefix>-<stream>.log"; pass 2 reads them.
void TConversion::PrepareTwoPass(TOutStream& out, int index)
{
    AVCodecContext* encoder = out.Encoder;
    if (!(encoder->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        return;
    // With no prefix set and stream index 1, the file is "ffmpeg2pass-1.log".
    const std::string prefix = m_Options.PassLogFile.empty() ? "ffmpeg2pass" : m_Options.PassLogFile;
    const std::string name = FormatText("%s-%d.log", prefix.c_str(), index);
    if (encoder->flags & AV_CODEC_FLAG_PASS1) {
        out.PassLog = std::fopen(name.c_str(), "wb");
        if (out.PassLog == nullptr)
            Refuse(FormatText("Cannot write log file %s for pass-1 encoding", name.c_str()));
        return;
    }
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        Refuse(FormatText("Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name.c_str()));
    std::string content;
    char buffer[65536];
    // The whole pass-1 log is read into memory, because the encoder takes its statistics as one
    // text.
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, count);
    std::fclose(file);
    // stats_in must be a NUL-terminated text owned by the library's allocator; the destructor
    // frees it with av_freep.
    encoder->stats_in = av_strdup(content.c_str());
    if (encoder->stats_in == nullptr)
        Refuse(FormatText("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
                          name.c_str()));
}

void TConversion::WriteTwoPassStatistics(TOutStream& out)
{
    // Called after every packet the encoder returns. It appends the encoder's latest statistics
    // text to the pass-1 log.
    if (out.PassLog && out.Encoder && out.Encoder->stats_out)
        std::fputs(out.Encoder->stats_out, out.PassLog);
}

// Each output stream takes its source's tags; metadata maps add whole files' tags.
void TConversion::CopyMetadata()
{
    // AV_DICT_DONT_OVERWRITE keeps tags already set, so tags given for the output win over the
    // source's.
    for (TOutStream& out : m_OutStreams)
        if (out.Source >= 0)
            av_dict_copy(&out.Stream->metadata, m_InStreams[static_cast<size_t>(out.Source)].Stream->metadata,
                         AV_DICT_DONT_OVERWRITE);
    for (const TMetaDataMap& map : m_Options.MetaDataMaps) {
        // Only output file 0 exists, so any other output index is refused.
        if (map.OutFile != 0)
            Refuse(FormatText("Invalid output file index %d map_meta_data(%d,%d)", map.OutFile, map.OutFile,
                              map.InFile));
        if (map.InFile < 0 || map.InFile >= static_cast<int>(m_Inputs.size()))
            Refuse(FormatText("Invalid input file index %d map_meta_data(%d,%d)", map.InFile, map.OutFile,
                              map.InFile));
        av_dict_copy(&m_Output.Context->metadata, m_Inputs[static_cast<size_t>(map.InFile)]->Context->metadata,
                     AV_DICT_DONT_OVERWRITE);
    }
}

// Chapters inside the window that is converted, relative to its start.
void TConversion::CopyChapters()
{
    if (m_Join) // the files' own chapter times would not match the joined time line
        return;
    AVFormatContext* output = m_Output.Context;
    for (const auto& input : m_Inputs) {
        for (unsigned c = 0; c < input->Context->nb_chapters; ++c) {
            const AVChapter* chapter = input->Context->chapters[c];
            // TimeOffset is the negative of the input's start position. For an input starting at
            // 30 s, offset is 30 s in the chapter's base, and a chapter from 20 s to 50 s with no
            // recording limit is written as 0 s to 20 s.
            const int64_t offset = av_rescale_q(-input->TimeOffset, kMicroseconds, chapter->time_base);
            const int64_t limit = RecordingLimit() == INT64_MAX
                                      ? INT64_MAX
                                      : offset + av_rescale_q(RecordingLimit(), kMicroseconds, chapter->time_base);
            // Chapters wholly outside the converted window are skipped.
            if (chapter->end < offset || chapter->start > limit)
                continue;
            if (!AddChapter(output, chapter->id, chapter->time_base, std::max<int64_t>(0, chapter->start - offset),
                            std::min(limit, chapter->end) - offset, chapter->metadata))
                Refuse("av_mallocz fail");
        }
    }
}

// One chapter per file of a join. Before the header the times are the files' lengths, so that muxers that
// need chapters from the start know of them; at the end they are the times the join really took.
std::vector<TJoinChapter> TConversion::JoinChapters(bool final) const
{
    std::vector<TJoinChapter> chapters;
    int64_t start = 0;
    for (size_t f = 0; f < m_Inputs.size(); ++f) {
        // Before the header, each chapter lasts its file's used length. Lengths of 60 s and 90 s
        // give chapters of 0–60 s and 60–150 s.
        int64_t end = start + std::max<int64_t>(m_Inputs[f]->UsedDuration(), 0);
        if (final) {
            // At the end, the times are the segment ends recorded by EndSegment. The file in
            // progress when a run stopped ends where CurrentSegmentEnd(true) says, and later files
            // get no chapter.
            if (f < m_SegmentEnds.size())
                end = m_SegmentEnds[f];
            else if (f == m_SegmentEnds.size())
                end = CurrentSegmentEnd(true); // a run stopped in this file
            else
                break;
        }
        chapters.push_back({start, end, JoinChapterTitle(m_Inputs[f]->Name)});
        start = end;
    }
    return chapters;
}

bool TConversion::WantsJoinChapters() const { return m_Join && m_Task.JoinChapters; }

void TConversion::WriteHeaders()
{
    // Chapters are set before the header unless the muxer takes them only at the end, in which
    // case Finish sets them.
    if (WantsJoinChapters() && !TakesChaptersAtTheEnd(m_Output.Context) &&
        !SetJoinChapters(m_Output.Context, JoinChapters(false)))
        Refuse("av_mallocz fail");
    if (avformat_write_header(m_Output.Context, &m_Output.MuxerOptions) < 0) {
        const char* message = "Could not write header for output file #0 (incorrect codec parameters ?)";
        FFLogger().Log(&m_Task, llError, message);
        Refuse(message);
    }
    // HeaderWritten gates Finish: without a header there is nothing to finish.
    m_Output.HeaderWritten = true;
}

void TConversion::LogStreamMapping()
{
    if (m_Options.Verbose < 0)
        return;
    FFLogger().Log(&m_Task, llVerbose, "Stream mapping:");
    for (size_t o = 0; o < m_OutStreams.size(); ++o) {
        const TOutStream& out = m_OutStreams[o];
        // Outputs with no source in the current segment are left out of the mapping log.
        if (out.Source < 0)
            continue;
        const TInStream& in = m_InStreams[static_cast<size_t>(out.Source)];
        FFLogger().Log(&m_Task, llVerbose,
                       FormatText("  Stream #%d.%d -> #%d.%d (%s)", in.File, in.Index, 0, static_cast<int>(o),
                                  MediaTypeName(out.Plan->Type).c_str()));
    }
}

// ---- The packet loop -----------------------------------------------------------

void TConversion::Run()
{
    Prepare();
    // Each turn checks for suspension, a stop request and the limits, then picks one input and
    // reads one packet from it.
    while (!m_Task.BreakRequested()) {
        m_Task.WaitWhileSuspended();
        if (m_Task.BreakRequested() || LimitsReached())
            break;
        const int file = ChooseInput();
        if (file < 0)
            break;
        AVFormatContext* context = m_Inputs[static_cast<size_t>(file)]->Context;
        const int result = av_read_frame(context, m_Packet.get());
        // EAGAIN means no data is ready yet, so the loop waits 10 ms and tries again without
        // treating it as an end.
        if (result == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (result < 0) {
            // End of file is the normal end. Any other read error is kept and told by TellTrouble
            // when the input ends.
            if (result != AVERROR_EOF)
                m_Trouble[static_cast<size_t>(file)].ReadError = ErrorCodeText(result);
            if (EndInput(file))
                break;
            continue;
        }
        HandlePacket(file, m_Packet.get());
        av_packet_unref(m_Packet.get());
        // An input with an edited length can end before end of file, once every stream used from
        // it is past the used part.
        if (UsedPartDone(file) && EndInput(file))
            break;
        // Progress is reported at most once per ProgressInterval microseconds. In a join, the
        // segment number is reported instead of the file.
        if (av_gettime_relative() - m_LastReport > m_Task.ProgressInterval) {
            Report(false, m_Join ? m_Segment : file);
            m_LastReport = av_gettime_relative();
        }
    }
    // Finish also runs after a stop request, so the header and trailer are paired.
    Finish();
}

void TConversion::NoteDamage(const TInStream& in)
{
    TInputTrouble& trouble = m_Trouble[static_cast<size_t>(in.File)];
    // The first damage records how far the input had got, or 0 if no frame had been delivered yet.
    if (trouble.Damaged++ == 0)
        trouble.DamagedFrom = trouble.Reached == AV_NOPTS_VALUE ? 0 : trouble.Reached;
}

// pts: the damaged packet's or frame's own time, in its stream's time base.
void TConversion::NoteFault(const TInStream& in, int64_t pts)
{
    TInputTrouble& trouble = m_Trouble[static_cast<size_t>(in.File)];
    const int64_t time = OutputTime(in, pts);
    // The fault's position is its own time in the segment. When that is unknown, the position
    // reached so far is used, else 0.
    const int64_t into = time != AV_NOPTS_VALUE ? time - SegmentOrigin()
                         : trouble.Reached != AV_NOPTS_VALUE ? trouble.Reached
                                                              : 0;
    // FaultyFrom keeps the earliest fault position, since faults can arrive out of order across
    // streams.
    if (trouble.Faulty++ == 0 || into < trouble.FaultyFrom)
        trouble.FaultyFrom = into;
}

void TConversion::TellTrouble(int file)
{
    const TInputTrouble& trouble = m_Trouble[static_cast<size_t>(file)];
    const TCustomFFmpeg::TInputFile& input = *m_Inputs[static_cast<size_t>(file)];
    // Turns microseconds into hours, minutes and seconds, whole seconds only. Negative values show
    // as 0.
    const auto clock = [](int64_t microseconds) { return FormatTimeHMS(std::max<int64_t>(microseconds, 0) / 1000000); };
    const int64_t reached = trouble.Reached == AV_NOPTS_VALUE ? 0 : trouble.Reached;
    if (!trouble.ReadError.empty())
        m_Task.AddProblem(input.Name + ": reading stopped at " + clock(reached) + " (" + trouble.ReadError +
                          "); the rest of the file is left out.");
    if (trouble.Damaged > 0)
        m_Task.AddProblem(FormatText("%s: %d damaged packets from %s on could not be decoded and were left out.",
                                     input.Name.c_str(), trouble.Damaged, clock(trouble.DamagedFrom).c_str()));
    if (trouble.Faulty > 0)
        m_Task.AddProblem(FormatText("%s: damaged data from %s on was decoded as well as it could be (%d %s).",
                                     input.Name.c_str(), clock(trouble.FaultyFrom).c_str(), trouble.Faulty,
                                     trouble.Faulty == 1 ? "fault" : "faults"));
    // A file that ends well before its own length is short or damaged at its tail.
    constexpr int64_t kShortBy = 1000000;
    const int64_t expected = input.UsedDuration();
    // In a join only, a file that stops more than 1 s short of its used length is reported.
    // Expected 60 s and reached 58.5 s is reported; 59.2 s is not.
    if (m_Join && trouble.ReadError.empty() && expected > 0 && reached + kShortBy < expected)
        m_Task.AddProblem(input.Name + ": the file ends at " + clock(reached) + " of " + clock(expected) +
                          "; the rest is missing or damaged.");
}

bool TConversion::EndInput(int file)
{
    // Trouble is told once per file, even if EndInput is reached again for it.
    if (!m_FileEnded[static_cast<size_t>(file)])
        TellTrouble(file);
    m_FileEnded[static_cast<size_t>(file)] = true;
    if (m_Join) {
        EndSegment();
        // In a join, each ended file closes its segment, and the run ends after the last one.
        return m_Segment >= static_cast<int>(m_Inputs.size());
    }
    // Otherwise the "shortest" option ends the run at the first ended input. Without it, reading
    // goes on with the remaining files, and ChooseInput skips ended ones.
    return m_Options.Shortest;
}

// Every stream taken from the file has gone past the part in use: reading on would only be dropped.
bool TConversion::UsedPartDone(int file) const
{
    // There is nothing to cut without an edited length, and an ended file needs no check.
    if (m_Inputs[static_cast<size_t>(file)]->Edits.Length <= 0 || m_FileEnded[static_cast<size_t>(file)])
        return false;
    bool any = false;
    for (const TInStream& in : m_InStreams) {
        // Subtitles are sparse: a lack of subtitle packets must not keep the file open.
        if (in.File != file || !in.Used || in.Stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (!in.PastEnd && !in.Ended)
            return false;
        any = true;
    }
    // True only when at least one used stream was checked and all such streams are past the end or
    // ended.
    return any;
}

bool TConversion::PastUsedEnd(const TInStream& in, int64_t time) const
{
    const int64_t length = m_Inputs[static_cast<size_t>(in.File)]->Edits.Length;
    // A length ≤ 0 means no limit. With origin 60 s and length 30 s, a frame at 90 s is past the
    // end; one at 89.9 s is not.
    return length > 0 && time != AV_NOPTS_VALUE && time - SegmentOrigin() >= length;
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
                                                     : OutputPosition(out);
        // The comparison is strict, so on a tie the file of the earlier output stream is read.
        if (position < earliest) {
            earliest = position;
            chosen = file;
        }
    }
    // Returns -1 when every mapped file has ended, which ends the run.
    return chosen;
}

// INT64_MAX means no recording limit; the callers test for that value.
int64_t TConversion::RecordingLimit() const { return m_Options.RecordingTime; }

bool TConversion::LimitsReached() const
{
    // The size limit uses the bytes written so far. Data still buffered in the muxer is not
    // counted.
    if (m_Options.MaxFileSize > 0 && m_Output.Context->pb && avio_tell(m_Output.Context->pb) > m_Options.MaxFileSize)
        return true;
    for (const TOutStream& out : m_OutStreams) {
        // The frame limits compare out.Frames, which counts packets handed to the muxer. Subtitles
        // have no limit here.
        const int limit = out.Plan->Type == AVMEDIA_TYPE_VIDEO   ? m_Options.VideoFrames
                          : out.Plan->Type == AVMEDIA_TYPE_AUDIO ? m_Options.AudioFrames
                                                                 : INT32_MAX;
        if (out.Frames >= limit)
            return true;
    }
    // The recording time counts as reached only when every non-subtitle output has reached it.
    // With no such output, it counts as reached at once.
    if (RecordingLimit() != INT64_MAX) {
        for (const TOutStream& out : m_OutStreams)
            if (out.Plan->Type != AVMEDIA_TYPE_SUBTITLE && OutputPosition(out) < RecordingLimit())
                return false;
        return true;
    }
    return false;
}

int64_t TConversion::OutputPosition(const TOutStream& out) const
{
    // For audio, NextPts counts samples and is scaled through EncoderTimeBase. A zero numerator
    // falls back to 1/1.
    if (out.Plan->Type == AVMEDIA_TYPE_AUDIO)
        return av_rescale_q(out.NextPts, out.EncoderTimeBase.num ? out.EncoderTimeBase : AVRational{1, 1},
                            kMicroseconds);
    // Encoded video counts frames at the plan's rate: frame 250 at 25 fps is 10,000,000 µs.
    if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && !out.Plan->Copy)
        return av_rescale_q(out.NextPts, av_inv_q(out.Plan->FrameRate), kMicroseconds);
    // For copied streams and subtitles, NextPts is already in EncoderTimeBase units.
    return av_rescale_q(out.NextPts, out.EncoderTimeBase, kMicroseconds);
}

void TConversion::HandlePacket(int file, AVPacket* packet)
{
    const int index = m_FirstStream[static_cast<size_t>(file)] + packet->stream_index;
    // Streams that appear after set-up have no entry in m_InStreams and are ignored.
    if (packet->stream_index < 0 ||
        packet->stream_index >= static_cast<int>(m_Inputs[static_cast<size_t>(file)]->Context->nb_streams))
        return; // a stream the file did not have at set-up
    TInStream& in = m_InStreams[static_cast<size_t>(index)];
    if (m_Options.DoDump)
        av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet, m_Options.DoHexDump, in.Stream);
    // Streams no output takes in this segment are dropped after the optional dump.
    if (!in.Used)
        return;
    // A per-stream timestamp scale from the input's options. A scale of 0, or a stream beyond
    // kMaxStreams, leaves the timestamps as read.
    const double scale = packet->stream_index < kMaxStreams
                             ? m_Inputs[static_cast<size_t>(file)]->TsScale[static_cast<size_t>(packet->stream_index)]
                             : 0;
    if (scale != 0) {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts = static_cast<int64_t>(static_cast<double>(packet->pts) * scale);
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts = static_cast<int64_t>(static_cast<double>(packet->dts) * scale);
    }
    // The discontinuity check comes first, so pacing, copying and decoding all see the corrected
    // file offset.
    FixDiscontinuity(in, packet);
    if (m_Options.ReadNativeRate)
        WaitForNativeRate(in, packet);
    // One packet can be both copied and decoded, when different outputs take the same stream in
    // different ways.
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
    // This applies only to formats flagged AVFMT_TS_DISCONT, and not when timestamps are copied as
    // they are.
    if (in.NextDts != AV_NOPTS_VALUE && (file.Context->iformat->flags & AVFMT_TS_DISCONT) &&
        !m_Options.CopyTimestamps) {
        const int64_t delta = dts - in.NextDts;
        // For example, with a threshold of 10 s, an expected 5 s and a packet at 95 s, delta is 90
        // s. TimeOffset drops by 90 s, so this packet maps back to about 5 s on the output time
        // line.
        if (std::llabs(delta) > static_cast<int64_t>(m_Options.DtsDeltaThreshold * AV_TIME_BASE)) {
            file.TimeOffset -= delta;
            if (m_Options.Verbose >= 3)
                FFLogger().Log(&m_Task, llVerbose,
                               FormatText("timestamp discontinuity %lld, new offset= %lld",
                                          static_cast<long long>(delta),
                                          static_cast<long long>(file.TimeOffset)));
        }
    }
    // NextDts uses the raw dts, so the next packet is compared against the stream's new clock, not
    // the corrected one.
    in.NextDts = dts + av_rescale_q(packet->duration, in.Stream->time_base, kMicroseconds);
}

// Reading no faster than the sound and picture play.
void TConversion::WaitForNativeRate(const TInStream& in, const AVPacket* packet)
{
    const int64_t time = OutputTime(in, packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts);
    if (time == AV_NOPTS_VALUE)
        return;
    // ahead is how far the packet's output time is beyond the wall time elapsed since Prepare. The
    // wait happens only when that is more than 1 ms.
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
    // The stream's time is turned into microseconds, the file's offset is added, and in a join the
    // segment start is added as well.
    const int64_t inFile = av_rescale_q(pts, in.Stream->time_base, kMicroseconds) + file.TimeOffset;
    return (m_Join ? m_SegmentStart : 0) + inFile;
}

void TConversion::CopyPacket(TOutStream& out, TInStream& in, const AVPacket* packet)
{
    // Copied output starts on a keyframe, unless initial non-keyframes are asked for.
    if (out.Frames == 0 && !(packet->flags & AV_PKT_FLAG_KEY) && !m_Options.CopyInitialNonKeyframes)
        return;
    const int64_t time = OutputTime(in, packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts);
    if (time != AV_NOPTS_VALUE && time >= RecordingLimit())
        return;
    // A copied packet past the used part marks the stream, which lets UsedPartDone end the file.
    if (PastUsedEnd(in, time)) {
        in.PastEnd = true;
        return;
    }
    TPacketPtr copy(av_packet_clone(packet));
    // shift is OutputTime of stream time 0, that is the file offset plus any segment start, in the
    // stream's own base. It moves both stamps onto the output time line.
    const int64_t shift = av_rescale_q(OutputTime(in, 0), kMicroseconds, in.Stream->time_base);
    if (copy->pts != AV_NOPTS_VALUE)
        copy->pts += shift;
    if (copy->dts != AV_NOPTS_VALUE)
        copy->dts += shift;
    const bool seeked = m_Inputs[static_cast<size_t>(in.File)]->StartTime != 0;
    // After a seek, packets before the start position are dropped. These are the ones the demuxer
    // returns before the seek point.
    if (seeked && time != AV_NOPTS_VALUE && time < (m_Join ? m_SegmentStart : 0))
        return; // before the start position
    // NextPts keeps the end of the last copied packet in the source's base, which is what
    // OutputPosition reads for copied streams.
    out.NextPts = copy->dts != AV_NOPTS_VALUE ? copy->dts + copy->duration : out.NextPts;
    // Outside a join, the packet keeps the input time base, and Write rescales it to the output
    // stream's base.
    if (!m_Join) {
        Write(out, copy.get(), in.Stream->time_base);
        return;
    }
    KeepCopiedPacketInLine(out, in, copy.get());
    Write(out, copy.get(), out.Stream->time_base);
}

// A copied packet of a join, moved to the output stream's time base: its decoding time comes after the
// stream's last one there (the files' own delays differ at a join), and the segment's content reaches at least
// to its end.
void TConversion::KeepCopiedPacketInLine(TOutStream& out, const TInStream& in, AVPacket* packet)
{
    const AVCodecParameters* codec = in.Stream->codecpar;
    // Missing durations are filled in: one codec frame of samples for audio, else one frame at
    // r_frame_rate. For example, 1024 samples at 48000 Hz in a 1/90000 base is 1920.
    if (packet->duration <= 0 && codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->sample_rate > 0 &&
        codec->frame_size > 0)
        packet->duration = av_rescale_q(codec->frame_size, AVRational{1, codec->sample_rate}, in.Stream->time_base);
    else if (packet->duration <= 0 && in.Stream->r_frame_rate.num > 0)
        packet->duration = av_rescale_q(1, av_inv_q(in.Stream->r_frame_rate), in.Stream->time_base);
    av_packet_rescale_ts(packet, in.Stream->time_base, out.Stream->time_base);
    if (packet->dts != AV_NOPTS_VALUE) {
        // Decoding times must rise at a join. If the last dts written was 9000 and the new one is
        // 8990, it becomes 9001, and pts is raised to at least 9001.
        if (out.LastDts != AV_NOPTS_VALUE && packet->dts <= out.LastDts) {
            packet->dts = out.LastDts + 1;
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts = std::max(packet->pts, packet->dts);
        }
        out.LastDts = packet->dts;
    }
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (pts == AV_NOPTS_VALUE)
        return;
    const AVRational base = out.Stream->time_base;
    // ContentEnd grows to the end of the latest packet, so CurrentSegmentEnd never cuts a copied
    // stream short.
    const int64_t end = av_rescale_q(pts + std::max<int64_t>(packet->duration, 0), base, kMicroseconds);
    out.ContentEnd = out.ContentEnd == AV_NOPTS_VALUE ? end : std::max(out.ContentEnd, end);
    int64_t& reached = m_Trouble[static_cast<size_t>(in.File)].Reached;
    // Reached is measured from the segment origin, for TellTrouble and NoteDamage.
    reached = std::max(reached == AV_NOPTS_VALUE ? 0 : reached, av_rescale_q(pts, base, kMicroseconds) - SegmentOrigin());
}

void TConversion::DecodeAndDeliver(TInStream& in, const AVPacket* packet)
{
    // After end of file, a drain call would return nothing more.
    if (in.Ended)
        return;
    // Subtitles use a different decode call that returns one whole subtitle per packet.
    if (in.Stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        DecodeSubtitle(in, packet);
        return;
    }
    // Packets flagged corrupt are still decoded. They count as faults, not as damage.
    if (packet && (packet->flags & AV_PKT_FLAG_CORRUPT))
        NoteFault(in, packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts);
    // A null packet puts the decoder into draining; frames are then received until it reports end
    // of file.
    int result = avcodec_send_packet(in.Decoder, packet);
    // A refused packet ends the run only with ExitOnError. Otherwise it is counted as damage and
    // skipped.
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        const std::string message = FormatText("Error while decoding stream #%d.%d (%s)", in.File, in.Index,
                                               MediaTypeName(in.Stream->codecpar->codec_type).c_str());
        if (m_Options.ExitOnError)
            Refuse(message);
        NoteDamage(in);
        if (m_Options.Verbose >= 0)
            FFLogger().Log(&m_Task, llVerbose, message);
        return;
    }
    const TCustomFFmpeg::TInputFile& file = *m_Inputs[static_cast<size_t>(in.File)];
    // One packet can yield several frames, so frames are received until the decoder wants more
    // input or has ended.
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
            NoteDamage(in);
            return;
        }
        if (m_Frame->decode_error_flags != 0 || (m_Frame->flags & AV_FRAME_FLAG_CORRUPT))
            NoteFault(in, m_Frame->best_effort_timestamp);
        const int64_t time = OutputTime(in, m_Frame->best_effort_timestamp);
        // Frames before the start position are left out only when the input was seeked.
        const bool beforeStart = file.StartTime != 0 && time != AV_NOPTS_VALUE && time < SegmentOrigin();
        // Frames past the used part are not delivered, but decoding goes on so drains still
        // complete.
        if (PastUsedEnd(in, time))
            in.PastEnd = true;
        else if (!beforeStart)
            DeliverFrame(in, m_Frame.get(), time);
        // The shared frame is unreferenced each turn, so it holds nothing between calls.
        av_frame_unref(m_Frame.get());
    }
}

void TConversion::DeliverFrame(TInStream& in, AVFrame* frame, int64_t time)
{
    // Reached records how far into the part in use the input has got, for trouble reports.
    if (time != AV_NOPTS_VALUE) {
        int64_t& reached = m_Trouble[static_cast<size_t>(in.File)].Reached;
        reached = std::max(reached == AV_NOPTS_VALUE ? 0 : reached, time - SegmentOrigin());
    }
    const bool video = in.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // The video hook gets the frame's own stream time in microseconds, and the file with its time
    // into the segment. INT64_MIN stands for an unknown time.
    if (video)
        m_Task.PreprocessVideoFrame(frame,
                                    frame->best_effort_timestamp == AV_NOPTS_VALUE
                                        ? AV_NOPTS_VALUE
                                        : av_rescale_q(frame->best_effort_timestamp, in.Stream->time_base,
                                                       kMicroseconds),
                                    {in.File, time == AV_NOPTS_VALUE ? INT64_MIN : time - SegmentOrigin()});
    const int64_t length = m_Inputs[static_cast<size_t>(in.File)]->Edits.Length;
    if (!video && length > 0 && time != AV_NOPTS_VALUE && frame->sample_rate > 0) {
        // Sound ends where the used part ends, to the sample.
        const int64_t room = av_rescale(SegmentOrigin() + length - time, frame->sample_rate, AV_TIME_BASE);
        frame->nb_samples = static_cast<int>(std::clamp<int64_t>(room, 0, frame->nb_samples));
    }
    // The flat index is found from the stream's position in m_InStreams, to match it against
    // out.Source.
    const int index = static_cast<int>(&in - m_InStreams.data());
    int64_t contentEnd = ContentEndOf(frame, in.Stream, time);
    // Content end is capped at the used end, so a segment is not lengthened by content that was
    // cut.
    if (length > 0 && contentEnd != AV_NOPTS_VALUE)
        contentEnd = std::min(contentEnd, SegmentOrigin() + length);
    for (TOutStream& out : m_OutStreams) {
        if (out.Source != index || out.Plan->Copy)
            continue;
        // ContentEnd only grows within a segment. EndSegment resets it.
        if (contentEnd != AV_NOPTS_VALUE)
            out.ContentEnd =
                std::max(out.ContentEnd == AV_NOPTS_VALUE ? contentEnd : out.ContentEnd, contentEnd);
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO)
            VideoOut(out, frame, time);
        else if (out.Plan->Type == AVMEDIA_TYPE_AUDIO && frame->nb_samples > 0)
            AudioOut(out, frame, time);
    }
}

// ---- Subtitles -----------------------------------------------------------------

void TConversion::DecodeSubtitle(TInStream& in, const AVPacket* packet)
{
    // A null packet is a drain request; the subtitle decoder then counts as ended.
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
    // subtitle.pts is in AV_TIME_BASE units, so the segment start and file offset are added
    // without rescaling.
    const int64_t time = subtitle.pts != AV_NOPTS_VALUE
                             ? (m_Join ? m_SegmentStart : 0) + subtitle.pts +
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
    // Subtitles at or past the recording limit are dropped, and so are all subtitles when there is
    // no encoder context.
    if (outputTime >= RecordingLimit() || !out.Encoder)
        return;
    constexpr int kBufferSize = 1024 * 1024;
    std::vector<uint8_t> buffer(kBufferSize);
    // DVB subtitles are sent twice: once to show, once to clear.
    const bool dvb = out.Encoder->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const uint32_t start = subtitle.start_display_time, end = subtitle.end_display_time;
    // The start delay is moved into pts. With outputTime 10 s, start 500 ms and end 3000 ms, pts
    // becomes 10.5 s and the display runs from 0 to 2500 ms.
    subtitle.pts = outputTime + int64_t{start} * 1000;
    subtitle.end_display_time -= start;
    subtitle.start_display_time = 0;
    for (int pass = 0; pass < (dvb ? 2 : 1); ++pass) {
        // The second DVB pass has no rectangles, which clears the screen.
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
        // DVB pts is offset in 90 kHz ticks: a start of 500 ms adds 45000 ticks, 0.5 s. The
        // clearing pass uses the end time instead.
        if (dvb)
            packet->pts += av_rescale_q(90 * (pass == 0 ? start : end), AVRational{1, 90000}, out.EncoderTimeBase);
        Write(out, packet.get(), out.EncoderTimeBase);
    }
    // NextPts marks where the subtitle stops showing. ChooseInput and the limits ignore subtitles,
    // so this is used only for OutputPosition.
    out.NextPts = av_rescale_q(outputTime + int64_t{end} * 1000, kMicroseconds, out.EncoderTimeBase);
}

// ---- Video ---------------------------------------------------------------------

void TConversion::VideoOut(TOutStream& out, AVFrame* frame, int64_t outputTime)
{
    // The frame pts becomes its output time in microseconds, matching the graph source's
    // 1/AV_TIME_BASE time base.
    frame->pts = outputTime;
    FilterVideo(out, frame);
}

// The filters from the decoded picture to the encoder's: the input's own crop
// first, then the output's, the user's filter text, and the fit into the frame.
std::string TConversion::VideoChain(const TOutStream& out, const AVFrame* frame) const
{
    const TOutputStreamPlan& plan = *out.Plan;
    const int input = m_InStreams[static_cast<size_t>(out.Source)].File;
    const TInputEdits& edits = m_Inputs[static_cast<size_t>(input)]->Edits;
    std::string chain;
    int width = frame->width, height = frame->height;
    // Crops apply in turn: the output's crop is measured against the picture the input's crop
    // left.
    const auto addCrop = [&](int top, int bottom, int left, int right) {
        if (!top && !bottom && !left && !right)
            return;
        const std::string refusal =
            CropRefusal(m_Inputs[static_cast<size_t>(input)]->Name, width, height, left, top, right, bottom);
        // CropRefusal returns a non-empty text when the crop does not fit the current size.
        if (!refusal.empty())
            Refuse(refusal);
        const int croppedWidth = width - left - right, croppedHeight = height - top - bottom;
        // For example, 1920×1080 with 140 off the top and bottom adds "crop=1920:800:0:140,".
        chain += FormatText("crop=%d:%d:%d:%d,", croppedWidth, croppedHeight, left, top);
        width = croppedWidth;
        height = croppedHeight;
    };
    addCrop(edits.CropTop, edits.CropBottom, edits.CropLeft, edits.CropRight);
    addCrop(plan.CropTop, plan.CropBottom, plan.CropLeft, plan.CropRight);
    if (!plan.VideoFilters.empty())
        chain += plan.VideoFilters + ",";
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
    const AVRational frameSar = out.Encoder->sample_aspect_ratio.num ? out.Encoder->sample_aspect_ratio
                                                                      : AVRational{1, 1};
    // A filter text of the user's may change the size: the fit then works from the frame's shape.
    chain += plan.VideoFilters.empty()
                 ? FitFilterChain(width, height, sar, out.Encoder->width, out.Encoder->height, frameSar, edits.Fit)
                 : FormatText("scale=%d:%d", out.Encoder->width, out.Encoder->height);
    // The chain always ends with the encoder's aspect and pixel format, so the sink delivers
    // frames the encoder accepts.
    chain += FormatText(",setsar=%d/%d,format=pix_fmts=%s", frameSar.num, frameSar.den,
                        av_get_pix_fmt_name(out.Encoder->pix_fmt));
    return chain;
}

void TConversion::ConfigureVideoGraph(TOutStream& out, const AVFrame* frame)
{
    // Any old graph is freed before a new one is built. FilterVideo has already drained it.
    avfilter_graph_free(&out.Graph);
    const std::string chain = VideoChain(out, frame);
    out.Graph = avfilter_graph_alloc();
    // A graph that cannot be configured is not kept: a later drain must not feed it.
    struct TUnlessConfigured {
        AVFilterGraph** Graph;
        bool Configured = false;
        // If any step below refuses, the half-built graph is freed, so out.Graph is null and no
        // drain reaches it.
        ~TUnlessConfigured()
        {
            if (!Configured)
                avfilter_graph_free(Graph);
        }
    } guard{&out.Graph};
    // Bicubic scaling is used unless the task's scaler options give other flags.
    int64_t scalerFlags = SWS_BICUBIC;
    av_opt_get_int(m_Task.ScalerOptions(), "sws_flags", 0, &scalerFlags);
    out.Graph->scale_sws_opts = av_strdup(FormatText("flags=0x%X", static_cast<unsigned>(scalerFlags)).c_str());
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
    const std::string sourceArguments =
        FormatText("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", frame->width, frame->height,
                   frame->format, AV_TIME_BASE, sar.num, sar.den);
    if (avfilter_graph_create_filter(&out.GraphSource, avfilter_get_by_name("buffer"), "src",
                                     sourceArguments.c_str(), nullptr, out.Graph) < 0 ||
        avfilter_graph_create_filter(&out.GraphSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     out.Graph) < 0)
        Refuse("Error opening filters!");

    AVFilterInOut* inputs = avfilter_inout_alloc();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    // "in" labels the source's output and "out" the sink's input, matching the open ends of the
    // chain text.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = out.GraphSource;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = out.GraphSink;
    const int parsed = avfilter_graph_parse_ptr(out.Graph, chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0)
        Refuse(ErrorText("Error opening filters", parsed).replace(0, 21, "Error opening filters: "));
    if (const int configured = avfilter_graph_config(out.Graph, nullptr); configured < 0)
        Refuse("Error opening filters: " + ErrorText("avfilter_graph_config", configured));
    guard.Configured = true;
    // These values are recorded only after a successful set-up. They are what FilterVideo compares
    // each frame against.
    out.GraphWidth = frame->width;
    out.GraphHeight = frame->height;
    out.GraphFormat = frame->format;
    out.GraphInput = m_InStreams[static_cast<size_t>(out.Source)].File;
}

void TConversion::FilterVideo(TOutStream& out, AVFrame* frame)
{
    // The graph is rebuilt when the picture's size or format changes, or when a join moves to
    // another file, since that file's crop may differ.
    if (frame && (!out.Graph || frame->width != out.GraphWidth || frame->height != out.GraphHeight ||
                  frame->format != out.GraphFormat ||
                  m_InStreams[static_cast<size_t>(out.Source)].File != out.GraphInput)) {
        // The old graph is drained first, so its buffered pictures still reach the encoder.
        if (out.Graph) // drain what the old graph still holds
            FilterVideo(out, nullptr);
        ConfigureVideoGraph(out, frame);
    }
    if (!out.Graph)
        return;
    // KEEP_REF leaves the caller's frame intact, since the decoder's frame is unreferenced
    // afterwards. A null frame marks the end of input.
    if (av_buffersrc_add_frame_flags(out.GraphSource, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
        Refuse("Error while feeding the filtergraph");
    TFramePtr filtered = NewFrame();
    while (av_buffersink_get_frame(out.GraphSink, filtered.get()) >= 0) {
        // Filtered frames keep their microsecond pts, which EmitVideo turns into frame slots.
        EmitVideo(out, filtered.get(), filtered->pts);
        av_frame_unref(filtered.get());
    }
    // After a drain the graph is freed, so the next frame builds a new one.
    if (frame == nullptr)
        avfilter_graph_free(&out.Graph);
}

// Duplicates or drops to keep a constant frame rate, as the sync method says.
void TConversion::EmitVideo(TOutStream& out, const AVFrame* picture, int64_t outputTime)
{
    // A picture without a time takes the stream's current position.
    if (outputTime == AV_NOPTS_VALUE)
        outputTime = OutputPosition(out);
    if (outputTime >= RecordingLimit())
        return;
    const AVRational rate = out.Plan->FrameRate;
    // syncIpts is the picture's time in frame slots: 2,000,000 µs at 25 fps is slot 50.0.
    const double syncIpts = static_cast<double>(outputTime) * rate.num / rate.den / AV_TIME_BASE;
    int method = out.Plan->VideoSync;
    if (method < 0)
        method = (m_Output.Context->oformat->flags & AVFMT_VARIABLE_FPS) && !m_Join ? 2 : 1;
    int64_t frames = 1;
    int64_t held = 0; // slots before this picture's that keep showing the previous one
    const double delta = syncIpts - static_cast<double>(out.NextPts);
    if (method == 0) {
        // Method 0 passes each picture once and moves the counter to its slot.
        out.NextPts = std::llround(syncIpts);
    } else if (method == 1) {
        // A constant rate: every picture takes the slot nearest its own time; one whose slot is taken is
        // left out, and the previous picture holds until the next one's slot.
        const int64_t slot = std::llround(syncIpts);
        // With slot 50 and NextPts 48, held is 2 and the picture goes in once, so 2 duplicates are
        // counted. With slot 47, the picture is dropped.
        if (slot < out.NextPts)
            frames = 0;
        else
            held = slot - out.NextPts;
    } else if (delta < -1.1) {
        // Methods other than 0 and 1 drop a picture more than 1.1 slots early.
        frames = 0;
    } else if (method == 2) {
        // Method 2 also drops pictures more than 0.6 slots early. It jumps NextPts forward over
        // gaps instead of filling them.
        if (delta <= -0.6)
            frames = 0;
        else if (delta > 0.6)
            out.NextPts = std::llround(syncIpts);
    } else if (delta > 1.1) {
        // Methods above 2 fill a gap of more than 1.1 slots by repeating the picture: delta 3.4
        // sends it 3 times.
        frames = std::llround(delta);
    }
    if (frames == 0) {
        ++m_Dropped;
        m_DupDropSinceReport = true;
        if (m_Options.Verbose > 2)
            FFLogger().Log(&m_Task, llVerbose, "*** drop!");
    } else if (held + frames > 1) {
        m_Duplicated += static_cast<int>(held + frames - 1);
        m_DupDropSinceReport = true;
        if (m_Options.Verbose > 2)
            FFLogger().Log(&m_Task, llVerbose, FormatText("*** %d dup!", static_cast<int>(held + frames - 1)));
    }
    if (!out.LastPicture)
        out.LastPicture = NewFrame();
    // Held slots repeat the previous picture. The first picture has no previous one, so it fills
    // its own gap.
    for (; held > 0 && out.Frames < m_Options.VideoFrames && !m_Task.BreakRequested(); --held)
        EncodeVideoFrame(out, out.LastPicture->buf[0] ? out.LastPicture.get() : picture);
    // The count is capped so the video frame limit is not passed.
    frames = std::min<int64_t>(frames, m_Options.VideoFrames - out.Frames);
    // LastPicture is replaced only after the held slots have used the previous one.
    if (out.LastPicture.get() != picture) {
        av_frame_unref(out.LastPicture.get());
        av_frame_ref(out.LastPicture.get(), picture);
    }
    for (int64_t i = 0; i < frames && !m_Task.BreakRequested(); ++i)
        EncodeVideoFrame(out, out.LastPicture.get());
}

void TConversion::EncodeVideoFrame(TOutStream& out, const AVFrame* picture)
{
    TFramePtr frame = NewFrame();
    av_frame_ref(frame.get(), picture);
    // pts counts frame slots, so the encoder's time base is one frame at the plan's rate.
    frame->pts = out.NextPts++;
    // NONE lets the encoder choose the picture type, rather than keeping the type the decoder
    // reported.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    SendToEncoder(out, frame.get());
    m_Task.PreviewStep(frame.get(), av_rescale_q(frame->pts, av_inv_q(out.Plan->FrameRate), kMicroseconds));
}

// Repeats the last picture (black when there is none) up to a time.
void TConversion::PadVideo(TOutStream& out, int64_t untilMicroseconds)
{
    const AVRational rate = out.Plan->FrameRate;
    // For example, 10,020,000 µs at 25 fps is 250.5 slots, which rounds to 251.
    const int64_t until = av_rescale_q_rnd(untilMicroseconds, kMicroseconds, av_inv_q(rate),
                                           static_cast<AVRounding>(AV_ROUND_NEAR_INF));
    if (out.NextPts >= until)
        return;
    // A segment without any picture pads with a black frame of the encoder's size and format.
    if (!out.LastPicture) {
        out.LastPicture = NewFrame();
        out.LastPicture->width = out.Encoder->width;
        out.LastPicture->height = out.Encoder->height;
        out.LastPicture->format = out.Encoder->pix_fmt;
        av_frame_get_buffer(out.LastPicture.get(), 0);
        ptrdiff_t linesizes[4];
        for (int i = 0; i < 4; ++i)
            linesizes[i] = out.LastPicture->linesize[i];
        // Black is written in limited (MPEG) range.
        av_image_fill_black(out.LastPicture->data, linesizes, out.Encoder->pix_fmt, AVCOL_RANGE_MPEG,
                            out.Encoder->width, out.Encoder->height);
    }
    while (out.NextPts < until && out.Frames < m_Options.VideoFrames && !m_Task.BreakRequested())
        EncodeVideoFrame(out, out.LastPicture.get());
}

// ---- Audio ---------------------------------------------------------------------

void TConversion::ConfigureResampler(TOutStream& out, const AVFrame* frame)
{
    // The resampler is kept while rate, format and layout stay the same, so its buffered delay is
    // not lost.
    if (out.Resampler && out.ResamplerRate == frame->sample_rate && out.ResamplerFormat == frame->format &&
        av_channel_layout_compare(&out.ResamplerLayout, &frame->ch_layout) == 0)
        return;
    swr_free(&out.Resampler);
    AVChannelLayout outLayout{};
    // AMR always takes mono S16 at its own rate.
    if (out.Amr)
        outLayout = AV_CHANNEL_LAYOUT_MONO;
    else
        av_channel_layout_copy(&outLayout, &out.Encoder->ch_layout);
    const AVSampleFormat outFormat = out.Amr ? AV_SAMPLE_FMT_S16 : out.Encoder->sample_fmt;
    const int outRate = out.Amr ? TAmrNbEncoder::kSampleRate : out.Encoder->sample_rate;
    AVChannelLayout inLayout{};
    // An unspecified or empty input layout gets the default layout for its channel count, with at
    // least 1 channel.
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
    // These are recorded only after a successful set-up.
    out.ResamplerRate = frame->sample_rate;
    out.ResamplerFormat = frame->format;
    av_channel_layout_uninit(&out.ResamplerLayout);
    av_channel_layout_copy(&out.ResamplerLayout, &frame->ch_layout);
}

void TConversion::QueueSilence(TOutStream& out, int64_t samples)
{
    if (samples <= 0)
        return;
    const int channels = out.Amr ? 1 : out.Encoder->ch_layout.nb_channels;
    const AVSampleFormat format = out.Amr ? AV_SAMPLE_FMT_S16 : out.Encoder->sample_fmt;
    uint8_t** buffer = nullptr;
    // Silence is written in chunks of at most 65536 samples from one buffer.
    const int chunk = static_cast<int>(std::min<int64_t>(samples, 65536));
    av_samples_alloc_array_and_samples(&buffer, nullptr, channels, chunk, format, 0);
    av_samples_set_silence(buffer, 0, chunk, channels, format);
    for (int64_t left = samples; left > 0;) {
        const int n = static_cast<int>(std::min<int64_t>(left, chunk));
        av_audio_fifo_write(out.Fifo, reinterpret_cast<void**>(buffer), n);
        left -= n;
        // NextPts advances with the silence, which keeps it equal to the samples queued so far.
        out.NextPts += n;
    }
    av_freep(&buffer[0]);
    av_freep(&buffer);
}

void TConversion::AudioOut(TOutStream& out, AVFrame* frame, int64_t outputTime)
{
    // A stream without a FIFO was never opened for encoded audio, so its frames are ignored.
    if (!out.Fifo)
        return;
    ConfigureResampler(out, frame);
    // The volume is applied to the decoded samples in their own format, before conversion.
    ApplyVolume(frame, out.Plan->Volume);
    const int outRate = out.Amr ? TAmrNbEncoder::kSampleRate : out.Encoder->sample_rate;
    const int channels = out.Amr ? 1 : out.Encoder->ch_layout.nb_channels;
    const AVSampleFormat format = out.Amr ? AV_SAMPLE_FMT_S16 : out.Encoder->sample_fmt;

    // 32 extra samples leave room for what the resampler may still hold.
    const int capacity = swr_get_out_samples(out.Resampler, frame->nb_samples) + 32;
    uint8_t** buffer = nullptr;
    av_samples_alloc_array_and_samples(&buffer, nullptr, channels, capacity, format, 0);
    const int converted = swr_convert(out.Resampler, buffer, capacity,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted < 0) {
        av_freep(&buffer[0]);
        av_freep(&buffer);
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
        // target is the sample where this frame belongs, less what the resampler still holds. At
        // 48000 Hz, a frame at 1 s is sample 48000.
        const int64_t target = av_rescale(outputTime, outRate, AV_TIME_BASE) - delay + 0;
        const int64_t delta = target - out.NextPts;
        // A large drift is one beyond AudioDriftThreshold seconds: 0.1 s at 48000 Hz is 4800
        // samples.
        const bool large = std::llabs(delta) > static_cast<int64_t>(out.Plan->AudioDriftThreshold * outRate);
        // Once the segment has started, a small drift of more than 50 samples is stretched or
        // squeezed by resampling, when AudioSync allows more than 1 sample a second.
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
                QueueSilence(out, delta);
            } else {
                // At most the whole converted frame is cut; any overlap beyond that remains.
                const int drop = static_cast<int>(std::min<int64_t>(-delta, count));
                if (m_Options.Verbose > 2)
                    FFLogger().Log(&m_Task, llVerbose,
                                   FormatText("discarding %d audio samples", static_cast<int>(-delta)));
                offset = drop;
                count -= drop;
            }
        }
    }
    out.SegmentStarted = true;
    // Nothing past the recording time.
    const int64_t limit = RecordingLimit() == INT64_MAX ? INT64_MAX : av_rescale(RecordingLimit(), outRate, AV_TIME_BASE);
    if (limit != INT64_MAX && out.NextPts + count > limit)
        count = static_cast<int>(std::max<int64_t>(0, limit - out.NextPts));
    if (count > 0) {
        void* planes[AV_NUM_DATA_POINTERS] = {};
        const int bytesPerSample = av_get_bytes_per_sample(format);
        const bool planar = av_sample_fmt_is_planar(format);
        for (int p = 0; p < (planar ? channels : 1); ++p)
            planes[p] = buffer[p] + static_cast<ptrdiff_t>(offset) * bytesPerSample * (planar ? 1 : channels);
        av_audio_fifo_write(out.Fifo, planes, count);
        out.NextPts += count;
    }
    av_freep(&buffer[0]);
    av_freep(&buffer);
    // Whole frames are sent as soon as enough samples are queued.
    EncodeQueuedAudio(out, false);
}

// Pads with silence or cuts what is still queued, so that the stream ends at the time.
void TConversion::FitAudio(TOutStream& out, int64_t untilMicroseconds)
{
    if (!out.Fifo)
        return;
    const int outRate = out.Amr ? TAmrNbEncoder::kSampleRate : out.Encoder->sample_rate;
    // until is the end in samples. A stream that falls short is padded with silence up to it.
    const int64_t until = av_rescale(untilMicroseconds, outRate, AV_TIME_BASE);
    if (out.NextPts < until) {
        QueueSilence(out, until - out.NextPts);
        return;
    }
    // Only queued samples can be cut. With NextPts 100000, until 96000 and 5000 queued, 4000 are
    // cut and 1000 kept.
    const int64_t excess = std::min<int64_t>(out.NextPts - until, av_audio_fifo_size(out.Fifo));
    if (excess <= 0)
        return;
    const int keep = av_audio_fifo_size(out.Fifo) - static_cast<int>(excess);
    const int channels = out.Amr ? 1 : out.Encoder->ch_layout.nb_channels;
    const AVSampleFormat format = out.Amr ? AV_SAMPLE_FMT_S16 : out.Encoder->sample_fmt;
    uint8_t** buffer = nullptr;
    av_samples_alloc_array_and_samples(&buffer, nullptr, channels, std::max(keep, 1), format, 0);
    // The kept samples are read out, the FIFO is emptied, and they are written back, which drops
    // the tail.
    av_audio_fifo_read(out.Fifo, reinterpret_cast<void**>(buffer), keep);
    av_audio_fifo_reset(out.Fifo);
    av_audio_fifo_write(out.Fifo, reinterpret_cast<void**>(buffer), keep);
    av_freep(&buffer[0]);
    av_freep(&buffer);
    out.NextPts -= excess;
}

void TConversion::EncodeQueuedAudio(TOutStream& out, bool draining)
{
    // The frame size is the encoder's, or 1024 when it takes any size.
    const int frameSize = out.Amr                                     ? TAmrNbEncoder::kFrameSamples
                          : out.Encoder->frame_size > 0               ? out.Encoder->frame_size
                                                                      : 1024;
    const int outRate = out.Amr ? TAmrNbEncoder::kSampleRate : out.Encoder->sample_rate;
    // In join mode some sound stays queued so that a segment's end can still be cut.
    const int held = m_Join && !draining ? static_cast<int>(kJoinAudioLag * outRate) : 0;
    const int channels = out.Amr ? 1 : out.Encoder->ch_layout.nb_channels;
    const AVSampleFormat format = out.Amr ? AV_SAMPLE_FMT_S16 : out.Encoder->sample_fmt;
    const bool variable = !out.Amr && (out.Encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    while (av_audio_fifo_size(out.Fifo) >= frameSize + held ||
           (draining && av_audio_fifo_size(out.Fifo) > 0)) {
        int samples = std::min(frameSize, av_audio_fifo_size(out.Fifo));
        TFramePtr frame = NewFrame();
        // A short last frame is padded to the full frame size with silence, unless the encoder
        // takes variable frames or a small last frame.
        const int allocated = samples < frameSize && !variable &&
                                      !(out.Amr == nullptr &&
                                        (out.Encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
                                  ? frameSize
                                  : samples;
        frame->nb_samples = allocated;
        frame->format = format;
        frame->sample_rate = outRate;
        if (out.Amr)
            frame->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        else
            av_channel_layout_copy(&frame->ch_layout, &out.Encoder->ch_layout);
        av_frame_get_buffer(frame.get(), 0);
        // The frame is silenced first, so any padding beyond the samples read is quiet.
        av_samples_set_silence(frame->extended_data, 0, allocated, channels, format);
        av_audio_fifo_read(out.Fifo, reinterpret_cast<void**>(frame->extended_data), samples);
        // pts counts every sample sent, padding included.
        frame->pts = out.EncodedSamples;
        out.EncodedSamples += allocated;
        SendToEncoder(out, frame.get());
    }
}

// ---- Encoding and writing ----------------------------------------------------------

void TConversion::SendToEncoder(TOutStream& out, const AVFrame* frame)
{
    const bool video = out.Plan->Type == AVMEDIA_TYPE_VIDEO;
    const char* failure = video ? "Video encoding failed" : "Audio encoding failed";
    TPacketPtr packet(av_packet_alloc());
    // The AMR encoder returns packets in its own 1/kSampleRate time base.
    if (out.Amr) {
        if (out.Amr->SendFrame(frame) < 0)
            Refuse(failure);
        while (out.Amr->ReceivePacket(packet.get()) == 0) {
            Write(out, packet.get(), out.EncoderTimeBase);
            av_packet_unref(packet.get());
        }
        return;
    }
    // A null frame flushes the encoder. AVERROR_EOF, from an encoder already flushed, is
    // tolerated.
    int result = avcodec_send_frame(out.Encoder, frame);
    if (result < 0 && result != AVERROR_EOF)
        Refuse(failure);
    for (;;) {
        result = avcodec_receive_packet(out.Encoder, packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            Refuse(failure);
        size_t size = 0;
        // The quality side data starts with a 32-bit little-endian quality in lambda units.
        // Dividing by FF_QP2LAMBDA gives the q shown in progress.
        if (const uint8_t* stats = av_packet_get_side_data(packet.get(), AV_PKT_DATA_QUALITY_STATS, &size);
            stats && size >= 4)
            out.Quality = static_cast<float>(AV_RL32(stats)) / FF_QP2LAMBDA;
        // The statistics are written after each packet, while stats_out still describes it.
        WriteTwoPassStatistics(out);
        Write(out, packet.get(), out.EncoderTimeBase);
        av_packet_unref(packet.get());
    }
}

void TConversion::Write(TOutStream& out, AVPacket* packet, AVRational timeBase)
{
    // The packet is moved into the output stream's time base before filtering and muxing.
    packet->stream_index = out.Stream->index;
    av_packet_rescale_ts(packet, timeBase, out.Stream->time_base);
    // Bytes and Frames count the packet before filtering, even if a filter then fails.
    out.Bytes += packet->size;
    ++out.Frames;
    // Each filter takes one packet and gives back one packet. A failure drops the packet, or
    // refuses the run with ExitOnError.
    for (AVBSFContext* filter : out.Filters) {
        if (av_bsf_send_packet(filter, packet) < 0 || av_bsf_receive_packet(filter, packet) < 0) {
            const std::string message = FormatText("%s failed for stream %d, codec %s", filter->filter->name,
                                                   out.Stream->index,
                                                   out.Plan->Copy ? "copy" : out.Plan->Encoder.Name.c_str());
            if (m_Options.ExitOnError)
                Refuse(message);
            FFLogger().Log(&m_Task, llError, message);
            return;
        }
    }
    // The interleaving write takes ownership of the packet's data; a failure refuses the run.
    if (const int result = av_interleaved_write_frame(m_Output.Context, packet); result < 0)
        Refuse(ErrorText("av_interleaved_write_frame()", result));
}

// ---- Joins and the end -----------------------------------------------------------

// The segment ends with its picture; without a picture, with its sound,
// else with its container's length. A copied stream cannot be cut, so the
// segment lasts at least as long as its packets. A run stopped within the
// segment ends it where the furthest stream got to.
int64_t TConversion::CurrentSegmentEnd(bool stopped) const
{
    // The end starts at the segment start, so it can never fall before it.
    int64_t end = m_SegmentStart;
    bool decided = false;
    for (const TOutStream& out : m_OutStreams)
        if ((out.Plan->Type == AVMEDIA_TYPE_VIDEO || out.Plan->Copy || stopped) && out.ContentEnd != AV_NOPTS_VALUE) {
            end = std::max(end, out.ContentEnd);
            decided = true;
        }
    // Without any of those, any stream with content decides, for example sound alone.
    if (!decided)
        for (const TOutStream& out : m_OutStreams)
            if (out.ContentEnd != AV_NOPTS_VALUE) {
                end = std::max(end, out.ContentEnd);
                decided = true;
            }
    // With no content at all, the container's used length is taken, unless the run stopped.
    const int64_t used = m_Inputs[static_cast<size_t>(m_Segment)]->UsedDuration();
    if (!decided && used >= 0 && !stopped)
        end = m_SegmentStart + used;
    return end;
}

// The current input file has ended: drain its decoders, close the segment on
// one end time for every stream, and move to the next file.
void TConversion::EndSegment()
{
    // Decoders are drained first, so their last frames count towards ContentEnd.
    for (TInStream& in : m_InStreams)
        if (in.File == m_Segment && in.Decoder && in.Used)
            DecodeAndDeliver(in, nullptr);
    // Filter graphs are drained too, so buffered pictures are encoded before padding.
    for (TOutStream& out : m_OutStreams)
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && out.Graph)
            FilterVideo(out, nullptr);

    // One end time for all streams, so the next segment starts in step.
    const int64_t end = CurrentSegmentEnd(false);

    // Video is padded and audio padded or cut to that end. Copied streams are left as they are.
    for (TOutStream& out : m_OutStreams) {
        if (out.Plan->Copy)
            continue;
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO)
            PadVideo(out, end);
        else if (out.Plan->Type == AVMEDIA_TYPE_AUDIO)
            FitAudio(out, end);
    }
    // ContentEnd is reset, so the next segment measures only its own content.
    for (TOutStream& out : m_OutStreams)
        out.ContentEnd = AV_NOPTS_VALUE;
    // Decoders of the finished file are freed. EndSegment already drained them, and a join never
    // goes back to a file.
    ReleaseDecoders(m_Segment);
    m_SegmentEnds.push_back(end);
    // The next segment starts where this one ended on the output time line.
    m_SegmentStart = end;
    ++m_Segment;
    if (m_Segment < static_cast<int>(m_Inputs.size()))
        MapSegment(m_Segment);
}

// A segment's decoders hold their picture buffers until freed: a long join keeps only the current one's.
void TConversion::ReleaseDecoders(int file)
{
    // Freeing contexts is a codec close, so it runs under the codec lock.
    std::lock_guard guard(CodecLock());
    for (TInStream& in : m_InStreams)
        if (in.File == file)
            avcodec_free_context(&in.Decoder);
}

void TConversion::Finish()
{
    // Finish runs once, and only after the header. RunConversion can call it again after an error,
    // and that second call does nothing.
    if (m_Finished || !m_Output.HeaderWritten)
        return;
    m_Finished = true;
    // Outside a join, the decoders and graphs are drained here unless the run was stopped. Joins
    // drain in EndSegment.
    if (!m_Task.BreakRequested() && !m_Join) {
        for (TInStream& in : m_InStreams)
            if (in.Decoder && in.Used)
                DecodeAndDeliver(in, nullptr);
        for (TOutStream& out : m_OutStreams)
            if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && out.Graph)
                FilterVideo(out, nullptr);
    }
    for (TOutStream& out : m_OutStreams) {
        if (out.Plan->Copy)
            continue;
        // The last queued sound is encoded, padded to a frame as the encoder needs.
        if (out.Fifo)
            EncodeQueuedAudio(out, true);
        // A null frame flushes each encoder's buffered packets into the file.
        if ((out.Encoder || out.Amr) && out.Plan->Type != AVMEDIA_TYPE_SUBTITLE)
            SendToEncoder(out, nullptr);
    }
    // The final join chapters use the times the join really took.
    if (WantsJoinChapters() && !SetJoinChapters(m_Output.Context, JoinChapters(true)))
        Refuse("av_mallocz fail");
    if (const int result = av_write_trailer(m_Output.Context); result < 0)
        Refuse(ErrorText("av_write_trailer()", result));
    // TrailerWritten tells the task the file is complete.
    m_Output.TrailerWritten = true;
    Report(true, -1);
}

void TConversion::Report(bool last, int fileIndex)
{
    const TOutStream* video = nullptr;
    for (const TOutStream& out : m_OutStreams)
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && !video)
            video = &out;
    // Before the first picture is written, progress is reported only for the final report.
    if (video && video->Frames == 0 && !last)
        return; // nothing to tell before the first picture

    TProgressReport report;
    report.FileIndex = fileIndex;
    AVIOContext* io = m_Output.Context->pb;
    // The current size is the output's size when the I/O layer knows it, else its write position.
    report.CurrentSize = io ? (avio_size(io) >= 0 ? avio_size(io) : avio_tell(io)) : 0;
    // The time every stream has reached; never less than reported before.
    int64_t reached = INT64_MAX;
    for (const TOutStream& out : m_OutStreams)
        if (out.Plan->Type != AVMEDIA_TYPE_SUBTITLE)
            reached = std::min(reached, OutputPosition(out));
    if (reached == INT64_MAX)
        reached = 0;
    // reached is the slowest non-subtitle stream's time, never less than the time reported before.
    reached = m_ReportedTime = std::max(m_ReportedTime, reached);
    // The time is at least 0.01 s, which keeps the bit rate finite.
    const double seconds = std::max(static_cast<double>(reached) / AV_TIME_BASE, 0.01);
    report.TotalDuration = RecordingLimit() != INT64_MAX ? RecordingLimit() : m_Task.TotalDuration();
    report.CurrentDuration = static_cast<int64_t>(seconds * AV_TIME_BASE);
    if (report.TotalDuration > 0)
        report.CurrentDuration = std::min(report.CurrentDuration, report.TotalDuration);
    // kbit/s from bytes over time: 1,048,576 bytes at 10 s is about 838.9.
    report.BitRate = static_cast<float>(static_cast<double>(report.CurrentSize) * 8 / seconds / 1000);

    std::string line;
    if (video) {
        report.FrameNumber = static_cast<int>(video->Frames);
        const double elapsed = static_cast<double>(av_gettime_relative() - m_StartClock) / AV_TIME_BASE;
        // Frames per second are shown only after 1 s of wall time, rounded to the nearest whole
        // number.
        report.FPS = elapsed > 1 ? static_cast<int>(static_cast<double>(video->Frames) / elapsed + 0.5) : 0;
        report.Quality = video->Plan->Copy ? -1.0f : video->Quality;
        line = FormatText("frame=%5d fps=%3d q=%3.1f %s", report.FrameNumber, report.FPS,
                          static_cast<double>(report.Quality), last ? "L" : "");
    }
    line += FormatText("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                       static_cast<double>(report.CurrentSize) / 1024, seconds, static_cast<double>(report.BitRate));
    if (m_Duplicated || m_Dropped)
        line += FormatText(" dup=%d drop=%d", m_Duplicated, m_Dropped);
    // With a callback, the text line is logged only when frames were duplicated or dropped since
    // the last report.
    if (m_Task.ProgressCallback) {
        if (m_DupDropSinceReport && m_Options.Verbose >= 0)
            FFLogger().Log(&m_Task, llVerbose, line);
        m_DupDropSinceReport = false;
        m_Task.ProgressCallback(report);
    } else if (m_Options.Verbose >= 0) {
        FFLogger().Log(&m_Task, llVerbose, line);
    }
    if (last && m_Options.Verbose >= 0) {
        double videoBytes = 0, audioBytes = 0, headerBytes = 0;
        for (const TOutStream& out : m_OutStreams) {
            (out.Plan->Type == AVMEDIA_TYPE_VIDEO ? videoBytes : audioBytes) += static_cast<double>(out.Bytes);
            // Global headers are the codec extradata. Muxing overhead is the file size beyond
            // packets and headers, as a percentage of them.
            headerBytes += out.Stream->codecpar->extradata_size;
        }
        const double payload = videoBytes + audioBytes + headerBytes;
        FFLogger().Log(&m_Task, llVerbose,
                       FormatText("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
                                  videoBytes / 1024, audioBytes / 1024, headerBytes / 1024,
                                  payload > 0 ? (static_cast<double>(report.CurrentSize) - payload) * 100 / payload
                                              : 0.0));
    }
}

// ---- The task's side -------------------------------------------------------------

void TCustomFFmpeg::RunConversion()
{
    // The conversion's destructor frees codecs, graphs and buffers however the run ends.
    TConversion conversion(*this);
    try {
        conversion.Run();
    } catch (...) {
        // Leave a playable file where the header is already written.
        try {
            // After an error, the file is finished if its header was written, so it stays
            // playable. Errors from this attempt are swallowed and the first error is thrown
            // again.
            conversion.Finish();
        } catch (...) {
        }
        throw;
    }
}

void TCustomFFmpeg::CloseCodecs() {}

} // namespace tarnwick
