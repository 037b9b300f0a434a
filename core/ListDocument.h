#pragma once

#include "core/JsonValue.h"
#include "core/TaskRecord.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

// The version of the list document this program writes; it reads this one and earlier.
inline constexpr int kListDocumentVersion = 1;

// One file of a list: what the user set for it and whether it is ticked.
struct TListFile {
    TlvFilesRecord Record;
    bool Ticked = true;
    // The object it was read from, watermarks' objects too: members this version does not know are
    // written back as they came.
    TJsonValue Read;
    std::vector<TJsonValue> ReadWatermarks;
};

// The user's list as a document: the files in order with their edits, and the chosen profile with the
// settings stored for it.
struct TListDocument {
    int ProfileCode = -1; // -1: none chosen
    std::string ProfileName;
    std::vector<std::pair<std::string, std::string>> ProfileSettings;
    std::vector<TListFile> Files;
    TJsonValue Read; // the document read, for the members this version does not know
};

// The document's text. Paths of files at or below the folder are written relative to it, so that a folder
// of clips and its list move together; an empty folder keeps every path absolute.
std::string ListDocumentText(const TListDocument& document, const std::string& folder);

struct TListReading {
    std::optional<TListDocument> Document; // nothing when the text is not a list this version reads
    std::string Error;                     // why not
    std::vector<std::string> Skipped;      // entries left out, each with its reason
};
// Reads a document's text; relative paths are taken from the folder.
TListReading ReadListDocument(const std::string& text, const std::string& folder);

} // namespace tarnwick
