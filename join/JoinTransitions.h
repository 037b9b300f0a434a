#pragma once

// Transitions between the files of a join: the preference for every join, and a join's own choice on the
// file before it ("Transition to next").
#include "core/TaskRecord.h"
#include "engine/options/Transitions.h"

#include <string>
#include <vector>

namespace tarnwick {

class TIniFile;

// The stored preference; none when missing or unreadable.
TTransition StoredTransition(const TIniFile& settings);
// The transition a join's record leads into the next file with: its own, else the preferred one.
TTransition TransitionOf(const TlvFilesRecord& record, const TTransition& preferred);
// Before a run: every record names its transition, the last one none (it leads nowhere).
void ResolveTransitions(std::vector<TlvFilesRecord>& records, const TTransition& preferred);
// The record sets a transition that does something (not "as preferred", not none).
bool HasOwnTransition(const TlvFilesRecord& record);
// "Transition to the next file: dissolve, 1.5 s"; "" when the record leaves it to the preferences.
std::string TransitionSummary(const TlvFilesRecord& record);

// The choices of the list's "Transition to next" menu.
enum class TTransitionChoice { AsPreferred, None, Fade, Dissolve };
TTransitionChoice TransitionChoiceOf(const TlvFilesRecord& record);
// A kind keeps the record's length (1 s when it has none).
void ChooseTransition(TlvFilesRecord& record, TTransitionChoice choice);
// Only a fade or a dissolve of the record's own takes a length; false when it has none.
bool ChooseTransitionLength(TlvFilesRecord& record, double seconds);
// The lengths the menu offers, in seconds.
inline constexpr double kTransitionLengths[] = {0.5, 1.0, 1.5, 2.0, 3.0};

} // namespace tarnwick
