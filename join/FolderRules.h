#pragma once

#include <string>
#include <vector>

namespace tarnwick {

class TIniFile;
class TMessageService;

inline constexpr char kMountInfoFile[] = "/proc/self/mountinfo";
inline constexpr char kOpticalFolderMessage[] =
    "Output folder cannot be located in CD-ROM.Please select another folder.";

// One line of the kernel's mount table.
struct TMountEntry {
    std::string MountPoint;
    std::string Type; // file system type, "iso9660", "ext4", ...
    bool ReadOnly = false;
};

// The lines of /proc/self/mountinfo or of /proc/mounts (either layout), in
// their order; lines that cannot be read are left out.
std::vector<TMountEntry> ParseMountTable(const std::string& text);
// The mount that holds the path (symbolic links resolved): the longest mount
// point above it, the later of two on the same point. Empty when the table
// cannot be read.
TMountEntry MountOf(const std::string& path, const std::string& mountsFile = kMountInfoFile);
// On a read-only optical disc: iso9660, or udf mounted read-only (udf on a
// writable medium is a good place for output).
bool IsOpticalFolder(const std::string& path, const std::string& mountsFile = kMountInfoFile);
// On one of the kernel's pseudo file systems (/proc, /sys, /dev, ...): a
// folder that holds no files of the user and can never take output.
bool IsSystemFolder(const std::string& path, const std::string& mountsFile = kMountInfoFile);
// Whether the folder chooser's "Ok" may take this entry.
bool FolderChoosable(const std::string& path, const std::string& mountsFile = kMountInfoFile);
// The folder chooser's "Ok" on an optical disc: the user is told (caption:
// the application title) and true is returned.
bool RefuseOpticalFolder(const std::string& path, const std::string& title, TMessageService& messages,
                         const std::string& mountsFile = kMountInfoFile);

// The folder when it can be written; otherwise the user is told under which
// login the folder cannot be written, and the default output folder
// (made when missing) is returned instead.
std::string WritableFolderOrFallback(const std::string& folder, TMessageService& messages);

// What "Browse" does with the folder the chooser gave: stores it under the
// key at once when it can be written (or the fallback when not) and returns
// what the folder box shows next. Nothing changes for an empty choice, the
// folder already shown, or a root-like path shorter than 4 characters (which
// is refused with a warning).
std::string ApplyChosenFolder(TIniFile& settings, const char* key, const std::string& shownText,
                              const std::string& chosen, TMessageService& messages);

} // namespace tarnwick
