#pragma once

#include <optional>
#include <string>

namespace tarnwick {

class TFormatCatalogue;
class TIniFile;

// Pictures keep their shape unless the user asks otherwise: "Letterbox".
inline constexpr int kDefaultZoom = 1;

// What the settings dialog shows for one profile: the selected entry of each
// list (-1: none, the text was typed) and the texts shown.
struct TProfileChoices {
    int VideoSize = -1, VideoBitRate = -1, VideoEncoder = -1, FrameRate = -1, SampleRate = -1, AudioBitRate = -1,
        Channel = -1, Volume = -1, AudioEncoder = -1;
    std::string VideoSizeText, VideoBitRateText, FrameRateText, SampleRateText, AudioBitRateText;
    std::string VideoEncoderEntry, ChannelEntry, VolumeEntry, AudioEncoderEntry;
    int Zoom = kDefaultZoom; // "full", "lbox", "pan", "center"; -1: none
    // Profiles that offer constant quality or a size limit: what is held constant ("quality",
    // "bitrate" or "size"; empty for the others), the quality (CRF) and the limit in MB.
    std::string RateControl;
    int Quality = -1, SizeLimit = -1;
    std::string QualityText, SizeLimitText;
};

// The dialog's "&Default": every list at the catalogue's default entry.
TProfileChoices DefaultChoices(const TFormatCatalogue& catalogue, int code);
// The dialog's "&Ok": the choices go into the profile's override section of
// the settings file, translated to the engine's names.
void StoreChoices(TIniFile& settings, const TFormatCatalogue& catalogue, int code, const TProfileChoices& choices);
// A profile the user never confirmed gets the catalogue's defaults, as if
// "&Default" and "&Ok" had been pressed; true when the section was written.
bool EnsureProfileChoices(TIniFile& settings, const TFormatCatalogue& catalogue, int code);

// The translations of "&Ok"; nothing for an entry they do not know.
std::optional<std::string> VideoEncoderName(const std::string& entry);
std::optional<std::string> AudioEncoderName(const std::string& entry);
std::optional<std::string> ChannelValue(const std::string& entry);
std::optional<std::string> VolumeValue(const std::string& entry);

} // namespace tarnwick
