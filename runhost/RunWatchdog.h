// The time-out of a run nobody watches. Its clock runs on a thread of its own,
// so that it also ends a script that keeps the user-interface thread busy (an
// endless loop): it halts the host's engines from there and hands the rest to
// the user-interface thread, which gets it as soon as the script has stopped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quillo::script {

class ScriptRunner;

class RunWatchdog {
public:
    // onTimeout runs on the user-interface thread, after the engines were stopped.
    RunWatchdog(ScriptRunner& host, int seconds, std::function<void()> onTimeout);
    ~RunWatchdog();
    RunWatchdog(const RunWatchdog&) = delete;
    RunWatchdog& operator=(const RunWatchdog&) = delete;

    // The time ran out (the engines were halted), on any thread.
    bool fired() const { return m_fired.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired {false};
    std::thread m_thread;
};

} // namespace quillo::script
