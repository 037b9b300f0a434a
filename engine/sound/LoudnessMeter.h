#pragma once

// Integrated loudness as EBU R128 measures it (ITU-R BS.1770): K-weighted mean square over 400 ms
// blocks, gated at -70 LUFS and 10 LU below the mean of the blocks above that.
#include <array>
#include <cstdint>
#include <vector>

namespace tarnwick {

class TLoudnessMeter {
public:
    // weights: one per channel, 1 for front channels, 1.41 for surrounds, 0 for the LFE.
    TLoudnessMeter(int sampleRate, std::vector<double> weights);

    // Planar float samples, one pointer per channel.
    void Add(const float* const* planes, int count);
    // LUFS; -infinity when nothing lies above the absolute gate (silence).
    double Integrated() const;
    int64_t Samples() const { return m_Samples; }

private:
    struct TBiquad {
        double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
        double Z1 = 0, Z2 = 0;
        double Run(double x)
        {
            const double y = B0 * x + Z1;
            Z1 = B1 * x - A1 * y + Z2;
            Z2 = B2 * x - A2 * y;
            return y;
        }
    };
    struct TChannel {
        TBiquad Shelf, HighPass;
        double Weight = 1;
    };
    void EndSubBlock();

    std::vector<TChannel> m_Channels;
    int m_SubBlockLength = 0; // samples in 100 ms
    int m_InSubBlock = 0;
    double m_SubBlockSum = 0; // weighted sum of squares in the current 100 ms
    std::array<double, 4> m_Recent{}; // the last four 100 ms sums: one 400 ms block
    int m_SubBlocks = 0;
    std::vector<double> m_Blocks; // mean square of each 400 ms block
    int64_t m_Samples = 0;
};

} // namespace tarnwick
