/*
 * A mutex-guarded deque of packet entries between a reader and one decoder. Every Put, PutFlush
 * and Abort wakes any Get that waits on the condition variable. A queue starts aborted; Start
 * clears the flag and queues a flush marker first.
 */
#include "media/PacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace tarnwick {

namespace {
constexpr int64_t kNodeBytes = 72; // what one list node counts for the read limits
}

// Packets still queued are freed with the queue.
TPacketQueue::~TPacketQueue() { Flush(); }

void TPacketQueue::Start()
{
    {
        std::lock_guard guard(m_Lock);
        m_Abort = false;
    }
    PutFlush();
}

void TPacketQueue::Abort()
{
    std::lock_guard guard(m_Lock);
    m_Abort = true;
    m_Changed.notify_all();
}

bool TPacketQueue::Aborted() const
{
    std::lock_guard guard(m_Lock);
    return m_Abort;
}

void TPacketQueue::Put(AVPacket* packet)
{
    std::lock_guard guard(m_Lock);
    // A 1000-byte packet adds 1072 to the byte total.
    m_Bytes += packet->size + kNodeBytes;
    m_Entries.push_back({packet, false});
    m_Changed.notify_all();
}

void TPacketQueue::PutFlush()
{
    std::lock_guard guard(m_Lock);
    m_Entries.push_back({nullptr, true});
    m_Changed.notify_all();
}

int TPacketQueue::Get(TEntry& entry, bool block)
{
    std::unique_lock guard(m_Lock);
    for (;;) {
        // Abort is checked before the entries, so an aborted queue returns -1 even while entries
        // still wait.
        if (m_Abort)
            return -1;
        if (!m_Entries.empty()) {
            entry = m_Entries.front();
            m_Entries.pop_front();
            // Flush markers never added bytes, so nothing is subtracted for them.
            if (entry.Packet)
                m_Bytes -= entry.Packet->size + kNodeBytes;
            return 1;
        }
        if (!block)
            return 0;
        // The loop checks again after each wake, which covers spurious wakeups.
        m_Changed.wait(guard);
    }
}

// This neither changes the abort flag nor wakes waiters.
void TPacketQueue::Flush()
{
    std::lock_guard guard(m_Lock);
    for (auto& entry : m_Entries)
        av_packet_free(&entry.Packet);
    m_Entries.clear();
    m_Bytes = 0;
}

int TPacketQueue::Count() const
{
    std::lock_guard guard(m_Lock);
    return static_cast<int>(m_Entries.size());
}

int64_t TPacketQueue::Bytes() const
{
    std::lock_guard guard(m_Lock);
    return m_Bytes;
}

} // namespace tarnwick
