// Waits for the browser run a nested event loop inside whatever event the
// script was started from; the events queued behind that one must still come.
#include "browser/Waiter.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using quillo::browser::await;

TEST(Waits, AWaitInsideAQueuedCallStillDeliversTheCallsQueuedBehindIt)
{
    QObject context;
    std::function<void(const bool&)> report;
    std::optional<bool> got;
    bool finished = false;
    // Both calls are queued before either runs: the first waits for the second.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            got = await<bool>([&](std::function<void(const bool&)> done) { report = std::move(done); }, 20000);
            finished = true;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(&context, [&] { report(true); }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_TRUE(got.has_value()) << "the wait ran out before the queued call reached it";
}
