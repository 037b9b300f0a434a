#include "engine/sound/PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarnwick {

namespace {

constexpr int kTaps = 12;      // per phase: six samples either side of the point
constexpr double kRelease = 0.1; // seconds for the gain to come most of the way back

double WindowedSinc(double t)
{
    if (std::fabs(t) >= kTaps / 2.0 + 0.5)
        return 0;
    const double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    return sinc * 0.5 * (1 + std::cos(std::numbers::pi * t / (kTaps / 2.0 + 0.5)));
}

} // namespace

TPeakLimiter::TPeakLimiter(int sampleRate, int channels, double ceilingDb)
    : m_Channels(std::max(1, channels)), m_Ceiling(std::pow(10.0, ceilingDb / 20))
{
    const double rate = sampleRate > 0 ? sampleRate : 48000;
    // The gain reaches its low within a millisecond and a half before a peak.
    m_BoxHalf = std::max(2, static_cast<int>(rate * 0.0015 / 2));
    // The minimum also spans the interpolator's reach, so that a peak found late still lowers the gain early.
    m_MinHalf = m_BoxHalf + kTaps;
    m_Latency = m_MinHalf + m_BoxHalf + kTaps / 2;
    m_ReleaseStep = 1 - std::exp(-1 / (kRelease * rate));
    m_History.assign(static_cast<size_t>(m_Channels), std::vector<float>(kTaps, 0.0f));
    m_Delay.assign(static_cast<size_t>(m_Channels), std::vector<float>(static_cast<size_t>(m_Latency), 0.0f));
    m_Box.assign(static_cast<size_t>(2 * m_BoxHalf + 1), 1.0);
    m_BoxSum = static_cast<double>(m_Box.size());
    for (int phase = 1; phase < 4; ++phase) {
        std::vector<double> taps(kTaps);
        double sum = 0;
        for (int k = 0; k < kTaps; ++k)
            sum += taps[static_cast<size_t>(k)] = WindowedSinc(phase / 4.0 - (k - (kTaps / 2 - 1)));
        for (double& tap : taps)
            tap /= sum; // a steady level stays as it is
        m_Taps.push_back(std::move(taps));
    }
}

// The largest magnitude among the middle sample of the history and the three points after it.
double TPeakLimiter::TruePeakOfNewest() const
{
    double peak = 0;
    for (const std::vector<float>& history : m_History) {
        const auto at = [&](int k) { return history[(m_HistoryAt + static_cast<size_t>(k)) % kTaps]; };
        peak = std::max(peak, static_cast<double>(std::fabs(at(kTaps / 2 - 1))));
        for (const std::vector<double>& taps : m_Taps) {
            double value = 0;
            for (int k = 0; k < kTaps; ++k)
                value += taps[static_cast<size_t>(k)] * at(k);
            peak = std::max(peak, std::fabs(value));
        }
    }
    return peak;
}

double TPeakLimiter::SmoothedGain(double required)
{
    // Sliding minimum of the required gains over 2 * MinHalf + 1 samples.
    while (!m_Minima.empty() && m_Minima.back().second >= required)
        m_Minima.pop_back();
    m_Minima.emplace_back(m_Index, required);
    while (m_Minima.front().first <= m_Index - (2 * m_MinHalf + 1))
        m_Minima.pop_front();
    // The minima's mean over the box: a gain that slopes into the peak instead of stepping.
    m_BoxSum += m_Minima.front().second - m_Box[m_BoxAt];
    m_Box[m_BoxAt] = m_Minima.front().second;
    m_BoxAt = (m_BoxAt + 1) % m_Box.size();
    const double target = std::min(1.0, m_BoxSum / static_cast<double>(m_Box.size()));
    m_Gain = target < m_Gain ? target : m_Gain + (target - m_Gain) * m_ReleaseStep;
    ++m_Index;
    return m_Gain;
}

void TPeakLimiter::Process(float* const* planes, int count)
{
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < m_Channels; ++c)
            m_History[static_cast<size_t>(c)][m_HistoryAt] = planes[c][i];
        m_HistoryAt = (m_HistoryAt + 1) % kTaps;
        const double peak = TruePeakOfNewest();
        const double gain = SmoothedGain(peak > m_Ceiling ? m_Ceiling / peak : 1.0);
        for (int c = 0; c < m_Channels; ++c) {
            float& delayed = m_Delay[static_cast<size_t>(c)][m_DelayAt];
            const float incoming = planes[c][i];
            planes[c][i] = static_cast<float>(delayed * gain);
            delayed = incoming;
        }
        m_DelayAt = (m_DelayAt + 1) % static_cast<size_t>(m_Latency);
    }
}

} // namespace tarnwick
