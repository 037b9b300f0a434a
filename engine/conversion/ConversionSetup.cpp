// The run's set-up: streams, decoders, encoders, metadata, the header and the stage threads.
#include "engine/common/FFmpegException.h"
#include "engine/common/TextRoutines.h"
#include "engine/conversion/Conversion.h"
#include "engine/ffmpeg/CodecLock.h"
#include "engine/ffmpeg/FFmpegLogger.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/time.h>
}

namespace tarnwick {

// Every set-up and run failure leaves through this exception. RunConversion catches it, stops the
// stages with Finish(true) and throws it on.
void Refuse(const std::string& message) { throw FFmpegException(message); }

// The clone is a new frame that refers to the same buffers. The deleter frees it when the last
// shared owner goes, so a picture can be handed between stage threads without an explicit free.
std::shared_ptr<AVFrame> SharedFrame(const AVFrame* frame)
{
    return std::shared_ptr<AVFrame>(av_frame_clone(frame), [](AVFrame* f) { av_frame_free(&f); });
}

// Picks the first usable source of a length, in this order: an explicit sample count at its rate,
// then the item's own duration in the stream's time base, then one codec frame of audio, then one
// frame at r_frame_rate, else 0. For example, 1024 samples at 48000 Hz into microseconds gives
// 21333.
int64_t NominalLength(const AVStream* stream, int64_t ownDuration, AVRational into, int samples, int sampleRate)
{
    const AVCodecParameters* codec = stream->codecpar;
    if (samples >= 0 && sampleRate > 0)
        return av_rescale_q(samples, AVRational{1, sampleRate}, into);
    if (ownDuration > 0)
        return av_rescale_q(ownDuration, stream->time_base, into);
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->sample_rate > 0 && codec->frame_size > 0)
        return av_rescale_q(codec->frame_size, AVRational{1, codec->sample_rate}, into);
    if (stream->r_frame_rate.num > 0)
        return av_rescale_q(1, av_inv_q(stream->r_frame_rate), into);
    return 0;
}

// Keeps references to the task's inputs and only its first output plan, so the task must have at
// least one output file and must outlive the conversion.
TConversion::TConversion(TCustomFFmpeg& task)
    : m_Task(task), m_Options(task.Options()), m_Inputs(task.m_Inputs), m_Output(*task.m_Outputs.front()),
      m_Join(task.m_JoinMode)
{
}

// The stages are stopped before anything they use is freed. The encoder contexts are only closed
// here, not freed, and the graphs, resamplers, FIFOs, bitstream filters, the pass-1 log and the
// pass-2 statistics are released per stream.
TConversion::~TConversion()
{
    // The picture stage hands work to the encoding stages: it stops first.
    m_PictureStage.reset();
    m_SoundStages.clear();
    for (TOutStream& out : m_OutStreams)
        out.Encoding.reset();
    // Decoders are freed and encoders closed under the same CodecLock that guards opening them.
    std::lock_guard guard(CodecLock());
    for (TInStream& in : m_InStreams)
        avcodec_free_context(&in.Decoder);
    for (TOutStream& out : m_OutStreams) {
        if (out.Encoder)
            avcodec_close(out.Encoder);
        avfilter_graph_free(&out.Graph);
        swr_free(&out.Resampler);
        swr_free(&out.SampleConverter);
        av_channel_layout_uninit(&out.ResamplerLayout);
        if (out.Fifo)
            av_audio_fifo_free(out.Fifo);
        if (out.Limited)
            av_audio_fifo_free(out.Limited);
        for (AVBSFContext*& filter : out.Filters)
            av_bsf_free(&filter);
        if (out.PassLog)
            std::fclose(out.PassLog);
        if (out.Encoder)
            av_freep(&out.Encoder->stats_in);
    }
}

// The order matters. Streams must exist before a segment is mapped, decoders must be open before
// encoders (colour correctors and subtitle headers come from them), tags and chapters must be set
// before the header, and PlanTransitions must follow StartStages because it only holds streams
// that already have a Maker.
void TConversion::Prepare()
{
    BuildStreams();
    MapSegment(0);
    OpenDecoders();
    OpenEncoders();
    CopyMetadata();
    CopyChapters();
    WriteHeaders();
    LogStreamMapping();
    StartStages();
    PlanTransitions();
    // The clocks are taken last, so set-up time counts neither towards the progress interval nor
    // towards the native-rate wait.
    m_StartClock = m_LastReport = av_gettime_relative();
    m_ReadingCpuStart = TStageThread::CallerCpuSeconds();
}

// Each segment's last pictures wait for its transition; a join's sound waits long enough for its end to be cut
// where the picture ends, and mixed into the next segment's.
void TConversion::PlanTransitions()
{
    // The sound hold is two seconds plus the longest transition share of any segment. For example,
    // a longest share of 500000 µs gives m_SoundHold = 2500000.
    constexpr int64_t kJoinSoundLag = 2 * AV_TIME_BASE;
    int64_t longest = 0;
    for (int segment = 0; segment < static_cast<int>(m_Inputs.size()); ++segment)
        longest = std::max(longest, TransitionShare(TransitionAfter(segment)));
    m_SoundHold = kJoinSoundLag + longest;
    // Only encoded video streams that have a picture stage start by holding the tail of segment 0.
    for (TOutStream& out : m_OutStreams)
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && out.Maker)
            HoldTail(out, 0);
}

// All files' streams go into one flat list, and m_FirstStream[f] is where file f's streams begin.
// With 3 streams in file 0 and 2 in file 1, m_FirstStream is {0, 3}, so stream #1.1 is index 4.
void TConversion::BuildStreams()
{
    for (size_t f = 0; f < m_Inputs.size(); ++f) {
        m_FirstStream.push_back(static_cast<int>(m_InStreams.size()));
        AVFormatContext* context = m_Inputs[f]->Context;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            TInStream& in = m_InStreams.emplace_back();
            in.File = static_cast<int>(f);
            in.Index = static_cast<int>(i);
            in.Stream = context->streams[i];
        }
    }
    m_FileEnded.assign(m_Inputs.size(), false);
    m_Trouble.assign(m_Inputs.size(), {});
    if (m_Output.Streams.empty())
        Refuse("Output file #0 does not contain any stream");
    const std::vector<TStreamMap>& maps = m_Options.StreamMaps;
    // Stream maps are either absent or exactly one per output stream; map o is later read for
    // output stream o.
    if (!maps.empty() && maps.size() != m_Output.Streams.size())
        Refuse("Number of stream maps must match number of output streams");
    // A map's own stream and its sync stream must both name an existing file and a stream within
    // it.
    for (const TStreamMap& map : maps) {
        if (map.File < 0 || map.File >= static_cast<int>(m_Inputs.size()) || map.Stream < 0 ||
            map.Stream >= static_cast<int>(m_Inputs[static_cast<size_t>(map.File)]->Context->nb_streams))
            Refuse(FormatText("Could not find input stream #%d.%d", map.File, map.Stream));
        if (map.SyncFile < 0 || map.SyncFile >= static_cast<int>(m_Inputs.size()) || map.SyncStream < 0 ||
            map.SyncStream >=
                static_cast<int>(m_Inputs[static_cast<size_t>(map.SyncFile)]->Context->nb_streams))
            Refuse(FormatText("Could not find sync stream #%d.%d", map.SyncFile, map.SyncStream));
    }
    for (auto& plan : m_Output.Streams) {
        TOutStream& out = m_OutStreams.emplace_back();
        out.Plan = plan.get();
        out.Stream = plan->Stream;
        out.Encoder = plan->EncoderContext;
        // The built-in AMR-NB encoder takes its bit rate from the stream's parameters and counts
        // time in samples at its fixed rate.
        if (plan->Encoder.OwnAmrNb) {
            out.Amr = std::make_unique<TAmrNbEncoder>(static_cast<int>(plan->Stream->codecpar->bit_rate));
            out.EncoderTimeBase = {1, TAmrNbEncoder::kSampleRate};
        }
        for (const std::string& text : plan->BitstreamFilters) {
            // The name runs up to the first '=' after the first character, or is the whole text
            // when there is none. A text is refused only when it neither parses as a filter list
            // nor names a known filter.
            const auto equals = text.find('=', 1);
            const std::string name = text.substr(0, equals);
            AVBSFContext* filter = nullptr;
            if (av_bsf_list_parse_str(text.c_str(), &filter) < 0 && av_bsf_get_by_name(name.c_str()) == nullptr)
                Refuse("Unknown bitstream filter " + text);
            out.Filters.push_back(filter);
        }
    }
}

// Returns the global index of the file's best stream of that type, or -1 when libavformat finds
// none or that stream is fully discarded.
int TConversion::BestInputStream(int file, AVMediaType type) const
{
    AVFormatContext* context = m_Inputs[static_cast<size_t>(file)]->Context;
    const int best = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (best < 0 || context->streams[best]->discard == AVDISCARD_ALL)
        return -1;
    return m_FirstStream[static_cast<size_t>(file)] + best;
}

// Chooses each output stream's source for a segment (join mode: one input
// file; otherwise all files at once).
void TConversion::MapSegment(int segment)
{
    // Used is cleared first, so only the sources chosen for this segment are marked.
    for (TInStream& in : m_InStreams)
        in.Used = false;
    for (size_t o = 0; o < m_OutStreams.size(); ++o) {
        TOutStream& out = m_OutStreams[o];
        const AVMediaType type = out.Plan->Type;
        int source = -1;
        // Explicit maps apply only outside a join; a join takes each file's best stream of the
        // output's type.
        if (!m_Options.StreamMaps.empty() && !m_Join) {
            const TStreamMap& map = m_Options.StreamMaps[o];
            source = m_FirstStream[static_cast<size_t>(map.File)] + map.Stream;
            const AVMediaType sourceType = m_InStreams[static_cast<size_t>(source)].Stream->codecpar->codec_type;
            if (sourceType != type)
                Refuse(FormatText("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", map.File,
                                  map.Stream, MediaTypeName(sourceType).c_str(), 0, static_cast<int>(o),
                                  MediaTypeName(type).c_str()));
        } else if (m_Join) {
            // In a join the source may stay -1 when this file has no stream of the type; no
            // refusal is made here.
            source = BestInputStream(segment, type);
        } else {
            // Takes the first file whose best stream of the type is not yet used by an earlier
            // output. With two audio outputs and files A and B each holding audio, output 0 takes
            // A's stream and output 1 takes B's.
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
        if (source >= 0)
            m_InStreams[static_cast<size_t>(source)].Used = true;
    }
}

void TConversion::OpenDecoders()
{
    // In join mode every file's chosen streams are decoded in turn.
    std::vector<int> needed;
    // In a join every file is mapped in turn, so the decoders for all segments are opened up
    // front. Segment 0 is mapped again afterwards so that reading starts from the first file's
    // sources.
    for (int segment = 0; segment < (m_Join ? static_cast<int>(m_Inputs.size()) : 1); ++segment) {
        if (m_Join)
            MapSegment(segment);
        // Copied streams are never decoded, so only non-copy sources are collected.
        for (const TOutStream& out : m_OutStreams)
            if (out.Source >= 0 && !out.Plan->Copy)
                needed.push_back(out.Source);
    }
    MapSegment(0);
    std::lock_guard guard(CodecLock());
    for (const int index : needed) {
        TInStream& in = m_InStreams[static_cast<size_t>(index)];
        // A stream chosen by several outputs or segments gets a single decoder.
        if (in.Decoder)
            continue;
        const TCustomFFmpeg::TInputFile& file = *m_Inputs[static_cast<size_t>(in.File)];
        const AVMediaType type = in.Stream->codecpar->codec_type;
        // A decoder forced for the file by name overrides the codec id lookup. Any type other than
        // video or audio uses the subtitle setting.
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
        in.Decoder->pkt_timebase = in.Stream->time_base;
        // A thread count of 0 lets libavcodec choose the number of threads.
        in.Decoder->thread_count = 0;
        if (avcodec_open2(in.Decoder, codec, nullptr) < 0)
            Refuse("Error while opening decoder for " + where);
        // Each decoded video stream gets a corrector. Its second setting, read back as ToneMap in
        // ChooseColours, is on when the output cannot keep HDR.
        if (type == AVMEDIA_TYPE_VIDEO)
            in.Corrector = std::make_unique<TPictureCorrector>(
                TPictureCorrection{StreamTurn(in.Stream, &m_Task), !OutputKeepsHdr()});
    }
}

// True only when there is at least one encoded video stream and every one keeps HDR. An output
// with only copied video, or with no video at all, gives false.
bool TConversion::OutputKeepsHdr() const
{
    bool encodes = false;
    for (const TOutStream& out : m_OutStreams) {
        if (out.Plan->Type != AVMEDIA_TYPE_VIDEO || out.Plan->Copy || out.Encoder == nullptr)
            continue;
        encodes = true;
        if (!KeepsHdr(out.Encoder->codec_id, out.Encoder->pix_fmt))
            return false;
    }
    return encodes;
}

// The tags of every decoded video input decide the output's.
void TConversion::ChooseColours(TOutStream& out) const
{
    // Only decoded video streams have a corrector, so these are exactly the pictures that will be
    // encoded, from every file of a join. A tone-mapped HDR input is described as it will look
    // after tone mapping.
    std::vector<TColourTags> sources;
    for (const TInStream& in : m_InStreams) {
        if (!in.Corrector)
            continue;
        const AVCodecParameters* parameters = in.Stream->codecpar;
        const TColourTags tagged{parameters->color_space, parameters->color_primaries, parameters->color_trc,
                                 parameters->color_range};
        sources.push_back(SourceColours(tagged, parameters->width, parameters->height,
                                        in.Corrector->Correction().ToneMap && IsHdrTransfer(parameters->color_trc)));
    }
    AVCodecContext* encoder = out.Encoder;
    out.Colours = OutputColours(sources, encoder->width, encoder->height, encoder->pix_fmt);
    // What the profile or the user set stays.
    if (encoder->colorspace == AVCOL_SPC_UNSPECIFIED)
        encoder->colorspace = out.Colours.Matrix;
    else
        out.Colours.Matrix = encoder->colorspace;
    if (encoder->color_primaries == AVCOL_PRI_UNSPECIFIED)
        encoder->color_primaries = out.Colours.Primaries;
    if (encoder->color_trc == AVCOL_TRC_UNSPECIFIED)
        encoder->color_trc = out.Colours.Transfer;
    if (encoder->color_range == AVCOL_RANGE_UNSPECIFIED)
        encoder->color_range = out.Colours.Range;
}

namespace {

// Copied pictures are stored as they were: players must turn them the same way.
void CopyDisplayMatrix(const AVStream* source, AVStream* target)
{
    size_t size = 0;
    // The side data is copied as raw bytes. When the target cannot get its side data allocated,
    // nothing is copied.
    const uint8_t* matrix = av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr)
        return;
    if (uint8_t* copy = av_stream_new_side_data(target, AV_PKT_DATA_DISPLAYMATRIX, size))
        std::memcpy(copy, matrix, size);
}

} // namespace

void TConversion::OpenEncoders()
{
    std::lock_guard guard(CodecLock());
    for (size_t o = 0; o < m_OutStreams.size(); ++o) {
        TOutStream& out = m_OutStreams[o];
        TOutputStreamPlan& plan = *out.Plan;
        const std::string where =
            FormatText("output stream #0.%d (%s)", static_cast<int>(o), MediaTypeName(plan.Type).c_str());
        // A copied stream takes the source's parameters and time base unchanged. Its codec tag is
        // cleared so that the muxer picks its own.
        if (plan.Copy) {
            if (out.Source < 0)
                Refuse(FormatText("Could not find input stream matching output stream #0.%d (%s)",
                                  static_cast<int>(o), MediaTypeName(plan.Type).c_str()));
            const AVStream* source = m_InStreams[static_cast<size_t>(out.Source)].Stream;
            // Copied pictures and sound are never decoded, so every hook and any volume other than
            // 256 are refused.
            if (plan.Type == AVMEDIA_TYPE_VIDEO && m_Task.HasFrameHook())
                Refuse("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
            if (plan.Type == AVMEDIA_TYPE_VIDEO && m_Task.HasPlugins())
                Refuse("-vcodec copy and -vhook are incompatible (frames are not decoded)");
            if (plan.Type == AVMEDIA_TYPE_VIDEO && m_Task.HasPostHooks())
                Refuse("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
            if (plan.Type == AVMEDIA_TYPE_AUDIO && plan.Volume != 256)
                Refuse("-acodec copy and -vol are incompatible (frames are not decoded)");
            avcodec_parameters_copy(out.Stream->codecpar, source->codecpar);
            out.Stream->codecpar->codec_tag = 0;
            CopyDisplayMatrix(source, out.Stream);
            out.Stream->time_base = source->time_base;
            out.EncoderTimeBase = source->time_base;
            continue;
        }
        // The AMR queue is opened in the second loop, with its fixed format.
        if (out.Amr)
            continue;
        AVCodecContext* encoder = out.Encoder;
        if (encoder == nullptr)
            Refuse(FormatText("Encoder (codec id %d) not found for ", out.Stream->codecpar->codec_id) + where);
        // An unset size comes from the first video input stream through UprightSize. Once the
        // width is positive, later inputs are skipped.
        if (plan.Type == AVMEDIA_TYPE_VIDEO && (encoder->width <= 0 || encoder->height <= 0)) {
            for (const TInStream& in : m_InStreams)
                if (in.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && encoder->width <= 0)
                    UprightSize(in.Stream, encoder->width, encoder->height);
        }
        if (plan.Type == AVMEDIA_TYPE_VIDEO)
            ChooseColours(out);
        if (plan.Type == AVMEDIA_TYPE_SUBTITLE && out.Source >= 0) {
            // Text subtitles carry their styles in the header the decoder made.
            const AVCodecContext* decoder = m_InStreams[static_cast<size_t>(out.Source)].Decoder;
            if (decoder && decoder->subtitle_header && !encoder->subtitle_header) {
                // One extra zeroed byte ends the copied header with a NUL.
                encoder->subtitle_header = static_cast<uint8_t*>(av_mallocz(decoder->subtitle_header_size + 1));
                std::memcpy(encoder->subtitle_header, decoder->subtitle_header, decoder->subtitle_header_size);
                encoder->subtitle_header_size = decoder->subtitle_header_size;
            }
        }
        // The stream's parameters are taken from the encoder once open: a chosen tag (hvc1) must be its.
        encoder->codec_tag = out.Stream->codecpar->codec_tag;
        // This comes before avcodec_open2, because both the x264 stats option and stats_in must be
        // in place when the encoder opens.
        PrepareTwoPass(out, static_cast<int>(o));
        // The message is both logged and thrown.
        if (avcodec_open2(encoder, plan.Encoder.Codec, &plan.EncoderOptions) < 0) {
            const std::string message = "Error while opening encoder for " + where +
                                        " - maybe incorrect parameters such as bit_rate, rate, width or "
                                        "height. Please check error log message to find out more detail "
                                        "information.";
            FFLogger().Log(&m_Task, llError, message);
            Refuse(message);
        }
        // Only after opening do the encoder's final parameters and time base become the stream's.
        avcodec_parameters_from_context(out.Stream->codecpar, encoder);
        out.Stream->time_base = encoder->time_base;
        out.EncoderTimeBase = encoder->time_base;
        if (plan.Type == AVMEDIA_TYPE_AUDIO)
            OpenSoundQueue(out, encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate);
        out.Stream->avg_frame_rate = plan.FrameRate;
    }
    // Bitstream filters are chained: the first one gets the stream's parameters, each next one
    // gets the previous one's output, and the last output replaces the stream's parameters. Each
    // filter's input time base is set to the stream's.
    for (TOutStream& out : m_OutStreams) {
        if (out.Amr) {
            const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            OpenSoundQueue(out, mono, AV_SAMPLE_FMT_S16, TAmrNbEncoder::kSampleRate);
            out.Stream->time_base = out.EncoderTimeBase;
        }
        AVCodecParameters* previous = out.Stream->codecpar;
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
    // Only encoders with a pass flag take part.
    if (!(encoder->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        return;
    const std::string prefix = m_Options.PassLogFile.empty() ? "ffmpeg2pass" : m_Options.PassLogFile;
    // For example, the default prefix and stream 1 give "ffmpeg2pass-1.log".
    const std::string name = FormatText("%s-%d.log", prefix.c_str(), index);
    // x264 reads and writes its statistics (and its macroblock tree beside
    // them) itself, not through the codec context: it is told the file's name,
    // as the ffmpeg program does.
    if (std::strcmp(encoder->codec->name, "libx264") == 0) {
        // AV_DICT_DONT_OVERWRITE keeps a stats option the user already gave.
        av_dict_set(&out.Plan->EncoderOptions, "stats", name.c_str(), AV_DICT_DONT_OVERWRITE);
        return;
    }
    // When both pass flags are set, the pass-1 branch wins. The log is opened for writing here and
    // closed in the destructor.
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
    // The whole pass-1 log is read in 64 KiB chunks until fread returns 0. The copy in stats_in is
    // freed in the destructor.
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, count);
    std::fclose(file);
    encoder->stats_in = av_strdup(content.c_str());
    if (encoder->stats_in == nullptr)
        Refuse(FormatText("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
                          name.c_str()));
}

// Each output stream takes its source's tags; metadata maps add whole files' tags.
void TConversion::CopyMetadata()
{
    // AV_DICT_DONT_OVERWRITE keeps tags already set on the output; a stream without a source gets
    // none.
    for (TOutStream& out : m_OutStreams)
        if (out.Source >= 0)
            av_dict_copy(&out.Stream->metadata, m_InStreams[static_cast<size_t>(out.Source)].Stream->metadata,
                         AV_DICT_DONT_OVERWRITE);
    for (const TMetaDataMap& map : m_Options.MetaDataMaps) {
        // Only output file 0 exists, so any other index is refused.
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
    // Each chapter is moved by the file's time offset and kept only when it overlaps the recorded
    // window. Take a time offset of -10 s, a 1/1000 time base and a chapter from 5000 to 15000.
    // The offset is 10000, the start becomes max(0, -5000) = 0, and with a 3 s limit the end
    // becomes min(13000, 15000) - 10000 = 3000.
    if (m_Join) // the files' own chapter times would not match the joined time line
        return;
    AVFormatContext* output = m_Output.Context;
    for (const auto& input : m_Inputs) {
        for (unsigned c = 0; c < input->Context->nb_chapters; ++c) {
            const AVChapter* chapter = input->Context->chapters[c];
            const int64_t offset = av_rescale_q(-input->TimeOffset, kMicroseconds, chapter->time_base);
            const int64_t limit = RecordingLimit() == INT64_MAX
                                      ? INT64_MAX
                                      : offset + av_rescale_q(RecordingLimit(), kMicroseconds, chapter->time_base);
            if (chapter->end < offset || chapter->start > limit)
                continue;
            if (!AddChapter(output, chapter->id, chapter->time_base, std::max<int64_t>(0, chapter->start - offset),
                            std::min(limit, chapter->end) - offset, chapter->metadata))
                Refuse("av_mallocz fail");
        }
    }
}

void TConversion::WriteHeaders()
{
    // Muxers that take chapters only before the header get chapters estimated from the files'
    // lengths here.
    if (WantsJoinChapters() && !TakesChaptersAtTheEnd(m_Output.Context) &&
        !SetJoinChapters(m_Output.Context, JoinChapters(false)))
        Refuse("av_mallocz fail");
    if (avformat_write_header(m_Output.Context, &m_Output.MuxerOptions) < 0) {
        const char* message = "Could not write header for output file #0 (incorrect codec parameters ?)";
        FFLogger().Log(&m_Task, llError, message);
        Refuse(message);
    }
    // HeaderWritten records that avformat_write_header succeeded.
    m_Output.HeaderWritten = true;
}

void TConversion::LogStreamMapping()
{
    // A negative Verbose suppresses the mapping log.
    if (m_Options.Verbose < 0)
        return;
    FFLogger().Log(&m_Task, llVerbose, "Stream mapping:");
    for (size_t o = 0; o < m_OutStreams.size(); ++o) {
        const TOutStream& out = m_OutStreams[o];
        // Outputs without a source, such as a join whose first file lacks that type, are not
        // listed.
        if (out.Source < 0)
            continue;
        const TInStream& in = m_InStreams[static_cast<size_t>(out.Source)];
        FFLogger().Log(&m_Task, llVerbose,
                       FormatText("  Stream #%d.%d -> #%d.%d (%s)", in.File, in.Index, 0, static_cast<int>(o),
                                  MediaTypeName(out.Plan->Type).c_str()));
    }
}

// Encoded video gets a picture stage (one for all video streams, so the hooks see each picture once) and
// an encoding stage per stream; encoded sound gets a stage per stream. Copied streams and subtitles stay on
// the reading thread.
void TConversion::StartStages()
{
    // Small queues: a few pictures in flight are enough to keep the stages busy.
    constexpr size_t kPictureQueue = 2, kEncodingQueue = 2, kSoundQueue = 8;
    for (TOutStream& out : m_OutStreams) {
        // Copied streams, and streams with neither an encoder context nor the AMR encoder, get no
        // stage and no Maker, so EndSegment leaves them alone.
        if (out.Plan->Copy || !(out.Encoder || out.Amr))
            continue;
        // The first encoded video stream creates the shared picture stage. Every video stream gets
        // its own encoding stage, and its Maker is the shared picture stage.
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO) {
            if (!m_PictureStage)
                m_PictureStage = std::make_unique<TStageThread>("tw-picture", kPictureQueue);
            out.Encoding = std::make_unique<TStageThread>("tw-video-out", kEncodingQueue);
            out.Maker = m_PictureStage.get();
        } else if (out.Plan->Type == AVMEDIA_TYPE_AUDIO) {
            // Each encoded sound stream's Maker is its own stage, which EndSegment posts the
            // segment's end to.
            m_SoundStages.push_back(std::make_unique<TStageThread>("tw-sound", kSoundQueue));
            out.Maker = m_SoundStages.back().get();
        }
    }
}

} // namespace tarnwick
