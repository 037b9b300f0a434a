#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

class TCustomAVProbe;

// The texts the media information dialog shows; empty fields show nothing.
struct TFileInfoFields {
    std::string Path{};       // the file's whole path
    std::string SourceName{}; // the path, shortened when long
    std::string FileLength{}; // "65.250 Second"
    // Video group; Format is the container's short name.
    std::string Format{}, Resolution{}, BitRate{}, FrameRate{}, TotalFrame{};
    // Audio group.
    std::string AudioFormat{}, AudioBitRate{}, SampleRate{}, Channel{};
    std::string Error{}; // why the file could not be read; empty when it was
};

// The whole path below 46 characters, else its first 40, "..", the extension
// and two blanks. Characters, not bytes: a UTF-8 name is never cut inside one.
std::string ShortSourceName(const std::string& path);
// "%d.%.3d Second" of microseconds; empty when unknown (negative).
std::string SecondsText(int64_t microseconds);
// The decimal number, empty when the library does not know it (0 or less).
std::string KnownNumberText(int64_t value);
// The frame rate as a number: "25", "29.97"; empty without a usable fraction.
std::string FrameRateText(int numerator, int denominator);
// The container's frame count when it keeps one, else duration × rate rounded.
std::string TotalFrameText(int64_t frameCount, int64_t durationUs, int rateNumerator, int rateDenominator);
// The codec name of the probe's report line for the stream: the text after
// "Audio:" up to the next ",". Empty when the report has no such line.
std::string AudioFormatFromReport(const std::string& report, int streamIndex);

// The fields of a loaded probe's file.
TFileInfoFields FileInfoFields(TCustomAVProbe& probe, const std::string& path);
// Opens the file with a probe of its own, reads the fields and closes it
// again; a file that cannot be read gives only its name and Error.
TFileInfoFields ReadFileInfo(const std::string& path);

} // namespace tarnwick
