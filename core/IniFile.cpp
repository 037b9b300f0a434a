/*
 * Keeps an INI file as a list of lines, each with its own line end, and answers reads and writes
 * against that list. Every public call first runs Refresh, which reloads the list from disk; a
 * read-only file is reloaded only when its stat stamp changes. FindSection, SectionEnd and FindKey
 * then locate lines by index in that fresh list. Writes edit a copy of the list and hand it to
 * Save, which writes the whole file and only then adopts the copy. Update raises a depth counter
 * so that Refresh keeps the lines in memory and Save just stores them, and the outermost Update
 * writes once.
 */
#include "core/IniFile.h"

#include "core/FileReplace.h"
#include "engine/common/TextRoutines.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The UTF-8 byte order mark, stripped only from the first line before it is matched as a section
// header.
constexpr char kBom[] = "\xEF\xBB\xBF";

// Lines starting with ';' or '#' after trimming are comments, so a commented-out "key=value" is
// never taken as a key.
bool IsComment(const std::string& trimmed) { return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#'); }

// "[name]" -> name; false for other lines.
bool ParseSectionHeader(const std::string& trimmed, std::string& name)
{
    // Text after the first ']' is ignored: "[Net] ; x" gives "Net", "[ Net ]" gives "Net" after
    // trimming, and "[]" gives an empty name.
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return false;
    const auto close = trimmed.find(']');
    if (close == std::string::npos)
        return false;
    name = TrimText(trimmed.substr(1, close - 1));
    return true;
}

// "key = value" -> key, value; false for lines without "=" or without a key.
bool ParseKeyLine(const std::string& trimmed, std::string& key, std::string& value)
{
    if (IsComment(trimmed))
        return false;
    // The first '=' splits the line, so "a = b = c" gives key "a" and value "b = c"; a line such
    // as "=value" has an empty key and is rejected.
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos)
        return false;
    key = TrimText(trimmed.substr(0, equals));
    value = TrimText(trimmed.substr(equals + 1));
    return !key.empty();
}

std::string Unquoted(const std::string& value)
{
    // Only one pair of matching quotes is removed; a value of a single quote character needs size
    // 2 and is kept, and mismatched ends such as a double quote closed by a single one are kept
    // too.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string SingleLine(std::string value)
{
    // CR and LF become spaces, so a written value can never split into further lines that would
    // read back as other keys or headers.
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    return value;
}

// A symbolic link keeps pointing at the settings: replace its target.
std::string ResolvedPath(const std::string& fileName)
{
    char resolved[PATH_MAX];
    struct stat info {};
    // lstat inspects the name itself rather than what it points to; if the name is not a link, or
    // realpath fails, it is used unchanged.
    if (::lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::realpath(fileName.c_str(), resolved))
        return resolved;
    return fileName;
}

} // namespace

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

TIniFile::TIniFile(std::string fileName, bool readOnly) : m_FileName(std::move(fileName)), m_ReadOnly(readOnly) {}

TIniFile::TStamp TIniFile::CurrentStamp() const
{
    struct stat info {};
    // A failed stat gives the default stamp, whose Size of -1 marks no file; Refresh never treats
    // such a stamp as current.
    if (::stat(m_FileName.c_str(), &info) != 0)
        return {};
    // ModifiedNs is seconds times 10^9 plus nanoseconds: 2 s and 5 ns give 2000000005.
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<int64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// A writable file is read anew for every access, since another handler may
// have just replaced it; the read-only catalogue is read again only when its
// stamp changes.
void TIniFile::Refresh() const
{
    // Inside Update the lines in memory hold the writes made so far; reloading here would lose
    // them.
    if (m_Updating > 0)
        return;
    const TStamp stamp = CurrentStamp();
    // Size -1 means stat failed, so a missing read-only file is looked for again on every access
    // instead of being kept as empty.
    if (m_ReadOnly && stamp == m_Stamp && stamp.Size >= 0)
        return;
    // The list is cleared before opening, so a file that cannot be opened or read leaves no lines,
    // which reads as an empty file.
    m_Lines.clear();
    m_Stamp = stamp;
    FILE* file = std::fopen(m_FileName.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string content;
    char buffer[65536];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, count);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
        return;
    // Splits on LF only: "a\r\nb" gives "a" ending "\r\n" and "b" ending "", "a\n" gives a single
    // line, and an empty file gives no lines.
    for (size_t start = 0; start < content.size();) {
        const auto lineFeed = content.find('\n', start);
        const size_t end = lineFeed == std::string::npos ? content.size() : lineFeed;
        TLine line{content.substr(start, end - start), lineFeed == std::string::npos ? "" : "\n"};
        // Only CR LF ends a line: a lone CR at the very end stays text, so that a line written after it
        // starts on a line of its own.
        if (lineFeed != std::string::npos && !line.Text.empty() && line.Text.back() == '\r') {
            line.Text.pop_back();
            line.Ending = "\r" + line.Ending;
        }
        m_Lines.push_back(std::move(line));
        // For a last line without LF, end is the size, so start passes the size and the loop
        // stops.
        start = end + 1;
    }
}

int TIniFile::FindSection(const std::string& section) const
{
    std::string name;
    // The first header matching without regard to case wins, so a later duplicate section is never
    // found.
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        std::string text = m_Lines[i].Text;
        // A BOM can only precede the first line; removing it lets a header right after the mark
        // still match.
        if (i == 0 && text.rfind(kBom, 0) == 0)
            text.erase(0, 3);
        if (ParseSectionHeader(TrimText(text), name) && SameText(name, section))
            return static_cast<int>(i);
    }
    return -1;
}

int TIniFile::SectionEnd(int header) const
{
    std::string name;
    size_t i = static_cast<size_t>(header) + 1;
    // Only header lines end a section; comments, blank lines and other text belong to it. The
    // result equals the line count when the section runs to the end of the file.
    while (i < m_Lines.size() && !ParseSectionHeader(TrimText(m_Lines[i].Text), name))
        ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(int header, const std::string& key) const
{
    std::string name, value;
    // Only lines inside the section are searched and the first match wins, so a repeated key is
    // shadowed by its first occurrence.
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (ParseKeyLine(TrimText(m_Lines[static_cast<size_t>(i)].Text), name, value) && SameText(name, key))
            return i;
    return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    // Refresh must come first: the indices below are positions in the freshly loaded list.
    Refresh();
    const int header = FindSection(section);
    const int line = header < 0 ? -1 : FindKey(header, key);
    if (line < 0)
        return defaultValue;
    std::string name, value;
    // Parsed again only to get the value; FindKey already proved that this line parses.
    ParseKeyLine(TrimText(m_Lines[static_cast<size_t>(line)].Text), name, value);
    return Unquoted(value);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    int value = 0;
    // Whenever TryStrToInt reports failure the default is returned, so a value that is not an
    // integer acts like a missing key.
    return TryStrToInt(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // Any nonzero integer is true: "2" and "-1" give true, "0" gives false.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const
{
    Refresh();
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    Refresh();
    const int header = FindSection(section);
    return header >= 0 && FindKey(header, key) >= 0;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    Refresh();
    std::vector<std::string> sections;
    std::string name;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        std::string text = m_Lines[i].Text;
        if (i == 0 && text.rfind(kBom, 0) == 0)
            text.erase(0, 3);
        // A name is listed only at the line FindSection would return for it, so sections repeated
        // under any case appear once, with the spelling and place of their first header.
        if (ParseSectionHeader(TrimText(text), name) && FindSection(name) == static_cast<int>(i))
            sections.push_back(name);
    }
    return sections;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    Refresh();
    std::vector<std::string> keys;
    const int header = FindSection(section);
    if (header < 0)
        return keys;
    std::string name, value;
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (ParseKeyLine(TrimText(m_Lines[static_cast<size_t>(i)].Text), name, value) && FindKey(header, name) == i)
            keys.push_back(name);
    return keys;
}

std::string TIniFile::LineEnding() const
{
    // New lines copy the file's first line end, so a CRLF file stays CRLF; an empty file, or one
    // whose only line has no end, gets "\n".
    for (const TLine& line : m_Lines)
        if (!line.Ending.empty())
            return line.Ending;
    return "\n";
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Refresh();
    // A copy is edited so that m_Lines stays as the file is until Save succeeds.
    std::vector<TLine> lines = m_Lines;
    const std::string ending = LineEnding();
    const std::string text = key + "=" + SingleLine(value);
    const int header = FindSection(section);
    if (header < 0) {
        // A last line without an end gets one first; otherwise the new header would be joined onto
        // it.
        if (!lines.empty() && lines.back().Ending.empty())
            lines.back().Ending = ending;
        // A blank line separates the new section unless the file is empty or already ends in a
        // blank line: "a=1" without a line end becomes "a=1\n", "\n", "[S]\n", "k=v\n".
        if (!lines.empty() && !TrimText(lines.back().Text).empty())
            lines.push_back({"", ending});
        lines.push_back({"[" + section + "]", ending});
        lines.push_back({text, ending});
    } else if (const int line = FindKey(header, key); line >= 0) {
        // Keep the spelling the file already has for the key.
        const std::string& old = lines[static_cast<size_t>(line)].Text;
        // The line matched FindKey, so it holds '=' and a non-blank key; indent and key spelling
        // are kept and all after '=' is replaced, so "  Port = 80 ; old" becomes "  Port=8080".
        const size_t indent = old.find_first_not_of(" \t");
        const std::string spelled = TrimText(old.substr(indent, old.find('=') - indent));
        lines[static_cast<size_t>(line)].Text = old.substr(0, indent) + spelled + "=" + SingleLine(value);
    } else {
        // After the section's last non-blank line.
        int insertAt = SectionEnd(header);
        // Trailing blank lines stay after the new key. Example: header at 3, "x=1" at 4, blank at
        // 5, header at 6; SectionEnd gives 6, the loop stops at 5, and the key goes in before the
        // blank.
        while (insertAt > header + 1 && TrimText(lines[static_cast<size_t>(insertAt - 1)].Text).empty())
            --insertAt;
        TLine& previous = lines[static_cast<size_t>(insertAt - 1)];
        // Only the file's last line can lack an end; it gets one so the new key starts on its own
        // line.
        if (previous.Ending.empty())
            previous.Ending = ending;
        lines.insert(lines.begin() + insertAt, TLine{text, ending});
    }
    Save(std::move(lines));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    Refresh();
    const int header = FindSection(section);
    const int line = header < 0 ? -1 : FindKey(header, key);
    if (line < 0)
        return;
    std::vector<TLine> lines = m_Lines;
    // Only the key's own line is removed; a comment above it stays.
    lines.erase(lines.begin() + line);
    Save(std::move(lines));
}

void TIniFile::EraseSection(const std::string& section)
{
    Refresh();
    const int header = FindSection(section);
    if (header < 0)
        return;
    std::vector<TLine> lines = m_Lines;
    // Removes the header through the line before the next header, comments and blank lines
    // included; a later section of the same name stays.
    lines.erase(lines.begin() + header, lines.begin() + SectionEnd(header));
    Save(std::move(lines));
}

// Writes a temporary file beside the target and renames it over the target, so
// that a crash or a full disk leaves the old file whole.
void TIniFile::Save(std::vector<TLine> lines)
{
    const std::string failure = "Unable to write to " + m_FileName;
    // Checked before the Update deferral, so a write to a read-only file throws at once, even
    // inside a group.
    if (m_ReadOnly)
        throw EIniFileException(failure);
    // Inside Update the edit only replaces the lines in memory; m_Pending tells the outermost
    // Update to write them.
    if (m_Updating > 0) {
        m_Lines = std::move(lines);
        m_Pending = true;
        return;
    }
    const std::string target = ResolvedPath(m_FileName);
    std::string content;
    for (const TLine& line : lines)
        content += line.Text + line.Ending;

    if (!ReplaceFileContent(target, content))
        throw EIniFileException(failure);
    // m_Lines adopts the new lines only after the file was written, so a failed write leaves the
    // old lines in memory.
    m_Lines = std::move(lines);
}

void TIniFile::Update(const std::function<void()>& writes)
{
    // Refresh runs before the counter rises, so the group starts from the file as it is now;
    // afterwards reads and writes inside see only the lines in memory.
    Refresh();
    // Update may nest; only the call that brings the depth back to zero writes.
    ++m_Updating;
    try {
        writes();
    } catch (...) {
        // What the group wrote before it failed is dropped: the file is read again at the next access.
        if (--m_Updating == 0)
            m_Pending = false;
        throw;
    }
    // std::exchange clears the flag before Save, so a Save that throws leaves no write pending;
    // Save receives a copy of m_Lines.
    if (--m_Updating == 0 && std::exchange(m_Pending, false))
        Save(m_Lines);
}

} // namespace tarnwick
