#include "app/RunEdits.h"

#include "catalogue/FormatCatalogue.h"
#include "catalogue/IniFile.h"
#include "engine/FFmpegVCL.h"
#include "engine/PictureFit.h"
#include "engine/TextRoutines.h"

#include <algorithm>
#include <mutex>

namespace tarnwick {

std::string ProfileZoom(const TIniFile& settings, int code)
{
    return settings.ReadString(ProfileSectionName(code), "parazoom", "lbox");
}

TInputEdits InputEditsOf(const TlvFilesRecord& record)
{
    TInputEdits edits;
    edits.Length = std::max<int64_t>(record.TrimLength, 0);
    edits.CropTop = std::max(record.CropTop, 0);
    edits.CropBottom = std::max(record.CropBottom, 0);
    edits.CropLeft = std::max(record.CropLeft, 0);
    edits.CropRight = std::max(record.CropRight, 0);
    edits.Fit = FitModeFromKeyword(record.ZoomMode);
    return edits;
}

TPictureEffectValues EffectsOf(const TlvFilesRecord& record)
{
    return {record.Brightness, record.Contrast, record.Saturation, record.Exposure};
}

bool ChangesPicture(const TPictureEffectValues& effects)
{
    return ColorAdjustWanted(effects.Brightness, effects.Contrast, effects.Saturation) || effects.Exposure != 0;
}

int64_t TrimmedLength(int64_t fileLength, const TlvFilesRecord& record)
{
    const int64_t rest = std::max<int64_t>(fileLength - std::max<int64_t>(record.TrimStart, 0), 0);
    return record.TrimLength > 0 ? std::min(rest, record.TrimLength) : rest;
}

bool IsTrimmed(const TlvFilesRecord& record) { return record.TrimStart > 0 || record.TrimLength > 0; }

bool IsCropped(const TlvFilesRecord& record)
{
    return record.CropTop > 0 || record.CropBottom > 0 || record.CropLeft > 0 || record.CropRight > 0;
}

bool HasEdits(const TlvFilesRecord& record)
{
    return IsTrimmed(record) || IsCropped(record) || ChangesPicture(EffectsOf(record)) || record.ZoomChosen;
}

std::string TrimmedLengthText(const TlvFilesRecord& record)
{
    return std::to_string(TrimmedLength(int64_t{record.DurationSec} * 1000000, record) / 1000000);
}

std::string EditMarks(const TlvFilesRecord& record)
{
    std::string marks;
    if (IsTrimmed(record))
        marks += "\u2702";
    if (IsCropped(record))
        marks += "\u25E7";
    if (ChangesPicture(EffectsOf(record)))
        marks += "\u2600";
    return marks;
}

std::string EditSummary(const TlvFilesRecord& record)
{
    std::string lines;
    if (IsTrimmed(record)) {
        const int64_t start = std::max<int64_t>(record.TrimStart, 0) / 1000000;
        lines += "Trimmed: from " + FormatTimeHMS(start) +
                 (record.TrimLength > 0 ? " to " + FormatTimeHMS(start + record.TrimLength / 1000000) : " to the end") +
                 "\n";
    }
    if (IsCropped(record))
        lines += FormatText("Cropped: left %d, top %d, right %d, bottom %d pixels\n", record.CropLeft, record.CropTop,
                            record.CropRight, record.CropBottom);
    if (ChangesPicture(EffectsOf(record)))
        lines += FormatText("Effects: brightness %d, contrast %d, saturation %d, exposure %d\n", record.Brightness,
                            record.Contrast, record.Saturation, record.Exposure);
    if (!lines.empty())
        lines.pop_back();
    return lines;
}

void ResetEdits(TlvFilesRecord& record, const std::string& addZoom)
{
    TlvFilesRecord fresh;
    fresh.SourceFile = record.SourceFile;
    fresh.DestFile = record.DestFile;
    fresh.DurationSec = record.DurationSec;
    fresh.ZoomMode = addZoom;
    record = fresh;
}

bool TRunEffects::Wanted() const
{
    return std::any_of(m_PerInput.begin(), m_PerInput.end(), ChangesPicture);
}

void TRunEffects::Apply(THookInfo& info) const
{
    const int input = info.InputIndex >= 0 ? info.InputIndex : 0;
    if (!info.Bitmap || input >= static_cast<int>(m_PerInput.size()))
        return;
    const TPictureEffectValues& effects = m_PerInput[static_cast<size_t>(input)];
    std::lock_guard guard(info.Bitmap->DrawingLock());
    if (ColorAdjustWanted(effects.Brightness, effects.Contrast, effects.Saturation))
        ApplyColorAdjust(*info.Bitmap, effects.Brightness, effects.Contrast, effects.Saturation);
    if (effects.Exposure != 0)
        ApplyExposure(*info.Bitmap, static_cast<float>(effects.Exposure));
}

} // namespace tarnwick
