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

// The first file called fileName in the folders the loader searches for the
// program's own libraries (LD_LIBRARY_PATH, its run path, the system's), or
// empty. A bare name given to dlopen is searched along the path of the code
// that calls dlopen: under a sanitizer that is the sanitizer's runtime.
std::string FindOnProgramLibraryPath(const std::string& fileName);

// Replaces this process by the program called name in the running program's
// folder, with these arguments (argv[0] becomes its file name). Returns only
// when it could not be started, with the reason.
std::string ContinueAsProgramBeside(const std::string& name, char** argv);

} // namespace quillo
