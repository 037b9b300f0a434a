#pragma once

// Section and key names of the settings file.
namespace tarnwick::keys {

inline constexpr char kSettings[] = "settings";
inline constexpr char kOutPutDir[] = "OutPutDir";
inline constexpr char kSnapOutPutDir[] = "SnapOutPutDir";
inline constexpr char kFormatCode[] = "FormatCode";
inline constexpr char kFormatName[] = "FormatName";
inline constexpr char kVolume[] = "volume";
inline constexpr char kMute[] = "mute";
inline constexpr char kPriority[] = "priority";
inline constexpr char kJoinChapters[] = "JoinChapters";
inline constexpr char kTransition[] = "Transition"; // between a join's files: "none", "fade:1", "dissolve:1.5"
inline constexpr char kLoudness[] = "Loudness"; // a join's target loudness in LUFS; 0 or missing: the sound as it is
inline constexpr char kLosslessJoin[] = "LosslessJoin"; // "1" join without re-encoding when the files allow, "0" never
inline constexpr char kSnapFullSize[] = "snapFullSize";
inline constexpr char kSnapSmallSize[] = "snapSmallSize";
inline constexpr char kSnapBmp[] = "snapBmp";
inline constexpr char kSnapJpg[] = "snapJpg";
inline constexpr char kJpgCmp[] = "jpgCmp";
inline constexpr char kSkinIndex[] = "skinIndex";
inline constexpr char kOutPutFormat[] = "OutPutFormat";
inline constexpr char kLstFormat[] = "lstformat";

} // namespace tarnwick::keys
