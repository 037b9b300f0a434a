/*
 * Reads the kernel's mount table to find which mount holds a path and whether it is an optical
 * disc or a pseudo file system, and uses these rules along with a write check when the user picks
 * an output folder. MountOf resolves the path, parses the table from mountsFile afresh on each
 * call and keeps the longest mount point above it; the optical, system and choosable checks all
 * build on it. ApplyChosenFolder checks a chosen folder, falls back through
 * WritableFolderOrFallback and stores the outcome in the settings.
 */
#include "join/FolderRules.h"

#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "engine/common/TextRoutines.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace tarnwick {

namespace {

// The kernel writes blanks, tabs, line ends and backslashes in paths as "\ooo".
std::string UnescapeMountField(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&field](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        // Needs exactly three octal digits after the backslash: "My\040Films" becomes "My Films",
        // while a lone backslash or one with fewer digits is copied unchanged.
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            // Together with the loop's ++i this skips the backslash and its three digits.
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

bool HasReadOnlyOption(const std::string& options)
{
    std::istringstream list(options);
    std::string option;
    // Options are compared whole, so "errors=remount-ro" does not count as read-only.
    while (std::getline(list, option, ','))
        if (option == "ro")
            return true;
    return false;
}

std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, and so an empty table.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Absolute, without "." and "..", links resolved as far as the path exists.
std::string ResolvedPath(const std::string& path)
{
    std::error_code error;
    // weakly_canonical resolves links in the part that exists and normalises the rest; on any
    // error the path is only normalised lexically, so a relative path stays relative and matches
    // no mount.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    if (error)
        resolved = std::filesystem::path(path).lexically_normal();
    std::string text = resolved.string();
    // Trailing slashes are dropped so "/mnt/disc/" equals the mount point "/mnt/disc"; a bare "/"
    // is kept.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool Below(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/")
        return !path.empty() && path.front() == '/';
    // The check on the next character keeps "/mnt/disc2" from counting as below "/mnt/disc"; that
    // index exists because a path that starts with the mount point and is not equal to it is
    // longer.
    return path == mountPoint || (path.starts_with(mountPoint) && path[mountPoint.size()] == '/');
}

void Warn(TMessageService& messages, const std::string& text)
{
    messages.Show("Warning", text, TMsgIcon::Warning, mbOk);
}

} // namespace

std::vector<TMountEntry> ParseMountTable(const std::string& text)
{
    std::vector<TMountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        TMountEntry entry;
        // A mountinfo line has a lone "-" after its optional fields; needing six fields before it
        // and two after tells it apart from a /proc/mounts line.
        const auto separator = std::find(fields.begin(), fields.end(), "-");
        if (separator != fields.end() && separator - fields.begin() >= 6 && fields.end() - separator >= 2) {
            // mountinfo: id parent major:minor root mount-point options [optional...] - type source super-options
            entry.MountPoint = UnescapeMountField(fields[4]);
            entry.ReadOnly = HasReadOnlyOption(fields[5]);
            entry.Type = separator[1];
        } else if (fields.size() >= 4) {
            // mounts: source mount-point type options dump pass
            entry.MountPoint = UnescapeMountField(fields[1]);
            entry.Type = fields[2];
            entry.ReadOnly = HasReadOnlyOption(fields[3]);
        } else {
            continue;
        }
        // Entries whose mount point is not absolute (such as "none") are dropped.
        if (!entry.MountPoint.empty() && entry.MountPoint.front() == '/')
            entries.push_back(std::move(entry));
    }
    return entries;
}

TMountEntry MountOf(const std::string& path, const std::string& mountsFile)
{
    const std::string resolved = ResolvedPath(path);
    TMountEntry found;
    for (const TMountEntry& entry : ParseMountTable(ReadWholeFile(mountsFile)))
        if (Below(resolved, entry.MountPoint) && entry.MountPoint.size() >= found.MountPoint.size())
            found = entry;
    return found;
}

bool IsOpticalFolder(const std::string& path, const std::string& mountsFile)
{
    const TMountEntry mount = MountOf(path, mountsFile);
    return mount.Type == "iso9660" || (mount.Type == "udf" && mount.ReadOnly);
}

bool IsSystemFolder(const std::string& path, const std::string& mountsFile)
{
    static const std::set<std::string> kPseudoTypes = {
        "proc",     "sysfs",  "devtmpfs", "devpts",    "cgroup",    "cgroup2",  "securityfs", "debugfs",
        "tracefs",  "pstore", "bpf",      "configfs",  "fusectl",   "mqueue",   "hugetlbfs",  "binfmt_misc",
        "efivarfs", "rpc_pipefs", "nsfs",
    };
    // An unreadable table gives an empty type, which is not in the set, so the folder is not
    // treated as a system folder.
    return kPseudoTypes.contains(MountOf(path, mountsFile).Type);
}

bool FolderChoosable(const std::string& path, const std::string& mountsFile)
{
    return !path.empty() && !IsSystemFolder(path, mountsFile);
}

bool RefuseOpticalFolder(const std::string& path, const std::string& title, TMessageService& messages,
                         const std::string& mountsFile)
{
    if (!IsOpticalFolder(path, mountsFile))
        return false;
    messages.Show(title, kOpticalFolderMessage, TMsgIcon::Information, mbOk);
    return true;
}

std::string WritableFolderOrFallback(const std::string& folder, TMessageService& messages)
{
    if (TGlobalObject::IsDirectoryWritable(folder))
        return folder;
    Warn(messages, "You login as " + TrimText(TGlobalObject::GetLoginName()) +
                       " .You don't have permission to write to directory:" + folder);
    const std::string fallback = DefaultOutputFolder();
    std::error_code ignored; // a fallback that cannot be made is reported when it is used
    // The result is returned even when it could not be created.
    std::filesystem::create_directories(fallback, ignored);
    return fallback;
}

std::string ApplyChosenFolder(TIniFile& settings, const char* key, const std::string& shownText,
                              const std::string& chosen, TMessageService& messages)
{
    // Returning the shown text leaves both the folder box and the settings unchanged.
    if (chosen.empty() || chosen == shownText)
        return shownText;
    // Refuses root-like paths such as "/" or "/ab"; "/tmp" has 4 characters and passes.
    if (chosen.size() < 4) {
        Warn(messages, "The path " + chosen + " is not a valid directory.");
        return shownText;
    }
    const std::string folder = WritableFolderOrFallback(chosen, messages);
    // What is stored is the fallback when the chosen folder cannot be written, not the choice
    // itself.
    settings.WriteString(keys::kSettings, key, folder);
    return folder;
}

} // namespace tarnwick
