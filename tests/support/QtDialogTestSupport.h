#pragma once

#include "app/QtDispatcher.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace tarnwick::test {

// Player reports reach the widgets through the Qt event loop, as in the program, for as long
// as this lives; the dispatcher before it comes back afterwards.
class TQtDispatcherScope {
public:
    TQtDispatcherScope() : m_Previous(MainThreadDispatcher()) { SetMainThreadDispatcher(&m_Dispatcher); }
    ~TQtDispatcherScope() { SetMainThreadDispatcher(m_Previous); }
    TQtDispatcherScope(const TQtDispatcherScope&) = delete;
    TQtDispatcherScope& operator=(const TQtDispatcherScope&) = delete;

private:
    TQtDispatcher m_Dispatcher;
    TMainThreadDispatcher* m_Previous = nullptr;
};

// A named child of a window; a missing one fails the test.
template <typename T>
T* NamedChild(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace tarnwick::test
