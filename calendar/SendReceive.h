// Send/Receive: the configured mail-sync command (mbsync, offlineimap, fetchmail
// ...) run by the shell with a time limit. Events keep being processed while it
// runs, as the panel's title shows the check in progress.
#pragma once

#include <QString>

namespace quillo::calendar {

struct SyncOutcome {
    bool ok = false;
    QString detail; // why it failed: could not start, exit status and output, time-out
};

SyncOutcome SendReceive(const QString& command, int timeoutSeconds);

} // namespace quillo::calendar
