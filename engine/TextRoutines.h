#pragma once

#include <cstdint>
#include <string>

struct AVDictionary;
struct AVCodecContext;

namespace tarnwick {

// printf into a std::string (texts longer than 2047 bytes are cut).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// name + ": " + the text of a library error code.
std::string ErrorText(const std::string& name, int code);
// "%.2d:%.2d:%.2d.%.3d" of microseconds, "N/A" for the missing-time marker.
std::string DurationText(int64_t microseconds);
// "1024 Byte", "1.00 KB", "2.50 MB", "1.00 GB".
std::string FileSizeText(int64_t bytes);
std::string MetadataValue(const AVDictionary* metadata, const std::string& key,
                          const std::string& defaultValue);
std::string CodecDescription(const AVCodecContext* context, bool encoderSide);
std::string MediaTypeName(int mediaType);
// Whole seconds as "H:MM:SS"; negative counts as 0.
std::string FormatTimeHMS(int64_t seconds);

} // namespace tarnwick
