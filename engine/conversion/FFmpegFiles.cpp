#include "engine/conversion/FFmpegFiles.h"

#include "engine/common/FFmpegException.h"
#include "engine/common/TextRoutines.h"
#include "engine/conversion/PictureFit.h"
#include "engine/ffmpeg/CodecLock.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/ffmpeg/UnicodeProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace tarnwick {

namespace {

[[noreturn]] void Refuse(const std::string& message) { throw FFmpegException(message); }

// Generic format options the user set that apply in the given direction.
AVDictionary* GenericFormatOptions(const TTaskOptions& task, int directionFlag)
{
    AVDictionary* options = nullptr;
    for (const std::string& name : task.GenericNames()) {
        const AVOption* option = av_opt_find(task.FormatOptions(), name.c_str(), nullptr, directionFlag, 0);
        uint8_t* value = nullptr;
        if (option && av_opt_get(task.FormatOptions(), name.c_str(), 0, &value) >= 0 && value)
            av_dict_set(&options, name.c_str(), reinterpret_cast<const char*>(value), 0);
        av_free(value);
    }
    return options;
}

// Opens a file name through our own protocol when the library would misread it.
int OpenUrl(AVIOContext** io, AVIOContext** ownIO, const std::string& url, int flags)
{
    if (IsUnicodeUrl(url)) {
        const int result = OpenUnicodeIO(ownIO, url, flags);
        *io = *ownIO;
        return result;
    }
    return avio_open2(io, url.c_str(), flags, nullptr, nullptr);
}

std::string Iso8601(int64_t seconds)
{
    const time_t when = static_cast<time_t>(seconds);
    tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &parts);
    return text;
}

bool SupportsPixelFormat(const AVCodec* codec, AVPixelFormat format)
{
    if (codec->pix_fmts == nullptr)
        return true;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

AVPixelFormat FullRangeFormat(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
        return AV_PIX_FMT_YUVJ420P;
    case AV_PIX_FMT_YUV422P:
        return AV_PIX_FMT_YUVJ422P;
    case AV_PIX_FMT_YUV444P:
        return AV_PIX_FMT_YUVJ444P;
    default:
        return format;
    }
}

AVSampleFormat SupportedSampleFormat(const AVCodec* codec, AVSampleFormat wanted)
{
    if (codec->sample_fmts == nullptr)
        return wanted == AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_S16 : wanted;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == wanted)
            return wanted;
    return codec->sample_fmts[0];
}

int ClosestSampleRate(const AVCodec* codec, int wanted)
{
    if (codec->supported_samplerates == nullptr)
        return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* rate = codec->supported_samplerates; *rate; ++rate)
        if (std::abs(*rate - wanted) < std::abs(best - wanted))
            best = *rate;
    return best;
}

void ChooseChannelLayout(const AVCodec* codec, int channels, AVChannelLayout& layout)
{
    av_channel_layout_uninit(&layout);
    av_channel_layout_default(&layout, channels);
    if (codec->ch_layouts == nullptr)
        return;
    const AVChannelLayout* first = codec->ch_layouts;
    for (const AVChannelLayout* candidate = codec->ch_layouts; candidate->nb_channels; ++candidate)
        if (av_channel_layout_compare(candidate, &layout) == 0)
            return;
    for (const AVChannelLayout* candidate = codec->ch_layouts; candidate->nb_channels; ++candidate)
        if (candidate->nb_channels == channels) {
            av_channel_layout_copy(&layout, candidate);
            return;
        }
    av_channel_layout_copy(&layout, first);
}

// "start,end,q/start,end,q": q > 0 a fixed quantizer, otherwise a quality factor of -q/100.
void ApplyRateControlOverride(AVCodecContext* encoder, const std::string& text)
{
    if (text.empty())
        return;
    std::vector<RcOverride> items;
    const char* p = text.c_str();
    while (*p) {
        int start = 0, end = 0, q = 0;
        if (std::sscanf(p, "%d,%d,%d", &start, &end, &q) != 3)
            Refuse("error parsing rc_override");
        RcOverride item{};
        item.start_frame = start;
        item.end_frame = end;
        if (q > 0) {
            item.qscale = q;
            item.quality_factor = 1.0f;
        } else {
            item.qscale = 0;
            item.quality_factor = -static_cast<float>(q) / 100.0f;
        }
        items.push_back(item);
        p = std::strchr(p, '/');
        if (p == nullptr)
            break;
        ++p;
    }
    encoder->rc_override =
        static_cast<RcOverride*>(av_calloc(items.size(), sizeof(RcOverride)));
    std::copy(items.begin(), items.end(), encoder->rc_override);
    encoder->rc_override_count = static_cast<int>(items.size());
}

uint16_t* MatrixCopy(const std::array<uint16_t, 64>& matrix)
{
    auto* copy = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
    std::copy(matrix.begin(), matrix.end(), copy);
    return copy;
}

} // namespace

TCustomFFmpeg::TInputFile::~TInputFile()
{
    if (Context) {
        std::lock_guard guard(CodecLock());
        avformat_close_input(&Context);
    }
    CloseUnicodeIO(&OwnIO);
}

TOutputStreamPlan::~TOutputStreamPlan()
{
    avcodec_free_context(&EncoderContext);
    av_dict_free(&EncoderOptions);
    av_channel_layout_uninit(&ChannelLayout);
}

void TCustomFFmpeg::TOutputFile::Close()
{
    Streams.clear();
    if (Context) {
        if (OwnIO)
            CloseUnicodeIO(&OwnIO);
        else if (Context->pb && !(Context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&Context->pb);
        Context->pb = nullptr;
    }
}

bool TCustomFFmpeg::TOutputFile::Finish(bool runFailed, std::string& error)
{
    const bool unusable = HeaderWritten && !TrailerWritten;
    Close();
    m_Finished = true;
    // Devices, pipes and protocols were written as they are: nothing of them is ours to remove.
    if (PartName.empty())
        return true;
    struct stat entry {};
    if (::stat(PartName.c_str(), &entry) != 0)
        return true;
    // An output nothing was written to, one no player could open, or the part a failed run wrote
    // goes: nothing under the output's name looks finished when it is not. An earlier file of the
    // name stays as it was.
    if (entry.st_size == 0 || unusable || runFailed) {
        ::unlink(PartName.c_str());
        return true;
    }
    if (::rename(PartName.c_str(), Name.c_str()) == 0)
        return true;
    error = "Cannot give the output its name " + Name + ": " + std::strerror(errno) + " (it is kept as " + PartName +
            ")";
    return false;
}

TCustomFFmpeg::TOutputFile::~TOutputFile()
{
    Close();
    if (!m_Finished && !PartName.empty())
        ::unlink(PartName.c_str()); // set up, never run
    if (Context)
        avformat_free_context(Context);
    av_dict_free(&MuxerOptions);
}

namespace {

constexpr char kPartMark[] = ".tarnwick-";
constexpr char kPartEnd[] = ".part";

// Only plain files are written through a part file: devices, pipes and protocols take the bytes
// as they come, and muxers without a file of their own name their files themselves.
bool WritesThroughPart(const std::string& fileName, const AVOutputFormat* format)
{
    if ((format->flags & AVFMT_NOFILE) || fileName.empty() || fileName == "-")
        return false;
    if (!NeedsUnicodeUrl(fileName) && fileName.find(':') != std::string::npos &&
        fileName.find(':') < fileName.find('/'))
        return false; // a protocol's address
    struct stat entry {};
    return ::stat(fileName.c_str(), &entry) != 0 || S_ISREG(entry.st_mode);
}

// The process id in a part file's name; 0 when the name is not one.
pid_t PartOwner(const std::string& name)
{
    const size_t mark = name.rfind(kPartMark);
    const size_t endLength = sizeof kPartEnd - 1;
    if (name.empty() || name[0] != '.' || mark == std::string::npos || name.size() <= endLength ||
        name.compare(name.size() - endLength, endLength, kPartEnd) != 0)
        return 0;
    const std::string digits =
        name.substr(mark + sizeof kPartMark - 1, name.size() - endLength - mark - (sizeof kPartMark - 1));
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

} // namespace

std::string PartNameFor(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    std::string name(1, '.');
    name.append(path.filename().string()).append(kPartMark).append(std::to_string(::getpid())).append(kPartEnd);
    return (path.parent_path() / name).string();
}

void RemoveAbandonedParts(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const pid_t owner = PartOwner(entry.path().filename().string());
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH && entry.is_regular_file(error))
            std::filesystem::remove(entry.path(), error);
    }
}

bool TCustomFFmpeg::HasRoomFor(bool input)
{
    if ((input ? InputFileCount() : OutputFileCount()) < kMaxFiles)
        return true;
    m_ErrorText = FormatText("max %s files %d reached", input ? "input" : "output", kMaxFiles);
    return false;
}

int TCustomFFmpeg::InputFileCount() const { return static_cast<int>(m_Inputs.size()); }

int64_t TCustomFFmpeg::TInputFile::UsedDuration() const
{
    if (!Context || Context->duration == AV_NOPTS_VALUE)
        return Edits.Length > 0 ? Edits.Length : -1;
    const int64_t rest = std::max<int64_t>(Context->duration - StartTime, 0);
    return Edits.Length > 0 ? std::min(rest, Edits.Length) : rest;
}

void TCustomFFmpeg::RemoveLastInput()
{
    if (!m_Inputs.empty())
        m_Inputs.pop_back();
}

std::string TCustomFFmpeg::TInputFile::EditsRefusal() const
{
    if (UsedDuration() == 0)
        return Name + ": nothing of the file is left after its trim; its start lies at or past its end.";
    const int video = av_find_best_stream(Context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return {};
    const AVCodecParameters* picture = Context->streams[video]->codecpar;
    if (picture->width <= 0 || picture->height <= 0)
        return {};
    return CropRefusal(Name, picture->width, picture->height, Edits.CropLeft, Edits.CropTop, Edits.CropRight,
                       Edits.CropBottom);
}

bool TCustomFFmpeg::SetInputEdits(int index, const TInputEdits& edits)
{
    if (index < 0 || index >= static_cast<int>(m_Inputs.size()))
        return true; // a task of another kind keeps its inputs itself
    TInputFile& input = *m_Inputs[static_cast<size_t>(index)];
    input.Edits = edits;
    if (const std::string refusal = input.EditsRefusal(); !refusal.empty()) {
        m_ErrorText = refusal;
        return false;
    }
    // The progress total follows what is used of the inputs.
    m_TotalDuration = -1;
    for (const auto& each : m_Inputs)
        m_TotalDuration = std::max(m_TotalDuration, each->UsedDuration());
    return true;
}
int TCustomFFmpeg::OutputFileCount() const { return static_cast<int>(m_Outputs.size()); }

AVFormatContext* TCustomFFmpeg::InputContext(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Inputs.size() ? m_Inputs[static_cast<size_t>(index)]->Context
                                                                       : nullptr;
}

bool TCustomFFmpeg::OpenInputFile(const std::string& fileName)
{
    TOptionState& s = Options();
    if (!HasRoomFor(true))
        return false;
    const AVInputFormat* forced = nullptr;
    if (!s.ForcedFormat.empty()) {
        forced = av_find_input_format(s.ForcedFormat.c_str());
        if (forced == nullptr)
            Refuse("Unknown input format: \"" + s.ForcedFormat + "\"");
        s.ForcedFormat.clear();
    }
    auto input = std::make_unique<TInputFile>();
    input->Name = fileName;
    input->Context = avformat_alloc_context();
    if (input->Context == nullptr)
        Refuse("avformat_alloc_context failed");

    // What a raw input cannot tell by itself.
    AVDictionary* parameters = GenericFormatOptions(*this, AV_OPT_FLAG_DECODING_PARAM);
    av_dict_set_int(&parameters, "sample_rate", s.AudioSampleRate, 0);
    av_dict_set_int(&parameters, "channels", s.AudioChannels, 0);
    if (s.FrameRate.num > 0 && s.FrameRate.den > 0)
        av_dict_set(&parameters, "framerate", FormatText("%d/%d", s.FrameRate.num, s.FrameRate.den).c_str(), 0);
    if (s.FrameWidth > 0 && s.FrameHeight > 0)
        av_dict_set(&parameters, "video_size", FormatText("%dx%d", s.FrameWidth, s.FrameHeight).c_str(), 0);
    if (s.FramePixelFormat != AV_PIX_FMT_NONE)
        av_dict_set(&parameters, "pixel_format", av_get_pix_fmt_name(s.FramePixelFormat), 0);

    const struct {
        const std::string& Name;
        AVMediaType Type;
        std::string TInputFile::*Forced;
    } decoders[] = {{s.VideoCodecName, AVMEDIA_TYPE_VIDEO, &TInputFile::VideoDecoder},
                    {s.AudioCodecName, AVMEDIA_TYPE_AUDIO, &TInputFile::AudioDecoder},
                    {s.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, &TInputFile::SubtitleDecoder}};
    for (const auto& decoder : decoders) {
        if (decoder.Name.empty() || decoder.Name == "copy")
            continue;
        TFoundCodec found;
        if (!FindCodec(decoder.Name, decoder.Type, false, FF_COMPLIANCE_NORMAL, found, m_ErrorText)) {
            av_dict_free(&parameters);
            return false;
        }
        (*input).*decoder.Forced = found.Name;
    }
    input->Context->flags |= AVFMT_FLAG_NONBLOCK;

    const std::string url = UrlForFile(fileName);
    int result = 0;
    if (IsUnicodeUrl(url)) {
        result = OpenUnicodeIO(&input->OwnIO, url, AVIO_FLAG_READ);
        input->Context->pb = input->OwnIO;
        input->Context->flags |= AVFMT_FLAG_CUSTOM_IO;
        // What the file names (playlists, segments) may open: files only, as the library's own file protocol allows.
        input->Context->protocol_whitelist = av_strdup(kOwnFileProtocols);
    }
    if (result >= 0)
        result = avformat_open_input(&input->Context, url.c_str(), forced, &parameters);
    av_dict_free(&parameters);
    if (result < 0) {
        m_ErrorText = tarnwick::ErrorText(fileName, result);
        return false;
    }
    AVFormatContext* context = input->Context;

    if (s.ProgramId != 0) {
        bool found = false;
        for (unsigned i = 0; i < context->nb_streams; ++i)
            context->streams[i]->discard = AVDISCARD_ALL;
        for (unsigned p = 0; p < context->nb_programs; ++p) {
            AVProgram* program = context->programs[p];
            if (program->id != s.ProgramId) {
                program->discard = AVDISCARD_ALL;
                continue;
            }
            found = true;
            for (unsigned k = 0; k < program->nb_stream_indexes; ++k)
                context->streams[program->stream_index[k]]->discard = AVDISCARD_DEFAULT;
        }
        if (!found) {
            m_ErrorText = "Specified program id not found";
            return false;
        }
        s.ProgramId = 0;
    }

    {
        std::lock_guard guard(CodecLock());
        result = avformat_find_stream_info(context, nullptr);
    }
    if (result < 0 && s.Verbose >= 0) {
        m_ErrorText = fileName + ": could not find codec parameters";
        FFLogger().Log(this, llVerbose, m_ErrorText);
        return false;
    }

    int64_t timestamp = s.StartTime;
    if (context->start_time != AV_NOPTS_VALUE)
        timestamp += context->start_time;
    input->StartTime = s.StartTime;
    if (s.StartTime != 0) {
        if (avformat_seek_file(context, -1, INT64_MIN, timestamp, timestamp, 0) < 0 && s.Verbose > 0)
            FFLogger().Log(this, llVerbose,
                           FormatText("%s: could not seek to position %0.3f", fileName.c_str(),
                                      static_cast<double>(timestamp) / AV_TIME_BASE));
        s.StartTime = 0;
    }

    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        AVCodecParameters* codec = stream->codecpar;
        switch (codec->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            s.FrameWidth = codec->width;
            s.FrameHeight = codec->height;
            AVRational sar = stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio
                                                             : codec->sample_aspect_ratio;
            double aspect = av_q2d(sar);
            if (codec->width && codec->height)
                aspect = aspect == 0 ? static_cast<double>(codec->width) / codec->height
                                     : aspect * codec->width / codec->height;
            s.FrameAspectRatio = aspect == 0 ? 4.0 / 3.0 : aspect;
            s.FramePixelFormat = codec->format < 0 ? static_cast<AVPixelFormat>(0)
                                                   : static_cast<AVPixelFormat>(codec->format);
            s.FrameRate = stream->r_frame_rate;
            if (s.VideoDisable)
                stream->discard = AVDISCARD_ALL;
            else if (s.VideoDiscard)
                stream->discard = static_cast<AVDiscard>(s.VideoDiscard);
            break;
        }
        case AVMEDIA_TYPE_AUDIO:
            s.AudioChannels = codec->ch_layout.nb_channels > 0 ? codec->ch_layout.nb_channels : s.AudioChannels;
            s.AudioSampleRate = codec->sample_rate > 0 ? codec->sample_rate : s.AudioSampleRate;
            s.AudioSampleFormat = static_cast<AVSampleFormat>(codec->format);
            if (s.AudioDisable)
                stream->discard = AVDISCARD_ALL;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            if (s.SubtitleDisable)
                stream->discard = AVDISCARD_ALL;
            break;
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_ATTACHMENT:
            break;
        default:
            Refuse("invalid codec_type");
        }
    }
    if (context->duration != AV_NOPTS_VALUE)
        m_TotalDuration = std::max(m_TotalDuration, std::max<int64_t>(context->duration - input->StartTime, 0));
    input->TimeOffset = s.InputTsOffset - (s.CopyTimestamps ? 0 : timestamp);
    const auto inputIndex = static_cast<size_t>(InputFileCount());
    input->TsScale = inputIndex < s.InputTsScale.size() ? s.InputTsScale[inputIndex] : decltype(input->TsScale){};
    if (s.Verbose >= 0)
        av_dump_format(context, InputFileCount(), NameFromUrl(url).c_str(), 0);

    m_Inputs.push_back(std::move(input));
    s.VideoChannel = 0;
    s.VideoCodecName.clear();
    s.AudioCodecName.clear();
    s.SubtitleCodecName.clear();
    return true;
}

int TCustomFFmpeg::NextInputIndex() const { return InputFileCount(); }

std::vector<AVRational> TCustomFFmpeg::InputVideoTimeBases() const
{
    std::vector<AVRational> timeBases;
    for (const auto& input : m_Inputs)
        for (unsigned i = 0; i < input->Context->nb_streams; ++i)
            if (input->Context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                timeBases.push_back(av_inv_q(input->Context->streams[i]->r_frame_rate));
    return timeBases;
}

bool TCustomFFmpeg::InputsHave(AVMediaType type, bool firstOnly) const
{
    for (const auto& input : m_Inputs) {
        for (unsigned i = 0; i < input->Context->nb_streams; ++i)
            if (input->Context->streams[i]->codecpar->codec_type == type &&
                input->Context->streams[i]->discard != AVDISCARD_ALL)
                return true;
        if (firstOnly)
            break;
    }
    return false;
}

// Why the inputs cannot take their transitions: the first too short for the ones beside it.
std::string TCustomFFmpeg::TransitionsRefusal() const
{
    for (size_t i = 0; m_Inputs.size() >= 2 && i < m_Inputs.size(); ++i) {
        const TTransition before = i > 0 ? m_Inputs[i - 1]->Edits.Next : TTransition{};
        const TTransition after = i + 1 < m_Inputs.size() ? m_Inputs[i]->Edits.Next : TTransition{};
        if (std::string refusal = TransitionRefusal(m_Inputs[i]->Name, m_Inputs[i]->UsedDuration(), before, after);
            !refusal.empty())
            return refusal;
    }
    return {};
}

int TCustomFFmpeg::OpenOutputFile(const std::string& fileName, bool join)
{
    if (m_JoinMode) {
        m_ErrorText = "Cannot join more than one output file.";
        return -1;
    }
    if (join) {
        if (const std::string refusal = TransitionsRefusal(); !refusal.empty()) {
            m_ErrorText = refusal;
            return -1;
        }
    }
    if (!HasRoomFor(false))
        return -1;
    TOptionState& s = Options();
    const std::string url = UrlForFile(fileName);
    const AVOutputFormat* format = nullptr;
    if (!s.ForcedFormat.empty()) {
        format = av_guess_format(s.ForcedFormat.c_str(), nullptr, nullptr);
        if (format == nullptr) {
            m_ErrorText = "Requested output format '" + s.ForcedFormat + "' is not a suitable output format";
            s.ForcedFormat.clear();
            return -1;
        }
        s.ForcedFormat.clear();
    } else {
        format = av_guess_format(nullptr, NameFromUrl(url).c_str(), nullptr);
        if (format == nullptr) {
            m_ErrorText = "Unable to find a suitable output format for '" + fileName + "'";
            return -1;
        }
    }
    auto output = std::make_unique<TOutputFile>();
    output->Name = fileName;
    if (WritesThroughPart(fileName, format)) {
        RemoveAbandonedParts(std::filesystem::path(fileName).parent_path().string());
        output->PartName = PartNameFor(fileName);
    }
    // The muxer writes, and may read back, the part file under its own name.
    const std::string written = output->PartName.empty() ? url : UrlForFile(output->PartName);
    if (avformat_alloc_output_context2(&output->Context, format, nullptr, written.c_str()) < 0 || !output->Context) {
        m_ErrorText = "avformat_alloc_context failed";
        return -1;
    }

    try {
        // Kinds wanted by the options, kept only where some input has them.
        const bool joining = join && InputFileCount() >= 2;
        const auto wanted = [&](const std::string& codecName, AVCodecID formatDefault, AVMediaType type,
                                bool disabled) {
            const bool named = !codecName.empty() || formatDefault != AV_CODEC_ID_NONE;
            const bool present = InputFileCount() == 0 || InputsHave(type, false);
            return named && present && !disabled;
        };
        (void)joining;
        const bool video = wanted(s.VideoCodecName, format->video_codec, AVMEDIA_TYPE_VIDEO, s.VideoDisable);
        const bool audio = wanted(s.AudioCodecName, format->audio_codec, AVMEDIA_TYPE_AUDIO, s.AudioDisable);
        const bool subtitle =
            wanted(s.SubtitleCodecName, format->subtitle_codec, AVMEDIA_TYPE_SUBTITLE, s.SubtitleDisable);
        if (video)
            NewStream(*output, AVMEDIA_TYPE_VIDEO);
        if (audio)
            NewStream(*output, AVMEDIA_TYPE_AUDIO);
        if (subtitle)
            NewStream(*output, AVMEDIA_TYPE_SUBTITLE);
        s.VideoDisable = s.AudioDisable = s.SubtitleDisable = false;
    } catch (const FFmpegException& e) {
        m_ErrorText = e.what();
        return -1;
    }

    AVFormatContext* context = output->Context;
    for (const auto& [key, value] : s.Metadata)
        av_dict_set(&context->metadata, key.c_str(), value.c_str(), 0);
    s.Metadata.clear();
    if (s.RecordingTimestamp != 0)
        av_dict_set(&context->metadata, "creation_time", Iso8601(s.RecordingTimestamp).c_str(), 0);

    if ((format->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(NameFromUrl(url).c_str())) {
        m_ErrorText = tarnwick::ErrorText(fileName, AVERROR(EDOM));
        return -1;
    }
    if (!(format->flags & AVFMT_NOFILE)) {
        if (const int result = OpenUrl(&context->pb, &output->OwnIO, written, AVIO_FLAG_WRITE); result < 0) {
            m_ErrorText = tarnwick::ErrorText(fileName, result);
            return -1;
        }
    }
    context->max_delay = static_cast<int>(s.MuxMaxDelay * AV_TIME_BASE);
    output->MuxerOptions = MuxerOptions();
    av_dict_set_int(&output->MuxerOptions, "preload", static_cast<int64_t>(s.MuxPreload * AV_TIME_BASE), 0);
    if (s.LoopOutput >= 0)
        av_dict_set_int(&output->MuxerOptions, "loop", s.LoopOutput, 0);
    if (AVDictionary* generic = GenericFormatOptions(*this, AV_OPT_FLAG_ENCODING_PARAM)) {
        av_opt_set_dict(context, &generic);
        av_dict_free(&generic);
    }
    s.StreamIds.fill(0);

    if (join && InputFileCount() >= 2) {
        m_JoinMode = true;
        std::vector<int64_t> lengths;
        std::vector<TTransition> transitions;
        for (const auto& input : m_Inputs) {
            lengths.push_back(input->UsedDuration());
            transitions.push_back(input->Edits.Next);
        }
        const int64_t joined = JoinedLength(lengths, transitions);
        m_TotalDuration = joined == 0 ? -1 : joined;
    }
    m_Outputs.push_back(std::move(output));
    return OutputFileCount();
}

// A stream of the kind in the output, configured from the option state as it
// is now; the state's per-stream settings are reset afterwards.
void TCustomFFmpeg::NewStream(TOutputFile& output, AVMediaType type)
{
    TOptionState& s = Options();
    AVFormatContext* context = output.Context;
    auto plan = std::make_unique<TOutputStreamPlan>();
    plan->Type = type;
    plan->Stream = avformat_new_stream(context, nullptr);
    if (plan->Stream == nullptr)
        Refuse("Could not alloc stream");
    const int index = static_cast<int>(context->nb_streams) - 1;
    if (index < kMaxStreams && s.StreamIds[static_cast<size_t>(index)] != 0)
        plan->Stream->id = s.StreamIds[static_cast<size_t>(index)];

    const bool video = type == AVMEDIA_TYPE_VIDEO, audio = type == AVMEDIA_TYPE_AUDIO;
    std::string& codecName = video ? s.VideoCodecName : audio ? s.AudioCodecName : s.SubtitleCodecName;
    std::vector<std::string>& filters = video   ? s.VideoBitstreamFilters
                                        : audio ? s.AudioBitstreamFilters
                                                : s.SubtitleBitstreamFilters;
    plan->BitstreamFilters = std::move(filters);
    filters.clear();
    const std::string& language = video ? s.VideoLanguage : audio ? s.AudioLanguage : s.SubtitleLanguage;
    if (!language.empty())
        av_dict_set(&plan->Stream->metadata, "language", language.c_str(), 0);
    plan->Copy = codecName == "copy";
    const uint32_t tag = video ? s.VideoCodecTag : audio ? s.AudioCodecTag : s.SubtitleCodecTag;

    plan->FrameRate = s.FrameRate.num > 0 && s.FrameRate.den > 0 ? s.FrameRate : AVRational{25, 1};
    plan->Width = s.FrameWidth;
    plan->Height = s.FrameHeight;
    plan->CropTop = s.CropTop;
    plan->CropBottom = s.CropBottom;
    plan->CropLeft = s.CropLeft;
    plan->CropRight = s.CropRight;
    plan->VideoFilters = s.VideoFilters;
    plan->VideoSync = s.VideoSyncMethod;
    plan->Volume = s.AudioVolume;
    plan->TruePeakCeiling = s.TruePeakCeiling;
    plan->AudioSync = s.AudioSyncMethod;
    plan->AudioDriftThreshold = s.AudioDriftThreshold;
    plan->SampleRate = s.AudioSampleRate;
    av_channel_layout_default(&plan->ChannelLayout, s.AudioChannels > 0 ? s.AudioChannels : 2);

    if (!plan->Copy) {
        std::string name = codecName;
        if (name.empty())
            name = avcodec_get_name(av_guess_codec(context->oformat, nullptr, context->url, nullptr, type));
        int64_t strictness = FF_COMPLIANCE_NORMAL;
        av_opt_get_int(CodecOptions(type), "strict", 0, &strictness);
        std::string error;
        if (!FindCodec(name, type, true, static_cast<int>(strictness), plan->Encoder, error)) {
            // A format's default codec is named by its id; look for any encoder of it.
            const AVCodec* byId = avcodec_find_encoder(av_guess_codec(context->oformat, nullptr, context->url,
                                                                      nullptr, type));
            if (!codecName.empty() || byId == nullptr)
                Refuse(error);
            plan->Encoder.Codec = byId;
            plan->Encoder.Name = byId->name;
        }
        if (plan->Encoder.OwnAmrNb) {
            TAmrNbEncoder(s.AudioCodecName.empty() ? 12200 : 12200).FillParameters(plan->Stream->codecpar);
            int64_t bitRate = 0;
            av_opt_get_int(CodecOptions(AVMEDIA_TYPE_AUDIO), "b", 0, &bitRate);
            plan->Stream->codecpar->bit_rate = TAmrNbEncoder(static_cast<int>(bitRate)).BitRate();
            plan->SampleRate = TAmrNbEncoder::kSampleRate;
            av_channel_layout_uninit(&plan->ChannelLayout);
            plan->ChannelLayout = AV_CHANNEL_LAYOUT_MONO;
        } else if (plan->Encoder.Codec) {
            ConfigureEncoder(*plan, context);
        }
    }
    plan->Stream->codecpar->codec_type = type;
    plan->Stream->codecpar->codec_tag = tag;

    output.Streams.push_back(std::move(plan));
    codecName.clear();
    if (video)
        s.FramePixelFormat = AV_PIX_FMT_NONE;
}

void TCustomFFmpeg::ConfigureEncoder(TOutputStreamPlan& plan, AVFormatContext* context)
{
    TOptionState& s = Options();
    const AVCodec* codec = plan.Encoder.Codec;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    if (encoder == nullptr)
        Refuse("Could not alloc stream");
    plan.EncoderContext = encoder;
    plan.EncoderOptions = PrepareCodecContext(encoder, plan.Type);
    encoder->thread_count = 0; // the library picks the count
    if (context->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (plan.Type == AVMEDIA_TYPE_VIDEO) {
        if (codec->supported_framerates && !s.ForceFps)
            plan.FrameRate = codec->supported_framerates[av_find_nearest_q_idx(plan.FrameRate,
                                                                               codec->supported_framerates)];
        encoder->time_base = av_inv_q(plan.FrameRate);
        encoder->framerate = plan.FrameRate;
        encoder->width = plan.Width;
        encoder->height = plan.Height;
        const double aspect = s.FrameAspectRatio;
        const double ratio = plan.Width > 0 && plan.Height > 0 ? aspect * plan.Height / plan.Width : aspect * 3 / 4;
        encoder->sample_aspect_ratio = aspect > 0 ? av_d2q(ratio, 255) : AVRational{0, 1};
        AVPixelFormat format = s.FramePixelFormat == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : s.FramePixelFormat;
        int64_t strictness = FF_COMPLIANCE_NORMAL;
        av_opt_get_int(CodecOptions(AVMEDIA_TYPE_VIDEO), "strict", 0, &strictness);
        // JPEG pictures are full range: limited-range YUV only where the user relaxed the rules.
        if (codec->id == AV_CODEC_ID_MJPEG && strictness >= 0)
            format = FullRangeFormat(format);
        // NTSC DV (480 lines) is 4:1:1; the 4:2:0 of PAL DV does not exist there.
        if (codec->id == AV_CODEC_ID_DVVIDEO && plan.Height == 480 && format == AV_PIX_FMT_YUV420P)
            format = AV_PIX_FMT_YUV411P;
        if (!SupportsPixelFormat(codec, format))
            format = codec->pix_fmts[0];
        encoder->pix_fmt = format;
        if (s.IntraOnly)
            encoder->gop_size = 0;
        if (s.VideoQScale > 0 || s.SameQuality) {
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = static_cast<int>(FF_QP2LAMBDA * (s.VideoQScale > 0 ? s.VideoQScale : 1));
        }
        if (s.IntraMatrix)
            encoder->intra_matrix = MatrixCopy(*s.IntraMatrix);
        if (s.InterMatrix)
            encoder->inter_matrix = MatrixCopy(*s.InterMatrix);
        ApplyRateControlOverride(encoder, s.RcOverride);
        if (encoder->rc_initial_buffer_occupancy == 0)
            encoder->rc_initial_buffer_occupancy = encoder->rc_buffer_size * 3 / 4;
        if (s.IntraDcPrecision != 8)
            encoder->intra_dc_precision = s.IntraDcPrecision - 8;
        if (s.DoPsnr)
            encoder->flags |= AV_CODEC_FLAG_PSNR;
        if (s.DoPass == 1)
            encoder->flags |= AV_CODEC_FLAG_PASS1;
        else if (s.DoPass == 2)
            encoder->flags |= AV_CODEC_FLAG_PASS2;
        if (s.VideoGlobalHeader & 1)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (s.VideoGlobalHeader & 2)
            encoder->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
        return;
    }
    if (plan.Type == AVMEDIA_TYPE_SUBTITLE) {
        encoder->time_base = AVRational{1, 1000};
        return;
    }
    if (plan.Type == AVMEDIA_TYPE_AUDIO) {
        if (s.AudioQScale != -99999.0) {
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = static_cast<int>(FF_QP2LAMBDA * s.AudioQScale);
        }
        encoder->sample_fmt = SupportedSampleFormat(codec, s.AudioSampleFormat);
        const int rate = ClosestSampleRate(codec, plan.SampleRate);
        if (rate != plan.SampleRate)
            FFLogger().Log(this, llWarning,
                           FormatText("Requested sampling rate unsupported using closest supported (%d)", rate));
        plan.SampleRate = rate;
        encoder->sample_rate = rate;
        ChooseChannelLayout(codec, plan.ChannelLayout.nb_channels, plan.ChannelLayout);
        av_channel_layout_copy(&encoder->ch_layout, &plan.ChannelLayout);
        encoder->time_base = AVRational{1, rate};
    }
}

void TCustomFFmpeg::ReleaseFiles()
{
    std::string failure;
    for (auto& output : m_Outputs) {
        std::string error;
        if (!output->Finish(m_ExceptionRaised, error))
            failure = error;
    }
    m_Outputs.clear();
    m_Inputs.clear();
    if (!failure.empty())
        throw FFmpegException(failure);
}

} // namespace tarnwick
