#pragma once

#include "core/ListDocument.h"

#include <string>

namespace tarnwick {

class TFileQueue;
class TIniFile;

// The list as a document: the queue's rows in order, with their ticks and edits, and the chosen profile
// with the settings stored for it.
TListDocument ListDocumentOf(const TFileQueue& queue, const TIniFile& settings);
// Makes the document's profile, with its settings, the chosen one.
void ChooseDocumentProfile(const TListDocument& document, TIniFile& settings);

// A list file's name as the user typed it, with ".tarnwick" added when it has no extension.
std::string WithListExtension(const std::string& path);
// Writes the document to a list file, paths below the file's folder relative to it; why not, or "".
std::string SaveListFile(const std::string& path, const TListDocument& document);
// Reads a list file; relative paths are taken from the file's folder.
TListReading ReadListFile(const std::string& path);

// The list file the list was last saved to or opened from, and whether the list holds work that no list
// file has.
class TListFileState {
public:
    const std::string& Path() const { return m_Path; }
    // The list, as its text, is now the one in the file.
    void Remember(std::string path, std::string listText);
    void Forget();
    // A list tied to a file differs from it; any other list that is not empty.
    bool Unsaved(const std::string& listText, bool listEmpty) const;

private:
    std::string m_Path;
    std::string m_Text;
};

} // namespace tarnwick
