// Reads of one kind run away from the window thread, one at a time: a read asked
// for while another runs waits for it and replaces any read still waiting, and
// only the newest read's result reaches the window thread. The calendar panel
// reads its calendar and its inbox so.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <utility>

namespace quillo::calendar {

template <typename Result> class LatestRead {
public:
    using Job = std::function<Result()>;

    // done runs on context's thread with the result of the newest read; none
    // once context is gone.
    LatestRead(QObject* context, std::function<void(const Result&)> done)
        : m_watcher(new QFutureWatcher<Result>(context)), m_done(std::move(done))
    {
        QObject::connect(m_watcher, &QFutureWatcherBase::finished, context, [this] { finished(); });
    }

    // The job must not touch the window's objects: it runs on a pool thread.
    void start(Job job)
    {
        m_waiting = std::move(job);
        if (!m_running)
            launch();
    }

    bool running() const { return m_running; }

private:
    void launch()
    {
        m_running = true;
        m_watcher->setFuture(QtConcurrent::run(std::exchange(m_waiting, Job())));
    }

    void finished()
    {
        m_running = false;
        // A newer read was asked for meanwhile: this result is out of date.
        if (m_waiting) {
            launch();
            return;
        }
        m_done(m_watcher->result());
    }

    QFutureWatcher<Result>* m_watcher; // owned by the context
    std::function<void(const Result&)> m_done;
    Job m_waiting;
    bool m_running = false;
};

} // namespace quillo::calendar
