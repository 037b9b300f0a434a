/*
 * Opens a media file through the ffmpeg libraries, or adopts a format context the caller opened,
 * and answers questions about it: file-wide facts, per-stream audio and video records, and a
 * multi-line text report. LoadFile and AttachContext both run CloseFile first and end in
 * RefreshCounts, which caches the file size, the stream counts and the first stream of each kind
 * that the queries rely on. Each Get and Is query checks IsLoaded first. Errors land in
 * m_LastError and in the shared logger. The codec lock is held around stream-info probing and
 * around every path that builds codec contexts from stream parameters.
 */
#include "engine/probe/AVProbe.h"

#include "engine/common/TextRoutines.h"
#include "engine/ffmpeg/CodecLock.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/ffmpeg/LibraryPointers.h"
#include "engine/ffmpeg/PictureCorrection.h"
#include "engine/ffmpeg/UnicodeProtocol.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/parseutils.h>
}

namespace tarnwick {

namespace {

// Log levels in the library's numbering, which SetError translates through FromLibraryLevel.
constexpr int kLevelError = 16;
constexpr int kLevelWarning = 24;
constexpr char kNotLoaded[] = "file not loaded.";
constexpr char kLineEnd[] = "\r\n";
// One microsecond as a rational, the target of every rescale to microseconds in this file.
constexpr AVRational kMicroseconds{1, 1000000};


// A decoder-side context filled from the stream's parameters: what the
// library's own descriptions are made from.
TCodecContextPtr ContextOf(const AVStream* stream)
{
    // Allocated without a codec, so no decoder is opened and only the parameters are copied in; a
    // failed allocation yields a null pointer, which every caller tests.
    TCodecContextPtr context(avcodec_alloc_context3(nullptr));
    if (context)
        avcodec_parameters_to_context(context.get(), stream->codecpar);
    return context;
}

// A zero denominator is replaced by the numerator, or by 1 when that is 0 too (1/0 becomes 1/1,
// 0/0 becomes 0/1). This keeps the rescales and the gcd below from dividing by zero, and it writes
// to the stream itself, so later readers see the repaired value.
void RepairTimeBase(AVStream* stream)
{
    if (stream->time_base.den == 0)
        stream->time_base.den = stream->time_base.num != 0 ? stream->time_base.num : 1;
}

// AV_NOPTS_VALUE (no timestamp) becomes -1, the records' "none"; anything else is rescaled, e.g.
// 90000 at 1/90000 gives 1000000.
int64_t MicrosecondsOrMinusOne(int64_t value, AVRational timeBase)
{
    return value == AV_NOPTS_VALUE ? -1 : av_rescale_q(value, timeBase, kMicroseconds);
}

std::string StreamLanguage(const AVStream* stream) { return MetadataValue(stream->metadata, "language", ""); }

// The fields audio and video records share.
template <typename TInfo>
void FillStreamCommon(AVStream* stream, TInfo& info)
{
    // Repaired first because both microsecond conversions below divide by the time base's
    // denominator.
    RepairTimeBase(stream);
    info.Language = StreamLanguage(stream);
    if (TCodecContextPtr context = ContextOf(stream))
        info.CodecName = CodecDescription(context.get(), false);
    info.StartTime = stream->start_time;
    info.StartTimeUs = MicrosecondsOrMinusOne(stream->start_time, stream->time_base);
    info.Duration = stream->duration;
    info.DurationUs = MicrosecondsOrMinusOne(stream->duration, stream->time_base);
    // The stream's bit rate, narrowed from 64 bits to int.
    info.BitRate = static_cast<int>(stream->codecpar->bit_rate);
}

// atoi reads digits up to the first non-digit, so "7/12" gives 7 and an empty or non-numeric value
// gives 0.
int LeadingNumber(const std::string& text) { return std::atoi(text.c_str()); }

// "creation_time" as seconds since 1970; 0 when absent or unreadable.
int64_t CreationTime(const AVDictionary* metadata)
{
    const std::string value = MetadataValue(metadata, "creation_time", "");
    int64_t microseconds = 0;
    // av_parse_time with 0 reads a date rather than a duration and yields microseconds since 1970,
    // hence the division down to seconds.
    if (value.empty() || av_parse_time(&microseconds, value.c_str(), 0) < 0)
        return 0;
    return microseconds / 1000000;
}

// Local standard time: the zone's bias without daylight saving.
std::string LocalStandardTimeText(int64_t seconds)
{
    // tzset fills the global timezone, the seconds west of UTC without daylight saving;
    // subtracting it and formatting as UTC gives local standard time. With timezone 3600, 43200
    // becomes 39600 and prints as 11:00:00.
    tzset();
    const time_t local = static_cast<time_t>(seconds - timezone);
    tm parts{};
    gmtime_r(&local, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string SecondsAndMicrosecondsText(int64_t microseconds)
{
    // The precision .6 pads the remainder with zeros: 2000123 prints as 2.000123 and 1500000 as
    // 1.500000.
    return FormatText("%lld.%.6lld", static_cast<long long>(microseconds / 1000000),
                      static_cast<long long>(microseconds % 1000000));
}

// Linear search of the tag table; any key not in it is shown unchanged.
const char* DisplayKey(const char* key)
{
    static const struct {
        const char* Tag;
        const char* Name;
    } kTagNames[] = {
        {"TALB", "album"},     {"TAL", "album"},       {"TCOM", "composer"},  {"TCON", "genre"},
        {"TCO", "genre"},      {"TCOP", "copyright"},  {"TDRL", "date"},      {"TENC", "encoder"},
        {"TEN", "encoder"},    {"TIT2", "title"},      {"TT2", "title"},      {"TLAN", "language"},
        {"TPE1", "artist"},    {"TP1", "artist"},      {"TPOS", "disc"},      {"TPUB", "publisher"},
        {"TRCK", "track"},     {"TRK", "track"},       {"TSOA", "albumsort"}, {"TSOP", "authorsort"},
        {"TSOT", "titlesort"}, {"TYER", "year"},
    };
    for (const auto& tag : kTagNames)
        if (std::strcmp(tag.Tag, key) == 0)
            return tag.Name;
    return key;
}

void AddMetadataBlock(std::vector<std::string>& lines, const AVDictionary* metadata, const char* indent)
{
    // No block at all for an empty dictionary, or when language is its only entry, since a
    // stream's language already shows in its stream line.
    if (metadata == nullptr || av_dict_count(metadata) == 0)
        return;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this fetches the first and
    // the loop below walks them all in order.
    const AVDictionaryEntry* first = av_dict_get(metadata, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (av_dict_count(metadata) == 1 && std::strcmp(first->key, "language") == 0)
        return;
    lines.push_back(FormatText("%sMetadata:", indent));
    for (const AVDictionaryEntry* entry = first; entry;
         entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) {
        // Language is left out here as well; keys are padded to 16 columns so the values line up.
        if (std::strcmp(entry->key, "language") != 0)
            lines.push_back(FormatText("%s  %-16s: %s", indent, DisplayKey(entry->key), entry->value));
    }
}

// 29.97 with two decimals, 25 without, 90000 as "90k".
std::string RateText(AVRational rate, const char* label)
{
    // A zero part means no known rate and the line gets nothing; the inverse of a 0/1 codec time
    // base ends up here.
    if (rate.num == 0 || rate.den == 0)
        return {};
    const double value = av_q2d(rate);
    // Rounded to hundredths, so float noise does not pick the wrong form: 29.97 gives 2997 (two
    // decimals), 25 gives 2500 (whole), and 90000 gives 9000000, a multiple of 100000, printed as
    // 90k.
    const long long hundredths = std::llround(value * 100);
    if (hundredths % 100 != 0)
        return FormatText(", %3.2f %s", value, label);
    if (hundredths % 100000 != 0)
        return FormatText(", %1.0f %s", value, label);
    return FormatText(", %1.0fk %s", value / 1000, label);
}

// Today's transport-stream demuxer names these "service_provider" and "service_name".
std::string ProgramProvider(const AVDictionary* metadata)
{
    // provider_name is asked first, with the service_provider lookup, or N/A, as its default.
    return MetadataValue(metadata, "provider_name", MetadataValue(metadata, "service_provider", "N/A"));
}

std::string ProgramName(const AVDictionary* metadata)
{
    return MetadataValue(metadata, "name", MetadataValue(metadata, "service_name", "N/A"));
}

// Swaps numerator and denominator, turning a time base into a rate: 1/90000 becomes 90000/1.
AVRational Inverse(AVRational q) { return AVRational{q.den, q.num}; }

// av_gcd(0, 0) is 0; returning 1 then keeps StreamLine's division defined.
int GcdOrOne(int a, int b)
{
    const int64_t divisor = av_gcd(a, b);
    return divisor == 0 ? 1 : static_cast<int>(divisor);
}

} // namespace

// Qualified so the base CloseFile runs; an owned context is closed, while an attached one is only
// forgotten.
TCustomAVProbe::~TCustomAVProbe() { TCustomAVProbe::CloseFile(); }

// Throws with the first missing library's message, in the order listed; LoadFile and AttachContext
// call it before touching anything.
void TCustomAVProbe::CheckLibraries()
{
    static const struct {
        int Index;
        const char* Text;
    } kNeeded[] = {
        {liAVCodec, "LibAVCodec not loaded."},
        {liAVFormat, "LibAVFormat not loaded."},
        {liAVUtil, "LibAVUtil not loaded."},
        {liSWScale, "LibSwScale not loaded."},
    };
    for (const auto& library : kNeeded)
        if (!FFmpegLoader().IsLibLoaded(library.Index))
            throw std::runtime_error(library.Text);
}

// Keeps the text for LastError and sends it to the shared logger with the level translated.
void TCustomAVProbe::SetError(int level, const std::string& text)
{
    m_LastError = text;
    FFLogger().Log(this, FromLibraryLevel(level), text);
}

bool TCustomAVProbe::LoadFile(const std::string& fileName, const std::string& formatName)
{
    // A missing library throws rather than returning false; CloseFile drops any earlier file, so
    // every failed load leaves the probe empty.
    CheckLibraries();
    CloseFile();
    const AVInputFormat* forced = nullptr;
    if (!formatName.empty()) {
        // An unknown forced format fails before any context is allocated, so there is nothing to
        // release.
        forced = av_find_input_format(formatName.c_str());
        if (forced == nullptr) {
            m_LastError = "Unknown input format: " + formatName;
            return false;
        }
    }
    // Owned from here on, so the CloseFile on each failure path below frees it.
    m_FormatContext = avformat_alloc_context();
    m_OwnsContext = true;
    // Asks the demuxer not to block when reading packets.
    m_FormatContext->flags |= AVFMT_FLAG_NONBLOCK;

    const std::string url = UrlForFile(fileName);
    int result = 0;
    // Unicode URLs are read through the I/O context from UnicodeProtocol; the CUSTOM_IO flag stops
    // the library from closing that context, which ReleaseContext closes itself.
    if (IsUnicodeUrl(url)) {
        result = OpenUnicodeIO(&m_OwnIO, url, AVIO_FLAG_READ);
        m_FormatContext->pb = m_OwnIO;
        m_FormatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
        // What the file names (playlists, segments) may open: files only, as the library's own file protocol allows.
        m_FormatContext->protocol_whitelist = av_strdup(kOwnFileProtocols);
    }
    // Skipped when the custom I/O failed to open, in which case result carries that error into
    // ErrorText.
    if (result >= 0)
        result = avformat_open_input(&m_FormatContext, url.c_str(), forced, nullptr);
    if (result < 0) {
        SetError(kLevelError, ErrorText(fileName, result));
        CloseFile();
        return false;
    }
    {
        // Stream-info probing opens decoders, so it runs under the same lock that guards decoder
        // opening elsewhere.
        std::lock_guard guard(CodecLock());
        result = avformat_find_stream_info(m_FormatContext, nullptr);
    }
    if (result < 0) {
        m_LastError = fileName + ": could not find codec parameters";
        CloseFile();
        return false;
    }
    // The counts and the forced format are set only after a full success.
    RefreshCounts();
    m_ForcedFormat = formatName;
    return true;
}

void TCustomAVProbe::AttachContext(AVFormatContext* context)
{
    CheckLibraries();
    CloseFile();
    // Not owned: ReleaseContext will forget the pointer without closing it.
    m_FormatContext = context;
    m_OwnsContext = false;
    RefreshCounts();
}

void TCustomAVProbe::ReleaseContext()
{
    // avformat_close_input also closes the I/O the library opened itself and nulls the pointer; it
    // runs under the codec lock like the probing in LoadFile.
    if (m_OwnsContext && m_FormatContext) {
        std::lock_guard guard(CodecLock());
        avformat_close_input(&m_FormatContext);
    } else if (m_OwnsContext) {
        avformat_free_context(m_FormatContext); // a failed open already freed its context
    }
    m_FormatContext = nullptr;
    m_OwnsContext = false;
    // Closed after the context that read through it is gone.
    CloseUnicodeIO(&m_OwnIO);
}

void TCustomAVProbe::CloseFile()
{
    // The context is released before RefreshCounts, so the counts fall back to -1.
    m_ForcedFormat.clear();
    ReleaseContext();
    RefreshCounts();
}

void TCustomAVProbe::RefreshCounts()
{
    // -1 throughout means "no file", which the getters report until a context is present.
    m_FileSize = -1;
    m_StreamCount = m_ProgramCount = -1;
    m_AudioStreamCount = m_VideoStreamCount = m_SubtitleStreamCount = -1;
    m_FirstAudioStream = m_FirstVideoStream = m_FirstSubtitleStream = -1;
    if (m_FormatContext == nullptr)
        return;

    // avio_size can return 0 or a negative error for inputs without a known size; with no pb at
    // all the size is 0.
    m_FileSize = m_FormatContext->pb ? avio_size(m_FormatContext->pb) : 0;
    if (m_FileSize <= 0 && m_FormatContext->url) {
        // An unsized input (a pipe, some custom I/O): ask the file system.
        struct stat entry {};
        const std::string name = NameFromUrl(m_FormatContext->url);
        if (::stat(name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode))
            m_FileSize = entry.st_size;
    }

    m_StreamCount = static_cast<int>(m_FormatContext->nb_streams);
    m_ProgramCount = static_cast<int>(m_FormatContext->nb_programs);
    // Counts restart at 0 here, so a loaded file with no audio reports 0 audio streams while its
    // first-audio index stays -1.
    m_AudioStreamCount = m_VideoStreamCount = m_SubtitleStreamCount = 0;
    for (int i = 0; i < m_StreamCount; ++i) {
        switch (m_FormatContext->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // The post-increment test is true only for the first stream of each kind and records
            // its index: for streams video, audio, video, the first video is 0 and the first audio
            // 1.
            if (m_VideoStreamCount++ == 0)
                m_FirstVideoStream = i;
            break;
        case AVMEDIA_TYPE_AUDIO:
            if (m_AudioStreamCount++ == 0)
                m_FirstAudioStream = i;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            if (m_SubtitleStreamCount++ == 0)
                m_FirstSubtitleStream = i;
            break;
        default:
            break;
        }
    }
}

bool TCustomAVProbe::IsLoaded()
{
    if (m_FormatContext != nullptr)
        return true;
    SetError(kLevelWarning, kNotLoaded);
    return false;
}

bool TCustomAVProbe::GetFileStreamInfo(TFileStreamInfo& info)
{
    // Reset first, so a failed call leaves the record's defaults.
    info = TFileStreamInfo{};
    if (!IsLoaded())
        return false;
    const AVFormatContext* context = m_FormatContext;
    const AVDictionary* metadata = context->metadata;
    // Container-level times are already in microseconds (AV_TIME_BASE), so only the no-value
    // marker is mapped to -1.
    info.StartTime = context->start_time == AV_NOPTS_VALUE ? -1 : context->start_time;
    info.Duration = context->duration == AV_NOPTS_VALUE ? -1 : context->duration;
    info.BitRate = static_cast<int>(context->bit_rate);
    info.TimeStamp = CreationTime(metadata);
    // "year" is asked first, with the "date" lookup as its default; the leading number of
    // "2019-05" is 2019. With neither key, this and Track come out 0 rather than -1.
    info.Year = LeadingNumber(MetadataValue(metadata, "year", MetadataValue(metadata, "date", "")));
    info.Track = LeadingNumber(MetadataValue(metadata, "track", ""));
    info.Title = MetadataValue(metadata, "title", "");
    // Today's library calls the author "artist" in most containers.
    info.Author = MetadataValue(metadata, "author", MetadataValue(metadata, "artist", ""));
    info.Copyright = MetadataValue(metadata, "copyright", "");
    info.Comment = MetadataValue(metadata, "comment", "");
    info.Album = MetadataValue(metadata, "album", "");
    info.Genre = MetadataValue(metadata, "genre", "");
    return true;
}

AVStream* TCustomAVProbe::StreamOfKind(int index, int mediaType, const char* kindName)
{
    if (!IsLoaded())
        return nullptr;
    // Only audio picks the first audio stream; any other kind picks the first video stream.
    if (index < 0) {
        index = mediaType == AVMEDIA_TYPE_AUDIO ? m_FirstAudioStream : m_FirstVideoStream;
        if (index < 0) {
            SetError(kLevelError, FormatText("no %s stream.", kindName));
            return nullptr;
        }
    }
    // Only the upper bound is checked, since a negative index was replaced above.
    if (index >= m_StreamCount) {
        SetError(kLevelError, FormatText("stream index #%d is invalid.", index));
        return nullptr;
    }
    AVStream* stream = m_FormatContext->streams[index];
    // An index of the wrong kind fails with its own message instead of yielding a stream of
    // another kind.
    if (stream->codecpar->codec_type != mediaType) {
        SetError(kLevelError, FormatText("stream #%d is not %s stream.", index, kindName));
        return nullptr;
    }
    return stream;
}

bool TCustomAVProbe::GetAudioStreamInfo(int index, TAudioStreamInfo& info)
{
    info = TAudioStreamInfo{};
    // The lock covers the whole call because FillStreamCommon builds a codec context from the
    // stream's parameters.
    std::lock_guard guard(CodecLock());
    AVStream* stream = StreamOfKind(index, AVMEDIA_TYPE_AUDIO, "audio");
    if (stream == nullptr)
        return false;
    FillStreamCommon(stream, info);
    const AVCodecParameters* parameters = stream->codecpar;
    // Channel count from the channel layout; SampleFormat stays the library's AVSampleFormat
    // number.
    info.Channels = parameters->ch_layout.nb_channels;
    info.SampleRate = parameters->sample_rate;
    info.SampleFormat = parameters->format;
    return true;
}

namespace {

// The picture as players show it: upright, and whether it is HDR.
void FillUprightPicture(const AVStream* stream, TVideoStreamInfo& info)
{
    const AVCodecParameters* parameters = stream->codecpar;
    const TPictureTurn turn = StreamTurn(stream);
    // Width and Height come out upright, as TVideoStreamInfo describes.
    UprightSize(stream, info.Width, info.Height);
    info.Rotation = turn.Degrees;
    info.Mirrored = turn.Mirrored;
    info.Hdr = parameters->color_trc == AVCOL_TRC_SMPTE2084     ? "PQ"
               : parameters->color_trc == AVCOL_TRC_ARIB_STD_B67 ? "HLG"
                                                                 : "";
    // When the turn swaps the axes, the pixel aspect turns with them and is inverted: 4:3 pixels
    // become 3:4 upright.
    const AVRational sar = turn.Swaps() ? av_inv_q(parameters->sample_aspect_ratio) : parameters->sample_aspect_ratio;
    // Display aspect = pixel aspect × width ÷ height, so 1920x1080 with 1:1 pixels gives about
    // 1.78; an unknown pixel aspect or a zero height gives 0.
    info.AspectRatio = sar.num == 0 || sar.den == 0 || info.Height == 0
                           ? 0.0f
                           : static_cast<float>(av_q2d(sar) * info.Width / info.Height);
}

} // namespace

bool TCustomAVProbe::GetVideoStreamInfo(int index, TVideoStreamInfo& info)
{
    info = TVideoStreamInfo{};
    std::lock_guard guard(CodecLock());
    AVStream* stream = StreamOfKind(index, AVMEDIA_TYPE_VIDEO, "video");
    if (stream == nullptr)
        return false;
    FillStreamCommon(stream, info);
    const AVCodecParameters* parameters = stream->codecpar;
    FillUprightPicture(stream, info);
    info.PixelFormat = parameters->format;
    // r_frame_rate is the library's guess at the stream's base rate, not its average rate.
    info.FrameRateNum = stream->r_frame_rate.num;
    info.FrameRateDen = stream->r_frame_rate.den;
    return true;
}

std::string TCustomAVProbe::GetFileName()
{
    if (!IsLoaded())
        return {};
    // Empty when the context carries no URL.
    return m_FormatContext->url ? NameFromUrl(m_FormatContext->url) : std::string();
}

std::string TCustomAVProbe::GetFormatName()
{
    if (!IsLoaded())
        return {};
    return m_FormatContext->iformat ? m_FormatContext->iformat->name : "";
}

bool TCustomAVProbe::IsStreamOfType(int index, int mediaType)
{
    if (!IsLoaded())
        return false;
    // Unlike StreamOfKind, a negative index here is an error, not the first stream.
    if (index < 0 || index >= m_StreamCount) {
        SetError(kLevelError, FormatText("stream index #%d is invalid.", index));
        return false;
    }
    return m_FormatContext->streams[index]->codecpar->codec_type == mediaType;
}

bool TCustomAVProbe::IsAudioStream(int index) { return IsStreamOfType(index, AVMEDIA_TYPE_AUDIO); }

bool TCustomAVProbe::IsVideoStream(int index) { return IsStreamOfType(index, AVMEDIA_TYPE_VIDEO); }

std::string TCustomAVProbe::StreamLine(int index)
{
    // Called only from GetInfoText, after IsLoaded and with an index below nb_streams; it repairs
    // the stream's time base in place before formatting.
    AVStream* stream = m_FormatContext->streams[index];
    RepairTimeBase(stream);
    std::string line = FormatText("Stream #%d", index);
    if (m_FormatContext->iformat && (m_FormatContext->iformat->flags & AVFMT_SHOW_IDS))
        line += FormatText("[0x%x]", stream->id);
    if (const std::string language = StreamLanguage(stream); !language.empty())
        line += "(" + language + ")";
    // The time base is reduced by its gcd: 2/180000 prints as 1/90000.
    const int divisor = GcdOrOne(stream->time_base.num, stream->time_base.den);
    line += FormatText(", %d/%d", stream->time_base.num / divisor, stream->time_base.den / divisor);

    TCodecContextPtr context = ContextOf(stream);
    AVRational codecTimeBase{0, 1};
    if (context) {
        char description[256];
        // avcodec_string writes the library's one-line codec summary, cut to fit the buffer.
        avcodec_string(description, sizeof description, context.get(), 0);
        line += std::string(": ") + description;
        // Kept for the tbc rate; without a context it stays 0/1, whose inverse RateText leaves
        // out.
        codecTimeBase = context->time_base;
        const AVRational sar = stream->sample_aspect_ratio;
        // Only a stream-level pixel aspect that differs from the codec's is printed, with the
        // display aspect worked out from the coded size: 720x576 at 16:15 gives 11520:8640,
        // reduced to 4:3.
        if (sar.num != 0 && av_cmp_q(sar, context->sample_aspect_ratio) != 0) {
            AVRational dar{};
            av_reduce(&dar.num, &dar.den, static_cast<int64_t>(context->width) * sar.num,
                      static_cast<int64_t>(context->height) * sar.den, 1024 * 1024);
            line = FormatText("%s, PAR %d:%d DAR %d:%d", line.c_str(), sar.num, sar.den, dar.num, dar.den);
        }
    }
    // Video only: the average rate (fps), base rate (tbr), stream time base as a rate (tbn) and
    // codec time base as a rate (tbc).
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        line += RateText(stream->avg_frame_rate, "fps");
        line += RateText(stream->r_frame_rate, "tbr");
        line += RateText(Inverse(stream->time_base), "tbn");
        line += RateText(Inverse(codecTimeBase), "tbc");
    }
    if (stream->start_time != AV_NOPTS_VALUE)
        line += ", StartTime: " +
                SecondsAndMicrosecondsText(av_rescale_q(stream->start_time, stream->time_base, kMicroseconds));
    // The no-value case is handled here, so both times are rescaled to microseconds directly.
    line += ", Duration: " + (stream->duration == AV_NOPTS_VALUE
                                  ? std::string("N/A")
                                  : DurationText(av_rescale_q(stream->duration, stream->time_base, kMicroseconds)));
    return line;
}

std::string PictureText(const TVideoStreamInfo& info)
{
    // Size first, then the turn text when TurnText gives any, then HDR.
    std::string text = FormatText("%dx%d", info.Width, info.Height);
    const std::string turn = TurnText({info.Rotation, info.Mirrored});
    if (!turn.empty())
        text += ", " + turn;
    if (!info.Hdr.empty())
        text += ", HDR (" + info.Hdr + ")";
    return text;
}

// What players do to a video stream's stored picture: turn it, tone-map it.
std::string TCustomAVProbe::DisplayLine(int index)
{
    const AVStream* stream = m_FormatContext->streams[index];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return {};
    TVideoStreamInfo info;
    FillUprightPicture(stream, info);
    // Nothing to add for an unturned, unmirrored SDR picture, whose stored size StreamLine already
    // gives.
    if (info.Rotation == 0 && !info.Mirrored && info.Hdr.empty())
        return {};
    return "  Display: " + PictureText(info);
}

std::string TCustomAVProbe::GetInfoText()
{
    if (!IsLoaded())
        return {};
    // Held throughout because StreamLine builds codec contexts.
    std::lock_guard guard(CodecLock());
    const AVFormatContext* context = m_FormatContext;
    std::vector<std::string> lines;
    lines.push_back("File Name: " + GetFileName());
    lines.push_back(std::string("Format Name: ") + (context->iformat ? context->iformat->name : ""));
    lines.push_back(std::string("Format Long Name: ") +
                    (context->iformat && context->iformat->long_name ? context->iformat->long_name : ""));
    lines.push_back("File Size: " + FileSizeText(m_FileSize));

    TFileStreamInfo info;
    // Its return value is not checked, since IsLoaded already passed above.
    GetFileStreamInfo(info);
    lines.push_back(info.Duration < 0 ? "Duration: N/A" : "Duration: " + DurationText(info.Duration));
    if (info.StartTime >= 0)
        lines.push_back("StartTime: " + SecondsAndMicrosecondsText(info.StartTime));
    // Bit rate in kb/s by integer division: 128000 gives 128; 0 or below prints N/A.
    lines.push_back(info.BitRate < 1 ? "Bit Rate: N/A" : FormatText("Bit Rate: %d kb/s", info.BitRate / 1000));
    // TimeStamp is 0 when creation_time is missing or unreadable, and then no line is added.
    if (info.TimeStamp > 0)
        lines.push_back("Time Stamp: " + LocalStandardTimeText(info.TimeStamp));
    AddMetadataBlock(lines, context->metadata, "");

    // Marks the streams listed under a program so the second loop lists only the rest; a stream in
    // two programs appears under both.
    std::vector<bool> printed(context->nb_streams, false);
    for (unsigned j = 0; j < context->nb_programs; ++j) {
        const AVProgram* program = context->programs[j];
        lines.push_back(FormatText("Program %d %s@%s", program->id, ProgramProvider(program->metadata).c_str(),
                                   ProgramName(program->metadata).c_str()));
        AddMetadataBlock(lines, program->metadata, "  ");
        for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
            const unsigned index = program->stream_index[k];
            // An index from a program that lies past the stream array is skipped.
            if (index >= context->nb_streams)
                continue;
            lines.push_back(StreamLine(static_cast<int>(index)));
            if (const std::string display = DisplayLine(static_cast<int>(index)); !display.empty())
                lines.push_back(display);
            AddMetadataBlock(lines, context->streams[index]->metadata, "  ");
            printed[index] = true;
        }
    }
    // Streams in no program, or every stream when there are no programs, in file order.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (printed[i])
            continue;
        lines.push_back(StreamLine(static_cast<int>(i)));
        if (const std::string display = DisplayLine(static_cast<int>(i)); !display.empty())
            lines.push_back(display);
        AddMetadataBlock(lines, context->streams[i]->metadata, "  ");
    }

    std::string text;
    for (const std::string& line : lines)
        text += line + kLineEnd;
    return text;
}

} // namespace tarnwick
