#include "cli/JsonReports.h"

#include "catalogue/FormatCatalogue.h"
#include "engine/common/TextRoutines.h"
#include "engine/probe/AVProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cctype>
#include <cmath>

namespace tarnwick {

namespace {

std::string Seconds(int64_t microseconds)
{
    return microseconds < 0 ? kJsonNull : JsonNumber(static_cast<double>(microseconds) / 1e6);
}

// The library's "unknown" is 0 or less for rates and sizes.
std::string Known(int64_t value) { return value > 0 ? JsonNumber(value) : kJsonNull; }

std::string TextOrNull(const std::string& text) { return text.empty() ? kJsonNull : JsonString(text); }

// The leading number of a catalogue entry ("128", "stereo 2 channels" gives 2); null when none.
std::string EntryNumber(const std::string& entry)
{
    const size_t digit = entry.find_first_of("0123456789");
    if (digit == std::string::npos)
        return kJsonNull;
    return JsonNumber(std::atof(entry.c_str() + digit));
}

TJsonObject Tags(TCustomAVProbe& probe)
{
    TFileStreamInfo info;
    TJsonObject tags;
    if (!probe.GetFileStreamInfo(info))
        return tags;
    const std::pair<const char*, const std::string*> texts[] = {
        {"title", &info.Title},     {"author", &info.Author},   {"album", &info.Album},
        {"genre", &info.Genre},     {"comment", &info.Comment}, {"copyright", &info.Copyright}};
    for (const auto& [name, text] : texts)
        if (!text->empty())
            tags.Add(name, JsonString(*text));
    if (info.Year > 0)
        tags.Add("year", JsonNumber(info.Year));
    if (info.Track > 0)
        tags.Add("track", JsonNumber(info.Track));
    return tags;
}

TJsonObject StreamJson(TCustomAVProbe& probe, int index)
{
    const AVStream* stream = probe.FormatContext()->streams[index];
    const char* type = av_get_media_type_string(stream->codecpar->codec_type);
    TJsonObject json;
    json.Add("index", JsonNumber(index))
        .Add("type", type ? JsonString(type) : kJsonNull)
        .Add("codec", JsonString(avcodec_get_name(stream->codecpar->codec_id)));
    if (TVideoStreamInfo video; probe.IsVideoStream(index) && probe.GetVideoStreamInfo(index, video)) {
        json.Add("language", TextOrNull(video.Language))
            .Add("duration", Seconds(video.DurationUs))
            .Add("bit_rate", Known(video.BitRate))
            .Add("width", Known(video.Width))
            .Add("height", Known(video.Height))
            .Add("frame_rate", video.FrameRateNum > 0 && video.FrameRateDen > 0
                                   ? JsonNumber(static_cast<double>(video.FrameRateNum) / video.FrameRateDen)
                                   : kJsonNull)
            .Add("aspect_ratio", video.AspectRatio > 0 ? JsonNumber(std::round(video.AspectRatio * 1e4) / 1e4)
                                                       : kJsonNull)
            .Add("rotation", JsonNumber(video.Rotation))
            .Add("mirrored", JsonBool(video.Mirrored))
            .Add("hdr", TextOrNull(video.Hdr));
    } else if (TAudioStreamInfo audio; probe.IsAudioStream(index) && probe.GetAudioStreamInfo(index, audio)) {
        json.Add("language", TextOrNull(audio.Language))
            .Add("duration", Seconds(audio.DurationUs))
            .Add("bit_rate", Known(audio.BitRate))
            .Add("sample_rate", Known(audio.SampleRate))
            .Add("channels", Known(audio.Channels));
    } else {
        const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
        json.Add("language", language ? TextOrNull(language->value) : kJsonNull)
            .Add("duration", stream->duration == AV_NOPTS_VALUE
                                 ? kJsonNull
                                 : JsonNumber(static_cast<double>(stream->duration) * av_q2d(stream->time_base)))
            .Add("bit_rate", Known(stream->codecpar->bit_rate));
    }
    return json;
}

} // namespace

TJsonObject FileInfoJson(TCustomAVProbe& probe, const std::string& file)
{
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    std::vector<std::string> streams;
    for (int i = 0; i < probe.StreamCount(); ++i)
        streams.push_back(StreamJson(probe, i).Text());
    TJsonObject json;
    json.Add("file", JsonString(file))
        .Add("format", JsonString(probe.GetFormatName()))
        .Add("duration", Seconds(info.Duration))
        .Add("start_time", Seconds(info.StartTime))
        .Add("size", probe.FileSize() >= 0 ? JsonNumber(probe.FileSize()) : kJsonNull)
        .Add("bit_rate", Known(info.BitRate))
        .Add("tags", Tags(probe).Text())
        .Add("streams", JsonArray(streams));
    return json;
}

TJsonObject FileErrorJson(const std::string& file, const std::string& error)
{
    TJsonObject json;
    json.Add("file", JsonString(file)).Add("error", JsonString(error));
    return json;
}

TJsonObject ProfileJson(int code, const TFormatCatalogue& catalogue)
{
    const auto entry = [&](const std::string& list) {
        const auto [index, text] = catalogue.DefaultEntry(code, list);
        return index < 0 ? std::string() : text;
    };
    const std::string videoCodec = entry("VideoEncoder");
    const bool video = !videoCodec.empty();
    const auto videoText = [&](const std::string& list) { return video ? TextOrNull(entry(list)) : kJsonNull; };
    TJsonObject json;
    json.Add("code", JsonNumber(code))
        .Add("name", JsonString(ProfileName(code)))
        .Add("category", JsonNumber(ProfileCategory(code)))
        .Add("category_name", JsonString(CategoryCaption(ProfileCategory(code))))
        .Add("container", JsonString(catalogue.Format(code)))
        .Add("extension", JsonString(catalogue.FileExt(code)))
        .Add("video_codec", TextOrNull(videoCodec))
        .Add("size", videoText("VideoSize"))
        .Add("frame_rate", video ? EntryNumber(entry("FrameRate")) : kJsonNull)
        .Add("video_bit_rate", video ? EntryNumber(entry("VideoBitRate")) : kJsonNull)
        .Add("audio_codec", TextOrNull(entry("AudioEncoder")))
        .Add("audio_bit_rate", EntryNumber(entry("AudioBitRate")))
        .Add("sample_rate", EntryNumber(entry("SampleRate")))
        .Add("channels", EntryNumber(entry("Channel")));
    return json;
}

TJsonObject JoinProgressJson(const TJoinProgress& progress)
{
    const bool total = progress.SecondsTotal > 0;
    TJsonObject json;
    json.Add("file_index", progress.FileIndex >= 0 ? JsonNumber(progress.FileIndex) : kJsonNull)
        .Add("file_count", JsonNumber(progress.FileCount))
        .Add("file", progress.File.empty() ? kJsonNull : JsonString(progress.File))
        .Add("seconds_done", JsonNumber(std::round(progress.SecondsDone * 1000) / 1000))
        .Add("seconds_total", total ? JsonNumber(std::round(progress.SecondsTotal * 1000) / 1000) : kJsonNull)
        .Add("percent", total ? JsonNumber(std::round(1000 * progress.SecondsDone / progress.SecondsTotal) / 10)
                              : kJsonNull)
        .Add("size", JsonNumber(progress.Size))
        .Add("speed", progress.Elapsed > 0 ? JsonNumber(std::round(100 * progress.SecondsDone / progress.Elapsed) / 100)
                                           : kJsonNull);
    return json;
}

TJsonObject JoinDoneJson(const TJoinOutcome& outcome)
{
    std::vector<std::string> problems;
    for (const std::string& problem : outcome.Problems)
        problems.push_back(JsonString(problem));
    TJsonObject json;
    json.Add("done", JsonBool(true))
        .Add("exit_status", JsonNumber(outcome.ExitStatus))
        .Add("finished", JsonBool(outcome.Finished))
        .Add("output", TextOrNull(outcome.Output))
        .Add("error", TextOrNull(outcome.Error))
        .Add("problems", JsonArray(problems));
    return json;
}

} // namespace tarnwick
