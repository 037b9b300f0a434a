/*
 * Reads and writes a join's transitions as text on each record, where empty text means the record
 * follows the preferred transition. Each reader parses through TransitionOf, which falls back to
 * the preference it is given on empty or unparsable text; the query helpers pass a
 * default-constructed TTransition, so a record without a choice of its own shows that default's
 * kind and length. ResolveTransitions writes the final text onto every record before a run.
 */
#include "join/JoinTransitions.h"

#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "engine/common/TextRoutines.h"

namespace tarnwick {

TTransition StoredTransition(const TIniFile& settings)
{
    TTransition transition;
    // ParseTransition's result is ignored, so an unreadable value leaves the default-constructed
    // transition in place.
    ParseTransition(settings.ReadString(keys::kSettings, keys::kTransition, "none"), transition);
    return transition;
}

TTransition TransitionOf(const TlvFilesRecord& record, const TTransition& preferred)
{
    TTransition own;
    // Unparsable text is treated like no choice of its own.
    if (record.Transition.empty() || !ParseTransition(record.Transition, own))
        return preferred;
    return own;
}

void ResolveTransitions(std::vector<TlvFilesRecord>& records, const TTransition& preferred)
{
    for (size_t i = 0; i < records.size(); ++i)
        records[i].Transition = i + 1 < records.size() ? TransitionText(TransitionOf(records[i], preferred)) : "none";
}

bool HasOwnTransition(const TlvFilesRecord& record)
{
    // An explicit "none" is a choice of the record's own but does nothing, so it gives false.
    return !record.Transition.empty() && TransitionOf(record, {}).Kind != TTransitionKind::None;
}

std::string TransitionSummary(const TlvFilesRecord& record)
{
    if (record.Transition.empty())
        return {};
    const TTransition own = TransitionOf(record, {});
    if (own.Kind == TTransitionKind::None)
        return "Transition to the next file: none";
    return FormatText("Transition to the next file: %s, %g s",
                      own.Kind == TTransitionKind::Fade ? "fade through black" : "dissolve", own.Seconds);
}

TTransitionChoice TransitionChoiceOf(const TlvFilesRecord& record)
{
    // Only empty text means as-preferred; stored "none" maps to None below.
    if (record.Transition.empty())
        return TTransitionChoice::AsPreferred;
    switch (TransitionOf(record, {}).Kind) {
    case TTransitionKind::Fade:
        return TTransitionChoice::Fade;
    case TTransitionKind::Dissolve:
        return TTransitionChoice::Dissolve;
    default:
        return TTransitionChoice::None;
    }
}

void ChooseTransition(TlvFilesRecord& record, TTransitionChoice choice)
{
    // Starts from the record's own length, so switching kind keeps it; choosing None still writes
    // text, unlike AsPreferred, which clears it.
    TTransition transition{TTransitionKind::None, TransitionOf(record, {}).Seconds};
    switch (choice) {
    case TTransitionChoice::AsPreferred:
        record.Transition.clear();
        return;
    case TTransitionChoice::Fade:
        transition.Kind = TTransitionKind::Fade;
        break;
    case TTransitionChoice::Dissolve:
        transition.Kind = TTransitionKind::Dissolve;
        break;
    case TTransitionChoice::None:
        break;
    }
    record.Transition = TransitionText(transition);
}

bool ChooseTransitionLength(TlvFilesRecord& record, double seconds)
{
    TTransition own = TransitionOf(record, {});
    // A record with no transition or with none is refused, so setting a length never creates a
    // transition; lengths outside the allowed range are refused too.
    if (record.Transition.empty() || own.Kind == TTransitionKind::None || seconds < kShortestTransition ||
        seconds > kLongestTransition)
        return false;
    own.Seconds = seconds;
    record.Transition = TransitionText(own);
    return true;
}

} // namespace tarnwick
