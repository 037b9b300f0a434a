#include "app/GlobalUnit.h"

#include "app/MessageService.h"

#include "app/SettingsKeys.h"
#include "catalogue/IniFile.h"
#include "engine/ProgramFolder.h"
#include "engine/TextRoutines.h"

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

// Replaces an unwritable folder setting by the profile folder's "fennlow".
std::string CheckedFolder(TIniFile& settings, const char* key)
{
    std::string folder = settings.ReadString(keys::kSettings, key, DefaultOutputFolder());
    if (!TGlobalObject::IsDirectoryWritable(folder)) {
        folder = UserProfileFolder() + "/fennlow";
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

std::string DefaultOutputFolder() { return UserProfileFolder() + "/fennlow"; }

bool EnsureSettingsFile(const std::string& settingsFile, const std::string& initialFile)
{
    if (FileExists(settingsFile))
        return true;
    const std::string folder = FolderOf(settingsFile);
    if (!folder.empty() && !MakeFolders(folder))
        return false;
    const std::string temporary = settingsFile + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ReadWholeFile(initialFile);
        if (!out.flush())
            return false;
    }
    return ::rename(temporary.c_str(), settingsFile.c_str()) == 0;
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
