/*
 * Parses, prints and measures transitions between joined files, with lengths in seconds turned
 * into microseconds. ParseTransition reads "kind" or "kind:seconds" text of the form
 * TransitionText writes back. TransitionOverlap is the time a dissolve removes from the joined
 * total, and TransitionShare is the time a transition takes from each file beside it; JoinedLength
 * and TransitionRefusal build on these.
 */
#include "engine/options/Transitions.h"

#include "engine/common/TextRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarnwick {

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;

const char* KindName(TTransitionKind kind)
{
    switch (kind) {
    case TTransitionKind::Fade:
        return "fade";
    case TTransitionKind::Dissolve:
        return "dissolve";
    default:
        return "none";
    }
}

} // namespace

bool ParseTransition(const std::string& text, TTransition& transition)
{
    // With no colon, find returns npos and name is the whole text.
    const std::string name = text.substr(0, text.find(':'));
    TTransition parsed;
    // Only a bare "none" resets; "none:2" reaches the else below and is refused.
    if (name == "none" && name.size() == text.size()) {
        transition = parsed;
        return true;
    }
    if (name == "fade")
        parsed.Kind = TTransitionKind::Fade;
    else if (name == "dissolve")
        parsed.Kind = TTransitionKind::Dissolve;
    else
        return false;
    // Without a colon, Seconds keeps the default from TTransition, which still meets the range
    // check.
    if (name.size() < text.size()) {
        const std::string length = text.substr(name.size() + 1);
        char* end = nullptr;
        parsed.Seconds = std::strtod(length.c_str(), &end);
        // The whole remainder must parse: "fade:2s" stops at 's', and "inf" or "nan" are not
        // finite.
        if (length.empty() || end != length.c_str() + length.size() || !std::isfinite(parsed.Seconds))
            return false;
    }
    if (parsed.Seconds < kShortestTransition || parsed.Seconds > kLongestTransition)
        return false;
    transition = parsed;
    return true;
}

std::string TransitionText(const TTransition& transition)
{
    if (transition.Kind == TTransitionKind::None)
        return "none";
    return FormatText("%s:%g", KindName(transition.Kind), transition.Seconds);
}

int64_t TransitionOverlap(const TTransition& transition)
{
    return transition.Kind == TTransitionKind::Dissolve ? std::llround(transition.Seconds * kMicrosecondsPerSecond)
                                                        : 0;
}

int64_t TransitionShare(const TTransition& transition)
{
    switch (transition.Kind) {
    case TTransitionKind::Dissolve:
        return TransitionOverlap(transition);
    case TTransitionKind::Fade:
        // A fade takes half its length from each side, so fade:1 gives 500000.
        return std::llround(transition.Seconds * kMicrosecondsPerSecond / 2);
    default:
        return 0;
    }
}

int64_t JoinedLength(const std::vector<int64_t>& lengths, const std::vector<TTransition>& transitions)
{
    int64_t sum = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        sum += std::max<int64_t>(lengths[i], 0);
        // transitions[i] joins file i to file i+1; missing entries add no overlap, and negative
        // lengths count as zero.
        if (i + 1 < lengths.size() && i < transitions.size())
            sum -= TransitionOverlap(transitions[i]);
    }
    return std::max<int64_t>(sum, 0);
}

std::string TransitionRefusal(const std::string& name, int64_t usedLength, const TTransition& before,
                              const TTransition& after)
{
    const int64_t needed = TransitionShare(before) + TransitionShare(after);
    // An empty string means no refusal, e.g. dissolve:1 before and fade:2 after need 1000000 +
    // 1000000.
    if (usedLength < 0 || usedLength >= needed)
        return {};
    return FormatText("%s lasts %.2f s, shorter than its transitions to the files beside it (%.2f s).", name.c_str(),
                      static_cast<double>(usedLength) / kMicrosecondsPerSecond,
                      static_cast<double>(needed) / kMicrosecondsPerSecond);
}

} // namespace tarnwick
