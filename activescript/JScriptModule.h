// JScript runs in a module (libquillo-jscript.so, QJSEngine) loaded the first
// time one runs: a program that runs only VBScript does not load Qt Qml.
#pragma once

#include "activescript/JsRun.h"

namespace activescript {

// Loads the module at the first call. A module that cannot be loaded makes the
// run an Error that names it and says why.
RunResult runJScript(const JsRunHost& host, const std::string& source);

// Stops the run whose engine host.engineSlot holds.
void interruptJScript(void* engine);

} // namespace activescript
