#include "catalogue/InitialSettings.h"

#include "catalogue/FormatCatalogue.h"
#include "catalogue/ProfileChoices.h"
#include "core/IniFile.h"

#include <cstdio>

namespace tarnwick {

void WriteInitialSettings(const std::string& catalogFile, const std::string& settingsFile)
{
    std::remove(settingsFile.c_str());
    TIniFile settings(settingsFile);
    const std::pair<const char*, std::string> defaults[] = {
        {"FormatCode", "1"},   {"FormatName", ProfileName(1)}, {"volume", "96"},   {"mute", "0"},
        {"priority", "1"},     {"snapFullSize", "1"},          {"snapSmallSize", "1"},
        {"snapBmp", "1"},      {"snapJpg", "1"},               {"jpgCmp", "30"},  {"skinIndex", "0"},
        {"OutPutFormat", "0"},
    };
    const TFormatCatalogue catalogue(catalogFile);
    settings.Update([&] {
        for (const auto& [key, value] : defaults)
            settings.WriteString("settings", key, value);
        for (const int code : AllProfileCodes())
            EnsureProfileChoices(settings, catalogue, code);
    });
}

} // namespace tarnwick
