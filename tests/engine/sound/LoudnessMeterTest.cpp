// The loudness meter against the cases EBU Tech 3341 gives for a meter's calibration.
#include "engine/sound/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tarnwick;

namespace {

struct TPart {
    double Seconds;
    double PeakDbfs; // the sine's peak level; below -200: silence
};

// A 1 kHz sine in every channel, in parts of given levels, fed in uneven pieces.
double Measure(int rate, const std::vector<double>& weights, const std::vector<TPart>& parts)
{
    TLoudnessMeter meter(rate, weights);
    const size_t channels = weights.size();
    std::vector<std::vector<float>> samples(channels);
    int64_t n = 0;
    for (const TPart& part : parts) {
        const double amplitude = part.PeakDbfs < -200 ? 0 : std::pow(10.0, part.PeakDbfs / 20);
        for (int64_t i = 0; i < static_cast<int64_t>(part.Seconds * rate); ++i, ++n) {
            const auto value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 1000 * n / rate));
            for (size_t c = 0; c < channels; ++c)
                samples[c].push_back(value);
        }
    }
    const size_t total = samples[0].size();
    for (size_t at = 0, piece = 1000; at < total; at += piece, piece = piece == 1000 ? 4096 : 1000) {
        std::vector<const float*> planes;
        for (auto& channel : samples)
            planes.push_back(channel.data() + at);
        meter.Add(planes.data(), static_cast<int>(std::min(piece, total - at)));
    }
    return meter.Integrated();
}

} // namespace

TEST(LoudnessMeter, ReadsTheCalibrationSignalsAsTheStandardGivesThem)
{
    const std::vector<double> stereo = {1, 1};
    struct TCase {
        const char* Name;
        int Rate;
        std::vector<double> Weights;
        std::vector<TPart> Parts;
        double Expected;
    };
    const TCase cases[] = {
        {"-23 dBFS stereo", 48000, stereo, {{20, -23}}, -23.0},
        {"-33 dBFS stereo", 48000, stereo, {{20, -33}}, -33.0},
        {"-23 dBFS at 44.1 kHz", 44100, stereo, {{20, -23}}, -23.0},
        // The relative gate leaves out the quiet ends.
        {"-36, -23, -36", 48000, stereo, {{10, -36}, {60, -23}, {10, -36}}, -23.0},
        // The absolute gate leaves out what is near silence.
        {"-72, -36, -23, -36, -72", 48000, stereo, {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}, -23.0},
        {"with silence", 48000, stereo, {{5, -300}, {20, -23}, {5, -300}}, -23.0},
        // The LFE is not heard; each surround counts 1.41 times a front channel.
        {"5.1", 48000, {1, 1, 1, 0, 1.41, 1.41}, {{20, -23}}, -23.0 + 10 * std::log10((3 + 2 * 1.41) / 2)},
        // One channel of a sine carries half its peak's power.
        {"mono", 48000, {1}, {{20, -20}}, -20.0 - 10 * std::log10(2)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NEAR(Measure(c.Rate, c.Weights, c.Parts), c.Expected, 0.1);
    }
}

TEST(LoudnessMeter, SilenceAndTooShortASoundHaveNoLoudness)
{
    EXPECT_TRUE(std::isinf(Measure(48000, {1, 1}, {{5, -300}})));
    EXPECT_TRUE(std::isinf(Measure(48000, {1, 1}, {{0.3, -20}}))) << "shorter than one 400 ms block";
    EXPECT_TRUE(std::isinf(Measure(48000, {1, 1}, {{5, -75}}))) << "below the absolute gate";
}
