// Quillo's modules: shared libraries a program loads only when it needs what
// they hold, so that it starts without their Qt libraries.
#pragma once

#include <string>

namespace activescript {

// Loads the module fileName ("libquillo-jscript.so") and keeps it loaded: beside
// the program in a build folder, in <libdir>/quillo/ once installed, else where
// the program's own library path leads (a test program's). Returns the dlopen
// handle, or null with error naming the file and what the loader said.
void* loadModule(const std::string& fileName, std::string* error);

// The extern "C" entry of the module fileName (loaded as loadModule does), or
// null with error saying why.
void* moduleEntry(const std::string& fileName, const char* entry, std::string* error);

} // namespace activescript
