#include "app/EvenLoudness.h"

#include "engine/probe/LoudnessScan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tarnwick {

namespace {

constexpr double kSilentBelow = -70.0; // LUFS: left as it is

} // namespace

bool IsLoudnessTarget(double target) { return target >= -40 && target <= -5; }

double LoudnessGain(double integrated, double target)
{
    if (!(integrated >= kSilentBelow))
        return 0;
    return target - integrated;
}

std::optional<TLoudnessCache::TKey> TLoudnessCache::KeyOf(const TlvFilesRecord& record)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(record.SourceFile, error);
    if (error)
        return std::nullopt;
    const auto changed = std::filesystem::last_write_time(record.SourceFile, error);
    if (error)
        return std::nullopt;
    return TKey{record.SourceFile, size, static_cast<int64_t>(changed.time_since_epoch().count()), record.TrimStart,
                record.TrimLength};
}

std::optional<double> TLoudnessCache::Find(const TlvFilesRecord& record) const
{
    const std::optional<TKey> key = KeyOf(record);
    std::lock_guard guard(m_Lock);
    if (!key)
        return std::nullopt;
    const auto found = m_Known.find(*key);
    return found == m_Known.end() ? std::nullopt : std::optional(found->second);
}

void TLoudnessCache::Store(const TlvFilesRecord& record, double integrated)
{
    if (const std::optional<TKey> key = KeyOf(record)) {
        std::lock_guard guard(m_Lock);
        m_Known[*key] = integrated;
    }
}

bool TLoudnessCache::MeasureAll(const std::vector<TlvFilesRecord>& records,
                                const std::function<bool(double)>& progress, std::string& error)
{
    const double count = static_cast<double>(std::max<size_t>(records.size(), 1));
    for (size_t i = 0; i < records.size(); ++i) {
        if (Find(records[i]))
            continue;
        const auto part = [&](double done) { return !progress || progress((static_cast<double>(i) + done) / count); };
        const TLoudnessResult result =
            MeasureLoudness(records[i].SourceFile, records[i].TrimStart, records[i].TrimLength, part);
        if (!result.Measured) {
            error = result.Error;
            return false;
        }
        Store(records[i], result.Integrated);
    }
    return !progress || progress(1.0);
}

TJoinSound TLoudnessCache::JoinSound(const std::vector<TlvFilesRecord>& records, double target) const
{
    TJoinSound sound;
    sound.TruePeakCeiling = kLoudnessPeakCeiling;
    for (const TlvFilesRecord& record : records)
        sound.Gains.push_back(LoudnessGain(Find(record).value_or(-HUGE_VAL), target));
    return sound;
}

} // namespace tarnwick
