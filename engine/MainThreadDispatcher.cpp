#include "engine/MainThreadDispatcher.h"

#include <atomic>
#include <exception>
#include <future>

namespace tarnwick {

namespace {
std::atomic<TMainThreadDispatcher*> gDispatcher{nullptr};
}

void SetMainThreadDispatcher(TMainThreadDispatcher* dispatcher) { gDispatcher = dispatcher; }
TMainThreadDispatcher* MainThreadDispatcher() { return gDispatcher.load(); }

bool IsMainThread()
{
    TMainThreadDispatcher* dispatcher = gDispatcher.load();
    return dispatcher == nullptr || dispatcher->IsMainThread();
}

void RunInMainThread(const std::function<void()>& call)
{
    TMainThreadDispatcher* dispatcher = gDispatcher.load();
    if (dispatcher == nullptr || dispatcher->IsMainThread())
        call();
    else
        dispatcher->RunInMainThread(call);
}

void ProcessPendingMessages()
{
    if (TMainThreadDispatcher* dispatcher = gDispatcher.load(); dispatcher && dispatcher->IsMainThread())
        dispatcher->ProcessPendingMessages();
}

TQueuedDispatcher::TQueuedDispatcher() : m_MainThread(std::this_thread::get_id()) {}

bool TQueuedDispatcher::IsMainThread() const { return std::this_thread::get_id() == m_MainThread; }

void TQueuedDispatcher::RunInMainThread(const std::function<void()>& call)
{
    if (IsMainThread()) {
        call();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard guard(m_Lock);
        m_Queue.emplace_back([&call, &done] {
            try {
                call();
                done.set_value();
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        });
    }
    m_Arrived.notify_all();
    finished.get();
}

void TQueuedDispatcher::ProcessPendingMessages()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard guard(m_Lock);
            if (m_Queue.empty())
                return;
            call = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        call();
    }
}

void TQueuedDispatcher::WaitForCalls(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock guard(m_Lock);
        m_Arrived.wait_for(guard, timeout, [this] { return !m_Queue.empty(); });
    }
    ProcessPendingMessages();
}

} // namespace tarnwick
