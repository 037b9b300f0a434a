#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::test {

// What the ffmpeg programs read of a made file, to check it independently.

// What ffprobe shows of a file for its -show_entries argument (such as "format=duration:stream=codec_name"):
// the container's fields by their names, and those of the first stream of each kind as "video.codec_name",
// "audio.sample_rate"...
std::map<std::string, std::string> ProbeFields(const std::string& path, const std::string& entries);
// The value of a rate ffprobe writes as a fraction ("30000/1001") or a number; 0 for a zero denominator.
double FractionValue(const std::string& fraction);
// The container's duration in seconds, from ffprobe.
double FormatDuration(const std::string& path);
// Times (s) at which the picture turns white, counting frames at fps.
std::vector<double> FlashTimes(const std::string& path, int fps);
// Presentation times (s) of the pictures at which the picture turns white, from their own time stamps.
std::vector<double> FlashPresentationTimes(const std::string& path);
// Times (s) at which a beep starts after quiet.
std::vector<double> BeepTimes(const std::string& path);
// The same, with the sound laid out by its time stamps (samples a frame's time leaves no room for are cut,
// holes are filled with silence), as a player following the time stamps hears it.
std::vector<double> BeepPresentationTimes(const std::string& path);
// The picture shown at that time, as rgb24 bytes.
std::vector<uint8_t> PictureAt(const std::string& path, double seconds);
// The ebur128 filter's reading of the first sound stream from start for length seconds (0: to the end):
// integrated loudness in LUFS and true peak in dBTP; NAN where the filter gives none.
struct TLoudnessReading {
    double Integrated = 0, TruePeak = 0;
};
TLoudnessReading CheckedLoudness(const std::string& path, double start = 0, double length = 0);
// A clip of one colour with a border of another (ffmpeg colour names), with a tone.
void MakeFramedClip(const std::string& path, int width, int height, int border, const std::string& outside,
                    const std::string& inside, double seconds);

} // namespace tarnwick::test
