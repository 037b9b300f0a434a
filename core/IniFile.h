#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {

class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const std::string& message) : std::runtime_error(message) {}
};

// An INI file with the semantics of the Windows profile-file calls: section and
// key names match without regard to case, the first of duplicate sections or
// keys wins, values are single-line text trimmed of blanks (and of one pair of
// enclosing quotes). Every read sees the file as it is now, and every write
// reaches the file at once, replacing it atomically and keeping every other
// line as it was.
// A missing or unreadable file reads as empty.
class TIniFile {
public:
    explicit TIniFile(std::string fileName, bool readOnly = false);

    const std::string& FileName() const { return m_FileName; }
    bool ReadOnly() const { return m_ReadOnly; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The default when the key is missing or its value is not an integer.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const; // key names

    // Writes throw EIniFileException ("Unable to write to %s") when the file
    // cannot be replaced or was opened read-only; the old file is then intact.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value); // "1"/"0"
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);
    // Runs writes that belong together and writes the file once at the end: the group lands whole or not
    // at all, and a large file is not replaced once per key. Reads within see the writes made so far.
    void Update(const std::function<void()>& writes);

private:
    struct TStamp {
        uint64_t Device = 0, Inode = 0;
        int64_t Size = -1, ModifiedNs = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TLine {
        std::string Text;   // without its line end
        std::string Ending; // "\n", "\r\n" or "" for a last line without one
    };
    void Refresh() const;
    TStamp CurrentStamp() const;
    void Save(std::vector<TLine> lines);
    int FindSection(const std::string& section) const;                 // header line or -1
    int SectionEnd(int header) const;                                  // first line after the section
    int FindKey(int header, const std::string& key) const;             // line or -1
    std::string LineEnding() const;

    std::string m_FileName;
    bool m_ReadOnly;
    mutable std::vector<TLine> m_Lines;
    mutable TStamp m_Stamp;
    int m_Updating = 0;     // depth of Update calls: the lines in memory are the file's until the end
    bool m_Pending = false; // a write within an Update waits for its end
};

// Text helpers shared by the settings layer and the catalogue.
bool SameText(const std::string& a, const std::string& b);

} // namespace tarnwick
