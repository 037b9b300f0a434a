#pragma once

// Joins whose files sound equally loud: each file's part in use is measured (EBU R128) and raised or
// lowered to a target, with a limiter keeping the peaks under a ceiling.
#include "core/TaskRecord.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace tarnwick {

inline constexpr int kDefaultLoudnessTarget = -16; // LUFS; -23 (broadcast) and -14 (music services) are offered
inline constexpr double kLoudnessPeakCeiling = -1.0; // dBTP

// A target the user may choose: from -40 to -5 LUFS.
bool IsLoudnessTarget(double target);
// The gain in dB that brings a part measured at integrated LUFS to the target; 0 for near-silence.
double LoudnessGain(double integrated, double target);

// What a join's sound needs: each input's gain, and the ceiling of the output's peaks (0: none).
struct TJoinSound {
    std::vector<double> Gains;
    double TruePeakCeiling = 0;
};

// Measurements of the parts of files a join uses, known by path, size, modification time and part.
class TLoudnessCache {
public:
    std::optional<double> Find(const TlvFilesRecord& record) const;
    void Store(const TlvFilesRecord& record, double integrated);
    // Measures the records' parts not known yet; progress hears 0..1 over all of them and stops the work by
    // returning false. False when stopped or when a file could not be read (error names it).
    bool MeasureAll(const std::vector<TlvFilesRecord>& records, const std::function<bool(double)>& progress,
                    std::string& error);
    // The gains for the target once every part is known.
    TJoinSound JoinSound(const std::vector<TlvFilesRecord>& records, double target) const;

private:
    using TKey = std::tuple<std::string, uintmax_t, int64_t, int64_t, int64_t>;
    static std::optional<TKey> KeyOf(const TlvFilesRecord& record);
    mutable std::mutex m_Lock;
    std::map<TKey, double> m_Known;
};

// Measures files as they are added, on a thread of its own at a low priority, so that a Start with even loudness
// rarely waits. What cannot be read is left for Start to tell.
class TBackgroundLoudness {
public:
    explicit TBackgroundLoudness(TLoudnessCache& cache) : m_Cache(cache) {}
    ~TBackgroundLoudness() { Stop(); }
    TBackgroundLoudness(const TBackgroundLoudness&) = delete;
    TBackgroundLoudness& operator=(const TBackgroundLoudness&) = delete;

    // Queues the records' parts not known yet.
    void Add(const std::vector<TlvFilesRecord>& records);
    // Drops the queue, leaves the file being measured and joins the thread; Add starts it again.
    void Stop();
    // Something is queued or being measured.
    bool Busy() const;

private:
    void Work();

    TLoudnessCache& m_Cache;
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<TlvFilesRecord> m_Waiting;
    bool m_Measuring = false;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Thread;
};

} // namespace tarnwick
