// Send/Receive: the configured mail-sync command (mbsync, offlineimap, fetchmail
// ...) run by the shell with a time limit. Events keep being processed while it
// runs, as the panel's title shows the check in progress.
#pragma once

#include <QString>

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

// Runs command in a session of its own; at the time limit every process of
// that session and every process the command started is ended.
SyncOutcome SendReceive(const QString& command, int timeoutSeconds);

} // namespace quillo::calendar
