// Starting other programs without waiting for them.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace quillo {

// Splits a command line into program and arguments: blanks separate, double
// quotes group (a doubled quote inside quotes is one quote).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts argv[0] (a path, or a name looked up in PATH) with its arguments,
// detached from this process. Returns 0 once the program runs, otherwise the
// errno value of the failure (ENOENT, EACCES, ENOEXEC, ...).
int StartDetached(const std::vector<std::string>& argv);

// The result code of a failed start (0 out of memory, 2 file not found, 3 path
// not found, 5 access denied, 11 not a program, 31 other) and its text.
int ProgramStartErrorCode(int errnoValue, const QString& program);
QString ProgramStartErrorText(int code);

} // namespace quillo
