// Planning a join into a size limit: rates, the picture that stays watchable, and the warning.
#include "join/SizeLimit.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

constexpr int64_t kSecond = 1000000;

TSizeLimitRequest Request(double megabytes, int64_t seconds, int width = 1280, int height = 720)
{
    TSizeLimitRequest request;
    request.LimitBytes = static_cast<int64_t>(megabytes * 1e6);
    request.LengthUs = seconds * kSecond;
    request.Width = width, request.Height = height, request.FrameRate = 30, request.AudioBitRate = 128000;
    return request;
}

// What the plan's streams and container come to, in bytes.
double PlannedBytes(const TSizeLimitRequest& request, const TSizeLimitPlan& plan)
{
    return (plan.VideoBitRate + plan.AudioBitRate) * (static_cast<double>(request.LengthUs) / kSecond) / 8 +
           static_cast<double>(ContainerOverheadBytes(request.LengthUs, plan.FrameRate, plan.SampleRate));
}

} // namespace

TEST(SizeLimit, PlansFillTheLimitAndKeepThePictureWatchableWhileTheyCan)
{
    const struct {
        double Megabytes;
        int64_t Seconds;
        int Width, Height;
        bool Watchable;
    } cases[] = {
        {8, 10, 1280, 720, true},     // a short clip keeps the profile's picture
        {25, 180, 1280, 720, true},   // three minutes: a smaller picture, still good
        {8, 180, 1280, 720, true},    // three minutes in 8 MB: 360 lines
        {25, 1800, 1280, 720, false}, // half an hour: only a poor picture fits
        {8, 1800, 1280, 720, false},
        {50, 60, 1080, 1920, true},   // a portrait clip stays portrait
    };
    for (const auto& c : cases) {
        const TSizeLimitRequest request = Request(c.Megabytes, c.Seconds, c.Width, c.Height);
        const TSizeLimitPlan plan = PlanSizeLimit(request);
        SCOPED_TRACE(std::to_string(c.Megabytes) + " MB, " + std::to_string(c.Seconds) + " s");
        EXPECT_TRUE(plan.Fits);
        EXPECT_EQ(plan.Watchable, c.Watchable);
        EXPECT_NEAR(PlannedBytes(request, plan), 0.975 * request.LimitBytes, 0.001 * request.LimitBytes);
        EXPECT_LE(plan.Width, c.Width);
        EXPECT_LE(plan.Height, c.Height);
        EXPECT_EQ(plan.Width % 2 + plan.Height % 2, 0);
        EXPECT_EQ(plan.Width > plan.Height, c.Width > c.Height);
        EXPECT_GT(plan.AudioBitRate, 0);
        EXPECT_LE(plan.AudioBitRate, 128000);
        EXPECT_EQ(SizeLimitWarning(request, plan).empty(), c.Watchable);
    }
    EXPECT_EQ(PlanSizeLimit(Request(8, 10)).Width, 1280);
    EXPECT_EQ(PlanSizeLimit(Request(8, 10)).AudioBitRate, 128000);
}

TEST(SizeLimit, TheLengthToldAsFittingDoesFit)
{
    const TSizeLimitRequest request = Request(8, 1800);
    const TSizeLimitPlan plan = PlanSizeLimit(request);
    EXPECT_EQ(SizeLimitWarning(request, plan).rfind("The join is 30:00 long: in 8 MB its picture would be poor (", 0), 0u)
        << SizeLimitWarning(request, plan);
    ASSERT_GT(plan.WatchableLengthUs, 30 * kSecond);
    TSizeLimitRequest shorter = request;
    shorter.LengthUs = plan.WatchableLengthUs;
    EXPECT_TRUE(PlanSizeLimit(shorter).Watchable);
    shorter.LengthUs = plan.WatchableLengthUs * 11 / 10;
    EXPECT_FALSE(PlanSizeLimit(shorter).Watchable);
}

TEST(SizeLimit, ALimitTooSmallForTheSoundAloneDoesNotFit)
{
    const TSizeLimitRequest request = Request(1, 3600);
    const TSizeLimitPlan plan = PlanSizeLimit(request);
    EXPECT_FALSE(plan.Fits);
    EXPECT_EQ(SizeLimitWarning(request, plan).rfind("The join is 60:00 long: it cannot fit in 1 MB.", 0), 0u);
}

TEST(SizeLimit, AShortJoinInALargeLimitStaysWithinWhatPlayersDecode)
{
    const TSizeLimitRequest request = Request(500, 2);
    const TSizeLimitPlan plan = PlanSizeLimit(request);
    EXPECT_EQ(plan.VideoBitRate, request.MaxVideoBitRate);
    EXPECT_TRUE(plan.Watchable);
    EXPECT_EQ(plan.Width, 1280);
    EXPECT_LT(PlannedBytes(request, plan), 0.95 * request.LimitBytes);
}

// A pass that missed: the next rate scales the video's share by the miss, and stays put where it cannot help.
TEST(SizeLimit, AMissedPassIsCorrectedByItsVideosShare)
{
    constexpr int64_t kLimit = 8000000, kOther = 1000000;
    constexpr int kRate = 4000000, kMax = 50000000;
    struct TCase {
        int64_t Written;
        int Expected; // 0: no correction
    };
    const TCase cases[] = {
        {7800000, 0},                                         // within 95..100 %
        {9960000, static_cast<int>(kRate * 6800000.0 / 8960000)}, // over: the video shrinks by its own miss
        {7000000, static_cast<int>(kRate * 6800000.0 / 6000000)}, // under: it grows
        {6000000, 0},                                         // far under: the picture needed no more
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Written);
        EXPECT_NEAR(CorrectedVideoBitRate(kLimit, c.Written, kRate, kOther, kMax), c.Expected, 1);
    }
    // At the players' ceiling an undersized file cannot grow.
    EXPECT_EQ(CorrectedVideoBitRate(kLimit, 7000000, kMax, kOther, kMax), 0);
    // A plan whose other streams took more than planned still gives a rate that shrinks the file.
    const int shrunk = CorrectedVideoBitRate(kLimit, 9000000, kRate, 8500000, kMax);
    EXPECT_GT(shrunk, 0);
    EXPECT_LT(shrunk, kRate);
}

TEST(SizeLimit, TheBetterFitIsWithinTheRangeElseUnderTheLimitElseNearer)
{
    constexpr int64_t kLimit = 8000000;
    EXPECT_TRUE(FitsBetter(kLimit, 7800000, 8100000));  // within beats over
    EXPECT_TRUE(FitsBetter(kLimit, 7800000, 7000000));  // within beats under
    EXPECT_TRUE(FitsBetter(kLimit, 7000000, 8100000));  // under beats over
    EXPECT_TRUE(FitsBetter(kLimit, 7500000, 7000000));  // two under: the larger
    EXPECT_TRUE(FitsBetter(kLimit, 8100000, 9000000));  // two over: the smaller
    EXPECT_FALSE(FitsBetter(kLimit, 9000000, 8100000));
    EXPECT_FALSE(FitsBetter(kLimit, 8100000, 7000000));
}
