#include "join/SizeLimit.h"

#include "engine/common/TextRoutines.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarnwick {

namespace {

constexpr double kAim = 0.975;          // x264's second pass lands within a percent or two of its rate
constexpr double kLowestFit = 0.95;
constexpr double kSpentLittle = 0.8;
constexpr double kGoodBitsPerPixel = 0.05;
constexpr double kWatchableBitsPerPixel = 0.03;
constexpr int kWatchableLines = 360;
constexpr int kLowestAudio = 16000, kMonoBelow = 64000;

// The steps a picture goes down when its rate is too small for it: lines, then frames per second.
struct TStep {
    int Lines;
    double MaxFrameRate;
};
constexpr TStep kSteps[] = {{2160, 1000}, {1440, 1000}, {1080, 1000}, {720, 1000}, {540, 1000}, {480, 1000},
                            {360, 1000},  {240, 1000},  {240, 15},    {180, 15},   {144, 10}};

int Even(double value) { return std::max(2, static_cast<int>(std::lround(value / 2)) * 2); }

double Seconds(int64_t us) { return static_cast<double>(us) / 1e6; }

// Video bit/s left when the sound takes its share of what the length leaves, at most the players' limit.
int VideoRateLeft(const TSizeLimitRequest& request, int64_t targetBytes, double frameRate, int sampleRate,
                  int audioBitRate)
{
    const double bits =
        (static_cast<double>(targetBytes) - ContainerOverheadBytes(request.LengthUs, frameRate, sampleRate)) * 8;
    const double rate = bits / std::max(0.1, Seconds(request.LengthUs)) - audioBitRate;
    return static_cast<int>(std::clamp(rate, -1.0, static_cast<double>(request.MaxVideoBitRate)));
}

// The sound's rate: the profile's, less when the whole rate is small (a fifth of it, never below 16 kbit/s).
int AudioRateFor(int profileRate, double totalRate)
{
    if (profileRate <= 0)
        return 0;
    return std::min(profileRate, std::max(kLowestAudio, static_cast<int>(totalRate / 5 / 1000) * 1000));
}

} // namespace

int64_t ContainerOverheadBytes(int64_t lengthUs, double frameRate, int sampleRate)
{
    // Sizes, times and composition offsets per picture; a size per sound packet; headers.
    const double frames = Seconds(lengthUs) * frameRate;
    const double packets = sampleRate > 0 ? Seconds(lengthUs) * sampleRate / 1024 : 0;
    return static_cast<int64_t>(16000 + frames * 12 + packets * 6);
}

namespace {

void UseStep(const TSizeLimitRequest& request, const TStep& step, bool portrait, double shape, TSizeLimitPlan& plan)
{
    plan.FrameRate = std::min(request.FrameRate, step.MaxFrameRate);
    plan.Width = portrait ? step.Lines : Even(step.Lines * shape);
    plan.Height = portrait ? Even(step.Lines / shape) : step.Lines;
    plan.VideoBitRate = VideoRateLeft(request, plan.TargetBytes, plan.FrameRate, plan.SampleRate, plan.AudioBitRate);
}

double BitsPerPixel(const TSizeLimitPlan& plan)
{
    return plan.VideoBitRate / (static_cast<double>(plan.Width) * plan.Height * plan.FrameRate);
}

// The plan without the watchable length.
TSizeLimitPlan PlanPicture(const TSizeLimitRequest& request)
{
    TSizeLimitPlan plan;
    plan.TargetBytes = static_cast<int64_t>(static_cast<double>(request.LimitBytes) * kAim);
    const double length = std::max(0.1, Seconds(request.LengthUs));
    const double totalRate = static_cast<double>(plan.TargetBytes) * 8 / length;
    plan.AudioBitRate = AudioRateFor(request.AudioBitRate, totalRate);
    plan.AudioChannels = plan.AudioBitRate >= kMonoBelow ? 2 : 1;
    plan.SampleRate = plan.AudioBitRate >= kMonoBelow ? 48000 : 24000;
    const double shape = request.Height > 0 ? static_cast<double>(request.Width) / request.Height : 16.0 / 9;
    const bool portrait = shape < 1;
    const int profileLines = portrait ? request.Width : request.Height;
    const int watchableLines = std::min(kWatchableLines, profileLines);

    // The profile's picture, then smaller steps. A picture of 360 lines or more at the full rate that
    // carries a good picture is taken first, else the largest such one still watchable; below that, the
    // first small step that carries a good picture, else the smallest.
    std::vector<TStep> steps = {{profileLines, 1000}};
    for (const TStep& step : kSteps)
        if (step.Lines < profileLines)
            steps.push_back(step);
    const TStep* watchable = nullptr;
    const TStep* small = nullptr;
    for (const TStep& step : steps) {
        UseStep(request, step, portrait, shape, plan);
        const bool large = step.Lines >= watchableLines && plan.FrameRate >= request.FrameRate;
        if (large && BitsPerPixel(plan) >= kGoodBitsPerPixel)
            return plan;
        if (large && !watchable && BitsPerPixel(plan) >= kWatchableBitsPerPixel)
            watchable = &step;
        if (!large && !small && BitsPerPixel(plan) >= kGoodBitsPerPixel)
            small = &step;
    }
    UseStep(request, watchable ? *watchable : small ? *small : steps.back(), portrait, shape, plan);
    plan.Watchable = watchable != nullptr;
    plan.Fits = plan.VideoBitRate > 0;
    return plan;
}

void CountOtherBytes(const TSizeLimitRequest& request, TSizeLimitPlan& plan)
{
    plan.OtherBytes = ContainerOverheadBytes(request.LengthUs, plan.FrameRate, plan.SampleRate) +
                      static_cast<int64_t>(Seconds(request.LengthUs) * plan.AudioBitRate / 8);
}

} // namespace

TSizeLimitPlan PlanSizeLimit(const TSizeLimitRequest& request)
{
    TSizeLimitPlan plan = PlanPicture(request);
    CountOtherBytes(request, plan);
    plan.WatchableLengthUs = request.LengthUs;
    if (plan.Watchable)
        return plan;
    // The longest length still watchable: shorter joins only get better.
    int64_t low = 0, high = request.LengthUs;
    TSizeLimitRequest shorter = request;
    while (high - low > 1000000) {
        shorter.LengthUs = (low + high) / 2;
        (PlanPicture(shorter).Watchable ? low : high) = shorter.LengthUs;
    }
    plan.WatchableLengthUs = low;
    return plan;
}

bool FitsSizeLimit(int64_t limitBytes, int64_t writtenBytes)
{
    return writtenBytes <= limitBytes && static_cast<double>(writtenBytes) >= static_cast<double>(limitBytes) * kLowestFit;
}

int CorrectedVideoBitRate(int64_t limitBytes, int64_t writtenBytes, int videoBitRate, int64_t otherBytes,
                          int maxVideoBitRate)
{
    // Far below the limit the picture needed no more than it took: more bits would go unspent.
    const bool spentLittle = static_cast<double>(writtenBytes) < static_cast<double>(limitBytes) * kSpentLittle;
    if (FitsSizeLimit(limitBytes, writtenBytes) || writtenBytes <= 0 || spentLittle)
        return 0;
    const double wanted = static_cast<double>(limitBytes) * kAim - static_cast<double>(otherBytes);
    // What the video took, at least a tenth of the file: the estimate of the rest is only a plan.
    const double written = std::max(static_cast<double>(writtenBytes) - static_cast<double>(otherBytes),
                                    static_cast<double>(writtenBytes) / 10);
    const int corrected = std::clamp(static_cast<int>(videoBitRate * std::max(0.0, wanted) / written), 1000,
                                     maxVideoBitRate);
    return std::abs(corrected - videoBitRate) > videoBitRate / 100 ? corrected : 0;
}

bool FitsBetter(int64_t limitBytes, int64_t candidateBytes, int64_t currentBytes)
{
    const auto rank = [limitBytes](int64_t bytes) {
        return FitsSizeLimit(limitBytes, bytes) ? 2 : bytes <= limitBytes ? 1 : 0;
    };
    if (rank(candidateBytes) != rank(currentBytes))
        return rank(candidateBytes) > rank(currentBytes);
    // Two under the limit: the larger holds the better picture; two over it: the smaller is nearer.
    return rank(candidateBytes) == 0 ? candidateBytes < currentBytes : candidateBytes > currentBytes;
}

std::string SizeLimitWarning(const TSizeLimitRequest& request, const TSizeLimitPlan& plan)
{
    if (plan.Watchable)
        return {};
    const auto minutes = [](int64_t us) {
        const int64_t seconds = us / 1000000;
        return FormatText("%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    };
    const std::string limit = FormatText("%g MB", static_cast<double>(request.LimitBytes) / 1e6);
    if (!plan.Fits)
        return "The join is " + minutes(request.LengthUs) + " long: it cannot fit in " + limit +
               ". Up to " + minutes(plan.WatchableLengthUs) + " fits with a watchable picture.";
    return "The join is " + minutes(request.LengthUs) + " long: in " + limit + " its picture would be poor (" +
           FormatText("%dx%d at %g frames per second", plan.Width, plan.Height, plan.FrameRate) + "). Up to " +
           minutes(plan.WatchableLengthUs) + " fits with a watchable picture.";
}

} // namespace tarnwick
