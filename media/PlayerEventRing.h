#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarnwick {

// The reports waiting for the event thread: 10 slots; a report of the same kind
// as the newest waiting one replaces it, and a full ring drops its oldest.
class TPlayerEventRing {
public:
    enum TKind : int { ekPosition = 1, ekState = 2, ekStop = 3 };
    struct TEvent {
        TKind Kind = ekPosition;
        int64_t Value = 0;
    };
    static constexpr int kSlots = 10;

    void Post(TKind kind, int64_t value);
    // Waits for the oldest waiting report.
    TEvent Take();
    bool TryTake(TEvent& event);
    int Waiting() const;
    void Clear();

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Posted;
    std::array<TEvent, kSlots> m_Slots{};
    int m_First = 0, m_Count = 0;
};

} // namespace tarnwick
