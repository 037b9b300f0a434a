#include "app/RunEdits.h"

#include "engine/FFmpegVCL.h"
#include "engine/PictureFit.h"

#include <algorithm>
#include <mutex>

namespace tarnwick {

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
