/*
 * Holds the preferences dialog's values between the settings file and the controls. Load reads
 * each value and falls back to a default wherever the stored one is unusable, and the setters
 * accept only values in range. Save writes every value back, first making sure the snapshot folder
 * can be used. The four snapshot boxes form two pairs, size and format, and at least one box of
 * each pair stays ticked through Load and Click.
 */
#include "app/Preferences.h"

#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "join/EvenLoudness.h"
#include "join/FolderRules.h"
#include "join/JoinTransitions.h"

#include <algorithm>
#include <filesystem>

namespace tarnwick {

namespace {

// The array is indexed by TBox in the order bxSmallSize, bxFullSize, bxBmp, bxJpg. Each pair
// shares a slot pair (0/1 and 2/3), so XOR with 1 gives the partner.
constexpr const char* kBoxKeys[] = {keys::kSnapSmallSize, keys::kSnapFullSize, keys::kSnapBmp, keys::kSnapJpg};

// The other box of the same pair (size or format).
TPreferences::TBox Partner(TPreferences::TBox box)
{
    // For example, 2 ^ 1 = 3 and 3 ^ 1 = 2.
    return static_cast<TPreferences::TBox>(box ^ 1);
}

} // namespace

TPreferences::TPreferences(std::string settingsFile) : m_SettingsFile(std::move(settingsFile)) {}

void TPreferences::Load()
{
    TIniFile settings(m_SettingsFile);
    m_SnapFolder = settings.ReadString(keys::kSettings, keys::kSnapOutPutDir, DefaultOutputFolder());
    // A stored folder that cannot be written is replaced by the default, and that default is saved
    // at once.
    if (!TGlobalObject::IsDirectoryWritable(m_SnapFolder)) {
        m_SnapFolder = DefaultOutputFolder();
        settings.WriteString(keys::kSettings, keys::kSnapOutPutDir, m_SnapFolder);
    }
    // Read as the snapshot writers read them: only "1" is on.
    for (const TBox box : {bxSmallSize, bxFullSize, bxBmp, bxJpg})
        m_Checked[box] = settings.ReadString(keys::kSettings, kBoxKeys[box], "1") == "1";
    // A file that turns off a whole pair would write no snapshot at all; the
    // dialog shows what "&Default" would choose for it.
    if (!m_Checked[bxSmallSize] && !m_Checked[bxFullSize])
        m_Checked[bxFullSize] = true;
    if (!m_Checked[bxBmp] && !m_Checked[bxJpg])
        m_Checked[bxBmp] = true;
    // SetQuality clamps any value, so the stored value always lands in 1..100.
    m_Quality = 30;
    SetQuality(settings.ReadInteger(keys::kSettings, keys::kJpgCmp, 30));
    // The default is set first because SetPriority ignores values outside prIdle..prLowest and
    // leaves the field as it was. The same holds for SetLoudness below.
    m_Priority = prNormal;
    SetPriority(settings.ReadInteger(keys::kSettings, keys::kPriority, prNormal));
    m_JoinChapters = settings.ReadBool(keys::kSettings, keys::kJoinChapters, true);
    m_Loudness = 0;
    SetLoudness(settings.ReadInteger(keys::kSettings, keys::kLoudness, 0));
    m_Transition = StoredTransition(settings);
    const std::string lossless = settings.ReadString(keys::kSettings, keys::kLosslessJoin, "");
    // "1" means always and "0" means never; anything else, including no entry, means ask.
    m_LosslessJoin = lossless == "1" ? ljAlways : lossless == "0" ? ljNever : ljAsk;
}

void TPreferences::SetDefaults()
{
    m_SnapFolder = DefaultOutputFolder();
    m_Checked[bxBmp] = true;
    m_Checked[bxJpg] = false;
    m_Checked[bxFullSize] = true;
    m_Checked[bxSmallSize] = false;
    m_Priority = prNormal;
    m_Quality = kDefaultQuality;
    m_JoinChapters = true;
    m_LosslessJoin = ljAsk;
    m_Loudness = 0;
    m_Transition = {};
}

void TPreferences::Click(TBox box, bool checked)
{
    // Unticking is refused while the partner is unticked. Click(bxBmp, false) with JPEG off leaves
    // BMP ticked.
    m_Checked[box] = checked || !m_Checked[Partner(box)];
}

// For example, 0 becomes 1 and 150 becomes 100.
void TPreferences::SetQuality(int value) { m_Quality = std::clamp(value, 1, 100); }

void TPreferences::SetPriority(int value)
{
    if (value >= prIdle && value <= prLowest)
        m_Priority = value;
}

void TPreferences::BrowseSnapFolder(const std::string& chosen, TMessageService& messages)
{
    TIniFile settings(m_SettingsFile);
    m_SnapFolder = ApplyChosenFolder(settings, keys::kSnapOutPutDir, m_SnapFolder, chosen, messages);
}

std::string TPreferences::FolderToOpen() const
{
    // A folder of two characters or fewer gives nothing to open. Otherwise the folder is read
    // again from the settings file rather than taken from m_SnapFolder.
    if (m_SnapFolder.size() <= 2)
        return {};
    return TIniFile(m_SettingsFile).ReadString(keys::kSettings, keys::kSnapOutPutDir, DefaultOutputFolder());
}

void TPreferences::SetLoudness(int target)
{
    if (target == 0 || IsLoudnessTarget(target))
        m_Loudness = target;
}

void TPreferences::Save(TMessageService& messages)
{
    const std::string fallback = DefaultOutputFolder();
    std::string folder = m_SnapFolder.empty() ? fallback : m_SnapFolder;
    // The default folder is created quietly. Any other folder goes through
    // WritableFolderOrFallback, and its result is what is kept and saved.
    if (folder == fallback) {
        std::error_code ignored; // a default that cannot be made is reported when a snapshot is saved
        std::filesystem::create_directories(folder, ignored);
    } else {
        folder = WritableFolderOrFallback(folder, messages);
    }
    m_SnapFolder = folder;

    TIniFile settings(m_SettingsFile);
    settings.WriteString(keys::kSettings, keys::kSnapOutPutDir, folder);
    settings.WriteBool(keys::kSettings, keys::kSnapBmp, m_Checked[bxBmp]);
    settings.WriteBool(keys::kSettings, keys::kSnapJpg, m_Checked[bxJpg]);
    settings.WriteBool(keys::kSettings, keys::kSnapFullSize, m_Checked[bxFullSize]);
    settings.WriteBool(keys::kSettings, keys::kSnapSmallSize, m_Checked[bxSmallSize]);
    settings.WriteInteger(keys::kSettings, keys::kJpgCmp, m_Quality);
    settings.WriteInteger(keys::kSettings, keys::kPriority, m_Priority);
    settings.WriteBool(keys::kSettings, keys::kJoinChapters, m_JoinChapters);
    settings.WriteInteger(keys::kSettings, keys::kLoudness, m_Loudness);
    settings.WriteString(keys::kSettings, keys::kTransition, TransitionText(m_Transition));
    // Ask is stored as an empty string, which Load reads back as ask.
    settings.WriteString(keys::kSettings, keys::kLosslessJoin,
                         m_LosslessJoin == ljAlways ? "1" : m_LosslessJoin == ljNever ? "0" : "");
}

} // namespace tarnwick
