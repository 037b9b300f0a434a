#include "engine/sound/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarnwick {

namespace {

constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;
constexpr double kOffset = -0.691; // makes a 997 Hz sine of 0 dBFS in one front channel read -3.01 LUFS

double Loudness(double meanSquare) { return kOffset + 10 * std::log10(meanSquare); }

} // namespace

TLoudnessMeter::TLoudnessMeter(int sampleRate, std::vector<double> weights)
{
    // The K-weighting's two stages, derived for any rate from their analogue forms.
    const double rate = sampleRate > 0 ? sampleRate : 48000;
    TBiquad shelf;
    {
        const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gain / 20), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1 + k / q + k * k;
        shelf.B0 = (vh + vb * k / q + k * k) / a0;
        shelf.B1 = 2 * (k * k - vh) / a0;
        shelf.B2 = (vh - vb * k / q + k * k) / a0;
        shelf.A1 = 2 * (k * k - 1) / a0;
        shelf.A2 = (1 - k / q + k * k) / a0;
    }
    TBiquad highPass;
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1 + k / q + k * k;
        highPass.B0 = 1, highPass.B1 = -2, highPass.B2 = 1;
        highPass.A1 = 2 * (k * k - 1) / a0;
        highPass.A2 = (1 - k / q + k * k) / a0;
    }
    for (const double weight : weights)
        m_Channels.push_back(TChannel{shelf, highPass, weight});
    m_SubBlockLength = static_cast<int>(std::lround(rate / 10));
}

void TLoudnessMeter::Add(const float* const* planes, int count)
{
    for (int i = 0; i < count;) {
        const int n = std::min(count - i, m_SubBlockLength - m_InSubBlock);
        for (size_t c = 0; c < m_Channels.size(); ++c) {
            TChannel& channel = m_Channels[c];
            if (channel.Weight == 0)
                continue;
            const float* samples = planes[c] + i;
            double sum = 0;
            for (int s = 0; s < n; ++s) {
                const double y = channel.HighPass.Run(channel.Shelf.Run(samples[s]));
                sum += y * y;
            }
            m_SubBlockSum += channel.Weight * sum;
        }
        i += n;
        m_InSubBlock += n;
        if (m_InSubBlock == m_SubBlockLength)
            EndSubBlock();
    }
    m_Samples += count;
}

void TLoudnessMeter::EndSubBlock()
{
    m_Recent[static_cast<size_t>(m_SubBlocks % 4)] = m_SubBlockSum / m_SubBlockLength;
    m_SubBlockSum = 0;
    m_InSubBlock = 0;
    // Blocks of 400 ms, each 100 ms after the one before.
    if (++m_SubBlocks >= 4)
        m_Blocks.push_back((m_Recent[0] + m_Recent[1] + m_Recent[2] + m_Recent[3]) / 4);
}

double TLoudnessMeter::Integrated() const
{
    const auto gatedMean = [this](double gate) {
        double sum = 0;
        int count = 0;
        for (const double block : m_Blocks)
            if (block > 0 && Loudness(block) > gate) {
                sum += block;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };
    const double aboveSilence = gatedMean(kAbsoluteGate);
    if (aboveSilence <= 0)
        return -std::numeric_limits<double>::infinity();
    const double gated = gatedMean(Loudness(aboveSilence) + kRelativeGate);
    return gated > 0 ? Loudness(gated) : -std::numeric_limits<double>::infinity();
}

} // namespace tarnwick
