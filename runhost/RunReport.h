// How a script run ends, in every program that runs scripts from a shell
// (quillo --headless, qscript, qscript --browser): one exit-status table and one
// format for the line that places an error. Plain C++, for the Qt-free qscript.
#pragma once

#include <string>

namespace quillo::run {

enum Status : int {
    Ended = 0,        // the script ran to its end (quillo and qscript --browser: it called QuilloScriptEnd)
    CompileError = 1, // also a refused login or a missing or unreadable script file
    RuntimeError = 2, // in the main block, an event handler or a page load
    TimedOut = 3,     // it did not end within the time-out
    CannotRun = 4,    // not in the script tree, no browser, settings that cannot be used
    Signalled = 5,    // ended by SIGINT or SIGTERM (its browsers ended, their profiles removed)
    UsageError = 64,  // the command line itself is wrong (as sysexits' EX_USAGE)
};

// "file(row,col) kind: text", as Free Pascal places its messages; kind is
// "Error", "Warning", "Hint" or "Runtime error".
inline std::string ErrorLine(const std::string& file, int row, int col, const std::string& kind,
                             const std::string& text)
{
    return file + "(" + std::to_string(row) + "," + std::to_string(col) + ") " + kind + ": " + text;
}

} // namespace quillo::run
