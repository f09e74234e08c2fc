// Runs of the main window without anyone watching: the command-line script with
// its output pane on standard output, ended by the script, an error or a time-out.
#pragma once

#include <QStringList>

namespace quillo {

class TMainForm;

// Exit status of an unattended run.
enum RunStatus {
    kRunEnded = 0,        // the script called QuilloScriptEnd
    kRunCompileError = 1, // also a refused login or a missing script file
    kRunRuntimeError = 2,
    kRunTimedOut = 3,
    kRunCannotRun = 4, // the script names no node of the tree, or cannot be loaded
};

inline constexpr int kDefaultRunTimeoutSeconds = 300;

// "--timeout S" among the arguments (removed from them); the default when absent.
// Returns -1 when the value is not a number of seconds greater than 0.
int TakeTimeoutOption(QStringList& args);

// Runs the command-line script in the shown window and returns the exit status.
int RunUnattended(TMainForm& window, int timeoutSeconds);

} // namespace quillo
