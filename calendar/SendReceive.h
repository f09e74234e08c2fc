// Send/Receive: the configured mail-sync command (mbsync, offlineimap, fetchmail
// ...) run by the shell with a time limit. It waits in an event loop of the
// calling thread; the calendar panel runs it on a thread of its own.
#pragma once

#include <QString>

#include <atomic>

namespace quillo::calendar {

struct SyncOutcome {
    bool ok = false;
    // Why it failed: could not start, exit status and the output's last
    // kSyncOutputTail bytes, time-out.
    QString detail;
};

inline constexpr qsizetype kSyncOutputTail = 4096;
// The time limit's bounds in seconds: a day at most.
inline constexpr int kLongestSyncTimeout = 24 * 60 * 60;

// The time limit a configured one stands for: 1 to kLongestSyncTimeout.
int SyncTimeLimit(int configuredSeconds);

// Runs command in a session of its own; at the time limit, or once *cancelled
// holds (another thread may set it), every process of that session and every
// process the command started is ended.
SyncOutcome SendReceive(const QString& command, int timeoutSeconds, const std::atomic<bool>* cancelled = nullptr);

} // namespace quillo::calendar
