#pragma once

#include <string>

namespace tarnwick {

// Writes the settings file a fresh user starts with: section "settings" with
// the program's defaults, and for every profile the choices "&Default" then
// "&Ok" would store, taken from the catalogue.
void WriteInitialSettings(const std::string& catalogFile, const std::string& settingsFile);

} // namespace tarnwick
