#include "engine/options/OptionRecords.h"

#include "engine/common/TextRoutines.h"

#include <cmath>
#include <ctime>

namespace tarnwick {

namespace {

constexpr double kUnixEpochDay = 25569; // 1970-01-01 counted from 1899-12-30

// Names whose first non-empty value becomes the "def_" entry.
const char* const kDefaultNames[] = {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vf"};

// Settings a "new..." line takes for its stream, in order.
struct TExtraStream {
    const char* Line;
    std::vector<const char*> Settings;
};
const TExtraStream kExtraStreams[] = {
    {"newaudio", {"acodec", "apre"}},
    {"newvideo", {"vcodec", "vpre", "s", "vf"}},
    {"newsubtitle", {"scodec", "spre"}},
};

std::string MicrosecondsText(int64_t microseconds)
{
    const char* sign = microseconds < 0 ? "-" : "";
    const uint64_t magnitude = microseconds < 0 ? 0 - static_cast<uint64_t>(microseconds)
                                                : static_cast<uint64_t>(microseconds);
    return FormatText("%s%llu.%06llu", sign, static_cast<unsigned long long>(magnitude / 1000000),
                      static_cast<unsigned long long>(magnitude % 1000000));
}

void SetDefault(TDefaultList& list, const std::string& name, const std::string& value)
{
    for (auto& [entry, current] : list)
        if (entry == "def_" + name && current.empty())
            current = value;
}

const char* const kTargetTypes[] = {"", "vcd", "svcd", "dvd"};
const char* const kTargetNorms[] = {"auto", "pal", "ntsc"};

void ApplyIf(TTaskOptions& task, bool condition, const char* name, const std::string& value)
{
    if (condition)
        task.ApplyOption(name, value);
}

void ApplyMetadata(TTaskOptions& task, const char* key, const std::string& value)
{
    if (!value.empty())
        task.ApplyOption("metadata", std::string(key) + "=" + value);
}

// The record's fields in their order, leaving out those the default list carries.
void ApplyRecordFields(TTaskOptions& task, const TOutputOptions& o)
{
    // Empty means "not chosen here": the muxer a target or an option line chose stays.
    ApplyIf(task, !o.FileFormat.empty(), "f", o.FileFormat);
    ApplyIf(task, o.PacketSize > 0, "packetsize", std::to_string(o.PacketSize));
    ApplyIf(task, o.MuxRate > 0, "muxrate", std::to_string(o.MuxRate));
    ApplyIf(task, o.MuxDelay > 0, "muxdelay", FormatText("%g", static_cast<double>(o.MuxDelay)));
    ApplyIf(task, o.MuxPreload > 0, "muxpreload", FormatText("%g", static_cast<double>(o.MuxPreload)));
    ApplyIf(task, o.DisableAudio, "an", "1");
    ApplyIf(task, o.AudioVolume >= 0, "vol", std::to_string(o.AudioVolume));
    ApplyIf(task, o.TruePeakCeiling < 0, "truepeak", FormatText("%g", o.TruePeakCeiling));
    ApplyIf(task, o.AudioChannels > 0, "ac", std::to_string(o.AudioChannels));
    ApplyIf(task, o.AudioSampleRate > 0, "ar", std::to_string(o.AudioSampleRate));
    ApplyIf(task, o.AudioBitrate > 0, "ab", std::to_string(o.AudioBitrate));
    ApplyIf(task, o.AudioBitrateTolerance > 0, "abt", std::to_string(o.AudioBitrateTolerance));
    task.ApplyOption("alang", o.AudioLanguage);
    task.ApplyOption("async", std::to_string(o.AudioSyncMethod));
    ApplyIf(task, !o.AudioTag.empty(), "atag", o.AudioTag);
    ApplyIf(task, o.DisableVideo, "vn", "1");
    ApplyIf(task, !o.FrameRate.empty(), "r", o.FrameRate);
    ApplyIf(task, !o.FrameAspectRatio.empty(), "aspect", o.FrameAspectRatio);
    ApplyIf(task, o.CropTop > 0, "croptop", std::to_string(o.CropTop));
    ApplyIf(task, o.CropBottom > 0, "cropbottom", std::to_string(o.CropBottom));
    ApplyIf(task, o.CropLeft > 0, "cropleft", std::to_string(o.CropLeft));
    ApplyIf(task, o.CropRight > 0, "cropright", std::to_string(o.CropRight));
    ApplyIf(task, o.GOPSize > 0, "g", std::to_string(o.GOPSize));
    ApplyIf(task, o.VideoBitrate > 0, "vb", std::to_string(o.VideoBitrate));
    ApplyIf(task, o.VideoMaxRate > 0, "maxrate", std::to_string(o.VideoMaxRate));
    ApplyIf(task, o.VideoMinRate > 0, "minrate", std::to_string(o.VideoMinRate));
    ApplyIf(task, o.VideoBitrateTolerance > 0, "bt", std::to_string(o.VideoBitrateTolerance));
    ApplyIf(task, o.VideoBufSize > 0, "bufsize", std::to_string(o.VideoBufSize));
    task.ApplyOption("vsync", std::to_string(o.VideoSyncMethod));
    ApplyIf(task, !o.VideoTag.empty(), "vtag", o.VideoTag);
    task.ApplyOption("vlang", o.VideoLanguage);
    ApplyIf(task, o.DisableSubtitle, "sn", "1");
    task.ApplyOption("slang", o.SubtitleLanguage);
    task.ApplyOption("isync", o.InputSync ? "1" : "0");
    ApplyIf(task, o.CopyTimestamps, "copyts", "1");
    ApplyIf(task, o.StartTime != kNoTime, "ss", MicrosecondsText(o.StartTime));
    ApplyIf(task, o.RecordingTime != kNoTime, "t", MicrosecondsText(o.RecordingTime));
    if (o.Timestamp >= 0)
        task.Options().RecordingTimestamp = TimestampSeconds(o.Timestamp);
    ApplyMetadata(task, "year", o.Year > 0 ? std::to_string(o.Year) : "");
    ApplyMetadata(task, "track", o.Track > 0 ? std::to_string(o.Track) : "");
    ApplyMetadata(task, "title", o.Title);
    ApplyMetadata(task, "author", o.Author);
    ApplyMetadata(task, "copyright", o.Copyright);
    ApplyMetadata(task, "comment", o.Comment);
    ApplyMetadata(task, "album", o.Album);
    ApplyMetadata(task, "genre", o.Genre);
}

} // namespace

int64_t TimestampSeconds(double days)
{
    if (days == 0)
        return static_cast<int64_t>(std::time(nullptr));
    tzset();
    // The zone's standard bias only: daylight saving is not applied.
    return std::llround((days - kUnixEpochDay) * 86400.0 + static_cast<double>(timezone));
}

TDefaultList BuildDefaultList(const TOutputOptions& options)
{
    TDefaultList list = {
        {"def_acodec", options.AudioCodec}, {"def_vcodec", options.VideoCodec},
        {"def_scodec", options.SubtitleCodec}, {"def_apre", options.AudioPreset},
        {"def_vpre", options.VideoPreset}, {"def_spre", options.SubtitlePreset},
        {"def_s", options.FrameSize}, {"def_vf", options.VideoFilters},
    };
    for (auto [name, value] : SplitOptionLines(options.ExtOptions)) {
        if (name == "vfilters")
            name = "vf";
        bool listed = false;
        for (const char* candidate : kDefaultNames)
            listed = listed || name == candidate;
        if (!listed || value.empty())
            continue;
        SetDefault(list, name, value);
        list.emplace_back(name, value);
    }
    return list;
}

std::string DefaultListValue(const TDefaultList& list, const std::string& name)
{
    for (const auto& [entry, value] : list)
        if (entry == name)
            return value;
    return {};
}

void ApplyInputRecord(TTaskOptions& task, const TInputOptions& options)
{
    task.ApplyOptionLines(options.ExtOptions, true);
    task.ApplyOption("f", options.FileFormat);
    ApplyIf(task, options.StartTime != kNoTime, "ss", MicrosecondsText(options.StartTime));
    ApplyIf(task, options.ProgramID >= 0, "programid", std::to_string(options.ProgramID));
}

TDefaultList ApplyOutputRecord(TTaskOptions& task, const TOutputOptions& options)
{
    TDefaultList list = BuildDefaultList(options);
    if (options.TargetType >= 1 && options.TargetType <= 3) {
        const int norm = options.TargetNorm >= 0 && options.TargetNorm <= 2 ? options.TargetNorm : 0;
        task.SetTarget(kTargetTypes[options.TargetType], kTargetNorms[norm],
                       options.DefaultNorm == 1 ? "pal" : "ntsc");
    }
    for (const char* codec : {"acodec", "vcodec", "scodec"})
        if (const std::string value = DefaultListValue(list, std::string("def_") + codec); !value.empty())
            task.ApplyOption(codec, value);
    for (const char* preset : {"apre", "vpre", "spre"})
        task.ApplyPreset(preset, DefaultListValue(list, std::string("def_") + preset));
    task.ApplyOptionLines(options.ExtOptions, false);
    ApplyRecordFields(task, options);
    task.ApplyOption("s", DefaultListValue(list, "def_s"));
    task.ApplyOption("vfilters", DefaultListValue(list, "def_vf"));
    return list;
}

void AddExtraStreams(TTaskOptions& task, const TOutputOptions& options, TDefaultList& list)
{
    for (const auto& [name, value] : SplitOptionLines(options.ExtOptions)) {
        for (const TExtraStream& extra : kExtraStreams) {
            if (name != extra.Line)
                continue;
            for (const char* setting : extra.Settings) {
                // The first unused line of that name, else the first stream's value.
                auto entry = list.begin();
                while (entry != list.end() && entry->first != setting)
                    ++entry;
                if (entry != list.end()) {
                    task.ApplyOption(setting, entry->second);
                    list.erase(entry);
                } else {
                    task.ApplyOption(setting, DefaultListValue(list, std::string("def_") + setting));
                }
            }
            task.ApplyOption(name, value);
        }
    }
}

} // namespace tarnwick
