#pragma once

// Measures a file's integrated loudness, over the part of it a join uses.
#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

struct TLoudnessResult {
    bool Measured = false; // false: the file could not be read (Error says why) or the scan was stopped
    double Integrated = 0; // LUFS; -infinity for silence or a file without sound
    std::string Error;
};

// The sound from startUs for lengthUs (0: to the end). progress, when given, hears 0..1 now and then and
// stops the scan by returning false.
TLoudnessResult MeasureLoudness(const std::string& file, int64_t startUs, int64_t lengthUs,
                                const std::function<bool(double)>& progress = {});

} // namespace tarnwick
