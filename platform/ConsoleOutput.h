// Lines for a terminal or a log: UTF-8, a line break, flushed at once so that
// output of unattended runs interleaves correctly with other processes.
#pragma once

#include <QString>
#include <cstdio>

namespace quillo {

void PrintLine(const QString& line, std::FILE* out = stdout);

// Ends the process at once with the given status, output flushed.
[[noreturn]] void TerminateProgram(int status);

} // namespace quillo
