/*
 * Measures the loudness of each record's trimmed part, keeps the results keyed by file identity
 * and part, and turns them into a gain per input for a join. TLoudnessCache::MeasureAll measures
 * only what Find does not know yet and Store records each result; JoinSound then reads the cache
 * back, so it gives real gains only after the parts are known. TBackgroundLoudness fills the same
 * cache from a queue on one worker thread, which Add starts when none is running and Stop ends.
 * Each class guards its own state with its own mutex.
 */
#include "join/EvenLoudness.h"

#include "engine/probe/LoudnessScan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Any part measured below this level is taken as near-silence and gets no gain.
constexpr double kSilentBelow = -70.0; // LUFS: left as it is

} // namespace

bool IsLoudnessTarget(double target) { return target >= -40 && target <= -5; }

double LoudnessGain(double integrated, double target)
{
    // The negated comparison sends NaN and -HUGE_VAL (an unknown part from JoinSound) to the
    // no-gain case too; e.g. -25 LUFS with target -16 gives +9 dB, while -80 gives 0.
    if (!(integrated >= kSilentBelow))
        return 0;
    return target - integrated;
}

// Size and modification time are part of the key, so a file rewritten in place misses the old
// measurement; any filesystem error gives no key, so Find misses and Store does nothing.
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
    // KeyOf reads the filesystem before the lock is taken, so the lock covers only the map.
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
    // Clamped to at least 1 so that an empty list never divides by zero.
    const double count = static_cast<double>(std::max<size_t>(records.size(), 1));
    for (size_t i = 0; i < records.size(); ++i) {
        if (Find(records[i]))
            continue;
        // Maps this record's own 0..1 into its slice of the whole: with 4 records, half of record
        // 2 reports (2 + 0.5) / 4 = 0.625; known records skipped above still use up their slice.
        const auto part = [&](double done) { return !progress || progress((static_cast<double>(i) + done) / count); };
        const TLoudnessResult result =
            MeasureLoudness(records[i].SourceFile, records[i].TrimStart, records[i].TrimLength, part);
        // Stops at the first failure; parts measured before it stay stored.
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

void TBackgroundLoudness::Add(const std::vector<TlvFilesRecord>& records)
{
    std::lock_guard guard(m_Lock);
    for (const TlvFilesRecord& record : records)
        if (!m_Cache.Find(record))
            m_Waiting.push_back(record);
    // After Stop has joined the thread it is no longer joinable, so the next Add clears the stop
    // flag and starts a fresh worker.
    if (!m_Thread.joinable()) {
        m_Stopping = false;
        m_Thread = std::thread([this] { Work(); });
    }
    m_Changed.notify_all();
}

void TBackgroundLoudness::Stop()
{
    {
        std::lock_guard guard(m_Lock);
        m_Waiting.clear();
        m_Stopping = true;
        m_Changed.notify_all();
    }
    // Waits for a measurement already running; the worker's progress callback returns false once
    // m_Stopping is set, letting MeasureAll give up early.
    if (m_Thread.joinable())
        m_Thread.join();
}

bool TBackgroundLoudness::Busy() const
{
    std::lock_guard guard(m_Lock);
    return m_Measuring || !m_Waiting.empty();
}

void TBackgroundLoudness::Work()
{
    // Below the window, the player and a run: the measurement only saves time later.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 15);
    for (;;) {
        TlvFilesRecord record;
        {
            std::unique_lock lock(m_Lock);
            // Cleared before waiting so that Busy turns false once the queue is drained.
            m_Measuring = false;
            m_Changed.wait(lock, [this] { return m_Stopping || !m_Waiting.empty(); });
            if (m_Stopping)
                return;
            record = std::move(m_Waiting.front());
            m_Waiting.pop_front();
            // Set under the same lock as the pop, so Busy never sees an empty queue with nothing
            // marked as measuring.
            m_Measuring = true;
        }
        std::string unreadable; // Start tells it
        // The error is dropped and the record stays unknown, so a later MeasureAll measures it
        // again and reports the failure there.
        m_Cache.MeasureAll({record}, [this](double) { return !m_Stopping; }, unreadable);
    }
}

} // namespace tarnwick
