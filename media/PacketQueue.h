#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct AVPacket;

namespace tarnwick {

// Packets waiting for one decoder. A flush marker (an entry without packet)
// tells the decoder that a seek happened; an aborted queue wakes every waiter.
class TPacketQueue {
public:
    struct TEntry {
        AVPacket* Packet = nullptr; // null: the flush marker
        bool Flush = false;
    };

    TPacketQueue() = default;
    ~TPacketQueue();
    TPacketQueue(const TPacketQueue&) = delete;
    TPacketQueue& operator=(const TPacketQueue&) = delete;

    // Clears the abort flag and puts a flush marker first.
    void Start();
    void Abort();
    bool Aborted() const;
    // Takes ownership of the packet's reference.
    void Put(AVPacket* packet);
    void PutFlush();
    // 1 with an entry, 0 when empty and not blocking, -1 once aborted.
    int Get(TEntry& entry, bool block);
    void Flush();

    int Count() const;
    int64_t Bytes() const;

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<TEntry> m_Entries;
    int64_t m_Bytes = 0;
    bool m_Abort = true;
};

} // namespace tarnwick
