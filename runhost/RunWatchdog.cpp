#include "runhost/RunWatchdog.h"

#include "runhost/ScriptRunner.h"
#include "functions/SystemFunctions.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace quillo::script {

RunWatchdog::RunWatchdog(ScriptRunner& host, int seconds, std::function<void()> onTimeout)
{
    m_thread = std::thread([this, &host, seconds, onTimeout = std::move(onTimeout)] {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
            return;
        m_fired = true;
        // Halted, not just stopped: a page load or the main block that starts
        // after this must not run on.
        host.PSScript.Halt();
        host.ScriptDebugger.Halt();
        QMetaObject::invokeMethod(
            qApp,
            [onTimeout] {
                EndScriptWaits();
                onTimeout();
            },
            Qt::QueuedConnection);
    });
}

RunWatchdog::~RunWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

} // namespace quillo::script
