#pragma once

// Keeps the sound's true peak (the peak between the samples, as a player's converter makes it) at or below
// a ceiling, with a gain that falls smoothly before a peak and rises slowly after it.
#include <cstdint>
#include <cstddef>
#include <deque>
#include <vector>

namespace tarnwick {

class TPeakLimiter {
public:
    TPeakLimiter(int sampleRate, int channels, double ceilingDb);

    // Planar float samples, in place; what comes out lags what goes in by Latency() samples.
    void Process(float* const* planes, int count);
    int Latency() const { return m_Latency; }

private:
    double TruePeakOfNewest() const;
    double SmoothedGain(double required);

    int m_Channels = 0;
    double m_Ceiling = 1;
    int m_BoxHalf = 0, m_MinHalf = 0, m_Latency = 0;
    double m_ReleaseStep = 0;
    // Per channel: the last samples the interpolator reads, and the samples waiting for their gain.
    std::vector<std::vector<float>> m_History;
    std::vector<std::vector<float>> m_Delay;
    size_t m_DelayAt = 0;
    size_t m_HistoryAt = 0;
    std::vector<std::vector<double>> m_Taps; // four-times interpolation: three phases between two samples
    // The required gains' sliding minimum (index, gain; gains rising from the front), and the minima's box.
    std::deque<std::pair<int64_t, double>> m_Minima;
    std::vector<double> m_Box;
    double m_BoxSum = 0;
    size_t m_BoxAt = 0;
    int64_t m_Index = 0;
    double m_Gain = 1;
};

} // namespace tarnwick
