/*
 * A ring of 10 slots under one mutex carries player reports to the event thread. m_First indexes
 * the oldest report and m_Count counts those waiting. Take blocks until one waits; TryTake returns
 * false instead.
 */
#include "media/PlayerEventRing.h"

namespace tarnwick {

void TPlayerEventRing::Post(TKind kind, int64_t value)
{
    std::lock_guard guard(m_Lock);
    if (m_Count > 0) {
        // With m_First 8 and m_Count 3, the newest report sits at (8 + 2) % 10 = 0. Only the
        // newest is compared, so Position, State, Position stays three entries.
        TEvent& newest = m_Slots[(m_First + m_Count - 1) % kSlots];
        if (newest.Kind == kind) {
            newest.Value = value;
            m_Posted.notify_one();
            return;
        }
    }
    if (m_Count == kSlots) {
        m_First = (m_First + 1) % kSlots;
        --m_Count;
    }
    m_Slots[(m_First + m_Count) % kSlots] = {kind, value};
    ++m_Count;
    m_Posted.notify_one();
}

TPlayerEventRing::TEvent TPlayerEventRing::Take()
{
    std::unique_lock guard(m_Lock);
    m_Posted.wait(guard, [this] { return m_Count > 0; });
    const TEvent event = m_Slots[m_First];
    m_First = (m_First + 1) % kSlots;
    --m_Count;
    return event;
}

bool TPlayerEventRing::TryTake(TEvent& event)
{
    std::lock_guard guard(m_Lock);
    if (m_Count == 0)
        return false;
    event = m_Slots[m_First];
    m_First = (m_First + 1) % kSlots;
    --m_Count;
    return true;
}

int TPlayerEventRing::Waiting() const
{
    std::lock_guard guard(m_Lock);
    return m_Count;
}

void TPlayerEventRing::Clear()
{
    std::lock_guard guard(m_Lock);
    // Drops waiting reports without waking a Take.
    m_First = m_Count = 0;
}

} // namespace tarnwick
