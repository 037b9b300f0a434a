#include "catalogue/ProfileChoices.h"

#include "catalogue/FormatCatalogue.h"
#include "core/IniFile.h"
#include "engine/common/TextRoutines.h"

#include <cctype>
#include <tuple>
#include <utility>

namespace tarnwick {

namespace {

using TTranslation = std::pair<const char*, const char*>;

constexpr TTranslation kVideoEncoders[] = {
    {"mpeg-4", "mpeg4"},       {"3gp", "3gp"},           {"3g2", "3g2"},           {"xvid", "libxvid"},
    {"mov", "mov"},            {"wmv1", "wmv1"},         {"wmv2", "wmv2"},         {"wmv3", "wmv3"},
    {"flv", "flv"},            {"swf", "swf"},           {"msmpeg4", "msmpeg4"},   {"msmpeg4v1", "msmpeg4v1"},
    {"msmpeg4v2", "msmpeg4v2"}, {"mpeg1video", "mpeg1video"}, {"mpeg2video", "mpeg2video"}, {"h263", "h263"},
    {"h263p", "h263p"},        {"rawvideo", "rawvideo"}, {"rv10", "rv10"},         {"rv20", "rv20"},
    {"dvvideo", "dvvideo"},    {"huffyuv", "huffyuv"},   {"ljpeg", "ljpeg"},       {"mjpeg", "mjpeg"},
    {"svq1", "svq1"},          {"zlib", "zlib"},         {"h264", "libx264"},      {"h265", "libx265"},
    {"av1", "libsvtav1"},      {"vp9", "libvpx-vp9"},    {"prores", "prores_ks"},  {"ffv1", "ffv1"},
};

constexpr TTranslation kAudioEncoders[] = {
    {"mp3", "libmp3lame"},
    {"ogg", "vorbis"},
    {"mp2", "mp2"},
    {"aac", "libfaac"},
    {"ac-3", "ac3"},
    {"flac", "flac"},
    {"alac", "alac"},
    {"libamr_nb", "libopencore_amrnb"},
    {"adpcm_swf", "adpcm_swf"},
    {"adpcm_yamaha", "adpcm_yamaha"},
    {"pcm-8bit", "pcm_s8"},
    {"pcm-16bit", "pcm_s16be"},
    {"pcm-24bit", "pcm_s24be"},
    {"pcm-32bit", "pcm_s32be"},
    {"pcm-32bit float", "pcm_f32be"},
    {"pcm-64bit float", "pcm_f64be"},
    {"ccitt a-law(8-bit)", "pcm_alaw"},
    {"ccitt mu-law(8-bit)", "pcm_mulaw"},
    {"ima adpcm(4-bit)", "adpcm_ima_qt"},
    {"gsm", "libgsm"},
    {"pcm_s16", "pcm_s16le"},
    {"pcm_u16", "pcm_u16le"},
    {"pcm_alaw", "pcm_alaw"},
    {"pcm_mulaw ", "pcm_mulaw"},
    {"adpcm_ms", "adpcm_ms"},
    {"adpcm_ima_wav", "adpcm_ima_wav"},
    {"wma1", "wmav1"},
    {"wma2", "wmav2"},
    {"opus", "libopus"},
    {"pcm_s24le", "pcm_s24le"},
};

constexpr int kVolumePercentages[] = {25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400};
const char* const kZoomWords[] = {"full", "lbox", "pan", "center"};

template <size_t N>
std::optional<std::string> Translate(const TTranslation (&table)[N], const std::string& entry)
{
    const std::string lowered = LowerCase(entry);
    for (const auto& [shown, stored] : table)
        if (lowered == shown)
            return stored;
    return std::nullopt;
}

void CopyH264Extras(TIniFile& settings, const TFormatCatalogue& catalogue, int code, const std::string& section)
{
    const std::string bitExact = catalogue.Para(code, "paraBitExact", "");
    if (!bitExact.empty() && LowerCase(bitExact) == "true")
        settings.WriteString(section, "paraBitExact", bitExact);
    for (const char* key : {"paraMaxBitrate", "paraBufferSize", "paraLevel", "paraQscale", "paraGop", "paraCoder"}) {
        const std::string value = catalogue.Para(code, key, "");
        int number = 0;
        const int lowest = std::string(key) == "paraCoder" ? 0 : 1;
        if (!value.empty() && TryStrToInt(value, number) && number >= lowest)
            settings.WriteString(section, key, value);
    }
}

} // namespace

std::optional<std::string> VideoEncoderName(const std::string& entry) { return Translate(kVideoEncoders, entry); }

std::optional<std::string> AudioEncoderName(const std::string& entry) { return Translate(kAudioEncoders, entry); }

std::optional<std::string> ChannelValue(const std::string& entry)
{
    if (entry == "as source")
        return std::string("as source");
    if (entry == "mono 1 channel")
        return std::string("1");
    if (entry == "stereo 2 channels")
        return std::string("2");
    return std::nullopt;
}

std::optional<std::string> VolumeValue(const std::string& entry)
{
    int percent = 0;
    if (entry.size() < 2 || !TryStrToInt(entry.substr(0, entry.size() - 1), percent) || percent <= 0)
        return std::nullopt;
    for (const int known : kVolumePercentages)
        if (percent == known)
            return std::to_string(percent * 256 / 100);
    return std::nullopt;
}

TProfileChoices DefaultChoices(const TFormatCatalogue& catalogue, int code)
{
    TProfileChoices choices;
    std::tie(choices.VideoSize, choices.VideoSizeText) = catalogue.DefaultEntry(code, "VideoSize");
    std::tie(choices.VideoBitRate, choices.VideoBitRateText) = catalogue.DefaultEntry(code, "VideoBitRate");
    std::tie(choices.FrameRate, choices.FrameRateText) = catalogue.DefaultEntry(code, "FrameRate");
    std::tie(choices.VideoEncoder, choices.VideoEncoderEntry) = catalogue.DefaultEntry(code, "VideoEncoder");
    std::tie(choices.SampleRate, choices.SampleRateText) = catalogue.DefaultEntry(code, "SampleRate");
    std::tie(choices.AudioBitRate, choices.AudioBitRateText) = catalogue.DefaultEntry(code, "AudioBitRate");
    std::tie(choices.Channel, choices.ChannelEntry) = catalogue.DefaultEntry(code, "Channel");
    std::tie(choices.Volume, choices.VolumeEntry) = catalogue.DefaultEntry(code, "Volume");
    std::tie(choices.AudioEncoder, choices.AudioEncoderEntry) = catalogue.DefaultEntry(code, "AudioEncoder");
    std::tie(choices.Quality, choices.QualityText) = catalogue.DefaultEntry(code, "Quality");
    std::tie(choices.SizeLimit, choices.SizeLimitText) = catalogue.DefaultEntry(code, "SizeLimit");
    choices.RateControl = catalogue.Para(code, "paraRateControl", "");
    choices.Zoom = kDefaultZoom;
    return choices;
}

void StoreChoices(TIniFile& settings, const TFormatCatalogue& catalogue, int code, const TProfileChoices& choices)
{
    // One replacement of the settings file for the whole profile.
    settings.Update([&] {
        const std::string section = ProfileSectionName(code);
        settings.WriteString(section, "Description", ProfileName(code));
        const std::pair<const char*, int> indexes[] = {
            {"iVideoSize", choices.VideoSize},   {"iVideoBitRate", choices.VideoBitRate},
            {"iVideoEncoder", choices.VideoEncoder}, {"iFrameRate", choices.FrameRate},
            {"iSampleRate", choices.SampleRate}, {"iAudioBitRate", choices.AudioBitRate},
            {"iChannel", choices.Channel},       {"iVolume", choices.Volume},
            {"iAudioEncoder", choices.AudioEncoder}};
        for (const auto& [key, index] : indexes)
            settings.WriteInteger(section, key, index);
        settings.WriteString(section, "paraVideoSize", choices.VideoSizeText);
        settings.WriteString(section, "paraVideoBitRate", choices.VideoBitRateText);
        settings.WriteString(section, "paraFrameRate", choices.FrameRateText);
        if (choices.Zoom >= 0 && choices.Zoom < 4)
            settings.WriteString(section, "paraZoom", kZoomWords[choices.Zoom]);
        if (const auto encoder = VideoEncoderName(choices.VideoEncoderEntry)) {
            settings.WriteString(section, "paraVideoEncoder", *encoder);
            if (*encoder == "libx264")
                CopyH264Extras(settings, catalogue, code, section);
        }
        settings.WriteString(section, "paraSampleRate", choices.SampleRateText);
        settings.WriteString(section, "paraAudioBitRate", choices.AudioBitRateText);
        if (const auto channel = ChannelValue(choices.ChannelEntry))
            settings.WriteString(section, "paraChannel", *channel);
        if (const auto volume = VolumeValue(choices.VolumeEntry))
            settings.WriteString(section, "paraVolume", *volume);
        // Rate control is stored only for profiles that offer a choice of it.
        if (!choices.RateControl.empty()) {
            settings.WriteString(section, "paraRateControl", choices.RateControl);
            settings.WriteInteger(section, "iQuality", choices.Quality);
            settings.WriteString(section, "paraQuality", choices.QualityText);
            if (catalogue.ChoiceList(code, "SizeLimit")) {
                settings.WriteInteger(section, "iSizeLimit", choices.SizeLimit);
                settings.WriteString(section, "paraSizeLimit", choices.SizeLimitText);
            }
        }
        if (const auto encoder = AudioEncoderName(choices.AudioEncoderEntry)) {
            settings.WriteString(section, "paraAudioEncoder", *encoder);
            if (*encoder == "libgsm") { // GSM is narrow-band mono only
                settings.WriteString(section, "paraSampleRate", "8000");
                settings.WriteString(section, "paraChannel", "1");
            }
        }
    });
}

bool EnsureProfileChoices(TIniFile& settings, const TFormatCatalogue& catalogue, int code)
{
    if (settings.SectionExists(ProfileSectionName(code)))
        return false;
    StoreChoices(settings, catalogue, code, DefaultChoices(catalogue, code));
    return true;
}

} // namespace tarnwick
