#pragma once

#include <string>

namespace tarnwick::test {

// Converts one source with a profile's default settings, as Start does with a fresh profile: the shipped
// settings are copied into the work folder and the output goes to its "out-TAG" folder. Returns the output
// file, or "" with the reason in error.
std::string ConvertWithProfileDefaults(int code, const std::string& source, const std::string& workFolder,
                                       const std::string& tag, std::string& error);

// 4K profiles only spend the encoders' time: under the sanitizers the 1080p ones run the same code of ours.
bool LeftOutUnderSanitizers(int code);

// The shipped settings and catalogue the conversions start from.
std::string ShippedSettingsFile();
std::string ShippedCatalogFile();

} // namespace tarnwick::test
