#pragma once

#include "engine/common/ProgramFolder.h"

#include <string>

namespace tarnwick {

class TIniFile;
class TMessageService;

inline constexpr int CSIDL_PROFILE = 40;
inline constexpr int CSIDL_COMMON_APPDATA = 35; // here: the user's configuration folder

// The application object: paths of the two INI files, title, version text and
// web addresses. One instance, made by the main window; reached through
// GlobalObject.
class TGlobalObject {
public:
    TGlobalObject();

    const std::string& HelpUrl() const { return m_HelpUrl; }
    void SetHelpUrl(const std::string& value);
    const std::string& SettingsFile() const { return m_SettingsFile; }
    void SetSettingsFile(const std::string& value);
    const std::string& CatalogFile() const { return m_CatalogFile; }
    void SetCatalogFile(const std::string& value);
    const std::string& Title() const { return m_Title; }
    void SetTitle(const std::string& value);
    const std::string& VersionText() const { return m_VersionText; }
    void SetVersionText(const std::string& value);
    const std::string& ProductUrl() const { return m_ProductUrl; }
    void SetProductUrl(const std::string& value);

    // The folder with a trailing "/", or empty when the system gives none.
    static std::string GetSpecialFolderPath(int folderId);
    // True only when a new temporary file can be made and removed in the folder.
    static bool IsDirectoryWritable(const std::string& folder);
    static std::string GetLoginName();
    // " major.minorbuildrelease " of the program's version: 4.7.0.18 -> " 4.7018 ".
    static std::string GetFileVersionText();
    static std::string RightChars(const std::string& text, int count);

private:
    std::string m_HelpUrl;
    std::string m_SettingsFile;
    std::string m_CatalogFile;
    std::string m_Title;
    std::string m_VersionText;
    std::string m_ProductUrl;
};

// The one application object while the main window lives.
extern TGlobalObject* GlobalObject;

// The folder with the shipped data files (installed share/tarnwick, or data/
// of the source tree), with a trailing "/".
std::string ProgramDataFolder();
// $HOME (the user's profile folder), without a trailing "/".
std::string UserProfileFolder();
// The desktop's videos folder: XDG_VIDEOS_DIR of user-dirs.dirs in the
// configuration folder, as xdg-user-dir reads it; else the profile folder +
// "/Videos".
std::string VideosFolder();
// Where output goes by default: the videos folder + "/Tarnwick".
std::string DefaultOutputFolder();
// The list as the user left it, kept between runs: $XDG_STATE_HOME/tarnwick/session.tarnwick (by default
// under ~/.local/state).
std::string SessionListFile();

// Creates the settings file from the shipped initial settings file when it does
// not exist yet (and its folder). Returns false when it could not be created.
bool EnsureSettingsFile(const std::string& settingsFile, const std::string& initialFile);

// What is wrong with a settings file's text as an INI file (binary bytes, text that is not UTF-8,
// lines that are neither sections, keys nor comments); "" when nothing.
std::string SettingsTextProblem(const std::string& text);

// The settings file a session can use, made ready at start: created from the initial settings
// when missing; a file that cannot be read or is damaged is kept under a backup name and replaced
// by the initial settings; a file that cannot be changed (or a folder where none can be made) is
// used through a copy for this session only. Problem tells the user what happened, "" when nothing.
struct TSettingsStart {
    std::string FileToUse;
    std::string Problem;
};
TSettingsStart PrepareSettingsFile(const std::string& settingsFile, const std::string& initialFile,
                                   const std::string& sessionFolder);

// A folder of this user's for files that last one session.
std::string SessionFolder();

// What is wrong with the profile catalogue (missing, unreadable, without profiles); "" when nothing.
std::string CatalogueProblem(const std::string& catalogFile);
// Replaces an output or snapshot folder that cannot be written by the
// default output folder and stores it at once; returns the output folder.
std::string CheckOutputFolders(TIniFile& settings);
// Makes the folder with its parents when it is missing. When it cannot be
// made, the user is told, the default folder is made and stored under the key
// for next time. Returns false in that case.
bool EnsureFolderOrDefault(TIniFile& settings, const char* key, const std::string& folder,
                           TMessageService& messages);
// The preview volume: 0 when missing, 64 for a value outside 0..128.
int ReadPreviewVolume(const TIniFile& settings);

} // namespace tarnwick
