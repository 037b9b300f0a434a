#include "app/QtDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <future>
#include <memory>

namespace tarnwick {

bool TQtDispatcher::IsMainThread() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void TQtDispatcher::RunInMainThread(const std::function<void()>& call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || IsMainThread()) {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Only the queued call owns the promise: if the event loop drops it
    // unrun, the waiting caller gets a broken-promise error instead of hanging.
    QMetaObject::invokeMethod(
        app,
        [call, done = std::move(done)] {
            try {
                call();
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    finished.get();
}

void TQtDispatcher::ProcessPendingMessages()
{
    QCoreApplication::processEvents();
}

} // namespace tarnwick
