#pragma once

// What happens between two files of a join: nothing, a fade through black, or a dissolve.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

enum class TTransitionKind { None, Fade, Dissolve };

struct TTransition {
    TTransitionKind Kind = TTransitionKind::None;
    double Seconds = 1.0;
    bool operator==(const TTransition&) const = default;
};

inline constexpr double kShortestTransition = 0.5, kLongestTransition = 3.0; // seconds

// "none", "fade:1", "dissolve:1.5" (a kind alone takes one second); false for anything else or a length
// outside 0.5..3 s.
bool ParseTransition(const std::string& text, TTransition& transition);
// The text ParseTransition reads back.
std::string TransitionText(const TTransition& transition);

// Microseconds by which a dissolve overlaps the two files; 0 for the others.
int64_t TransitionOverlap(const TTransition& transition);
// Microseconds of each of the two files the transition takes: a dissolve its whole length, a fade half of it.
int64_t TransitionShare(const TTransition& transition);
// The joined length of parts of these lengths (microseconds; unknown ones below 0 count as 0), each followed by
// its transition to the next (the last one's is not used).
int64_t JoinedLength(const std::vector<int64_t>& lengths, const std::vector<TTransition>& transitions);
// Why a file of that used length cannot take the transitions before and after it; empty when it can or its length
// is unknown (below 0).
std::string TransitionRefusal(const std::string& name, int64_t usedLength, const TTransition& before,
                              const TTransition& after);

} // namespace tarnwick
