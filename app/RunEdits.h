#pragma once

#include "app/TaskRecord.h"
#include "editing/PictureEffects.h"
#include "engine/OptionRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

class TIniFile;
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
bool HasEdits(const TlvFilesRecord& record);
// The "Trimmed Length" column: whole seconds the trim leaves of the file.
std::string TrimmedLengthText(const TlvFilesRecord& record);
// Marks for the list: "✂" trimmed, "◧" cropped, "☀" picture effects; "" for an untouched record.
std::string EditMarks(const TlvFilesRecord& record);
// One line per edit, for the row's tool tip; "" for an untouched record.
std::string EditSummary(const TlvFilesRecord& record);
// Back to what a file gets when it is added: no trim, no crop, no effects, the profile's fit.
void ResetEdits(TlvFilesRecord& record, const std::string& addZoom);

// Applies each input's own picture effects to the frames the engine's hook
// hands over; the inputs are in the join's order.
class TRunEffects {
public:
    TRunEffects() = default;
    explicit TRunEffects(std::vector<TPictureEffectValues> perInput) : m_PerInput(std::move(perInput)) {}
    // Whether any input changes its picture: only then does a run need the hook.
    bool Wanted() const;
    void Apply(THookInfo& info) const;

private:
    std::vector<TPictureEffectValues> m_PerInput;
};

} // namespace tarnwick
