/*
 * Converts between the file queue plus stored settings and a list document. ListDocumentOf copies
 * the chosen profile's code and name, every key of that profile's settings section, and then each
 * queue row's record, tick and read objects in queue order. ChooseDocumentProfile writes a
 * document's profile and its settings back as the chosen profile.
 */
#include "app/ListSession.h"

#include "app/FileQueue.h"
#include "catalogue/FormatCatalogue.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"

namespace tarnwick {

TListDocument ListDocumentOf(const TFileQueue& queue, const TIniFile& settings)
{
    TListDocument document;
    // The code is -1 when no profile is stored, and ProfileSectionName is given that value as it
    // is.
    document.ProfileCode = settings.ReadInteger(keys::kSettings, keys::kFormatCode, -1);
    document.ProfileName = settings.ReadString(keys::kSettings, keys::kFormatName, "");
    const std::string section = ProfileSectionName(document.ProfileCode);
    for (const std::string& key : settings.ReadSection(section))
        document.ProfileSettings.emplace_back(key, settings.ReadString(section, key, ""));
    for (int i = 0; i < queue.Count(); ++i) {
        const TFileRow& row = queue.Row(i);
        TListFile file;
        // Each row's record is copied by value into the document, so later edits to the queue do
        // not change it.
        file.Record = *row.Record;
        file.Ticked = row.Checked;
        file.Read = row.ReadObject;
        file.ReadWatermarks = row.ReadWatermarks;
        document.Files.push_back(std::move(file));
    }
    return document;
}

void ChooseDocumentProfile(const TListDocument& document, TIniFile& settings)
{
    // A code for which ProfileName gives an empty name leaves the settings untouched.
    if (ProfileName(document.ProfileCode).empty())
        return;
    settings.WriteString(keys::kSettings, keys::kFormatCode, std::to_string(document.ProfileCode));
    if (!document.ProfileName.empty())
        settings.WriteString(keys::kSettings, keys::kFormatName, document.ProfileName);
    const std::string section = ProfileSectionName(document.ProfileCode);
    // Keys are written over existing ones. Keys already in the section that the document lacks
    // stay as they were.
    for (const auto& [key, value] : document.ProfileSettings)
        settings.WriteString(section, key, value);
}

} // namespace tarnwick
