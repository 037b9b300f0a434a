/*
 * Turns a conversion profile into the engine's output and input options for one source file. Each
 * profile code names one section in both the user's settings file and the catalogue file. A
 * setting is used when it is valid; otherwise the source's own value is used when it lies in the
 * catalogue's range; otherwise the catalogue's value is used. BuildOutputOptions is the entry
 * point: it sets any disc target, then hands over to BuildAudioOnly when the profile has no video
 * encoder, or to BuildVideo otherwise. Both paths share the sample rate, sound bit rate and volume
 * helpers, and extra encoder settings build up as key=value lines in ExtOptions.
 */
#include "join/OutputOptions.h"

#include "catalogue/FormatCatalogue.h"
#include "catalogue/ProfileChoices.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "engine/common/TextRoutines.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

namespace tarnwick {

namespace {

// The word that means "keep the source's value". Settings values are compared with it exactly, and
// catalogue values mostly without case.
constexpr char kAsSource[] = "as source";

// True only when TryStrToInt accepts the text; the parsed value is discarded.
bool IsWholeNumber(const std::string& text)
{
    int value = 0;
    return TryStrToInt(text, value);
}

// Counts text as a number when StrToFloat does not throw std::invalid_argument.
bool IsNumber(const std::string& text)
{
    try {
        StrToFloat(text);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

bool IsAsSourceAnyCase(const std::string& text) { return strcasecmp(text.c_str(), kAsSource) == 0; }

// anyCase picks strcasecmp instead of an exact comparison.
bool OneOf(const std::string& value, std::initializer_list<const char*> words, bool anyCase)
{
    for (const char* word : words)
        if (anyCase ? strcasecmp(value.c_str(), word) == 0 : value == word)
            return true;
    return false;
}

// kbit/s text -> bit/s: 96.5 gives 96500; 0 or less sets nothing.
void SetKiloBitRate(const std::string& text, int& field)
{
    // A blank value leaves the field as it was. The cast truncates, so "96.5" gives 96500 and
    // "0.0005" gives 0, which sets nothing.
    if (TrimText(text).empty())
        return;
    const double bits = StrToFloat(text) * 1000;
    if (bits > 0)
        field = static_cast<int>(bits);
}

// The peak rate and buffer (kbit) a device takes and the distance between key frames, where the profile gives them.
std::string PeakRateAndKeyFrameLines(const TIniFile& catalogue, const std::string& section)
{
    std::string lines;
    int value = 0;
    // The catalogue holds kbit values, so paraMaxBitrate 768 writes maxrate=768000. A missing,
    // non-numeric or non-positive value writes no line.
    if (TryStrToInt(catalogue.ReadString(section, "paraMaxBitrate", ""), value) && value > 0)
        lines += "maxrate=" + std::to_string(value * 1000) + "\n";
    if (TryStrToInt(catalogue.ReadString(section, "paraBufferSize", ""), value) && value > 0)
        lines += "bufsize=" + std::to_string(value * 1000) + "\n";
    if (TryStrToInt(catalogue.ReadString(section, "paraGop", ""), value) && value > 0)
        lines += "g=" + std::to_string(value) + "\n";
    return lines;
}

// The presets alone make High-profile streams; a device that plays only
// Baseline (no CABAC) or a given level and rate needs the catalogue's limits.
std::string DeviceH264Limits(const TIniFile& catalogue, const std::string& section)
{
    std::string lines;
    int value = 0;
    // Only paraCoder 0 means Baseline; a missing key or any other number adds no profile line.
    if (TryStrToInt(catalogue.ReadString(section, "paraCoder", ""), value) && value == 0)
        lines += "profile=baseline\n";
    if (TryStrToInt(catalogue.ReadString(section, "paraLevel", ""), value) && value > 0)
        lines += "level=" + std::to_string(value) + "\n";
    return lines + PeakRateAndKeyFrameLines(catalogue, section);
}

// Today's profiles name their encoder's settings themselves instead of the old built-in presets.
bool IsTodayProfile(const TIniFile& catalogue, const std::string& section)
{
    // Only presence counts: any non-empty paraPixelFormat marks the section as a profile of today.
    return !catalogue.ReadString(section, "paraPixelFormat", "").empty();
}

// The engine's name of a level given x264 style (41 is 4.1).
std::string LevelText(int level) { return std::to_string(level / 10) + "." + std::to_string(level % 10); }

// What today's profiles ask of their encoder: its preset and profile, the level
// and peak rate devices are documented to take, the MP4 tag and index.
std::string TodayEncoderLines(const TIniFile& catalogue, const std::string& section, const std::string& encoder)
{
    // Each key is trimmed, and a missing key reads as empty.
    const auto para = [&](const char* key) { return TrimText(catalogue.ReadString(section, key, "")); };
    std::string lines;
    const std::string preset = para("paraPreset"), profile = para("paraProfile");
    int level = 0;
    // A missing or unreadable level leaves 0, and 0 writes no level line.
    TryStrToInt(para("paraLevel"), level);
    if (encoder == "libx264" || encoder == "libx265") {
        if (!preset.empty())
            lines += "preset=" + preset + "\n";
        if (!profile.empty())
            lines += "profile=" + profile + "\n";
        // x264 takes the number as it is (level=41); x265 gets it through x265-params as
        // level-idc=4.1.
        if (level > 0)
            lines += encoder == "libx264" ? "level=" + std::to_string(level) + "\n"
                                          : "x265-params=level-idc=" + LevelText(level) + "\n";
    } else if (encoder == "libsvtav1") {
        if (!preset.empty())
            lines += "preset=" + preset + "\n";
    } else if (encoder == "libvpx-vp9") {
        // Good quality at the speed libvpx's authors advise, both cores busy through row threading.
        lines += "deadline=good\nrow-mt=1\n";
        if (!preset.empty())
            lines += "cpu-used=" + preset + "\n";
    } else if (encoder == "prores_ks") {
        if (!profile.empty())
            lines += "profile=" + profile + "\n";
    } else if (encoder == "ffv1") {
        // Version 3 with slices, each with its CRC: an archive can tell where it was damaged.
        if (level > 0)
            lines += "level=" + std::to_string(level) + "\nslicecrc=1\n";
    }
    // Peak rate, buffer and key-frame spacing are added whatever the encoder.
    lines += PeakRateAndKeyFrameLines(catalogue, section);
    if (const std::string tag = para("paraTag"); !tag.empty())
        lines += "vtag=" + tag + "\n";
    return lines;
}

// The MP4 index at the front (files start playing before they are whole) and
// a VBR quality for the sound, where the profile asks for them.
std::string IndexAndSoundQualityLines(const TIniFile& catalogue, const std::string& section)
{
    std::string lines;
    // Only the exact text "1" turns on faststart.
    if (catalogue.ReadString(section, "paraFastStart", "") == "1")
        lines += "movflags=+faststart\n";
    if (const std::string quality = TrimText(catalogue.ReadString(section, "paraAudioQuality", ""));
        !quality.empty())
        lines += "aq=" + quality + "\n";
    return lines;
}

// A disc target: the engine's format name, Type (1 VCD, 2 SVCD, 3 DVD, going by the table below)
// and Norm (2 for the NTSC entries, 1 for the PAL ones).
struct TTarget {
    const char* Format;
    int Type, Norm;
};
constexpr int kVcd = 1, kDvd = 3;
constexpr TTarget kTargets[] = {{"ntsc-dvd", kDvd, 2}, {"pal-dvd", kDvd, 1}, {"ntsc-vcd", kVcd, 2},
                                {"pal-vcd", kVcd, 1},  {"ntsc-svcd", 2, 2},  {"pal-svcd", 2, 1}};

// The disc target a catalogue format names, or nullptr.
const TTarget* DiscTarget(const std::string& format)
{
    // Matched without case, so "PAL-DVD" finds the pal-dvd entry.
    for (const TTarget& target : kTargets)
        if (strcasecmp(format.c_str(), target.Format) == 0)
            return &target;
    return nullptr;
}

// Disc players show 4:3 or 16:9 pictures only, whatever the pixel size: 16:9 unless the source is nearer 4:3.
// A VCD is 4:3 alone, and so is a DVD picture narrower than 704 pixels; a wide source is letterboxed there.
const char* DiscAspect(const TTarget& target, const TSourceFacts& source, int frameWidth)
{
    // The output width alone decides this case; the source is looked at only after it.
    if (target.Type == kVcd || (target.Type == kDvd && frameWidth < 704))
        return "4:3";
    // The source's shape comes from its display aspect, or else its pixel size, or else 16:9. For
    // example, 720x576 with no display aspect gives 1.25, which is nearer 4/3 (1.333) than 16/9
    // (1.778), so "4:3"; 1920x1080 gives "16:9". An exact tie goes to 16:9.
    const double shown = source.DisplayAspect > 0                  ? source.DisplayAspect
                         : source.Width > 0 && source.Height > 0 ? static_cast<double>(source.Width) / source.Height
                                                                   : 16.0 / 9.0;
    return std::abs(shown - 4.0 / 3.0) < std::abs(shown - 16.0 / 9.0) ? "4:3" : "16:9";
}

} // namespace

// Only file names and a reference to messages are kept, so messages must outlive the builder. Each
// method opens the files it needs again.
TOutputOptionsBuilder::TOutputOptionsBuilder(std::string settingsFile, std::string catalogFile,
                                             TMessageService& messages)
    : m_SettingsFile(std::move(settingsFile)), m_CatalogFile(std::move(catalogFile)), m_Messages(messages)
{
}

std::string TOutputOptionsBuilder::RateControl(int code) const
{
    const std::string section = ProfileSectionName(code);
    // The catalogue's value defaults to "bitrate". The user's choice wins only when it is exactly
    // "quality", "bitrate" or "size"; otherwise the catalogue's value is returned, even if it is
    // none of these.
    const std::string own = TIniFile(m_CatalogFile, true).ReadString(section, "paraRateControl", "bitrate");
    const std::string chosen = TIniFile(m_SettingsFile).ReadString(section, "paraRateControl", own);
    return OneOf(chosen, {"quality", "bitrate", "size"}, false) ? chosen : own;
}

std::string TOutputOptionsBuilder::ChosenQuality(int code) const
{
    if (RateControl(code) != "quality")
        return {};
    // The user's value must be a number of at least 0. Otherwise the catalogue's default entry is
    // returned without checks.
    const std::string own = TFormatCatalogue(m_CatalogFile).DefaultEntry(code, "Quality").second;
    const std::string chosen = TIniFile(m_SettingsFile).ReadString(ProfileSectionName(code), "paraQuality", own);
    return IsNumber(chosen) && StrToFloat(chosen) >= 0 ? chosen : own;
}

int64_t TOutputOptionsBuilder::SizeLimitBytes(int code) const
{
    if (RateControl(code) != "size")
        return 0;
    const std::string own = TFormatCatalogue(m_CatalogFile).DefaultEntry(code, "SizeLimit").second;
    const std::string chosen = TIniFile(m_SettingsFile).ReadString(ProfileSectionName(code), "paraSizeLimit", own);
    // Falls back to the catalogue's value, then to 0, which means no limit. Megabytes are decimal:
    // 700 gives 700,000,000 bytes.
    const double megabytes = IsNumber(chosen) ? StrToFloat(chosen) : IsNumber(own) ? StrToFloat(own) : 0;
    return megabytes > 0 ? static_cast<int64_t>(std::llround(megabytes * 1e6)) : 0;
}

bool TOutputOptionsBuilder::SourceFitsRange(int code, const std::string& kind, double value) const
{
    // Any kind other than the two audio ones reads VideoBitRate.
    const char* key = kind == "audiosamplerate" ? "SampleRate" : kind == "audiobitrate" ? "AudioBitRate" : "VideoBitRate";
    if (kind != "audiosamplerate")
        value /= 1000;
    // A missing key gives "null", which has no comma and so never fits.
    const std::string list = TIniFile(m_CatalogFile, true).ReadString(ProfileSectionName(code), key, "null");
    const auto first = list.find(',');
    const auto last = list.rfind(',');
    if (first == std::string::npos || first == 0)
        return false;
    const std::string head = list.substr(0, first);
    std::string minimum = head;
    // A leading "as source" entry is skipped, and the next entry becomes the minimum. For "as
    // source,8000,22050,48000", the minimum is 8000 and the maximum 48000.
    if (first + 1 < list.size() && IsAsSourceAnyCase(head)) {
        const auto next = list.find(',', first + 1);
        minimum = list.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
    }
    // With only one comma, first equals last and the maximum is the minimum. "32,320" therefore
    // fits only at 32.
    const std::string maximum = first < last ? list.substr(last + 1) : minimum;
    return StrToFloat(minimum) <= value && value <= StrToFloat(maximum);
}

std::string TOutputOptionsBuilder::MakeOutputName(const std::string& sourcePath, const std::string& tail) const
{
    TIniFile settings(m_SettingsFile);
    // A non-empty m_OutputFolder wins over the folder saved in settings.
    std::string folder = m_OutputFolder.empty()
                             ? settings.ReadString(keys::kSettings, keys::kOutPutDir, DefaultOutputFolder())
                             : m_OutputFolder;
    EnsureFolderOrDefault(settings, keys::kOutPutDir, folder, m_Messages);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::string base = std::filesystem::path(sourcePath).filename().string();
    // Only the last extension is removed. A name that starts with a dot, such as ".clip", keeps
    // it.
    if (const auto dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.erase(dot);
    // Takes the first name not on disk: "clip_(new).mp4", then "clip_(new_1).mp4",
    // "clip_(new_2).mp4" and so on.
    std::string candidate = folder + base + "_(new)" + tail;
    for (int n = 1; std::filesystem::exists(candidate); ++n)
        candidate = folder + base + "_(new_" + std::to_string(n) + ")" + tail;
    return candidate;
}

void TOutputOptionsBuilder::BuildOutputOptions(TlvFilesRecord& /*record*/, int code, TOutputOptions& output,
                                               const TSourceFacts& source, TInputOptions& input) const
{
    // A profile the user never confirmed converts with the catalogue's defaults.
    TIniFile settings(m_SettingsFile);
    EnsureProfileChoices(settings, TFormatCatalogue(m_CatalogFile), code);
    // Type and Norm are set only when the catalogue format is one of the six disc names. Any other
    // format leaves the output's values as they are.
    const std::string format = TIniFile(m_CatalogFile, true).ReadString(ProfileSectionName(code), "Format", "null");
    if (const TTarget* target = DiscTarget(format)) {
        output.TargetType = target->Type;
        output.TargetNorm = target->Norm;
    }
    // The profile counts as video only when settings give a non-blank paraVideoEncoder, the same
    // test that ContainerFormat uses.
    const std::string encoder = TIniFile(m_SettingsFile).ReadString(ProfileSectionName(code), "paraVideoEncoder", "");
    if (TrimText(encoder).empty())
        BuildAudioOnly(code, output, source, input);
    else
        BuildVideo(code, output, source);
}

std::string TOutputOptionsBuilder::ContainerFormat(int code, bool sourceHasVideo) const
{
    const std::string section = ProfileSectionName(code);
    const std::string format = TIniFile(m_CatalogFile, true).ReadString(section, "Format", "null");
    const bool videoProfile = !TrimText(TIniFile(m_SettingsFile).ReadString(section, "paraVideoEncoder", "")).empty();
    // Audio-only profiles name a container only for these formats, lower-cased; any other format
    // gives an empty string.
    if (!videoProfile)
        return OneOf(format, {"amr", "ac3", "asf", "aiff", "au", "voc", "flac", "flv", "avi", "matroska", "mmf"}, true)
                   ? LowerCase(format)
                   : std::string();
    // Video profiles pass the format in the catalogue's case, and only when the source has video.
    return sourceHasVideo &&
                   OneOf(format, {"ipod", "3gp", "3g2", "avi", "psp", "mov", "vcd", "flv", "mpegts", "vob", "asf", "dv"},
                         true)
               ? format
               : std::string();
}

void TOutputOptionsBuilder::BuildAudioOnly(int code, TOutputOptions& output, const TSourceFacts& source,
                                           TInputOptions& input) const
{
    const TIniFile settings(m_SettingsFile);
    const std::string section = ProfileSectionName(code);
    // Defaults to libfaac when the section names no audio encoder.
    output.AudioCodec = settings.ReadString(section, "paraAudioEncoder", "libfaac");
    output.FileFormat = ContainerFormat(code, source.HasVideo);
    const std::string channels = settings.ReadString(section, "paraChannel", "2");
    // Only a positive whole number sets the channel count; "as source" or anything else keeps the
    // output's value.
    if (channels != kAsSource && IsWholeNumber(channels) && StrToInt(channels) > 0)
        output.AudioChannels = StrToInt(channels);
    // true marks the audio-only path: there, a catalogue "as source" or non-number sets no value.
    ApplySampleRate(code, output, source, true);
    ApplyAudioBitRate(code, output, source, true);
    ApplyVolume(code, output);
    output.ExtOptions += IndexAndSoundQualityLines(TIniFile(m_CatalogFile, true), section);
    // The input is told to drop video, and the output writes neither video nor subtitles.
    input.ExtOptions = "vn=1";
    output.DisableVideo = true;
    output.DisableSubtitle = true;
}

void TOutputOptionsBuilder::ApplySampleRate(int code, TOutputOptions& output, const TSourceFacts& source,
                                            bool testProfile) const
{
    const std::string section = ProfileSectionName(code);
    const std::string rate = TIniFile(m_SettingsFile).ReadString(section, "paraSampleRate", "44100");
    // A whole number in settings decides on its own. A positive value is used, and 0 or less
    // leaves the rate unset without looking at the source; "48000" sets 48000.
    if (rate != kAsSource && IsWholeNumber(rate)) {
        if (StrToInt(rate) > 0)
            output.AudioSampleRate = StrToInt(rate);
        return;
    }
    // For "as source" or non-numeric text, the source's rate is taken when it lies in the
    // catalogue's SampleRate range.
    if (SourceFitsRange(code, "audiosamplerate", source.SampleRate)) {
        output.AudioSampleRate = source.SampleRate;
        return;
    }
    const std::string own = TIniFile(m_CatalogFile, true).ReadString(section, "paraSampleRate", "44100");
    // The audio-only path stops here for a catalogue "as source" or non-number. The video path
    // passes the catalogue value to StrToInt as it is.
    if (testProfile && (IsAsSourceAnyCase(own) || !IsWholeNumber(own)))
        return;
    if (const int value = StrToInt(own); value > 0)
        output.AudioSampleRate = value;
}

void TOutputOptionsBuilder::ApplyAudioBitRate(int code, TOutputOptions& output, const TSourceFacts& source,
                                              bool testProfile) const
{
    const std::string section = ProfileSectionName(code);
    const std::string rate = TIniFile(m_SettingsFile).ReadString(section, "paraAudioBitRate", "128");
    // Accepts fractional kbit/s such as "96.5" as well as whole numbers.
    if (rate != kAsSource && (IsNumber(rate) || IsWholeNumber(rate))) {
        SetKiloBitRate(rate, output.AudioBitrate);
        return;
    }
    if (SourceFitsRange(code, "audiobitrate", static_cast<double>(source.AudioBitRate))) {
        // The source rate is already in bit/s, so it is copied unscaled.
        output.AudioBitrate = static_cast<int>(source.AudioBitRate);
        return;
    }
    const std::string own = TIniFile(m_CatalogFile, true).ReadString(section, "paraAudioBitRate", "128");
    if (testProfile && IsAsSourceAnyCase(own))
        return;
    // The catalogue's kbit/s value is then scaled and set when positive.
    SetKiloBitRate(own, output.AudioBitrate);
}

// 256 is unchanged sound; a missing value keeps the sound as it is.
void TOutputOptionsBuilder::ApplyVolume(int code, TOutputOptions& output) const
{
    const std::string volume = TIniFile(m_SettingsFile).ReadString(ProfileSectionName(code), "paraVolume", "256");
    // Any text other than exactly "256" is converted and set.
    if (volume != "256")
        output.AudioVolume = StrToInt(volume);
}

void TOutputOptionsBuilder::BuildVideo(int code, TOutputOptions& output,
                                       const TSourceFacts& source) const
{
    const TIniFile settings(m_SettingsFile);
    const TIniFile catalogue(m_CatalogFile, true);
    const std::string section = ProfileSectionName(code);
    const std::string format = catalogue.ReadString(section, "Format", "null");

    const std::string encoder = settings.ReadString(section, "paraVideoEncoder", "");
    // Only these encoder names set VideoCodec. Any other name leaves the output's codec unchanged,
    // though the profile still goes down the video path.
    if (OneOf(encoder, {"mpeg4", "libxvid", "mpeg1video", "mpeg2video", "msmpeg4", "msmpeg4v1", "msmpeg4v2",
                        "huffyuv", "dvvideo", "rawvideo", "h263p", "h263", "rv10", "rv20", "ljpeg", "mjpeg", "svq1",
                        "zlib", "wmv1", "wmv2", "libx264", "libx265", "libsvtav1", "libvpx-vp9", "prores_ks", "ffv1"},
              false)) {
        output.VideoCodec = encoder;
        // TargetType 0 means BuildOutputOptions found no disc format, so mpeg2video becomes a DVD
        // target (3). An SVCD profile already has 2 and keeps it.
        if (encoder == "mpeg2video" && output.TargetType == 0) // an SVCD profile stays SVCD
            output.TargetType = 3;
        // Today's profiles get their encoder lines from the catalogue. Older libx264 profiles get
        // a preset named after the format, plus device limits. Other older encoders get no extra
        // lines here.
        if (IsTodayProfile(catalogue, section)) {
            output.ExtOptions += TodayEncoderLines(catalogue, section, encoder);
        } else if (encoder == "libx264") {
            output.VideoPreset = strcasecmp(format.c_str(), "psp") == 0    ? "libx264-psp"
                                 : strcasecmp(format.c_str(), "ipod") == 0 ? "libx264-ipod"
                                 : strcasecmp(format.c_str(), "ps3") == 0  ? "libx264-ps3"
                                                                           : "libx264-mp4";
            output.ExtOptions += DeviceH264Limits(catalogue, section);
        }
    }

    if (!source.HasVideo) {
        output.DisableVideo = true;
    } else {
        // Players take 8-bit 4:2:0 pictures: a 10-bit or 4:2:2 source would otherwise pass its format on
        // to an encoder that takes it (x264 would write High 10). Masters and archives name their own.
        const std::string pixelFormat = catalogue.ReadString(section, "paraPixelFormat", "yuv420p");
        // yuv420p applies when the key is missing; only "as source" writes no pix_fmt line.
        if (pixelFormat != kAsSource)
            output.ExtOptions += "pix_fmt=" + pixelFormat + "\n";
        const std::string bitRate = settings.ReadString(section, "paraVideoBitRate", "512");
        // Quality mode beats any bit rate: quality 23 writes "vb=0" and "crf=23" and zeroes
        // VideoBitrate.
        if (const std::string quality = ChosenQuality(code); !quality.empty()) {
            // No bit rate at all: the encoders would otherwise cap the quality at the library's default rate.
            output.ExtOptions += "vb=0\ncrf=" + quality + "\n";
            output.VideoBitrate = 0;
        } else if (bitRate != kAsSource && IsWholeNumber(bitRate)) {
            if (StrToInt(bitRate) > 0)
                output.VideoBitrate = StrToInt(bitRate) * 1000;
        } else if (SourceFitsRange(code, "videobitrate", static_cast<double>(source.VideoBitRate))) {
            output.VideoBitrate = static_cast<int>(source.VideoBitRate);
        } else {
            // The catalogue fallback reads 256 kbit/s when the key is missing, and "as source"
            // there sets nothing.
            const std::string own = catalogue.ReadString(section, "paraVideoBitRate", "256");
            if (!IsAsSourceAnyCase(own) && IsWholeNumber(own) && StrToInt(own) > 0)
                output.VideoBitrate = StrToInt(own) * 1000;
        }
        const std::string frameRate = settings.ReadString(section, "paraFrameRate", "29.97");
        // The frame rate is kept as text, so "29.97" passes unchanged, but it must be positive.
        if (frameRate != kAsSource && (IsNumber(frameRate) || IsWholeNumber(frameRate)) && StrToFloat(frameRate) > 0)
            output.FrameRate = frameRate;
        output.FileFormat = ContainerFormat(code, source.HasVideo);
        ApplyFrameSize(code, format, output, source);
        // A crop of -1 becomes 0 on each side; other values are left alone.
        for (int* crop : {&output.CropTop, &output.CropBottom, &output.CropLeft, &output.CropRight})
            if (*crop == -1)
                *crop = 0;
        // The record's crop and fit go with its own input (a join crops and fits each file by its own).
    }

    output.ExtOptions += IndexAndSoundQualityLines(catalogue, section);
    std::string audio = settings.ReadString(section, "paraAudioEncoder", "");
    // The libamr_nb name is replaced by libopencore_amrnb.
    if (audio == "libamr_nb")
        audio = "libopencore_amrnb";
    output.AudioCodec = audio;
    // No audio encoder means the output carries no sound.
    if (TrimText(audio).empty())
        output.DisableAudio = true;
    const std::string channels = settings.ReadString(section, "paraChannel", "2");
    // Any whole number is set here, 0 included, whereas BuildAudioOnly needs a positive one.
    if (channels != kAsSource && IsWholeNumber(channels))
        output.AudioChannels = StrToInt(channels);
    ApplyVolume(code, output);
    // false: on the video path, the catalogue's value is always passed on as the last fallback.
    ApplySampleRate(code, output, source, false);
    ApplyAudioBitRate(code, output, source, false);
}

void TOutputOptionsBuilder::ApplyFrameSize(int code, const std::string& format, TOutputOptions& output,
                                           const TSourceFacts& source) const
{
    // Starts from the source's size, so a side of the setting that is not a whole number keeps the
    // source's value.
    int width = source.Width, height = source.Height;
    std::string size = TIniFile(m_SettingsFile).ReadString(ProfileSectionName(code), "paraVideoSize", "null");
    // 'x' is searched from index 1, so a leading x does not count. "640x" is not well formed,
    // while "640x480" is.
    const auto x = size.find('x', 1);
    const bool wellFormed = x != std::string::npos && x + 1 < size.size();
    if (size != kAsSource && wellFormed) {
        if (IsWholeNumber(size.substr(0, x)))
            width = StrToInt(size.substr(0, x));
        if (IsWholeNumber(size.substr(x + 1)))
            height = StrToInt(size.substr(x + 1));
        // H.263 takes only its own sizes.
        if (LowerCase(output.VideoCodec) == "h263" &&
            std::string("704x576,352x288,176x144,160x120,128x96").find(size) == std::string::npos) {
            if (width > 176 && width <= 352)
                width = 352, height = 288;
            if (width > 352)
                width = 704, height = 576;
        }
    } else if (size != kAsSource) {
        // The missing-key default "null" is not well formed, so it also reaches this question. Yes
        // gives 320x240, and No falls back to the source's size.
        if (m_Messages.Show("Warning", "Error output Video Size.Use the default size 320x240?", TMsgIcon::Question,
                            mbYes | mbNo) == TMsgResult::Yes) {
            width = 320;
            height = 240;
        } else {
            size = kAsSource;
        }
    }
    if (size == kAsSource) {
        width = source.Width;
        height = source.Height;
    }
    output.FrameSize = std::to_string(width) + "x" + std::to_string(height);
    // The aspect is the plain pixel ratio, such as "640:480". Disc targets replace it with 4:3 or
    // 16:9, chosen from the final width.
    output.FrameAspectRatio = std::to_string(width) + ":" + std::to_string(height);
    if (const TTarget* target = DiscTarget(format))
        output.FrameAspectRatio = DiscAspect(*target, source, width);
}

} // namespace tarnwick
