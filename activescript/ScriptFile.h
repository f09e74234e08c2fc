// Running a script file as the wscript program does, in plain C++: the
// language by its extension, WScript and App, errors as FILE(line, column).
#pragma once

#include <string>
#include <vector>

namespace activescript {

// Runs file with the script's arguments; returns the exit status: WScript.Quit's
// code, 1 after an error or a time-out (printed to standard error), 2 when no
// engine runs the file's extension. interactive: Echo and an error also show a
// message box (hostPrompter()). timeoutSeconds > 0 stops the script after that
// long.
int runScriptFile(const std::string& file, const std::vector<std::string>& arguments, bool interactive,
                  int timeoutSeconds = 0);

} // namespace activescript
