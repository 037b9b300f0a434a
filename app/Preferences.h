#pragma once

#include "engine/options/Transitions.h"

#include <array>
#include <string>

namespace tarnwick {

class TMessageService;

// What the preferences dialog shows and stores: the snapshot folder, which
// snapshot pictures are written, their JPEG quality and the conversion
// priority. Nothing reaches the settings file but through Load's folder
// check, BrowseSnapFolder and Save.
class TPreferences {
public:
    enum TBox { bxSmallSize, bxFullSize, bxBmp, bxJpg };
    enum TPriority { prIdle, prNormal, prLower, prLowest }; // the values of the key

    explicit TPreferences(std::string settingsFile);

    // When the dialog is shown: the stored values. A snapshot folder that
    // cannot be written is replaced by the default one and stored at once.
    void Load();
    // "&Default": the values only.
    void SetDefaults();
    // A click that leaves the box so. At least one size and one format stay
    // checked: unchecking the last of a pair checks it again.
    void Click(TBox box, bool checked);
    bool Checked(TBox box) const { return m_Checked[box]; }
    bool QualityEnabled() const { return Checked(bxJpg); }
    int Quality() const { return m_Quality; }
    void SetQuality(int value); // kept within 1..100
    int Priority() const { return m_Priority; }
    void SetPriority(int value); // 0..3; others are ignored
    // Joining files that allow it without re-encoding: asked at each Start, always, or never.
    enum TLosslessJoin { ljAsk, ljAlways, ljNever };
    TLosslessJoin LosslessJoin() const { return m_LosslessJoin; }
    void SetLosslessJoin(TLosslessJoin value) { m_LosslessJoin = value; }
    // A join's files are brought to this loudness (LUFS); 0: their sound stays as it is.
    int Loudness() const { return m_Loudness; }
    void SetLoudness(int target); // 0 or a target from -40 to -5; others are ignored
    // Between the files of a join, unless a join of the list chooses its own.
    const TTransition& Transition() const { return m_Transition; }
    void SetTransition(const TTransition& transition) { m_Transition = transition; }
    // A join's output gets one chapter per file.
    bool JoinChapters() const { return m_JoinChapters; }
    void SetJoinChapters(bool value) { m_JoinChapters = value; }
    const std::string& SnapFolder() const { return m_SnapFolder; }
    void SetSnapFolder(const std::string& folder) { m_SnapFolder = folder; }

    // "&Brows" with the folder the chooser gave: stored at once (see
    // ApplyChosenFolder), whatever ends the dialog.
    void BrowseSnapFolder(const std::string& chosen, TMessageService& messages);
    // "&Open": the stored snapshot folder, or empty when the box shows no folder.
    std::string FolderToOpen() const;
    // "&Ok": stores everything. An empty folder stores the default one; a
    // folder that cannot be written any more is replaced as Browse does.
    void Save(TMessageService& messages);

    static constexpr int kDefaultQuality = 20; // of "&Default"; a missing key reads 30

private:
    std::string m_SettingsFile;
    std::array<bool, 4> m_Checked{true, true, true, true};
    int m_Quality = 30;
    int m_Priority = prNormal;
    bool m_JoinChapters = true;
    int m_Loudness = 0;
    TTransition m_Transition;
    TLosslessJoin m_LosslessJoin = ljAsk;
    std::string m_SnapFolder;
};

} // namespace tarnwick
