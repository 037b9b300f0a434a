#include "core/GlobalObject.h"

#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "engine/common/ProgramFolder.h"
#include "engine/common/TextRoutines.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {

TGlobalObject* GlobalObject = nullptr;

namespace {

std::string WithTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string PasswordEntryField(bool wantName)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return wantName ? entry.pw_name : entry.pw_dir;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool MakeFolders(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces an unwritable folder setting by the default folder.
std::string CheckedFolder(TIniFile& settings, const char* key)
{
    std::string folder = settings.ReadString(keys::kSettings, key, DefaultOutputFolder());
    if (!TGlobalObject::IsDirectoryWritable(folder)) {
        folder = DefaultOutputFolder();
        settings.WriteString(keys::kSettings, key, folder);
    }
    return folder;
}

} // namespace

TGlobalObject::TGlobalObject() = default;

void TGlobalObject::SetHelpUrl(const std::string& value)
{
    if (!value.empty())
        m_HelpUrl = value;
}

void TGlobalObject::SetSettingsFile(const std::string& value)
{
    if (value.size() > 3)
        m_SettingsFile = value;
}

void TGlobalObject::SetCatalogFile(const std::string& value)
{
    if (value.size() > 3)
        m_CatalogFile = value;
}

void TGlobalObject::SetTitle(const std::string& value)
{
    if (!value.empty())
        m_Title = value;
}

void TGlobalObject::SetVersionText(const std::string& value)
{
    if (!value.empty())
        m_VersionText = value;
}

void TGlobalObject::SetProductUrl(const std::string& value)
{
    if (!value.empty())
        m_ProductUrl = value;
}

std::string TGlobalObject::GetSpecialFolderPath(int folderId)
{
    switch (folderId) {
    case CSIDL_COMMON_APPDATA: {
        std::string config = EnvironmentValue("XDG_CONFIG_HOME");
        if (config.empty() || config.front() != '/') {
            const std::string home = UserProfileFolder();
            if (home.empty())
                return {};
            config = home + "/.config";
        }
        return WithTrailingSlash(config) + "tarnwick/";
    }
    case CSIDL_PROFILE:
        return WithTrailingSlash(UserProfileFolder());
    default:
        return {};
    }
}

bool TGlobalObject::IsDirectoryWritable(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::string probe = WithTrailingSlash(folder) + "DAXXXXXX";
    const int handle = ::mkstemp(probe.data());
    if (handle < 0)
        return false;
    ::close(handle);
    return ::unlink(probe.c_str()) == 0;
}

std::string TGlobalObject::GetLoginName()
{
    std::string name = PasswordEntryField(true);
    if (name.empty())
        name = EnvironmentValue("USER");
    if (name.empty())
        name = EnvironmentValue("LOGNAME");
    return name;
}

std::string TGlobalObject::GetFileVersionText()
{
    unsigned major = 0, minor = 0, build = 0, release = 0;
    if (std::sscanf(TARNWICK_VERSION_TEXT, "%u.%u.%u.%u", &major, &minor, &build, &release) < 2)
        return {};
    return FormatText(" %u.%u%u%u ", major, minor, build, release);
}

std::string TGlobalObject::RightChars(const std::string& text, int count)
{
    if (count <= 0)
        return {};
    // Count characters, not bytes, of UTF-8 text.
    size_t start = text.size();
    for (int taken = 0; start > 0 && taken < count; ++taken) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
    }
    return text.substr(start);
}

std::string ProgramDataFolder()
{
    const std::string candidates[] = {
        ProgramFolder() + "../share/tarnwick/",
        WithTrailingSlash(TARNWICK_INSTALL_DATA_DIR),
        ProgramFolder() + "data/",
        WithTrailingSlash(TARNWICK_SOURCE_DATA_DIR),
    };
    for (const std::string& folder : candidates)
        if (FileExists(folder + "tarnwickformat.ini"))
            return folder;
    return ProgramFolder();
}

std::string UserProfileFolder()
{
    std::string home = EnvironmentValue("HOME");
    if (home.empty())
        home = PasswordEntryField(false);
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

namespace {

// The value of one XDG_*_DIR line of user-dirs.dirs: a quoted absolute path or
// one under "$HOME/"; "" when the line is another kind.
std::string UserDirValue(const std::string& line, const std::string& name, const std::string& home)
{
    const std::string prefix = name + "=\"";
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
        return {};
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.rfind("$HOME", 0) == 0)
        value = home + value.substr(5);
    else if (value.empty() || value.front() != '/')
        return {};
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return value;
}

} // namespace

std::string VideosFolder()
{
    const std::string home = UserProfileFolder();
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/')
        config = home + "/.config";
    std::ifstream dirs(WithTrailingSlash(config) + "user-dirs.dirs");
    std::string found;
    for (std::string line; std::getline(dirs, line);)
        if (std::string value = UserDirValue(TrimText(line), "XDG_VIDEOS_DIR", home); !value.empty())
            found = value;
    // A folder set to the home folder itself means the user turned it off.
    return found.empty() || found == home ? home + "/Videos" : found;
}

std::string DefaultOutputFolder() { return VideosFolder() + "/Tarnwick"; }

std::string SessionListFile()
{
    std::string state = EnvironmentValue("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/')
        state = UserProfileFolder() + "/.local/state";
    return WithTrailingSlash(state) + "tarnwick/session.tarnwick";
}

bool EnsureSettingsFile(const std::string& settingsFile, const std::string& initialFile)
{
    if (FileExists(settingsFile))
        return true;
    const std::string folder = FolderOf(settingsFile);
    if (!folder.empty() && !MakeFolders(folder))
        return false;
    return ReplaceFileContent(settingsFile, ReadWholeFile(initialFile));
}

std::string SettingsTextProblem(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return "it holds binary data";
    if (!IsValidUtf8(text))
        return "it is not UTF-8 text";
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#' || line[first] == '[' ||
            line.find('=') != std::string::npos)
            continue;
        return "line " + std::to_string(number) + " is neither a section, a key nor a comment";
    }
    return {};
}

namespace {

bool CanReplace(const std::string& file)
{
    const std::string folder = FolderOf(file);
    return ::access(file.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// A name beside the file that no file has yet.
std::string BackupNameFor(const std::string& file, const std::string& suffix)
{
    std::string name = file + suffix;
    for (int n = 1; FileExists(name); ++n)
        name = file + suffix + "-" + std::to_string(n);
    return name;
}

} // namespace

TSettingsStart PrepareSettingsFile(const std::string& settingsFile, const std::string& initialFile,
                                   const std::string& sessionFolder)
{
    TSettingsStart start{settingsFile, {}};
    const std::string session = WithTrailingSlash(sessionFolder) + "tarnwick-session.ini";
    const auto useSessionCopy = [&](const std::string& from, const std::string& problem) {
        MakeFolders(sessionFolder);
        start.FileToUse = CopyFile(from, session) ? session : from;
        start.Problem = problem;
        return start;
    };
    if (!FileExists(settingsFile)) {
        if (EnsureSettingsFile(settingsFile, initialFile))
            return start;
        return useSessionCopy(initialFile, "The settings file " + settingsFile +
                                               " cannot be created. Tarnwick starts with its initial settings; "
                                               "changes will not be kept after this session.");
    }
    std::ifstream probe(settingsFile, std::ios::binary);
    std::string reason;
    if (!probe || std::filesystem::is_directory(settingsFile))
        reason = "it cannot be read";
    else
        reason = SettingsTextProblem(ReadWholeFile(settingsFile));
    if (reason.empty()) {
        if (CanReplace(settingsFile))
            return start;
        return useSessionCopy(settingsFile, "The settings file " + settingsFile +
                                                " cannot be changed. Tarnwick uses its settings, but changes will "
                                                "not be kept after this session.");
    }
    // Nothing of the user's file is lost: it is kept under another name first.
    const std::string backup = BackupNameFor(settingsFile, ".damaged");
    if (::rename(settingsFile.c_str(), backup.c_str()) == 0 && EnsureSettingsFile(settingsFile, initialFile)) {
        start.Problem = "The settings file " + settingsFile + " could not be used (" + reason +
                        "). Tarnwick starts with its initial settings; the old file is kept as " + backup + ".";
        return start;
    }
    return useSessionCopy(initialFile, "The settings file " + settingsFile + " could not be used (" + reason +
                                           "). Tarnwick starts with its initial settings; changes will not be kept "
                                           "after this session.");
}

std::string SessionFolder()
{
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return WithTrailingSlash(runtime) + "tarnwick/";
    std::error_code error;
    const std::string temporary = std::filesystem::temp_directory_path(error).string();
    return WithTrailingSlash(temporary.empty() ? "/tmp" : temporary) + "tarnwick-" + std::to_string(::geteuid()) + "/";
}

std::string CatalogueProblem(const std::string& catalogFile)
{
    const std::string advice = " Tarnwick cannot convert files until it is installed again.";
    if (!FileExists(catalogFile))
        return "The profile catalogue " + catalogFile + " is missing." + advice;
    std::ifstream probe(catalogFile, std::ios::binary);
    if (!probe || std::filesystem::is_directory(catalogFile))
        return "The profile catalogue " + catalogFile + " cannot be read." + advice;
    const TIniFile catalogue(catalogFile, true);
    const std::string problem = SettingsTextProblem(ReadWholeFile(catalogFile));
    if (!problem.empty() || catalogue.ReadSections().empty())
        return "The profile catalogue " + catalogFile + " is damaged (" +
               (problem.empty() ? std::string("it holds no profiles") : problem) + ")." + advice;
    return {};
}

std::string CheckOutputFolders(TIniFile& settings)
{
    const std::string output = CheckedFolder(settings, keys::kOutPutDir);
    CheckedFolder(settings, keys::kSnapOutPutDir);
    return output;
}

bool EnsureFolderOrDefault(TIniFile& settings, const char* key, const std::string& folder,
                           TMessageService& messages)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error) || std::filesystem::create_directories(folder, error))
        return true;
    const std::string fallback = DefaultOutputFolder();
    messages.Show("Warning",
                  "Cannot create output directory:" + folder + ".It will create default directory " + fallback + "!",
                  TMsgIcon::Warning, mbOk);
    std::filesystem::create_directories(fallback, error);
    settings.WriteString(keys::kSettings, key, fallback);
    return false;
}

int ReadPreviewVolume(const TIniFile& settings)
{
    const int volume = settings.ReadInteger(keys::kSettings, keys::kVolume, 0);
    return volume < 0 || volume > 128 ? 64 : volume;
}

} // namespace tarnwick
