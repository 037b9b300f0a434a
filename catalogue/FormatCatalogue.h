#pragma once

#include "core/IniFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

inline constexpr int kCategoryCount = 36;
inline constexpr int kNameTableSize = 51; // categories and slots of the picker's name table

// Profile codes: category index x 100 + slot.
inline int ProfileCategory(int code) { return code / 100; }
inline int ProfileSlot(int code) { return code % 100; }
// "formatInfo" + code: the section in the catalogue and in the settings file alike.
std::string ProfileSectionName(int code);
// The display name of a code; empty for a code that names no profile.
std::string ProfileName(int code);
// The caption of a category row; empty outside 0..kCategoryCount-1.
std::string CategoryCaption(int category);
// Number of profiles in a category.
int CategoryProfileCount(int category);
// Every profile code, in picker order.
std::vector<int> AllProfileCodes();
// The picker's table [category][slot] of display names, empty where no profile is.
std::vector<std::vector<std::string>> ProfileNameTable();
// The extension a display name shows, "mp4" for "... (*.mp4)"; empty when none.
std::string ExtensionInName(const std::string& displayName);

// Entries separated by ","; nothing trimmed; a trailing "," gives an empty last entry.
std::vector<std::string> SplitChoiceList(const std::string& value);

// The read-only catalogue file "tarnwickformat.ini": per profile its
// container, extension, the settings dialog's choice lists and default
// indexes, and the profile's own values. Missing entries read as defaults.
class TFormatCatalogue {
public:
    explicit TFormatCatalogue(const std::string& fileName);

    std::string Format(int code) const;  // "null" when missing
    std::string FileExt(int code) const; // "mp4" when missing
    // The entries of a choice list, or nothing when the setting does not
    // apply to the profile (the value "null" or no value).
    std::optional<std::vector<std::string>> ChoiceList(int code, const std::string& key) const;
    // The default entry of a list ("iVideoSize" for "VideoSize"); 0 when missing or not a number.
    int DefaultIndex(int code, const std::string& key) const;
    // A list's default entry: its index and text; {-1, ""} when the list has none.
    std::pair<int, std::string> DefaultEntry(int code, const std::string& key) const;
    // A profile's own value such as "paraSampleRate".
    std::string Para(int code, const std::string& key, const std::string& defaultValue) const;

private:
    TIniFile m_File;
};

} // namespace tarnwick
