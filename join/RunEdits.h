#pragma once

#include "core/TaskRecord.h"
#include "editing/PictureEffects.h"
#include "editing/Watermark.h"
#include "engine/options/OptionRecords.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tarnwick {

class TIniFile;
struct THookArea;
struct THookInfo;

// The fit a profile gives its files ("parazoom" of its section; letterbox unless the user chose otherwise).
std::string ProfileZoom(const TIniFile& settings, int code);

// What of a file a run uses and how its picture is cut and fitted, from its record.
TInputEdits InputEditsOf(const TlvFilesRecord& record);
TPictureEffectValues EffectsOf(const TlvFilesRecord& record);
// The values change the picture's colours (a new task's values do not).
bool ChangesPicture(const TPictureEffectValues& effects);
// Microseconds of a file of that length a run uses after the record's trim; 0 when nothing is left.
int64_t TrimmedLength(int64_t fileLength, const TlvFilesRecord& record);

// The record is trimmed, cropped or has picture effects.
bool IsTrimmed(const TlvFilesRecord& record);
bool IsCropped(const TlvFilesRecord& record);
// The record has a watermark item that draws something.
bool HasWatermarks(const TlvFilesRecord& record);
bool HasEdits(const TlvFilesRecord& record);
// The "Trimmed Length" column: whole seconds the trim leaves of the file.
std::string TrimmedLengthText(const TlvFilesRecord& record);
// Marks for the list: "✂" trimmed, "◧" cropped, "☀" picture effects, "©" watermarks; "" for an untouched record.
std::string EditMarks(const TlvFilesRecord& record);
// One line per edit, for the row's tool tip; "" for an untouched record.
std::string EditSummary(const TlvFilesRecord& record);
// Back to what a file gets when it is added: no trim, no crop, no effects, the profile's fit.
void ResetEdits(TlvFilesRecord& record, const std::string& addZoom);

// What a run does to the pictures of one input: its effects, then its watermark items.
struct TSegmentLook {
    TPictureEffectValues Effects;
    std::vector<TWmRec> WaterMarks;
};
TSegmentLook LookOf(const TlvFilesRecord& record);

// Applies each input's own picture effects and watermark items to the frames the engine's hook
// hands over; the inputs are in the join's order, item times count from the start of the part of
// the input in use. Copies share what the run found it could not draw.
class TRunEffects {
public:
    TRunEffects() = default;
    explicit TRunEffects(std::vector<TSegmentLook> perInput);
    // Whether any input changes its picture or has an item to draw: only then does a run need the hook.
    bool Wanted() const;
    // Renders the texts and reads the pictures once, before the run: a picture file used by several
    // items is read once. Items that cannot be made keep their reason.
    void PrepareArt(TWatermarkArtist& artist);
    // On the engine's thread, before a frame is converted for the hook: only the boxes of the items
    // due on it, or the whole frame when effects apply or an item cannot be drawn; nothing when no
    // item is due and no effect applies.
    void NarrowArea(THookArea& area) const;
    // On the engine's thread. An item due on the frame that could not be made raises its reason
    // before anything is drawn, so that the frame goes on as it came.
    void Apply(THookInfo& info) const;
    // What could not be drawn during the run, one line per reason; "" when everything was.
    std::string DrawingFailures() const;

private:
    struct TPreparedItem {
        std::shared_ptr<const TWmArt> Art;
        std::string Error;
    };
    struct TFailures {
        std::mutex Lock;
        std::set<std::string> Reasons;
    };
    const TPreparedItem* PreparedItem(size_t input, size_t item) const;

    std::vector<TSegmentLook> m_PerInput;
    std::vector<std::vector<TPreparedItem>> m_Art;
    std::shared_ptr<TFailures> m_Failures = std::make_shared<TFailures>();
};

} // namespace tarnwick
