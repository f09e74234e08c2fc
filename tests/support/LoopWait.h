// Waits for a condition while running the event loop itself (a fresh loop every
// 20 ms), not processEvents: a page function that waits in a nested loop inside
// it still gets the browser's replies.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace quillo::test {

inline bool WaitInLoop(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace quillo::test
