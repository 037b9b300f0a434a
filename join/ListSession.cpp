/*
 * Converts between the file queue with its settings and a TListDocument, and reads and writes that
 * document as a list file. ListDocumentOf copies each row's record, tick and the parts kept from
 * an earlier read, together with the current profile's code, name and settings section;
 * ChooseDocumentProfile writes a document's profile back. TListFileState remembers the path and
 * text last saved or opened, so Unsaved can compare the list's current text against it.
 */
#include "join/ListSession.h"

#include "catalogue/FormatCatalogue.h"
#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "join/FileQueue.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarnwick {

TListDocument ListDocumentOf(const TFileQueue& queue, const TIniFile& settings)
{
    TListDocument document;
    // -1 when no profile code is stored.
    document.ProfileCode = settings.ReadInteger(keys::kSettings, keys::kFormatCode, -1);
    document.ProfileName = settings.ReadString(keys::kSettings, keys::kFormatName, "");
    const std::string section = ProfileSectionName(document.ProfileCode);
    for (const std::string& key : settings.ReadSection(section))
        document.ProfileSettings.emplace_back(key, settings.ReadString(section, key, ""));
    for (int i = 0; i < queue.Count(); ++i) {
        const TFileRow& row = queue.Row(i);
        TListFile file;
        // Copies the record the row owns; the queue itself is left as it is.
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
    // A code the catalogue gives no name for leaves every setting untouched.
    if (ProfileName(document.ProfileCode).empty())
        return;
    settings.WriteString(keys::kSettings, keys::kFormatCode, std::to_string(document.ProfileCode));
    // An empty name keeps the name already stored.
    if (!document.ProfileName.empty())
        settings.WriteString(keys::kSettings, keys::kFormatName, document.ProfileName);
    const std::string section = ProfileSectionName(document.ProfileCode);
    for (const auto& [key, value] : document.ProfileSettings)
        settings.WriteString(section, key, value);
}

namespace {

std::string FolderOf(const std::string& path)
{
    // A relative path is taken from the current working directory; its parent is the folder that
    // paths inside the list are made relative to.
    return std::filesystem::absolute(std::filesystem::path(path)).parent_path().string();
}

} // namespace

std::string WithListExtension(const std::string& path)
{
    // "work" becomes "work.tarnwick", but "work.txt" is kept as typed.
    return std::filesystem::path(path).extension().empty() ? path + ".tarnwick" : path;
}

std::string SaveListFile(const std::string& path, const TListDocument& document)
{
    // errno is cleared so that a value left by an earlier call is never reported; a failure that
    // sets no errno gets the generic text.
    errno = 0;
    if (ReplaceFileContent(path, ListDocumentText(document, FolderOf(path))))
        return "";
    return errno != 0 ? std::strerror(errno) : "it could not be written";
}

TListReading ReadListFile(const std::string& path)
{
    TListReading reading;
    std::error_code error;
    // Checked before opening so a folder gets its own message.
    if (std::filesystem::is_directory(path, error)) {
        reading.Error = "it is a folder";
        return reading;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno here is from the failed open.
        reading.Error = std::strerror(errno);
        return reading;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ReadListDocument(text.str(), FolderOf(path));
}

void TListFileState::Remember(std::string path, std::string listText)
{
    m_Path = std::move(path);
    m_Text = std::move(listText);
}

void TListFileState::Forget()
{
    m_Path.clear();
    m_Text.clear();
}

bool TListFileState::Unsaved(const std::string& listText, bool listEmpty) const
{
    // A list never saved or opened is unsaved once it has rows; a list tied to a file is unsaved
    // when its text differs from the remembered one.
    return m_Path.empty() ? !listEmpty : listText != m_Text;
}

} // namespace tarnwick
