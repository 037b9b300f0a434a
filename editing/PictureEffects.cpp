#include "editing/PictureEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>

namespace tarnwick {

namespace {

using TLevelTable = std::array<uint8_t, 256>;

// Round half to even (the default rounding mode), clamped to a level.
uint8_t RoundToLevel(long double value)
{
    const long double rounded = std::nearbyint(value);
    if (!(rounded > 0))
        return 0;
    return rounded > 255 ? 255 : static_cast<uint8_t>(rounded);
}

// Round half to even into a 64-bit integer. Anything beyond 2^40 saturates a
// level anyway, so clamping there keeps the products below in range.
int64_t RoundToInt64(long double value)
{
    constexpr long double kLimit = 1099511627776.0L;
    const long double rounded = std::nearbyint(value);
    if (std::isnan(rounded))
        return 0;
    return static_cast<int64_t>(std::clamp(rounded, -kLimit, kLimit));
}

TLevelTable ContrastTable(int32_t contrast)
{
    if (contrast == 100)
        contrast = 99; // the factor would divide by cos(pi/2)
    const long double c = contrast;
    // The darkening side uses the five-digit constant, not pi/200.
    const long double factor = contrast > 0 ? 1.0L / std::cos(c * 0.015707963267948967L) : std::cos(c * 0.015708L);
    TLevelTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = RoundToLevel(static_cast<long double>(i - 170) * factor + 170);
    return table;
}

// Brightness first, then contrast through it.
TLevelTable BrightnessContrastTable(int32_t brightness, int32_t contrast)
{
    const TLevelTable contrastTable = ContrastTable(contrast);
    TLevelTable table;
    for (int i = 0; i < 256; ++i) {
        const int64_t q = (static_cast<int64_t>(brightness) * (i - 1) + 256) / 256; // truncates toward zero
        table[i] = contrastTable[static_cast<size_t>(std::clamp<int64_t>(q, 0, 255))];
    }
    return table;
}

TLevelTable ExposureTable(float exposure)
{
    const long double x = exposure;
    TLevelTable table;
    for (int i = 0; i < 256; ++i) {
        const long double t = std::exp((static_cast<long double>(i) / -128.0L) * (x / 128.0L));
        const int64_t e = RoundToInt64((1 - t) * 256);
        const int64_t level = x >= 0 ? i + ((e * (255 - i)) >> 8) : i - (((-e) * (255 - i)) >> 8);
        table[i] = static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 255));
    }
    return table;
}

// Splits the rows between this thread and one more when the picture is large
// enough to repay starting a thread; falls back to one thread when none can
// be started. work(first, last) handles rows first..last-1 and must not throw.
template <typename TWork>
void ForRowRanges(const TBitmap24& bitmap, TWork&& work)
{
    constexpr int64_t kSplitPixels = 1 << 17;
    const int height = bitmap.Height();
    if (static_cast<int64_t>(bitmap.Width()) * height < kSplitPixels || height < 2 ||
        std::thread::hardware_concurrency() < 2) {
        work(0, height);
        return;
    }
    const int middle = height / 2;
    std::thread helper;
    try {
        helper = std::thread([&work, middle, height] { work(middle, height); });
    } catch (const std::system_error&) {
        work(0, height);
        return;
    }
    work(0, middle);
    helper.join();
}

} // namespace

void ApplyColorAdjust(TBitmap24& bitmap, int32_t brightness, int32_t contrast, int32_t saturation)
{
    const int width = bitmap.Width(), height = bitmap.Height();
    if (width <= 0 || height <= 0)
        return;
    const TLevelTable levels = BrightnessContrastTable(brightness, contrast);

    // W[x]: a channel's weight around the pixel's mean.
    std::array<int32_t, 256> weight;
    for (uint32_t j = 0; j < 256; ++j)
        weight[j] = static_cast<uint16_t>(((j + 1) * static_cast<uint32_t>(saturation)) >> 8);

    // The whole per-channel step folded into one table by mean and channel
    // level: T[clamp(mean - W[mean] + W[x])]. 64 KiB, so it lives on the heap;
    // building it costs far less than one large frame.
    const auto byMean = std::make_unique_for_overwrite<uint8_t[]>(256 * 256);
    for (size_t mean = 0; mean < 256; ++mean) {
        const int32_t base = static_cast<int32_t>(mean) - weight[mean];
        uint8_t* const row = byMean.get() + mean * 256;
        for (size_t x = 0; x < 256; ++x)
            row[x] = levels[static_cast<size_t>(std::clamp(base + weight[x], 0, 255))];
    }
    // Channel sum (0..765) to the start of its mean's row.
    std::array<uint32_t, 768> rowOfSum;
    for (uint32_t sum = 0; sum < 768; ++sum)
        rowOfSum[sum] = sum / 3 * 256;

    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const uint8_t* const table = byMean.get();
    ForRowRanges(bitmap, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            uint8_t* p = bitmap.Row(y);
            uint8_t* const end = p + rowBytes;
            for (; p != end; p += 3) {
                const uint32_t blue = p[0], green = p[1], red = p[2];
                const uint8_t* const row = table + rowOfSum[blue + green + red];
                p[0] = row[blue];
                p[1] = row[green];
                p[2] = row[red];
            }
        }
    });
}

void ApplyExposure(TBitmap24& bitmap, float exposure)
{
    const int width = bitmap.Width(), height = bitmap.Height();
    if (width <= 0 || height <= 0)
        return;
    const TLevelTable table = ExposureTable(exposure);
    bool identity = true;
    for (int i = 0; i < 256; ++i)
        identity = identity && table[static_cast<size_t>(i)] == i;
    if (identity) // exposure 0, which the preview passes whenever only the colours differ
        return;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    ForRowRanges(bitmap, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            uint8_t* const row = bitmap.Row(y);
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = table[row[i]];
        }
    });
}

} // namespace tarnwick
