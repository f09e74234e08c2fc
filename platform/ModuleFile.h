// The files of the running program and of the module that holds the calling
// code (plain C++: programs that start without Qt use it too).
#pragma once

#include <string>

namespace quillo {

// Full file name of the running module: the program, or the shared library that
// contains this code.
std::string ModuleFileName();

// Full file name of the running program.
std::string ProgramFileName();

} // namespace quillo
