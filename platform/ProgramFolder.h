// Where the running program is: the folder its resources (libraries, Data,
// Language) sit in.
#pragma once

#include <QString>

#include <string>

namespace quillo {

// Full file name of the running module: the program, or the shared library that
// contains this code.
std::string ModuleFileName();

// The folder of the running program, with a closing "/".
QString ProgramDir();

} // namespace quillo
