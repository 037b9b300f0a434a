/*
 * Turns a profile's catalogue lists and its stored settings into a widget-free TSettingsForm, and
 * the form back into TProfileChoices; it also checks what is typed into the editable fields.
 * LoadForm drives the load. The kLists table maps each field to its catalogue list and its
 * settings keys. LoadList fills the entries, and the stored index or text picks what shows.
 * LoadRateControl and then ApplyGroupEnabling finish the form, in that order, because each reads
 * what the step before it set. ApplyDefaults and ChooseRateControl change a loaded form in place,
 * and both end with ApplyGroupEnabling. The Check and Filter functions only return verdicts; the
 * dialog shows their messages and applies their corrections.
 */
#include "catalogue/SettingsForm.h"

#include "catalogue/FormatCatalogue.h"
#include "core/IniFile.h"
#include "engine/common/TextRoutines.h"

#include <cstdlib>
#include <utility>

namespace tarnwick {

namespace {

// Indexed by TSettingsForm::Zoom; ZoomIndex maps a stored word to its position, so "lbox" gives 1
// and any other word gives -1.
const char* const kZoomWords[] = {"full", "lbox", "pan", "center"};

// Lists that stay open for typing even when the catalogue gives them no entries.
void LoadList(TChoiceField& field, const TFormatCatalogue& catalogue, int code, const char* key, bool typedList)
{
    field = TChoiceField{};
    const auto list = catalogue.ChoiceList(code, key);
    // Without a catalogue list the field stays as reset above: no entries, disabled, nothing
    // selected.
    if (!list)
        return;
    // A fixed list with no entries, or with a single empty entry, counts as none and stays closed;
    // typed lists stay open even when empty.
    if (!typedList && (list->empty() || (list->size() == 1 && list->front().empty())))
        return;
    field.Entries = *list;
    field.Enabled = true;
}

int ZoomIndex(const std::string& word)
{
    for (int i = 0; i < 4; ++i)
        if (word == kZoomWords[i])
            return i;
    return -1;
}

// Field points at the form member, List is the catalogue key, Index and Text are keys in the
// profile's settings section, and TextDefault is the fallback for reading Text.
struct TListKeys {
    TChoiceField TSettingsForm::*Field;
    const char* List;
    const char* Index;
    const char* Text;        // stored text shown when no entry was selected; nullptr: none
    const char* TextDefault;
    bool Typed;              // an editable field
};

// LoadForm and ApplyDefaults walk this table in order; a nullptr Text means the field is only ever
// restored by index.
constexpr TListKeys kLists[] = {
    {&TSettingsForm::VideoSize, "VideoSize", "iVideoSize", "paraVideoSize", "320x240", true},
    {&TSettingsForm::VideoBitRate, "VideoBitRate", "iVideoBitRate", "paraVideoBitRate", "800", true},
    {&TSettingsForm::FrameRate, "FrameRate", "iFrameRate", "paraFrameRate", "25", true},
    {&TSettingsForm::VideoEncoder, "VideoEncoder", "iVideoEncoder", nullptr, "", false},
    {&TSettingsForm::SampleRate, "SampleRate", "iSampleRate", "paraSampleRate", "44100", false},
    {&TSettingsForm::AudioBitRate, "AudioBitRate", "iAudioBitRate", "paraAudioBitRate", "96", false},
    {&TSettingsForm::Channel, "Channel", "iChannel", nullptr, "", false},
    {&TSettingsForm::Volume, "Volume", "iVolume", nullptr, "", false},
    {&TSettingsForm::AudioEncoder, "AudioEncoder", "iAudioEncoder", nullptr, "", false},
    {&TSettingsForm::Quality, "Quality", "iQuality", "paraQuality", "22", false},
    {&TSettingsForm::SizeLimit, "SizeLimit", "iSizeLimit", "paraSizeLimit", "8", true},
};

// The rate controls as the dialog names them and as the settings store them.
constexpr std::pair<const char*, const char*> kRateControls[] = {
    {"Constant quality", "quality"}, {"Average bit rate", "bitrate"}, {"Size limit", "size"}};

// Maps a dialog caption to its stored word; any other caption, including the empty text of an
// unselected field, gives an empty string.
const char* RateControlWord(const std::string& caption)
{
    for (const auto& [shown, stored] : kRateControls)
        if (caption == shown)
            return stored;
    return "";
}

// The profile's rate controls, selected as stored (else as the catalogue says); none for the others.
void LoadRateControl(TSettingsForm& form, const TFormatCatalogue& catalogue, const std::string& stored, int code)
{
    form.RateControl = TChoiceField{};
    const std::string own = catalogue.Para(code, "paraRateControl", "");
    // A profile with no paraRateControl in the catalogue gets an empty, disabled RateControl,
    // which also keeps Quality and SizeLimit closed and leaves the rate fields out of Choices.
    if (own.empty())
        return;
    for (const auto& [shown, word] : kRateControls) {
        const std::string kind = word;
        // Quality and SizeLimit must already hold their lists: a mode whose field has no entries
        // is not offered, while "Average bit rate" always is.
        if ((kind == "quality" && form.Quality.Entries.empty()) || (kind == "size" && form.SizeLimit.Entries.empty()))
            continue;
        form.RateControl.Entries.push_back(shown);
    }
    form.RateControl.Enabled = true;
    form.RateControl.Select(0);
    // The stored word wins over the catalogue's, and entry 0 stays selected when neither matches.
    // Example: with a stored "size" and no SizeLimit entries, the entries are "Constant quality"
    // and "Average bit rate". "size" matches neither, so the catalogue's "quality" selects index
    // 0.
    for (const std::string& word : {stored, own})
        for (size_t i = 0; i < form.RateControl.Entries.size(); ++i)
            if (word == RateControlWord(form.RateControl.Entries[i])) {
                form.RateControl.Select(static_cast<int>(i));
                return;
            }
}

void ApplyGroupEnabling(TSettingsForm& form)
{
    form.VideoGroup = !form.VideoEncoder.Entries.empty();
    form.AudioGroup = !form.AudioEncoder.Entries.empty();
    for (TChoiceField* field : {&form.VideoSize, &form.VideoBitRate, &form.FrameRate, &form.VideoEncoder})
        field->Enabled = form.VideoGroup;
    form.RateControl.Enabled = form.VideoGroup && !form.RateControl.Entries.empty();
    // Without open rate control, the video counts as held by bit rate. The next line then
    // overrides the loop's value, so VideoBitRate simply follows the video group.
    const std::string control = form.RateControl.Enabled ? RateControlWord(form.RateControl.Text) : "bitrate";
    form.VideoBitRate.Enabled = form.VideoGroup && control == "bitrate";
    form.Quality.Enabled = form.RateControl.Enabled && control == "quality";
    form.SizeLimit.Enabled = form.RateControl.Enabled && control == "size";
    for (TChoiceField* field : {&form.SampleRate, &form.Channel, &form.Volume, &form.AudioEncoder, &form.AudioBitRate})
        field->Enabled = form.AudioGroup;
    // Audio bit rate stays closed for a profile with no entries for it, even when the audio group
    // is open.
    if (form.AudioBitRate.Entries.empty())
        form.AudioBitRate.Enabled = false;
}

// storedTexts separates ForShow from ForProfileChange: only ForShow restores typed texts.
TSettingsForm LoadForm(const TFormatCatalogue& catalogue, const TIniFile& settings, int code, bool storedTexts)
{
    TSettingsForm form;
    const std::string section = ProfileSectionName(code);
    for (const TListKeys& list : kLists) {
        TChoiceField& field = form.*list.Field;
        LoadList(field, catalogue, code, list.List, list.Typed);
        // A profile never confirmed (or a broken entry) shows what a run would use.
        const int index = settings.ReadInteger(section, list.Index, catalogue.DefaultIndex(code, list.List));
        // A negative stored index marks a typed text. A stored index past the list's end reaches
        // Select and shows nothing.
        if (storedTexts && index < 0 && list.Text != nullptr)
            field.Show(settings.ReadString(section, list.Text, list.TextDefault));
        else
            field.Select(index);
    }
    // A missing paraZoom means "lbox", which is index 1.
    form.Zoom = ZoomIndex(settings.ReadString(section, "paraZoom", "lbox"));
    // Rate control reads the Quality and SizeLimit entries loaded above, and enabling runs last
    // because it depends on both.
    LoadRateControl(form, catalogue, settings.ReadString(section, "paraRateControl", ""), code);
    ApplyGroupEnabling(form);
    return form;
}

bool IsWholeNumber(const std::string& text)
{
    int64_t value = 0;
    return TryStrToInt64(text, value);
}

bool IsRealNumber(const std::string& text)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod must consume the whole text: "12.5" passes, while "12.5 " and "12,5" do not; strtod
    // itself skips leading blanks.
    std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

TFieldCheck Refused(const std::string& message)
{
    // A refusal shows a warning, and SelectSecondEntry makes the dialog fall back to the list's
    // second entry.
    return TFieldCheck{false, "Warning", message, true, ""};
}

} // namespace

void TChoiceField::Select(int index)
{
    // Any index outside the entries, -1 included, clears both the selection and the shown text.
    if (index >= 0 && index < static_cast<int>(Entries.size())) {
        Selected = index;
        Text = Entries[static_cast<size_t>(index)];
    } else {
        Selected = -1;
        Text.clear();
    }
}

void TChoiceField::Show(const std::string& text)
{
    // The first equal entry is selected; a text matching none is kept as typed, with Selected at
    // -1.
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i] == text) {
            Select(static_cast<int>(i));
            return;
        }
    Selected = -1;
    Text = text;
}

TSettingsForm TSettingsForm::ForShow(const TFormatCatalogue& catalogue, const TIniFile& settings, int code)
{
    return LoadForm(catalogue, settings, code, true);
}

TSettingsForm TSettingsForm::ForProfileChange(const TFormatCatalogue& catalogue, const TIniFile& settings, int code)
{
    return LoadForm(catalogue, settings, code, false);
}

// Entries stay as loaded and only the selections change. No stored rate-control word is passed, so
// the catalogue's own word decides.
void TSettingsForm::ApplyDefaults(const TFormatCatalogue& catalogue, int code)
{
    for (const TListKeys& list : kLists)
        (this->*list.Field).Select(catalogue.DefaultIndex(code, list.List));
    Zoom = kDefaultZoom;
    LoadRateControl(*this, catalogue, "", code);
    ApplyGroupEnabling(*this);
}

// Re-running the enabling opens only the field of the chosen mode.
void TSettingsForm::ChooseRateControl(int index)
{
    RateControl.Select(index);
    ApplyGroupEnabling(*this);
}

// Indexes go out for every list, texts only for the typed ones, and entry strings only when an
// entry is selected. The rate fields are filled only when rate control is offered; otherwise they
// keep the TProfileChoices defaults.
TProfileChoices TSettingsForm::Choices() const
{
    TProfileChoices choices;
    choices.VideoSize = VideoSize.Selected;
    choices.VideoBitRate = VideoBitRate.Selected;
    choices.VideoEncoder = VideoEncoder.Selected;
    choices.FrameRate = FrameRate.Selected;
    choices.SampleRate = SampleRate.Selected;
    choices.AudioBitRate = AudioBitRate.Selected;
    choices.Channel = Channel.Selected;
    choices.Volume = Volume.Selected;
    choices.AudioEncoder = AudioEncoder.Selected;
    choices.VideoSizeText = VideoSize.Text;
    choices.VideoBitRateText = VideoBitRate.Text;
    choices.FrameRateText = FrameRate.Text;
    choices.SampleRateText = SampleRate.Text;
    choices.AudioBitRateText = AudioBitRate.Text;
    choices.VideoEncoderEntry = VideoEncoder.Selected >= 0 ? VideoEncoder.Text : "";
    choices.ChannelEntry = Channel.Selected >= 0 ? Channel.Text : "";
    choices.VolumeEntry = Volume.Selected >= 0 ? Volume.Text : "";
    choices.AudioEncoderEntry = AudioEncoder.Selected >= 0 ? AudioEncoder.Text : "";
    choices.Zoom = Zoom;
    if (!RateControl.Entries.empty()) {
        choices.RateControl = RateControlWord(RateControl.Text);
        choices.Quality = Quality.Selected;
        choices.QualityText = Quality.Text;
        choices.SizeLimit = SizeLimit.Selected;
        choices.SizeLimitText = SizeLimit.Text;
    }
    return choices;
}

TFieldCheck CheckVideoSize(const std::string& text)
{
    // Any text containing "as source", in any letter case, passes unchecked.
    if (LowerCase(text).find("as source") != std::string::npos)
        return {};
    // Splits at the last 'x', so "640x480" gives 640 and 480; a text that does not parse on both
    // sides is refused.
    const size_t x = text.rfind('x');
    if (x == std::string::npos)
        return Refused("Frame Size is not a valid value!");
    int width = 0, height = 0;
    if (!TryStrToInt(text.substr(0, x), width) || !TryStrToInt(text.substr(x + 1), height))
        return Refused("Frame Size is not a valid value!");
    // A size the encoders take: even, and at least 2 (negative sizes are refused too).
    if (width < 0 || height < 0)
        return Refused("Frame Size is not a valid value!");
    if (width % 2 == 0 && height % 2 == 0 && width != 0 && height != 0)
        return {};
    // An odd or zero side is accepted but corrected: odd values lose their low bit and 0 becomes
    // 2, so "641x0" becomes "640x2". Because Accepted is true, the dialog shows this as
    // information.
    const auto even = [](int value) { return value == 0 ? 2 : value & ~1; };
    const std::string corrected = std::to_string(even(width)) + "x" + std::to_string(even(height));
    return TFieldCheck{true, "Input Error!", "Frame Size must be a multiple of 2.\nThe correct value:" + corrected,
                       false, corrected};
}

TFieldCheck CheckVideoBitRate(const std::string& text)
{
    // Unlike the frame size, "as source" must match exactly, in lower case.
    if (IsWholeNumber(text) || text == "as source")
        return {};
    return Refused("Video BitRate is not a valid value!");
}

TFieldCheck CheckSampleRate(const std::string& text)
{
    if (IsWholeNumber(text) || text == "as source")
        return {};
    return Refused("Audio SampleRate is not a valid value!");
}

TFieldCheck CheckAudioBitRate(const std::string& text)
{
    // Only the audio bit rate also takes a decimal, such as "96.5".
    if (IsWholeNumber(text) || IsRealNumber(text) || text == "as source")
        return {};
    return Refused("Audio BitRate is not a valid value!");
}

TFieldCheck CheckSizeLimit(const std::string& text)
{
    // Takes any decimal of at least 1: "8" and "1.5" pass, "0.5" does not.
    if (IsRealNumber(text) && std::strtod(text.c_str(), nullptr) >= 1)
        return {};
    return Refused("Size Limit is not a valid value!");
}

TKeyVerdict FilterVideoSizeKey(char key, const std::string& currentText)
{
    if ((key >= '0' && key <= '9') || key == kBackspace)
        return TKeyVerdict::Accept;
    // A second 'x' is refused while the text already holds one.
    if (key == 'x' && currentText.find('x') == std::string::npos)
        return TKeyVerdict::Accept;
    // Frame size refuses silently; number fields refuse with a message instead.
    return TKeyVerdict::Refuse;
}

TKeyVerdict FilterNumberKey(char key)
{
    if ((key >= '0' && key <= '9') || key == kBackspace)
        return TKeyVerdict::Accept;
    return TKeyVerdict::RefuseWithMessage;
}

int ProfileCodeForDialog(const TIniFile& settings)
{
    const int code = settings.ReadInteger("settings", "FormatCode", 1);
    // A stored code whose profile name is empty falls back to 1, the same default a missing key
    // gives.
    return ProfileName(code).empty() ? 1 : code;
}

} // namespace tarnwick
