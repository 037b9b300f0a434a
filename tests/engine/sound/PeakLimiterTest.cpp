// The true-peak limiter: quiet sound passes untouched, loud sound keeps under the ceiling between the
// samples too, and the gain moves without steps.
#include "engine/sound/PeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tarnwick;

namespace {

constexpr int kRate = 48000;

// Runs a mono signal through in uneven pieces; the output is shifted back by the latency.
std::vector<float> Limit(std::vector<float> signal, double ceilingDb)
{
    TPeakLimiter limiter(kRate, 1, ceilingDb);
    signal.resize(signal.size() + static_cast<size_t>(limiter.Latency()), 0.0f);
    for (size_t at = 0, piece = 700; at < signal.size(); at += piece, piece = piece == 700 ? 3000 : 700) {
        float* plane = signal.data() + at;
        limiter.Process(&plane, static_cast<int>(std::min(piece, signal.size() - at)));
    }
    signal.erase(signal.begin(), signal.begin() + limiter.Latency());
    return signal;
}

// The peak of the signal as a long sinc interpolator sees it at 16 points between samples.
double TruePeakDb(const std::vector<float>& signal)
{
    double peak = 0;
    const int n = static_cast<int>(signal.size());
    for (int i = 64; i < n - 64; ++i)
        for (int step = 0; step < 16; ++step) {
            const double t = i + step / 16.0;
            double value = 0;
            for (int k = i - 63; k <= i + 64; ++k) {
                const double x = t - k;
                const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                value += signal[static_cast<size_t>(k)] * sinc * 0.5 * (1 + std::cos(std::numbers::pi * x / 65));
            }
            peak = std::max(peak, std::fabs(value));
        }
    return 20 * std::log10(peak);
}

std::vector<float> Sine(double frequency, double peakDb, double seconds, double phase = 0)
{
    std::vector<float> samples(static_cast<size_t>(seconds * kRate));
    const double amplitude = std::pow(10.0, peakDb / 20);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / kRate + phase));
    return samples;
}

} // namespace

TEST(PeakLimiter, QuietSoundComesOutAsItWentIn)
{
    const std::vector<float> quiet = Sine(440, -6, 0.5);
    EXPECT_EQ(Limit(quiet, -1), quiet);
}

TEST(PeakLimiter, LoudSoundStaysUnderTheCeilingBetweenTheSamplesToo)
{
    struct TCase {
        const char* Name;
        std::vector<float> Signal;
    };
    // A quarter of the rate at 45 degrees: every sample at 0.707 of a peak that lies between them.
    std::vector<float> burst = Sine(997, -20, 0.2);
    const std::vector<float> loud = Sine(3000, 3, 0.05);
    std::copy(loud.begin(), loud.end(), burst.begin() + kRate / 10);
    const TCase cases[] = {
        {"997 Hz at +6 dBFS", Sine(997, 6, 0.1)},
        {"between the samples", Sine(kRate / 4.0, 0, 0.1, std::numbers::pi / 4)},
        {"a burst in quiet sound", burst},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<float> limited = Limit(c.Signal, -1);
        EXPECT_LE(TruePeakDb(limited), -1.0 + 0.1);
        // Louder than the ceiling less a few dB: the limiter lowers only what it must.
        EXPECT_GT(TruePeakDb(limited), -4.0);
    }
}

TEST(PeakLimiter, TheGainRecoversAfterABurstWithoutAStep)
{
    // The burst starts and ends where the sine crosses zero: the signal itself has no step.
    std::vector<float> signal = Sine(1000, -20, 1.0);
    const std::vector<float> loud = Sine(1000, 6, 0.1);
    std::copy(loud.begin(), loud.end(), signal.begin() + kRate / 4);
    const std::vector<float> limited = Limit(signal, -1);
    // Before the burst, untouched; long after it, back to the quiet level.
    for (size_t i = 0; i < static_cast<size_t>(kRate / 4 - kRate / 100); ++i)
        ASSERT_EQ(limited[i], signal[i]) << i;
    for (size_t i = static_cast<size_t>(kRate * 0.95); i < limited.size(); ++i)
        ASSERT_NEAR(limited[i], signal[i], 0.01) << i;
    // No sample-to-sample step larger than the loud sine's own largest one.
    const double ownStep = 2 * std::sin(std::numbers::pi * 1000 / kRate) * std::pow(10.0, 6 / 20.0);
    for (size_t i = 1; i < limited.size(); ++i)
        ASSERT_LE(std::fabs(limited[i] - limited[i - 1]), ownStep) << i;
}
