#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

namespace quillo {

// A loop run inside the delivery of a posted event must also deliver the events
// posted before that one and still queued behind it (the browser engine's work
// among them). The glib dispatcher sends queued events again only once something
// new is posted, so the dispatcher is woken before the loop starts.
inline void WakeForNestedLoop()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

inline int ExecNested(QEventLoop& loop)
{
    WakeForNestedLoop();
    return loop.exec();
}

inline void ProcessEventsNested(QEventLoop::ProcessEventsFlags flags, int maxTimeMs)
{
    WakeForNestedLoop();
    QCoreApplication::processEvents(flags, maxTimeMs);
}

inline void ProcessEventsNested(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
{
    WakeForNestedLoop();
    QCoreApplication::processEvents(flags);
}

} // namespace quillo
