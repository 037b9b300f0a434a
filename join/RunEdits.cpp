/*
 * Works out, from a file's task record, what edits it carries (trim, crop, picture effects,
 * watermarks, fit, transition), both for the list's marks and tool tips and for the engine's input
 * edits. It also holds TRunEffects, which applies each input's effects and watermark items during
 * a join. PrepareArt must run before the engine starts: it fills m_Art so that each inner list
 * lines up with that input's WaterMarks. NarrowArea and Apply then only read that data on the
 * engine's thread. Drawing failures go into a set behind a mutex, which copies share through
 * m_Failures and which DrawingFailures reads afterwards.
 */
#include "join/RunEdits.h"

#include "catalogue/FormatCatalogue.h"
#include "core/IniFile.h"
#include "engine/common/TextRoutines.h"
#include "engine/conversion/ConversionComponent.h"
#include "engine/conversion/PictureFit.h"
#include "join/JoinTransitions.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

namespace tarnwick {

std::string ProfileZoom(const TIniFile& settings, int code)
{
    // Reads the key "parazoom" of the profile's section and falls back to "lbox" when the key is
    // missing.
    return settings.ReadString(ProfileSectionName(code), "parazoom", "lbox");
}

TInputEdits InputEditsOf(const TlvFilesRecord& record)
{
    TInputEdits edits;
    // A negative trim length or crop becomes 0, so the engine never gets a negative value.
    edits.Length = std::max<int64_t>(record.TrimLength, 0);
    edits.CropTop = std::max(record.CropTop, 0);
    edits.CropBottom = std::max(record.CropBottom, 0);
    edits.CropLeft = std::max(record.CropLeft, 0);
    edits.CropRight = std::max(record.CropRight, 0);
    edits.Fit = FitModeFromKeyword(record.ZoomMode);
    ParseTransition(record.Transition, edits.Next); // "" and anything unknown: none
    return edits;
}

TPictureEffectValues EffectsOf(const TlvFilesRecord& record)
{
    return {record.Brightness, record.Contrast, record.Saturation, record.Exposure};
}

bool ChangesPicture(const TPictureEffectValues& effects)
{
    // Exposure is tested on its own because ColorAdjustWanted only takes the other three values.
    return ColorAdjustWanted(effects.Brightness, effects.Contrast, effects.Saturation) || effects.Exposure != 0;
}

int64_t TrimmedLength(int64_t fileLength, const TlvFilesRecord& record)
{
    // All values are in microseconds. For a 60 s file with TrimStart 10 s and TrimLength 20 s,
    // rest is 50 s and the result is 20 s. With TrimLength 0 the result is 50 s. A TrimStart past
    // the end gives 0.
    const int64_t rest = std::max<int64_t>(fileLength - std::max<int64_t>(record.TrimStart, 0), 0);
    return record.TrimLength > 0 ? std::min(rest, record.TrimLength) : rest;
}

bool IsTrimmed(const TlvFilesRecord& record) { return record.TrimStart > 0 || record.TrimLength > 0; }

bool IsCropped(const TlvFilesRecord& record)
{
    return record.CropTop > 0 || record.CropBottom > 0 || record.CropLeft > 0 || record.CropRight > 0;
}

bool HasWatermarks(const TlvFilesRecord& record)
{
    return std::any_of(record.WaterMarks.begin(), record.WaterMarks.end(), ItemDrawable);
}

bool HasEdits(const TlvFilesRecord& record)
{
    // Unlike EditMarks, this also counts a chosen fit and the record's own transition.
    return IsTrimmed(record) || IsCropped(record) || ChangesPicture(EffectsOf(record)) || HasWatermarks(record) ||
           record.ZoomChosen || HasOwnTransition(record);
}

std::string TrimmedLengthText(const TlvFilesRecord& record)
{
    // DurationSec is turned into microseconds and the result is cut to whole seconds: 90 s with a
    // 30 s trim start gives "60".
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
    if (HasWatermarks(record))
        marks += "\u00A9";
    return marks;
}

std::string EditSummary(const TlvFilesRecord& record)
{
    std::string lines;
    if (IsTrimmed(record)) {
        // Start and end are each cut to whole seconds separately. A start of 1.5 s with a length
        // of 2.7 s shows 1 to 3, although the trim ends at 4.2 s.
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
    if (HasWatermarks(record))
        lines += FormatText("Watermarks: %d\n", static_cast<int>(std::count_if(record.WaterMarks.begin(),
                                                                              record.WaterMarks.end(), ItemDrawable)));
    if (const std::string transition = TransitionSummary(record); !transition.empty())
        lines += transition + "\n";
    // Drops the last newline so the tool tip does not end on an empty line.
    if (!lines.empty())
        lines.pop_back();
    return lines;
}

void ResetEdits(TlvFilesRecord& record, const std::string& addZoom)
{
    // Starting from a default record puts every edit field back to its default; only the file
    // names and the duration are carried over.
    TlvFilesRecord fresh;
    fresh.SourceFile = record.SourceFile;
    fresh.DestFile = record.DestFile;
    fresh.DurationSec = record.DurationSec;
    fresh.ZoomMode = addZoom;
    record = fresh;
}

namespace {

// The item draws something on a frame at that time within its input's part in use; an unknown time
// shows no item.
bool ItemDue(const TWmRec& item, int64_t segmentTime)
{
    // INT64_MIN stands for an unknown time.
    return segmentTime != INT64_MIN && ItemDrawable(item) && ItemShownAt(item, segmentTime);
}

} // namespace

TSegmentLook LookOf(const TlvFilesRecord& record) { return {EffectsOf(record), record.WaterMarks}; }

TRunEffects::TRunEffects(std::vector<TSegmentLook> perInput) : m_PerInput(std::move(perInput)) {}

bool TRunEffects::Wanted() const
{
    return std::any_of(m_PerInput.begin(), m_PerInput.end(), [](const TSegmentLook& look) {
        return ChangesPicture(look.Effects) ||
               std::any_of(look.WaterMarks.begin(), look.WaterMarks.end(), ItemDrawable);
    });
}

void TRunEffects::PrepareArt(TWatermarkArtist& artist)
{
    std::map<std::string, TPreparedItem> pictures;
    // Every item gets an entry, even one that cannot be drawn, so m_Art[input][i] always belongs
    // to WaterMarks[i].
    m_Art.assign(m_PerInput.size(), {});
    for (size_t input = 0; input < m_PerInput.size(); ++input)
        for (const TWmRec& item : m_PerInput[input].WaterMarks) {
            TPreparedItem prepared;
            const bool picture = item.Kind == wkImage;
            // Picture items are cached by file name. A later item naming the same file copies the
            // cached entry, sharing its art or its error, so the file is read only once.
            if (const auto known = pictures.find(item.ImageFile); picture && known != pictures.end())
                prepared = known->second;
            else if (ItemDrawable(item)) {
                auto art = std::make_shared<TWmArt>();
                // When MakeArt fails, Art stays empty and Error keeps the artist's reason.
                if (artist.MakeArt(item, *art, prepared.Error))
                    prepared.Art = std::move(art);
                // Failed pictures are cached too, so a bad file is not tried again for later
                // items.
                if (picture)
                    pictures.emplace(item.ImageFile, prepared);
            }
            m_Art[input].push_back(std::move(prepared));
        }
}

const TRunEffects::TPreparedItem* TRunEffects::PreparedItem(size_t input, size_t item) const
{
    // Gives null when PrepareArt has not run or an index is out of range; callers treat that as
    // art that could not be made.
    if (input >= m_Art.size() || item >= m_Art[input].size())
        return nullptr;
    return &m_Art[input][item];
}

void TRunEffects::NarrowArea(THookArea& area) const
{
    // A negative input index is treated as input 0.
    const size_t input = static_cast<size_t>(std::max(area.InputIndex, 0));
    if (input >= m_PerInput.size()) {
        area.Boxes.clear();
        return;
    }
    const TSegmentLook& look = m_PerInput[input];
    // Effects change every pixel, so the area stays the whole frame.
    if (ChangesPicture(look.Effects))
        return;
    const TPictureArea frame{0, 0, area.Width, area.Height};
    std::vector<TPictureArea> boxes;
    for (size_t i = 0; i < look.WaterMarks.size(); ++i) {
        const TWmRec& item = look.WaterMarks[i];
        if (!ItemDue(item, area.SegmentTime))
            continue;
        const TPreparedItem* prepared = PreparedItem(input, i);
        if (prepared == nullptr || !prepared->Art)
            return; // the whole frame: the hook raises the reason and the frame goes on as it came
        // The item's box starts at its left and top, takes the art's size and is cut to the frame.
        // On a 1920x1080 frame, 200x100 art at 1800,1000 becomes 1800,1000 to 1920,1080; art
        // wholly outside the frame gives an empty box, which is dropped.
        const TPictureArea box =
            Intersection({ItemLeft(item), ItemTop(item), ItemLeft(item) + prepared->Art->Picture.Width(),
                          ItemTop(item) + prepared->Art->Picture.Height()},
                         frame);
        if (!box.Empty())
            boxes.push_back(box);
    }
    // With no item due, Boxes ends up empty.
    area.Boxes = std::move(boxes);
}

void TRunEffects::Apply(THookInfo& info) const
{
    const size_t input = static_cast<size_t>(std::max(info.InputIndex, 0));
    // Without a bitmap or for an unknown input, the frame is left untouched.
    if (!info.Bitmap || input >= m_PerInput.size())
        return;
    const TSegmentLook& look = m_PerInput[input];
    std::vector<std::pair<const TWmRec*, const TWmArt*>> due;
    for (size_t i = 0; i < look.WaterMarks.size(); ++i) {
        const TWmRec& item = look.WaterMarks[i];
        if (!ItemDue(item, info.SegmentTime))
            continue;
        const TPreparedItem* prepared = PreparedItem(input, i);
        // Due items are collected before any drawing, so a missing art throws while the frame is
        // still unchanged.
        if (prepared == nullptr || !prepared->Art) {
            const std::string reason = prepared == nullptr ? "The watermark items were not made ready for the run"
                                                           : prepared->Error;
            {
                // The lock guards the shared set against other threads and copies; equal reasons
                // collapse into one entry.
                std::lock_guard guard(m_Failures->Lock);
                m_Failures->Reasons.insert(reason);
            }
            throw std::runtime_error(reason);
        }
        due.emplace_back(&item, prepared->Art.get());
    }
    // The bitmap's drawing lock is held for the whole effects-then-items sequence.
    std::lock_guard guard(info.Bitmap->DrawingLock());
    const TPictureEffectValues& effects = look.Effects;
    // Effects go first so the watermark items are drawn over the adjusted picture rather than
    // recoloured by it.
    if (ColorAdjustWanted(effects.Brightness, effects.Contrast, effects.Saturation))
        ApplyColorAdjust(*info.Bitmap, effects.Brightness, effects.Contrast, effects.Saturation);
    if (effects.Exposure != 0)
        ApplyExposure(*info.Bitmap, static_cast<float>(effects.Exposure));
    for (const auto& [item, art] : due)
        DrawArt(*info.Bitmap, *art, ItemLeft(*item), ItemTop(*item), ItemAlpha(*item));
}

std::string TRunEffects::DrawingFailures() const
{
    std::lock_guard guard(m_Failures->Lock);
    std::string lines;
    // The set keeps reasons sorted and unique; they are joined by newlines with none at the end.
    for (const std::string& reason : m_Failures->Reasons)
        lines += (lines.empty() ? "" : "\n") + reason;
    return lines;
}

} // namespace tarnwick
