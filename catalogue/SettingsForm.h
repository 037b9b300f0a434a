#pragma once

#include "catalogue/ProfileChoices.h"

#include <string>
#include <vector>

namespace tarnwick {

class TFormatCatalogue;
class TIniFile;

// One drop-down of the settings dialog: what it offers and what it shows.
struct TChoiceField {
    std::vector<std::string> Entries;
    bool Enabled = false;
    int Selected = -1;   // -1: none (a typed text)
    std::string Text;    // what the field shows

    void Select(int index);
    // Selects the entry with this text, or shows the text with none selected.
    void Show(const std::string& text);
};

// The settings dialog's fields for one profile, without widgets.
struct TSettingsForm {
    TChoiceField VideoSize, VideoEncoder, VideoBitRate, FrameRate;
    TChoiceField SampleRate, AudioBitRate, AudioEncoder, Channel, Volume;
    // Profiles that can hold a quality (CRF) or a size instead of a bit rate: what they hold
    // ("Constant quality", "Average bit rate", "Size limit"), the quality and the limit in MB.
    TChoiceField RateControl, Quality, SizeLimit;
    int Zoom = 0; // "full", "lbox", "pan", "center"; -1: none
    bool VideoGroup = false, AudioGroup = false;

    // Another rate control picked: only its own field is open.
    void ChooseRateControl(int index);

    // The dialog shown: lists of the profile, the stored selections with the
    // stored texts where no entry was selected; the catalogue's default entry
    // where nothing usable is stored.
    static TSettingsForm ForShow(const TFormatCatalogue& catalogue, const TIniFile& settings, int code);
    // Another profile picked in the dialog: its stored selections as entry indexes.
    static TSettingsForm ForProfileChange(const TFormatCatalogue& catalogue, const TIniFile& settings, int code);
    // "&Default": every list at the catalogue's default entry.
    void ApplyDefaults(const TFormatCatalogue& catalogue, int code);
    // What "&Ok" stores.
    TProfileChoices Choices() const;
};

// What leaving a typed field, or a key typed into it, comes to.
struct TFieldCheck {
    bool Accepted = true;
    std::string Caption;        // of the message; empty: no message
    std::string Message;
    bool SelectSecondEntry = false;
    std::string CorrectedText;  // non-empty: the field shows this instead
};

TFieldCheck CheckVideoSize(const std::string& text);
TFieldCheck CheckVideoBitRate(const std::string& text);
TFieldCheck CheckSampleRate(const std::string& text);
TFieldCheck CheckAudioBitRate(const std::string& text);
TFieldCheck CheckSizeLimit(const std::string& text);

enum class TKeyVerdict { Accept, Refuse, RefuseWithMessage };
// Frame size: digits, backspace, and one "x".
TKeyVerdict FilterVideoSizeKey(char key, const std::string& currentText);
// Bit rates and sample rate: digits and backspace.
TKeyVerdict FilterNumberKey(char key);
inline constexpr char kBackspace = '\b';
inline constexpr char kNumbersOnlyMessage[] = "Please enter numerical.";

// The profile the dialog opens on: the stored one, or the first profile when
// the stored code names none.
int ProfileCodeForDialog(const TIniFile& settings);

} // namespace tarnwick
