// The main window run nobody watches: the command-line script in an offscreen
// window, ended by the script, an error or the time-out (statuses of RunReport.h).
#pragma once

#include <QString>

namespace quillo {

class TMainForm;

// Runs the command-line script in the shown window and returns the exit status;
// with a report path, the run's report is written there (RunRecord.h).
int RunUnattended(TMainForm& window, int timeoutSeconds, const QString& reportPath = {});

} // namespace quillo
